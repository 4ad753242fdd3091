/*
 * Converts code points to and from UTF-8, UTF-16 and UTF-32 bytes and changes the case of single
 * code points. UTF-8 and UTF-16 functions report the number of bytes used or written, with 0 for
 * failure, and forward scans over UTF-8 rely on this to step past malformed bytes. The UTF-8 and
 * UTF-16 encoders take their length from GetByteCount, so an invalid code point writes nothing.
 * Case changes look up maps that are expanded from compact runs on first use and only read
 * afterwards.
 */
#include "Core/Os/UnicodeEncodings.hpp"

#include <map>

#include "UnicodeTables.hpp"

namespace Jvx::Os {

namespace {

bool IsValid(unsigned cp) noexcept
{
    return cp < 0x110000 && (cp < 0xD800 || cp > 0xDFFF);
}

bool IsContinuation(unsigned char b) noexcept
{
    // Continuation bytes have the top bits 10, which covers 0x80 to 0xBF.
    return (b & 0xC0) == 0x80;
}

void push_be(unsigned short w, unsigned char& first, unsigned char& second) noexcept
{
    first = static_cast<unsigned char>(w >> 8);
    second = static_cast<unsigned char>(w & 0xFF);
}

// Low byte first: 0x20AC is stored as AC 20, where push_be stores 20 AC.
void push_le(unsigned short w, unsigned char& first, unsigned char& second) noexcept
{
    first = static_cast<unsigned char>(w & 0xFF);
    second = static_cast<unsigned char>(w >> 8);
}

unsigned _make_word_be(unsigned char first, unsigned char second) noexcept
{
    return first * 256u + second;
}

unsigned _make_word_le(unsigned char first, unsigned char second) noexcept
{
    return second * 256u + first;
}

using CaseMap = std::map<unsigned, unsigned>;

// Expands each run into single entries. A run with first 0x41, count 26, stride 1 and delta 32
// would map 0x41 to 0x61 and so on up to 0x5A; a stride of 2 skips every other code point.
void Fill(CaseMap& map, UnicodeTables::CaseTable const& table)
{
    for (int r = 0; r < table.runCount; ++r) {
        UnicodeTables::CaseRun const& run = table.runs[r];
        for (unsigned i = 0; i < run.count; ++i) {
            unsigned key = run.first + i * run.stride;
            // The sum is formed as int because delta can be negative. If a key occurs twice,
            // emplace keeps the first mapping.
            map.emplace(key, static_cast<unsigned>(static_cast<int>(key) + run.delta));
        }
    }
}

struct CaseMaps {
    CaseMap unicode_to_upper;
    CaseMap unicode_to_lower;
    CaseMap unicode_to_title;

    CaseMaps()
    {
        Fill(unicode_to_upper, UnicodeTables::uppercase);
        Fill(unicode_to_lower, UnicodeTables::lowercase);
        Fill(unicode_to_title, UnicodeTables::titlecase);
    }
};

// Built once at first use; the initialisation of a function-local static is
// thread-safe, so two threads arriving together never fill the maps twice.
CaseMaps const& Maps()
{
    static CaseMaps const maps;
    return maps;
}

// A code point without an entry maps to itself, so the tables need only hold those that change.
unsigned Lookup(CaseMap const& map, unsigned cp)
{
    auto it = map.find(cp);
    return it == map.end() ? cp : it->second;
}

} // namespace

// Gives the sequence length announced by a lead byte, 0 for a continuation byte and 255 for FE and
// FF. Lengths 5 and 6 are recognised here, but Decode refuses them.
unsigned char UnicodeEncodings::UTF8::GetFormat(unsigned char b) noexcept
{
    if (b < 0x80) {
        return 1;
    }
    if (b < 0xC0) {
        return 0;
    }
    if (b < 0xE0) {
        return 2;
    }
    if (b < 0xF0) {
        return 3;
    }
    if (b < 0xF8) {
        return 4;
    }
    if (b < 0xFC) {
        return 5;
    }
    if (b < 0xFE) {
        return 6;
    }
    return 255;
}

// Joins the payload bits without checking them, so the caller must supply n readable bytes.
unsigned UnicodeEncodings::UTF8::GetCode(unsigned char const* p, unsigned char n) noexcept
{
    if (n == 0 || n > 6) {
        return 0;
    }
    // The mask strips the length bits of the lead byte. For C3 A9 it is 0xFF >> 3 = 0x1F, which
    // leaves 3, and the loop then gives 3 * 64 + 0x29 = 0xE9.
    unsigned code = (n == 1) ? (p[0] & 0x7Fu) : (p[0] & (0xFFu >> (n + 1)));
    for (unsigned i = 1; i < n; ++i) {
        code = (code << 6) | (p[i] & 0x3Fu);
    }
    return code;
}

// Returns the bytes used, or 0 for empty, truncated or malformed input. On 0 codePoint is not
// written, so callers must test the result before reading it.
int UnicodeEncodings::UTF8::Decode(unsigned char const* p, std::size_t available, unsigned& codePoint) noexcept
{
    if (available == 0) {
        return 0;
    }
    if (p[0] < 0x80) {
        codePoint = p[0];
        return 1;
    }
    unsigned char f = GetFormat(p[0]);
    // The length must be checked before the continuation bytes are read, or the loop would run
    // past the end.
    if (f == 0 || f > 4 || available < f) {
        return 0;
    }
    for (unsigned i = 1; i < f; ++i) {
        if (!IsContinuation(p[i])) {
            return 0;
        }
    }
    unsigned cp = GetCode(p, f);
    // Smallest code point that needs each length. C0 80 decodes to 0, which is below 0x80, so it
    // is refused.
    static constexpr unsigned shortest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < shortest[f] || !IsValid(cp)) {
        return 0; // overlong, surrogate or above U+10FFFF
    }
    codePoint = cp;
    return f;
}

