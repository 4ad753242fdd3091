/*
 * Compares the single-byte encodings of code pages 437, 28591 and 28592 with the tables of glibc's
 * iconv. The two iconv tests walk kCodePages, open an Oracle for the row's charset and hold its
 * answers against the encoding that the row's factory makes. Where iconv has no byte for a code
 * point the encoding must give '?', or for 437 the entry in kBestFit437. The other tests need no
 * iconv: they pin the round trip of all bytes, chosen mappings, argument failures, names, and
 * String's conversion to C text.
 */
#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Text/ANSIEncoding.hpp"
#include "ThrowsExactly.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CodePageEncodingTestCases {

using namespace Jvx::System;
using namespace Jvx::System::Text;

namespace {

// glibc's iconv as the reference for the standard mappings of a code page.
class Oracle {
public:
    // iconv_open takes the target first and the source second, so decode_ runs from the charset to
    // UTF-32LE and encode_ the other way. Naming the byte order keeps iconv from putting a byte
    // order mark before the output, which would not fit the four bytes Decode offers.
    explicit Oracle(char const* charset)
        : decode_(iconv_open("UTF-32LE", charset)), encode_(iconv_open(charset, "UTF-32LE"))
    {
    }
    ~Oracle()
    {
        if (Usable()) {
            iconv_close(decode_);
            iconv_close(encode_);
        }
    }
    // iconv_open reports failure as (iconv_t)-1, not as null. Ask this before Decode or Encode,
    // which hand the descriptors to iconv unchecked.
    bool Usable() const
    {
        return decode_ != reinterpret_cast<iconv_t>(-1) && encode_ != reinterpret_cast<iconv_t>(-1);
    }
    // The code point of a byte; false when iconv has none.
    bool Decode(unsigned char byte, unsigned& cp) const
    {
        // iconv wants a pointer to non-const input, hence the local copy.
        char in[1] = {static_cast<char>(byte)};
        unsigned char out[4] = {};
        if (!Run(decode_, in, 1, reinterpret_cast<char*>(out), 4)) {
            return false;
        }
        // UTF-32LE puts the lowest byte first: byte 0x82 of code page 437 comes back as E9 00 00
        // 00 and gives 0xE9. The top byte is made unsigned before the shift because 0x80 or more
        // shifted by 24 does not fit an int.
        cp = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<unsigned>(out[3]) << 24);
        return true;
    }
    // The byte of a code point; false when the code page has none.
    bool Encode(unsigned cp, unsigned char& byte) const
    {
        // Lowest byte first again: 0x2591 goes in as 91 25 00 00.
        char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF),
                      static_cast<char>((cp >> 16) & 0xFF), static_cast<char>(cp >> 24)};
        char out[4] = {};
        // With room for a single byte, a longer result counts as a failure. The caller's byte is
        // then left as it was.
        if (!Run(encode_, in, 4, out, 1)) {
            return false;
        }
        byte = static_cast<unsigned char>(out[0]);
        return true;
    }

private:
    static bool Run(iconv_t cd, char* in, std::size_t inSize, char* out, std::size_t outSize)
    {
        // A call without buffers puts the descriptor back into its initial state, so a rejected
        // character cannot influence the next conversion.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::size_t inLeft = inSize;
        std::size_t outLeft = outSize;
        // iconv moves both pointers forward; they are this function's own parameters, so the
        // callers' arrays stay where they are.
        std::size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
        return r != static_cast<std::size_t>(-1) && inLeft == 0;
    }

    iconv_t decode_;
    iconv_t encode_;
};

// One row per code page: the number selects the best-fit rule, the charset is iconv's name for the
// same table, and make returns a fresh encoding that the caller owns.
struct CodePage {
    int number;
    char const* charset;
    Jvx::Up<Encoding> (*make)();
};

