/*
 * Parses integers in radix 2 to 32 from text. Read checks the arguments and reduces the text to
 * one byte per character, and ReadChars scans it from right to left into a Reading with magnitude
 * and sign. The Try members turn that into a signed or unsigned value and report a Status. The
 * Parse members call them and convert a failing status into an exception through Raise.
 */
#include "Core/System/NumericalParsing.hpp"

#include <string>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

namespace {

using Status = NumericalParsing::Status;

// What was read of the text, from the right.
struct Reading {
    unsigned long long magnitude = 0;
    char sign = 0;     // '+', '-' or 0
    bool bare = false; // nothing but digits and prefix: two's complement applies
};

// 99 lies above the highest radix, so the caller's one comparison with radix rejects non-digits
// and digits that are too large alike.
int DigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    return 99;
}

// Reads one character per code point, from the last towards the first. Every
// character the grammar accepts is ASCII; a code point beyond it reads as a
// byte that nothing accepts.
Status ReadChars(char const* first, char const* last, int radix, Reading& r)
{
    char const* p = last; // one past the current character
    // Reads the byte before p, so p must differ from first at each call. The end-of-text tests
    // below exist for that reason as well as for the grammar.
    auto at = [&]() { return static_cast<unsigned char>(p[-1]); };
    if (p == first) {
        return Status::Format;
    }
    while (p != first && at() == ' ') {
        --p;
    }
    if (p == first) {
        return Status::Format;
    }
    // Binary text may carry its marker at the end, as in 101b.
    if (radix == 2 && (at() == 'b' || at() == 'B')) {
        --p;
        if (p == first) {
            return Status::Format;
        }
    }
    // The digits, least significant first; each non-zero digit adds its value
    // times the radix to the power of its position, all checked for overflow,
    // so any number of leading zeros is accepted.
    unsigned long long weight = 1;
    bool weightOverflow = false;
    int count = 0;
    auto const base = static_cast<unsigned long long>(radix);
    for (; p != first; --p) {
        int const d = DigitValue(at());
        if (d >= radix) {
            break;
        }
        if (d != 0) {
            unsigned long long term;
            // An overflowing weight is harmless until a non-zero digit needs it. Overflow is
            // reported at once, before the characters further left are checked.
            if (weightOverflow || __builtin_mul_overflow(weight, static_cast<unsigned long long>(d), &term) ||
                __builtin_add_overflow(r.magnitude, term, &r.magnitude)) {
                return Status::Overflow;
            }
        }
        if (!weightOverflow && __builtin_mul_overflow(weight, base, &weight)) {
            weightOverflow = true;
        }
        ++count;
    }
    if (count == 0) {
        return Status::Format;
    }
    // Only text that ends at its first digit or prefix counts as bare. A sign or a leading blank
    // leaves the flag false, while trailing blanks do not matter.
    if (p == first) {
        r.bare = true;
        return Status::Ok;
    }
    if ((radix == 16 && (at() == 'x' || at() == 'X')) || (radix == 2 && (at() == 'b' || at() == 'B'))) {
        --p;
        // The marker letter needs a 0 before it: xFF is refused, 0xFF is accepted.
        if (p == first || at() != '0') {
            return Status::Format;
        }
        --p;
        if (p == first) {
            r.bare = true;
            return Status::Ok;
        }
    }
    if (at() == '+' || at() == '-') {
        r.sign = static_cast<char>(at());
        --p;
        // Only blanks may stand before the sign.
        if (p != first && at() != ' ') {
            return Status::Format;
        }
    } else if (at() != ' ') {
        return Status::Format;
    }
    while (p != first && at() == ' ') {
        --p;
    }
    return p == first ? Status::Ok : Status::Format;
}

