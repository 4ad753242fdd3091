/*
 * Converts values to DateTime and DateTime to other types. A primitive is first wrapped in its box
 * type, whose own ToDateTime does the work; boxed values go through the IConvertible overload,
 * which holds the null check; text goes to DateTime::Parse. The provider handed along comes from
 * the shared pointer Convert::provider.
 */
#include "Core/System/Convert.hpp"

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Boolean.hpp"
#include "Core/System/Char.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/FloatValue.hpp"
#include "Core/System/FormatProvider.hpp"
#include "Core/System/IntegerValue.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

namespace {
FormatProvider defaultProvider;
} // namespace

// The pointer does not own its target, and nothing here deletes it. A replacement has to be
// non-null and live as long as conversions may use it.
IFormatProvider* Convert::provider = &defaultProvider;

namespace {
// Reads the pointer afresh on each call, so a new provider takes effect from the next conversion.
IFormatProvider const& P()
{
    return *Convert::provider;
}
} // namespace

DateTime Convert::ToDateTime(bool value) { return Boolean(value).ToDateTime(P()); }
DateTime Convert::ToDateTime(unsigned char value) { return Byte(value).ToDateTime(P()); }
DateTime Convert::ToDateTime(signed char value) { return SByte(value).ToDateTime(P()); }
DateTime Convert::ToDateTime(short value) { return Int16(value).ToDateTime(P()); }
DateTime Convert::ToDateTime(unsigned short value) { return UInt16(value).ToDateTime(P()); }
DateTime Convert::ToDateTime(int value) { return Int32(value).ToDateTime(P()); }
DateTime Convert::ToDateTime(unsigned int value) { return UInt32(value).ToDateTime(P()); }
DateTime Convert::ToDateTime(long long value) { return Int64(value).ToDateTime(P()); }
DateTime Convert::ToDateTime(unsigned long long value) { return UInt64(value).ToDateTime(P()); }
// Char uses its code point as the tick count.
DateTime Convert::ToDateTime(char32 value) { return Char(value).ToDateTime(P()); }
DateTime Convert::ToDateTime(float value) { return Single(value).ToDateTime(P()); }
DateTime Convert::ToDateTime(double value) { return Double(value).ToDateTime(P()); }
// The cast selects the IConvertible overload. Without it the call would pick this same overload
// again and recurse without end; the same holds for the boxed overloads that follow.
DateTime Convert::ToDateTime(Boolean const& value) { return ToDateTime(static_cast<IConvertible const&>(value)); }
DateTime Convert::ToDateTime(Byte const& value) { return ToDateTime(static_cast<IConvertible const&>(value)); }
DateTime Convert::ToDateTime(SByte const& value) { return ToDateTime(static_cast<IConvertible const&>(value)); }
DateTime Convert::ToDateTime(Int16 const& value) { return ToDateTime(static_cast<IConvertible const&>(value)); }
DateTime Convert::ToDateTime(UInt16 const& value) { return ToDateTime(static_cast<IConvertible const&>(value)); }
DateTime Convert::ToDateTime(Int32 const& value) { return ToDateTime(static_cast<IConvertible const&>(value)); }
DateTime Convert::ToDateTime(UInt32 const& value) { return ToDateTime(static_cast<IConvertible const&>(value)); }
DateTime Convert::ToDateTime(Int64 const& value) { return ToDateTime(static_cast<IConvertible const&>(value)); }
DateTime Convert::ToDateTime(UInt64 const& value) { return ToDateTime(static_cast<IConvertible const&>(value)); }
DateTime Convert::ToDateTime(Char const& value) { return ToDateTime(static_cast<IConvertible const&>(value)); }
DateTime Convert::ToDateTime(Single const& value) { return ToDateTime(static_cast<IConvertible const&>(value)); }
DateTime Convert::ToDateTime(Double const& value) { return ToDateTime(static_cast<IConvertible const&>(value)); }
// Parse throws ArgumentNullException for a null reference and FormatException for text it can't
// read.
DateTime Convert::ToDateTime(String const& value) { return DateTime::Parse(value); }

DateTime Convert::ToDateTime(char const* value)
{
    // Goes through String so that both text overloads share one parser.
    return DateTime::Parse(String(value));
}

DateTime Convert::ToDateTime(DateTime const& value)
{
    // Copying keeps the kind, whereas DateTime's own ToDateTime would return an Unspecified value.
    return DateTime(value);
}

DateTime Convert::ToDateTime(IConvertible const& value)
{
    // Checked here once on behalf of the boxed overloads, before the call through the reference.
    if (IsNullRef(value)) {
        JVX_THROW(ArgumentNullException);
    }
    return value.ToDateTime(P());
}

// DateTime refuses this conversion, so the call ends in InvalidCastException.
char32 Convert::ToChar(DateTime const& value) { return value.ToChar(P()); }
double Convert::ToDouble(DateTime const& value) { return value.ToDouble(P()); }
// The integer conversions give the tick count and throw OverflowException when it doesn't fit:
// 40000 ticks are too many for short but fit unsigned short and int.
short Convert::ToInt16(DateTime const& value) { return value.ToInt16(P()); }
int Convert::ToInt32(DateTime const& value) { return value.ToInt32(P()); }
long long Convert::ToInt64(DateTime const& value) { return value.ToInt64(P()); }
signed char Convert::ToSByte(DateTime const& value) { return value.ToSByte(P()); }
float Convert::ToSingle(DateTime const& value) { return value.ToSingle(P()); }
// DateTime ignores the provider and writes its default day/month/year form with the time.
String Convert::ToString(DateTime const& value) { return value.ToString(P()); }
unsigned short Convert::ToUInt16(DateTime const& value) { return value.ToUInt16(P()); }
unsigned int Convert::ToUInt32(DateTime const& value) { return value.ToUInt32(P()); }
unsigned long long Convert::ToUInt64(DateTime const& value) { return value.ToUInt64(P()); }

} // namespace Jvx::System
