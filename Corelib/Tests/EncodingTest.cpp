/*
 * Tests what the encodings share through their base class: creation by number or name, counting,
 * encoding, decoding and conversion from one encoding to another. UTF-8 serves as the main example
 * because its characters take one to four bytes, which keeps character counts and byte counts
 * apart. For each overload with an index and a count the tests fix which empty ranges pass and
 * which bad ranges throw. Two local encodings cover a code page without a known name and a count
 * that is higher than what the decoder delivers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/NotSupportedException.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Text/ANSIEncoding.hpp"
#include "Core/System/Text/ASCIIEncoding.hpp"
#include "Core/System/Text/UTF32Encoding.hpp"
#include "Core/System/Text/UTF8Encoding.hpp"
#include "Core/System/Text/UnicodeEncoding.hpp"
#include "ThrowsExactly.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace EncodingTestCases {

using namespace Jvx::System;
using namespace Jvx::System::Text;

namespace {

// Widens the bytes to int so that they compare directly with the brace lists in the tests and
// gtest prints them as numbers.
std::vector<int> Bytes(Jvx::Up<Array<unsigned char, 1>> const& array)
{
    std::vector<int> bytes;
    for (int i = 0; i < array->Count(); ++i) {
        bytes.push_back((*array)[i]);
    }
    return bytes;
}

// A code page that the name table does not know.
class CodePage1252 : public ANSIEncoding {
public:
    // The number can be chosen so that a test can also hand a negative one to the base
    // constructor.
    explicit CodePage1252(int codePage = 1252) : ANSIEncoding(codePage) {}
    // The conversions are borrowed from code page 28591; this class serves to test names and
    // construction, not mappings.
    int GetBytes(char32 cp, unsigned char* bytes, int length, int index) const override
    {
        return CodePage28591Encoding().GetBytes(cp, bytes, length, index);
    }
    Jvx::Up<Encoding::Decoder> CreateDecoder() const override { return CodePage28591Encoding().CreateDecoder(); }
    Jvx::Up<Encoding::Encoder> CreateEncoder() const override { return CodePage28591Encoding().CreateEncoder(); }
    using ANSIEncoding::GetBytes;
};

} // namespace

TEST(EncodingTest, FactoryByCodePageAndName)
{
    struct Case {
        int codePage;
        char const* name;
        std::vector<int> preamble;
        bool singleByte;
    };
    Case const cases[] = {
        {437, "IBM437", {}, true},
        {1200, "utf-16", {0xFF, 0xFE}, false},
        {1201, "unicodeFFFE", {0xFE, 0xFF}, false},
        {12000, "utf-32", {0xFF, 0xFE, 0, 0}, false},
        {12001, "utf-32BE", {0, 0, 0xFE, 0xFF}, false},
        {20127, "us-ascii", {}, true},
        {28591, "iso-8859-1", {}, true},
        {28592, "iso-8859-2", {}, true},
        {65001, "utf-8", {}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto byNumber = Encoding::CreateEncoding(c.codePage);
        auto byName = Encoding::CreateEncoding(String(c.name));
        // The loop borrows plain pointers while byNumber and byName keep ownership, so both
        // objects go through the same checks.
        for (Encoding const* e : {&*byNumber, &*byName}) {
            EXPECT_EQ(c.codePage, e->GetCodePage());
            EXPECT_STREQ(c.name, e->GetEncodingName().c_str());
            EXPECT_STREQ(c.name, e->ToString().c_str());
            EXPECT_EQ(c.preamble, Bytes(e->GetPreamble()));
            EXPECT_EQ(c.singleByte, e->IsSingleByte());
            EXPECT_FALSE(e->IsAlwaysNormalized());
        }
        EXPECT_TRUE(byNumber->Equals(*byName));
    }
    for (int unknown : {1252, -1, 0, 65000}) {
        EXPECT_THROWS_EXACTLY(Encoding::CreateEncoding(unknown), NotSupportedException);
    }
    // Names must match exactly, case included: "utf-8" is known and "UTF-8" is not.
    for (char const* unknown : {"UTF-8", "utf8", "", "ibm437"}) {
        EXPECT_THROWS_EXACTLY(Encoding::CreateEncoding(String(unknown)), NotSupportedException);
    }
    try {
        Encoding::CreateEncoding(String("UTF-8"));
    } catch (NotSupportedException const& e) {
        EXPECT_STREQ("Specified method is not supported.", e.Message().c_str());
    }

    // CreateUTF8 gives an encoding with a byte order mark, while number 65001 gives one without.
    // Both are UTF-8, yet they are not equal.
    EXPECT_EQ((std::vector<int>{0xEF, 0xBB, 0xBF}), Bytes(Encoding::CreateUTF8()->GetPreamble()));
    EXPECT_FALSE(Encoding::CreateUTF8()->Equals(*Encoding::CreateEncoding(65001)));
    EXPECT_EQ(1200, Encoding::CreateUnicode()->GetCodePage());
    EXPECT_EQ(1201, Encoding::CreateBigEndianUnicode()->GetCodePage());
    EXPECT_EQ(1200, Encoding::CreateUTF16LE()->GetCodePage());
    EXPECT_EQ(1201, Encoding::CreateUTF16BE()->GetCodePage());
    EXPECT_EQ(12000, Encoding::CreateUTF32()->GetCodePage());
    EXPECT_EQ(20127, Encoding::CreateASCII()->GetCodePage());
    EXPECT_FALSE(Encoding::CreateEncoding(437)->Equals(*Encoding::CreateEncoding(28591)));

    CodePage1252 other;
    // A number missing from the name table gives empty texts and no exception.
    EXPECT_STREQ("", other.GetEncodingName().c_str());
    EXPECT_STREQ("", other.ToString().c_str());
}

TEST(EncodingTest, CountingChecks)
{
    UTF8Encoding utf8;
    char32 const chars[] = {char32('a'), char32(0xE9), char32(0x20AC)};
    // The three characters take 1, 2 and 3 bytes; the range of two from index 1 below takes 2 + 3
    // = 5.
    EXPECT_EQ(6, utf8.GetByteCount(chars, 3));
    EXPECT_EQ(5, utf8.GetByteCount(chars, 3, 1, 2));
    EXPECT_THROWS_EXACTLY(utf8.GetByteCount(chars, 3, 2, 2), ArgumentOutOfRangeException);
    // 1 + 2147483647 overflows an int, so the range check must not rely on that sum.
    EXPECT_THROWS_EXACTLY(utf8.GetByteCount(chars, 3, 1, 2147483647), ArgumentOutOfRangeException);
    // Null is accepted when the length is 0; with a length of 2 it is an ArgumentNullException.
    EXPECT_EQ(0, utf8.GetByteCount(nullptr, 0));
    EXPECT_THROWS_EXACTLY(utf8.GetByteCount(nullptr, 2), ArgumentNullException);
    EXPECT_THROWS_EXACTLY(utf8.GetByteCount(chars, -1), ArgumentException);
    EXPECT_EQ(6, utf8.GetByteCount(String("a\xC3\xA9\xE2\x82\xAC")));
    EXPECT_EQ(0, utf8.GetCharCount(nullptr, 0));
}

TEST(EncodingTest, EncodingIntoBuffersAndArrays)
{
    UTF8Encoding utf8;
    char32 const chars[] = {char32('a'), char32(0xE9), char32(0x20AC)};
    unsigned char buffer[8] = {};
    EXPECT_EQ(6, utf8.GetBytes(chars, 3, buffer, 8));
    EXPECT_EQ(0, std::memcmp("a\xC3\xA9\xE2\x82\xAC", buffer, 6));
    // Reads one character at index 1 and writes from byte 5: 0xE9 fills bytes 5 and 6, and the
    // result counts just these two.
    EXPECT_EQ(2, utf8.GetBytes(chars, 3, 1, 1, buffer, 8, 5));
    EXPECT_THROWS_EXACTLY(utf8.GetBytes(chars, 3, 0, 3, buffer, 8, 9), ArgumentOutOfRangeException);
    EXPECT_THROWS_EXACTLY(utf8.GetBytes(chars, 3, 0, 3, buffer, 8, -1), ArgumentOutOfRangeException);
    // Too small: the bytes of the code points before stay written.
    unsigned char small[4] = {0, 0, 0, 0};
    // 'a' and 0xE9 use three of the four bytes, and 0x20AC needs three more. Callers must
    // therefore expect a partly filled buffer after this exception.
    EXPECT_THROWS_EXACTLY(utf8.GetBytes(chars, 3, small, 4), ArgumentOutOfRangeException);
    EXPECT_EQ('a', small[0]);
    EXPECT_EQ(0xC3, small[1]);

    String const text("x\xC3\xA9y");
    EXPECT_EQ((std::vector<int>{'x', 0xC3, 0xA9, 'y'}), Bytes(utf8.GetBytes(text)));
    // Index and count are in characters, not bytes: one character from index 1 gives two bytes.
    EXPECT_EQ((std::vector<int>{0xC3, 0xA9}), Bytes(utf8.GetBytes(text, 1, 1)));
    // An empty range may start right at the end of the text.
    EXPECT_TRUE(utf8.GetBytes(text, 3, 0)->Count() == 0);
    EXPECT_TRUE(utf8.GetBytes(String())->Count() == 0);
    // The overload that returns an array accepts an empty range even past the end of an empty
    // text; the one that writes into a buffer refuses the same range further down.
    EXPECT_TRUE(utf8.GetBytes(String(), 1, 0)->Count() == 0);
    EXPECT_THROWS_EXACTLY(utf8.GetBytes(text, 2, 3), ArgumentOutOfRangeException);
    EXPECT_EQ((std::vector<int>{0xC3, 0xA9, 0xE2, 0x82, 0xAC}), Bytes(utf8.GetBytes(chars, 3, 1, 2)));
    EXPECT_TRUE(utf8.GetBytes(chars, 3, 1, 0)->Count() == 0);

    unsigned char out[4] = {};
    // Two characters from index 1 become three bytes at offsets 1 to 3, and out[0] keeps its zero.
    // memcmp is needed next because a string comparison would stop at that zero.
    EXPECT_EQ(3, utf8.GetBytes(text, 1, 2, out, 4, 1));
    EXPECT_EQ(0, std::memcmp("\0\xC3\xA9y", out, 4));
    // An empty range inside the text writes nothing.
    EXPECT_EQ(0, utf8.GetBytes(text, 2, 0, out, 4, 0));
    EXPECT_THROWS_EXACTLY(utf8.GetBytes(String(), 1, 0, out, 4, 0), ArgumentOutOfRangeException);
    EXPECT_THROWS_EXACTLY(utf8.GetBytes(text, 0, 1, out, 4, 5), ArgumentOutOfRangeException);
}

TEST(EncodingTest, DecodingAndStrings)
{
    UTF8Encoding utf8;
    unsigned char const three[] = {'a', 'b', 'c'};
    char32 two[2] = {};
    // Three characters do not fit two slots. As with encoding, those written before the failure
    // stay in the buffer.
    EXPECT_THROWS_EXACTLY(utf8.GetChars(three, 3, two, 2), ArgumentException);
    EXPECT_EQ('a', static_cast<unsigned>(two[0]));
    EXPECT_EQ('b', static_cast<unsigned>(two[1]));
    char32 four[4] = {};
    // The byte range comes first and the target index last, so 'b' and 'c' land in slots 2 and 3.
    EXPECT_EQ(2, utf8.GetChars(three, 3, 1, 2, four, 4, 2));
    EXPECT_EQ('b', static_cast<unsigned>(four[2]));
    EXPECT_THROWS_EXACTLY(utf8.GetChars(three, 3, 0, 3, four, 4, 5), ArgumentOutOfRangeException);
    EXPECT_THROWS_EXACTLY(utf8.GetChars(three, 3, 2, 2, four, 4, 0), ArgumentOutOfRangeException);
    EXPECT_EQ(0, utf8.GetChars(three, 3, 1, 0, four, 4, 0));

    // 0xE2 0x82 begins a three-byte sequence whose last byte is absent. The unfinished tail yields
    // no character, so only 0x41 comes out.
    unsigned char const cut[] = {0x41, 0xE2, 0x82};
    auto chars = utf8.GetChars(cut, 3);
    ASSERT_EQ(1, chars->Count());
    EXPECT_EQ(0x41u, static_cast<unsigned>((*chars)[0]));
    EXPECT_EQ(0, utf8.GetChars(nullptr, 0)->Count());

    unsigned char const withZero[] = {0x61, 0x00, 0x62};
    // Without a range the text ends at the first zero byte; with an explicit range the zero is
    // kept as a character, giving length 3.
    EXPECT_EQ(1, utf8.GetString(withZero, 3).Length());
    String kept = utf8.GetString(withZero, 3, 0, 3);
    EXPECT_EQ(3, kept.Length());
    EXPECT_EQ(0u, static_cast<unsigned>(kept[1]));
    EXPECT_THROWS_EXACTLY(utf8.GetString(nullptr, 1, 0, 1), ArgumentNullException);
    EXPECT_TRUE(utf8.GetString(nullptr, 0, 0, 0).IsEmpty());
    EXPECT_TRUE(utf8.GetString(nullptr, 0).IsEmpty());
}

TEST(EncodingTest, Convert)
{
    UTF8Encoding utf8;
    UnicodeEncoding utf16le(false, false);
    CodePage437Encoding cp437;
    unsigned char const e[] = {0xC3, 0xA9};
    // Convert decodes to code points and encodes those again: C3 A9 becomes 0xE9, then E9 00 in
    // UTF-16LE and 0x82 in code page 437.
    EXPECT_EQ((std::vector<int>{0xE9, 0x00}), Bytes(Encoding::Convert(utf8, utf16le, e, 2)));
    EXPECT_EQ((std::vector<int>{0x82}), Bytes(Encoding::Convert(utf8, cp437, e, 2)));
    // An empty range is fine even in the middle of a character, as nothing is decoded.
    EXPECT_TRUE(Encoding::Convert(utf8, utf16le, e, 2, 1, 0)->Count() == 0);
    EXPECT_TRUE(Encoding::Convert(utf8, utf16le, nullptr, 0)->Count() == 0);
    EXPECT_THROWS_EXACTLY(Encoding::Convert(utf8, utf16le, e, 2, 1, 2), ArgumentOutOfRangeException);
    EXPECT_THROWS_EXACTLY(Encoding::Convert(utf8, utf16le, nullptr, 2), ArgumentNullException);
    // Malformed bytes convert to the code points actually decoded.
    unsigned char const broken[] = {0xC0, 0x80, 'a', 0xED, 0xA0, 0x80, 'b'};
    // C0 80 is an overlong form of zero and ED A0 80 would be the surrogate 0xD800. Both are
    // dropped, so seven bytes shrink to two characters and four bytes.
    EXPECT_EQ((std::vector<int>{'a', 0, 'b', 0}), Bytes(Encoding::Convert(utf8, utf16le, broken, 7)));
}

TEST(EncodingTest, CopyAndAssignment)
{
    UTF8Encoding withMark(true);
    UTF8Encoding copy(withMark);
    EXPECT_TRUE(copy.Equals(withMark));
    UTF8Encoding plain;
    plain = withMark;
    // The byte order mark setting travels with assignment: three bytes of preamble, as in the
    // source.
    EXPECT_EQ(3, plain.GetPreamble()->Count());
    UnicodeEncoding big(true, false);
    UnicodeEncoding little;
    little = big;
    // The byte order is taken over too, which turns code page 1200 into 1201.
    EXPECT_EQ(1201, little.GetCodePage());
    EXPECT_TRUE(little.Equals(big));
    EXPECT_THROWS_EXACTLY(CodePage1252(-1), ArgumentOutOfRangeException);
}

namespace {

// An encoding whose count runs ahead of its decoder (one per byte, while the
// UTF-8 decoder drops malformed bytes): results must still hold only what
// was decoded.
class OverCountingUTF8 : public UTF8Encoding {
public:
    int GetCharCount(unsigned char const* bytes, int length, int index, int count) const override
    {
        // The base result is dropped, but an exception it throws for bad arguments still reaches
        // the caller.
        UTF8Encoding::GetCharCount(bytes, length, index, count);
        return count;
    }
    using UTF8Encoding::GetCharCount;
};

} // namespace

TEST(EncodingTest, ResultsHoldOnlyWhatWasDecoded)
{
    OverCountingUTF8 encoding;
    unsigned char const bytes[] = {'a', 0xC0, 0x80, 0xFF, 'b'};
    // One per byte, although only 'a' and 'b' can be decoded; the code below must not trust this
    // count as the final length.
    EXPECT_EQ(5, encoding.GetCharCount(bytes, 5));
    auto chars = encoding.GetChars(bytes, 5);
    // The result is cut to the two decoded characters. Keeping the counted length would leave
    // three extra elements that no byte stands for.
    ASSERT_EQ(2, chars->Count());
    EXPECT_EQ('a', static_cast<unsigned>((*chars)[0]));
    EXPECT_EQ('b', static_cast<unsigned>((*chars)[1]));
    String kept = encoding.GetString(bytes, 5, 0, 5);
    EXPECT_EQ(2, kept.Length());
    EXPECT_STREQ("ab", kept.c_str());
    UnicodeEncoding utf16(false, false);
    // Convert has to cut its intermediate characters in the same way, or the surplus would be
    // encoded as additional UTF-16 units.
    auto converted = Encoding::Convert(encoding, utf16, bytes, 5);
    EXPECT_EQ((std::vector<int>{'a', 0, 'b', 0}), Bytes(converted));
}

}  // namespace EncodingTestCases
}  // namespace
