/*
 * Pins down the library's String with small strings built from literals, code points and slices,
 * compared with fixed expected values. Lengths, indexes and counts are in code points, while c_str
 * and Text give UTF-8 bytes back. Each case builds its own strings, so the cases share no state
 * and need no order among themselves. Where a call must fail, the exception class is checked, and
 * for several calls that write into the caller's memory also that the memory kept its old
 * contents.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/InvalidOperationException.hpp"
#include "Core/System/NotSupportedException.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/String.hpp"
#include "ThrowsExactly.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StringTestCases {

using namespace Jvx::System;

TEST(StringTest, EmptyStrings)
{
    String a;
    String b("");
    for (String const* s : {&a, &b}) {
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_TRUE(String::IsNullOrEmpty(*s));
        EXPECT_EQ(0, s->GetHashCode());
        EXPECT_EQ(0, s->Length());
    }
    // The cast chooses the constructor: a bare nullptr would fit several pointer overloads equally
    // well and not compile.
    EXPECT_THROW(String(static_cast<char const*>(nullptr)), ArgumentNullException);
    EXPECT_THROW(String(static_cast<char32 const*>(nullptr)), ArgumentNullException);
}

TEST(StringTest, LengthCountsCodePoints)
{
    // The text is six bytes but five code points, since C3 A9 together encode U+00E9.
    String s("h\xC3\xA9llo");
    EXPECT_EQ(5, s.Length());
    EXPECT_EQ(0xE9u, static_cast<unsigned>(s[1]));
    // Index 5 equals the length, so the position just past the last code point already throws;
    // there is no readable terminator.
    EXPECT_THROW(s[5], ArgumentOutOfRangeException);
    EXPECT_THROW(s[-1], ArgumentOutOfRangeException);
    EXPECT_THROW(s[6], ArgumentOutOfRangeException);
    EXPECT_STREQ("h\xC3\xA9llo", s.Text().c_str());
}

TEST(StringTest, Constructors)
{
    // A null pointer is accepted when the length is 0, but with length 2 it throws.
    EXPECT_TRUE(String(static_cast<char const*>(nullptr), 0).IsEmpty());
    EXPECT_THROW(String("abc", -1), ArgumentOutOfRangeException);
    EXPECT_THROW(String(static_cast<char const*>(nullptr), 2), ArgumentNullException);
    EXPECT_STREQ("ab", String("abc", 2).c_str());
    // The arguments are start and length: from position 2, three characters give c, d, e.
    EXPECT_STREQ("cde", String("abcdef", 2, 3).c_str());
    EXPECT_THROW(String("abc", 2, 2), ArgumentOutOfRangeException);
    // Added as 32-bit ints the two values would wrap to -2 and slip past a check of the form start
    // + length <= size.
    EXPECT_THROW(String("abc", 2147483647, 2147483647), ArgumentOutOfRangeException); // no int overflow
    EXPECT_THROW(String("abc", -1, 1), ArgumentOutOfRangeException);
    // A start equal to the length is still valid as long as nothing is taken from there.
    EXPECT_TRUE(String("abc", 3, 0).IsEmpty());

    char32 const codes[] = {char32(0x41), char32(0), char32(0x42)};
    EXPECT_STREQ("A", String(codes).c_str());
    // The form with start and length keeps a code point 0 inside the text, so the length is 3; the
    // shorter forms end the text at it.
    String three(codes, 3, 0, 3);
    EXPECT_EQ(3, three.Length());
    EXPECT_EQ(0u, static_cast<unsigned>(three[1]));
    EXPECT_EQ(1, String(codes, 3).Length()); // stops at the code point 0
    EXPECT_THROW(String(codes, 3, 2, 2), ArgumentOutOfRangeException);
    EXPECT_THROW(String(codes, 3, 1, 2147483647), ArgumentOutOfRangeException); // no int overflow
    EXPECT_THROW(String(codes, -1, 0, 0), ArgumentOutOfRangeException);
    // The null pointer is reported before the range, although a length of 1 does not fit a size of
    // 0 either.
    EXPECT_THROW(String(static_cast<char32 const*>(nullptr), 0, 0, 1), ArgumentNullException);

    // A repeat count of zero or less gives an empty string, unlike a negative length, which
    // throws.
    EXPECT_TRUE(String(char32('x'), 0).IsEmpty());
    EXPECT_TRUE(String(char32('x'), -5).IsEmpty());
    EXPECT_STREQ("xxx", String(char32('x'), 3).c_str());
    EXPECT_STREQ("ab", String(String("a"), String("b")).c_str());
    EXPECT_STREQ("a", String(std::string("a\0b", 3)).c_str());
    signed char const sc[] = {'o', 'k', 0};
    EXPECT_STREQ("ok", String(sc).c_str());

    String assigned;
    assigned = "z";
    EXPECT_STREQ("z", assigned.c_str());
    EXPECT_THROW(assigned = static_cast<char const*>(nullptr), ArgumentNullException);
    // The failed assignment must leave the former text in place.
    EXPECT_STREQ("z", assigned.c_str());
}

TEST(StringTest, Ordering)
{
    String abc("abc");
    String abd("abd");
    EXPECT_LT(abc.CompareTo(abd), 0);
    EXPECT_GT(abd.CompareTo(abc), 0);
    EXPECT_TRUE(abc < abd);
    EXPECT_TRUE(abd >= abc);
    // A string that is a prefix of the other sorts first, and the result is exactly -1, not just
    // some negative number.
    EXPECT_EQ(-1, String::Compare(String("a"), String("ab")));
    // Ignoring case, b comes after a; with case, B (66) comes before a (97), so the sign turns
    // round.
    EXPECT_EQ(1, String::Compare(String("B"), String("a"), true));
    EXPECT_EQ(-1, String::Compare(String("B"), String("a")));
    // Three characters are compared, from index 1 on the left and index 0 on the right, so abc
    // meets abc and the x and y stay out of it.
    EXPECT_EQ(0, String::Compare(String("xabc"), 1, String("abcy"), 0, 3));
    EXPECT_EQ(0, String::Compare(String("xABC"), 1, String("abcy"), 0, 3, true));
    EXPECT_THROW(String::Compare(String("ab"), 3, String("ab"), 0, 1), ArgumentOutOfRangeException);
    IComparable const& other = String("abc");
    EXPECT_EQ(0, abc.CompareTo(other));
}

TEST(StringTest, Equality)
{
    EXPECT_TRUE(String("ABC").Equals(String("abc"), true));
    EXPECT_FALSE(String("ABC").Equals(String("abc"), false));
    EXPECT_TRUE(String::Equals(String("a"), String("a")));
    EXPECT_TRUE(String("a") == String("a"));
    EXPECT_TRUE(String("a") != String("b"));
    String a("a");
    // The static type Object selects another Equals overload, which has to find out at run time
    // that the argument is a String.
    Object const& asObject = a;
    EXPECT_TRUE(a.Equals(asObject));
    // An object of another class is merely unequal; it must not throw.
    EXPECT_FALSE(a.Equals(static_cast<Object const&>(Array<int, 1>(1))));
    EXPECT_TRUE(a.Equals(static_cast<ValueType const&>(String("a"))));
}

TEST(StringTest, HashAndCopies)
{
    // The hash is pinned to a number, so a changed hash function fails here even if equal strings
    // still hash alike.
    EXPECT_EQ(3014, String("abc").GetHashCode());
    String s("abc");
    Jvx::Up<String> clone(s.Clone());
    EXPECT_TRUE(clone->Equals(s));
    EXPECT_STREQ("abc", String::Copy(s).c_str());
    EXPECT_STREQ("abc", s.ToString().c_str());
    std::ostringstream out;
    out << s;
    EXPECT_EQ("abc", out.str());
    EXPECT_TRUE(s.Contains(String("bc")));
    EXPECT_FALSE(s.Contains(String("cb")));
    EXPECT_EQ(15, s.GetTypeCode());
}

TEST(StringTest, CText)
{
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape before it.
    String s("a\xE4\xB8\xAD" "b");
    Jvx::Up<char[]> c = s.ToCCharArray();
    // The Chinese character has no place in the target code page and becomes a question mark; the
    // fourth byte compared is the terminator.
    EXPECT_EQ(0, std::memcmp("a?b", c.ToPointer(), 4));
    Jvx::Up<char[]> e = String("\xC3\xA9").ToCCharArray();
    EXPECT_EQ(0x82, e.ToPointer<unsigned char>()[0]);
    EXPECT_EQ(0, e[1]);
    // 65001 is the code page of UTF-8 and is refused with another exception than the unknown
    // number 12345.
    EXPECT_THROW(s.ToCCharArray(65001), InvalidOperationException);
    EXPECT_THROW(s.ToCCharArray(12345), NotSupportedException);
    Jvx::Up<char[]> latin = String("\xC3\xA9").ToCCharArray(28591);
    EXPECT_EQ(0xE9, latin.ToPointer<unsigned char>()[0]);

    char buffer[3] = {'x', 'x', 'x'};
    // Of three bytes one is kept for the terminator, so two characters fit and the return value
    // leaves the terminator out.
    EXPECT_EQ(2, String("abcdef").ToCCharArray(buffer, 3, 437));
    EXPECT_EQ(0, std::memcmp("ab", buffer, 3));
}

// The caller-buffer forms never write outside the buffer.
TEST(StringTest, CallerBuffersAreRespected)
{
    // The calls get a pointer into the middle, so a stray write on either side would change a g.
    char guard[4] = {'g', 'g', 'g', 'g'};
    String text("abcdef");
    EXPECT_THROW(text.ToCCharArray(guard + 1, 0, 437), ArgumentOutOfRangeException);
    EXPECT_THROW(text.ToCCharArray(guard + 1, -5, 437), ArgumentOutOfRangeException);
    EXPECT_THROW(text.ToCCharArray(nullptr, 3, 437), ArgumentNullException);
    EXPECT_EQ(0, std::memcmp("gggg", guard, 4));
    char one[1] = {'x'};
    // A one-byte buffer has room for the terminator alone.
    EXPECT_EQ(0, text.ToCCharArray(one, 1, 437));
    EXPECT_EQ(0, one[0]);

    std::vector<char32> small(3, char32('.'));
    // Unlike the byte form, the code point form does not shorten the text: six code points into
    // three places throw, and nothing is written.
    EXPECT_THROW(text.ToCharArray(small.data(), 3), ArgumentException);
    EXPECT_EQ('.', static_cast<unsigned>(small[0]));
    std::vector<char32> room(6);
    text.ToCharArray(room.data(), 6);
    EXPECT_EQ('f', static_cast<unsigned>(room[5]));
}

TEST(StringTest, CodePointArrays)
{
    // Starts at -1 so that a call that fails to set the length is noticed.
    int length = -1;
    Jvx::Up<char32[]> all = String("ab\xC3\xA9").ToCharArray(length);
    EXPECT_EQ(3, length);
    EXPECT_EQ(0xE9u, static_cast<unsigned>(all[2]));
    Jvx::Up<char32[]> part = String("abcd").ToCharArray(length, 1, 2);
    EXPECT_EQ(2, length);
    EXPECT_EQ('b', static_cast<unsigned>(part[0]));
    EXPECT_EQ('c', static_cast<unsigned>(part[1]));
    EXPECT_THROW(String("abcd").ToCharArray(length, -1, 2), ArgumentOutOfRangeException);
    EXPECT_THROW(String("abcd").ToCharArray(length, 3, 2), ArgumentOutOfRangeException);
}

TEST(StringTest, CopyToArray)
{
    String abcd("abcd");
    Array<char32, 1> ten(10);
    abcd.CopyTo(1, ten, 0, 2);
    EXPECT_EQ('b', static_cast<unsigned>(ten[0]));
    EXPECT_EQ('c', static_cast<unsigned>(ten[1]));
    EXPECT_EQ(0u, static_cast<unsigned>(ten[2]));
    Array<char32, 1> two(2);
    EXPECT_NO_THROW(abcd.CopyTo(0, two, 0, 2));
    EXPECT_EQ('b', static_cast<unsigned>(two[1]));
    // The copy ends at the end of the text: one code point fits.
    EXPECT_NO_THROW(abcd.CopyTo(3, two, 0, 2));
    // Only d is left from index 3, so the count of 2 is cut to 1 and the b of the previous copy
    // stays in the second place.
    EXPECT_EQ('d', static_cast<unsigned>(two[0]));
    EXPECT_EQ('b', static_cast<unsigned>(two[1]));
}

// Every argument is checked before anything is written.
TEST(StringTest, CopyToChecksBeforeWriting)
{
    struct Case {
        int sourceIndex, destinationIndex, count;
        bool argumentException; // else ArgumentOutOfRangeException
    };
    // The count is first cut to what the text holds and then measured against the room. In the
    // last row 2147483647 becomes 4, which does not fit behind so large a destination index. Start
    // 5 fails even with count 0.
    Case const cases[] = {
        {0, 0, 3, true},           // three code points, room for two
        {1, 1, 2, true},           // b, c from position 1 of two
        {-1, 0, 1, false},         // negative source index
        {0, -1, 1, false},         // negative destination index
        {0, 0, -1, false},         // negative count
        {5, 0, 0, false},          // start beyond the text
        {0, 2147483647, 2147483647, true},
    };
    String abcd("abcd");
    for (Case const& c : cases) {
        // Every row gets a fresh array with known marks, so a partial copy before the throw would
        // show.
        Array<char32, 1> two(2);
        two[0] = char32('x');
        two[1] = char32('y');
        if (c.argumentException) {
            EXPECT_THROWS_EXACTLY(abcd.CopyTo(c.sourceIndex, two, c.destinationIndex, c.count), ArgumentException);
        } else {
            EXPECT_THROWS_EXACTLY(abcd.CopyTo(c.sourceIndex, two, c.destinationIndex, c.count),
                                  ArgumentOutOfRangeException);
        }
        EXPECT_EQ('x', static_cast<unsigned>(two[0])) << c.sourceIndex << " " << c.count;
        EXPECT_EQ('y', static_cast<unsigned>(two[1]));
    }
}

TEST(StringTest, Enumerators)
{
    String s("a\xC3\xA9z");
    std::vector<unsigned> forward;
    for (char32 c : s) {
        forward.push_back(c);
    }
    EXPECT_EQ((std::vector<unsigned>{'a', 0xE9, 'z'}), forward);
    auto r = s.GetReverseEnumerator();
    std::vector<unsigned> backward;
    // The enumerator starts outside the text, so MoveNext has to come before the first Current;
    // after it returns false, Current throws again.
    while (r->MoveNext()) {
        backward.push_back(r->Current());
    }
    EXPECT_EQ((std::vector<unsigned>{'z', 0xE9, 'a'}), backward);
    EXPECT_THROW(r->Current(), InvalidOperationException);

    String::Enumerator e1(s);
    String::Enumerator e2(s);
    EXPECT_THROW(e1.Current(), InvalidOperationException);
    EXPECT_TRUE(e1.Equals(e2));
    e1.MoveNext();
    EXPECT_FALSE(e1.Equals(e2));
    String same("a\xC3\xA9z");
    // Both stand at the start of the same text, but over different String objects, and that makes
    // them unequal.
    EXPECT_FALSE(String::Enumerator(same).Equals(e2));
}

}  // namespace StringTestCases
}  // namespace