Jvx::Up<Encoding> Make437()
{
    return Jvx::Up<Encoding>(new CodePage437Encoding());
}
Jvx::Up<Encoding> Make28591()
{
    return Jvx::Up<Encoding>(new CodePage28591Encoding());
}
Jvx::Up<Encoding> Make28592()
{
    return Jvx::Up<Encoding>(new CodePage28592Encoding());
}

CodePage const kCodePages[] = {{437, "IBM437", Make437}, {28591, "ISO-8859-1", Make28591}, {28592, "ISO-8859-2", Make28592}};

// The best-fit bytes of code page 437 for code points it lacks.
std::map<unsigned, unsigned char> const kBestFit437 = {
    {0x00F0, 0xEB}, {0x00F8, 0xED}, {0x03A0, 0xE3}, {0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x03D5, 0xED}, {0x20AC, 0xEE},
    {0x2126, 0xEA}, {0x2202, 0xEB}, {0x2205, 0xED}, {0x2208, 0xEE}, {0x220F, 0xE3}, {0x2211, 0xE4}, {0x2300, 0xED},
};

// Encodes into a one-byte buffer and expects exactly one byte back. It uses EXPECT_EQ because
// gtest's ASSERT macros return without a value and so need a void function; after a wrong count
// the byte is still returned.
unsigned char EncodeOne(Encoding const& encoding, unsigned cp)
{
    unsigned char byte = 0;
    EXPECT_EQ(1, encoding.GetBytes(char32(cp), &byte, 1, 0));
    return byte;
}

} // namespace

TEST(CodePageEncodingTest, DecodingAgreesWithIconv)
{
    for (CodePage const& page : kCodePages) {
        SCOPED_TRACE(page.charset);
        Oracle oracle(page.charset);
        ASSERT_TRUE(oracle.Usable()) << "iconv lacks " << page.charset;
        Jvx::Up<Encoding> encoding = page.make();
        auto decoder = encoding->CreateDecoder();
        for (unsigned b = 0; b < 256; ++b) {
            unsigned expected = 0;
            // All 256 bytes need a code point in each of the three tables; a gap would end the
            // test here.
            ASSERT_TRUE(oracle.Decode(static_cast<unsigned char>(b), expected)) << b;
            decoder->Add(static_cast<unsigned char>(b));
            // A single byte has to finish a code point by itself, and codePoint is read only after
            // that is established.
            ASSERT_TRUE(decoder->complete);
            EXPECT_EQ(expected, static_cast<unsigned>(decoder->codePoint)) << "byte " << b;
        }
    }
}

TEST(CodePageEncodingTest, EncodingAgreesWithIconvPlusBestFit)
{
    for (CodePage const& page : kCodePages) {
        SCOPED_TRACE(page.charset);
        Oracle oracle(page.charset);
        ASSERT_TRUE(oracle.Usable());
        Jvx::Up<Encoding> encoding = page.make();
        for (unsigned cp = 0; cp < 0x10000; ++cp) {
            // Surrogates are not characters and UTF-32 cannot carry them, so iconv is no reference
            // for them.
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                continue;
            }
            unsigned char expected = '?';
            // The charset is opened without a transliteration suffix, so iconv rejects an unmapped
            // character instead of replacing it. That is why best fits come from the table: 0x20AC
            // is expected as 0xEE in 437 but as '?' in 28591.
            if (!oracle.Encode(cp, expected)) {
                expected = '?';
                if (page.number == 437 && kBestFit437.count(cp) != 0) {
                    expected = kBestFit437.at(cp);
                }
            }
            // Stops at the first mismatch, as one wrong rule could otherwise report thousands of
            // code points.
            ASSERT_EQ(expected, EncodeOne(*encoding, cp)) << "code point " << std::hex << cp;
        }
        // Values above 16 bits, two of them beyond Unicode's last code point 0x10FFFF, must not be
        // cut down: 0x10000 reduced to 16 bits would come out as byte 0 instead of '?'.
        for (unsigned cp : {0x10000u, 0x1F600u, 0x10FFFFu, 0x110000u, 0xFFFFFFFFu}) {
            EXPECT_EQ('?', EncodeOne(*encoding, cp));
        }
    }
}

