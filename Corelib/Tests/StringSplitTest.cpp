/*
 * Checks taking a String apart and putting one together: Split, Join, Concat, the append operators
 * and the enumerators. Two helpers convert between library arrays and standard vectors, so that a
 * whole result is compared at once. The Split and floating-point cases are tables walked by a
 * loop, and the others are written out one by one. The appending cases rest on overload choice, as
 * the C++ type of the right operand decides whether it is written as a number or as a character.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/Collections/Generic/List.hpp"
#include "Core/System/InvalidOperationException.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/String.hpp"
#include "ThrowsExactly.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StringSplitTestCases {

using namespace Jvx::System;

namespace {

// Copies the parts into a vector, so one comparison covers their number, order and content, and a
// failure prints both lists.
std::vector<std::string> Texts(Jvx::Up<Array<String, 1>> const& parts)
{
    std::vector<std::string> texts;
    for (int i = 0; i < parts->Count(); ++i) {
        texts.emplace_back((*parts)[i].c_str());
    }
    return texts;
}

// Builds the array form that Join takes. The size is fixed at construction, so the elements are
// assigned and not appended.
Array<String, 1> Strings(std::vector<char const*> const& texts)
{
    Array<String, 1> array(static_cast<int>(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        array[static_cast<int>(i)] = String(texts[i]);
    }
    return array;
}

} // namespace

// Without the skip option, empty segments are kept at the start and in the middle but not at the
// end: ",a" gives an empty segment and a, while "a,b," gives just a and b. For the same reason
// ",," gives two empty segments and not three.
TEST(StringSplitTest, Segments)
{
    using V = std::vector<std::string>;
    Array<char32, 1> comma(1);
    comma[0] = char32(',');
    Array<char32, 1> const noSeparators;
    Array<char32, 1> twoSeparators(2);
    twoSeparators[0] = char32(';');
    // This separator takes three bytes in UTF-8 (E4 B8 AD), so its row shows that text is split at
    // code points and not at bytes.
    twoSeparators[1] = char32(0x4E2D);
    StringSplitOptions const skip(StringSplitOptions::SkipEmptyEntries);
    struct Case {
        char const* text;
        // A pointer lets several rows share one array; the arrays are declared before the table
        // and so outlive it.
        Array<char32, 1> const* separators;
        int count;
        StringSplitOptions options;
        V expected;
    };
    // The largest int works as no limit on the number of segments.
    int const all = 2147483647;
    // When the count is reached, the last segment takes the rest with its separators: "a,b,c" with
    // 2 gives a and "b,c", and "a,b," with 2 keeps the final comma. Skipped empty segments do not
    // use up the count, so ",,a,b" with 2 still gives a and b. A count of 0 gives nothing. The
    // empty text gives one empty segment with count 1, but none without a limit. With no
    // separators the text stays whole.
    Case const cases[] = {
        {"a,b,c", &comma, all, {}, {"a", "b", "c"}},
        {"a,,b", &comma, all, {}, {"a", "", "b"}},
        {"a,b,", &comma, all, {}, {"a", "b"}},
        {",a", &comma, all, {}, {"", "a"}},
        {"", &comma, all, {}, {}},
        {"", &comma, 1, {}, {""}},
        {",,a,,b,,", &comma, all, skip, {"a", "b"}},
        {",,", &comma, all, skip, {}},
        {",,", &comma, all, {}, {"", ""}},
        {"a,b,c", &comma, 2, {}, {"a", "b,c"}},
        {"a,b,c", &comma, 1, {}, {"a,b,c"}},
        {"a,b,c", &comma, 0, {}, {}},
        {"a,b,", &comma, 2, {}, {"a", "b,"}},
        {",,a,b", &comma, 2, skip, {"a", "b"}},
        {"a,b", &noSeparators, all, {}, {"a,b"}},
        {"", &noSeparators, all, {}, {}},
        {"x;y\xE4\xB8\xADz", &twoSeparators, all, {}, {"x", "y", "z"}},
        {"\xC3\xA9,\xC3\xA9", &comma, all, StringSplitOptions(7), {"\xC3\xA9", "\xC3\xA9"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " count " + std::to_string(c.count));
        EXPECT_EQ(c.expected, Texts(String(c.text).Split(*c.separators, c.count, c.options)));
    }
    EXPECT_EQ((V{"a", "b", "c"}), Texts(String("a,b,c").Split(char32(','))));
    EXPECT_EQ((V{"a", "b"}), Texts(String(",a,,b").Split(char32(','), skip)));
    EXPECT_EQ((V{"a", "b,c"}), Texts(String("a,b,c").Split(comma, 2)));
    EXPECT_EQ((V{"a", "b"}), Texts(String("a,,b").Split(comma, skip)));
    // A count of 0 is valid and gives an empty result; below that it is an error.
    EXPECT_THROWS_EXACTLY(String("a,b").Split(comma, -1), ArgumentOutOfRangeException);
}

// The optional numbers are a start index and a number of elements: from 1, two elements of a, b, c
// give b-c.
TEST(StringSplitTest, Join)
{
    Array<String, 1> const abc = Strings({"a", "b", "c"});
    String const dash("-");
    EXPECT_STREQ("a-b-c", String::Join(dash, abc).c_str());
    EXPECT_STREQ("b-c", String::Join(dash, abc, 1, 2).c_str());
    EXPECT_STREQ("", String::Join(dash, abc, 1, 0).c_str());
    // A negative count is treated like 0 and gives an empty text, whereas a negative start is
    // refused below.
    EXPECT_STREQ("", String::Join(dash, abc, 1, -5).c_str());
    // Two elements from index 2 would need four in the array, and there are three.
    EXPECT_THROWS_EXACTLY(String::Join(dash, abc, 2, 2), ArgumentOutOfRangeException);
    EXPECT_THROWS_EXACTLY(String::Join(dash, abc, -1, 2), ArgumentOutOfRangeException);
    // The sum of 1 and 2147483647 does not fit an int, and the call still has to be refused as out
    // of range.
    EXPECT_THROWS_EXACTLY(String::Join(dash, abc, 1, 2147483647), ArgumentOutOfRangeException);

    String const plain[] = {String("x"), String("y"), String("z")};
    EXPECT_STREQ("x, y, z", String::Join(String(", "), plain, 3).c_str());
    // In the pointer form the array size comes first, then start and count: of three elements,
    // take one from index 1.
    EXPECT_STREQ("y", String::Join(dash, plain, 3, 1, 1).c_str());
    EXPECT_THROWS_EXACTLY(String::Join(dash, plain, 3, 2, 2), ArgumentOutOfRangeException);
    // A negative start would read before the first element.
    EXPECT_THROWS_EXACTLY(String::Join(dash, plain, 3, -1, 2), ArgumentOutOfRangeException);
    EXPECT_THROWS_EXACTLY(String::Join(dash, plain, 3, 2, 2147483647), ArgumentOutOfRangeException);
    // The cast selects the pointer form. The null is refused even though there are no elements to
    // read.
    EXPECT_THROW(String::Join(dash, static_cast<String const*>(nullptr), 0), ArgumentNullException);
}

TEST(StringSplitTest, ConcatenationAndAppending)
{
    EXPECT_STREQ("abc", String::Concat(String("a"), String("b"), String("c")).c_str());
    EXPECT_STREQ("abcd", String::Concat(String("a"), String("b"), String("c"), String("d")).c_str());
    // Declared as Object, so that the forms taking objects are called and not those taking String.
    // Binding to a const reference keeps the temporaries alive to the end of the test.
    Object const& one = String("1");
    Object const& two = String("2");
    EXPECT_STREQ("12", String::Concat(one, two).c_str());
    EXPECT_STREQ("1", String::Concat(one).c_str());
    EXPECT_STREQ("1212", String::Concat(one, two, one, two).c_str());
    Collections::Generic::List<String> list;
    // A list is an Object too: the enumerable form is chosen by its type.
    auto const& values = static_cast<Collections::Generic::IEnumerable<String> const&>(list);
    EXPECT_STREQ("", String::Concat(values).c_str());
    list.Add(String("p"));
    list.Add(String("q"));
    EXPECT_STREQ("pq", String::Concat(values).c_str());

    String const x("x");
    // An int is written as its digits; 42 does not become the character with that code. The signed
    // and unsigned char below count as numbers too, while plain char further down is a character.
    EXPECT_STREQ("x42", (x + 42).c_str());
    EXPECT_STREQ("x-7", (x + static_cast<signed char>(-7)).c_str());
    EXPECT_STREQ("x255", (x + static_cast<unsigned char>(255)).c_str());
    EXPECT_STREQ("x4294967295", (x + 4294967295u).c_str());
    // Written as a subtraction because 9223372036854775808 without its sign does not fit a long
    // long.
    EXPECT_STREQ("x-9223372036854775808", (x + static_cast<long long>(-9223372036854775807LL - 1)).c_str());
    EXPECT_STREQ("x18446744073709551615", (x + 18446744073709551615ull).c_str());
    EXPECT_STREQ("x5000000000", (x + 5000000000L).c_str()); // long is written in full
    EXPECT_EQ(2, (x + char32(0xE9)).Length());
    EXPECT_EQ(2, (x + U'\u00E9').Length());
    EXPECT_STREQ("xA", (x + 'A').c_str());
    EXPECT_STREQ("xy", (x + String("y")).c_str());

    String s("a");
    String const* before = &s;
    s += String("b");
    EXPECT_EQ(before, &s);
    EXPECT_STREQ("ab", s.c_str());
    // Mixes the accepted operand types in one text. The result has seven code points, although
    // three of its characters come from a wide character, a multi-byte literal and an Object.
    s += 'A';
    s += char32(0x4E2D);
    s += U'!';
    s += "\xC3\xA9";
    s += static_cast<Object const&>(String("z"));
    EXPECT_STREQ("abA\xE4\xB8\xAD!\xC3\xA9z", s.c_str());
    EXPECT_EQ(7, s.Length());
    // 0xC3 is only the first byte of a two-byte UTF-8 sequence.
    s += static_cast<char>(0xC3); // no code point: nothing appended
    EXPECT_EQ(7, s.Length());
    // The failed append must leave the text as it was, which the length below confirms.
    EXPECT_THROW(s += static_cast<char const*>(nullptr), ArgumentNullException);
    EXPECT_EQ(7, s.Length());
}

// Floating values are appended as Single and Double write themselves: format G
// with 7 (float) or 15 (double) significant digits, E and a two-digit or wider
// exponent for large and small magnitudes, names for NaN and the infinities,
// negative zero as 0.
TEST(StringSplitTest, FloatingValuesAppended)
{
    float const fInf = std::numeric_limits<float>::infinity();
    double const dInf = std::numeric_limits<double>::infinity();
    String const x("x");

    struct FloatCase {
        float value;
        char const* text;
    };
    // 16777216 has eight digits, one too many for a float, so it is rounded to 1.677722 and gets
    // an exponent. The sign is dropped for zero and NaN but kept for infinity.
    FloatCase const floats[] = {
        {1.5f, "x1.5"},
        {-1.5f, "x-1.5"},
        {0.0f, "x0"},
        {-0.0f, "x0"},
        {0.1f, "x0.1"}, // 7 digits of the widened value
        {1.0f / 3.0f, "x0.3333333"},
        {16777216.0f, "x1.677722E+07"},
        {1e20f, "x1E+20"},
        {1e-5f, "x1E-05"},
        {3.4028234663852886e38f, "x3.402823E+38"},
        {-3.4028234663852886e38f, "x-3.402823E+38"},
        {std::numeric_limits<float>::denorm_min(), "x1.401298E-45"},
        {std::numeric_limits<float>::quiet_NaN(), "xNaN"},
        {-std::numeric_limits<float>::quiet_NaN(), "xNaN"},
        {fInf, "xInfinity"},
        {-fInf, "x-Infinity"},
    };
    for (FloatCase const& c : floats) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(c.text, (x + c.value).c_str());
    }

    struct DoubleCase {
        double value;
        char const* text;
    };
    // The switch to an exponent lies between 100000000000000, which has 15 digits and is written
    // out, and 1E+15, which would need 16. For small values it lies between 0.0001 and 1E-05.
    DoubleCase const doubles[] = {
        {1.5, "x1.5"},
        {-2.25, "x-2.25"},
        {0.0, "x0"},
        {-0.0, "x0"},
        {0.1, "x0.1"},
        {static_cast<double>(0.1f), "x0.100000001490116"}, // the double form keeps 15 digits
        {1.0 / 3.0, "x0.333333333333333"},
        {100000000000000.0, "x100000000000000"},
        {1e15, "x1E+15"},
        {1e20, "x1E+20"},
        {-1e100, "x-1E+100"},
        {1e-5, "x1E-05"},
        {0.0001, "x0.0001"},
        {1.7976931348623157e308, "x1.79769313486232E+308"},
        {std::numeric_limits<double>::denorm_min(), "x4.94065645841247E-324"},
        {std::numeric_limits<double>::quiet_NaN(), "xNaN"},
        {dInf, "xInfinity"},
        {-dInf, "x-Infinity"},
    };
    for (DoubleCase const& c : doubles) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(c.text, (x + c.value).c_str());
    }

    EXPECT_STREQ("x", x.c_str()); // the left operand is not changed
    EXPECT_STREQ("2.5", (String() + 2.5).c_str());
    // A null left operand is an error here and not an empty text; the float and double operators
    // are checked separately.
    EXPECT_THROWS_EXACTLY(Jvx::Ref<String>::Null() + 1.5, ArgumentNullException);
    EXPECT_THROWS_EXACTLY(Jvx::Ref<String>::Null() + 1.5f, ArgumentNullException);
}

TEST(StringSplitTest, Enumerators)
{
    String const ab("ab");
    auto e = ab.GetEnumerator();
    // Before the first MoveNext there is no current character, so reading one throws. The same
    // holds after the end, as checked below.
    EXPECT_THROW(e->Current(), InvalidOperationException);
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ('a', static_cast<unsigned>(e->Current()));
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ('b', static_cast<unsigned>(e->Current()));
    EXPECT_FALSE(e->MoveNext());
    EXPECT_THROW(e->Current(), InvalidOperationException);
    // Asking again at the end stays false and does not start over.
    EXPECT_FALSE(e->MoveNext());
    // Reset goes back to before the first character, so MoveNext is needed again before Current.
    e->Reset();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ('a', static_cast<unsigned>(e->Current()));
    EXPECT_FALSE(String().GetEnumerator()->MoveNext());

    // Runs from the last character to the first, with the same protocol of MoveNext before
    // Current.
    auto r = ab.GetReverseEnumerator();
    ASSERT_TRUE(r->MoveNext());
    EXPECT_EQ('b', static_cast<unsigned>(r->Current()));
    ASSERT_TRUE(r->MoveNext());
    EXPECT_EQ('a', static_cast<unsigned>(r->Current()));
    EXPECT_FALSE(r->MoveNext());

    String::Enumerator first(ab);
    String::Enumerator second(ab);
    // Has the same text as ab but is a separate object, which is what the comparison below turns
    // on.
    String const same("ab");
    String::Enumerator other(same);
    // All three enumerators are moved to the same position, so a difference between them can come
    // only from the String they walk: equal text in another object is not enough.
    first.MoveNext();
    second.MoveNext();
    other.MoveNext();
    EXPECT_TRUE(first.Equals(second));
    EXPECT_FALSE(first.Equals(other));
}

}  // namespace StringSplitTestCases
}  // namespace
