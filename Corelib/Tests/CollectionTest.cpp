/*
 * Pins the behaviour of List, Array and the range iteration that IEnumerable builds on
 * GetEnumerator. The tests fix the index limits of each operation, which exception a bad range
 * gives, and which changes make a running enumerator fail. They also check that copies are
 * independent of their source and that end iterators behave the same whatever list they come from.
 * A small enumerable without an enumerator covers the failure path of begin and end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Core/System/Array.hpp"
#include "Core/System/Collections/Generic/List.hpp"
#include "Core/System/String.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CollectionTestCases {

using namespace Jvx::System;
using Jvx::System::Collections::Generic::List;

namespace {

// Collects the items with a range-based for, so each content check made through it also runs
// begin, end and the enumerator.
template <class T>
std::vector<T> Walk(Collections::Generic::IEnumerable<T> const& items)
{
    std::vector<T> out;
    for (T item : items) {
        out.push_back(item);
    }
    return out;
}

} // namespace

TEST(ListTest, AddInsertRemove)
{
    List<int> list;
    for (int i = 1; i <= 5; ++i) {
        list.Add(i);
    }
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), Walk(list));
    // Capacity is pinned apart from Count: five single adds leave room for eight, so a changed
    // growth rule shows up here.
    EXPECT_EQ(8, list.Capacity());
    // An index equal to Count appends for Insert, while the indexer and RemoveAt refuse that same
    // index.
    list.Insert(list.Count(), 6);
    EXPECT_THROW(list.Insert(list.Count() + 1, 0), ArgumentOutOfRangeException);
    EXPECT_THROW(list.Insert(-1, 0), ArgumentOutOfRangeException);
    EXPECT_THROW(list[list.Count()], ArgumentOutOfRangeException);
    list.RemoveAt(0);
    EXPECT_THROW(list.RemoveAt(list.Count()), ArgumentOutOfRangeException);
    // Remove takes a value, not an index: {2, 3, 4, 5, 6} loses its 4 and becomes {2, 3, 5, 6}.
    EXPECT_TRUE(list.Remove(4));
    EXPECT_FALSE(list.Remove(40));
    EXPECT_EQ((std::vector<int>{2, 3, 5, 6}), Walk(list));
    list.Clear();
    EXPECT_EQ(0, list.Count());
    list.Add(9);
    EXPECT_EQ(9, list[0]);
}

TEST(ListTest, IndexOfRanges)
{
    List<int> empty;
    EXPECT_EQ(-1, empty.IndexOf(1));
    // A start index has to name an existing element, so even 0 fails in an empty list, where the
    // plain search just returns -1.
    EXPECT_THROW(empty.IndexOf(1, 0), ArgumentOutOfRangeException);
    List<int> two;
    two.Add(1);
    two.Add(2);
    EXPECT_EQ(-1, two.IndexOf(1, 1, 0));
    // The arguments are value, start and count; the result is counted from the start of the list,
    // so it is 1 and not 0.
    EXPECT_EQ(1, two.IndexOf(2, 1, 1));
    EXPECT_THROW(two.IndexOf(2, 1, 2), ArgumentOutOfRangeException);
    EXPECT_THROW(two.IndexOf(2, 1, 2147483647), ArgumentOutOfRangeException); // no int overflow
    EXPECT_TRUE(two.Contains(2));
    EXPECT_FALSE(two.Contains(3));
}

TEST(ListTest, EnumeratorsSeeChanges)
{
    List<String> list;
    list.Add(String("a"));
    list.Add(String("b"));
    auto e = list.GetEnumerator();
    EXPECT_THROW(e->Current(), InvalidOperationException);
    ASSERT_TRUE(e->MoveNext());
    EXPECT_STREQ("a", e->Current().c_str());
    list[0] = String("x"); // replacing through the indexer is no change of the sequence
    EXPECT_TRUE(e->MoveNext());
    // A Remove that finds nothing leaves the enumerator usable: the next MoveNext reports the end
    // instead of throwing.
    EXPECT_FALSE(list.Remove(String("zz")));
    EXPECT_FALSE(e->MoveNext());
    EXPECT_FALSE(e->MoveNext());
    // Even an enumerator that has reached its end notices the added element. Reset accepts the
    // changed list and starts over.
    list.Add(String("c"));
    EXPECT_THROW(e->MoveNext(), InvalidOperationException);
    e->Reset();
    EXPECT_TRUE(e->MoveNext());
    EXPECT_STREQ("x", e->Current().c_str());

    auto f1 = list.GetEnumerator();
    auto f2 = list.GetEnumerator();
    // Equals is reached through Object. Two enumerators of one list are equal while they stand at
    // the same position, so moving one of them parts them.
    auto const& o1 = dynamic_cast<Object const&>(*f1);
    auto const& o2 = dynamic_cast<Object const&>(*f2);
    EXPECT_TRUE(o1.Equals(o2));
    f1->MoveNext();
    EXPECT_FALSE(o1.Equals(o2));

    // The body adds to the list it walks. The step after the first pass throws, which also keeps
    // the loop from running forever.
    EXPECT_THROW(
        {
            for (String s : list) {
                list.Add(s);
            }
        },
        InvalidOperationException);
}

TEST(ListTest, CopyToArrayAndEquality)
{
    List<String> list;
    list.Add(String("a"));
    list.Add(String("b"));
    Jvx::Up<Array<String, 1>> array = list.ToArray();
    ASSERT_EQ(2, array->Count());
    (*array)[0] = String("z");
    // ToArray made a copy, so writing "z" into the array left the list alone.
    EXPECT_STREQ("a", list[0].c_str());
    Array<String, 1> target(3);
    list.CopyTo(target, 1);
    EXPECT_STREQ("b", target[2].c_str());
    // Two elements from index 2 would need length 4, but the target has 3.
    EXPECT_THROW(list.CopyTo(target, 2), ArgumentException);
    EXPECT_THROW(list.CopyTo(-1, target, 0, 1), ArgumentOutOfRangeException);
    EXPECT_THROW(list.CopyTo(1, target, 0, 2147483647), ArgumentException); // no int overflow

    List<String> same(*array);
    same[0] = String("a");
    EXPECT_TRUE(list.Equals(same));
    List<int> a;
    a.Add(1);
    a.Add(2);
    List<int> b;
    b.Add(2);
    b.Add(1);
    EXPECT_FALSE(a.Equals(b));
    EXPECT_FALSE(list.Equals(*array));
    EXPECT_TRUE(List<int>().ToArray()->Count() == 0);
}

TEST(ArrayTest, FixedLengthAndResize)
{
    Array<String, 1> strings(3);
    EXPECT_TRUE(strings[2].IsEmpty());
    EXPECT_THROW(strings[3], ArgumentOutOfRangeException);
    // Read-only refers to the length: elements can still be assigned, while Add, Clear and
    // RemoveAt throw.
    EXPECT_TRUE(strings.IsReadOnly());
    strings[0] = String("a");
    EXPECT_STREQ("a", strings[0].c_str());
    EXPECT_THROW(strings.Add(String("x")), InvalidOperationException);
    EXPECT_THROW(strings.Clear(), InvalidOperationException);
    EXPECT_THROW(strings.RemoveAt(0), InvalidOperationException);
    EXPECT_EQ(0, (Array<String, 1>().Count()));

    auto e = strings.GetEnumerator();
    // Resizing to the present length is no change, so the enumerator goes on. The later Resize(0)
    // stops it and drops "a", which growing again does not bring back.
    strings.Resize(3);
    EXPECT_TRUE(e->MoveNext());
    strings.Resize(0);
    EXPECT_THROW(e->MoveNext(), InvalidOperationException);
    strings.Resize(2);
    EXPECT_TRUE(strings[0].IsEmpty());
    EXPECT_THROW(strings.Resize(-1), ArgumentOutOfRangeException);
}

TEST(ArrayTest, ReverseEnumeratorAndCopy)
{
    Array<int, 1> numbers(3);
    numbers[0] = 1;
    numbers[1] = 2;
    numbers[2] = 3;
    auto r = numbers.GetReverseEnumerator();
    std::vector<int> seen;
    while (r->MoveNext()) {
        seen.push_back(r->Current());
    }
    EXPECT_EQ((std::vector<int>{3, 2, 1}), seen);
    Array<int, 1> target(4);
    numbers.CopyTo(target, 1);
    EXPECT_EQ(3, target[3]);
    EXPECT_THROW(numbers.CopyTo(target, 2), ArgumentException);
    // Still zero: the copy to index 1 filled slots 1 to 3, and the refused one did not reach this
    // slot.
    EXPECT_EQ(0, target[0]);
    EXPECT_EQ(1, numbers.IndexOf(2));
    EXPECT_FALSE((Array<int, 1>().Contains(0)));
    Array<int, 1> copy(numbers);
    EXPECT_TRUE(copy.Equals(numbers));
    copy[1] = 7;
    EXPECT_FALSE(copy.Equals(numbers));
    Array<int, 1> none;
    auto empty = none.GetReverseEnumerator();
    EXPECT_FALSE(empty->MoveNext());
}

TEST(EnumerableTest, RangeIteration)
{
    List<String> empty;
    int runs = 0;
    for (String s : empty) {
        (void)s;
        ++runs;
    }
    EXPECT_EQ(0, runs);
    // End iterators of different lists compare equal, give a default element when read, and stay
    // at the end when advanced.
    auto endA = empty.end();
    List<String> other;
    other.Add(String("1"));
    auto endB = other.end();
    EXPECT_TRUE(endA == endB);
    EXPECT_TRUE((*endA).IsEmpty());
    ++endA;
    EXPECT_TRUE(endA == endB);
}

namespace {

// Hands out an empty pointer in place of an enumerator, so begin and end have nothing to walk.
class NoEnumerator : public Object, public Collections::Generic::IEnumerable<int> {
public:
    Jvx::Up<Collections::Generic::IEnumerator<int>> GetEnumerator() const override
    {
        return Jvx::Up<Collections::Generic::IEnumerator<int>>();
    }
};

} // namespace

TEST(EnumerableTest, MissingEnumeratorIsAStandardFailure)
{
    NoEnumerator none;
    EXPECT_THROW(none.begin(), std::exception);
    EXPECT_THROW(none.end(), std::exception);
    // The handler for Exception stands first; after the std::exception handler it could not catch
    // a type that derives from both.
    try {
        none.begin();
    } catch (Exception const&) {
        ADD_FAILURE() << "not an exception of the library's tree";
    } catch (std::exception const&) {
    }
}

}  // namespace CollectionTestCases
}  // namespace
