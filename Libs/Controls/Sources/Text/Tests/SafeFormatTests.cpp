// Positional formatter: placeholders, letters, precision, alignment, escapes,
// malformed placeholders and the output bound.
#include "CString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SafeFormatTestsCases {

using Qrv::Tavrolix::CString;
using Qrv::Tavrolix::SafeFormatArguments;
namespace Unicode = Qrv::Tavrolix::Unicode;

namespace {

// A row keeps its arguments already packed, so one list can be given to both forms of the call in
// the loop below.
struct Case {
    const char* name;
    const char* format;
    SafeFormatArguments args;
    std::string expected;
};

TEST(SafeFormat, TableOfPlaceholders)
{
    // Shows that a std::string is accepted beside a C string. It is declared before the table so
    // that it outlives the rows that use it.
    const std::string de = "de";
    // Malformed placeholders are copied out as they stand, but a well-formed one whose index has
    // no argument prints nothing. Digits after d count the sign: {0:d4} of -5 gives -005. Hex and
    // binary follow the size of the argument's type, so a 16-bit -2 is fffe and an 8-bit -1 is ff.
    // A letter that does not suit a double gives empty text, yet the alignment still applies. A
    // precision of 100 is dropped and the usual two decimals remain.
    const Case cases[] = {
        {"date", "{0:d2}/{1:d2}/{2:d4}", SafeFormatArguments(5, 3, 2024), "05/03/2024"},
        {"alignment", "{0,5}|{0,-5}|", SafeFormatArguments(42), "   42|42   |"},
        {"alignment never cuts", "{0,2}", SafeFormatArguments(12345), "12345"},
        {"escapes", "{{{0}}}", SafeFormatArguments(7), "{7}"},
        {"lone closing brace", "a}b", SafeFormatArguments(), "a}b"},
        {"not a number", "{x}", SafeFormatArguments(1), "{x}"},
        {"unknown letter", "{0:q}", SafeFormatArguments(1), "{0:q}"},
        {"unterminated", "ab{0", SafeFormatArguments(1), "ab{0"},
        {"negative index", "{-1}", SafeFormatArguments(1), "{-1}"},
        {"alignment without digits", "{0,}", SafeFormatArguments(1), "{0,}"},
        {"colon without letter", "{0:}", SafeFormatArguments(1), "{0:}"},
        {"index out of range", "<{1}>", SafeFormatArguments(1), "<>"},
        {"spaces and plus", "{ +0 , 3 : d2 }", SafeFormatArguments(7), " 07"},
        {"hex of 16-bit -2", "{0:x}", SafeFormatArguments(static_cast<short>(-2)), "fffe"},
        {"hex of 8-bit -1", "{0:x}", SafeFormatArguments(static_cast<signed char>(-1)), "ff"},
        {"binary of 8-bit -1", "{0:b}", SafeFormatArguments(static_cast<signed char>(-1)), "11111111"},
        {"upper hex padded", "{0:X4}", SafeFormatArguments(255), "00FF"},
        {"prefixed hex", "0x{0:X8}", SafeFormatArguments(0xABCu), "0x00000ABC"},
        {"binary padded", "{0:b8}", SafeFormatArguments(5), "00000101"},
        {"binary of zero", "{0:b}", SafeFormatArguments(0), "0"},
        {"zero padded negative", "{0:d4}", SafeFormatArguments(-5), "-005"},
        {"unsigned 64", "{0:d6}", SafeFormatArguments(42ULL), "000042"},
        {"integer f", "{0:f}", SafeFormatArguments(42), "42.00"},
        {"integer n", "{0:n}", SafeFormatArguments(1234567), "1,234,567.00"},
        {"integer n0", "{0:n0}", SafeFormatArguments(1234567), "1,234,567"},
        {"integer p", "{0:p}", SafeFormatArguments(5), "500.00 %"},
        {"integer p of zero", "{0:p}", SafeFormatArguments(0), "0.00 %"},
        {"integer G exponent", "{0:G3}", SafeFormatArguments(1234567), "1.23E+06"},
        {"integer g exact", "{0:g}", SafeFormatArguments(1234567), "1234567"},
        {"double default", "{0}", SafeFormatArguments(1.5), "1.50"},
        {"double f0 of -0.2", "{0:f0}", SafeFormatArguments(-0.2), "0"},
        {"double g", "{0:g}", SafeFormatArguments(0.1), "0.1"},
        {"double g exponent", "{0:g}", SafeFormatArguments(1.5e6), "1500000"},
        {"double g small", "{0:g3}", SafeFormatArguments(1.5e-7), "1.5e-07"},
        {"double g huge exponent", "{0:g}", SafeFormatArguments(1e-100), "1e-100"},
        {"double p1", "{0:p1}", SafeFormatArguments(0.256), "25.6 %"},
        {"double p of zero", "{0:p}", SafeFormatArguments(0.0), "0.00 %"},
        {"double n", "{0:n}", SafeFormatArguments(-1234567.5), "-1,234,567.50"},
        {"double with integer letter", "[{0,3:x}]", SafeFormatArguments(1.5), "[   ]"},
        {"float", "{0:f1}", SafeFormatArguments(2.75f), "2.8"},
        {"precision 100 dropped", "{0:f100}", SafeFormatArguments(1.0), "1.00"},
        {"u of 65", "{0:u}", SafeFormatArguments(65), "A"},
        {"u of 200", "{0:u}", SafeFormatArguments(200), "?"},
        {"u utf-8", "{0:u65001}", SafeFormatArguments(233), "\xC3\xA9"},
        {"upper-case letters", "{0:D3}{1:U}", SafeFormatArguments(7, 66), "007B"},
        {"text", "{0,-6}|{1}", SafeFormatArguments("abc", de), "abc   |de"},
        {"null text", "{0}", SafeFormatArguments(static_cast<const char*>(nullptr)), "<NULL>"},
        {"bool", "{0}{1}", SafeFormatArguments(true, false), "10"},
        {"code point 437", "{0}{1}", SafeFormatArguments(Unicode::CodePoint(0x250C), Unicode::CodePoint('x')), "\xDAx"},
        {"code point as number", "{0:X}", SafeFormatArguments(Unicode::CodePoint(0x250C)), "250C"},
        {"code point utf-8", "{0:u65001}", SafeFormatArguments(Unicode::CodePoint(0x2500)), "\xE2\x94\x80"},
        {"thirty arguments", "{0}{29}",
         SafeFormatArguments(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                             20, 21, 22, 23, 24, 25, 26, 27, 28, 29),
         "029"},
    };
    for (const Case& c : cases) {
        // Both forms run on the same row: the one that returns a string and the one that fills a
        // caller's buffer.
        EXPECT_EQ(CString::SafeFormat(c.format, c.args), c.expected) << c.name;
        char buffer[256];
        const int n = CString::SafeFormat(buffer, sizeof buffer, c.format, c.args);
        // The string is built from the returned count, so a wrong count fails the row even when
        // the characters are right.
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), c.expected) << c.name;
    }
}

