/*
 * Turns integers and doubles into text, and splits a format string into a kind letter and a
 * number. The Format_ members do not read format strings: they take width, decimals or precision
 * as arguments. They build plain ASCII text with the Plain helpers or Print, rework it with Group
 * or ControlLengthExp where separators or exponents matter, and wrap it in a String last. Nothing
 * is kept between calls.
 */
#include "Core/System/NumericalFormat.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/NullRef.hpp"
#include "NullTarget.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

namespace {

// sprintf into a std::string of the exact length.
template <class... Args>
std::string Print(char const* format, Args... args)
{
    // One text returned from every path: the caller's string is built in
    // place, never moved from a local one.
    std::string text;
    char small[128];
    // snprintf returns the full length even when the buffer is too small, so the first call also
    // measures. Long results, such as 1e300 with fixed decimals, need the second call.
    int n = std::snprintf(small, sizeof small, format, args...);
    if (n < 0) {
        return text;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(n));
        return text;
    }
    // One extra place leaves room for the terminating zero, which the last resize cuts off again.
    text.resize(static_cast<std::size_t>(n) + 1);
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// Digits of the integer part grouped by threes with ','. The text is ASCII.
std::string Group(std::string const& text)
{
    std::size_t k = text.find('.');
    if (k == std::string::npos) {
        k = text.size();
    }
    std::string out;
    out.reserve(text.size() + text.size() / 3 + 1);
    // Counts the integer digits still to come after the current character. For 12345.67 it starts
    // at 4 and reaches 3 after the 2, giving 12,345.67. It is negative past the point, so decimals
    // are never grouped.
    long long counter = static_cast<long long>(k) - 1;
    for (char c : text) {
        out += c;
        // Without the sign test, -123456 would get a comma straight after the minus, where the
        // counter stands at 6.
        if (c != '-' && counter > 0 && counter % 3 == 0) {
            out += ',';
        }
        --counter;
    }
    return out;
}

// Exponent with a sign and at least two digits, no further leading zeros.
std::string ControlLengthExp(std::string text, bool upper)
{
    std::size_t e = text.find('e');
    if (e == std::string::npos || e + 1 == text.size()) {
        return text;
    }
    // Skips the e and its sign. 1e+005 loses one zero and becomes 1e+05, while 1e+100 stays as it
    // is.
    std::size_t digits = e + 2;
    if (digits <= text.size()) {
        while (text.size() - digits > 2 && text[digits] == '0') {
            text.erase(digits, 1);
        }
    }
    if (upper) {
        text[e] = 'E';
    }
    return text;
}

std::string DecimalsZeros(int decimals)
{
    return decimals > 0 ? "." + std::string(static_cast<std::size_t>(decimals), '0') : std::string();
}

std::string PlainD(unsigned long long value, int width)
{
    return width <= 0 ? Print("%llu", value) : Print("%0*llu", width, value);
}

std::string PlainD(long long value, int width)
{
    if (width <= 0) {
        return Print("%lld", value);
    }
    std::string text = Print("%0*lld", width, value);
    // The C conversion counts the sign inside the width; pad the digits.
    if (!text.empty() && text[0] == '-' && text.size() == static_cast<std::size_t>(width)) {
        // -5 at width 3 arrives as -05 and leaves as -005, so width means digits, not characters.
        // A longer text already has enough digits.
        text = "-0" + text.substr(1);
    }
    return text;
}

std::string PlainF(double value, int decimals)
{
    std::string text = Print("%.*f", decimals, value);
    // Happens with no decimals, when a small negative value such as -0.4 rounds to zero.
    if (text == "-0") {
        text = "0";
    }
    return text;
}

std::string PlainX(unsigned long long value, int width, bool upper, int digits)
{
    std::string text = Print(upper ? "%0*llX" : "%0*llx", width, value);
    // Keeps the low digits only. A negative number arrives sign-extended to 64 bits, so -1 prints
    // sixteen f characters, and digits = 8 leaves ffffffff.
    if (text.size() > static_cast<std::size_t>(digits)) {
        text = text.substr(text.size() - static_cast<std::size_t>(digits));
    }
    // Cutting can leave fewer characters than the width asks for: width 10 with digits 8 needs two
    // zeros put back.
    if (text.size() < static_cast<std::size_t>(width)) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    }
    return text;
}

