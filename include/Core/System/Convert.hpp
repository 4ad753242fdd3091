/*
 * Offers static entry points that turn primitives, their wrapper classes, text and convertible
 * objects into a DateTime, and a DateTime back into primitives or text. The argument type selects
 * the source and, on the way back, the method name selects the target. The classes are only
 * declared here, so callers include the headers of those they use.
 */
#pragma once

#include "Core/System/char32.hpp"

namespace Jvx::System {

class Boolean;
class Byte;
class Char;
class DateTime;
class Double;
class IConvertible;
class IFormatProvider;
class Int16;
class Int32;
class Int64;
class SByte;
class Single;
class String;
class UInt16;
class UInt32;
class UInt64;

// Conversions to DateTime and from a DateTime, each forwarded to a value type.
class Convert {
public:
    Convert() = delete;

    // The provider handed to IConvertible conversions that have none; never read.
    static IFormatProvider* provider;

    // Pointers other than character pointers convert implicitly to bool and would end up here.
    static DateTime ToDateTime(bool value);
    static DateTime ToDateTime(unsigned char value);
    static DateTime ToDateTime(signed char value);
    static DateTime ToDateTime(short value);
    static DateTime ToDateTime(unsigned short value);
    static DateTime ToDateTime(int value);
    static DateTime ToDateTime(unsigned int value);
    // A long argument matches no integer overload exactly and is ambiguous; cast it to long long
    // first.
    static DateTime ToDateTime(long long value);
    static DateTime ToDateTime(unsigned long long value);
    static DateTime ToDateTime(char32 value);
    static DateTime ToDateTime(float value);
    static DateTime ToDateTime(double value);
    static DateTime ToDateTime(Boolean const& value);
    static DateTime ToDateTime(Byte const& value);
    static DateTime ToDateTime(SByte const& value);
    static DateTime ToDateTime(Int16 const& value);
    static DateTime ToDateTime(UInt16 const& value);
    static DateTime ToDateTime(Int32 const& value);
    static DateTime ToDateTime(UInt32 const& value);
    static DateTime ToDateTime(Int64 const& value);
    static DateTime ToDateTime(UInt64 const& value);
    static DateTime ToDateTime(Char const& value);
    static DateTime ToDateTime(Single const& value);
    static DateTime ToDateTime(Double const& value);
    static DateTime ToDateTime(String const& value);
    // Needed for string literals: without it, the built-in pointer-to-bool conversion would win
    // over a user-defined conversion to String, and text would be treated as a bool.
    static DateTime ToDateTime(char const* value);
    // An exact match for a DateTime, which would otherwise bind to the IConvertible overload
    // below.
    static DateTime ToDateTime(DateTime const& value);
    // A null reference: ArgumentNullException.
    static DateTime ToDateTime(IConvertible const& value);

    // Where DateTime is fully defined, these methods also accept an integer, since its constructor
    // from ticks is not explicit: the number becomes a tick count.
    static char32 ToChar(DateTime const& value);
    static double ToDouble(DateTime const& value);
    static short ToInt16(DateTime const& value);
    static int ToInt32(DateTime const& value);
    static long long ToInt64(DateTime const& value);
    static signed char ToSByte(DateTime const& value);
    static float ToSingle(DateTime const& value);
    static String ToString(DateTime const& value);
    static unsigned short ToUInt16(DateTime const& value);
    static unsigned int ToUInt32(DateTime const& value);
    static unsigned long long ToUInt64(DateTime const& value);
};

} // namespace Jvx::System
