/*
 * Checks a UTF-8 string that keeps two sizes: size() in bytes and length() in code points. The
 * cases build short texts from byte escapes, then compare the bytes through c_str(), the counts
 * through length() and the decoded values through two helpers that collect an iteration into a
 * vector. Indexes and counts passed to the methods are in code points, so the tests mix one-byte
 * and wider sequences to tell the two measures apart. The cases share no mutable state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/ustring.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace UstringTestCases {

using Jvx::System::ArgumentNullException;
using Jvx::System::ArgumentOutOfRangeException;
using std::ustring;

namespace {

// Unsigned form of ustring::npos, used as an open-ended count and as a start; results are still
// compared with ustring::npos itself.
constexpr unsigned npos = static_cast<unsigned>(ustring::npos);

// Malformed bytes leave no entry in the result, because the iterator steps over them.
std::vector<unsigned> Forward(ustring const& s)
{
    std::vector<unsigned> out;
    for (auto it = s.begin(); it != s.end(); ++it) {
        out.push_back(*it);
    }
    return out;
}

// The reverse iterator's own ++ moves towards the start of the text, so the loop has the same
// shape as in Forward.
std::vector<unsigned> Backward(ustring const& s)
{
    std::vector<unsigned> out;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        out.push_back(*it);
    }
    return out;
}

} // namespace

TEST(UstringTest, CountsCodePoints)
{
    ustring s("h\xC3\xA9llo");
    // The accented letter takes two bytes, so five code points fill six bytes.
    EXPECT_EQ(5u, s.length());
    EXPECT_EQ(6u, s.size());
    // Indexing yields the decoded code point, not the byte 0xC3 stored at that offset.
    EXPECT_EQ(0xE9u, s[1]);
    EXPECT_THROW(s[5], ArgumentOutOfRangeException);
    EXPECT_THROW(s[-1], ArgumentOutOfRangeException);
    EXPECT_EQ(3u, ustring(3, 'x').length());
}

TEST(UstringTest, RangedConstructor)
{
    // A start equal to the length is legal and gives an empty text; one further throws.
    EXPECT_EQ(0u, ustring("abc", 3, 1).length());
    EXPECT_THROW(ustring("abc", 4, 1), ArgumentOutOfRangeException);
    // A count reaching past the end is cut to what is there: two of the ten code points asked for.
    ustring bc("abc", 1, 10);
    EXPECT_STREQ("bc", bc.c_str());
    EXPECT_EQ(2u, bc.length());
    EXPECT_STREQ("abc", ustring("abc", 0, ustring::npos).c_str());
    // npos stands for the rest of the text, but -2 is refused rather than read as a very large
    // count.
    EXPECT_THROW(ustring("abc", 0, -2), ArgumentOutOfRangeException);
    EXPECT_THROW(ustring("abc", -1, 1), ArgumentOutOfRangeException);
    EXPECT_THROW(ustring(nullptr, 0, 1), ArgumentNullException);
    // The byte 0xFF can start no UTF-8 sequence, and the constructor throws when its scan meets
    // it. Count 3 runs into it, and so does the way to start 2; count 1 stops after 'a' and never
    // gets there.
    EXPECT_THROW(ustring("a\xFF" "b", 0, 3), ArgumentOutOfRangeException);
    EXPECT_THROW(ustring("a\xFF" "b", 2, 1), ArgumentOutOfRangeException);
    EXPECT_STREQ("a", ustring("a\xFF" "b", 0, 1).c_str());
    // A lone continuation byte is copied but not counted, unlike 0xFF above, so two code points
    // span three bytes.
    ustring stray("a\x80" "b", 0, 2);
    EXPECT_EQ(3u, stray.size());
    EXPECT_EQ(2u, stray.length());
    // A sequence cut by the terminator is no code point, and nothing past it is read.
    ustring cut("ab\xE2", 0, ustring::npos);
    EXPECT_EQ(2u, cut.length());
}

TEST(UstringTest, MalformedBytesAreNoCodePoints)
{
    ustring stray("a\x80" "b");
    EXPECT_EQ(3u, stray.size());
    EXPECT_EQ(2u, stray.length());
    EXPECT_EQ((std::vector<unsigned>{'a', 'b'}), Forward(stray));
    // A truncated lead byte, overlong forms, an encoded surrogate and a value
    // above U+10FFFF are passed over like stray bytes (never decoded).
    ustring truncated("\xE2\x82" "A");
    EXPECT_EQ(1u, truncated.length());
    EXPECT_EQ((std::vector<unsigned>{'A'}), Forward(truncated));
    ustring overlong("x\xC0\xAF" "y\xE0\x80\xAF" "z");
    EXPECT_EQ(3u, overlong.length());
    EXPECT_EQ((std::vector<unsigned>{'x', 'y', 'z'}), Forward(overlong));
    // Walking backwards has to skip the same malformed runs as walking forwards, though it meets
    // their last byte first.
    EXPECT_EQ((std::vector<unsigned>{'z', 'y', 'x'}), Backward(overlong));
    // Decoded naively, these sequences would give U+D800 and U+110000, the first surrogate and the
    // first value past the Unicode range.
    ustring surrogate("\xED\xA0\x80" "q\xF4\x90\x80\x80");
    EXPECT_EQ((std::vector<unsigned>{'q'}), Forward(surrogate));
    EXPECT_EQ(ustring::npos, overlong.find('/', 0, npos)); // the overlong '/' is never seen
}

TEST(UstringTest, IteratorsWalkBothWays)
{
    // The sequences are one, two, four and one bytes wide, so a step of fixed width would land
    // inside a character.
    ustring s("a\xC3\xA9\xF0\x9F\x98\x80z");
    std::vector<unsigned> forward = Forward(s);
    EXPECT_EQ((std::vector<unsigned>{'a', 0xE9, 0x1F600, 'z'}), forward);
    std::vector<unsigned> backward = Backward(s);
    EXPECT_EQ((std::vector<unsigned>{'z', 0x1F600, 0xE9, 'a'}), backward);
    int expected = 0;
    for (auto it = s.begin(); it != s.end(); ++it) {
        EXPECT_EQ(expected++, it.codeIndex());
    }
    // codeIndex() is the position from the start of the text, not the number of steps taken, so
    // the reverse walk begins at 3 and ends at 0.
    expected = 3;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        EXPECT_EQ(expected--, it.codeIndex());
    }
    auto it = s.begin();
    auto before = it++;
    EXPECT_EQ('a', *before);
    EXPECT_EQ(0xE9u, *it);
    auto end = s.end();
    // Incrementing at the end leaves the iterator there, and reading it gives 0 instead of
    // throwing.
    ++end;
    EXPECT_TRUE(end == s.end());
    EXPECT_EQ(0u, *s.end());
    ustring empty;
    EXPECT_TRUE(empty.begin() == empty.end());
    EXPECT_TRUE(empty.rbegin() == empty.rend());
}

TEST(UstringTest, AppendInsertEraseReplace)
{
    ustring s("abc");
    // A surrogate and a value above U+10FFFF are dropped without an exception, and append still
    // returns the string, so the chain goes on.
    s.append(0xD800u).append(0x110000u);
    EXPECT_STREQ("abc", s.c_str());
    EXPECT_EQ(3u, s.length());
    s.append(0x1F600u);
    // The emoji adds four bytes but one code point: 3 + 4 = 7 and 3 + 1 = 4.
    EXPECT_EQ(7u, s.size());
    EXPECT_EQ(4u, s.length());

    struct Edit {
        char const* what;
        unsigned index;
        unsigned n;
        char const* result; // nullptr: ArgumentOutOfRangeException
    };
    // A count of 0 is accepted even with index 7 in a text of three, while a positive count needs
    // an index below the length, so index 3 throws. A count past the end, npos included, erases
    // the rest.
    Edit const erases[] = {
        {"abc", 7, 0, "abc"}, {"abc", 3, 1, nullptr}, {"abc", 1, npos, "a"}, {"abc", 1, 100, "a"}, {"abc", 0, 1, "bc"},
        {"", 0, 1, nullptr},
    };
    for (Edit const& e : erases) {
        ustring t(e.what);
        if (e.result == nullptr) {
            EXPECT_THROW(t.erase(e.index, e.n), ArgumentOutOfRangeException) << e.what << " " << e.index;
            // A refused erase leaves the text as it was.
            EXPECT_STREQ(e.what, t.c_str());
        } else {
            t.erase(e.index, e.n);
            EXPECT_STREQ(e.result, t.c_str()) << e.what << " " << e.index;
        }
    }
    ustring t("abc");
    // An index equal to the length appends. The text then has four code points, so 5 is out of
    // range.
    t.insert(3, ustring("x"));
    EXPECT_STREQ("abcx", t.c_str());
    EXPECT_THROW(t.insert(5, ustring("x")), ArgumentOutOfRangeException);
    EXPECT_THROW(t.insert(-1, ustring("x")), ArgumentOutOfRangeException);
    t.insert(1, ustring("\xC3\xA9"));
    EXPECT_STREQ("a\xC3\xA9" "bcx", t.c_str());
    EXPECT_EQ(5u, t.length());

    ustring r("abc");
    // Replacing nothing at the end acts as an append, but a nonzero count needs an index inside
    // the text: 4 is the length here and throws.
    r.replace(3, 0, ustring("x"));
    EXPECT_STREQ("abcx", r.c_str());
    EXPECT_THROW(r.replace(4, 1, ustring("x")), ArgumentOutOfRangeException);
    r.replace(1, 2, ustring("ZZZ"));
    EXPECT_STREQ("aZZZx", r.c_str());
    EXPECT_EQ(5u, r.length());
    // In this overload the third argument repeats the character, so one 'a' gives way to two
    // dashes.
    r.replace(0, 1, 2, '-');
    EXPECT_STREQ("--ZZZx", r.c_str());
    ustring full("abc");
    EXPECT_THROW(full.replace(3, 1, ustring("x")), ArgumentOutOfRangeException);
}

TEST(UstringTest, ConcatenationCountIsTheSumOfThePieces)
{
    // append, operator+=, insert and replace add the counts of their pieces,
    // also when stray bytes at a seam join into a sequence; equal bytes with
    // different counts are different texts.
    struct Case {
        ustring left;
        ustring right;
        std::uint32_t count;
    };
    // The fill constructor counts each char it is given, even a byte that is no code point alone,
    // while the same byte in a C string counts 0. The first row is therefore 1 + 1 = 2, although
    // its joined bytes spell a single character.
    Case const cases[] = {
        {ustring(1, '\xC3'), ustring(1, '\xA9'), 2},
        {ustring("x"), ustring(1, '\x80'), 2},
        {ustring("ab"), ustring(2, '\x80'), 4},
        {ustring("a\xC3"), ustring("\xA9" "b"), 2},
        {ustring("\xC3\xA9"), ustring("b"), 2},
    };
    for (Case const& c : cases) {
        std::string const bytes = std::string(c.left.c_str()) + c.right.c_str();
        ustring appended(c.left);
        appended.append(c.right);
        ustring added(c.left);
        added += c.right;
        for (ustring const* u : {&appended, &added}) {
            EXPECT_EQ(bytes, u->c_str());
            EXPECT_EQ(c.count, u->length()) << bytes;
        }
    }
    // The stray bytes of "a\xC3" and "\xA9" "b" (one code point each) join into
    // U+00E9; the counts still add up.
    ustring inserted("a\xC3");
    // Index 1 equals the length of "a\xC3", so the piece lands behind the stray byte and not
    // between it and 'a'.
    inserted.insert(1, ustring("\xA9" "b"));
    EXPECT_STREQ("a\xC3\xA9" "b", inserted.c_str());
    EXPECT_EQ(2u, inserted.length());
    ustring replaced("x\xE2\x82");
    replaced.replace(1, 0, ustring("\xAC"));
    EXPECT_STREQ("x\xE2\x82\xAC", replaced.c_str());
    // Only 'x' was ever counted: 1 + 0 for the two pieces, even though the bytes now end in a
    // whole sequence.
    EXPECT_EQ(1u, replaced.length());
    ustring joined(1, '\xC3');
    joined.append(ustring(1, '\xA9'));
    // The bytes are equal, but the left side counts 2 and the right side 1.
    EXPECT_FALSE(joined == ustring("\xC3\xA9"));
    EXPECT_TRUE(ustring("\xC3").append(ustring("\xA9")).length() == 0);
}

TEST(UstringTest, FindAndRfind)
{
    ustring abc("abc");
    EXPECT_EQ(0, abc.find(ustring(""), 0, npos));
    EXPECT_EQ(ustring::npos, abc.find('c', 3, npos));
    EXPECT_THROW(abc.find('c', 4, npos), ArgumentOutOfRangeException);
    // The count limits where a match may begin, not where it ends: with 0 and 2 the candidates are
    // positions 0 and 1, so "bc" is found at 1 and "c" at 2 is not.
    EXPECT_EQ(1, abc.find(ustring("bc"), 0, 2));
    EXPECT_EQ(ustring::npos, abc.find(ustring("c"), 0, 2));
    // With npos as the start the whole text is searched, here even with a count of 0.
    EXPECT_EQ(1, abc.find('b', npos, 0));
    // An empty needle matches at 0 in "abc", but in an empty text the result is npos.
    EXPECT_EQ(ustring::npos, ustring("").find(ustring(""), 0, npos));
    EXPECT_EQ(2, abc.find_any({'x', 'c'}, 0, npos));
    EXPECT_EQ(ustring::npos, abc.find_any({}, 0, npos));
    EXPECT_EQ(ustring::npos, abc.find('a', 1, 0xFFFFFFFE)); // start + count would wrap

    ustring abab("abab");
    EXPECT_EQ(2, abab.rfind('a', npos));
    // The start is the last position tried, so from 1 the search finds the 'a' at 0 and not the
    // one at 2.
    EXPECT_EQ(0, abab.rfind('a', 1));
    EXPECT_EQ(ustring::npos, abab.rfind('x', npos));
    EXPECT_EQ(2, abab.rfind(ustring("ab"), npos));
    EXPECT_EQ(ustring::npos, ustring("").rfind('a', npos));
}

TEST(UstringTest, CompareAndCase)
{
    struct Case {
        char const* a;
        char const* b;
        int result;
    };
    // The result is exactly -1, 0 or 1, not just a sign. A prefix sorts before the longer text,
    // and U+00E9 comes after 'z'.
    Case const cases[] = {{"ab", "abc", -1}, {"abc", "ab", 1}, {"b", "ab", 1}, {"", "", 0}, {"\xC3\xA9", "z", 1}};
    for (Case const& c : cases) {
        EXPECT_EQ(c.result, ustring(c.a).compare(ustring(c.b))) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(0, ustring("ABC").compare_ignore_case(ustring("abc")));
    // The Kelvin sign lower-cases to 'k', while long s is already lower case and meets 's' only
    // when upper-cased, so the comparison behaves like one of lower-case forms.
    EXPECT_EQ(0, ustring("\xE2\x84\xAA").compare_ignore_case(ustring("k"))); // Kelvin sign
    EXPECT_NE(0, ustring("\xC5\xBF").compare_ignore_case(ustring("s")));    // long s
    EXPECT_STREQ("\xCE\xA3X", ustring("\xCF\x82x").to_upper().c_str());
    EXPECT_TRUE(ustring("hello").ends_with(ustring("llo")));
    EXPECT_FALSE(ustring("lo").ends_with(ustring("hello")));
    EXPECT_TRUE(ustring("lo").ends_with(ustring("")));
    // Both sides count two code points, so the bytes have to decide.
    EXPECT_FALSE(ustring(2, 'a') == ustring("\x80" "aa"));
}

TEST(UstringTest, TrimEndAndSubstr)
{
    std::vector<unsigned> const blanks{' ', '\t'};
    EXPECT_STREQ("ab", ustring("ab \t ").trim_end(blanks).c_str());
    EXPECT_STREQ("", ustring("   ").trim_end(blanks).c_str());
    // An empty set trims nothing; it does not fall back to blanks.
    EXPECT_STREQ("ab ", ustring("ab ").trim_end({}).c_str());
    ustring withNul;
    withNul.append(unsigned('a'));
    // A zero code point is stored and counted like the others, but c_str() readers stop at it,
    // which is why the substring starting there looks empty.
    withNul.append(0u);
    withNul.append(unsigned('b'));
    EXPECT_EQ(3u, withNul.length());
    EXPECT_STREQ("", withNul.substr(1, 2).c_str());
    EXPECT_STREQ("bc", ustring("abcd").substr(1, 2).c_str());
}

}  // namespace UstringTestCases
}  // namespace
