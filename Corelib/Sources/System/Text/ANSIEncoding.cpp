/*
 * Converts between code points and single bytes for the code pages 437, 28591 and 28592. The
 * shared base answers the counting questions, checks the buffers and drives the conversion; each
 * code page contributes a GetByte for encoding and a GetCodePoint for decoding. Code pages 437 and
 * 28592 decode by indexing a table with the byte and encode by binary search in a reverse table
 * sorted by code point, both built on first use. Code page 28591 needs no table, as byte and code
 * point are equal. A code point without a byte is written as a question mark.
 */
#include "Core/System/Text/ANSIEncoding.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "Core/System/NullRef.hpp"

namespace Jvx::System::Text {

namespace {

// Code points of the bytes 0x80..0xFF of code page 437.
constexpr unsigned short kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC,
    0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310,
    0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF,
    0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0,
};

// Code points of the bytes 0xA1..0xFF of ISO/IEC 8859-2.
constexpr unsigned short kLatin2High[95] = {
    0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164, 0x0179,
    0x00AD, 0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7, 0x00B8,
    0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4,
    0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110,
    0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC,
    0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D,
    0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Code points that code page 437 lacks, written as the byte of a
// similar-looking character.
constexpr std::pair<unsigned short, unsigned char> kCp437BestFit[14] = {
    {0x00F0, 0xEB}, {0x00F8, 0xED}, {0x03A0, 0xE3}, {0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x03D5, 0xED}, {0x20AC, 0xEE},
    {0x2126, 0xEA}, {0x2202, 0xEB}, {0x2205, 0xED}, {0x2208, 0xEE}, {0x220F, 0xE3}, {0x2211, 0xE4}, {0x2300, 0xED},
};

using ReverseTable = std::vector<std::pair<unsigned, unsigned char>>;

// Code point to byte for the bytes from first on, sorted by code point.
template <std::size_t N>
ReverseTable Reverse(unsigned short const (&high)[N], unsigned first)
{
    // Entry i belongs to the byte first + i, so for code page 437 the first entry maps 0x00C7 to
    // 0x80. The result keeps byte order and must go through Sort before Find may search it.
    ReverseTable table;
    for (std::size_t i = 0; i < N; ++i) {
        table.emplace_back(high[i], static_cast<unsigned char>(first + i));
    }
    return table;
}

void Sort(ReverseTable& table)
{
    std::sort(table.begin(), table.end());
}

unsigned char Find(ReverseTable const& table, unsigned cp)
{
    // Pairs compare by code point first and byte second, so a probe with byte 0 lands at the first
    // entry for cp if there is one. In code page 437, 0x00E9 is found with byte 0x82. The table
    // has to be sorted, or the search misses entries.
    auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(cp, static_cast<unsigned char>(0)));
    // lower_bound also stops at the next larger code point when cp is absent, hence the comparison
    // before the byte is used.
    return (it != table.end() && it->first == cp) ? it->second : static_cast<unsigned char>('?');
}

// Built once; the initialisation of a function-local static is thread-safe.
ReverseTable const& Cp437Reverse()
{
    static ReverseTable const table = [] {
        ReverseTable t = Reverse(kCp437High, 0x80);
        // The similar-looking characters go into the reverse table only, so they do not survive a
        // round trip: 0x03B2 is encoded as 0xE1, and 0xE1 decodes to 0x00DF.
        for (auto const& [cp, b] : kCp437BestFit) {
            t.emplace_back(cp, b);
        }
        // Sorted after the additions, since they are appended behind the regular entries and would
        // break the order that Find relies on.
        Sort(t);
        return t;
    }();
    return table;
}

ReverseTable const& Latin2Reverse()
{
    static ReverseTable const table = [] {
        ReverseTable t = Reverse(kLatin2High, 0xA1);
        Sort(t);
        return t;
    }();
    return table;
}

template <std::size_t N>
std::vector<char32> Forward(unsigned short const (&high)[N])
{
    // Copied into a vector so that tables of different lengths, 128 and 95 entries here, can go
    // through the same _GetCodePoint.
    return std::vector<char32>(std::begin(high), std::end(high));
}

std::vector<char32> const& Cp437Forward()
{
    static std::vector<char32> const table = Forward(kCp437High);
    return table;
}

std::vector<char32> const& Latin2Forward()
{
    static std::vector<char32> const table = Forward(kLatin2High);
    return table;
}

String CodePageText(int codePage, char const* what)
{
    return String("Code Page " + std::to_string(codePage) + " " + what);
}

} // namespace

// ---- ANSIEncoding::Encoder, ANSIEncoding::Decoder

String ANSIEncoding::Encoder::ToString() const
{
    return CodePageText(codePage, "Encoder");
}

int ANSIEncoding::Encoder::GetNbBytes(char32) const
{
    // Holds for unmappable code points too, because they are replaced by one question mark and not
    // dropped.
    return 1;
}

void ANSIEncoding::Encoder::Encode(char32 cp, unsigned char* out) const
{
    *out = GetByte(cp);
}

String ANSIEncoding::Decoder::ToString() const
{
    return CodePageText(codePage, "Decoder");
}

void ANSIEncoding::Decoder::Add(unsigned char b)
{
    // The base call comes first: it sees complete still set from the previous byte and resets the
    // decoder. Were complete set before it, that reset would clear the flag again and the code
    // point would go unnoticed.
    Encoding::Decoder::Add(b);
    complete = true;
    codePoint = GetCodePoint(b);
}