// Best fits do not disturb this: 0xDF and 0x3B2 both encode to 0xE1 in 437, but 0xE1 decodes to
// 0xDF, which leads back to 0xE1.
TEST(CodePageEncodingTest, RoundTripOfEveryByte)
{
    std::vector<unsigned char> all(256);
    for (unsigned b = 0; b < 256; ++b) {
        all[b] = static_cast<unsigned char>(b);
    }
    for (CodePage const& page : kCodePages) {
        SCOPED_TRACE(page.charset);
        Jvx::Up<Encoding> encoding = page.make();
        EXPECT_EQ(256, encoding->GetCharCount(all.data(), 256));
        auto chars = encoding->GetChars(all.data(), 256);
        ASSERT_EQ(256, chars->Count());
        auto bytes = encoding->GetBytes(chars->Data(), chars->Count());
        ASSERT_EQ(256, bytes->Count());
        for (int b = 0; b < 256; ++b) {
            EXPECT_EQ(b, (*bytes)[b]);
        }
    }
}

TEST(CodePageEncodingTest, Examples)
{
    CodePage437Encoding cp437;
    CodePage28591Encoding latin1;
    CodePage28592Encoding latin2;
    struct Case {
        Encoding const* encoding;
        unsigned cp;
        unsigned char byte;
    };
    // The rows mix exact mappings, best fits and '?' (0x3F). In 437, 0x01 stays 0x01 while 0x263A
    // gives '?', so low bytes stand for control codes and not for glyphs.
    Case const cases[] = {
        {&cp437, 0xE9, 0x82},    {&cp437, 0x2591, 0xB0},  {&cp437, 0xA0, 0xFF},    {&cp437, 0x3B2, 0xE1},
        {&cp437, 0xDF, 0xE1},    {&cp437, 0x20AC, 0xEE},  {&cp437, 0x263A, 0x3F},  {&cp437, 0x2022, 0x3F},
        {&cp437, 0x01, 0x01},    {&latin1, 0xFF, 0xFF},   {&latin1, 0x100, 0x3F},  {&latin1, 0x80, 0x80},
        {&latin2, 0x104, 0xA1},  {&latin2, 0xA1, 0x3F},   {&latin2, 0xA4, 0xA4},   {&latin2, 0x2D9, 0xFF},
        {&latin2, 0xFF, 0x3F},   {&latin2, 0x2DD, 0xBD},  {&latin2, 0x2DE, 0x3F},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.byte, EncodeOne(*c.encoding, c.cp)) << c.encoding->GetCodePage() << " " << std::hex << c.cp;
    }
    // Decoding ignores best fits: 0xEE gives 0x3B5 although 0x20AC also encodes to it.
    unsigned char const bytes[] = {0xE1, 0xEE, 0x01, 0x80, 0x9E, 0xFA};
    auto decoded = cp437.GetChars(bytes, 6);
    std::vector<unsigned> got;
    for (int i = 0; i < decoded->Count(); ++i) {
        got.push_back((*decoded)[i]);
    }
    EXPECT_EQ((std::vector<unsigned>{0xDF, 0x3B5, 0x01, 0xC7, 0x20A7, 0xB7}), got);
    unsigned char const a1 = 0xA1;
    EXPECT_EQ(0x104u, static_cast<unsigned>((*latin2.GetChars(&a1, 1))[0]));
}

