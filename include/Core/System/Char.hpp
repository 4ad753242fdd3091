/*
 * Wraps a single code point as a value-type object and offers character tests and case mapping
 * beside it. The object side serves callers that hold an Object, ValueType, IComparable or
 * IConvertible reference, while the static side works on bare char32 values or on a position in a
 * String. The implicit conversions to and from char32 join the two sides, so a Char can be handed
 * straight to a static test.
 */
#pragma once

#include "Core/System/IComparable.hpp"
#include "Core/System/IConvertible.hpp"
#include "Core/System/String.hpp"
#include "Core/System/ValueType.hpp"
#include "Core/System/char32.hpp"

namespace Jvx::System {

// One Unicode code point, and the library's character tests.
class Char : public ValueType, public IComparable, public IConvertible {
public:
    // Defaulted rather than user-provided, so Char() and Char{} zero the value before use.
    Char() noexcept = default;
    // Not explicit, so a function returning Char can simply return a char32.
    Char(char32 v) noexcept : value(v) {}
    Char(Char const&) = default;
    Char& operator=(Char const&) = default;
    ~Char() override;

    operator char32() const noexcept { return value; }

    String ToString() const override;
    String ToString(IFormatProvider const& provider) const override;
    bool Equals(Object const& obj) const override;
    bool Equals(ValueType const& other) const override;
    // A Char argument picks this overload as the exact match; an argument seen as Object or
    // ValueType goes to the virtual forms above.
    bool Equals(Char const& other) const;
    int GetHashCode() const override;
    int CompareTo(Char const& other) const;
    int CompareTo(IComparable const& other) const override;

    // Depends on the type alone, not on the stored code point.
    int GetTypeCode() const override { return TypeCodeChar; }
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

    static bool IsLetter(char32 ch);
    static bool IsDigit(char32 ch);
    static bool IsLetterOrDigit(char32 ch);
    static bool IsPunctuation(char32 ch);
    static bool IsLower(char32 ch);
    static bool IsUpper(char32 ch);
    // The C library's classes in the "C" locale; false above U+00FF.
    static bool IsWhiteSpace(char32 ch);
    static bool IsSeparator(char32 ch);
    static bool IsControl(char32 ch);
    static bool IsSymbol(char32 ch);
    // A-Z and a-z only; every other value unchanged.
    static char32 ToLower(char32 ch);
    static char32 ToUpper(char32 ch);

    // These share their names with the one-argument tests, and the argument count selects the
    // form.
    static bool IsControl(String const& s, int index);
    static bool IsDigit(String const& s, int index);
    static bool IsLetter(String const& s, int index);
    static bool IsLetterOrDigit(String const& s, int index);
    static bool IsLower(String const& s, int index);
    static bool IsPunctuation(String const& s, int index);
    static bool IsSeparator(String const& s, int index);
    static bool IsSymbol(String const& s, int index);
    static bool IsUpper(String const& s, int index);
    static bool IsWhiteSpace(String const& s, int index);

    // Exactly one code point; otherwise FormatException.
    static char32 Parse(String const& s);

private:
    // Set by construction and assignment; the other methods are const or static.
    char32 value;
};

} // namespace Jvx::System
