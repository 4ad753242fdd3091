/*
 * Checks the ordering that Comparer gives, the equality and text of KeyValuePair, and
 * SortedDictionary, whose keys come out in that order whatever the order of insertion. The
 * dictionary tests cover duplicate and missing keys, lookups that fail without throwing, and the
 * version check that stops an enumerator after a change. CopyTo is checked for its order, its
 * limits and for leaving the target alone when refused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Core/System/Collections/Generic/SortedDictionary.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DictionaryTestCases {

using namespace Jvx::System;
using namespace Jvx::System::Collections::Generic;

namespace {

// Reads the keys by enumerating pairs, so it shows the order a caller of the dictionary meets.
template <class K, class V>
std::vector<K> KeysInOrder(SortedDictionary<K, V> const& d)
{
    std::vector<K> keys;
    for (KeyValuePair<K, V> pair : d) {
        keys.push_back(pair.Key());
    }
    return keys;
}

// Adds nothing to Object, so two instances differ only in identity.
class Probe : public Object {};

} // namespace

TEST(ComparerTest, Orders)
{
    Comparer<int> ints;
    // The smallest int is written as a difference because 2147483648 does not fit an int.
    // Comparing by subtraction would overflow here and could report the smallest value as the
    // larger.
    EXPECT_LT(ints.Compare(-2147483647 - 1, 1), 0);
    EXPECT_GT(ints.Compare(2147483647, -1), 0);
    EXPECT_EQ(0, ints.Compare(5, 5));
    Comparer<String> texts;
    // Texts are ordered by code and not by alphabet: 'B' (0x42) comes before 'a' (0x61), and a
    // prefix before the longer text.
    EXPECT_LT(texts.Compare(String("B"), String("a")), 0);
    EXPECT_GT(texts.Compare(String("abc"), String("ab")), 0);
    // The character 0xE9 sorts after 'z' (0x7A). Comparing its UTF-8 bytes as signed chars would
    // put it first, since 0xC3 would be negative.
    EXPECT_GT(texts.Compare(String("\xC3\xA9"), String("z")), 0);
}

TEST(KeyValuePairTest, EqualityAndText)
{
    KeyValuePair<int, String> open(3, String("Open"));
    EXPECT_STREQ("[3, Open]", open.ToString().c_str());
    EXPECT_STREQ("[-7, ]", (KeyValuePair<int, String>(-7, String())).ToString().c_str());
    EXPECT_TRUE(open.Equals(KeyValuePair<int, String>(3, String("Open"))));
    EXPECT_FALSE(open.Equals(KeyValuePair<int, String>(4, String("Open"))));
    // The key type is part of the equality: int 3 and long long 3 make different pairs.
    EXPECT_FALSE(open.Equals(KeyValuePair<long long, String>(3, String("Open"))));
    EXPECT_TRUE((KeyValuePair<String, String>(String("a"), String("b")))
                    .Equals(KeyValuePair<String, String>(String("a"), String("b"))));
    Jvx::Sp<Probe> one(new Probe());
    Jvx::Sp<Probe> other(new Probe());
    KeyValuePair<long long, Jvx::Sp<Probe>> shared(42, one);
    // A shared pointer appears as 1 when it is set and 0 when it is empty, not as the text of its
    // object.
    EXPECT_STREQ("[42, 1]", shared.ToString().c_str());
    EXPECT_TRUE(shared.Equals(KeyValuePair<long long, Jvx::Sp<Probe>>(42, one)));
    // The pointer decides: another Probe makes the pair unequal although both objects look alike.
    EXPECT_FALSE(shared.Equals(KeyValuePair<long long, Jvx::Sp<Probe>>(42, other)));
    EXPECT_STREQ("[1, 0]", (KeyValuePair<long long, Jvx::Sp<Probe>>(1, Jvx::Sp<Probe>())).ToString().c_str());
}

TEST(SortedDictionaryTest, KeepsKeyOrder)
{
    SortedDictionary<int, String> d;
    d.Add(3, String("c"));
    d.Add(-1, String("a"));
    d.Add(2, String("b"));
    EXPECT_EQ((std::vector<int>{-1, 2, 3}), KeysInOrder(d));
    Jvx::Up<ICollection<int>> keys = d.Keys();
    // The collection's iterators also serve a standard container's range constructor.
    EXPECT_EQ((std::vector<int>{-1, 2, 3}), (std::vector<int>(keys->begin(), keys->end())));
    Jvx::Up<ICollection<String>> values = d.Values();
    EXPECT_EQ(3, values->Count());
    EXPECT_STREQ("b", d[2].c_str());

    // A subtracting comparison would fail on these two: the smallest minus the largest wraps round
    // to 1, which would put the largest first.
    SortedDictionary<int, String> extremes;
    extremes.Add(2147483647, String("max"));
    extremes.Add(-2147483647 - 1, String("min"));
    EXPECT_EQ((std::vector<int>{-2147483647 - 1, 2147483647}), KeysInOrder(extremes));

    SortedDictionary<String, int> texts;
    texts.Add(String("b"), 1);
    texts.Add(String("B"), 2);
    texts.Add(String("a"), 3);
    std::vector<String> order = KeysInOrder(texts);
    ASSERT_EQ(3u, order.size());
    EXPECT_STREQ("B", order[0].c_str());
    EXPECT_STREQ("a", order[1].c_str());
    EXPECT_STREQ("b", order[2].c_str());
}

TEST(SortedDictionaryTest, FailuresAndVersions)
{
    SortedDictionary<int, String> d;
    d.Add(1, String("one"));
    // A second Add with the same key is refused and the first value stays; it does not overwrite.
    EXPECT_THROW(d.Add(1, String("uno")), ArgumentException);
    EXPECT_STREQ("one", d[1].c_str());
    // The const reference selects the read-only indexer, which must fail for a missing key, as it
    // cannot add one.
    SortedDictionary<int, String> const& view = d;
    EXPECT_THROW(view[5], ArgumentException);

    String value("stale");
    // A miss clears the output, so the caller cannot go on with a stale value.
    EXPECT_FALSE(d.TryGetValue(9, value));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_TRUE(d.TryGetValue(1, value));
    EXPECT_STREQ("one", value.c_str());

    auto e = d.GetEnumerator();
    EXPECT_THROW(e->Current(), InvalidOperationException);
    // Here even a Remove without a match invalidates the enumerator, unlike List, where it goes
    // on. Reset makes it usable again.
    EXPECT_FALSE(d.Remove(7));
    EXPECT_THROW(e->MoveNext(), InvalidOperationException);
    e->Reset();
    EXPECT_TRUE(e->MoveNext());
    EXPECT_EQ(1, e->Current().Key());
    EXPECT_FALSE(e->MoveNext());
    // After the end there is no current pair, just as before the first MoveNext.
    EXPECT_THROW(e->Current(), InvalidOperationException);
    d.Clear();
    EXPECT_THROW(e->MoveNext(), InvalidOperationException);
    e->Reset();
    EXPECT_FALSE(e->MoveNext());

    EXPECT_TRUE(d.Contains(KeyValuePair<int, String>(0, String())) == false);
    d.Add(KeyValuePair<int, String>(5, String("five")));
    EXPECT_TRUE(d.Contains(KeyValuePair<int, String>(5, String("five"))));
    // Removal by pair needs the value to match as well as the key: "FIVE" leaves the entry in
    // place.
    EXPECT_FALSE(d.Remove(KeyValuePair<int, String>(5, String("FIVE"))));
    EXPECT_TRUE(d.Remove(KeyValuePair<int, String>(5, String("five"))));
    EXPECT_EQ(0, d.Count());
}

TEST(SortedDictionaryTest, CopyTo)
{
    SortedDictionary<int, String> d;
    d.Add(2, String("b"));
    d.Add(1, String("a"));
    d.Add(3, String("c"));
    Array<KeyValuePair<int, String>, 1> target(4);
    // Inserted as 2, 1, 3 but copied in key order to slots 1 to 3.
    d.CopyTo(target, 1);
    EXPECT_EQ(1, target[1].Key());
    EXPECT_EQ(3, target[3].Key());
    Array<KeyValuePair<int, String>, 1> other(4);
    // Three pairs from index 2 would need five slots, and the target has four.
    EXPECT_THROW(d.CopyTo(other, 2), ArgumentOutOfRangeException);
    EXPECT_THROW(d.CopyTo(other, -1), ArgumentOutOfRangeException);
    // The range is checked before anything is copied, so the slot still holds its default key.
    EXPECT_EQ(0, other[2].Key());
}

}  // namespace DictionaryTestCases
}  // namespace