// Finds the next byte after i where a whole character decodes; a negative i starts at byte 0. In
// 61 C3 A9, index 0 leads to 1, and index 1 leads to -1 because A9 is no start.
int UnicodeEncodings::UTF8::GetNextCodeIndex(std::string const& s, int i) noexcept
{
    auto const* bytes = reinterpret_cast<unsigned char const*>(s.data());
    std::size_t size = s.size();
    for (std::size_t j = (i < 0) ? 0 : static_cast<std::size_t>(i) + 1; j < size; ++j) {
        unsigned cp;
        if (Decode(bytes + j, size - j, cp) > 0) {
            return static_cast<int>(j);
        }
    }
    return -1;
}

// Steps back to the nearest byte that can begin a sequence, judging by that byte alone, and
// returns -1 when there is none.
int UnicodeEncodings::UTF8::GetPrevCodeIndex(std::string const& s, int i) noexcept
{
    // A negative i turns into a huge unsigned value, so it is clamped as well and the search
    // starts at the end of the string.
    int j = (static_cast<std::size_t>(i) > s.size()) ? static_cast<int>(s.size()) : i;
    for (--j; j >= 0; --j) {
        unsigned char f = GetFormat(static_cast<unsigned char>(s[static_cast<std::size_t>(j)]));
        if (f >= 1 && f <= 6) {
            return j;
        }
    }
    return -1;
}

int UnicodeEncodings::UTF8::GetLastIndex(std::string const& s) noexcept
{
    return GetPrevCodeIndex(s, static_cast<int>(s.size()));
}

// Counts only characters that decode. A bad byte is skipped alone so that the next one gets its
// own chance: 61 C3 28 has length 2.
int UnicodeEncodings::UTF8::GetLength(std::string const& s) noexcept
{
    auto const* bytes = reinterpret_cast<unsigned char const*>(s.data());
    std::size_t size = s.size();
    int count = 0;
    std::size_t j = 0;
    while (j < size) {
        unsigned cp;
        int n = Decode(bytes + j, size - j, cp);
        if (n > 0) {
            ++count;
            j += static_cast<std::size_t>(n);
        } else {
            ++j;
        }
    }
    return count;
}

int UnicodeEncodings::UTF8::GetByteCount(unsigned cp) noexcept
{
    if (!IsValid(cp)) {
        return 0;
    }
    if (cp < 0x80) {
        return 1;
    }
    if (cp < 0x800) {
        return 2;
    }
    if (cp < 0x10000) {
        return 3;
    }
    return 4;
}

// The buffer must have room for up to four bytes. U+20AC gives E2 82 AC: 0xE0 | 2, 0x80 | 2 and
// 0x80 | 0x2C.
int UnicodeEncodings::UTF8::Encode(unsigned cp, unsigned char* out) noexcept
{
    switch (GetByteCount(cp)) {
    case 1:
        out[0] = static_cast<unsigned char>(cp);
        return 1;
    case 2:
        out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    case 3:
        out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    case 4:
        out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
        out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 4;
    default:
        return 0;
    }
}

// For an invalid code point n is 0 and the string stays as it was.
int UnicodeEncodings::UTF8::Encode(unsigned cp, std::string& s)
{
    unsigned char buffer[4];
    int n = Encode(cp, buffer);
    s.append(reinterpret_cast<char const*>(buffer), static_cast<std::size_t>(n));
    return n;
}

