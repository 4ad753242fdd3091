/*
 * Checks how numbers become text and text becomes numbers. A format string is split into a kind
 * and a precision, which choose the layout; text outside that grammar is either returned as it is
 * or yields an empty string. In the other direction digits are read in a radix from 2 to 32, and a
 * bit width tells when a set top bit means a negative number. The last test holds Parse and
 * TryParse to the same verdicts and values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Double.hpp"
#include "Core/System/Exception.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/Int16.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/Int64.hpp"
#include "Core/System/NumericalFormat.hpp"
#include "Core/System/NumericalParsing.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/SByte.hpp"
#include "Core/System/UInt64.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NumberTextTestCases {

using namespace Jvx::System;

TEST(NumericalFormatTest, FormatTypeGrammar)
{
    // A format is one letter and an optional precision: 99 is accepted, 123 is not, and leading
    // zeros are allowed, so D0012 is 12. D123 and D1x give kind 0. X and G keep their case, which
    // picks the case of the output letters, while D, N and P come back in lower case. For E2 and
    // #,##0 only the first character is reported.
    struct Case {
        char const* format;
        int kind;
        int precision; // -1: left untouched
    } const cases[] = {
        {"", 'G', 0},   {"D", 'd', 0},   {"d3", 'd', 3}, {"D0012", 'd', 12}, {"D123", 0, -1},
        {"D1x", 0, -1}, {"x4", 'x', 4},  {"X", 'X', 0},  {"N2", 'n', 2},     {"P", 'p', 0},
        {"E2", 'E', -1}, {"#,##0", '#', -1}, {"b8", 'b', 8}, {"G99", 'G', 99}, {"g", 'g', 0},
    };
    for (auto const& c : cases) {
        int precision = -1;
        EXPECT_EQ(c.kind, NumericalFormat::GetFormatType(String(c.format), precision)) << c.format;
        EXPECT_EQ(c.precision, precision) << c.format;
    }
    int p = 0;
    EXPECT_THROW(NumericalFormat::GetFormatType(Jvx::Ref<String>::Null(), p), ArgumentNullException);
}

TEST(NumericalFormatTest, IntegerFormats)
{
    // D pads the digits and doesn't count the sign: -5 with D3 is -005. X10 pads the 32-bit
    // pattern of -1 with zeros and doesn't extend the sign. P multiplies by 100 first, and G3
    // keeps three significant digits, so 123456 turns into 1.23E+05. D123, which has kind 0, gives
    // empty text; e2 and R come back as they are.
    struct Case {
        long long value;
        char const* format;
        char const* expected;
    } const cases[] = {
        {42, "", "42"},         {42, "G0", "42"},       {-5, "D3", "-005"},          {-12, "D3", "-012"},
        {-123, "D3", "-123"},   {7, "D0", "7"},         {255, "X", "FF"},            {255, "x4", "00ff"},
        {-1, "X", "FFFFFFFF"},  {-1, "X10", "00FFFFFFFF"}, {5, "B", "101"},          {5, "B8", "00000101"},
        {0, "B", "0"},          {12345, "N", "12,345.00"}, {-1234567, "N0", "-1,234,567"},
        {-123, "N", "-123.00"}, {5, "P", "500.00 %"},   {0, "P", "0.00 %"},          {1234, "P0", "123,400 %"},
        {123456, "G3", "1.23E+05"}, {123456, "g3", "1.23e+05"}, {123456, "G", "123456"},
        {5, "e2", "e2"},        {5, "R", "R"},          {5, "D123", ""},             {5, "F", "5.00"},
        {5, "F0", "5"},         {-2147483647 - 1, "d", "-2147483648"},
    };
    for (auto const& c : cases) {
        EXPECT_STREQ(c.expected, Int32(static_cast<int>(c.value)).ToString(String(c.format)).c_str())
            << c.value << " " << c.format;
    }
    EXPECT_STREQ("FFFF", Int16(-1).ToString(String("X")).c_str());
    EXPECT_STREQ("ff", SByte(-1).ToString(String("x")).c_str());
    EXPECT_STREQ("11111110", SByte(-2).ToString(String("B")).c_str());
    EXPECT_STREQ("9223372036854775807", Int64(9223372036854775807LL).ToString(String("G")).c_str());
    EXPECT_STREQ("18446744073709551615", UInt64(18446744073709551615ULL).ToString(String("G")).c_str());
    EXPECT_STREQ("1.8447E+19", UInt64(18446744073709551615ULL).ToString(String("G5")).c_str());
    EXPECT_STREQ("-128", SByte(-128).ToString().c_str());
    EXPECT_STREQ("-9223372036854775808", Int64(-9223372036854775807LL - 1).ToString().c_str());
}

TEST(NumericalFormatTest, DoubleFormats)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // 0.125 lies exactly halfway and goes to the even 0.12, unlike Math::Round, which gives 0.13.
    // -0.4 loses its sign with F0, but a true negative zero keeps it with F. NaN prints as NaN
    // even with X, which raises for an ordinary double.
    struct Case {
        double value;
        char const* format;
        char const* expected;
    } const cases[] = {
        {0.125, "F2", "0.12"},  {-0.4, "F0", "0"},       {-0.0, "F", "-0.00"},     {-0.0, "G", "0"},
        {1e20, "G", "1E+20"},   {1e-5, "G", "1E-05"},    {1e100, "G", "1E+100"},   {0.5, "P", "50.00 %"},
        {12.3456, "P2", "1,234.56 %"}, {-0.5, "P", "-50.00 %"}, {0.5, "P0", "50 %"}, {1.5, "", "1.5"},
        {1.0, "F", "1.00"},     {1.0, "F0", "1"},        {nan, "X", "NaN"},        {1234.56, "N1", "1,234.6"},
        {1e20, "g", "1e+20"},   {5, "E3", "E3"},         {5, "0.00", "0.00"},      {5, "F1x", ""},
        // No leading zero before the percent digits.
        {0.05, "P2", "5.00 %"}, {0.005, "P2", "0.50 %"}, {-0.05, "P2", "-5.00 %"}, {0.0, "P1", "0.0 %"},
    };
    for (auto const& c : cases) {
        EXPECT_STREQ(c.expected, Double(c.value).ToString(String(c.format)).c_str()) << c.value << " " << c.format;
    }
    EXPECT_THROW(Double(1.5).ToString(String("X")), FormatException);
    EXPECT_THROW(Double(1.5).ToString(String("d")), FormatException);
    // 1e300 has 301 digits before the point; with the point and 99 decimals that makes 401
    // characters, so a small fixed buffer won't do.
    EXPECT_GT(NumericalFormat::Format_F(1e300, 99).Length(), 400);
    EXPECT_THROW(NumericalFormat::Format_P(std::numeric_limits<double>::infinity(), 2), FormatException);
}

TEST(NumericalParsingTest, Signed)
{
    // Without a sign or blank in front, digits in radix 16 or 2 are a bit pattern: FF in 8 bits is
    // -1 and 10000001 is 129 - 256 = -127. With one, FF is the magnitude 255. A value wider than
    // bits, such as 100000000 with 32, is returned whole, so the caller has to narrow it with a
    // check. Leading zeros don't count toward overflow.
    struct Case {
        char const* text;
        int radix;
        int bits;
        long long expected;
    } const cases[] = {
        {"123", 10, 32, 123},
        {"  -123  ", 10, 32, -123},
        {"FF", 16, 8, -1},
        {"0xff", 16, 8, -1},
        {" FF", 16, 8, 255},
        {"+FF", 16, 8, 255},
        {"-FF", 16, 8, -255},
        {"80000000", 16, 32, -2147483647LL - 1},
        {"7FFFFFFF", 16, 32, 2147483647},
        {"100000000", 16, 32, 4294967296LL},
        {"FFFFFFFFFFFFFFFF", 16, 64, -1},
        {"-9223372036854775808", 10, 64, -9223372036854775807LL - 1},
        {"1010b", 2, 32, 10},
        {"0b1010", 2, 32, 10},
        {"10000001", 2, 8, -127},
        {"V", 32, 32, 31},
        {"0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
         10, 32, 1},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.expected, NumericalParsing::ParseSigned(String(c.text), c.radix, c.bits)) << c.text;
    }
}

TEST(NumericalParsingTest, Failures)
{
    // Blanks may surround the number but not split it, and a tab is not a blank. A radix marker
    // needs digits beside it, and 0x isn't taken in radix 10. W stands for 32, one past V, the
    // last digit of radix 32.
    struct Case {
        char const* text;
        int radix;
    } const formatCases[] = {
        {"- 1", 10}, {"--1", 10}, {"1 2", 10}, {"\t1", 10}, {"1-", 10}, {"", 10},  {"   ", 10},
        {"b", 2},    {"0x", 16},  {"x1F", 16}, {"1x1F", 16}, {"0x1F", 10}, {"W", 32}, {"a1", 10},
    };
    for (auto const& c : formatCases) {
        EXPECT_THROW(NumericalParsing::ParseSigned(String(c.text), c.radix, 64), FormatException) << c.text;
    }
    EXPECT_THROW(NumericalParsing::ParseSigned(String("9223372036854775808"), 10, 64), OverflowException);
    EXPECT_THROW(NumericalParsing::ParseSigned(String("1"), 33, 64), ArgumentException);
    EXPECT_THROW(NumericalParsing::ParseSigned(String("1"), 1, 64), ArgumentException);
    // 33 is a bad radix as well, so this shows that the null text is checked first.
    EXPECT_THROW(NumericalParsing::ParseSigned(Jvx::Ref<String>::Null(), 33, 64), ArgumentNullException);
}

TEST(NumericalParsingTest, Unsigned)
{
    EXPECT_EQ(0u, NumericalParsing::ParseUnsigned(String("-0"), 10));
    // A negative number is out of range, not malformed; -0 is still 0 and passes.
    EXPECT_THROW(NumericalParsing::ParseUnsigned(String("-1"), 10), OverflowException);
    EXPECT_EQ(7u, NumericalParsing::ParseUnsigned(String("+7"), 10));
    EXPECT_EQ(18446744073709551615ULL, NumericalParsing::ParseUnsigned(String("18446744073709551615"), 10));
    EXPECT_THROW(NumericalParsing::ParseUnsigned(String("18446744073709551616"), 10), OverflowException);
    EXPECT_THROW(NumericalParsing::ParseUnsigned(String("100000000000000000"), 16), OverflowException);
}

TEST(NumericalParsingTest, NonAsciiTextAndTryParseAgree)
{
    // Read from the right: the digits overflow before the letter is reached.
    EXPECT_THROW(NumericalParsing::ParseSigned(String("\xC3\xA9" "99999999999999999999999"), 10, 64),
                 OverflowException);
    EXPECT_THROW(NumericalParsing::ParseSigned(String("\xC3\xA9" "1"), 10, 64), FormatException);
    // These bytes are U+FF11, the full-width digit one, which is not taken as a digit.
    EXPECT_THROW(NumericalParsing::ParseSigned(String("\xEF\xBC\x91"), 10, 64), FormatException);
    // A C string ends at its first NUL, so the NUL is joined on as a String of one character. The
    // parser has to refuse it, not stop there and return 1.
    String withNul(String("1"), String(char32(0u), 1));
    EXPECT_THROW(NumericalParsing::ParseSigned(withNul, 10, 64), FormatException);
    char const* const texts[] = {"12", " -12 ", "x", "", "2147483648", "-2147483648", "0x7f", "7f", "\xC3\xA9"};
    for (int radix : {10, 16}) {
        for (char const* t : texts) {
            int parsed = 0;
            bool threw = false;
            try {
                parsed = Int32::Parse(String(t), radix);
            } catch (Jvx::System::Exception const&) {
                threw = true;
            }
            // None of the texts parses to -7, so finding it afterwards shows that a failed
            // TryParse wrote nothing.
            int tried = -7;
            EXPECT_EQ(!threw, Int32::TryParse(String(t), radix, tried)) << t << " " << radix;
            EXPECT_EQ(threw ? -7 : parsed, tried) << t << " " << radix;
        }
    }
}

}  // namespace NumberTextTestCases
}  // namespace
