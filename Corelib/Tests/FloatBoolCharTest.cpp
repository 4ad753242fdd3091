/*
 * Checks the value classes for floating-point numbers, booleans and characters: equality, order
 * and hashing, text in both directions, and conversion to other types. The cases sit mostly at the
 * edges, such as NaN, the two zeros, the last value that fits and the first that does not, because
 * there the rules differ from plain C++ conversions. The tests share only constants and the empty
 * format provider, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Boolean.hpp"
#include "Core/System/Char.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/DivideByZeroException.hpp"
#include "Core/System/Double.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/Hash.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/InvalidCastException.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/Single.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FloatBoolCharTestCases {

using namespace Jvx::System;

namespace {
// A null provider, passed wherever a conversion asks for one: the conversions tested here must
// work without it.
IFormatProvider const& None()
{
    return Jvx::Ref<IFormatProvider>::Null();
}
double const kNaN = std::numeric_limits<double>::quiet_NaN();
double const kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(FloatTest, EqualityOrderAndHash)
{
    EXPECT_FALSE(Double(kNaN).Equals(Double(kNaN)));
    // Comparing an object with itself rules out a shortcut by address: NaN is unequal even then.
    Double nan(kNaN);
    EXPECT_FALSE(nan.Equals(nan));
    // With NaN on either side the order is 0 although Equals is false, so a 0 from CompareTo does
    // not imply equality.
    EXPECT_EQ(0, nan.CompareTo(Double(1.0)));
    EXPECT_EQ(0, Double(1.0).CompareTo(nan));
    EXPECT_TRUE(Double(0.0).Equals(Double(-0.0)));
    // Equal values hash alike, the two zeros included.
    EXPECT_EQ(Double(0.0).GetHashCode(), Double(-0.0).GetHashCode());
    EXPECT_EQ(Single(0.0f).GetHashCode(), Single(-0.0f).GetHashCode());
    // A double hashes to the XOR of the two halves of its IEEE 754 bits, a
    // float to its bits; the expected values are the bit patterns.
    struct DoubleCase {
        double value;
        std::uint32_t hash;
    };
    // Of these, only 1e300 has a low half that is not zero, so it alone shows that both halves
    // count.
    DoubleCase const doubles[] = {
        {0.0, 0},
        {-0.0, 0},
        {1.25, 0x3FF40000u},                // 3FF4000000000000
        {-2.5, 0xC0040000u},                // C004000000000000
        {1e300, 0x7E37E43Cu ^ 0x8800759Cu}, // 7E37E43C8800759C
    };
    for (DoubleCase const& c : doubles) {
        // The cast turns patterns above 0x7FFFFFFF into the negative ints that the hash returns.
        // Hash must agree with the class itself.
        EXPECT_EQ(static_cast<int>(c.hash), Double(c.value).GetHashCode()) << c.value;
        EXPECT_EQ(static_cast<int>(c.hash), Hash::GetHashCode(c.value)) << c.value;
    }
    struct SingleCase {
        float value;
        std::uint32_t hash;
    };
    SingleCase const singles[] = {{0.0f, 0}, {-0.0f, 0}, {1.25f, 0x3FA00000u}, {-2.5f, 0xC0200000u}};
    for (SingleCase const& c : singles) {
        EXPECT_EQ(static_cast<int>(c.hash), Single(c.value).GetHashCode()) << c.value;
        EXPECT_EQ(static_cast<int>(c.hash), Hash::GetHashCode(c.value)) << c.value;
    }
    // Equality needs the same type, not just the same number. For order, a value of another type
    // gives 1 instead of an exception, though here both are 1.
    EXPECT_FALSE(Double(1.0).Equals(static_cast<ValueType const&>(Single(1.0f))));
    EXPECT_FALSE(Double(1.0).Equals(static_cast<Object const&>(Int32(1))));
    EXPECT_EQ(1, Double(1.0).CompareTo(static_cast<IComparable const&>(Single(1.0f))));
    EXPECT_EQ(-1, Double(1.0).CompareTo(static_cast<IComparable const&>(Double(2.0))));
    EXPECT_EQ(13, Double(0).GetTypeCode());
    EXPECT_EQ(12, Single(0).GetTypeCode());
}

TEST(FloatTest, Text)
{
    // NaN and the infinities are written the same whatever the format, even "X", which throws for
    // the finite value at the end of this test.
    for (char const* format : {"G", "X", "F2", "d"}) {
        EXPECT_STREQ("NaN", Double(kNaN).ToString(String(format)).c_str());
        EXPECT_STREQ("Infinity", Double(kInf).ToString(String(format)).c_str());
        EXPECT_STREQ("-Infinity", Double(-kInf).ToString(String(format)).c_str());
    }
    // The text is that of the float; its exact value is slightly more than 0.1, and those extra
    // digits must not appear.
    EXPECT_STREQ("0.1", Single(0.1f).ToString().c_str());
    EXPECT_STREQ("1.5", Double(1.5).ToString().c_str());
    EXPECT_STREQ("1E+20", Double(1e20).ToString().c_str());
    EXPECT_STREQ("0", Double(-0.0).ToString().c_str());
    EXPECT_STREQ("E3", Double(2.0).ToString(String("E3")).c_str());
    EXPECT_STREQ("0.##", Double(2.0).ToString(String("0.##")).c_str());
    EXPECT_THROW(Double(2.0).ToString(String("X")), FormatException);
}

TEST(FloatTest, Parse)
{
    // Leading blanks are skipped and reading stops at the first character that cannot belong to
    // the number.
    EXPECT_EQ(12.5, Double::Parse(String("  12.5abc")));
    // Too large a number becomes infinity for Double but is an overflow for Single, whose largest
    // finite value is about 3.4e38; Single refuses the word "Infinity" as well.
    EXPECT_EQ(kInf, Double::Parse(String("1e400")));
    EXPECT_EQ(kInf, Double::Parse(String("Infinity")));
    EXPECT_THROW(Single::Parse(String("Infinity")), OverflowException);
    EXPECT_THROW(Single::Parse(String("1e39")), OverflowException);
    EXPECT_TRUE(std::isnan(Single::Parse(String("nan"))));
    EXPECT_THROW(Double::Parse(Jvx::Ref<String>::Null()), ArgumentNullException);
    // Text that holds no number is an error, not zero.
    EXPECT_THROW(Double::Parse(String("abc")), FormatException);
    EXPECT_THROW(Double::Parse(String("")), FormatException);
    // A failed TryParse leaves the variable as it was, which the 4.0 makes visible.
    double d = 4.0;
    EXPECT_FALSE(Double::TryParse(String("abc"), d));
    EXPECT_EQ(4.0, d);
    // Hexadecimal text with a sign is accepted: 0x10 is 16.
    EXPECT_TRUE(Double::TryParse(String("-0x10"), d));
    EXPECT_EQ(-16.0, d);
}

TEST(FloatTest, NarrowingConversions)
{
    // Halves round upwards, as floor(x + 0.5) does: 2.5 gives 3, and -2.5 gives floor(-2.0), which
    // is -2.
    EXPECT_EQ(3, Double(2.5).ToInt32(None()));
    EXPECT_EQ(-2, Double(-2.5).ToInt32(None()));
    // The last value that fits may carry a fraction: .4 rounds down to 2147483647, while .6 would
    // round to one more.
    EXPECT_EQ(2147483647, Double(2147483647.4).ToInt32(None()));
    EXPECT_THROW(Double(2147483647.6).ToInt32(None()), OverflowException);
    // These three are 2^31, 2^63 and 2^64, each the first value beyond its target type and exactly
    // representable as a floating-point number.
    EXPECT_THROW(Single(2147483648.0f).ToInt32(None()), OverflowException);
    EXPECT_THROW(Double(9223372036854775808.0).ToInt64(None()), OverflowException);
    EXPECT_THROW(Double(18446744073709551616.0).ToUInt64(None()), OverflowException);
    // Here rounding does not rescue a value outside the range: -0.3 would round to 0 and 255.4 to
    // 255, yet both are refused. Inside the range, 254.6 rounds up to 255.
    EXPECT_THROW(Double(-0.3).ToByte(None()), OverflowException);
    EXPECT_EQ(255, Double(254.6).ToByte(None()));
    EXPECT_THROW(Double(255.4).ToByte(None()), OverflowException);
    EXPECT_EQ(65u, static_cast<unsigned>(Double(65.0).ToChar(None())));
    // 1114111 is 0x10FFFF, the last Unicode code point.
    EXPECT_EQ(1114111u, static_cast<unsigned>(Double(1114111.0).ToChar(None())));
    EXPECT_THROW(Double(1114111.6).ToChar(None()), OverflowException);
    // A finite double too large for a float is an error, but NaN passes through as NaN.
    EXPECT_THROW(Double(1e300).ToSingle(None()), OverflowException);
    EXPECT_TRUE(std::isnan(Double(kNaN).ToSingle(None())));
    // Only zero is false, with either sign; NaN is not zero and so is true.
    EXPECT_TRUE(Double(kNaN).ToBoolean(None()));
    EXPECT_FALSE(Double(-0.0).ToBoolean(None()));
    EXPECT_EQ(-128, Double(-127.6).ToSByte(None()));
    EXPECT_THROW(Double(-128.4).ToSByte(None()), OverflowException);
    EXPECT_EQ(2.5f, Single(2.5f).ToSingle(None()));
}

TEST(FloatTest, NaNNeverConvertsToAnInteger)
{
    // NaN compares false with both bounds, so a check for "below the minimum or above the maximum"
    // would let it through. Each target type is therefore tried on its own.
    Double nan(kNaN);
    EXPECT_THROW(nan.ToByte(None()), OverflowException);
    EXPECT_THROW(nan.ToSByte(None()), OverflowException);
    EXPECT_THROW(nan.ToInt16(None()), OverflowException);
    EXPECT_THROW(nan.ToUInt16(None()), OverflowException);
    EXPECT_THROW(nan.ToInt32(None()), OverflowException);
    EXPECT_THROW(nan.ToUInt32(None()), OverflowException);
    EXPECT_THROW(nan.ToInt64(None()), OverflowException);
    EXPECT_THROW(nan.ToUInt64(None()), OverflowException);
    EXPECT_THROW(nan.ToChar(None()), OverflowException);
    EXPECT_THROW(nan.ToDateTime(None()), OverflowException);
    EXPECT_THROW(Single(std::numeric_limits<float>::quiet_NaN()).ToInt32(None()), OverflowException);
}

TEST(FloatTest, ToDateTime)
{
    // The number is taken as a count of ticks and rounded like the integers, 2.5 to 3.
    EXPECT_EQ(3, Double(2.5).ToDateTime(None()).Ticks());
    EXPECT_THROW(Double(-1.0).ToDateTime(None()), OverflowException);
    // -0.7 rounds to -1 and is refused as an argument out of range, while -1.0 itself is reported
    // as an overflow.
    EXPECT_THROW(Double(-0.7).ToDateTime(None()), ArgumentOutOfRangeException);
    // 4e18 would fit in a signed 64-bit integer; the limit here is the range of dates.
    EXPECT_THROW(Double(4e18).ToDateTime(None()), OverflowException);
}

TEST(FloatTest, Arithmetic)
{
    Double d(1.0);
    // Division by zero throws, negative zero included, and leaves d unchanged. A NaN divisor does
    // not throw and makes the result NaN.
    EXPECT_THROW(d /= Double(-0.0), DivideByZeroException);
    EXPECT_EQ(1.0, static_cast<double>(d));
    d /= Double(kNaN);
    EXPECT_TRUE(std::isnan(static_cast<double>(d)));
    Double big(1e300);
    // Overflow in a product gives infinity, unlike the overflow of a conversion, which throws.
    big *= Double(1e300);
    EXPECT_EQ(kInf, static_cast<double>(big));
    Double e(1.0);
    Double old = e++;
    EXPECT_EQ(1.0, static_cast<double>(old));
    EXPECT_EQ(2.0, static_cast<double>(e));
    EXPECT_TRUE(Single::IsNaN(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(Single::IsPositiveInfinity(std::numeric_limits<float>::infinity()));
    EXPECT_TRUE(Single::IsInfinity(-std::numeric_limits<float>::infinity()));
    // The largest finite float must not count as infinite.
    EXPECT_FALSE(Single::IsInfinity(3.4028234663852886e38f));
}

TEST(BooleanTest, Parse)
{
    for (char const* text : {"True", "true", "TRUE", "tRuE", "  true  ", " True"}) {
        EXPECT_TRUE(Boolean::Parse(String(text))) << text;
    }
    EXPECT_FALSE(Boolean::Parse(String("False")));
    EXPECT_FALSE(Boolean::Parse(String("  false ")));
    // Only spaces are trimmed: a tab or a newline around the word is an error, and so are digits.
    for (char const* text : {"", "   ", "1", "0", "yes", "\ttrue", "true\n"}) {
        EXPECT_THROW(Boolean::Parse(String(text)), FormatException) << text;
    }
    EXPECT_THROW(Boolean::Parse(Jvx::Ref<String>::Null()), ArgumentNullException);
    // Starts as true so that a failed parse that reset it would be noticed.
    bool b = true;
    EXPECT_FALSE(Boolean::TryParse(String("maybe"), b));
    EXPECT_TRUE(b);
    // A null text makes TryParse answer false, whereas Parse throws.
    EXPECT_FALSE(Boolean::TryParse(Jvx::Ref<String>::Null(), b));
    Boolean boxed(false);
    EXPECT_TRUE(Boolean::TryParse(String("TRUE"), boxed));
    EXPECT_TRUE(static_cast<bool>(boxed));
}

TEST(BooleanTest, ValueContract)
{
    Boolean t(true), f(false);
    // The character forms are the digits '1' and '0', not the numbers 1 and 0.
    EXPECT_EQ(0x31u, static_cast<unsigned>(t.ToChar(None())));
    EXPECT_EQ(0x30u, static_cast<unsigned>(f.ToChar(None())));
    EXPECT_EQ(1, t.ToInt32(None()));
    EXPECT_EQ(1.0, t.ToDouble(None()));
    // True and false map to the two ends of the range of dates.
    EXPECT_EQ(DateTime::MaxTicks, t.ToDateTime(None()).Ticks());
    EXPECT_EQ(0, f.ToDateTime(None()).Ticks());
    EXPECT_STREQ("True", t.ToString().c_str());
    EXPECT_STREQ("False", f.ToString(None()).c_str());
    EXPECT_EQ(1, t.GetHashCode());
    EXPECT_EQ(1, t.CompareTo(f));
    EXPECT_EQ(-1, f.CompareTo(t));
    EXPECT_EQ(1, t.CompareTo(static_cast<IComparable const&>(Int32(1))));
    EXPECT_FALSE(t.Equals(static_cast<Object const&>(Int32(1))));
    EXPECT_TRUE(t.Equals(static_cast<Object const&>(Boolean(true))));
    EXPECT_EQ(2, t.GetTypeCode());
    Boolean x;
    // Any such number is stored as plain true, so 5 compares equal to true.
    x = 5;
    EXPECT_TRUE(x == true);
    EXPECT_TRUE(x != f);
    // Each call must return the same String object, so callers may keep its address.
    EXPECT_EQ(&Boolean::TrueString(), &Boolean::TrueString());
}

TEST(CharTest, Classes)
{
    struct Case {
        unsigned cp;
        // Lower and upper are both true for characters without ASCII case: '1' and even 0xDF pass
        // both tests. Only 'A' fails the first and only 'a' the second.
        bool lower, upper, white, control, symbol;
    } const cases[] = {
        {0x61, true, false, false, false, false},  {0x41, false, true, false, false, false},
        {0x31, true, true, false, false, false},   {0x21, true, true, false, false, false},
        {0xDF, true, true, false, false, false},   {0x09, true, true, true, true, false},
        {0x0A, true, true, true, true, false},     {0x0D, true, true, true, true, false},
        {0x20, true, true, true, false, false},    {0xA0, true, true, false, false, false},
        {0x85, true, true, false, false, false},   {0x00, true, true, false, true, false},
        {0x1F, true, true, false, true, false},    {0x7F, true, true, false, true, false},
        {0x2B, true, true, false, false, true},     {0x9C, true, true, false, false, true},
        {0x3D, true, true, false, false, false},    {0x26, true, true, false, false, false},
        {0xA3, true, true, false, false, false},
        // Above U+00FF the C classes answer false without reading their table.
        {0x2009, true, true, false, false, false}, {0x10FFFF, true, true, false, false, false},
        {0xFFFFFFFF, true, true, false, false, false},
    };
    for (auto const& c : cases) {
        char32 const ch(c.cp);
        EXPECT_EQ(c.lower, Char::IsLower(ch)) << std::hex << c.cp;
        EXPECT_EQ(c.upper, Char::IsUpper(ch)) << std::hex << c.cp;
        EXPECT_EQ(c.white, Char::IsWhiteSpace(ch)) << std::hex << c.cp;
        // Separators are expected to match the white-space column exactly, so control characters
        // such as tab count while 0xA0 does not.
        EXPECT_EQ(c.white, Char::IsSeparator(ch)) << std::hex << c.cp;
        EXPECT_EQ(c.control, Char::IsControl(ch)) << std::hex << c.cp;
        EXPECT_EQ(c.symbol, Char::IsSymbol(ch)) << std::hex << c.cp;
    }
    EXPECT_TRUE(Char::IsLetter(0x41u));
    EXPECT_TRUE(Char::IsLetter(0xE9u));
    EXPECT_TRUE(Char::IsLetter(0x4E2Du));
    // U+02B0 is a modifier letter and does not count, unlike the ideograph U+4E2D above.
    EXPECT_FALSE(Char::IsLetter(0x2B0u));
    // A decimal digit of another script counts, but superscript two does not.
    EXPECT_TRUE(Char::IsDigit(0x660u));
    EXPECT_FALSE(Char::IsDigit(0xB2u));
    EXPECT_TRUE(Char::IsPunctuation(0x2Du));
    EXPECT_FALSE(Char::IsPunctuation(0x2Bu));
    EXPECT_TRUE(Char::IsLetterOrDigit(0x39u));
    EXPECT_EQ(0x61u, static_cast<unsigned>(Char::ToLower(0x41u)));
    // Case mapping covers ASCII only: U+00C9 has a small form, U+00E9, and still comes back
    // unchanged.
    for (unsigned cp : {0xC9u, 0x130u, 0x4E2Du}) {
        EXPECT_EQ(cp, static_cast<unsigned>(Char::ToLower(cp)));
    }
    EXPECT_EQ(0x41u, static_cast<unsigned>(Char::ToUpper(0x61u)));
    EXPECT_EQ(0xE9u, static_cast<unsigned>(Char::ToUpper(0xE9u)));
}

TEST(CharTest, StringIndexForms)
{
    String const s("a1 ");
    EXPECT_TRUE(Char::IsLetter(s, 0));
    EXPECT_TRUE(Char::IsDigit(s, 1));
    EXPECT_TRUE(Char::IsWhiteSpace(s, 2));
    // The valid indexes are 0 to 2; the length itself is already outside.
    EXPECT_THROW(Char::IsLetter(s, 3), ArgumentOutOfRangeException);
    EXPECT_THROW(Char::IsLetter(s, -1), ArgumentOutOfRangeException);
    EXPECT_THROW(Char::IsLetter(Jvx::Ref<String>::Null(), 0), ArgumentNullException);
}

TEST(CharTest, ValueContract)
{
    // The two bytes are the UTF-8 form of one character, so Parse counts characters and not bytes.
    EXPECT_EQ(0xE9u, static_cast<unsigned>(Char::Parse(String("\xC3\xA9"))));
    EXPECT_THROW(Char::Parse(String("ab")), FormatException);
    EXPECT_THROW(Char::Parse(String("")), FormatException);
    EXPECT_EQ(255, Char(0xFFu).ToByte(None()));
    EXPECT_THROW(Char(0x100u).ToByte(None()), OverflowException);
    EXPECT_EQ(127, Char(0x7Fu).ToSByte(None()));
    EXPECT_THROW(Char(0x80u).ToSByte(None()), OverflowException);
    // The 16-bit conversions keep the low half instead of throwing as the 8-bit ones do: 0x1F600
    // becomes 0xF600, which is 62976, or -2560 when signed.
    EXPECT_EQ(-2560, Char(0x1F600u).ToInt16(None()));
    EXPECT_EQ(0xF600, Char(0x1F600u).ToUInt16(None()));
    EXPECT_THROW(Char(0x41u).ToBoolean(None()), InvalidCastException);
    EXPECT_STREQ("", Char(0u).ToString().c_str());
    // A surrogate has no UTF-8 form and gives empty text.
    EXPECT_STREQ("", Char(0xD800u).ToString().c_str());
    String const smile = Char(0x1F600u).ToString();
    // Length counts the character once although it takes four bytes.
    EXPECT_EQ(1, smile.Length());
    EXPECT_STREQ("\xF0\x9F\x98\x80", smile.c_str());
    EXPECT_EQ(0x41, Char(0x41u).GetHashCode());
    EXPECT_EQ(-1, Char(0x41u).CompareTo(Char(0x42u)));
    // The numbers are equal, but another type still gives 1.
    EXPECT_EQ(1, Char(0x41u).CompareTo(static_cast<IComparable const&>(Int32(0x41))));
    EXPECT_TRUE(Char(0x41u).Equals(static_cast<Object const&>(Char(0x41u))));
    EXPECT_FALSE(Char(0x41u).Equals(static_cast<Object const&>(Int32(0x41))));
    EXPECT_EQ(65, Char(0x41u).ToDateTime(None()).Ticks());
    EXPECT_EQ(3, Char(0x41u).GetTypeCode());
}

}  // namespace FloatBoolCharTestCases
}  // namespace
