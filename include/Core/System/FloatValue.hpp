#pragma once

#include "Core/System/IComparable.hpp"
#include "Core/System/IConvertible.hpp"
#include "Core/System/IFormattable.hpp"
#include "Core/System/String.hpp"
#include "Core/System/ValueType.hpp"

namespace Jvx::System {

class DateTime;

// The common body of Single and Double: IEEE values, NaN and infinities
// included. Narrowing conversions check the range before rounding (halves up)
// and raise OverflowException outside it, also for NaN.
template <class Self, class T>
class FloatValue : public ValueType, public IComparable, public IConvertible, public IFormattable {
public:
    FloatValue() noexcept = default;
    FloatValue(T v) noexcept : value(v) {}
    FloatValue(FloatValue const&) = default;
    FloatValue& operator=(FloatValue const&) = default;
    ~FloatValue() override = default;

    operator T() const noexcept { return value; }

    Self& operator+=(Self const& other);
    Self& operator-=(Self const& other);
    Self& operator*=(Self const& other);
    // A zero divisor (+0 or -0): DivideByZeroException.
    Self& operator/=(Self const& other);
    Self& operator++();
    Self& operator--();
    Self operator++(int);
    Self operator--(int);

    bool Equals(Object const& obj) const override;
    bool Equals(ValueType const& other) const override;
    bool Equals(Self const& other) const;
    // NaN compares as 0 with everything.
    int CompareTo(Self const& other) const;
    int CompareTo(IComparable const& other) const override;
    // +0 and -0 hash alike.
    int GetHashCode() const override;

    String ToString() const override;
    String ToString(String const& format) const;
    String ToString(String const& format, IFormatProvider const& provider) const override;

    int GetTypeCode() const override;
    bool ToBoolean(IFormatProvider const& provider) const override;
    unsigned char ToByte(IFormatProvider const& provider) const override;
    char32 ToChar(IFormatProvider const& provider) const override;
    DateTime ToDateTime(IFormatProvider const& provider) const override;
    double ToDouble(IFormatProvider const& provider) const override;
    short ToInt16(IFormatProvider const& provider) const override;
    int ToInt32(IFormatProvider const& provider) const override;
    long long ToInt64(IFormatProvider const& provider) const override;
    unsigned short ToUInt16(IFormatProvider const& provider) const override;
    unsigned int ToUInt32(IFormatProvider const& provider) const override;
    unsigned long long ToUInt64(IFormatProvider const& provider) const override;
    signed char ToSByte(IFormatProvider const& provider) const override;
    float ToSingle(IFormatProvider const& provider) const override;
    String ToString(IFormatProvider const& provider) const override;

    // Reads the text with strtod in the C locale: leading white space is
    // skipped and text after the number ignored; text that holds no number:
    // FormatException. Single narrows through Double::ToSingle.
    static T Parse(String const& s);
    static bool TryParse(String const& s, T& result);

protected:
    T value = 0;
};

class Single final : public FloatValue<Single, float> {
public:
    using FloatValue::FloatValue;
    static char const* SourceFile() noexcept;
    static bool IsNaN(float f) noexcept;
    static bool IsInfinity(float f) noexcept;
    static bool IsPositiveInfinity(float f) noexcept;
    static bool IsNegativeInfinity(float f) noexcept;
};

class Double final : public FloatValue<Double, double> {
public:
    using FloatValue::FloatValue;
    static char const* SourceFile() noexcept;
};

extern template class FloatValue<Single, float>;
extern template class FloatValue<Double, double>;

} // namespace Jvx::System
