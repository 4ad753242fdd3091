// The member definitions of IntegerValue, included by the source unit of each
// integer value type, which instantiates its own class.
#include <climits>
#include <type_traits>
#include <utility>

#include "NoProvider.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/DivideByZeroException.hpp"
#include "Core/System/Exception.hpp"
#include "Core/System/IntegerValue.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/NumericalFormat.hpp"
#include "Core/System/NumericalParsing.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/Ref.hpp"

namespace Jvx::System {

#define JVX_THROW_HERE(ExceptionClass) throw ExceptionClass(String(Self::SourceFile()), __LINE__)

namespace IntegerDetail {

// Unsigned arithmetic of at least 32 bits: wraps without undefined behaviour.
template <class T>
using Wide = std::conditional_t<(sizeof(T) < 8), unsigned int, unsigned long long>;

template <class T>
using Widened = std::conditional_t<IntegerTraits<T>::Signed, long long, unsigned long long>;

} // namespace IntegerDetail

template <class Self, class T>
Self& IntegerValue<Self, T>::operator+=(Self const& other)
{
    using W = IntegerDetail::Wide<T>;
    value = static_cast<T>(static_cast<W>(value) + static_cast<W>(other.value));
    return static_cast<Self&>(*this);
}

template <class Self, class T>
Self& IntegerValue<Self, T>::operator-=(Self const& other)
{
    using W = IntegerDetail::Wide<T>;
    value = static_cast<T>(static_cast<W>(value) - static_cast<W>(other.value));
    return static_cast<Self&>(*this);
}

template <class Self, class T>
Self& IntegerValue<Self, T>::operator*=(Self const& other)
{
    using W = IntegerDetail::Wide<T>;
    value = static_cast<T>(static_cast<W>(value) * static_cast<W>(other.value));
    return static_cast<Self&>(*this);
}

template <class Self, class T>
Self& IntegerValue<Self, T>::operator/=(Self const& other)
{
    if (other.value == 0) {
        JVX_THROW_HERE(DivideByZeroException);
    }
    if constexpr (Traits::Signed) {
        if (other.value == -1) {
            using W = IntegerDetail::Wide<T>;
            value = static_cast<T>(W(0) - static_cast<W>(value));
            return static_cast<Self&>(*this);
        }
    }
    value = static_cast<T>(value / other.value);
    return static_cast<Self&>(*this);
}

template <class Self, class T>
Self& IntegerValue<Self, T>::operator%=(Self const& other)
{
    if (other.value == 0) {
        JVX_THROW_HERE(DivideByZeroException);
    }
    if constexpr (Traits::Signed) {
        if (other.value == -1) {
            value = 0;
            return static_cast<Self&>(*this);
        }
    }
    value = static_cast<T>(value % other.value);
    return static_cast<Self&>(*this);
}

template <class Self, class T>
Self& IntegerValue<Self, T>::operator&=(Self const& other)
{
    value = static_cast<T>(value & other.value);
    return static_cast<Self&>(*this);
}

template <class Self, class T>
Self& IntegerValue<Self, T>::operator|=(Self const& other)
{
    value = static_cast<T>(value | other.value);
    return static_cast<Self&>(*this);
}

template <class Self, class T>
Self& IntegerValue<Self, T>::operator^=(Self const& other)
{
    value = static_cast<T>(value ^ other.value);
    return static_cast<Self&>(*this);
}

template <class Self, class T>
Self& IntegerValue<Self, T>::operator<<=(Self const& other)
{
    if constexpr (Traits::Bits == 64) {
        unsigned count = static_cast<unsigned>(other.value) & 63u;
        value = static_cast<T>(static_cast<unsigned long long>(value) << count);
    } else {
        unsigned count = static_cast<unsigned>(other.value) & 31u;
        unsigned widened = static_cast<unsigned>(static_cast<int>(value));
        value = static_cast<T>(widened << count);
    }
    return static_cast<Self&>(*this);
}

template <class Self, class T>
Self& IntegerValue<Self, T>::operator>>=(Self const& other)
{
    if constexpr (Traits::Bits == 64) {
        unsigned count = static_cast<unsigned>(other.value) & 63u;
        value = static_cast<T>(value >> count);
    } else {
        unsigned count = static_cast<unsigned>(other.value) & 31u;
        if constexpr (Traits::Signed) {
            value = static_cast<T>(static_cast<int>(value) >> count);
        } else {
            value = static_cast<T>(static_cast<unsigned>(value) >> count);
        }
    }
    return static_cast<Self&>(*this);
}

template <class Self, class T>
Self& IntegerValue<Self, T>::operator++()
{
    return *this += Self(T(1));
}

template <class Self, class T>
Self& IntegerValue<Self, T>::operator--()
{
    return *this -= Self(T(1));
}

template <class Self, class T>
Self IntegerValue<Self, T>::operator++(int)
{
    Self before(value);
    ++*this;
    return before;
}

template <class Self, class T>
Self IntegerValue<Self, T>::operator--(int)
{
    Self before(value);
    --*this;
    return before;
}

template <class Self, class T>
String IntegerValue<Self, T>::ToString() const
{
    // The member's own format ("d", "g" or "g3") always gives the plain
    // decimal number: write it directly.
    return NumericalFormat::Format_D(static_cast<IntegerDetail::Widened<T>>(value), 0);
}

template <class Self, class T>
String IntegerValue<Self, T>::ToString(String const& format) const
{
    return ToString(format, Detail::NoProvider());
}

template <class Self, class T>
String IntegerValue<Self, T>::ToString(IFormatProvider const&) const
{
    return ToString();
}

template <class Self, class T>
int IntegerValue<Self, T>::GetHashCode() const
{
    if constexpr (Traits::Bits == 64) {
        auto bits = static_cast<unsigned long long>(value);
        return static_cast<int>(static_cast<unsigned>(bits >> 32) ^ static_cast<unsigned>(bits));
    } else {
        return static_cast<int>(value);
    }
}

template <class Self, class T>
int IntegerValue<Self, T>::CompareTo(Self const& other) const
{
    if (IsNullRef(other)) {
        return 1;
    }
    if constexpr (Traits::Bits <= 16) {
        return static_cast<int>(value) - static_cast<int>(other.value);
    } else {
        return value < other.value ? -1 : (value > other.value ? 1 : 0);
    }
}

template <class Self, class T>
int IntegerValue<Self, T>::CompareTo(IComparable const& other) const
{
    if (IsNullRef(other)) {
        return 1;
    }
    auto const* same = dynamic_cast<Self const*>(&other);
    return same == nullptr ? 1 : CompareTo(*same);
}

template <class Self, class T>
String IntegerValue<Self, T>::ToString(String const& format, IFormatProvider const&) const
{
    using V = IntegerDetail::Widened<T>;
    V const v = static_cast<V>(value);
    int precision = 0;
    int const kind = NumericalFormat::GetFormatType(format, precision);
    int const shortDefault = format.Length() == 1 ? 2 : precision;
    switch (kind) {
    case 0:
        return NumericalFormat::Format_Custom(v, format);
    case 'd':
        return NumericalFormat::Format_D(v, precision);
    case 'G':
    case 'g':
        return NumericalFormat::Format_G(v, precision == 0 ? Traits::GPrecision : precision, kind == 'G');
    case 'n':
        return NumericalFormat::Format_N(v, shortDefault);
    case 'p':
        return NumericalFormat::Format_P(v, shortDefault);
    case 'f':
        return NumericalFormat::Format_F(v, shortDefault);
    case 'X':
    case 'x':
        return NumericalFormat::Format_X(v, precision, kind == 'X', Traits::XDigits);
    case 'b':
        if constexpr (Traits::Signed) {
            return NumericalFormat::Format_B(v, precision, Traits::Bits);
        } else {
            return NumericalFormat::Format_B(v, precision);
        }
    default:
        return String(format);
    }
}

// ---- conversions

#define JVX_NARROW(Target)                      \
    if (!std::in_range<Target>(value)) {        \
        JVX_THROW_HERE(OverflowException);      \
    }                                           \
    return static_cast<Target>(value)

template <class Self, class T>
bool IntegerValue<Self, T>::ToBoolean(IFormatProvider const&) const
{
    return value != 0;
}

template <class Self, class T>
unsigned char IntegerValue<Self, T>::ToByte(IFormatProvider const&) const
{
    JVX_NARROW(unsigned char);
}

template <class Self, class T>
signed char IntegerValue<Self, T>::ToSByte(IFormatProvider const&) const
{
    JVX_NARROW(signed char);
}

template <class Self, class T>
short IntegerValue<Self, T>::ToInt16(IFormatProvider const&) const
{
    JVX_NARROW(short);
}

template <class Self, class T>
unsigned short IntegerValue<Self, T>::ToUInt16(IFormatProvider const&) const
{
    JVX_NARROW(unsigned short);
}

template <class Self, class T>
int IntegerValue<Self, T>::ToInt32(IFormatProvider const&) const
{
    JVX_NARROW(int);
}

template <class Self, class T>
unsigned int IntegerValue<Self, T>::ToUInt32(IFormatProvider const&) const
{
    JVX_NARROW(unsigned int);
}

template <class Self, class T>
long long IntegerValue<Self, T>::ToInt64(IFormatProvider const&) const
{
    JVX_NARROW(long long);
}

template <class Self, class T>
unsigned long long IntegerValue<Self, T>::ToUInt64(IFormatProvider const&) const
{
    JVX_NARROW(unsigned long long);
}

#undef JVX_NARROW

template <class Self, class T>
char32 IntegerValue<Self, T>::ToChar(IFormatProvider const&) const
{
    if (std::cmp_less(value, 0) || std::cmp_greater(value, 0x10FFFF)) {
        JVX_THROW_HERE(OverflowException);
    }
    return char32(static_cast<unsigned>(value));
}

template <class Self, class T>
double IntegerValue<Self, T>::ToDouble(IFormatProvider const&) const
{
    return static_cast<double>(value);
}

template <class Self, class T>
float IntegerValue<Self, T>::ToSingle(IFormatProvider const&) const
{
    return static_cast<float>(value);
}

template <class Self, class T>
DateTime IntegerValue<Self, T>::ToDateTime(IFormatProvider const&) const
{
    if constexpr (std::is_same_v<T, unsigned long long>) {
        if (value > static_cast<unsigned long long>(DateTime::MaxTicks)) {
            JVX_THROW_HERE(OverflowException);
        }
    }
    return DateTime(static_cast<long long>(value));
}

// ---- parsing

template <class Self, class T>
T IntegerValue<Self, T>::Parse(String const& s, int radix)
{
    IFormatProvider const& provider = Detail::NoProvider();
    if constexpr (Traits::Signed) {
        long long v = NumericalParsing::ParseSigned(s, radix, Traits::Bits);
        if constexpr (Traits::Bits == 64) {
            return v;
        } else if constexpr (Traits::Bits == 32) {
            return Int64(v).ToInt32(provider);
        } else if constexpr (Traits::Bits == 16) {
            return Int64(v).ToInt16(provider);
        } else {
            return Int64(v).ToSByte(provider);
        }
    } else {
        unsigned long long v = NumericalParsing::ParseUnsigned(s, radix);
        if constexpr (Traits::Bits == 64) {
            return v;
        } else if constexpr (Traits::Bits == 32) {
            return UInt64(v).ToUInt32(provider);
        } else if constexpr (Traits::Bits == 16) {
            return UInt64(v).ToUInt16(provider);
        } else {
            return UInt64(v).ToByte(provider);
        }
    }
}

template <class Self, class T>
T IntegerValue<Self, T>::Parse(String const& s)
{
    return Parse(s, 10);
}

// Parse without the exceptions: a failing TryParse costs no stack capture.
template <class Self, class T>
bool IntegerValue<Self, T>::TryParse(String const& s, int radix, T& result)
{
    using Status = NumericalParsing::Status;
    if constexpr (Traits::Signed) {
        long long v = 0;
        if (NumericalParsing::TryParseSigned(s, radix, Traits::Bits, v) != Status::Ok || !std::in_range<T>(v)) {
            return false;
        }
        result = static_cast<T>(v);
    } else {
        unsigned long long v = 0;
        if (NumericalParsing::TryParseUnsigned(s, radix, v) != Status::Ok || !std::in_range<T>(v)) {
            return false;
        }
        result = static_cast<T>(v);
    }
    return true;
}

template <class Self, class T>
bool IntegerValue<Self, T>::TryParse(String const& s, T& result)
{
    return TryParse(s, 10, result);
}

template <class Self, class T>
bool IntegerValue<Self, T>::TryParse(String const& s, int radix, Self& result)
{
    return TryParse(s, radix, result.value);
}

template <class Self, class T>
bool IntegerValue<Self, T>::TryParse(String const& s, Self& result)
{
    return TryParse(s, 10, result.value);
}

#undef JVX_THROW_HERE

} // namespace Jvx::System