TEST(CodePageEncodingTest, ArgumentsAndIdentity)
{
    CodePage437Encoding cp437;
    unsigned char buffer[4] = {};
    // One byte has to fit at the index, so 4 is refused in a buffer of 4 and 3 is the last good
    // one.
    EXPECT_THROWS_EXACTLY(cp437.GetBytes(char32('a'), buffer, 4, 4), ArgumentOutOfRangeException);
    EXPECT_EQ(1, cp437.GetBytes(char32('a'), buffer, 4, 3));
    EXPECT_EQ('a', buffer[3]);
    // With length 0 the range failure wins over the null pointer; with length 1 the range is fine
    // and the null is reported.
    EXPECT_THROWS_EXACTLY(cp437.GetBytes(char32('a'), nullptr, 0, 0), ArgumentOutOfRangeException);
    EXPECT_THROWS_EXACTLY(cp437.GetBytes(char32('a'), nullptr, 1, 0), ArgumentNullException);
    EXPECT_THROWS_EXACTLY(cp437.GetBytes(char32('a'), buffer, 4, -1), ArgumentOutOfRangeException);
    // Adding 1 to this index would overflow an int, so the check must not compute the end that
    // way.
    EXPECT_THROWS_EXACTLY(cp437.GetBytes(char32('a'), buffer, 4, 2147483647), ArgumentOutOfRangeException);
    unsigned char ten[10] = {};
    EXPECT_EQ(5, cp437.GetCharCount(ten, 10, 2, 5));
    EXPECT_THROWS_EXACTLY(cp437.GetCharCount(ten, 10, 2, 2147483647), ArgumentOutOfRangeException);
    EXPECT_THROWS_EXACTLY(cp437.GetCharCount(nullptr, 1, 0, 1), ArgumentNullException);
    EXPECT_EQ(0, cp437.GetCharCount(nullptr, 0, 0, 0));
    EXPECT_THROWS_EXACTLY(cp437.GetMaxByteCount(-1), ArgumentOutOfRangeException);
    EXPECT_THROWS_EXACTLY(cp437.GetMaxCharCount(-1), ArgumentOutOfRangeException);
    EXPECT_EQ(7, cp437.GetMaxByteCount(7));
    EXPECT_TRUE(cp437.IsSingleByte());
    EXPECT_EQ(0, cp437.GetPreamble()->Count());

    EXPECT_STREQ("Code Page 28592 Encoder", CodePage28592Encoding().CreateEncoder()->ToString().c_str());
    EXPECT_STREQ("Code Page 437 Decoder", cp437.CreateDecoder()->ToString().c_str());
    EXPECT_STREQ("IBM437", cp437.ToString().c_str());
    EXPECT_STREQ("iso-8859-2", CodePage28592Encoding().GetEncodingName().c_str());
    EXPECT_TRUE(cp437.Equals(CodePage437Encoding()));
    EXPECT_FALSE(cp437.Equals(CodePage28591Encoding()));

    // Assignment between code pages takes the code page.
    CodePage28591Encoding target;
    // The cast selects the assignment declared for Encoding. The object keeps its C++ type while
    // its code page number becomes 437.
    static_cast<Encoding&>(target) = cp437;
    EXPECT_EQ(437, target.GetCodePage());
}

TEST(CodePageEncodingTest, CText)
{
    char32 const text[] = {char32('a'), char32(0x4E2D), char32('b')};
    Jvx::Up<char[]> c = String(text, 3).ToCCharArray();
    // Four bytes are compared so that the terminating zero is checked too.
    EXPECT_EQ(0, std::memcmp("a?b", c.ToPointer(), 4));
    Jvx::Up<char[]> latin2 = String("\xC4\x84x").ToCCharArray(28592);
    EXPECT_EQ(0, std::memcmp("\xA1x", latin2.ToPointer(), 3));
    // The two UTF-8 bytes are one character, so one '?' results.
    Jvx::Up<char[]> ascii = String("\xC3\xA9").ToCCharArray(20127);
    EXPECT_STREQ("?", ascii.ToPointer());
    char buffer[3];
    // Three bytes hold two characters and the terminator. The third character is dropped, and the
    // returned 2 leaves the terminator out.
    EXPECT_EQ(2, String("\xC3\xA9\xC3\xA9\xC3\xA9").ToCCharArray(buffer, 3, 437));
    EXPECT_STREQ("\x82\x82", buffer);
    EXPECT_STREQ("", String().ToCCharArray().ToPointer());
}

}  // namespace CodePageEncodingTestCases
}  // namespace
