#include "Core/System/NumericalParsing.hpp"

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

namespace {

// What is left of the text once the number has been read, from the right.
struct Reading {
    unsigned long long magnitude = 0;
    int sign = 0;        // '+', '-' or 0
    bool bare = false;   // nothing but digits and prefix: two's complement applies
};

int DigitValue(unsigned c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<int>(c - '0');
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<int>(c - 'a') + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<int>(c - 'A') + 10;
    }
    return 99;
}

// Reads the text from its last code point towards its first.
Reading Read(String const& text, int radix)
{
    if (IsNullRef(text)) {
        JVX_THROW(ArgumentNullException);
    }
    if (radix < 2 || radix > 32) {
        JVX_THROW(ArgumentException);
    }
    std::ustring const& s = text.Text();
    auto it = s.rbegin();
    auto const end = s.rend();
    if (it == end) {
        JVX_THROW(FormatException);
    }
    while (it != end && *it == ' ') {
        ++it;
    }
    if (it == end) {
        JVX_THROW(FormatException);
    }
    if (radix == 2 && (*it == 'b' || *it == 'B')) {
        ++it;
        if (it == end) {
            JVX_THROW(FormatException);
        }
    }
    // The digits, least significant first; the magnitude grows by checked
    // multiplication so that any number of leading zeros costs nothing.
    Reading r;
    unsigned long long weight = 1;
    bool weightOverflow = false;
    int count = 0;
    unsigned long long const base = static_cast<unsigned long long>(radix);
    for (; it != end; ++it) {
        int d = DigitValue(*it);
        if (d >= radix) {
            break;
        }
        if (d != 0) {
            unsigned long long term;
            if (weightOverflow || __builtin_mul_overflow(weight, static_cast<unsigned long long>(d), &term) ||
                __builtin_add_overflow(r.magnitude, term, &r.magnitude)) {
                JVX_THROW(OverflowException);
            }
        }
        if (!weightOverflow && __builtin_mul_overflow(weight, base, &weight)) {
            weightOverflow = true;
        }
        ++count;
    }
    if (count == 0) {
        JVX_THROW(FormatException);
    }
    if (it == end) {
        r.bare = true;
        return r;
    }
    if ((radix == 16 && (*it == 'x' || *it == 'X')) || (radix == 2 && (*it == 'b' || *it == 'B'))) {
        ++it;
        if (it == end || *it != '0') {
            JVX_THROW(FormatException);
        }
        ++it;
        if (it == end) {
            r.bare = true;
            return r;
        }
    }
    if (*it == '+' || *it == '-') {
        r.sign = static_cast<int>(*it);
        ++it;
        if (it != end && *it != ' ') {
            JVX_THROW(FormatException);
        }
    } else if (*it != ' ') {
        JVX_THROW(FormatException);
    }
    while (it != end && *it == ' ') {
        ++it;
    }
    if (it != end) {
        JVX_THROW(FormatException);
    }
    return r;
}

long long HandleComplement(unsigned long long magnitude, int radix, int bits)
{
    if (radix == 2 || radix == 8 || radix == 16) {
        if (bits >= 64) {
            return static_cast<long long>(magnitude);
        }
        if (bits > 0) {
            unsigned long long const limit = 1ULL << bits;
            if (magnitude < limit && (magnitude & (1ULL << (bits - 1))) != 0) {
                return static_cast<long long>(magnitude) - static_cast<long long>(limit);
            }
        }
    }
    if (magnitude > 9223372036854775807ULL) {
        JVX_THROW(OverflowException);
    }
    return static_cast<long long>(magnitude);
}

} // namespace

long long NumericalParsing::ParseSigned(String const& text, int radix, int bits)
{
    Reading r = Read(text, radix);
    if (r.bare) {
        return HandleComplement(r.magnitude, radix, bits);
    }
    if (r.sign == '-') {
        if (r.magnitude > 9223372036854775808ULL) {
            JVX_THROW(OverflowException);
        }
        return static_cast<long long>(0ULL - r.magnitude);
    }
    if (r.magnitude > 9223372036854775807ULL) {
        JVX_THROW(OverflowException);
    }
    return static_cast<long long>(r.magnitude);
}

unsigned long long NumericalParsing::ParseUnsigned(String const& text, int radix)
{
    Reading r = Read(text, radix);
    if (r.sign == '-' && r.magnitude != 0) {
        JVX_THROW(OverflowException);
    }
    return r.magnitude;
}

} // namespace Jvx::System
