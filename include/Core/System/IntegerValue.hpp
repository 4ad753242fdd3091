/*
 * Gives eight integer classes one body for arithmetic, comparison, formatting, parsing and checked
 * conversion. IntegerValue receives the concrete class as Self, so that operators return that
 * class without a virtual call, and the built-in number as T, which selects the constants in
 * IntegerTraits at compile time. The single number in the base is the state all operations work
 * on. The extern declarations at the end stop including files from instantiating the templates
 * themselves, so a new integer class needs a traits row, a final class, an extern line and one
 * explicit instantiation.
 */
#pragma once

#include "Core/System/IComparable.hpp"
#include "Core/System/IConvertible.hpp"
#include "Core/System/IFormattable.hpp"
#include "Core/System/String.hpp"
#include "Core/System/ValueType.hpp"

namespace Jvx::System {

// A declaration is enough for the return type of ToDateTime; code that calls or defines that
// method needs the complete class.
class DateTime;

// What tells the integer value types apart: width, signedness and the
// constants of their text forms.
template <class T>
struct IntegerTraits;

// The primary template is only declared, so a T without a row here fails to compile instead of
// getting wrong constants. GPREC is the number of decimal digits in the type's largest value: 255
// has 3, 65535 has 5.
#define JVX_INTEGER_TRAITS(T, BITS, SIGNED, CODE, GPREC, XDIGITS, FORMAT) \
    template <>                                                           \
    struct IntegerTraits<T> {                                             \
        static constexpr int Bits = BITS;                                 \
        static constexpr bool Signed = SIGNED;                            \
        static constexpr int TypeCode = CODE;                             \
        static constexpr int GPrecision = GPREC;                          \
        static constexpr int XDigits = XDIGITS;                           \
        static constexpr char const* Format = FORMAT;                     \
    };
// Rows go by exact type, not by width: long has none, even where it is as wide as long long, and
// neither has plain char.
JVX_INTEGER_TRAITS(signed char, 8, true, 4, 3, 2, "g3")
JVX_INTEGER_TRAITS(unsigned char, 8, false, 5, 3, 2, "g")
JVX_INTEGER_TRAITS(short, 16, true, 6, 5, 4, "g")
JVX_INTEGER_TRAITS(unsigned short, 16, false, 7, 5, 8, "g")
JVX_INTEGER_TRAITS(int, 32, true, 8, 10, 8, "d")
JVX_INTEGER_TRAITS(unsigned int, 32, false, 9, 10, 8, "g")
JVX_INTEGER_TRAITS(long long, 64, true, 10, 19, 16, "d")
JVX_INTEGER_TRAITS(unsigned long long, 64, false, 11, 20, 16, "g")
#undef JVX_INTEGER_TRAITS

// The common body of SByte, Byte, Int16, UInt16, Int32, UInt32, Int64 and
// UInt64. Arithmetic wraps in the type's width; conversions that can't hold
// the value raise OverflowException.
template <class Self, class T>
class IntegerValue : public ValueType, public IComparable, public IConvertible, public IFormattable {
public:
    using Traits = IntegerTraits<T>;

    IntegerValue() noexcept = default;
    // Not explicit, so a plain number converts by itself. The argument is narrowed to T before it
    // arrives here, without a check: Byte(300) holds 44.
    IntegerValue(T v) noexcept : value(v) {}
    IntegerValue(IntegerValue const&) = default;
    IntegerValue& operator=(IntegerValue const&) = default;
    ~IntegerValue() override = default;

    // Hands out the number unchecked. A narrowing that follows is unchecked as well: assigning an
    // Int32 of 70000 to a short leaves 4464, where ToInt16 raises OverflowException.
    operator T() const noexcept { return value; }

    // A plain right-hand number is first converted to Self, then the result wraps: a Byte of 250
    // plus 10 gives 4.
    Self& operator+=(Self const& other);
    Self& operator-=(Self const& other);
    Self& operator*=(Self const& other);
    // Dividing by 0: DivideByZeroException; MIN / -1 gives MIN, remainder 0.
    Self& operator/=(Self const& other);
    // For int and long long the built-in operator is undefined for MIN % -1, because the quotient
    // overflows, so that case must not reach it.
    Self& operator%=(Self const& other);
    Self& operator&=(Self const& other);
    Self& operator|=(Self const& other);
    Self& operator^=(Self const& other);
    Self& operator<<=(Self const& other);
    Self& operator>>=(Self const& other);
    Self& operator++();
    Self& operator--();
    // The unnamed int only marks the postfix form, which returns by value because the earlier
    // number is no longer held by the object.
    Self operator++(int);
    Self operator--(int);

