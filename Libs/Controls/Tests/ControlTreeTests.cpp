/*
 * Exercises CControl through TestRoot and TestControl: child order, shrinking, colours, text
 * limits, nested traversals and the limits shared by all controls. AssertCounter counts reports
 * from the assertion hook, so misuse is checked both for being refused and for being reported. The
 * instance count, the profiler and the pool of controls are static, which is why some tests
 * measure relative to what already exists and tidy up before they end.
 */
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ControlTreeTestsCases {

namespace {
// Follows the links from the head, so the result shows the stored order of the children.
std::vector<CControl*> Children(CControl& c)
{
    std::vector<CControl*> out;
    for (auto* n = c.GetControls()->GetHead(); n != nullptr; n = n->pNext)
        out.push_back(n->Value);
    return out;
}
} // namespace

TEST(ControlTree, ChildrenStaySortedByRowThenColumn)
{
    TestRoot root;
    // The arguments are left, then top. Control c is on row 0, while b and a share row 1 at
    // columns 2 and 10, which gives c, b, a.
    TestControl a(10, 1, "a"), b(2, 1, "b"), c(0, 0, "c");
    AssertCounter asserts;
    for (CControl* x : {static_cast<CControl*>(&a), static_cast<CControl*>(&b), static_cast<CControl*>(&c)})
        ASSERT_TRUE(root.V_AddControl(x));
    EXPECT_EQ(Children(root), (std::vector<CControl*>{&c, &b, &a}));
    // Moving a child sorts it again at once: row 5 puts c last, without removing and adding it.
    c.SetTop(5);
    EXPECT_EQ(Children(root), (std::vector<CControl*>{&b, &a, &c}));

    // Adding twice, adding none, removing a stranger: reported and refused.
    EXPECT_FALSE(root.V_AddControl(&a));
    EXPECT_FALSE(root.V_AddControl(nullptr));
    TestControl stranger(0, 0);
    EXPECT_FALSE(root.V_RemoveControl(&stranger));
    // One report for each of the three refused calls. The successful ones add none.
    EXPECT_EQ(asserts.Count(), 3);
    EXPECT_TRUE(root.V_RemoveControl(&b));
    EXPECT_EQ(b.GetParent(), nullptr);
    EXPECT_EQ(Children(root), (std::vector<CControl*>{&a, &c}));
}

TEST(ControlTree, ShrinkingMovesRowsUpAndSetsHeight)
{
    TestRoot root;
    TestControl r0(0, 0, "zero"), r1(0, 1, "one"), r2(0, 2, "two");
    for (auto* c : {&r0, &r1, &r2})
        root.V_AddControl(c);
    EXPECT_EQ(root.V_GetHeight(), 3u);
    EXPECT_EQ(r2.GetTopWhenShrunk(), 2u);
    // Hiding the middle row moves r2 from row 2 to row 1 and lowers the height from 3 to 2.
    r1.SetVisible(0);
    EXPECT_EQ(r2.GetTopWhenShrunk(), 1u);
    EXPECT_EQ(r2.GetTopOnScreen(), 1u);
    EXPECT_EQ(root.V_GetHeight(), 2u);
    EXPECT_EQ(root.V_GetWidth(), 4u) << "hidden children do not widen";
    root.ShrinkInvisibleControls(0);
    // Called before the row is read again, which then is 2 because the hidden r1 takes up its row
    // once more.
    r2.InvalidateShrunkPosition();
    EXPECT_EQ(r2.GetTopWhenShrunk(), 2u);
    EXPECT_EQ(root.V_GetHeight(), 3u);

    TestControl empty(0, 0, "");
    // An empty text still occupies one cell by one row.
    EXPECT_EQ(empty.V_GetWidth(), 1u);
    EXPECT_EQ(empty.V_GetHeight(), 1u);
}

TEST(ControlTree, ColoursWaitWhileFocused)
{
    TestRoot root;
    TestControl field(0, 0, "f");
    root.V_AddControl(&field);
    // Clears the pending repaint from adding the child, so the next query reflects the colour
    // change alone.
    root.RepaintDone();
    EXPECT_EQ(field.SetBackColor(3, 0), 0u);
    EXPECT_EQ(root.ShouldRepaint(), 1);
    ASSERT_TRUE(field.TrySetFocus());
    root.RepaintDone();
    // With 0 as second argument a focused control keeps showing colour 3 and asks for no repaint.
    // With 1 the colour applies despite the focus.
    field.SetBackColor(4, 0);
    EXPECT_EQ(field.V_GetBackColor(), 3u) << "recorded only";
    EXPECT_EQ(root.ShouldRepaint(), 0);
    field.SetBackColor(6, 1);
    EXPECT_EQ(field.V_GetBackColor(), 6u) << "forced";
}

TEST(ControlTree, TextIsCutAndLimited)
{
    AssertCounter asserts;
    const std::string longText(100, 'x');
    TestControl c(0, 0, longText.c_str());
    EXPECT_EQ(asserts.Count(), 1);
    EXPECT_EQ(c.GetTextLength(), 80u);
    c.SetMaxDisplayLength(22);
    EXPECT_EQ(c.GetTextLength(), 22u);
    // Returns the previous limit, 22, while the requested 200 is lowered to 80.
    EXPECT_EQ(c.SetMaxDisplayLength(200), 22u);
    EXPECT_EQ(c.GetMaxDisplayLength(), 80u);
    char small[4];
    asserts.Reset();
    // The full 80 characters are back, so the limit of 22 shortened only what was shown, not the
    // stored text. The four-byte buffer is filled without a terminator, hence the explicit length
    // below.
    EXPECT_EQ(c.GetText(small, sizeof small), 80u);
    EXPECT_EQ(asserts.Count(), 1);
    EXPECT_EQ(std::string(small, 4), "xxxx");
    c.SetText(nullptr);
    EXPECT_EQ(c.GetTextLength(), 0u);
}

TEST(ControlTree, NestedTraversalRestoresOuterCursor)
{
    TestRoot root;
    TestControl a(0, 0, "a"), b(0, 1, "b"), c(0, 2, "c");
    for (auto* x : {&a, &b, &c})
        root.V_AddControl(x);
    EXPECT_EQ(root.StartEnumerating(nullptr), &a);
    EXPECT_EQ(root.GetNextControl(), &b);
    // Opens an inner traversal at c while the outer one stands on b. Stopping it returns b, and
    // the outer traversal goes on to c.
    EXPECT_EQ(root.StartEnumerating(&c), &c);
    EXPECT_EQ(root.GetPrevControl(), &b);
    EXPECT_EQ(root.StopEnumerating(), &b);
    EXPECT_EQ(root.GetNextControl(), &c);
    EXPECT_EQ(root.GetNextControl(), nullptr);
    EXPECT_EQ(root.GetNextControl(), nullptr);
    root.StopEnumerating();

    AssertCounter asserts;
    TestControl stranger(0, 0);
    EXPECT_EQ(root.StartEnumerating(&stranger), nullptr);
    for (unsigned i = 0; i < CControl::EnumerationDepth; ++i)
        root.StartEnumerating(nullptr);
    // Reset after the setup, so that only the start beyond the permitted depth is counted.
    asserts.Reset();
    EXPECT_EQ(root.StartEnumerating(nullptr), nullptr) << "26th nested traversal";
    EXPECT_EQ(asserts.Count(), 1);
    // Runs EnumerationDepth + 1 times without a new report. The next stop finds nothing saved and
    // is reported.
    for (unsigned i = 0; i <= CControl::EnumerationDepth; ++i)
        root.StopEnumerating();
    EXPECT_EQ(asserts.Count(), 1);
    root.StopEnumerating();
    EXPECT_EQ(asserts.Count(), 2) << "stop with nothing saved";
}

TEST(ControlTree, CountersRegistryAndDeleteControls)
{
    // Controls alive elsewhere are allowed for by comparing with this starting value.
    const unsigned before = CControl::S_mNbInstances_U32;
    {
        TestRoot root;
        auto* panel = new TestControl(0, 0, "p");
        root.V_AddControl(panel);
        for (unsigned i = 0; i < 3; ++i)
            panel->V_AddControl(new TestControl(0, i, "c"));
        // One root, one panel and three children make five. Deleting the panel takes its children
        // along and leaves only the root.
        EXPECT_EQ(CControl::S_mNbInstances_U32, before + 5);
        EXPECT_EQ(CControl::GetNbTotalControls(), before + 5);
        root.DeleteControls();
        EXPECT_FALSE(root.HasChildren());
        EXPECT_EQ(CControl::S_mNbInstances_U32, before + 1);
        CControl::S_mpProfiler_O = new CHwqProfiler(75);
    }
    EXPECT_EQ(CControl::S_mNbInstances_U32, before);
    if (before == 0) {
        EXPECT_EQ(CControl::S_mpProfiler_O, nullptr) << "the last control deletes the profiler";
        EXPECT_EQ(CControl::S_mpControlList_O, nullptr);
    }
}

TEST(ControlTree, DestroyedChildLeavesItsParent)
{
    TestRoot root;
    {
        TestControl child(0, 0, "gone");
        root.V_AddControl(&child);
        // Focus is taken so that the destructor has two references to clear: the link in the
        // parent and the focused control.
        child.TrySetFocus();
    }
    EXPECT_FALSE(root.HasChildren());
    EXPECT_EQ(root.GetFocusedControl(), nullptr);
}

TEST(ControlTree, PoolBoundsTheNumberOfControls)
{
    AssertCounter asserts;
    std::vector<std::unique_ptr<TestControl>> many;
    TestRoot root;
    // The root already exists and is counted, so the loop fills the pool exactly and the next
    // control is one too many.
    const unsigned room = CControl::MaxControls - CControl::GetNbTotalControls();
    for (unsigned i = 0; i < room; ++i) {
        many.push_back(std::make_unique<TestControl>(0, 0));
        ASSERT_TRUE(root.V_AddControl(many.back().get())) << i;
    }
    EXPECT_EQ(asserts.Count(), 0);
    TestControl extra(0, 0);
    EXPECT_GE(asserts.Count(), 1) << "construction beyond 7,000 controls is reported";
    EXPECT_FALSE(root.V_AddControl(&extra)) << "the shared pool is empty";
    // Locals are destroyed in reverse order, so root would go before the controls in many.
    // Clearing first lets each child leave a parent that still exists.
    many.clear();
}

TEST(ControlTree, BenchIdsOfTheBaseClass)
{
    TestRoot root;
    // Installed after the root is built, so its construction is not counted.
    CControl::S_mpProfiler_O = new CHwqProfiler(75);
    root.GetTop();
    root.V_GetHeight();
    root.StartEnumerating(nullptr);
    root.StopEnumerating();
    STAT_VARIABLE s;
    struct Case {
        unsigned bench;
        unsigned count;
    } cases[] = {{13, 1}, {19, 1}, {42, 1}, {45, 1}, {74, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(CControl::GetProfileStats(c.bench, &s));
        EXPECT_EQ(s.Count_U64, c.count) << c.bench;
    }
    // A profiler made for 75 benches accepts 74 but not 75. A null result pointer is refused too.
    EXPECT_FALSE(CControl::GetProfileStats(75, &s));
    EXPECT_FALSE(CControl::GetProfileStats(0, nullptr));
    delete CControl::S_mpProfiler_O;
    // Reset to null, since root is still alive and its destructor would otherwise delete the
    // profiler a second time.
    CControl::S_mpProfiler_O = nullptr;
}

}  // namespace ControlTreeTestsCases
}  // namespace
