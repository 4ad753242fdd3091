/*
 * Interface for a value that reports its type code and converts itself to the built-in types,
 * DateTime and String. FloatValue implements it for Single and Double.
 */
#pragma once

#include "Core/System/Virtual.hpp"
#include "Core/System/char32.hpp"

namespace Jvx::System {

// Forward declarations are enough for pure virtual signatures that return DateTime and String by
// value; code that defines or calls those methods needs the full types.
class DateTime;
class IFormatProvider;
class String;

// Type codes returned by IConvertible::GetTypeCode().
enum TypeCode : int {
    // The codes run without a gap from 2 to 15; DateTime and String are 14 and 15 here, not 16 and
    // 18 as in .NET's TypeCode.
    TypeCodeBoolean = 2,
    TypeCodeChar = 3,
    TypeCodeSByte = 4,
    TypeCodeByte = 5,
    TypeCodeInt16 = 6,
    TypeCodeUInt16 = 7,
    TypeCodeInt32 = 8,
    TypeCodeUInt32 = 9,
    TypeCodeInt64 = 10,
    TypeCodeUInt64 = 11,
    TypeCodeSingle = 12,
    TypeCodeDouble = 13,
    TypeCodeDateTime = 14,
    TypeCodeString = 15,
};

class IConvertible : public Virtual {
public:
    ~IConvertible() override = default;
    virtual int GetTypeCode() const = 0;
    virtual bool ToBoolean(IFormatProvider const& provider) const = 0;
    virtual unsigned char ToByte(IFormatProvider const& provider) const = 0;
    virtual char32 ToChar(IFormatProvider const& provider) const = 0;
    virtual DateTime ToDateTime(IFormatProvider const& provider) const = 0;
    virtual double ToDouble(IFormatProvider const& provider) const = 0;
    // Range and rounding rules belong to the implementer; FloatValue checks the range before
    // rounding and raises OverflowException outside it.
    virtual short ToInt16(IFormatProvider const& provider) const = 0;
    virtual int ToInt32(IFormatProvider const& provider) const = 0;
    virtual long long ToInt64(IFormatProvider const& provider) const = 0;
    virtual unsigned short ToUInt16(IFormatProvider const& provider) const = 0;
    virtual unsigned int ToUInt32(IFormatProvider const& provider) const = 0;
    virtual unsigned long long ToUInt64(IFormatProvider const& provider) const = 0;
    virtual signed char ToSByte(IFormatProvider const& provider) const = 0;
    virtual float ToSingle(IFormatProvider const& provider) const = 0;
    virtual String ToString(IFormatProvider const& provider) const = 0;
};

} // namespace Jvx::System
