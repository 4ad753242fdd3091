/*
 * Pins down the fixed-capacity string, the typed wrapper for plain numbers and the fixed-capacity
 * sorted map. Most cases go to the capacity limit and one step beyond, checking both the exception
 * text and that the refused call changed nothing. The string also serves as a map key, so its
 * ordering matters to the containers.
 */
#include <QRV/Generic/StackMap.h>
#include <QRV/Generic/StackString.h>
#include <QRV/Generic/StrongType.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ValueTypesTestsCases {

using namespace QRV::Generic;

TEST(StackString, HoldsUpToCapacityAndRefusesLonger)
{
    stack_string<16> s(std::string(16, 'x'));
    EXPECT_EQ(s.size(), 16u);
    // A full string still has its terminator, so the storage behind 16 characters must hold 17.
    EXPECT_EQ(s.c_str()[16], '\0');
    try {
        s = std::string(17, 'y');
        // FAIL returns from the test instead of throwing, so the handler below cannot swallow it.
        FAIL() << "expected length_error";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "stack_string<N> : size is greater than array");
    }
    EXPECT_EQ(s.str(), std::string(16, 'x')) << "a refused assignment leaves the target as it was";
    EXPECT_THROW((stack_string<3>("abcd")), std::length_error);
    EXPECT_EQ(stack_string<64>(stack_string<16>("short")).str(), "short");
    // Conversion between capacities depends on the actual length: "long" has 4 characters and
    // cannot fit in 3.
    EXPECT_THROW(stack_string<3>(stack_string<16>("long")), std::length_error);
}

TEST(StackString, IndexReadsTerminatorThenThrows)
{
    stack_string<16> s("abcde");
    EXPECT_EQ(s[4], 'e');
    // Index size() is readable and yields the terminator; one further throws.
    EXPECT_EQ(s[5], '\0');
    try {
        (void)s[6];
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stack_string<N> : _Idx is out of range");
    }
}

TEST(StackString, AppendCutsAtCapacity)
{
    stack_string<64> s("head:");
    // Unlike assignment, append truncates: 5 characters are present, so 59 of the 100 fit into 64.
    s.append(std::string(100, 'z'));
    EXPECT_EQ(s.size(), 64u);
    EXPECT_EQ(s.view().substr(0, 5), "head:");
    EXPECT_EQ(s.c_str()[64], '\0');
    s.append("more");
    EXPECT_EQ(s.size(), 64u);
}

TEST(StackString, OrderIsSignedBytesThenLength)
{
    // As a signed byte 0x80 is -128, so it sorts before A (65); an unsigned comparison would
    // reverse this.
    const char high[] = {'\x80', 0};
    EXPECT_LT(stack_string<4>(high), stack_string<4>("A"));
    EXPECT_LT(stack_string<4>("ab"), stack_string<4>("abc"));
    EXPECT_EQ(stack_string<4>("ab"), stack_string<4>(std::string("ab")));
    EXPECT_NE(stack_string<4>("ab"), stack_string<4>("ac"));
    std::map<stack_string<16>, int> m{{"node-b", 2}, {"node-a", 1}};
    EXPECT_EQ(m.begin()->second, 1);
}

struct _Tag {};
struct _Count {};
TEST(StrongType, WrapsComparesAndOptionallyComputes)
{
    using Id = StrongType<std::uint32_t, _Tag>;
    using Count = StrongType<std::uint64_t, _Count, integer_arithmetic>;
    static_assert(sizeof(Id) == 4);
    static_assert(!std::is_convertible_v<std::uint32_t, Id>);
    // Process and thread ids stay distinct types, so swapping them in a call does not compile.
    static_assert(!std::is_convertible_v<Pid, Tid>);
    EXPECT_EQ(Id(7).Get(), 7u);
    EXPECT_LT(Id(3), Id(4));
    Count c(10);
    c += Count(5);
    // c is 15 here: 15 * 2 = 30, and 15 / 4 = 3 by integer division. Neither changes c, so the
    // increment gives 16.
    EXPECT_EQ((c * Count(2)).Get(), 30u);
    EXPECT_EQ((c / Count(4)).Get(), 3u);
    EXPECT_EQ((++c).Get(), 16u);
    std::map<Id, int> byId{{Id(2), 1}, {Id(1), 0}};
    EXPECT_EQ(byId.begin()->first.Get(), 1u);
}

TEST(StackMap, SortedReplaceAndFull)
{
    stack_map<stack_string<16>, int, 3> m;
    EXPECT_EQ(m.size(), 0u);
    m.insert_or_assign("c", 3);
    m.insert_or_assign("a", 1);
    m.insert_or_assign("b", 2);
    // Replacing an existing key needs no free slot; the fourth distinct key "d" below is refused.
    m.insert_or_assign("a", 10);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m.begin()->first, stack_string<16>("a"));
    EXPECT_EQ(m.begin()->second, 10);
    EXPECT_EQ((m.begin() + 2)->first, stack_string<16>("c"));
    try {
        m.insert_or_assign("d", 4);
        FAIL();
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "stack_map<N> : size is greater than array");
    }
    EXPECT_FALSE(m.contains("d"));
    EXPECT_TRUE(m.erase("b"));
    EXPECT_EQ(m.size(), 2u);
    // Erasing "b" freed a slot, so operator[] can now create the entry before 4 is assigned to it.
    m["d"] = 4;
    EXPECT_EQ(m.find("d")->second, 4);
    EXPECT_EQ(m.entries().size(), 3u);
}

}  // namespace ValueTypesTestsCases
}  // namespace