std::string PlainB(unsigned long long value, int width)
{
    std::string text;
    if (value == 0) {
        text = "0";
    }
    while (value != 0) {
        // The lowest bit is taken first, so each new digit goes in front: 6 yields 0, then 10,
        // then 110.
        text.insert(text.begin(), static_cast<char>('0' + (value & 1)));
        value >>= 1;
    }
    if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    }
    return text;
}

template <class T>
std::string IntegerG(T value, int precision, bool upper, char const* exact)
{
    // Going through double serves to choose the notation: with precision 3, 123456 becomes
    // 1.23e+05.
    std::string text = Print("%.*g", precision, static_cast<double>(value));
    if (text.find('e') != std::string::npos) {
        return ControlLengthExp(text, upper);
    }
    // Without an exponent the integer itself is printed, because a double cannot hold every 64-bit
    // value exactly.
    return Print(exact, value);
}

// Percent of an integer: the value's digits followed by "00".
template <class T>
String IntegerP(T value, int decimals)
{
    // Appending 00 to a zero would give 000, so zero is built separately. Otherwise 5 with two
    // decimals becomes 500.00 %.
    if (value == 0) {
        return String(Group("0" + DecimalsZeros(decimals)) + " %");
    }
    return String(Group(PlainD(value, 0) + "00" + DecimalsZeros(decimals)) + " %");
}

} // namespace

// Returns the kind letter and stores the number that follows it. An empty format means G with
// precision 0. Digits are checked for the known letters only: a malformed tail returns 0, any
// other first character is returned as it stands, and both leave precision untouched.
int NumericalFormat::GetFormatType(String const& format, int& precision)
{
    if (IsNullRef(format) || Detail::IsNullTarget(precision)) {
        JVX_THROW(ArgumentNullException);
    }
    std::ustring const& text = format.Text();
    if (text.length() == 0) {
        precision = 0;
        return 'G';
    }
    auto it = text.begin();
    unsigned first = *it;
    int kind;
    switch (first) {
    // These letters are folded to lower case, while g, G, x and X keep theirs.
    case 'B': kind = 'b'; break;
    case 'D': kind = 'd'; break;
    case 'F': kind = 'f'; break;
    case 'N': kind = 'n'; break;
    case 'P': kind = 'p'; break;
    case 'b': case 'd': case 'f': case 'n': case 'p': case 'g': case 'G': case 'x': case 'X':
        kind = static_cast<int>(first);
        break;
    default:
        return static_cast<int>(first);
    }
    // The rest, read from the last character back: units, tens, then only "0".
    std::string rest;
    for (++it; it != text.end(); ++it) {
        unsigned c = *it;
        if (c < '0' || c > '9') {
            return 0;
        }
        rest += static_cast<char>(c);
    }
    int value = 0;
    std::size_t n = rest.size();
    if (n >= 1) {
        value = rest[n - 1] - '0';
    }
    if (n >= 2) {
        value += (rest[n - 2] - '0') * 10;
    }
    // More than two digits are accepted only if the extra ones in front are zeros: D005 gives 5,
    // D105 returns 0.
    for (std::size_t i = 0; i + 2 < n; ++i) {
        if (rest[i] != '0') {
            return 0;
        }
    }
    precision = value;
    return kind;
}

String NumericalFormat::Format_B(unsigned long long value, int width)
{
    return String(PlainB(value, width));
}

String NumericalFormat::Format_B(long long value, int width, int bits)
{
    unsigned long long pattern = static_cast<unsigned long long>(value);
    // Adding 2^bits wraps the 64-bit pattern down to the narrow one: -1 with 8 bits becomes 255
    // and prints as 11111111. With 64 bits the cast is already right, and the shift would be
    // undefined.
    if (value < 0 && bits > 0 && bits < 64) {
        pattern = static_cast<unsigned long long>(value) + (1ULL << bits);
    }
    return String(PlainB(pattern, width));
}

