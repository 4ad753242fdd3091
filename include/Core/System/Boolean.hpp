/*
 * Wraps a bool as an object that can be compared, parsed, formatted and converted through the
 * IConvertible interface. Implicit conversions in both directions let it stand in for a plain
 * bool, while the overloads for bool and Boolean settle which form an expression uses.
 */
#pragma once

#include "Core/System/IComparable.hpp"
#include "Core/System/IConvertible.hpp"
#include "Core/System/String.hpp"
#include "Core/System/ValueType.hpp"

namespace Jvx::System {

// A truth value; its texts are "True" and "False".
class Boolean : public ValueType, public IComparable, public IConvertible {
public:
    Boolean() noexcept = default;
    // Deliberately usable as an implicit conversion, so a bool can be passed where a Boolean
    // const& is expected.
    Boolean(bool v) noexcept : value(v) {}
    Boolean(Boolean const&) = default;
    ~Boolean() override;

    operator bool() const noexcept { return value; }

    static String const& TrueString();
    static String const& FalseString();
    // Spaces (U+0020 only) around the text are ignored; case is ignored.
    static bool TryParse(String const& s, bool& result);
    // The type of the result variable picks the overload; neither converts to the other, because a
    // non-const reference needs an exact match.
    static bool TryParse(String const& s, Boolean& result);
    static bool Parse(String const& s);

    String ToString() const override;
    String ToString(IFormatProvider const& provider) const override;
    bool Equals(Object const& obj) const override;
    bool Equals(ValueType const& other) const override;
    int GetHashCode() const override;
    int CompareTo(Boolean const& other) const;
    int CompareTo(IComparable const& other) const override;

    // Also chosen when a plain bool is assigned: promotion from bool to int ranks above the
    // user-defined conversion to Boolean.
    virtual Boolean& operator=(int v);
    virtual Boolean& operator=(Boolean const& other);
    // An exact match for a bool operand, so comparing with true builds no temporary Boolean.
    virtual bool operator==(bool v) const;
    virtual bool operator==(Boolean const& other) const;
    virtual bool operator!=(bool v) const;
    virtual bool operator!=(Boolean const& other) const;

    int GetTypeCode() const override { return TypeCodeBoolean; }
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

private:
    // A default-constructed Boolean is therefore false.
    bool value = false;
};

} // namespace Jvx::System