Status Read(String const& text, int radix, Reading& r)
{
    if (IsNullRef(text)) {
        return Status::Null;
    }
    if (radix < 2 || radix > 32) {
        return Status::BadRadix;
    }
    std::ustring const& s = text.Text();
    std::string const& bytes = s.bytes();
    // Equal counts mean one byte per character, so the stored bytes can be scanned without a copy.
    if (bytes.size() == s.length()) {
        return ReadChars(bytes.data(), bytes.data() + bytes.size(), radix, r);
    }
    std::string chars;
    chars.reserve(s.length());
    for (unsigned cp : s) {
        // DigitValue rejects this byte, and it matches no blank, sign or prefix, so the text fails
        // as a format error.
        chars += cp < 0x80 ? static_cast<char>(cp) : '\x80';
    }
    return ReadChars(chars.data(), chars.data() + chars.size(), radix, r);
}

// Reads bare text in radix 2, 8 or 16 as two's complement of the given width. FF with 8 bits has
// its top bit set and gives 255 - 256 = -1, while 7F stays 127.
Status HandleComplement(unsigned long long magnitude, int radix, int bits, long long& result)
{
    if (radix == 2 || radix == 8 || radix == 16) {
        // Handled apart because 1ULL << 64 would be undefined.
        if (bits >= 64) {
            result = static_cast<long long>(magnitude);
            return Status::Ok;
        }
        if (bits > 0) {
            unsigned long long const limit = 1ULL << bits;
            // A magnitude wider than bits is not rejected: 100 in radix 16 with 8 bits comes back
            // as 256.
            if (magnitude < limit && (magnitude & (1ULL << (bits - 1))) != 0) {
                result = static_cast<long long>(magnitude) - static_cast<long long>(limit);
                return Status::Ok;
            }
        }
    }
    if (magnitude > 9223372036854775807ULL) {
        return Status::Overflow;
    }
    result = static_cast<long long>(magnitude);
    return Status::Ok;
}

[[noreturn]] void Raise(Status status, int line)
{
    String const file(__FILE__);
    switch (status) {
    case Status::Null:
        throw ArgumentNullException(file, line);
    case Status::BadRadix:
        throw ArgumentException(file, line);
    case Status::Overflow:
        throw OverflowException(file, line);
    default:
        throw FormatException(file, line);
    }
}

} // namespace

NumericalParsing::Status NumericalParsing::TryParseSigned(String const& text, int radix, int bits,
                                                          long long& result) noexcept
{
    Reading r;
    Status status = Read(text, radix, r);
    if (status != Status::Ok) {
        return status;
    }
    if (r.bare) {
        return HandleComplement(r.magnitude, radix, bits, result);
    }
    if (r.sign == '-') {
        // One more than the positive limit is allowed, because the lowest long long is -2^63.
        if (r.magnitude > 9223372036854775808ULL) {
            return Status::Overflow;
        }
        // Negating in unsigned arithmetic is defined even for 2^63, where negating a long long
        // would overflow.
        result = static_cast<long long>(0ULL - r.magnitude);
        return Status::Ok;
    }
    if (r.magnitude > 9223372036854775807ULL) {
        return Status::Overflow;
    }
    result = static_cast<long long>(r.magnitude);
    return Status::Ok;
}

NumericalParsing::Status NumericalParsing::TryParseUnsigned(String const& text, int radix,
                                                            unsigned long long& result) noexcept
{
    Reading r;
    Status status = Read(text, radix, r);
    if (status != Status::Ok) {
        return status;
    }
    // -0 is accepted; any other negative number lies outside the unsigned range. The result is
    // written only on success.
    if (r.sign == '-' && r.magnitude != 0) {
        return Status::Overflow;
    }
    result = r.magnitude;
    return Status::Ok;
}

long long NumericalParsing::ParseSigned(String const& text, int radix, int bits)
{
    long long result = 0;
    Status const status = TryParseSigned(text, radix, bits, result);
    if (status != Status::Ok) {
        // __LINE__ expands here, so the exception carries this position and not one inside Raise.
        Raise(status, __LINE__);
    }
    return result;
}

unsigned long long NumericalParsing::ParseUnsigned(String const& text, int radix)
{
    unsigned long long result = 0;
    Status const status = TryParseUnsigned(text, radix, result);
    if (status != Status::Ok) {
        Raise(status, __LINE__);
    }
    return result;
}

} // namespace Jvx::System
