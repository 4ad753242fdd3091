/*
 * Checks searching, prefix and suffix tests, and the edits that return a changed copy of a String.
 * Most cases sit in tables whose rows hold a label, a call and the expected result, with a marker
 * value for calls that must throw. Positions and lengths count code points, not UTF-8 bytes. The
 * rows concentrate on the borders: a start at the length or just past it, negative arguments,
 * counts near the int limit, and empty texts or sets.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/String.hpp"
#include "ThrowsExactly.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StringSearchTestCases {

using namespace Jvx::System;

namespace {

// Turns a literal into the array form that the IndexOfAny and Trim calls take, one element for
// each code point. An empty literal gives an array of size 0.
Array<char32, 1> Set(std::u32string const& members)
{
    Array<char32, 1> set(static_cast<int>(members.size()));
    for (std::size_t i = 0; i < members.size(); ++i) {
        set[static_cast<int>(i)] = char32(members[i]);
    }
    return set;
}

// The call is stored and not run while the table is built. It runs later inside the loop, where
// its label is in the trace and an exception can be checked.
struct IndexCase {
    char const* what;
    std::function<int()> run;
    int expected; // kRange: ArgumentOutOfRangeException
};

// A search returns -1 or an index from 0 up, so -100 cannot be confused with a real result.
constexpr int kRange = -100;

} // namespace

// Both directions take a start and a count that describe a forward window. LastIndexOf with start
// 1 therefore looks at 1 up to the end and finds the a at 3; it does not walk back from 1.
TEST(StringSearchTest, Indexes)
{
    // The letters repeat so that first and last matches differ: a is at 0 and 3, b at 1 and 4, c
    // at 2 and 5.
    String const s("abcabc");
    // Searching for the empty text gives 0 in abc, but -1 in this empty string. From the end of
    // abcabc it gives 5, the last index, not the length 6.
    String const empty;
    // The order of the set does not matter: x is absent and c is listed before b, yet the result
    // is 1, where b stands, because the earliest position in the text wins.
    char32 const xcb[] = {char32('x'), char32('c'), char32('b')};
    Array<char32, 1> const ab = Set(U"ab");
    // With no members the answer is -1, and that comes before the range check: LastIndexOfAny from
    // 7 gives -1 with this set but throws with the set a, b.
    Array<char32, 1> const none;
    // A start equal to the length, 6, is a valid empty window and gives -1; 7 is out of range. A
    // window must fit whole: 4 with count 3 ends at 7 and throws. Start 1 with count 2147483647
    // must throw too, although the sum does not fit an int. A text search also accepts -1 as the
    // whole string, where a search for a single code point refuses it. In the multi-byte row, a
    // follows characters of two and three bytes, so it sits at byte 5 but at index 2.
    IndexCase const cases[] = {
        {"IndexOf c", [&] { return s.IndexOf(char32('c')); }, 2},
        {"IndexOf c from 3", [&] { return s.IndexOf(char32('c'), 3); }, 5},
        {"IndexOf c from 6", [&] { return s.IndexOf(char32('c'), 6); }, -1},
        {"IndexOf c from 7", [&] { return s.IndexOf(char32('c'), 7); }, kRange},
        {"IndexOf c from -1", [&] { return s.IndexOf(char32('c'), -1); }, kRange},
        {"IndexOf c in 0..1", [&] { return s.IndexOf(char32('c'), 0, 2); }, -1},
        {"IndexOf c in 4..6", [&] { return s.IndexOf(char32('c'), 4, 3); }, kRange},
        {"IndexOf c, huge count", [&] { return s.IndexOf(char32('c'), 1, 2147483647); }, kRange},
        {"LastIndexOf a", [&] { return s.LastIndexOf(char32('a')); }, 3},
        {"LastIndexOf a from 1", [&] { return s.LastIndexOf(char32('a'), 1); }, 3},
        {"LastIndexOf a in 0..2", [&] { return s.LastIndexOf(char32('a'), 0, 3); }, 0},
        {"LastIndexOf a in nothing", [&] { return s.LastIndexOf(char32('a'), 0, 0); }, -1},
        {"LastIndexOf a from 7", [&] { return s.LastIndexOf(char32('a'), 7); }, kRange},
        {"LastIndexOf a, huge count", [&] { return s.LastIndexOf(char32('a'), 1, 2147483647); }, kRange},
        {"LastIndexOf bc", [&] { return s.LastIndexOf(String("bc")); }, 4},
        {"LastIndexOf bc in 0..2", [&] { return s.LastIndexOf(String("bc"), 0, 3); }, 1},
        {"LastIndexOf bc in 0..0", [&] { return s.LastIndexOf(String("bc"), 0, 1); }, -1},
        {"LastIndexOf empty", [&] { return s.LastIndexOf(String("")); }, 5},
        {"IndexOf empty", [&] { return String("abc").IndexOf(String("")); }, 0},
        {"IndexOf empty in empty", [&] { return empty.IndexOf(String("")); }, -1},
        {"IndexOf ca in 1..2", [&] { return s.IndexOf(String("ca"), 1, 2); }, 2},
        {"IndexOf ca in 3..5", [&] { return s.IndexOf(String("ca"), 3, 3); }, -1},
        {"IndexOf bc from 2", [&] { return s.IndexOf(String("bc"), 2); }, 4},
        {"IndexOf bc from -1 (whole)", [&] { return s.IndexOf(String("bc"), -1); }, 1},
        {"IndexOf bc from -2", [&] { return s.IndexOf(String("bc"), -2); }, kRange},
        {"IndexOf bc from 7", [&] { return s.IndexOf(String("bc"), 7); }, kRange},
        {"IndexOf bc, window past the end", [&] { return s.IndexOf(String("bc"), 5, 2); }, kRange},
        {"IndexOfAny x c b", [&] { return s.IndexOfAny(xcb, 3); }, 1},
        {"IndexOfAny x c b from 2", [&] { return s.IndexOfAny(xcb, 3, 2); }, 2},
        {"IndexOfAny x c b from 6", [&] { return s.IndexOfAny(xcb, 3, 6); }, -1},
        {"IndexOfAny of no members", [&] { return s.IndexOfAny(xcb, 0); }, -1},
        {"IndexOfAny x c b in 3..3", [&] { return s.IndexOfAny(xcb, 3, 3, 1); }, -1},
        {"IndexOfAny array a b", [&] { return s.IndexOfAny(ab); }, 0},
        {"IndexOfAny array a b from 2", [&] { return s.IndexOfAny(ab, 2); }, 3},
        {"IndexOfAny array a b from 7", [&] { return s.IndexOfAny(ab, 7); }, kRange},
        {"IndexOfAny array a b in 2..2", [&] { return s.IndexOfAny(ab, 2, 1); }, -1},
        {"IndexOfAny empty array", [&] { return s.IndexOfAny(none); }, -1},
        {"LastIndexOfAny a b", [&] { return s.LastIndexOfAny(ab); }, 4},
        {"LastIndexOfAny a b in 0..2", [&] { return s.LastIndexOfAny(ab, 0, 3); }, 1},
        {"LastIndexOfAny a b from 5", [&] { return s.LastIndexOfAny(ab, 5); }, -1},
        {"LastIndexOfAny a b from 7", [&] { return s.LastIndexOfAny(ab, 7); }, kRange},
        {"LastIndexOfAny empty array", [&] { return s.LastIndexOfAny(none); }, -1},
        {"LastIndexOfAny empty array from 7", [&] { return s.LastIndexOfAny(none, 7); }, -1},
        {"IndexOf past multi-byte code points", [] { return String("\xC3\xA9\xE4\xB8\xAD" "a").IndexOf(char32('a')); }, 2},
        {"IndexOf a multi-byte text", [] { return String("xx\xE4\xB8\xADy").IndexOf(String("\xE4\xB8\xADy")); }, 2},
    };
    // The label is put in the trace before the call, so a failing row can be told from its
    // neighbours.
    for (IndexCase const& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.expected == kRange) {
            EXPECT_THROWS_EXACTLY(c.run(), ArgumentOutOfRangeException);
        } else {
            EXPECT_EQ(c.expected, c.run());
        }
    }
    // A null set is an error even when its size and the window are zero, whereas a real pointer
    // with size 0 simply finds nothing.
    EXPECT_THROW(s.IndexOfAny(nullptr, 1), ArgumentNullException);
    EXPECT_THROW(s.IndexOfAny(nullptr, 0, 0, 0), ArgumentNullException);
}

TEST(StringSearchTest, PrefixesAndSuffixes)
{
    String const abc("abc");
    String const empty;
    EXPECT_TRUE(abc.StartsWith(String("")));
    // An empty string does not start with the empty text, yet below it does end with it. The two
    // methods cannot share one rule for empty input.
    EXPECT_FALSE(empty.StartsWith(String("")));
    EXPECT_TRUE(abc.EndsWith(String("")));
    EXPECT_TRUE(empty.EndsWith(String("")));
    EXPECT_TRUE(abc.StartsWith(String("ab")));
    // A prefix longer than the text is a plain mismatch, not an error.
    EXPECT_FALSE(abc.StartsWith(String("abcd")));
    EXPECT_FALSE(String("xab").StartsWith(String("ab")));
    // The second argument turns on the comparison without case; left out, case counts, as the next
    // check shows.
    EXPECT_TRUE(abc.StartsWith(String("AB"), true));
    EXPECT_FALSE(abc.StartsWith(String("AB")));
    EXPECT_TRUE(abc.EndsWith(String("BC"), true));
    EXPECT_TRUE(String("\xC3\x89t\xC3\xA9").EndsWith(String("T\xC3\x89"), true)); // Unicode lower case
    EXPECT_TRUE(abc.StartsWith(char32('A'), true));
    EXPECT_FALSE(abc.StartsWith(char32('A')));
    // There is no first character to compare, so the answer is false with or without case.
    EXPECT_FALSE(empty.StartsWith(char32('a')));
    EXPECT_FALSE(empty.StartsWith(char32('a'), true));
    EXPECT_TRUE(abc.EndsWith(char32('C'), true));
    EXPECT_FALSE(abc.EndsWith(char32('C')));
    EXPECT_FALSE(empty.EndsWith(char32('c')));
    // Only A to Z fold for a single code point.
    EXPECT_FALSE(String("\xC3\xA9").StartsWith(char32(0xC9), true));
    // Matches the search above, where the empty text is not found in an empty string.
    EXPECT_FALSE(empty.Contains(String("")));
    EXPECT_TRUE(abc.Contains(String("bc")));
}

// The methods differ in how they treat a count that is too large. Substring(1, 10) of abcd is cut
// to bcd, and a count of -1 means up to the end. Remove(3, 2) is refused, because 3 + 2 is 5 and
// the length is 4. A start equal to the length is accepted by all three of Substring, Insert and
// Remove.
TEST(StringSearchTest, EditedCopies)
{
    struct Case {
        char const* what;
        std::function<String()> run;
        char const* expected; // nullptr: ArgumentOutOfRangeException
    };
    String const abcd("abcd");
    // Trimming with an empty set removes nothing, not even blanks: the text with a leading blank
    // comes back unchanged.
    Array<char32, 1> const none;
    // Replace goes from left to right and does not search its own output: aaaa with aa replaced by
    // a gives aa, not a. Upper case is taken one code point at a time, so the sharp s stays as it
    // is and the length does not grow. The width for padding is that of the whole result: 5 puts
    // three blanks before ab, while 1 or -3 changes nothing.
    Case const cases[] = {
        {"Substring(1, 2)", [&] { return abcd.Substring(1, 2); }, "bc"},
        {"Substring(4)", [&] { return abcd.Substring(4); }, ""},
        {"Substring(5)", [&] { return abcd.Substring(5); }, nullptr},
        {"Substring(1, -1)", [&] { return abcd.Substring(1, -1); }, "bcd"},
        {"Substring(1, 10)", [&] { return abcd.Substring(1, 10); }, "bcd"},
        {"Substring(-1, 1)", [&] { return abcd.Substring(-1, 1); }, nullptr},
        {"Substring(1, -2)", [&] { return abcd.Substring(1, -2); }, nullptr},
        {"Insert(0, X)", [] { return String("abc").Insert(0, String("X")); }, "Xabc"},
        {"Insert(3, X)", [] { return String("abc").Insert(3, String("X")); }, "abcX"},
        {"Insert(1, X)", [] { return String("abc").Insert(1, String("XY")); }, "aXYbc"},
        {"Insert(4, X)", [] { return String("abc").Insert(4, String("X")); }, nullptr},
        {"Insert(-1, X)", [] { return String("abc").Insert(-1, String("X")); }, nullptr},
        {"Remove(1, 2)", [&] { return abcd.Remove(1, 2); }, "ad"},
        {"Remove(4, 0)", [&] { return abcd.Remove(4, 0); }, "abcd"},
        {"Remove(2)", [&] { return abcd.Remove(2); }, "ab"},
        {"Remove(-1, 1)", [&] { return abcd.Remove(-1, 1); }, nullptr},
        {"Remove(3, 2)", [&] { return abcd.Remove(3, 2); }, nullptr},
        {"Remove(1, max)", [&] { return abcd.Remove(1, 2147483647); }, nullptr},
        {"Replace aa by a", [] { return String("aaaa").Replace(String("aa"), String("a")); }, "aa"},
        {"Replace a by aa", [] { return String("aba").Replace(String("a"), String("aa")); }, "aabaa"},
        {"Replace absent", [] { return String("abc").Replace(String("x"), String("y")); }, "abc"},
        {"Replace by nothing", [] { return String("a-b-c").Replace(String("-"), String("")); }, "abc"},
        {"Replace multi-byte", [] { return String("\xC3\xA9x\xC3\xA9").Replace(String("\xC3\xA9"), String("e")); },
         "exe"},
        {"Replace in empty", [] { return String().Replace(String(""), String("y")); }, ""},
        {"Replace code point", [] { return String("aXa").Replace(char32('a'), char32(0xE9)); }, "\xC3\xA9X\xC3\xA9"},
        {"ToUpper", [] { return String("stra\xC3\x9F" "e").ToUpper(); }, "STRA\xC3\x9F" "E"},
        {"ToLower", [] { return String("\xC3\x89T\xC3\x89").ToLower(); }, "\xC3\xA9t\xC3\xA9"},
        {"TrimStart space", [] { return String("  ab").TrimStart(char32(' ')); }, "ab"},
        {"TrimEnd x", [] { return String("axx").TrimEnd(char32('x')); }, "a"},
        {"TrimEnd all", [] { return String("xx").TrimEnd(char32('x')); }, ""},
        {"TrimStart all", [] { return String("xx").TrimStart(char32('x')); }, ""},
        {"TrimStart none", [&] { return String(" ab").TrimStart(none); }, " ab"},
        {"TrimEnd set", [] { return String("ab.; ").TrimEnd(Set(U" ;.")); }, "ab"},
        {"TrimStart set", [] { return String("\xC3\xA9.ab").TrimStart(Set(U".\u00E9")); }, "ab"},
        {"TrimEnd keeps multi-byte", [] { return String("a\xE4\xB8\xAD--").TrimEnd(char32('-')); }, "a\xE4\xB8\xAD"},
        {"PadLeft(5)", [] { return String("ab").PadLeft(5); }, "   ab"},
        {"PadLeft(1)", [] { return String("ab").PadLeft(1); }, "ab"},
        {"PadLeft(-3)", [] { return String("ab").PadLeft(-3); }, "ab"},
        {"PadRight(4, .)", [] { return String("ab").PadRight(4, char32('.')); }, "ab.."},
        {"PadRight(-3)", [] { return String("ab").PadRight(-3); }, "ab"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.expected == nullptr) {
            EXPECT_THROWS_EXACTLY(c.run(), ArgumentOutOfRangeException);
        } else {
            // The String returned by the call lives until the whole comparison is done, so its
            // character pointer stays valid.
            EXPECT_STREQ(c.expected, c.run().c_str());
        }
    }
    // Six code points in seven bytes. The literal is split because a hex escape takes as many hex
    // digits as follow it, and e is one.
    EXPECT_EQ(6, String("stra\xC3\x9F" "e").ToUpper().Length());
    EXPECT_EQ(3, String("aXa").Replace(char32('a'), char32(0xE9)).Length());
    // A negative count is reported as ArgumentException, while a negative start, as in the table,
    // is ArgumentOutOfRangeException.
    EXPECT_THROWS_EXACTLY(abcd.Remove(2, -1), ArgumentException);
}

// This holds for a source that has characters. The table above shows that an empty source with an
// empty search text just returns an empty text.
TEST(StringSearchTest, ReplaceWithAnEmptySearchTextFails)
{
    // The search would find the empty text again where it resumes, forever.
    EXPECT_THROWS_EXACTLY(String("abc").Replace(String(""), String("x")), ArgumentException);
}

TEST(StringSearchTest, EditsKeepOrDropCodePointZero)
{
    char32 const withZero[] = {char32('a'), char32(0), char32('b')};
    // The count is given, so the zero in the middle does not end the text as it would in a
    // terminated string.
    String const s(withZero, 3, 0, 3);
    // Stops the test if the zero was lost here, since the lengths below would then prove nothing.
    ASSERT_EQ(3, s.Length());
    EXPECT_EQ(1, s.Substring(0).Length()); // built from the terminated bytes
    EXPECT_EQ(1, s.ToUpper().Length());
    // X, a and b make 3; a kept zero would make 4.
    EXPECT_EQ(3, s.Insert(0, String("X")).Length()); // code point 0 dropped
    EXPECT_EQ(3, s.Replace(String("b"), String("c")).Length()); // kept
    // Length 3 alone does not say where the zero went, so the code point at index 1 is read as
    // well.
    EXPECT_EQ(0u, static_cast<unsigned>(s.Replace(String("b"), String("c"))[1]));
}

}  // namespace StringSearchTestCases
}  // namespace
