/*
 * Checks the linked list and the bounded stack through their public calls, with no fixture: each
 * case builds its own containers. The list cases treat the node pool as the limit on how much can
 * be linked, and follow nodes from the pool into a chain and back. Since a bad unlink or sort can
 * leave one direction intact, several cases walk the chain both from the head and from the tail.
 * The stack case fills, overfills and drains one stack.
 */
#include "CList.h"

#include <gtest/gtest.h>

#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ContainerTestsCases {

namespace {
template <typename T> std::vector<T> Values(const CList<T>& l)
{
    std::vector<T> out;
    for (auto* n = l.GetHead(); n != nullptr; n = n->pNext)
        out.push_back(n->Value);
    return out;
}
// Follows only the pPrev links, so comparing it with the forward walk exposes a back link that was
// not updated.
template <typename T> std::vector<T> Backwards(const CList<T>& l)
{
    std::vector<T> out;
    for (auto* n = l.GetTail(); n != nullptr; n = n->pPrev)
        out.push_back(n->Value);
    return out;
}
// The sort looks at key alone; order records the insertion position, which tells equal keys apart
// afterwards.
struct Keyed {
    int key;
    int order;
};
// The two arguments differ in kind: the first is a list node, the second a bare value. Subtracting
// the two comparisons gives 1, 0 or -1 without the overflow that a - b could have.
int ByKey(const void* node, const void* value)
{
    const int a = static_cast<const CListNode<Keyed>*>(node)->Value.key;
    const int b = static_cast<const Keyed*>(value)->key;
    return (a > b) - (a < b);
}
} // namespace

TEST(CList, AddFindRemoveKeepChainsConsistent)
{
    CList<int> l(4, true);
    int v = 2;
    ASSERT_TRUE(l.AddFirst(&v));
    // A sole node has to be head and tail at once.
    EXPECT_EQ(l.GetHead(), l.GetTail());
    EXPECT_EQ(l.GetCount(), 1u);
    for (int x : {3, 4}) {
        v = x;
        ASSERT_TRUE(l.AddLast(&v));
    }
    // With 2, 3 and 4 linked, this takes the fourth and last node of the pool.
    v = 1;
    ASSERT_TRUE(l.AddFirst(&v));
    EXPECT_EQ(Values(l), (std::vector<int>{1, 2, 3, 4}));
    v = 5;
    EXPECT_FALSE(l.AddLast(&v)) << "pool empty";

    v = 3;
    ASSERT_NE(l.Find(&v), nullptr);
    EXPECT_EQ(l.Find(nullptr), nullptr);
    for (int x : {3, 1, 4}) { // middle, head, tail
        v = x;
        EXPECT_TRUE(l.Remove(&v)) << x;
    }
    v = 9;
    EXPECT_FALSE(l.Remove(&v));
    EXPECT_EQ(Values(l), (std::vector<int>{2}));
    EXPECT_EQ(Backwards(l), (std::vector<int>{2}));
    EXPECT_EQ(l.GetCount(), 1u);
}

TEST(CList, FreedNodesReturnOldestFirst)
{
    CList<int> l(3, false);
    // The cast selects the overload that takes a value; the one used further down takes a node. A
    // null value yields a zeroed node.
    auto* a = l.GetFreeNode(static_cast<const int*>(nullptr));
    auto* b = l.GetFreeNode(static_cast<const int*>(nullptr));
    auto* c = l.GetFreeNode(static_cast<const int*>(nullptr));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a->Value, 0);
    EXPECT_EQ(l.GetFreeNode(static_cast<const int*>(nullptr)), nullptr);
    EXPECT_FALSE(l.SetFreeNode(nullptr));
    // Given back as b then a, so b has waited longer and must come out first.
    l.SetFreeNode(b);
    l.SetFreeNode(a);
    int seven = 7;
    auto* first = l.GetFreeNode(&seven);
    EXPECT_EQ(first, b);
    EXPECT_EQ(first->Value, 7);
    // Detaching a given free node from the middle of the chain.
    l.SetFreeNode(c);
    // The free chain is now a, c, b. Taking c out of the middle must leave a joined to b, which
    // the last two calls confirm.
    l.SetFreeNode(b);
    EXPECT_EQ(l.GetFreeNode(c), c);
    EXPECT_EQ(l.GetFreeNode(static_cast<const int*>(nullptr)), a);
    EXPECT_EQ(l.GetFreeNode(static_cast<const int*>(nullptr)), b);
}

