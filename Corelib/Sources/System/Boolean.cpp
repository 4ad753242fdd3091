/*
 * Wraps a bool as an object that can be parsed, printed, compared and converted to other basic
 * types. Parsing rests on one TryParse, which the Boolean overload and Parse both call, and it
 * compares against the same two texts that ToString returns. References can stand for null here,
 * so parsing, Equals and CompareTo test for that before they use an argument. Conversions ignore
 * the format provider.
 */
#include "Core/System/Boolean.hpp"

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/NullRef.hpp"
#include "NullTarget.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

Boolean::~Boolean() = default;

String const& Boolean::TrueString()
{
    // Created on the first call and kept afterwards, so the returned reference stays usable and
    // does not depend on the start-up order of other sources.
    static String const text("True");
    return text;
}

String const& Boolean::FalseString()
{
    static String const text("False");
    return text;
}

// On failure result keeps its old value.
bool Boolean::TryParse(String const& s, bool& result)
{
    if (IsNullRef(s) || Detail::IsNullTarget(result)) {
        return false;
    }
    // Only U+0020 is trimmed, at both ends.
    std::ustring const& text = s.Text();
    int first = 0;
    int last = static_cast<int>(text.length());
    while (first < last && text[first] == ' ') {
        ++first;
    }
    // Text made only of spaces ends with first == last and so becomes empty, which matches neither
    // word.
    while (last > first && text[last - 1] == ' ') {
        --last;
    }
    String const trimmed(text.substr(static_cast<unsigned>(first), static_cast<unsigned>(last - first)).c_str());
    // Going through c_str() cuts the text at a NUL. "True" followed by a NUL has length 5 but
    // arrives as 4, and without this test it would pass as true.
    if (trimmed.Text().length() != static_cast<unsigned>(last - first)) {
        return false; // an embedded NUL
    }
    if (String::Compare(trimmed, TrueString(), true) == 0) {
        result = true;
        return true;
    }
    if (String::Compare(trimmed, FalseString(), true) == 0) {
        result = false;
        return true;
    }
    return false;
}

bool Boolean::TryParse(String const& s, Boolean& result)
{
    // Tested before result.value is formed, since a null target has no member to refer to.
    if (Detail::IsNullTarget(result)) {
        return false;
    }
    return TryParse(s, result.value);
}

bool Boolean::Parse(String const& s)
{
    // TryParse returns false for null and for bad text alike, so null is sorted out first to get
    // its own exception.
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    bool result = false;
    if (!TryParse(s, result)) {
        JVX_THROW(FormatException);
    }
    return result;
}

String Boolean::ToString() const
{
    return value ? TrueString() : FalseString();
}

String Boolean::ToString(IFormatProvider const&) const
{
    return ToString();
}

// Another type is never equal, whatever its value; the cast then yields a null pointer.
bool Boolean::Equals(Object const& obj) const
{
    if (IsNullRef(obj)) {
        return false;
    }
    auto const* b = dynamic_cast<Boolean const*>(&obj);
    return b != nullptr && b->value == value;
}

bool Boolean::Equals(ValueType const& other) const
{
    if (IsNullRef(other)) {
        return false;
    }
    auto const* b = dynamic_cast<Boolean const*>(&other);
    return b != nullptr && b->value == value;
}

int Boolean::GetHashCode() const
{
    return value ? 1 : 0;
}

// False sorts before true, as 0 - 1 = -1, and null sorts before both.
int Boolean::CompareTo(Boolean const& other) const
{
    if (IsNullRef(other)) {
        return 1;
    }
    return static_cast<int>(value) - static_cast<int>(other.value);
}

int Boolean::CompareTo(IComparable const& other) const
{
    if (IsNullRef(other)) {
        return 1;
    }
    auto const* b = dynamic_cast<Boolean const*>(&other);
    // An object of another type is treated like null and gives 1, without an exception.
    return b == nullptr ? 1 : CompareTo(*b);
}

Boolean& Boolean::operator=(int v)
{
    // Any number other than zero counts as true, so 2 and -1 do as well.
    value = v != 0;
    return *this;
}

Boolean& Boolean::operator=(Boolean const& other)
{
    value = other.value;
    return *this;
}

bool Boolean::operator==(bool v) const { return value == v; }
bool Boolean::operator==(Boolean const& other) const { return value == other.value; }
bool Boolean::operator!=(bool v) const { return value != v; }
bool Boolean::operator!=(Boolean const& other) const { return value != other.value; }

bool Boolean::ToBoolean(IFormatProvider const&) const { return value; }
unsigned char Boolean::ToByte(IFormatProvider const&) const { return value ? 1 : 0; }
// Gives the digit characters 1 and 0, not the code points with those numbers.
char32 Boolean::ToChar(IFormatProvider const&) const { return char32(value ? 0x31u : 0x30u); }
DateTime Boolean::ToDateTime(IFormatProvider const&) const
{
    // There is no natural date for a bool, so the two ends of the DateTime range stand for true
    // and false.
    return value ? DateTime::MaxValue() : DateTime::MinValue();
}
double Boolean::ToDouble(IFormatProvider const&) const { return value ? 1.0 : 0.0; }
short Boolean::ToInt16(IFormatProvider const&) const { return value ? 1 : 0; }
int Boolean::ToInt32(IFormatProvider const&) const { return value ? 1 : 0; }
long long Boolean::ToInt64(IFormatProvider const&) const { return value ? 1 : 0; }
unsigned short Boolean::ToUInt16(IFormatProvider const&) const { return value ? 1 : 0; }
unsigned int Boolean::ToUInt32(IFormatProvider const&) const { return value ? 1 : 0; }
unsigned long long Boolean::ToUInt64(IFormatProvider const&) const { return value ? 1 : 0; }
signed char Boolean::ToSByte(IFormatProvider const&) const { return value ? 1 : 0; }
float Boolean::ToSingle(IFormatProvider const&) const { return value ? 1.0f : 0.0f; }

} // namespace Jvx::System
