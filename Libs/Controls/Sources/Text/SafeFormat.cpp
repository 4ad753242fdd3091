// Positional formatter: scanning of the format, placeholder decoding, the
// argument texts and their alignment. Numbers go through the bounded printf
// formatter and are then post-processed (exponent width, group separators,
// percent).
#include "CString.h"

#include <Qrv/Tavrolix/Data/Unicode/Encoders.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace Qrv::Tavrolix {

namespace SafeFormat::Internal {

// Output cursor: a bounded caller buffer, or a growing string when str is set.
struct CStringArray {
    // Free characters in the caller's buffer, not counting the terminator. This, written and
    // position are used only while str is null.
    int remaining = 0;
    int written = 0;
    char* position = nullptr;
    std::string* str = nullptr;

    // A string never counts as full, so only the buffer form can end a run early.
    bool Full() const { return str == nullptr && remaining <= 0; }
    void Put(char c)
    {
        if (str != nullptr) {
            str->push_back(c);
        } else if (remaining > 0) {
            *position++ = c;
            --remaining;
            ++written;
        }
    }
    void Put(const char* text, int length)
    {
        for (int i = 0; i < length && !Full(); ++i) {
            Put(text[i]);
        }
    }
    // Stops as soon as the buffer is full, so a huge alignment costs no more than the space left;
    // a string receives all the padding.
    void Spaces(int count)
    {
        for (int i = 0; i < count && !Full(); ++i) {
            Put(' ');
        }
    }
};

// These are codes, not bit counts; FormatInteger turns the first four into 8, 16, 32 and 64.
struct TypeBitDepth {
    enum Type { Bits8 = 1, Bits16 = 2, Bits32 = 3, Bits64 = 4, Float = 5, Double = 6 };
};

} // namespace SafeFormat::Internal

namespace {
namespace sf {

using SafeFormat::Internal::CStringArray;
using SafeFormat::Internal::TypeBitDepth;
using Args = SafeFormatArguments;

// Scratch text of one argument.
constexpr int ScratchSize = 192;
// Alignments beyond this are taken as this.
constexpr long MaxAlignment = 1000000;

// The text stays terminated at text[length] and holds at most 192 characters. Longer argument
// texts are cut here, even when the output is a string.
struct Scratch {
    char text[ScratchSize + 1];
    int length = 0;