TEST(CList, SharedPoolBoundsEveryList)
{
    // The other two lists draw on the registry's 14000 nodes. Each of the 7000 values is linked
    // twice, in registry and in children, which uses up the pool exactly.
    CList<void*> registry(14000, true);
    CList<void*> children(7000, true, &registry);
    CList<void*> other(7000, true, &registry);
    // Only the addresses of these elements matter: they serve as 7000 distinct pointer values.
    std::vector<char> controls(7000);
    for (auto& c : controls) {
        void* p = &c;
        ASSERT_TRUE(registry.AddLast(&p));
        ASSERT_TRUE(children.AddLast(&p));
    }
    void* extra = &controls[0];
    // This list is still empty and was built with 7000, yet it is refused, because the shared pool
    // sets the limit.
    EXPECT_FALSE(other.AddLast(&extra)) << "pool exhausted";
    EXPECT_FALSE(registry.AddFirst(&extra));
    // A value linked into another list of the same pool is not removed here.
    void* p = &controls[5];
    EXPECT_FALSE(other.Remove(&p));
    EXPECT_EQ(children.GetCount(), 7000u);
    EXPECT_TRUE(children.Remove(&p));
    EXPECT_TRUE(other.AddLast(&p)) << "the freed node went back to the pool";
    EXPECT_TRUE(other.Remove(&p));
    for (auto& c : controls) {
        void* q = &c;
        // The result is ignored because controls[5] has already left this list.
        children.Remove(&q);
        registry.Remove(&q);
    }
    EXPECT_EQ(registry.GetCount(), 0u);
}

TEST(CList, PointersAreComparedWhole)
{
    // Two addresses whose low 32 bits agree (allocators place size classes
    // 4 GB apart): removing one must not unlink the other.
    CList<void*> l(4, true);
    void* first = reinterpret_cast<void*>(std::uintptr_t{0x7b4000006030});
    void* second = reinterpret_cast<void*>(std::uintptr_t{0x7b0c00006030});
    ASSERT_TRUE(l.AddLast(&first));
    ASSERT_TRUE(l.AddLast(&second));
    // A comparison of the low halves alone would stop at the head, which holds the first address.
    EXPECT_EQ(l.Find(&second), l.GetTail());
    EXPECT_TRUE(l.Remove(&second));
    ASSERT_EQ(l.GetCount(), 1u);
    EXPECT_EQ(l.GetHead()->Value, first);
}

TEST(CList, SortIsStable)
{
    CList<Keyed> l(16, true);
    // Keys repeat on purpose: key 1 stands at positions 1, 3 and 7, and a stable sort must keep
    // them in that order.
    const Keyed in[] = {{3, 0}, {1, 1}, {2, 2}, {1, 3}, {3, 4}, {0, 5}, {2, 6}, {1, 7}, {5, 8}};
    EXPECT_TRUE(l.Sort(ByKey)) << "empty list";
    for (const auto& k : in)
        l.AddLast(&k);
    EXPECT_TRUE(l.Sort(ByKey));
    std::vector<int> order;
    for (auto* n = l.GetHead(); n != nullptr; n = n->pNext)
        order.push_back(n->Value.order);
    EXPECT_EQ(order, (std::vector<int>{5, 1, 3, 7, 2, 6, 0, 4, 8}));
    std::vector<int> back;
    for (auto* n = l.GetTail(); n != nullptr; n = n->pPrev)
        back.push_back(n->Value.order);
    EXPECT_EQ(back, (std::vector<int>{8, 4, 0, 6, 2, 7, 3, 1, 5}));
    EXPECT_EQ(l.GetTail()->pNext, nullptr);

    // Added to the sorted list: an equal key stays after its equals, a smaller
    // one moves in front of the larger ones, in both directions of the chain.
    const Keyed more[] = {{5, 9}, {2, 10}};
    // The null step adds nothing and sorts again, so a list already in order must stay unchanged.
    struct Step
    {
        const Keyed* added;
        std::vector<int> order;
    } steps[] = {
        {&more[0], {5, 1, 3, 7, 2, 6, 0, 4, 8, 9}},
        {&more[1], {5, 1, 3, 7, 2, 6, 10, 0, 4, 8, 9}},
        {nullptr, {5, 1, 3, 7, 2, 6, 10, 0, 4, 8, 9}},
    };
    for (const auto& step : steps) {
        if (step.added != nullptr)
            l.AddLast(step.added);
        EXPECT_TRUE(l.Sort(ByKey));
        std::vector<int> forth, backwards;
        for (auto* n = l.GetHead(); n != nullptr; n = n->pNext)
            forth.push_back(n->Value.order);
        // Inserting at the front turns the backward walk round, so both directions compare with
        // the same expected order.
        for (auto* n = l.GetTail(); n != nullptr; n = n->pPrev)
            backwards.insert(backwards.begin(), n->Value.order);
        EXPECT_EQ(forth, step.order);
        EXPECT_EQ(backwards, step.order);
    }
}

TEST(CStack, BoundedPushAndPop)
{
    CStack<int> s(25);
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(s.Push(i));
    EXPECT_FALSE(s.Push(99));
    int v = -1;
    ASSERT_TRUE(s.Pop(&v));
    EXPECT_EQ(v, 24) << "the refused item did not overwrite the top";
    // The Pop that ends the loop fails and leaves v at the last item taken, the 0 pushed first.
    while (s.Pop(&v)) {
    }
    EXPECT_EQ(v, 0);
    v = 42;
    EXPECT_FALSE(s.Pop(&v));
    EXPECT_EQ(v, 42);
}

}  // namespace ContainerTestsCases
}  // namespace