std::string UnicodeEncodings::UTF8::Encode(unsigned cp)
{
    std::string s;
    Encode(cp, s);
    return s;
}

int UnicodeEncodings::UTF16::GetByteCount(unsigned cp) noexcept
{
    if (!IsValid(cp)) {
        return 0;
    }
    return cp < 0x10000 ? 2 : 4;
}

int UnicodeEncodings::UTF16::Encode(unsigned cp, unsigned char* out, bool bigEndian) noexcept
{
    auto push = bigEndian ? push_be : push_le;
    switch (GetByteCount(cp)) {
    case 2:
        push(static_cast<unsigned short>(cp), out[0], out[1]);
        return 2;
    case 4:
        // The upper ten bits after subtracting 0x10000 go into the first unit, the lower ten into
        // the second. U+1F3A5 gives 0xF3A5, then D83C and DFA5. The low part needs no subtraction
        // because 0x10000 has no bits there.
        push(static_cast<unsigned short>(0xD800 + ((cp - 0x10000) >> 10)), out[0], out[1]);
        push(static_cast<unsigned short>(0xDC00 + (cp & 0x3FF)), out[2], out[3]);
        return 4;
    default:
        return 0;
    }
}

// Returns 2 or 4 bytes used, or 0 without writing cp when the input ends too early.
int UnicodeEncodings::UTF16::Decode(unsigned char const* p, unsigned len, bool bigEndian, unsigned& cp) noexcept
{
    auto word = bigEndian ? _make_word_be : _make_word_le;
    if (len < 2) {
        return 0;
    }
    unsigned first = word(p[0], p[1]);
    if (first < 0xD800 || first > 0xDBFF) {
        cp = first;
        return 2;
    }
    if (len < 4) {
        return 0;
    }
    unsigned second = word(p[2], p[3]);
    // Reverses the split made by Encode: D83C and DFA5 give 0xF000 + 0x10000, joined with 0x3A5 to
    // 0x1F3A5.
    cp = (((first - 0xD800) << 10) + 0x10000) | ((second - 0xDC00) & 0x3FF);
    return 4;
}

int UnicodeEncodings::UTF16::GetLength(unsigned char const* p, unsigned len, bool bigEndian) noexcept
{
    auto word = bigEndian ? _make_word_be : _make_word_le;
    int count = 0;
    // Written as i + 1 < len so that a length of 0 does not wrap around; an odd last byte is
    // ignored.
    for (unsigned i = 0; i + 1 < len; i += 2) {
        unsigned w = word(p[i], p[i + 1]);
        // High surrogates are passed over, so a pair counts once, through its second unit.
        if (w < 0xD800 || w > 0xDBFF) {
            ++count;
        }
    }
    return count;
}

// Writes all 32 bits as they are; unlike the other encoders it does not test the code point.
void UnicodeEncodings::UTF32::Encode(unsigned cp, unsigned char& b0, unsigned char& b1, unsigned char& b2,
                                     unsigned char& b3, bool bigEndian) noexcept
{
    unsigned char hi = static_cast<unsigned char>(cp >> 24);
    unsigned char mh = static_cast<unsigned char>(cp >> 16);
    unsigned char ml = static_cast<unsigned char>(cp >> 8);
    unsigned char lo = static_cast<unsigned char>(cp);
    if (bigEndian) {
        b0 = hi, b1 = mh, b2 = ml, b3 = lo;
    } else {
        b0 = lo, b1 = ml, b2 = mh, b3 = hi;
    }
}

unsigned UnicodeEncodings::UTF32::Decode(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3,
                                         bool bigEndian) noexcept
{
    if (bigEndian) {
        // The casts to unsigned keep a byte of 0x80 or more from being shifted into the sign bit
        // of an int.
        return (unsigned(b0) << 24) | (unsigned(b1) << 16) | (unsigned(b2) << 8) | b3;
    }
    return (unsigned(b3) << 24) | (unsigned(b2) << 16) | (unsigned(b1) << 8) | b0;
}

// One code point always gives exactly one, so a text changed this way keeps its number of code
// points.
unsigned UnicodeEncodings::to_lower(unsigned cp)
{
    return Lookup(Maps().unicode_to_lower, cp);
}

unsigned UnicodeEncodings::to_upper(unsigned cp)
{
    return Lookup(Maps().unicode_to_upper, cp);
}

unsigned UnicodeEncodings::to_title(unsigned cp)
{
    return Lookup(Maps().unicode_to_title, cp);
}

} // namespace Jvx::Os
