// The member definitions of FloatValue, included by Single and Double.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "NoProvider.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/DivideByZeroException.hpp"
#include "Core/System/Exception.hpp"
#include "Core/System/FloatValue.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/Hash.hpp"
#include "Core/System/Math.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/NumericalFormat.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/Ref.hpp"

namespace Jvx::System {

#define JVX_THROW_HERE(ExceptionClass) throw ExceptionClass(String(Self::SourceFile()), __LINE__)

namespace FloatDetail {

constexpr double MaxSingle = 3.4028234663852886e38;
constexpr double MaxDouble = 1.7976931348623157e308;

} // namespace FloatDetail

template <class Self, class T>
Self& FloatValue<Self, T>::operator+=(Self const& other)
{
    value += other.value;
    return static_cast<Self&>(*this);
}

template <class Self, class T>
Self& FloatValue<Self, T>::operator-=(Self const& other)
{
    value -= other.value;
    return static_cast<Self&>(*this);
}

template <class Self, class T>
Self& FloatValue<Self, T>::operator*=(Self const& other)
{
    value *= other.value;
    return static_cast<Self&>(*this);
}

template <class Self, class T>
Self& FloatValue<Self, T>::operator/=(Self const& other)
{
    if (other.value == 0) {
        JVX_THROW_HERE(DivideByZeroException);
    }
    value /= other.value;
    return static_cast<Self&>(*this);
}

template <class Self, class T>
Self& FloatValue<Self, T>::operator++()
{
    value += 1;
    return static_cast<Self&>(*this);
}

template <class Self, class T>
Self& FloatValue<Self, T>::operator--()
{
    value -= 1;
    return static_cast<Self&>(*this);
}

template <class Self, class T>
Self FloatValue<Self, T>::operator++(int)
{
    Self before(value);
    value += 1;
    return before;
}

template <class Self, class T>
Self FloatValue<Self, T>::operator--(int)
{
    Self before(value);
    value -= 1;
    return before;
}

template <class Self, class T>
bool FloatValue<Self, T>::Equals(Self const& other) const
{
    return !IsNullRef(other) && value == other.value;
}

template <class Self, class T>
bool FloatValue<Self, T>::Equals(ValueType const& other) const
{
    if (IsNullRef(other)) {
        return false;
    }
    auto const* same = dynamic_cast<Self const*>(&other);
    return same != nullptr && Equals(*same);
}

template <class Self, class T>
bool FloatValue<Self, T>::Equals(Object const& obj) const
{
    if (IsNullRef(obj)) {
        return false;
    }
    auto const* same = dynamic_cast<Self const*>(&obj);
    return same != nullptr && Equals(*same);
}

template <class Self, class T>
int FloatValue<Self, T>::CompareTo(Self const& other) const
{
    if (IsNullRef(other)) {
        return 1;
    }
    return value > other.value ? 1 : (value < other.value ? -1 : 0);
}

template <class Self, class T>
int FloatValue<Self, T>::CompareTo(IComparable const& other) const
{
    if (IsNullRef(other)) {
        return 1;
    }
    auto const* same = dynamic_cast<Self const*>(&other);
    return same == nullptr ? 1 : CompareTo(*same);
}

template <class Self, class T>
int FloatValue<Self, T>::GetHashCode() const
{
    return Hash::GetHashCode(value);
}

template <class Self, class T>
String FloatValue<Self, T>::ToString() const
{
    return ToString(String("G"), Detail::NoProvider());
}

template <class Self, class T>
String FloatValue<Self, T>::ToString(String const& format) const
{
    return ToString(format, Detail::NoProvider());
}

template <class Self, class T>
String FloatValue<Self, T>::ToString(IFormatProvider const&) const
{
    return ToString();
}

template <class Self, class T>
String FloatValue<Self, T>::ToString(String const& format, IFormatProvider const&) const
{
    double const v = static_cast<double>(value);
    if (std::isnan(v)) {
        return String("NaN");
    }
    if (v < -FloatDetail::MaxDouble) {
        return String("-Infinity");
    }
    if (v > FloatDetail::MaxDouble) {
        return String("Infinity");
    }
    int precision = 0;
    int const kind = NumericalFormat::GetFormatType(format, precision);
    int const shortDefault = format.Length() == 1 ? 2 : precision;
    switch (kind) {
    case 0:
        return NumericalFormat::Format_Custom(v, format);
    case 'G':
    case 'g':
        return NumericalFormat::Format_G(v, precision == 0 ? (sizeof(T) == 4 ? 7 : 15) : precision, kind == 'G');
    case 'f':
        return NumericalFormat::Format_F(v, shortDefault);
    case 'n':
        return NumericalFormat::Format_N(v, shortDefault);
    case 'p':
        return NumericalFormat::Format_P(v, shortDefault);
    case 'X':
    case 'x':
    case 'b':
    case 'd':
        JVX_THROW_HERE(FormatException);
    default:
        return String(format);
    }
}

template <class Self, class T>
int FloatValue<Self, T>::GetTypeCode() const
{
    return sizeof(T) == 4 ? TypeCodeSingle : TypeCodeDouble;
}

template <class Self, class T>
bool FloatValue<Self, T>::ToBoolean(IFormatProvider const&) const
{
    return value != 0 || std::isnan(value);
}

// Range check of the unrounded value (NaN fails it), then the library's
// rounding (halves up). above(v) tells a value beyond the target's maximum.
#define JVX_FLOAT_NARROW(Target, lowest, above)         \
    double const v = static_cast<double>(value);        \
    if (std::isnan(v) || v < (lowest) || (above)) {     \
        JVX_THROW_HERE(OverflowException);              \
    }                                                   \
    return static_cast<Target>(Math::Round(v))

template <class Self, class T>
unsigned char FloatValue<Self, T>::ToByte(IFormatProvider const&) const
{
    JVX_FLOAT_NARROW(unsigned char, 0.0, v > 255.0);
}

template <class Self, class T>
signed char FloatValue<Self, T>::ToSByte(IFormatProvider const&) const
{
    JVX_FLOAT_NARROW(signed char, -128.0, v > 127.0);
}

template <class Self, class T>
short FloatValue<Self, T>::ToInt16(IFormatProvider const&) const
{
    JVX_FLOAT_NARROW(short, -32768.0, v > 32767.0);
}

template <class Self, class T>
unsigned short FloatValue<Self, T>::ToUInt16(IFormatProvider const&) const
{
    JVX_FLOAT_NARROW(unsigned short, 0.0, v > 65535.0);
}

template <class Self, class T>
int FloatValue<Self, T>::ToInt32(IFormatProvider const&) const
{
    // The upper end is tested after rounding: 2147483647.4 gives 2147483647,
    // 2147483647.6 overflows.
    JVX_FLOAT_NARROW(int, -2147483648.0, Math::Round(v) > 2147483647.0);
}

template <class Self, class T>
unsigned int FloatValue<Self, T>::ToUInt32(IFormatProvider const&) const
{
    JVX_FLOAT_NARROW(unsigned int, 0.0, v > 4294967295.0);
}

template <class Self, class T>
long long FloatValue<Self, T>::ToInt64(IFormatProvider const&) const
{
    JVX_FLOAT_NARROW(long long, -9223372036854775808.0, v >= 9223372036854775808.0);
}

template <class Self, class T>
unsigned long long FloatValue<Self, T>::ToUInt64(IFormatProvider const&) const
{
    JVX_FLOAT_NARROW(unsigned long long, 0.0, v >= 18446744073709551616.0);
}

template <class Self, class T>
char32 FloatValue<Self, T>::ToChar(IFormatProvider const&) const
{
    JVX_FLOAT_NARROW(unsigned int, 0.0, v > 1114111.0);
}

#undef JVX_FLOAT_NARROW

template <class Self, class T>
double FloatValue<Self, T>::ToDouble(IFormatProvider const&) const
{
    return static_cast<double>(value);
}

template <class Self, class T>
float FloatValue<Self, T>::ToSingle(IFormatProvider const&) const
{
    if constexpr (sizeof(T) == 4) {
        return value;
    } else {
        if (value < -FloatDetail::MaxSingle || value > FloatDetail::MaxSingle) {
            JVX_THROW_HERE(OverflowException);
        }
        return static_cast<float>(value);
    }
}

template <class Self, class T>
DateTime FloatValue<Self, T>::ToDateTime(IFormatProvider const&) const
{
    double const v = static_cast<double>(value);
    if (std::isnan(v) || std::trunc(v) < 0 || std::trunc(v) > static_cast<double>(DateTime::MaxTicks)) {
        JVX_THROW_HERE(OverflowException);
    }
    double const rounded = Math::Round(v);
    if (rounded >= 9223372036854775808.0) {
        JVX_THROW_HERE(OverflowException);
    }
    return DateTime(static_cast<long long>(rounded));
}

template <class Self, class T>
T FloatValue<Self, T>::Parse(String const& s)
{
    if (IsNullRef(s)) {
        JVX_THROW_HERE(ArgumentNullException);
    }
    Up<char[]> text = s.ToCCharArray();
    char* end = nullptr;
    double const parsed = std::strtod(text.ToPointer(), &end);
    if (end == text.ToPointer()) {
        JVX_THROW_HERE(FormatException);
    }
    if constexpr (sizeof(T) == 4) {
        return Double(parsed).ToSingle(Detail::NoProvider());
    } else {
        return parsed;
    }
}

template <class Self, class T>
bool FloatValue<Self, T>::TryParse(String const& s, T& result)
{
    try {
        T parsed = Parse(s);
        result = parsed;
        return true;
    } catch (Exception const&) {
        return false;
    }
}

#undef JVX_THROW_HERE

} // namespace Jvx::System