    void Set(const char* s) { Set(s, static_cast<int>(std::strlen(s))); }
    void Set(const char* s, int n)
    {
        // The source must not overlap text because of memcpy, which is why InsertGroupSeparator
        // builds its result in a separate array.
        length = n < ScratchSize ? n : ScratchSize;
        std::memcpy(text, s, static_cast<size_t>(length));
        text[length] = '\0';
    }
    void Append(const char* s)
    {
        while (*s != '\0' && length < ScratchSize) {
            text[length++] = *s++;
        }
        text[length] = '\0';
    }
    void Append(char c, int count)
    {
        for (int i = 0; i < count && length < ScratchSize; ++i) {
            text[length++] = c;
        }
        text[length] = '\0';
    }
};

// Alignment 0 means none, a positive one pads on the left and a negative one on the right. Letter
// 0 means no format letter, and precision -1 means none was given.
struct Placeholder {
    long index = 0;
    long alignment = 0;
    char letter = 0;
    long precision = -1;
};

// The range from '\t' to '\r' takes in line feed, vertical tab and form feed. NUL is not a space,
// so skipping stops at the end of the format.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipSpaces(const char* p)
{
    while (IsSpace(*p)) {
        ++p;
    }
    return p;
}

// A decimal number like strtol in base 10: leading white space and a sign.
// Null when there are no digits. Large values saturate.
const char* ReadNumber(const char* p, long& value, long limit)
{
    p = SkipSpaces(p);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!IsDigit(*p)) {
        return nullptr;
    }
    long v = 0;
    while (IsDigit(*p)) {
        // Digits past the limit are still consumed, so the caller resumes after the whole number.
        // With the limit 1000000, "12345678" stops growing at 1234567 and is then cut to 1000000.
        if (v < limit) {
            v = v * 10 + (*p - '0');
        }
        ++p;
    }
    if (v > limit) {
        v = limit;
    }
    value = negative ? -v : v;
    return p;
}

// Decodes the placeholder starting after '{'; on success the position after
// its '}', otherwise null.
const char* Decode(const char* p, Placeholder& ph)
{
    p = ReadNumber(p, ph.index, 0x7FFFFFFF);
    // A sign is accepted by ReadNumber, so {+1} works while {-1} is refused here.
    if (p == nullptr || ph.index < 0) {
        return nullptr;
    }
    p = SkipSpaces(p);
    if (*p == ',') {
        p = ReadNumber(p + 1, ph.alignment, MaxAlignment);
        if (p == nullptr) {
            return nullptr;
        }
        p = SkipSpaces(p);
    }
    if (*p == ':') {
        // A colon must be followed by a letter; {0:} is refused.
        p = SkipSpaces(p + 1);
        switch (*p) {
        case 'b': case 'd': case 'f': case 'g': case 'n': case 'p': case 'u': case 'x':
        // G and X keep their case because it selects upper-case output. The other capitals are
        // folded to lower case, so the formatting code handles one form of each.
        case 'G': case 'X':
            ph.letter = *p;
            break;
        case 'B': case 'D': case 'F': case 'N': case 'P': case 'U':
            ph.letter = static_cast<char>(*p - 'A' + 'a');
            break;
        default:
            return nullptr;
        }
        ++p;
        // The digits must follow the letter directly: in {0:d 4} the space ends the letter part
        // and the 4 then fails the test for '}'.
        if (IsDigit(*p)) {
            long v = 0;
            while (IsDigit(*p)) {
                // Caps the value at 999999999, which fits a 32-bit long, while the remaining
                // digits are skipped.
                if (v < 100000000) {
                    v = v * 10 + (*p - '0');
                }
                ++p;
            }
            ph.precision = v;
            // Only 'u' takes large numbers, as they name a code page. For the other letters 100
            // and more counts as not given, so {0:f100} prints two decimals.
            if (v >= 100 && ph.letter != 'u') {
                ph.precision = -1;
            }
        }
        p = SkipSpaces(p);
    }
    if (*p != '}') {
        return nullptr;
    }
    return p + 1;
}

// The integer defaults equal the digit counts of the largest unsigned values (255, 65535,
// 4294967295 and the 20-digit 64-bit maximum), so a plain 'g' does not force an integer into
// exponent form.
int DefaultGeneralPrecision(int depth)
{
    switch (depth) {
    case TypeBitDepth::Bits8: return 3;
    case TypeBitDepth::Bits16: return 5;
    case TypeBitDepth::Bits32: return 10;
    case TypeBitDepth::Bits64: return 20;
    case TypeBitDepth::Float: return 7;
    default: return 15;
    }
}

long AdaptPrecision(long given, char letter, int depth)
{
    const bool general = letter == 'g' || letter == 'G';
    if (given < 0) {
        if (letter == 'f' || letter == 'n' || letter == 'p') {
            return 2;
        }
        if (letter == 'u') {
            // Format_U has no case for this page, so it takes the default branch: the code point
            // itself up to 126, otherwise '?'.
            return 20127;
        }
        // For the remaining letters 0 means no minimum number of digits.
        return general ? DefaultGeneralPrecision(depth) : 0;
    }
    if (given == 0 && general) {
        return DefaultGeneralPrecision(depth);
    }
    return given;
}

// Inserts a ',' after every digit whose distance to the last digit of the
// integer part is a positive multiple of 3.
void InsertGroupSeparator(Scratch& s)
{
    int start = s.text[0] == '-' ? 1 : 0;
    int end = start;
    while (end < s.length && IsDigit(s.text[end])) {
        ++end;
    }
    const int digits = end - start;
    // Covers texts without leading digits too, such as "inf", which stay as they are.
    if (digits <= 3) {
        return;
    }
    char out[ScratchSize + 1];
    int n = 0;
    for (int i = 0; i < start; ++i) {
        out[n++] = s.text[i];
    }
    for (int i = start; i < end && n < ScratchSize; ++i) {
        out[n++] = s.text[i];
        // For 1234567.50 the distance is 6 after the 1 and 3 after the 4, giving 1,234,567.50. The
        // fraction is copied unchanged by the last loop.
        const int distance = end - 1 - i;
        if (distance > 0 && distance % 3 == 0 && n < ScratchSize) {
            out[n++] = ',';
        }
    }
    for (int i = end; i < s.length && n < ScratchSize; ++i) {
        out[n++] = s.text[i];
    }
    s.Set(out, n);
}

// Exponent of at least two digits; 'E' for the letter G.
void MakeExponentLengthAtLeast(Scratch& s, bool upper)
{
    char* e = std::strchr(s.text, 'e');
    if (e == nullptr) {
        return;
    }
    if (upper) {
        *e = 'E';
    }
    char* digits = e + 1;
    if (*digits == '+' || *digits == '-') {
        ++digits;
    }
    int count = static_cast<int>(std::strlen(digits));
    // Drops leading zeros, so "1e+006" becomes "1e+06". Moving count bytes from digits + 1
    // includes the terminator.
    while (count > 2 && digits[0] == '0') {
        std::memmove(digits, digits + 1, static_cast<size_t>(count));
        --count;
        --s.length;
    }
    // Pads a short exponent, so "1e5" becomes "1e05"; the extra byte moved is the terminator.
    while (count < 2 && s.length < ScratchSize) {
        std::memmove(digits + 1, digits, static_cast<size_t>(count) + 1);
        digits[0] = '0';
        ++count;
        ++s.length;
    }
}

// Looks for a lower-case 'e', so it has to be asked before MakeExponentLengthAtLeast changes it to
// 'E'.
bool HasExponent(const Scratch& s) { return std::strchr(s.text, 'e') != nullptr; }

// "-0", "-0.00" and the like become their unsigned form.
void DropNegativeZero(Scratch& s)
{
    if (s.text[0] != '-') {
        return;
    }
    // Any character other than '0' or '.' means the number is not zero as printed, so "-0.01"
    // keeps its sign, while -0.004 rounded to "-0.00" loses it.
    for (int i = 1; i < s.length; ++i) {
        if (s.text[i] != '0' && s.text[i] != '.') {
            return;
        }
    }
    std::memmove(s.text, s.text + 1, static_cast<size_t>(s.length));
    --s.length;
}

void FormatInto(Scratch& s, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    s.length = CString::VFormat(s.text, sizeof s.text, format, args);
    va_end(args);
    // A negative result is treated as empty text, which keeps length a valid index for the
    // terminator.
    if (s.length < 0) {
        s.length = 0;
    }
    s.text[s.length] = '\0';
}

// Gives integers their decimals as text, so 64-bit values keep all their digits instead of passing
// through a double.
void PointAndZeros(Scratch& s, long precision)
{
    if (precision > 0) {
        s.Append(".");
        s.Append('0', static_cast<int>(precision));
    }
}

// Code point in a code page: one byte of 437, 28591 or 28592, UTF-8 for
// 65001, otherwise the code point itself up to 126 and '?' beyond.
void Format_U(Scratch& s, std::int32_t cp, long page)
{
    unsigned char bytes[4];
    // The single-byte pages leave this at 1; only UTF-8 changes it.
    int n = 1;
    switch (page) {
    case 437: bytes[0] = Unicode::EncoderCodePage437().GetByte(cp); break;
    case 28591: bytes[0] = Unicode::EncoderCodePage28591().GetByte(cp); break;
    case 28592: bytes[0] = Unicode::EncoderCodePage28592().GetByte(cp); break;
    case 65001: {
        Unicode::EncoderUTF8 utf8;
        n = utf8.GetNbBytes(cp);
        // Without a positive byte count nothing is encoded, and the text set below is empty.
        if (n > 0) {
            utf8.Encode(cp, bytes);
        }
        break;
    }
    default: bytes[0] = cp >= 0 && cp <= 126 ? static_cast<unsigned char>(cp) : '?'; break;
    }
    s.Set(reinterpret_cast<const char*>(bytes), n < 0 ? 0 : n);
}

// The caller fills sv for signed types and uv for unsigned ones, passing 0 for the other. Decimal
// output uses these full values, while hexadecimal, binary and code point output use the value
// masked to the type's width.
void FormatInteger(Scratch& s, const Placeholder& ph, bool isSigned, std::int64_t sv,
                   std::uint64_t uv, int depth)
{
    const long precision = AdaptPrecision(ph.precision, ph.letter, depth);
    // Limits digit counts to 99. The 'u' case uses the uncapped precision instead, because there
    // it is a code page.
    const int p = static_cast<int>(precision > 99 ? 99 : precision);
    const int bits = depth == TypeBitDepth::Bits8 ? 8 : depth == TypeBitDepth::Bits16 ? 16
                   : depth == TypeBitDepth::Bits32 ? 32 : 64;
    // Shifting a 64-bit value by 64 is undefined, so the full mask is chosen separately.
    const std::uint64_t mask = bits == 64 ? ~0ULL : ((1ULL << bits) - 1);
    // Removes the sign extension: a signed char of -1 becomes 0xFF and prints as "ff", not as
    // sixteen f digits.
    const std::uint64_t raw = (isSigned ? static_cast<std::uint64_t>(sv) : uv) & mask;
    auto decimal = [&] {
        if (isSigned) {
            FormatInto(s, "%lld", static_cast<long long>(sv));
        } else {
            FormatInto(s, "%llu", static_cast<unsigned long long>(uv));
        }
    };
    switch (ph.letter) {
    case 'd':
        if (p > 0) {
            if (isSigned) {
                // The precision is used as a zero-padded field width, which counts the sign: -5
                // with d4 gives "-005".
                FormatInto(s, "%0*lld", p, static_cast<long long>(sv));
            } else {
                FormatInto(s, "%0*llu", p, static_cast<unsigned long long>(uv));
            }
        } else {
            decimal();
        }
        break;
    case 'x':
        FormatInto(s, "%0*llx", p, static_cast<unsigned long long>(raw));
        break;
    case 'X':
        FormatInto(s, "%0*llX", p, static_cast<unsigned long long>(raw));
        break;
    case 'b': {
        char digits[65];
        int n = 0;
        std::uint64_t v = raw;
        // Collects the lowest bit first and runs at least once, so zero gives one digit. 5 yields
        // 1, 0, 1, and b8 puts five zeros in front: "00000101".
        do {
            digits[n++] = static_cast<char>('0' + (v & 1));
            v >>= 1;
        } while (v != 0);
        s.length = 0;
        s.text[0] = '\0';
        if (p > n) {
            s.Append('0', p - n);
        }
        // Reads the digits backwards to put the highest bit first.
        while (n > 0) {
            s.Append(digits[--n], 1);
        }
        break;
    }
    case 'f':
    case 'n':
        decimal();
        PointAndZeros(s, p);
        if (ph.letter == 'n') {
            InsertGroupSeparator(s);
        }
        break;
    case 'p': {
        decimal();
        const bool zero = isSigned ? sv == 0 : uv == 0;
        // Appending "00" multiplies by 100 without overflow. Zero is left out, as it would read
        // "000". The separators come after this step so that they count the new digits: 12 gives
        // "1,200.00 %".
        if (!zero) {
            s.Append("00");
        }
        PointAndZeros(s, p);
        InsertGroupSeparator(s);
        s.Append(" %");
        break;
    }
    case 'g':
    case 'G': {
        // The double only decides whether an exponent is needed. 12345 with g3 gives "1.23e+04";
        // without an exponent the exact integer is printed, since a double cannot hold every
        // 64-bit value.
        const double d = isSigned ? static_cast<double>(sv) : static_cast<double>(uv);
        FormatInto(s, "%.*g", p, d);
        if (HasExponent(s)) {
            MakeExponentLengthAtLeast(s, ph.letter == 'G');
        } else {
            decimal();
        }
        break;
    }
    case 'u': {
        std::int32_t cp;
        // A masked narrow value is never negative, so a signed char of -1 becomes code point 255.
        // Wider types use their low 32 bits, which may turn out negative.
        if (bits <= 16) {
            cp = static_cast<std::int32_t>(raw);
        } else {
            cp = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
        }
        Format_U(s, cp, precision);
        break;
    }
    // Reached without a letter, as every letter Decode accepts has its own case.
    default:
        decimal();
        break;
    }
}

void FormatFloating(Scratch& s, const Placeholder& ph, double v, int depth)
{
    const long precision = AdaptPrecision(ph.precision, ph.letter, depth);
    const int p = static_cast<int>(precision > 99 ? 99 : precision);
    switch (ph.letter) {
    case 0:
    case 'f':
        // Without a letter there is no precision either, and AdaptPrecision would give 0, so two
        // decimals are set here.
        FormatInto(s, "%.*f", ph.letter == 0 && ph.precision < 0 ? 2 : p, v);
        DropNegativeZero(s);
        break;
    case 'g':
    case 'G':
        FormatInto(s, "%.*g", p, v);
        DropNegativeZero(s);
        MakeExponentLengthAtLeast(s, ph.letter == 'G');
        break;
    case 'n':
        FormatInto(s, "%.*f", p, v);
        InsertGroupSeparator(s);
        break;
    case 'p':
        // Also true for negative zero, so no sign is printed.
        if (v == 0.0) {
            s.Set("0");
            PointAndZeros(s, p);
        } else {
            // Scaled before rounding, so 0.1234 with two decimals keeps them all: "12.34 %".
            FormatInto(s, "%.*f", p, v * 100.0);
            InsertGroupSeparator(s);
        }
        s.Append(" %");
        break;
    // The letters b, d, u, x and X have no floating form and give an empty text; the alignment
    // still pads it.
    default:
        s.Set("");
        break;
    }
}

void ArgumentText(Scratch& s, const Placeholder& ph, const Args::Entry& e)
{
    // The scratch is shared by all placeholders of a run, so the previous argument's text is
    // cleared first.
    s.length = 0;
    s.text[0] = '\0';
    switch (e.type) {
    case Args::SignedChar: FormatInteger(s, ph, true, e.value.s, 0, TypeBitDepth::Bits8); break;
    case Args::UnsignedChar: FormatInteger(s, ph, false, 0, e.value.u, TypeBitDepth::Bits8); break;
    case Args::Short: FormatInteger(s, ph, true, e.value.s, 0, TypeBitDepth::Bits16); break;
    case Args::UnsignedShort: FormatInteger(s, ph, false, 0, e.value.u, TypeBitDepth::Bits16); break;
    case Args::Int: FormatInteger(s, ph, true, e.value.s, 0, TypeBitDepth::Bits32); break;
    case Args::UnsignedInt: FormatInteger(s, ph, false, 0, e.value.u, TypeBitDepth::Bits32); break;
    case Args::LongLong: FormatInteger(s, ph, true, e.value.s, 0, TypeBitDepth::Bits64); break;
    case Args::UnsignedLongLong:
        FormatInteger(s, ph, false, 0, e.value.u, TypeBitDepth::Bits64);
        break;
    case Args::Float: FormatFloating(s, ph, static_cast<double>(e.value.f), TypeBitDepth::Float); break;
    case Args::Double: FormatFloating(s, ph, e.value.d, TypeBitDepth::Double); break;
    // Text and Bool ignore the letter and precision; only the alignment affects them.
    case Args::Text: s.Set(e.value.text != nullptr ? e.value.text : "<NULL>"); break;
    case Args::Bool: s.Set(e.value.u != 0 ? "1" : "0"); break;
    case Args::CodePoint: {
        const auto cp = static_cast<std::int32_t>(e.value.s);
        // A code point defaults to page 437, unlike integers with 'u', which default to 20127.
        // With any letter other than 'u' it prints as an unsigned 32-bit number.
        if (ph.letter == 0 || (ph.letter == 'u' && ph.precision < 0)) {
            Format_U(s, cp, 437);
        } else if (ph.letter == 'u') {
            Format_U(s, cp, ph.precision);
        } else {
            FormatInteger(s, ph, false, 0, static_cast<std::uint32_t>(cp), TypeBitDepth::Bits32);
        }
        break;
    }
    default:
        break;
    }
}

// The alignment is a minimum width and does not cut longer text. It counts bytes, so a three-byte
// UTF-8 character with alignment 5 gets two spaces.
void CopyAndAlign(CStringArray& out, const Scratch& s, long alignment)
{
    if (alignment > 0 && alignment > s.length) {
        out.Spaces(static_cast<int>(alignment - s.length));
    }
    out.Put(s.text, s.length);
    if (alignment < 0 && -alignment > s.length) {
        out.Spaces(static_cast<int>(-alignment - s.length));
    }
}

void Run(CStringArray& out, const char* format, const Args& args)
{
    const char* p = format != nullptr ? format : "";
    Scratch scratch;
    while (*p != '\0' && !out.Full()) {
        // Doubled braces are tested before placeholders, so "{{0}" prints "{0}" and does not read
        // an argument.
        if (p[0] == '{' && p[1] == '{') {
            out.Put('{');
            p += 2;
        } else if (p[0] == '}' && p[1] == '}') {
            out.Put('}');
            p += 2;
        } else if (p[0] == '{') {
            Placeholder ph;
            const char* next = Decode(p + 1, ph);
            if (next == nullptr) {
                // Only the brace is copied and scanning resumes right after it, so a malformed
                // placeholder such as {0:q} appears unchanged in the output.
                out.Put('{');
                ++p;
                continue;
            }
            // An index beyond the list prints nothing, not even its padding, but the placeholder
            // is still consumed.
            if (static_cast<unsigned long>(ph.index) < args.Count()) {
                ArgumentText(scratch, ph, args[static_cast<std::uint32_t>(ph.index)]);
                CopyAndAlign(out, scratch, ph.alignment);
            }
            p = next;
        } else {
            out.Put(*p++);
        }
    }
}

} // namespace sf
} // namespace

int CString::SafeFormat(char* buffer, int size, const char* format,
                        const SafeFormatArguments& arguments)
{
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    sf::CStringArray out;
    // Keeps one character back for the terminator, so a size of 1 gives an empty string.
    out.remaining = size - 1;
    out.position = buffer;
    sf::Run(out, format, arguments);
    *out.position = '\0';
    // Counts the characters stored, not those the full text would need, so a cut result cannot be
    // told from one that fits exactly.
    return out.written;
}

int CString::SafeFormat(char* buffer, int size, const char* format)
{
    // With an empty list, valid placeholders disappear and doubled braces still collapse to one.
    return SafeFormat(buffer, size, format, SafeFormatArguments());
}

std::string CString::SafeFormat(const char* format, const SafeFormatArguments& arguments)
{
    std::string text;
    text.reserve(100);
    sf::CStringArray out;
    // Selects the growing output, which has no overall limit; each argument's text is still held
    // to the scratch size before padding.
    out.str = &text;
    sf::Run(out, format, arguments);
    return text;
}

} // namespace Qrv::Tavrolix
