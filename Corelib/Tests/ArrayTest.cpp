/*
 * Tests the argument checks for raw buffers and the behaviour of one-dimensional arrays: bounds,
 * resizing, enumeration, copying, equality and search. The buffer checks run from a table of
 * cases, while the array tests build small arrays and several start from the same three strings.
 * Failures are told apart by exception type, so a changed type breaks a test even if the call
 * still throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/CArrayAlgorithms.hpp"
#include "Core/System/InvalidOperationException.hpp"
#include "Core/System/String.hpp"
#include "ThrowsExactly.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ArrayTestCases {

using namespace Jvx::System;

namespace {

Array<String, 1> Abc()
{
    Array<String, 1> a(3);
    a[0] = String("a");
    a[1] = String("b");
    a[2] = String("c");
    return a;
}

// Drains the enumerator and records the text of each element. MoveNext has to run before the first
// Current, since an enumerator starts in front of the first element. T must offer c_str.
template <class T>
std::vector<std::string> Walk(Jvx::Up<Collections::Generic::IEnumerator<T>> e)
{
    std::vector<std::string> seen;
    while (e->MoveNext()) {
        seen.emplace_back(e->Current().c_str());
    }
    return seen;
}

} // namespace

TEST(CArrayAlgorithmsTest, Checks)
{
    enum Outcome { Pass, Range, Null, Argument };
    struct Case {
        char const* what;
        int check; // 0 ValidateArray, 1 ValidateIndex, 2 ValidateRange
        int a, b, c;
        bool nullData;
        Outcome outcome;
    };
    // For ValidateIndex, a is the index and b the length. For ValidateRange the numbers are
    // length, index and count: 10, 5, 5 just fits and 10, 5, 6 does not. With 5 and 2147483647 the
    // sum exceeds int, so the check cannot simply add them. An empty range at index 1 passes for
    // length 0, yet one at index 11 fails for length 10.
    Case const cases[] = {
        {"index at the end", 1, 5, 5, 0, false, Pass},
        {"index past the end", 1, 6, 5, 0, false, Range},
        {"negative index", 1, -1, 5, 0, false, Range},
        {"empty range past an empty buffer", 2, 0, 1, 0, false, Pass},
        {"one past an empty buffer", 2, 0, 1, 1, false, Range},
        {"range past the end", 2, 10, 5, 6, false, Range},
        {"range to the end", 2, 10, 5, 5, false, Pass},
        {"negative count", 2, 10, 0, -1, false, Range},
        {"sum beyond int", 2, 10, 5, 2147483647, false, Range},
        {"index beyond, count zero", 2, 10, 11, 0, false, Range},
        {"null empty buffer", 0, 0, 0, 0, true, Pass},
        {"null buffer", 0, 1, 0, 0, true, Null},
        {"negative length", 0, -1, 0, 0, false, Argument},
        {"negative length of a null buffer", 0, -1, 0, 0, true, Argument},
    };
    // The contents do not matter, the array only supplies a pointer that is not null. A negative
    // length must give ArgumentException for a null pointer too, so the length is judged before
    // the pointer.
    char buffer[1] = {0};
    for (Case const& c : cases) {
        // Adds the name of the case to a failure message, as all cases share the same assertions.
        SCOPED_TRACE(c.what);
        auto run = [&] {
            switch (c.check) {
            case 0:
                CArrayAlgorithms::ValidateArray(c.nullData ? nullptr : buffer, c.a);
                break;
            case 1:
                CArrayAlgorithms::ValidateIndex(c.a, c.b);
                break;
            default:
                CArrayAlgorithms::ValidateRange(c.a, c.b, c.c);
                break;
            }
        };
        // A plain EXPECT_THROW would also accept an exception derived from the named one.
        switch (c.outcome) {
        case Pass:
            EXPECT_NO_THROW(run());
            break;
        case Range:
            EXPECT_THROWS_EXACTLY(run(), ArgumentOutOfRangeException);
            break;
        case Null:
            EXPECT_THROWS_EXACTLY(run(), ArgumentNullException);
            break;
        case Argument:
            EXPECT_THROWS_EXACTLY(run(), ArgumentException);
            break;
        }
    }
}

TEST(ArrayTest, ConstructionAndBounds)
{
    EXPECT_THROW((Array<int, 1>(-1)), std::length_error);
    Array<int, 1> empty(0);
    EXPECT_EQ(0, empty.Count());
    // The upper bound is the last valid index, one less than the count, hence -1 for an empty
    // array.
    EXPECT_EQ(-1, empty.GetUpperBound(0));
    auto e = empty.GetEnumerator();
    EXPECT_FALSE(e->MoveNext());
    EXPECT_THROW(e->Current(), InvalidOperationException);
    // The length is fixed, so the calls that would add or remove an element are refused.
    EXPECT_THROW(empty.Add(1), InvalidOperationException);
    EXPECT_THROW(empty.Insert(0, 1), InvalidOperationException);
    EXPECT_THROW(empty.Remove(1), InvalidOperationException);

    Array<String, 1> abc = Abc();
    EXPECT_STREQ("c", abc[2].c_str());
    EXPECT_THROW(abc[-1], ArgumentOutOfRangeException);
    EXPECT_TRUE(abc.IsFixedSize());
    EXPECT_FALSE(abc.IsSynchronized());
    // Shrinking keeps the leading elements, and growing again keeps those and adds empty strings
    // behind them.
    abc.Resize(2);
    EXPECT_EQ(1, abc.GetUpperBound(0));
    EXPECT_STREQ("b", abc[1].c_str());
    abc.Resize(5);
    EXPECT_TRUE(abc[4].IsEmpty());
    EXPECT_STREQ("a", abc[0].c_str());
}

TEST(ArrayTest, EnumeratorsBothWays)
{
    Array<String, 1> abc = Abc();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Walk(abc.GetEnumerator()));
    EXPECT_EQ((std::vector<std::string>{"c", "b", "a"}), Walk(abc.GetReverseEnumerator()));

    auto forward = abc.GetEnumerator();
    // Current is valid only between a successful MoveNext and the end of the walk; both sides of
    // that span are tested.
    EXPECT_THROW(forward->Current(), InvalidOperationException);
    while (forward->MoveNext()) {
    }
    EXPECT_FALSE(forward->MoveNext());
    EXPECT_THROW(forward->Current(), InvalidOperationException);

    // Writing an element is no change of length: the walk goes on.
    auto running = abc.GetEnumerator();
    ASSERT_TRUE(running->MoveNext());
    abc[1] = String("x");
    ASSERT_TRUE(running->MoveNext());
    EXPECT_STREQ("x", running->Current().c_str());
    // A change of length invalidates a running enumerator: both calls throw until Reset puts it in
    // front of the first element again.
    abc.Resize(4);
    EXPECT_THROW(running->Current(), InvalidOperationException);
    EXPECT_THROW(running->MoveNext(), InvalidOperationException);
    running->Reset();
    EXPECT_TRUE(running->MoveNext());
    EXPECT_STREQ("a", running->Current().c_str());
}

TEST(ArrayTest, CopyTo)
{
    Array<int, 1> empty;
    Array<int, 1> target(3);
    // Index 3 equals the target's length, which is allowed when there is nothing to copy. A
    // negative index is refused even then.
    EXPECT_NO_THROW(empty.CopyTo(target, 3));
    EXPECT_THROW(empty.CopyTo(target, -1), ArgumentOutOfRangeException);

    Array<int, 1> numbers(5);
    for (int i = 0; i < 5; ++i) {
        numbers[i] = i + 1;
    }
    // A negative index or count gives ArgumentOutOfRangeException, a range that does not fit gives
    // ArgumentException. Here 5 elements exceed 3 places, then 1 + 3 exceeds the target's 3, and 3
    // + 3 exceeds the source's 5.
    EXPECT_THROWS_EXACTLY(numbers.CopyTo(target, 0), ArgumentException);
    EXPECT_THROWS_EXACTLY(numbers.CopyTo(1, target, 1, 3), ArgumentException);
    EXPECT_THROWS_EXACTLY(numbers.CopyTo(3, target, 0, 3), ArgumentException);
    EXPECT_THROWS_EXACTLY(numbers.CopyTo(-1, target, 0, 1), ArgumentOutOfRangeException);
    EXPECT_THROWS_EXACTLY(numbers.CopyTo(0, target, 0, -1), ArgumentOutOfRangeException);
    // 1 + 2147483647 exceeds int, so a check that added them could wrap and let the call through.
    EXPECT_THROWS_EXACTLY(numbers.CopyTo(1, target, 1, 2147483647), ArgumentException);
    // The target still holds its initial zeros, so the refused copies wrote nothing.
    EXPECT_EQ((std::vector<int>{0, 0, 0}), (std::vector<int>{target[0], target[1], target[2]}));
    numbers.CopyTo(2, target, 0, 3);
    EXPECT_EQ((std::vector<int>{3, 4, 5}), (std::vector<int>{target[0], target[1], target[2]}));

    // Within one array, a target further on is filled from elements already
    // overwritten.
    numbers.CopyTo(0, numbers, 1, 4);
    // Copying runs upwards: the 1 from index 0 lands at index 1, is read from there for index 2,
    // and so on. A copy that allowed for the overlap would give 1, 1, 2, 3, 4.
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 1}),
              (std::vector<int>{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]}));
}

TEST(ArrayTest, EqualityAndSearch)
{
    Array<int, 1> a;
    Array<int, 1> b;
    Array<long long, 1> c;
    EXPECT_TRUE(a.Equals(b));
    // Both arrays are empty, so only the element type tells them apart.
    EXPECT_FALSE(a.Equals(c));
    EXPECT_FALSE(a.Equals(String("x")));
    Array<String, 1> abc = Abc();
    // Makes "a" occur twice, so that IndexOf has to return the first position.
    abc[2] = String("a");
    EXPECT_EQ(0, abc.IndexOf(String("a")));
    EXPECT_FALSE(abc.Contains(String("z")));
    EXPECT_TRUE(abc.Contains(String("b")));
}

}  // namespace ArrayTestCases
}  // namespace