char32 ANSIEncoding::Decoder::_GetCodePoint(unsigned char b, std::vector<char32> const& table, unsigned int first)
{
    // Bytes below first stand for the code point of the same value; the table starts at first.
    // With first 0xA1, the byte 0xA1 reads entry 0, which is 0x0104.
    if (b < first) {
        return char32(b);
    }
    std::size_t const at = b - first;
    // Both tables here reach up to 0xFF, so the question mark only serves a table that ends
    // earlier.
    return at < table.size() ? table[at] : char32('?');
}

// ---- ANSIEncoding

bool ANSIEncoding::Equals(Object const& obj) const
{
    if (IsNullRef(obj)) {
        return false;
    }
    // The cast comes before the comparison, so an encoding outside this family is unequal even if
    // it carries the same code page number.
    auto const* other = dynamic_cast<ANSIEncoding const*>(&obj);
    return other != nullptr && other->GetCodePage() == GetCodePage();
}

int ANSIEncoding::GetByteCount(char32) const
{
    return 1;
}

int ANSIEncoding::GetCharCount(unsigned char const* bytes, int length, int index, int count) const
{
    // One byte is one code point, so the answer is count itself, but only after the range has been
    // accepted.
    CheckInput(bytes, length, index, count);
    return count;
}

int ANSIEncoding::GetMaxByteCount(int charCount) const
{
    return MaxCount(charCount, 1, 1);
}

int ANSIEncoding::GetMaxCharCount(int byteCount) const
{
    return MaxCount(byteCount, 1, 1);
}

ANSIEncoding& ANSIEncoding::operator=(Encoding const& other)
{
    // A null reference must not reach dynamic_cast. It falls through to the base assignment, which
    // refuses it with ArgumentOutOfRangeException.
    if (!IsNullRef(other)) {
        if (auto const* ansi = dynamic_cast<ANSIEncoding const*>(&other)) {
            return operator=(*ansi);
        }
    }
    Encoding::operator=(other);
    return *this;
}

ANSIEncoding& ANSIEncoding::operator=(ANSIEncoding const& other)
{
    Encoding::operator=(static_cast<Encoding const&>(other));
    return *this;
}

int ANSIEncoding::WriteByte(Encoder const& encoder, char32 cp, unsigned char* bytes, int length, int index) const
{
    int const n = GetByteCount(cp);
    // Encode receives a bare pointer without a length, so the room has to be checked before it
    // writes.
    CheckOutput(bytes, length, index, n);
    encoder.Encode(cp, bytes + index);
    return n;
}

// ---- code page 437

unsigned char CodePage437Encoding::Encoder::GetByte(char32 cp) const
{
    unsigned const value = cp;
    // The lower half is identical to ASCII and skips the search.
    return value < 0x80 ? static_cast<unsigned char>(value) : Find(Cp437Reverse(), value);
}

char32 CodePage437Encoding::Decoder::GetCodePoint(unsigned char b) const
{
    return _GetCodePoint(b, Cp437Forward(), 0x80);
}

int CodePage437Encoding::GetBytes(char32 cp, unsigned char* bytes, int length, int index) const
{
    return WriteByte(Encoder(), cp, bytes, length, index);
}

Up<Encoding::Decoder> CodePage437Encoding::CreateDecoder() const
{
    // The caller owns the decoder. It gets a new one per call because a decoder keeps state
    // between bytes.
    return Up<Encoding::Decoder>(new Decoder());
}

Up<Encoding::Encoder> CodePage437Encoding::CreateEncoder() const
{
    return Up<Encoding::Encoder>(new Encoder());
}

// ---- code page 28591

unsigned char CodePage28591Encoding::Encoder::GetByte(char32 cp) const
{
    unsigned const value = cp;
    return value < 0x100 ? static_cast<unsigned char>(value) : static_cast<unsigned char>('?');
}

char32 CodePage28591Encoding::Decoder::GetCodePoint(unsigned char b) const
{
    return char32(b);
}

int CodePage28591Encoding::GetBytes(char32 cp, unsigned char* bytes, int length, int index) const
{
    return WriteByte(Encoder(), cp, bytes, length, index);
}

Up<Encoding::Decoder> CodePage28591Encoding::CreateDecoder() const
{
    return Up<Encoding::Decoder>(new Decoder());
}

Up<Encoding::Encoder> CodePage28591Encoding::CreateEncoder() const
{
    return Up<Encoding::Encoder>(new Encoder());
}

// ---- code page 28592

unsigned char CodePage28592Encoding::Encoder::GetByte(char32 cp) const
{
    unsigned const value = cp;
    // Bytes up to 0xA0 equal their code points. From 0xA1 on the table decides: 0x0104 becomes
    // 0xA1, while 0x00A1 is not in the table and becomes a question mark.
    return value < 0xA1 ? static_cast<unsigned char>(value) : Find(Latin2Reverse(), value);
}

char32 CodePage28592Encoding::Decoder::GetCodePoint(unsigned char b) const
{
    // The start value must be the same 0xA1 that Latin2Reverse uses, or encoding and decoding
    // would disagree.
    return _GetCodePoint(b, Latin2Forward(), 0xA1);
}

int CodePage28592Encoding::GetBytes(char32 cp, unsigned char* bytes, int length, int index) const
{
    return WriteByte(Encoder(), cp, bytes, length, index);
}

Up<Encoding::Decoder> CodePage28592Encoding::CreateDecoder() const
{
    return Up<Encoding::Decoder>(new Decoder());
}

Up<Encoding::Encoder> CodePage28592Encoding::CreateEncoder() const
{
    return Up<Encoding::Encoder>(new Encoder());
}

} // namespace Jvx::System::Text
