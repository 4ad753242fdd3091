/*
 * Tests the low-level Unicode functions directly: UTF-8, UTF-16 and UTF-32 conversion, case
 * mapping and character classes. Byte sequences are written as integer lists, turned into strings
 * and passed on as unsigned pointers with an explicit length, so zero bytes inside them count. The
 * UTF-8 part contrasts a plain assembler that trusts its length argument with a decoder that
 * checks the sequence. The last test runs the lookups from several threads in a separate process,
 * because the first use of the tables can happen only once per process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Core/Os/UnicodeCharacters.hpp"
#include "Core/Os/UnicodeEncodings.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace UnicodeTestCases {

using Jvx::Os::UnicodeCharacters;
using Jvx::Os::UnicodeEncodings;
using UTF8 = Jvx::Os::UnicodeEncodings::UTF8;
using UTF16 = Jvx::Os::UnicodeEncodings::UTF16;
using UTF32 = Jvx::Os::UnicodeEncodings::UTF32;

namespace {

// Pushing the values one at a time keeps zero bytes, where a string built from a literal would end
// at the first one. Taking int lets callers write values from 0x80 up without a narrowing error.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) {
        s.push_back(static_cast<char>(v));
    }
    return s;
}

// The pointer borrows the string's storage, so the string must live until the call that uses it
// has finished.
unsigned char const* U(std::string const& s)
{
    return reinterpret_cast<unsigned char const*>(s.data());
}

} // namespace

TEST(Utf8Test, Formats)
{
    struct Case {
        int byte;
        int format;
    };
    // The format is the sequence length that the first byte announces: 0 for a continuation byte
    // and 255 for FE and FF. Only the bit pattern counts, so C0 gives 2 and F8 gives 5, although
    // Decode refuses sequences that start with them.
    Case const cases[] = {{0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3},
                          {0xF0, 4}, {0xF8, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, 255}, {0xFF, 255}};
    for (Case const& c : cases) {
        EXPECT_EQ(c.format, UTF8::GetFormat(static_cast<unsigned char>(c.byte))) << c.byte;
    }
}

TEST(Utf8Test, GetCodeAssemblesWithoutValidation)
{
    struct Case {
        std::string bytes;
        unsigned code;
    };
    // The payload bits are joined without checks: C3 A9 gives 3 shifted left by six plus 0x29, or
    // 0xE9. In the same way C0 80 gives 0 and ED A0 80 gives the surrogate 0xD800, so callers that
    // need valid text must use Decode.
    Case const cases[] = {
        {Bytes({0xC3, 0xA9}), 0xE9},
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), 0x1F600},
        {Bytes({0xC0, 0x80}), 0},
        {Bytes({0xED, 0xA0, 0x80}), 0xD800},
        {Bytes({0x41}), 0x41},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.code, UTF8::GetCode(U(c.bytes), static_cast<unsigned char>(c.bytes.size())));
    }
    // With length 0 nothing is read and the result is 0, which can't be told apart from a real
    // code point 0.
    EXPECT_EQ(0u, UTF8::GetCode(U(std::string("x")), 0));
    EXPECT_EQ(0u, UTF8::GetCode(U(std::string("x")), 255)); // the format of FE/FF reads nothing
}

// Overlong forms, encoded surrogates and values above U+10FFFF
// are malformed and never decoded; nothing beyond the given bytes is read.
TEST(Utf8Test, DecodeRefusesMalformedSequences)
{
    // A length of 0 means that the sequence was refused; otherwise it is the number of bytes used.
    struct Case {
        std::string bytes;
        int length;
        unsigned code;
    };
    Case const cases[] = {
        {Bytes({0x41}), 1, 0x41},
        {Bytes({0xC3, 0xA9}), 2, 0xE9},
        {Bytes({0xF4, 0x8F, 0xBF, 0xBF}), 4, 0x10FFFF},
        {Bytes({0xC0, 0x80}), 0, 0},             // overlong NUL
        {Bytes({0xC0, 0xAF}), 0, 0},             // overlong '/'
        {Bytes({0xE0, 0x80, 0xAF}), 0, 0},       // overlong '/'
        {Bytes({0xF0, 0x80, 0x80, 0xAF}), 0, 0}, // overlong '/'
        {Bytes({0xED, 0xA0, 0x80}), 0, 0},       // surrogate D800
        {Bytes({0xF4, 0x90, 0x80, 0x80}), 0, 0}, // 0x110000
        {Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), 0, 0},
        {Bytes({0xE2, 0x82}), 0, 0},             // truncated
        {Bytes({0xFE}), 0, 0},
        {Bytes({0x80}), 0, 0},
    };
    for (Case const& c : cases) {
        unsigned cp = 0;
        // Exactly the bytes of the case on the heap: a read past them is an ASan error.
        std::vector<unsigned char> heap(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(c.length, UTF8::Decode(heap.data(), heap.size(), cp)) << c.bytes.size();
        // The output is compared only on success, so nothing is promised here about its value
        // after a refusal.
        if (c.length > 0) {
            EXPECT_EQ(c.code, cp);
        }
    }
}

TEST(Utf8Test, Scanning)
{
    // Searching starts after the given index, so -1 means from the beginning. E2 82 is cut short
    // by the letter, which makes index 2 the first code point and the length below 1.
    EXPECT_EQ(2, UTF8::GetNextCodeIndex(Bytes({0xE2, 0x82, 0x41}), -1));
    EXPECT_EQ(1, UTF8::GetLength(Bytes({0xE2, 0x82, 0x41})));
    EXPECT_EQ(0, UTF8::GetLength(std::string()));
    // The index may equal the string's size, here 3, which searches backwards from the end and
    // finds the start of the two-byte sequence.
    EXPECT_EQ(1, UTF8::GetPrevCodeIndex(Bytes({0x41, 0xC3, 0xA9}), 3));
    EXPECT_EQ(1, UTF8::GetLastIndex(Bytes({0x41, 0xC3, 0xA9})));
    // -1 tells the caller that no further code point follows.
    EXPECT_EQ(-1, UTF8::GetNextCodeIndex(Bytes({0x41}), 0));
    EXPECT_EQ(2, UTF8::GetLength(Bytes({0x61, 0xC0, 0x80, 0x62}))); // the overlong pair is no code point
}

TEST(Utf8Test, ByteCountsAndEncoding)
{
    struct Case {
        unsigned cp;
        int count;
    };
    // The rows sit on both sides of each change in length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
    // and 0x10000. A surrogate and a value above the range count 0 bytes.
    Case const cases[] = {{0x7F, 1},    {0x80, 2},     {0x7FF, 2}, {0x800, 3},      {0xFFFF, 3},
                          {0x10000, 4}, {0x10FFFF, 4}, {0xD800, 0}, {0x110000, 0}};
    for (Case const& c : cases) {
        EXPECT_EQ(c.count, UTF8::GetByteCount(c.cp)) << std::hex << c.cp;
        std::string encoded = UTF8::Encode(c.cp);
        EXPECT_EQ(static_cast<std::size_t>(c.count), encoded.size());
        // A refused code point encodes to an empty string, so only the others can be decoded back.
        if (c.count > 0) {
            unsigned back = 0;
            EXPECT_EQ(c.count, UTF8::Decode(U(encoded), encoded.size(), back));
            EXPECT_EQ(c.cp, back);
        }
    }
    EXPECT_EQ(Bytes({0xF0, 0x9F, 0x98, 0x80}), UTF8::Encode(0x1F600));
}

TEST(Utf16Test, EncodeDecodeLength)
{
    unsigned char out[4];
    // The flag selects big-endian order when true. The length 4 is given explicitly in the
    // comparison because the output contains a zero byte.
    ASSERT_EQ(4, UTF16::Encode(0x1F600, out, true));
    EXPECT_EQ(Bytes({0xD8, 0x3D, 0xDE, 0x00}), std::string(reinterpret_cast<char*>(out), 4));
    ASSERT_EQ(4, UTF16::Encode(0x1F600, out, false));
    EXPECT_EQ(Bytes({0x3D, 0xD8, 0x00, 0xDE}), std::string(reinterpret_cast<char*>(out), 4));
    EXPECT_EQ(0, UTF16::Encode(0xD800, out, true));
    // 0xFFFF is the last code point that fits in one 16-bit unit.
    EXPECT_EQ(2, UTF16::GetByteCount(0xFFFF));

    unsigned cp = 0;
    std::string pair = Bytes({0xD8, 0x3D, 0xDE, 0x00});
    EXPECT_EQ(4, UTF16::Decode(U(pair), 4, true, cp));
    EXPECT_EQ(0x1F600u, cp);
    // A high surrogate with no room for its partner returns 0. A low surrogate on its own is
    // accepted below as a two-byte code point, and a single byte again gives 0.
    EXPECT_EQ(0, UTF16::Decode(U(pair), 2, true, cp));
    std::string low = Bytes({0xDC, 0x00});
    EXPECT_EQ(2, UTF16::Decode(U(low), 2, true, cp));
    EXPECT_EQ(0xDC00u, cp);
    EXPECT_EQ(0, UTF16::Decode(U(low), 1, true, cp));

    std::string text = Bytes({0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x41});
    // Six bytes hold a surrogate pair and a letter, which are two code points. With five, the
    // letter loses its second byte and only the pair counts.
    EXPECT_EQ(2, UTF16::GetLength(U(text), 6, true));
    EXPECT_EQ(1, UTF16::GetLength(U(text), 5, true));
}

TEST(Utf32Test, ByteOrders)
{
    unsigned char b[4];
    // Encode fills four separate byte references in storage order, so the same four variables can
    // go straight into Decode with the same flag.
    UTF32::Encode(0x1F600, b[0], b[1], b[2], b[3], true);
    EXPECT_EQ(Bytes({0x00, 0x01, 0xF6, 0x00}), std::string(reinterpret_cast<char*>(b), 4));
    EXPECT_EQ(0x1F600u, UTF32::Decode(b[0], b[1], b[2], b[3], true));
    UTF32::Encode(0x1F600, b[0], b[1], b[2], b[3], false);
    EXPECT_EQ(Bytes({0x00, 0xF6, 0x01, 0x00}), std::string(reinterpret_cast<char*>(b), 4));
    EXPECT_EQ(0x1F600u, UTF32::Decode(b[0], b[1], b[2], b[3], false));
}

TEST(CaseMapTest, SimpleMappingsOfUnicode61)
{
    constexpr unsigned none = 0xFFFFFFFF; // maps to itself
    struct Case {
        unsigned cp;
        unsigned upper;
        unsigned lower;
        unsigned title;
    };
    // The mappings are single code points and don't always reverse: 0x1E9E lowers to 0x00DF, which
    // has no single uppercase form and stays as it is. 0x01C5 is a title form that differs from
    // both its upper and lower case. 0x110000 isn't a code point and comes back unchanged.
    Case const cases[] = {
        {0x0061, 0x0041, none, 0x0041},   {0x00B5, 0x039C, none, 0x039C},   {0x00DF, none, none, none},
        {0x00FF, 0x0178, none, 0x0178},   {0x0130, none, 0x0069, none},     {0x0131, 0x0049, none, 0x0049},
        {0x017F, 0x0053, none, 0x0053},   {0x01C4, none, 0x01C6, 0x01C5},   {0x01C5, 0x01C4, 0x01C6, 0x01C5},
        {0x01C6, 0x01C4, none, 0x01C5},   {0x0345, 0x0399, none, 0x0399},   {0x03A3, none, 0x03C3, none},
        {0x03C2, 0x03A3, none, 0x03A3},   {0x1E9E, none, 0x00DF, none},     {0x1F80, 0x1F88, none, 0x1F88},
        {0x1FBC, none, 0x1FB3, none},     {0x2126, none, 0x03C9, none},     {0x212A, none, 0x006B, none},
        {0x10427, none, 0x1044F, none},   {0x0041, none, 0x0061, none},     {0x110000, none, none, none},
    };
    for (Case const& c : cases) {
        // The marker is replaced by the input itself before comparing, so a row also checks that
        // the other directions leave the code point alone.
        EXPECT_EQ(c.upper == none ? c.cp : c.upper, UnicodeEncodings::to_upper(c.cp)) << std::hex << c.cp;
        EXPECT_EQ(c.lower == none ? c.cp : c.lower, UnicodeEncodings::to_lower(c.cp)) << std::hex << c.cp;
        EXPECT_EQ(c.title == none ? c.cp : c.title, UnicodeEncodings::to_title(c.cp)) << std::hex << c.cp;
    }
}

TEST(CharacterClassTest, SpotCodePoints)
{
    for (unsigned cp : {0x41u, 0xAAu, 0xDFu, 0x4E00u, 0x4E01u, 0x9FCCu, 0xAC01u, 0x10400u, 0x1885u, 0x1886u}) {
        EXPECT_TRUE(UnicodeCharacters::IsAlpha(cp)) << std::hex << cp;
    }
    // Being a letter in the wider sense isn't enough: the modifier letter 0x2B0 and the combining
    // mark 0x345 are not alphabetic here.
    for (unsigned cp : {0x2B0u, 0x345u, 0x30u, 0x19B0u, 0x19C0u, 0x19C8u, 0x19C9u, 0x1CF2u, 0x1CF3u}) {
        EXPECT_FALSE(UnicodeCharacters::IsAlpha(cp)) << std::hex << cp;
    }
    for (unsigned cp : {0x30u, 0x660u, 0xFF10u, 0x1D7CEu}) {
        EXPECT_TRUE(UnicodeCharacters::IsDigit(cp)) << std::hex << cp;
    }
    // Superscript two and the Roman numeral one have numeric values but are not decimal digits.
    for (unsigned cp : {0xB2u, 0x2160u}) {
        EXPECT_FALSE(UnicodeCharacters::IsDigit(cp)) << std::hex << cp;
    }
    for (unsigned cp : {0x21u, 0x2Du, 0x5Fu, 0xA7u, 0xB6u, 0x166Du}) {
        EXPECT_TRUE(UnicodeCharacters::IsPunctuation(cp)) << std::hex << cp;
    }
    // The dollar, plus and circumflex signs are symbols in Unicode, so they don't count as
    // punctuation, unlike in the C library's ispunct.
    for (unsigned cp : {0x24u, 0x2Bu, 0x5Eu}) {
        EXPECT_FALSE(UnicodeCharacters::IsPunctuation(cp)) << std::hex << cp;
    }
    // A space and an emoji belong to none of the three classes. The largest unsigned value lies
    // far outside the tables and must simply answer false.
    for (unsigned cp : {0x20u, 0x1F600u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(UnicodeCharacters::IsAlpha(cp)) << std::hex << cp;
        EXPECT_FALSE(UnicodeCharacters::IsDigit(cp)) << std::hex << cp;
        EXPECT_FALSE(UnicodeCharacters::IsPunctuation(cp)) << std::hex << cp;
    }
}

TEST(CharacterClassTest, ValidityAndDigitSplit)
{
    EXPECT_TRUE(UnicodeCharacters::ValidateCodePoint(0x10FFFF));
    EXPECT_FALSE(UnicodeCharacters::ValidateCodePoint(0x110000));
    // 0xDFFF is the last surrogate and 0xE000 the first valid value after that gap.
    EXPECT_FALSE(UnicodeCharacters::ValidateCodePoint(0xDFFF));
    EXPECT_TRUE(UnicodeCharacters::ValidateCodePoint(0xE000));
    // The result is an owned array of eight hexadecimal digits as numbers, not characters, with
    // the highest first: 0x10FFFF splits into 0, 0, 1, 0 and four times 15.
    Jvx::Up<unsigned char[]> digits = Jvx::Os::CodePointHexEncodingFunction(0x10FFFF);
    unsigned char const expected[8] = {0, 0, 1, 0, 0xF, 0xF, 0xF, 0xF};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(expected[i], digits[i]);
    }
}

// The first build of the tables is safe when several threads
// arrive together. Run in a fresh process (the threadsafe death-test style
// re-executes the binary), so that the threads really race for the first use.
TEST(UnicodeTablesDeathTest, FirstUseFromManyThreads)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process and must end it itself. Code 0 means success, and the
    // parent only sees that code.
    EXPECT_EXIT(
        {
            std::vector<std::thread> threads;
            std::vector<int> ok(8, 0);
            for (int t = 0; t < 8; ++t) {
                // The results are shared by reference, but t is copied because the loop keeps
                // changing it. Each thread writes its own int element; a vector of bool would pack
                // several results into one byte and cause a data race.
                threads.emplace_back([&ok, t] {
                    // The six lookups cover the three case mappings and the three character
                    // classes, so each thread may be the first to need any of them.
                    bool good = UnicodeEncodings::to_lower(0x41) == 0x61 && UnicodeEncodings::to_upper(0x3C2) == 0x3A3 &&
                                UnicodeEncodings::to_title(0x1C6) == 0x1C5 && UnicodeCharacters::IsAlpha(0x4E00) &&
                                UnicodeCharacters::IsDigit(0x660) && UnicodeCharacters::IsPunctuation(0x21);
                    ok[static_cast<std::size_t>(t)] = good ? 1 : 0;
                });
            }
            for (auto& th : threads) {
                // The results may be read only after the threads have been joined.
                th.join();
            }
            for (int v : ok) {
                if (v != 1) {
                    // One wrong lookup in one thread is enough to end with code 1, which fails the
                    // expectation in the parent.
                    std::exit(1);
                }
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace UnicodeTestCases
}  // namespace
