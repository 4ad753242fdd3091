/*
 * Implements a boxed code point: its text, equality, order and numeric conversions, and static
 * tests on single characters. The conversions read the value through Signed, so range checks can
 * treat huge codes as negative. The tests that take a String and an index fetch the character
 * through At, which does the argument checks, and then call the char32 overload. A null reference
 * is unequal to every Char and sorts before it.
 */
#include "Core/System/Char.hpp"

#include <cctype>

#include "Core/Os/UnicodeCharacters.hpp"
#include "Core/Os/UnicodeEncodings.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/InvalidCastException.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

using Os::UnicodeCharacters;
using Os::UnicodeEncodings;

Char::~Char() = default;

String Char::ToString() const
{
    unsigned const cp = value;
    // Code point 0 and invalid code points give an empty string, not an error.
    if (cp == 0 || !UnicodeCharacters::ValidateCodePoint(cp)) {
        return String();
    }
    return String(UnicodeEncodings::UTF8::Encode(cp));
}

String Char::ToString(IFormatProvider const&) const
{
    return ToString();
}

bool Char::Equals(Char const& other) const
{
    return !IsNullRef(other) && static_cast<unsigned>(value) == static_cast<unsigned>(other.value);
}

bool Char::Equals(ValueType const& other) const
{
    if (IsNullRef(other)) {
        return false;
    }
    // Another value type is unequal even if it holds the same number, because only a Char passes
    // the cast.
    auto const* c = dynamic_cast<Char const*>(&other);
    return c != nullptr && Equals(*c);
}

bool Char::Equals(Object const& obj) const
{
    if (IsNullRef(obj)) {
        return false;
    }
    auto const* c = dynamic_cast<Char const*>(&obj);
    return c != nullptr && Equals(*c);
}

int Char::GetHashCode() const
{
    return static_cast<int>(static_cast<unsigned>(value));
}

int Char::CompareTo(Char const& other) const
{
    if (IsNullRef(other)) {
        return 1;
    }
    // The unsigned difference may wrap, but read as int it has the right sign for Unicode code
    // points, which end at 0x10FFFF. 'a' against 'c' is 97 - 99 = -2.
    return static_cast<int>(static_cast<unsigned>(value) - static_cast<unsigned>(other.value));
}

int Char::CompareTo(IComparable const& other) const
{
    if (IsNullRef(other)) {
        return 1;
    }
    auto const* c = dynamic_cast<Char const*>(&other);
    // An object that is not a Char sorts before this one; no exception is thrown.
    return c == nullptr ? 1 : CompareTo(*c);
}

// ---- conversions: the code point read as a signed 32-bit number

namespace {

// Codes from 0x80000000 up come out negative, which the lower bounds in ToByte and ToSByte then
// reject.
int Signed(char32 c)
{
    return static_cast<int>(static_cast<unsigned>(c));
}

} // namespace

bool Char::ToBoolean(IFormatProvider const&) const
{
    JVX_THROW(InvalidCastException);
}

unsigned char Char::ToByte(IFormatProvider const&) const
{
    int const v = Signed(value);
    // 0xE9 (233) fits, while 0x20AC (8364) overflows.
    if (v < 0 || v > 255) {
        JVX_THROW(OverflowException);
    }
    return static_cast<unsigned char>(v);
}

signed char Char::ToSByte(IFormatProvider const&) const
{
    int const v = Signed(value);
    // The result is never negative: code 200 throws and does not wrap to -56.
    if (v < 0 || v > 127) {
        JVX_THROW(OverflowException);
    }
    return static_cast<signed char>(v);
}

char32 Char::ToChar(IFormatProvider const&) const { return value; }
// The code point becomes a tick count, so 'A' gives 65 ticks. A negative reading is refused by the
// DateTime constructor.
DateTime Char::ToDateTime(IFormatProvider const&) const { return DateTime(static_cast<long long>(Signed(value))); }
double Char::ToDouble(IFormatProvider const&) const { return Signed(value); }
float Char::ToSingle(IFormatProvider const&) const { return static_cast<float>(Signed(value)); }
short Char::ToInt16(IFormatProvider const&) const { return static_cast<short>(Signed(value)); }
unsigned short Char::ToUInt16(IFormatProvider const&) const { return static_cast<unsigned short>(Signed(value)); }
int Char::ToInt32(IFormatProvider const&) const { return Signed(value); }
unsigned int Char::ToUInt32(IFormatProvider const&) const { return static_cast<unsigned>(value); }
long long Char::ToInt64(IFormatProvider const&) const { return Signed(value); }
// Staying unsigned avoids sign extension: 0xFFFFFFE9 gives 4294967273 here but -23 from ToInt64.
unsigned long long Char::ToUInt64(IFormatProvider const&) const { return static_cast<unsigned>(value); }