// As in the printf form, the length includes the terminator: 4 leaves room for three characters.
TEST(SafeFormat, BufferBound)
{
    char buffer[8];
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(CString::SafeFormat(buffer, 4, "abcdef"), 3);
    EXPECT_STREQ(buffer, "abc");
    // Index 3 holds the terminator; index 4 is the first byte outside the budget.
    EXPECT_EQ(buffer[4], 'Z');

    std::memset(buffer, 'Z', sizeof buffer);
    // With a length of 0 there is no room even for a terminator, so the buffer must stay
    // untouched.
    EXPECT_EQ(CString::SafeFormat(buffer, 0, "abcdef"), 0);
    EXPECT_EQ(buffer[0], 'Z');

    // An aligned argument is cut at the bound too.
    EXPECT_EQ(CString::SafeFormat(buffer, 6, "{0,10}", 1), 5);
    // The aligned text is nine blanks and the digit. Only five characters fit, so the digit is
    // lost and blanks alone remain.
    EXPECT_STREQ(buffer, "     ");
}

// Loose arguments and a ready-made argument list must give the same text.
TEST(SafeFormat, TemplateFormMatchesTheListForm)
{
    char a[64];
    char b[64];
    // An array much longer than its text: the output must stop at the terminator after seven
    // letters and not run on to the size of the array.
    const char name[38] = "Players";
    // The unsigned char must be taken as the number 11, printed as B in hex, and not as a
    // character.
    CString::SafeFormat(a, sizeof a, "{0:X} - {1}", static_cast<unsigned char>(11), name);
    CString::SafeFormat(b, sizeof b, "{0:X} - {1}",
                        SafeFormatArguments(static_cast<unsigned char>(11), "Players"));
    // Comparing with a literal first means that the two forms cannot pass by being wrong in the
    // same way.
    EXPECT_STREQ(a, "B - Players");
    EXPECT_STREQ(a, b);
}

} // namespace

}  // namespace SafeFormatTestsCases
}  // namespace
