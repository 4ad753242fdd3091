/*
 * Checks a chained hash dictionary through its observable behaviour: lookups, enumeration order,
 * growth, enumerator validity and failed insertions. The expected orders rest on two rules:
 * buckets are walked by increasing index, and a new node goes to the head of its chain. The bucket
 * count starts at 193 and moves on to 389 and 769 when an insertion or a modifiable index access
 * meets a full table. Helpers turn a dictionary into a plain list of keys, so that an order can be
 * compared in one step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/System/Collections/Generic/Dictionary.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace HashDictionaryTestCases {

using namespace Jvx::System;
using namespace Jvx::System::Collections::Generic;
using Jvx::Up;

namespace {

// Returns the keys exactly as the enumerator yields them, without sorting, so the result exposes
// bucket and chain positions.
template <class K, class V>
std::vector<K> Order(Dictionary<K, V> const& d)
{
    std::vector<K> keys;
    for (KeyValuePair<K, V> pair : d) {
        keys.push_back(pair.Key());
    }
    return keys;
}

// Converts to std::string, which the test cases use for their expected lists. The list returned by
// Order lives until the loop ends, so the references into it stay valid.
std::vector<std::string> Texts(Dictionary<String, String> const& d)
{
    std::vector<std::string> keys;
    for (String const& key : Order(d)) {
        keys.emplace_back(key.c_str());
    }
    return keys;
}

// A value whose default construction (the new node's value) can be made to fail.
struct Fragile : Object {
    // Shared by all instances; a test that sets it must clear it before default construction is
    // expected to work again.
    static inline bool fail = false;
    int n = 0;
    Fragile()
    {
        if (fail) {
            throw std::runtime_error("construction failed");
        }
    }
    // Does not look at the switch, so a test can still build the value it passes in while default
    // construction fails.
    Fragile(int v) : n(v) {}
    Fragile(Fragile const& other) : Object(other), n(other.n) {}
    Fragile& operator=(Fragile const& other)
    {
        n = other.n;
        return *this;
    }
    bool operator==(Fragile const& other) const { return n == other.n; }
};

} // namespace

TEST(HashDictionaryTest, AddLookupAndIndexers)
{
    Dictionary<String, String> d;
    EXPECT_EQ(193, d.BucketCount());
    EXPECT_FALSE(d.IsReadOnly());
    EXPECT_FALSE(d.IsSynchronized());
    d.Add(String("HOME"), String("/root"));
    d.Add(KeyValuePair<String, String>(String("USER"), String("op")));
    EXPECT_EQ(2, d.Count());
    EXPECT_STREQ("/root", d[String("HOME")].c_str());
    EXPECT_TRUE(d.ContainsKey(String("USER")));
    EXPECT_FALSE(d.ContainsKey(String("user")));
    // For a null key, the two queries ContainsKey and TryGetValue answer false, while Add, Remove
    // and both indexers throw.
    EXPECT_FALSE(d.ContainsKey(Jvx::Ref<String>::Null()));

    try {
        d.Add(String("HOME"), String("/tmp"));
        FAIL() << "a present key was added";
    } catch (ArgumentException const& e) {
        EXPECT_STREQ("Value does not fall within the expected range.", e.Message().c_str());
    }
    // The rejected Add must not have overwritten the stored value.
    EXPECT_STREQ("/root", d[String("HOME")].c_str());
    EXPECT_THROW(d.Add(Jvx::Ref<String>::Null(), String("x")), ArgumentNullException);

    // The const reference selects the read-only indexer, which throws for an absent key where the
    // modifiable one inserts an empty value.
    Dictionary<String, String> const& ro = d;
    EXPECT_THROW(ro[String("SHELL")], ArgumentException);
    EXPECT_THROW(ro[Jvx::Ref<String>::Null()], ArgumentNullException);
    EXPECT_THROW(d[Jvx::Ref<String>::Null()], ArgumentNullException);
    // None of the failed accesses above may have inserted an entry.
    EXPECT_EQ(2, d.Count());
    EXPECT_TRUE(d[String("SHELL")].IsEmpty()); // the modifiable indexer inserts
    EXPECT_EQ(3, d.Count());
    d[String("SHELL")] = String("/bin/sh");
    EXPECT_STREQ("/bin/sh", ro[String("SHELL")].c_str());

    // A failed lookup leaves the output variable as it was, so callers can preset a default.
    String value("unchanged");
    EXPECT_FALSE(d.TryGetValue(String("LANG"), value));
    EXPECT_STREQ("unchanged", value.c_str());
    EXPECT_FALSE(d.TryGetValue(Jvx::Ref<String>::Null(), value));
    EXPECT_TRUE(d.TryGetValue(String("USER"), value));
    EXPECT_STREQ("op", value.c_str());

    EXPECT_TRUE(d.Contains(KeyValuePair<String, String>(String("USER"), String("op"))));
    EXPECT_FALSE(d.Contains(KeyValuePair<String, String>(String("USER"), String("other"))));
    // Removing by pair needs both key and value to match; a different value leaves the entry in
    // place.
    EXPECT_FALSE(d.Remove(KeyValuePair<String, String>(String("USER"), String("other"))));
    EXPECT_TRUE(d.ContainsKey(String("USER")));
    EXPECT_TRUE(d.Remove(KeyValuePair<String, String>(String("USER"), String("op"))));
    EXPECT_FALSE(d.ContainsKey(String("USER")));
    EXPECT_FALSE(d.Remove(String("USER")));
    EXPECT_THROW(d.Remove(Jvx::Ref<String>::Null()), ArgumentNullException);
    EXPECT_TRUE(d.Remove(String("HOME")));
    // The entry left over is SHELL, inserted through the indexer.
    EXPECT_EQ(1, d.Count());
    d.Clear();
    EXPECT_EQ(0, d.Count());
    EXPECT_EQ(193, d.BucketCount());
}

TEST(HashDictionaryTest, EnumerationFollowsBucketsAndChains)
{
    struct Case {
        std::vector<std::string> inserted;
        std::vector<std::string> enumerated;
    };
    // "a" hashes to 97, "b" to 98, "2(" to 5 * 50 + 40 = 290, bucket 97 of 193.
    Case const cases[] = {
        {{"a", "b"}, {"a", "b"}},
        {{"b", "a"}, {"a", "b"}},
        {{"a", "2("}, {"2(", "a"}},
        {{"2(", "a"}, {"a", "2("}},
        {{"b", "a", "2("}, {"2(", "a", "b"}},
    };
    // With "a" and "2(" both in bucket 97, the later insertion comes out first. "b" sits in bucket
    // 98 and follows them whatever the insertion order.
    for (Case const& c : cases) {
        Dictionary<String, String> d;
        for (std::string const& key : c.inserted) {
            d.Add(String(key), String("v"));
        }
        EXPECT_EQ(c.enumerated, Texts(d));
    }

    Dictionary<long long, String> numbers;
    numbers.Add(1, String("one"));
    // 194 modulo 193 is 1, so it joins key 1 in bucket 1 and goes in front of it.
    numbers.Add(194, String("194"));
    EXPECT_EQ((std::vector<long long>{194, 1}), Order(numbers));
    numbers.Add(0, String("zero"));
    EXPECT_EQ((std::vector<long long>{0, 194, 1}), Order(numbers));
    // High bits fold into the hash: 2^32 + 1 hashes to 0 and shares bucket 0.
    numbers.Add(4294967297LL, String("folded"));
    EXPECT_EQ((std::vector<long long>{4294967297LL, 0, 194, 1}), Order(numbers));

    // Keys, Values and CopyTo follow the same order.
    Up<ICollection<long long>> keys = numbers.Keys();
    Up<ICollection<String>> values = numbers.Values();
    std::vector<long long> keyList;
    for (long long k : keys.ToObject()) {
        keyList.push_back(k);
    }
    EXPECT_EQ(Order(numbers), keyList);
    std::vector<std::string> valueList;
    for (String const& v : values.ToObject()) {
        valueList.emplace_back(v.c_str());
    }
    EXPECT_EQ((std::vector<std::string>{"folded", "zero", "194", "one"}), valueList);
    numbers.Add(2, String("two"));
    EXPECT_EQ(4, keys.ToObject().Count()); // a copy, not a view
}

TEST(HashDictionaryTest, GrowsAtThePrimesAndRehashesChains)
{
    Dictionary<long long, int> d;
    // The check for a full table comes before the insertion: the last Add here meets 192 entries
    // and keeps 193 buckets, although the table is full afterwards.
    for (long long k = 0; k < 193; ++k) {
        d.Add(k, static_cast<int>(k));
    }
    EXPECT_EQ(193, d.BucketCount());
    // Saved while the table is full, to prove that the lookups below do not rearrange it.
    std::vector<long long> before = Order(d);

    // Read-only lookups never grow the table.
    Dictionary<long long, int> const& ro = d;
    EXPECT_EQ(5, ro[5]);
    int value = 0;
    EXPECT_TRUE(d.TryGetValue(5, value));
    EXPECT_TRUE(d.Contains(KeyValuePair<long long, int>(5, 5)));
    EXPECT_EQ(193, d.BucketCount());
    EXPECT_EQ(before, Order(d));

    // A read of a present key through the modifiable indexer grows first.
    EXPECT_EQ(5, d[5]);
    EXPECT_EQ(389, d.BucketCount());
    EXPECT_EQ(193, d.Count());

    // The last of these insertions meets 388 entries in 389 buckets, so the table fills up without
    // growing. The next Add finds it full and moves to 769.
    for (long long k = 193; k < 389; ++k) {
        d.Add(k, 0);
    }
    EXPECT_EQ(389, d.BucketCount());
    d.Add(389, 0);
    EXPECT_EQ(769, d.BucketCount());
    d.Clear();
    // Clear drops the entries but keeps the enlarged bucket array.
    EXPECT_EQ(769, d.BucketCount());

    // A rehash visits the old buckets in increasing index and puts each node at
    // the head of its new chain. 389 (old bucket 3) and 0 (old bucket 0) meet
    // in bucket 0 of 389: 0 moves first, so 389 ends before it although 0 was
    // inserted later.
    Dictionary<long long, int> grown;
    grown.Add(389, 0);
    grown.Add(0, 0);
    EXPECT_EQ((std::vector<long long>{0, 389}), Order(grown));
    // Adds 192 keys to the two present. The final Add meets 193 entries and triggers the rehash.
    // Other keys may land in the same bucket without changing the relative order of 389 and 0.
    for (long long k = 1; k < 193; ++k) {
        grown.Add(k * 1000 + 1, 0);
    }
    ASSERT_EQ(194, grown.Count());
    EXPECT_EQ(389, grown.BucketCount());
    std::vector<long long> order = Order(grown);
    // Gives the position of a key in the enumeration; a missing key would yield the list size.
    auto at = [&order](long long key) { return std::find(order.begin(), order.end(), key) - order.begin(); };
    EXPECT_LT(at(389), at(0));
}

TEST(HashDictionaryTest, EnumeratorVersionsAndStates)
{
    Dictionary<String, String> d;
    Up<IEnumerator<KeyValuePair<String, String>>> empty = d.GetEnumerator();
    // Current is an error both before the first MoveNext and after the last one, while MoveNext
    // past the end keeps returning false.
    EXPECT_THROW(empty.ToObject().Current(), InvalidOperationException);
    EXPECT_FALSE(empty.ToObject().MoveNext());
    EXPECT_FALSE(empty.ToObject().MoveNext());
    EXPECT_THROW(empty.ToObject().Current(), InvalidOperationException);
    EXPECT_EQ(0, d.Keys().ToObject().Count());
    EXPECT_EQ(0, d.Values().ToObject().Count());

    d.Add(String("a"), String("1"));
    d.Add(String("b"), String("2"));
    using Change = void (*)(Dictionary<String, String>&);
    // Each of these must invalidate a running enumerator, including the plain read through the
    // modifiable indexer and the assignment to a key that already exists.
    Change const changes[] = {
        [](Dictionary<String, String>& x) { x.Add(String("new"), String("3")); },
        [](Dictionary<String, String>& x) { x.Remove(String("c")); },
        [](Dictionary<String, String>& x) { x[String("a")] = String("9"); },
        [](Dictionary<String, String>& x) { (void)x[String("a")]; },
        [](Dictionary<String, String>& x) { x.Clear(); },
    };
    // Every pass begins with "a" and "c" present and "new" absent, so that Add does not hit a
    // duplicate and Remove really removes something. The enumerator is created after this
    // preparation, which would otherwise invalidate it.
    for (Change change : changes) {
        if (d.Count() == 0) {
            d.Add(String("a"), String("1"));
        }
        if (!d.ContainsKey(String("c"))) {
            d.Add(String("c"), String("3"));
        }
        d.Remove(String("new"));
        Up<IEnumerator<KeyValuePair<String, String>>> e = d.GetEnumerator();
        ASSERT_TRUE(e.ToObject().MoveNext());
        // Copied into a separate string, so the later comparison does not depend on the
        // dictionary's own storage.
        std::string held = e.ToObject().Current().Key().c_str();
        change(d);
        EXPECT_THROW(e.ToObject().MoveNext(), InvalidOperationException);
        EXPECT_STREQ(held.c_str(), e.ToObject().Current().Key().c_str()); // the copy stays
        // Reset accepts the changed dictionary as the new starting point; the full walk then
        // matches its current count, which is 0 after Clear.
        e.ToObject().Reset();
        int n = 0;
        while (e.ToObject().MoveNext()) {
            ++n;
        }
        EXPECT_EQ(d.Count(), n);
    }

    // Unchanging operations leave running enumerators alone.
    d.Add(String("k"), String("v"));
    Up<IEnumerator<KeyValuePair<String, String>>> e = d.GetEnumerator();
    EXPECT_FALSE(d.Remove(String("absent")));
    Dictionary<String, String> empty2;
    Up<IEnumerator<KeyValuePair<String, String>>> f = empty2.GetEnumerator();
    // Clearing a dictionary that is already empty does not count as a change, so f may still be
    // advanced.
    empty2.Clear();
    String v;
    d.TryGetValue(String("k"), v);
    EXPECT_TRUE(e.ToObject().MoveNext());
    EXPECT_FALSE(f.ToObject().MoveNext());
}

TEST(HashDictionaryTest, CopyToChecksBoundsFirst)
{
    Dictionary<int, String> d;
    d.Add(1, String("a"));
    d.Add(2, String("b"));
    d.Add(3, String("c"));
    Array<KeyValuePair<int, String>, 1> target(5);
    // Three entries from index 3 would need six slots, but there are five. The check happens
    // before the first write, as the untouched default keys below show.
    EXPECT_THROW(d.CopyTo(target, 3), ArgumentOutOfRangeException);
    EXPECT_THROW(d.CopyTo(target, -1), ArgumentOutOfRangeException);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(0, target[i].Key());
    }
    // Index 2 plus three entries ends exactly at the length of 5, the last start that fits.
    d.CopyTo(target, 2);
    EXPECT_EQ(0, target[1].Key());
    EXPECT_EQ(1, target[2].Key());
    EXPECT_EQ(2, target[3].Key());
    EXPECT_STREQ("c", target[4].Value().c_str());

    Dictionary<int, String> none;
    none.CopyTo(target, 5); // nothing to write at the very end
}

TEST(HashDictionaryTest, FailedCopyLeavesNoNode)
{
    Dictionary<int, Fragile> d;
    d.Add(1, Fragile(1));
    // Fragile(2) is still built, through the int constructor. The failure comes inside Add, when
    // the new node default-constructs its value.
    Fragile::fail = true;
    EXPECT_THROW(d.Add(2, Fragile(2)), std::runtime_error);
    Fragile::fail = false;
    // The count, the lookup and the walk are checked separately, since a half-inserted node could
    // show up in one and not in the others.
    EXPECT_EQ(1, d.Count());
    EXPECT_FALSE(d.ContainsKey(2));
    EXPECT_EQ((std::vector<int>{1}), Order(d));
}

}  // namespace HashDictionaryTestCases
}  // namespace