// ---- character tests

bool Char::IsLetter(char32 ch) { return UnicodeCharacters::IsAlpha(ch); }
bool Char::IsDigit(char32 ch) { return UnicodeCharacters::IsDigit(ch); }
bool Char::IsLetterOrDigit(char32 ch) { return IsLetter(ch) || IsDigit(ch); }
bool Char::IsPunctuation(char32 ch) { return UnicodeCharacters::IsPunctuation(ch); }
bool Char::IsLower(char32 ch) { return UnicodeEncodings::to_lower(ch) == static_cast<unsigned>(ch); }
bool Char::IsUpper(char32 ch) { return UnicodeEncodings::to_upper(ch) == static_cast<unsigned>(ch); }

bool Char::IsWhiteSpace(char32 ch)
{
    unsigned const c = ch;
    // std::isspace is defined only for unsigned char values and EOF, so larger codes must be
    // stopped first. They are reported as not being white space, and the answer for the rest
    // follows the C locale.
    return c <= 0xFF && std::isspace(static_cast<int>(c)) != 0;
}

bool Char::IsSeparator(char32 ch)
{
    return IsWhiteSpace(ch);
}

bool Char::IsControl(char32 ch)
{
    unsigned const c = ch;
    // The same limit as in IsWhiteSpace keeps the argument within what std::iscntrl accepts.
    return c <= 0xFF && std::iscntrl(static_cast<int>(c)) != 0;
}

bool Char::IsSymbol(char32 ch)
{
    switch (static_cast<unsigned>(ch)) {
    case 0x24: case 0x25: case 0x2A: case 0x2B: case 0x2D: case 0x2F: case 0x9C:
        return true;
    default:
        return false;
    }
}

char32 Char::ToLower(char32 ch)
{
    unsigned const c = ch;
    // Only ASCII letters change: 'A' (65) becomes 'a' (97), and an accented capital is returned as
    // it is.
    return (c >= 'A' && c <= 'Z') ? char32(c + 32) : ch;
}

char32 Char::ToUpper(char32 ch)
{
    unsigned const c = ch;
    // The reverse shift, again for ASCII letters only: 'z' (122) becomes 'Z' (90).
    return (c >= 'a' && c <= 'z') ? char32(c - 32) : ch;
}

namespace {

// Shared access for the overloads below. The null test has to precede Length(), and the last valid
// index is Length() - 1.
char32 At(String const& s, int index)
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    if (index >= s.Length() || index < 0) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return s[index];
}

} // namespace

bool Char::IsControl(String const& s, int index) { return IsControl(At(s, index)); }
bool Char::IsDigit(String const& s, int index) { return IsDigit(At(s, index)); }
bool Char::IsLetter(String const& s, int index) { return IsLetter(At(s, index)); }
bool Char::IsLetterOrDigit(String const& s, int index) { return IsLetterOrDigit(At(s, index)); }
bool Char::IsLower(String const& s, int index) { return IsLower(At(s, index)); }
bool Char::IsPunctuation(String const& s, int index) { return IsPunctuation(At(s, index)); }
bool Char::IsSeparator(String const& s, int index) { return IsSeparator(At(s, index)); }
bool Char::IsSymbol(String const& s, int index) { return IsSymbol(At(s, index)); }
bool Char::IsUpper(String const& s, int index) { return IsUpper(At(s, index)); }
bool Char::IsWhiteSpace(String const& s, int index) { return IsWhiteSpace(At(s, index)); }

char32 Char::Parse(String const& s)
{
    if (IsNullRef(s)) {
        JVX_THROW(ArgumentNullException);
    }
    // Both empty text and longer text are format errors; nothing is trimmed.
    if (s.Length() != 1) {
        JVX_THROW(FormatException);
    }
    return s[0];
}

} // namespace Jvx::System
