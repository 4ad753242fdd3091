/*
 * Checks the text encodings in both directions: code points to bytes, bytes to code points, and
 * the counting methods that callers use to size their buffers. Small helpers turn the library's
 * arrays into vectors so that tables of expected results can be compared directly. The central
 * rule is that a count and the matching conversion agree, even when the input is malformed or
 * starts in the middle of a sequence. It is checked on chosen cases and again on random bytes,
 * while the other tests cover argument checks, size limits and round trips.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Text/ANSIEncoding.hpp"
#include "Core/System/Text/ASCIIEncoding.hpp"
#include "Core/System/Text/UTF32Encoding.hpp"
#include "Core/System/Text/UTF8Encoding.hpp"
#include "Core/System/Text/UnicodeEncoding.hpp"
#include "ThrowsExactly.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace UnicodeEncodingTestCases {

using namespace Jvx::System;
using namespace Jvx::System::Text;

namespace {

using Bytes = std::vector<unsigned char>;
using Codes = std::vector<unsigned>;

// Decodes the whole buffer and widens the results to unsigned, so that failures print as numbers.
Codes Decode(Encoding const& encoding, Bytes const& bytes)
{
    auto chars = encoding.GetChars(bytes.data(), static_cast<int>(bytes.size()));
    Codes codes;
    for (int i = 0; i < chars->Count(); ++i) {
        codes.push_back((*chars)[i]);
    }
    return codes;
}

Bytes Encode(Encoding const& encoding, unsigned cp)
{
    // Four bytes are enough for one code point in the encodings used here. The vector is then cut
    // to the returned length, so a code point that can't be encoded yields an empty vector.
    Bytes out(4);
    int n = encoding.GetBytes(char32(cp), out.data(), 4, 0);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Every encoding, for the tests that hold for all of them.
std::vector<Jvx::Up<Encoding>> AllEncodings()
{
    std::vector<Jvx::Up<Encoding>> all;
    for (int page : {65001, 1200, 1201, 12000, 12001, 20127, 437, 28591, 28592}) {
        all.push_back(Encoding::CreateEncoding(page));
    }
    return all;
}

// GetCharCount counts exactly the code points that the decoding emits, for
// the whole buffer and for every sub-range start.
void ExpectCountAgrees(Encoding const& encoding, Bytes const& bytes)
{
    int const n = static_cast<int>(bytes.size());
    // The end position is included, which tests an empty range. Starts in between often cut a
    // sequence in two, so counting must cope with stray trailing bytes.
    for (int index = 0; index <= n; ++index) {
        int const count = n - index;
        int const counted = encoding.GetCharCount(bytes.data(), n, index, count);
        // One spare slot lets a decoder that emits more than was counted show up as a mismatch. It
        // also keeps the output pointer valid when the count is 0.
        std::vector<char32> out(static_cast<std::size_t>(counted) + 1);
        int const decoded = encoding.GetChars(bytes.data(), n, index, count, out.data(), counted + 1, 0);
        ASSERT_EQ(counted, decoded) << encoding.ToString() << " from " << index << " of " << n;
    }
}

} // namespace

TEST(UnicodeEncodingTest, ConstructionAndIdentity)
{
    // Plain UTF-8 has no preamble and needs true to get its three bytes, whereas UTF-16 has a
    // two-byte one by default. The preamble choice takes part in equality, and so does the byte
    // order further down.
    EXPECT_EQ(0, UTF8Encoding().GetPreamble()->Count());
    EXPECT_EQ(3, UTF8Encoding(true).GetPreamble()->Count());
    EXPECT_FALSE(UTF8Encoding().Equals(UTF8Encoding(true)));
    EXPECT_TRUE(UTF8Encoding(false).Equals(UTF8Encoding()));
    EXPECT_EQ(1200, UnicodeEncoding().GetCodePage());
    EXPECT_STREQ("utf-16", UnicodeEncoding().GetEncodingName().c_str());
    EXPECT_EQ(2, UnicodeEncoding().GetPreamble()->Count());
    // The first argument selects big-endian order and the second the byte-order mark, so code page
    // 1201 is reported with an empty preamble.
    UnicodeEncoding bigNoMark(true, false);
    EXPECT_EQ(1201, bigNoMark.GetCodePage());
    EXPECT_STREQ("unicodeFFFE", bigNoMark.GetEncodingName().c_str());
    EXPECT_EQ(0, bigNoMark.GetPreamble()->Count());
    EXPECT_EQ(0xFE, (*UnicodeEncoding(true).GetPreamble())[0]);
    EXPECT_FALSE(UnicodeEncoding().Equals(UnicodeEncoding(true)));
    EXPECT_FALSE(UTF32Encoding().Equals(UnicodeEncoding()));
    EXPECT_TRUE(ASCIIEncoding().Equals(ASCIIEncoding()));
    EXPECT_FALSE(ASCIIEncoding().Equals(CodePage28591Encoding()));

    // The rows hold plain pointers to the encodings declared below, which must outlive the table.
    struct Names {
        Encoding const* encoding;
        char const* encoder;
        char const* decoder;
    };
    UTF8Encoding utf8;
    UnicodeEncoding utf16be(true);
    UTF32Encoding utf32;
    ASCIIEncoding ascii;
    Names const names[] = {
        {&utf8, "UTF8Encoder", "UTF8Decoder"},
        {&utf16be, "UnicodeEncoder Big Endian", "UnicodeDecoder Big Endian"},
        {&utf32, "UTF32Encoder", "UTF32Decoder"},
        {&ascii, "ASCIIEncoder", "ASCIIDecoder"},
    };
    for (Names const& n : names) {
        EXPECT_STREQ(n.encoder, n.encoding->CreateEncoder()->ToString().c_str());
        EXPECT_STREQ(n.decoder, n.encoding->CreateDecoder()->ToString().c_str());
    }
}

TEST(UnicodeEncodingTest, EncodingOneCodePoint)
{
    UTF8Encoding utf8;
    UnicodeEncoding le(false), be(true);
    UTF32Encoding le32(false), be32(true);
    ASCIIEncoding ascii;
    // An empty byte list means that the code point is refused: surrogates and values above
    // 0x10FFFF in UTF-8 and UTF-16. UTF-32 writes 0x110000 unchanged, and ASCII puts a question
    // mark, 0x3F, for 0xE9. For 0x1F600 in UTF-16, subtracting 0x10000 leaves 0xF600; its upper
    // ten bits 0x3D give D83D and its lower ten 0x200 give DE00.
    struct Case {
        Encoding const* encoding;
        unsigned cp;
        Bytes bytes;
    };
    Case const cases[] = {
        {&utf8, 0x20AC, {0xE2, 0x82, 0xAC}},
        {&utf8, 0x41, {0x41}},
        {&utf8, 0x7FF, {0xDF, 0xBF}},
        {&utf8, 0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
        {&utf8, 0xD800, {}},
        {&utf8, 0xDFFF, {}},
        {&utf8, 0x110000, {}},
        {&be, 0x1F600, {0xD8, 0x3D, 0xDE, 0x00}},
        {&le, 0x1F600, {0x3D, 0xD8, 0x00, 0xDE}},
        {&le, 0x41, {0x41, 0x00}},
        {&le, 0xDC00, {}},
        {&le, 0x110000, {}},
        {&le32, 0x1F600, {0x00, 0xF6, 0x01, 0x00}},
        {&be32, 0x1F600, {0x00, 0x01, 0xF6, 0x00}},
        {&le32, 0x110000, {0x00, 0x00, 0x11, 0x00}},
        {&ascii, 0xE9, {0x3F}},
        {&ascii, 0x7F, {0x7F}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.encoding->ToString().c_str());
        EXPECT_EQ(c.bytes, Encode(*c.encoding, c.cp)) << std::hex << c.cp;
        EXPECT_EQ(static_cast<int>(c.bytes.size()), c.encoding->GetByteCount(char32(c.cp)));
        EXPECT_EQ(static_cast<int>(c.bytes.size()), c.encoding->CreateEncoder()->GetNbBytes(char32(c.cp)));
        // The length is cut to the expected size, not to a returned one; the GetNbBytes check
        // above covers the length.
        Bytes viaEncoder(4);
        c.encoding->CreateEncoder()->Encode(char32(c.cp), viaEncoder.data());
        viaEncoder.resize(c.bytes.size());
        EXPECT_EQ(c.bytes, viaEncoder);
    }
    unsigned char buffer[3];
    // The euro sign needs three bytes, but from index 1 only two remain.
    EXPECT_THROWS_EXACTLY(utf8.GetBytes(char32(0x20AC), buffer, 3, 1), ArgumentOutOfRangeException);
    // A refused code point writes nothing, so an index equal to the size is fine. An index past
    // the size still throws in the next line, although no byte would be written.
    EXPECT_EQ(0, utf8.GetBytes(char32(0xD800), buffer, 3, 3));
    EXPECT_THROWS_EXACTLY(utf8.GetBytes(char32(0xD800), buffer, 3, 4), ArgumentOutOfRangeException);
    // With size 0 the missing room is reported; with size 1 there would be room, so the null
    // buffer is the error.
    EXPECT_THROWS_EXACTLY(utf8.GetBytes(char32('a'), nullptr, 0, 0), ArgumentOutOfRangeException);
    EXPECT_THROWS_EXACTLY(utf8.GetBytes(char32('a'), nullptr, 1, 0), ArgumentNullException);
    // The room test never forms index + n.
    EXPECT_THROWS_EXACTLY(le32.GetBytes(char32('a'), buffer, 3, 2147483646), ArgumentOutOfRangeException);
    // The stated size is far larger than the real buffer, so the call must throw before writing.
    // One byte remains after the index and three are needed, and adding them to the index would
    // overflow an int.
    EXPECT_THROWS_EXACTLY(utf8.GetBytes(char32(0x20AC), buffer, 2147483647, 2147483646), ArgumentOutOfRangeException);
}

TEST(UnicodeEncodingTest, Limits)
{
    UTF8Encoding utf8;
    UnicodeEncoding utf16;
    UTF32Encoding utf32;
    ASCIIEncoding ascii;
    for (Encoding const* e : {static_cast<Encoding const*>(&utf8), static_cast<Encoding const*>(&utf16),
                              static_cast<Encoding const*>(&utf32)}) {
        // The limit is four bytes per code point: 536870911 times 4 is 2147483644, while one more
        // would give 2 to the power 31, which is too large for an int. ASCII needs one byte each,
        // so it accepts that larger count below.
        EXPECT_EQ(2147483644, e->GetMaxByteCount(536870911));
        EXPECT_THROWS_EXACTLY(e->GetMaxByteCount(536870912), ArgumentOutOfRangeException);
        EXPECT_THROWS_EXACTLY(e->GetMaxByteCount(-1), ArgumentOutOfRangeException);
        EXPECT_THROWS_EXACTLY(e->GetMaxCharCount(-1), ArgumentOutOfRangeException);
    }
    EXPECT_EQ(536870912, ascii.GetMaxByteCount(536870912));
    // Seven bytes hold one whole 4-byte unit, three whole 2-byte units or seven single bytes.
    // Left-over bytes don't count.
    EXPECT_EQ(1, utf32.GetMaxCharCount(7));
    EXPECT_EQ(3, utf16.GetMaxCharCount(7));
    EXPECT_EQ(7, utf8.GetMaxCharCount(7));
    unsigned char seven[7] = {};
    EXPECT_EQ(1, utf32.GetCharCount(seven, 7, 0, 7));
    for (auto const& e : AllEncodings()) {
        // A null buffer is accepted when its size is 0 and refused otherwise.
        EXPECT_EQ(0, e->GetCharCount(nullptr, 0, 0, 0));
        EXPECT_THROWS_EXACTLY(e->GetCharCount(nullptr, 1, 0, 1), ArgumentNullException);
        // Index plus count would overflow an int here, so the range test has to compare the count
        // with the room left. The next line shows that an index past the end is refused even for
        // an empty range.
        EXPECT_THROWS_EXACTLY(e->GetCharCount(seven, 7, 1, 2147483647), ArgumentOutOfRangeException);
        EXPECT_THROWS_EXACTLY(e->GetCharCount(seven, 7, 8, 0), ArgumentOutOfRangeException);
    }
}

TEST(UnicodeEncodingTest, DecodingWellFormedAndMalformedInput)
{
    UTF8Encoding utf8;
    UnicodeEncoding le(false), be(true);
    UTF32Encoding le32(false);
    ASCIIEncoding ascii;
    struct Case {
        char const* what;
        Encoding const* encoding;
        Bytes bytes;
        Codes codes;
    };
    // Malformed UTF-8 is dropped without a replacement character, and decoding goes on with the
    // next byte that can start a sequence. In E2 82 C3 A9 the C3 discards the unfinished start,
    // leaving only 0xE9. F4 90 80 80 would assemble to 0x110000, so nothing comes out. Other
    // encodings are looser: a lone low surrogate, a UTF-32 value out of range and high bytes in
    // ASCII all pass through.
    Case const cases[] = {
        {"euro", &utf8, {0xE2, 0x82, 0xAC}, {0x20AC}},
        {"lead waits, next byte stands alone", &utf8, {0xC3, 0x28}, {0x28}},
        {"stray bytes", &utf8, {0x80, 0xFE, 0xFF, 0x41}, {0x41}},
        {"cut at the end", &utf8, {0x41, 0xE2, 0x82}, {0x41}},
        {"lead replaces a partial sequence", &utf8, {0xE2, 0x82, 0xC3, 0xA9}, {0xE9}},
        {"byte-order mark is a code point", &utf8, {0xEF, 0xBB, 0xBF, 0x41}, {0xFEFF, 0x41}},
        {"largest code point", &utf8, {0xF4, 0x8F, 0xBF, 0xBF}, {0x10FFFF}},
        // Only the shortest form of a valid code point decodes.
        {"overlong NUL", &utf8, {0xC0, 0x80}, {}},
        {"overlong slash", &utf8, {0xC0, 0xAF, 0x2F}, {0x2F}},
        {"overlong three bytes", &utf8, {0xE0, 0x80, 0xAF}, {}},
        {"overlong four bytes", &utf8, {0xF0, 0x80, 0x80, 0xAF}, {}},
        {"encoded surrogate", &utf8, {0xED, 0xA0, 0x80}, {}},
        {"above U+10FFFF", &utf8, {0xF4, 0x90, 0x80, 0x80}, {}},
        {"F7 BF BF BF", &utf8, {0xF7, 0xBF, 0xBF, 0xBF}, {}},
        {"five bytes", &utf8, {0xF8, 0x88, 0x80, 0x80, 0x80}, {}},
        {"six bytes then a letter", &utf8, {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80, 0x61}, {0x61}},
        {"UTF-16 pair", &le, {0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}, {0x41, 0x1F600}},
        {"UTF-16 big-endian pair", &be, {0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x41}, {0x1F600, 0x41}},
        {"UTF-16 odd trailing byte", &le, {0x41, 0x00, 0x42}, {0x41}},
        {"UTF-16 lone low surrogate", &le, {0x00, 0xDC, 0x41, 0x00}, {0xDC00, 0x41}},
        // A high surrogate without its low surrogate is dropped; what follows stands alone.
        {"UTF-16 high then letter", &le, {0x3D, 0xD8, 0x41, 0x00}, {0x41}},
        {"UTF-16 two highs then low", &le, {0x3D, 0xD8, 0x3D, 0xD8, 0x00, 0xDE}, {0x1F600}},
        {"UTF-16 high at the end", &le, {0x41, 0x00, 0x3D, 0xD8}, {0x41}},
        {"UTF-32 any value", &le32, {0x00, 0x00, 0x11, 0x00, 0x41, 0x00, 0x00, 0x00, 0x01}, {0x110000, 0x41}},
        {"ASCII high bytes pass", &ascii, {0xE9, 0x41}, {0xE9, 0x41}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.codes, Decode(*c.encoding, c.bytes));
        EXPECT_EQ(static_cast<int>(c.codes.size()),
                  c.encoding->GetCharCount(c.bytes.data(), static_cast<int>(c.bytes.size())));
        // This repeats the count check from each start position, so the cases are also decoded
        // with their first bytes cut off.
        ExpectCountAgrees(*c.encoding, c.bytes);
    }
}

TEST(UnicodeEncodingTest, DecoderOneByteAtATime)
{
    UTF8Encoding utf8;
    auto decoder = utf8.CreateDecoder();
    Codes seen;
    for (unsigned char b : Bytes{0x61, 0xE2, 0x82, 0xAC, 0xC0, 0x80, 0xF0, 0x9F, 0x98, 0x80}) {
        decoder->Add(b);
        // The result has to be collected after each byte, as the next Add begins or continues
        // another sequence. The overlong pair C0 80 completes nothing, so ten bytes give three
        // code points.
        if (decoder->complete) {
            seen.push_back(decoder->codePoint);
        }
        EXPECT_LE(decoder->count, 4);
    }
    EXPECT_EQ((Codes{0x61, 0x20AC, 0x1F600}), seen);
    // Reset is called while a three-byte sequence is pending; the letter that follows must
    // complete on its own.
    decoder->Add(0xE2);
    decoder->Reset();
    decoder->Add(0x41);
    EXPECT_TRUE(decoder->complete);
    EXPECT_EQ(0x41u, static_cast<unsigned>(decoder->codePoint));
}

TEST(UnicodeEncodingTest, RoundTripOfEveryCodePoint)
{
    std::vector<char32> all;
    // Values below 0x20000 are taken one by one, then in steps of 0x101, which changes the low and
    // the middle byte together and keeps the test quick. The steps end at 0x10FFF1, so the largest
    // code point is added after the loop.
    for (unsigned cp = 0; cp < 0x110000; cp += (cp < 0x20000 ? 1 : 0x101)) {
        // Surrogates are left out because UTF-8 and UTF-16 encode them to nothing, and the decoded
        // count would no longer equal n.
        if (cp < 0xD800 || cp > 0xDFFF) {
            all.push_back(char32(cp));
        }
    }
    all.push_back(char32(0x10FFFF));
    int const n = static_cast<int>(all.size());
    for (int page : {65001, 1200, 1201, 12000, 12001}) {
        auto encoding = Encoding::CreateEncoding(page);
        SCOPED_TRACE(encoding->ToString().c_str());
        auto bytes = encoding->GetBytes(all.data(), n);
        EXPECT_EQ(encoding->GetByteCount(all.data(), n), bytes->Count());
        EXPECT_EQ(n, encoding->GetCharCount(bytes->Data(), bytes->Count()));
        auto chars = encoding->GetChars(bytes->Data(), bytes->Count());
        // The sizes must match before the loop, which indexes both arrays up to n.
        ASSERT_EQ(n, chars->Count());
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(static_cast<unsigned>(all[static_cast<std::size_t>(i)]), static_cast<unsigned>((*chars)[i]));
        }
    }
    // Through String, code point 0 aside.
    String text("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z");
    // The text has characters of one, two, three and four UTF-8 bytes, so the trip through String
    // covers each length.
    for (int page : {65001, 1200, 1201, 12000, 12001}) {
        auto encoding = Encoding::CreateEncoding(page);
        auto bytes = encoding->GetBytes(text);
        EXPECT_TRUE(encoding->GetString(bytes->Data(), bytes->Count()).Equals(text)) << page;
    }
}

TEST(UnicodeEncodingTest, CountAgreesWithDecodingOnRandomBytes)
{
    // The fixed seed repeats the same inputs on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20261217u);
    // The range uses int because the standard distribution isn't defined for character types.
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 24);
    // Bytes that make UTF-8 and UTF-16 interesting.
    unsigned char const special[] = {0x00, 0x41, 0x80, 0xBF, 0xC0, 0xC3, 0xE0, 0xED, 0xF0, 0xF4, 0xF8, 0xFC, 0xFE,
                                     0xFF, 0xD8, 0xDB, 0xDC, 0xDF};
    auto const encodings = AllEncodings();
    for (int round = 0; round < 400; ++round) {
        Bytes bytes(static_cast<std::size_t>(length(random)));
        for (unsigned char& b : bytes) {
            int r = byte(random);
            // The lowest bit decides: an odd r picks from the special list and an even r is used
            // as the byte itself. For example, r = 7 gives index 3, which is 0xBF, while r = 8
            // gives the byte 8.
            b = (r & 1) ? special[static_cast<unsigned>(r >> 1) % sizeof special] : static_cast<unsigned char>(r);
        }
        for (auto const& e : encodings) {
            ExpectCountAgrees(*e, bytes);
        }
    }
}

}  // namespace UnicodeEncodingTestCases
}  // namespace