String NumericalFormat::Format_D(unsigned long long value, int width)
{
    return String(PlainD(value, width));
}

String NumericalFormat::Format_D(long long value, int width)
{
    return String(PlainD(value, width));
}

String NumericalFormat::Format_F(unsigned long long value, int decimals)
{
    // An integer has no fraction, so zeros are appended as text and no digit is lost by a detour
    // through double.
    return String(PlainD(value, 0) + DecimalsZeros(decimals));
}

String NumericalFormat::Format_F(long long value, int decimals)
{
    return String(PlainD(value, 0) + DecimalsZeros(decimals));
}

String NumericalFormat::Format_F(double value, int decimals)
{
    return String(PlainF(value, decimals));
}

String NumericalFormat::Format_N(unsigned long long value, int decimals)
{
    return String(Group(PlainD(value, 0) + DecimalsZeros(decimals)));
}

String NumericalFormat::Format_N(long long value, int decimals)
{
    return String(Group(PlainD(value, 0) + DecimalsZeros(decimals)));
}

String NumericalFormat::Format_N(double value, int decimals)
{
    return String(Group(PlainF(value, decimals)));
}

String NumericalFormat::Format_P(unsigned long long value, int decimals)
{
    return IntegerP(value, decimals);
}

String NumericalFormat::Format_P(long long value, int decimals)
{
    return IntegerP(value, decimals);
}

String NumericalFormat::Format_P(double value, int decimals)
{
    // Negative zero also compares equal to 0; formatting the literal 0.0 drops its sign.
    if (value == 0) {
        return String(Group(PlainF(0.0, decimals)) + " %");
    }
    // Multiplies by 100 by moving the point in the text, which avoids a second rounding. 0.1234
    // with one decimal prints as 0.123, turns into 0123, then 012.3, and ends as 12.3 %.
    std::string text = PlainF(value, decimals + 2);
    std::size_t point = text.find('.');
    // Infinity and NaN print without a point and end here.
    if (point == std::string::npos) {
        JVX_THROW(FormatException);
    }
    text.erase(point, 1);
    if (decimals > 0) {
        text.insert(point + 2, 1, '.');
    }
    // Leading zeros of the integer part go, one digit stays: 0.05 is 5.00 %.
    std::size_t start = text[0] == '-' ? 1 : 0;
    std::size_t end = text.find('.');
    if (end == std::string::npos) {
        end = text.size();
    }
    std::size_t zeros = 0;
    // The + 1 stops the loop before the last integer digit, so 0.001 with one decimal keeps its
    // zero: 0.1 %.
    while (start + zeros + 1 < end && text[start + zeros] == '0') {
        ++zeros;
    }
    text.erase(start, zeros);
    return String(Group(text) + " %");
}

String NumericalFormat::Format_G(unsigned long long value, int precision, bool upper)
{
    return String(IntegerG(value, precision, upper, "%llu"));
}

String NumericalFormat::Format_G(long long value, int precision, bool upper)
{
    return String(IntegerG(value, precision, upper, "%lld"));
}

String NumericalFormat::Format_G(double value, int precision, bool upper)
{
    std::string text = ControlLengthExp(Print("%.*g", precision, value), upper);
    if (text == "-0") {
        text = "0";
    }
    return String(text);
}

String NumericalFormat::Format_X(unsigned long long value, int width, bool upper, int digits)
{
    return String(PlainX(value, width, upper, digits));
}

String NumericalFormat::Format_X(long long value, int width, bool upper, int digits)
{
    return String(PlainX(static_cast<unsigned long long>(value), width, upper, digits));
}

String NumericalFormat::Format_Custom(long long, String const&)
{
    return String();
}

String NumericalFormat::Format_Custom(unsigned long long, String const&)
{
    return String();
}

String NumericalFormat::Format_Custom(double, String const&)
{
    return String();
}

} // namespace Jvx::System