    // ---- Object, ValueType, IHashable, IComparable
    String ToString() const override;
    bool IsSigned() const override { return Traits::Signed; }
    int GetHashCode() const override;
    int CompareTo(Self const& other) const;
    // Serves callers that hold only the interface; an argument of type Self picks the overload
    // above.
    int CompareTo(IComparable const& other) const override;

    // ---- IFormattable and the other text forms
    String ToString(String const& format, IFormatProvider const& provider) const override;
    String ToString(String const& format) const;

    // ---- IConvertible
    int GetTypeCode() const override { return Traits::TypeCode; }
    // The provider is part of the interface's signature. Range decides success: an Int32 of 300
    // does not fit ToByte, and -1 fits no unsigned target.
    bool ToBoolean(IFormatProvider const& provider) const override;
    unsigned char ToByte(IFormatProvider const& provider) const override;
    char32 ToChar(IFormatProvider const& provider) const override;
    DateTime ToDateTime(IFormatProvider const& provider) const override;
    // A double holds every integer only up to 2^53, so larger 64-bit values may be rounded:
    // 9007199254740993 becomes 9007199254740992.
    double ToDouble(IFormatProvider const& provider) const override;
    short ToInt16(IFormatProvider const& provider) const override;
    int ToInt32(IFormatProvider const& provider) const override;
    long long ToInt64(IFormatProvider const& provider) const override;
    unsigned short ToUInt16(IFormatProvider const& provider) const override;
    unsigned int ToUInt32(IFormatProvider const& provider) const override;
    unsigned long long ToUInt64(IFormatProvider const& provider) const override;
    signed char ToSByte(IFormatProvider const& provider) const override;
    // Exact only up to 2^24 in general: 16777217 becomes 16777216.
    float ToSingle(IFormatProvider const& provider) const override;
    String ToString(IFormatProvider const& provider) const override;

    // ---- parsing (radix 2 to 32; see NumericalParsing)
    static T Parse(String const& s, int radix);
    static T Parse(String const& s);
    static bool TryParse(String const& s, int radix, T& result);
    static bool TryParse(String const& s, T& result);
    // Needed beside the T& overloads: a Self variable cannot bind to T&, since its conversion
    // yields a temporary.
    static bool TryParse(String const& s, int radix, Self& result);
    static bool TryParse(String const& s, Self& result);

protected:
    T value = 0;
};

// The base is instantiated while this class is still incomplete, so IntegerValue may name Self in
// signatures and use it in bodies, but cannot hold a Self member.
class SByte final : public IntegerValue<SByte, signed char> {
public:
    using IntegerValue::IntegerValue;
    // Static in each concrete class, so the shared base can reach it as Self::SourceFile().
    static char const* SourceFile() noexcept;
};

class Byte final : public IntegerValue<Byte, unsigned char> {
public:
    using IntegerValue::IntegerValue;
    static char const* SourceFile() noexcept;
};

class Int16 final : public IntegerValue<Int16, short> {
public:
    using IntegerValue::IntegerValue;
    static char const* SourceFile() noexcept;
};

class UInt16 final : public IntegerValue<UInt16, unsigned short> {
public:
    using IntegerValue::IntegerValue;
    static char const* SourceFile() noexcept;
};

class Int32 final : public IntegerValue<Int32, int> {
public:
    using IntegerValue::IntegerValue;
    static char const* SourceFile() noexcept;
};

class UInt32 final : public IntegerValue<UInt32, unsigned int> {
public:
    using IntegerValue::IntegerValue;
    static char const* SourceFile() noexcept;
};

class Int64 final : public IntegerValue<Int64, long long> {
public:
    using IntegerValue::IntegerValue;
    static char const* SourceFile() noexcept;
};

class UInt64 final : public IntegerValue<UInt64, unsigned long long> {
public:
    using IntegerValue::IntegerValue;
    static char const* SourceFile() noexcept;
};

// Each line must match the base of its class exactly, both Self and T.
extern template class IntegerValue<SByte, signed char>;
extern template class IntegerValue<Byte, unsigned char>;
extern template class IntegerValue<Int16, short>;
extern template class IntegerValue<UInt16, unsigned short>;
extern template class IntegerValue<Int32, int>;
extern template class IntegerValue<UInt32, unsigned int>;
extern template class IntegerValue<Int64, long long>;
extern template class IntegerValue<UInt64, unsigned long long>;

} // namespace Jvx::System
