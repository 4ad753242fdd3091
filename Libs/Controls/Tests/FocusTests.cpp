/*
 * Moves focus through a small tree of controls and checks who holds it. The fixture builds the
 * tree afresh for each test; the tests move focus with SetFocus, SwitchFocus or TrySetFocus and
 * compare the control the root reports with the expected address. Counters and logs in the test
 * controls show which get and lose callbacks ran. Two further cases look up neighbours by line and
 * column, and use a control that has no form resource.
 */
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FocusTestsCases {

// root
//   a (0,0)   panel (0,1, not focusable)   d (0,3)
//               b (0,0)  c (31,0)
struct FocusTree : ::testing::Test {
    // Declared before the controls that are added to it, so it is destroyed after them.
    TestRoot root;
    TestControl a{0, 0, "a"};
    TestControl panel{0, 1, "panel", 0};
    TestControl b{0, 0, "b"};
    TestControl c{31, 0, "c"};
    TestControl d{0, 3, "d"};
    void SetUp() override
    {
        root.V_AddControl(&a);
        root.V_AddControl(&panel);
        root.V_AddControl(&d);
        panel.V_AddControl(&b);
        panel.V_AddControl(&c);
    }
    CControl* Focused() { return root.GetFocusedControl(); }
};

TEST_F(FocusTree, ForwardAndBackwardWrap)
{
    ASSERT_TRUE(root.SetFocus(0));
    EXPECT_EQ(Focused(), &a);
    // Direction 0 walks the tree depth first: the panel itself is stepped over, its children b and
    // c are visited, and after d the walk wraps to a.
    const CControl* forward[] = {&b, &c, &d, &a};
    for (const CControl* want : forward) {
        ASSERT_TRUE(root.SwitchFocus(0));
        EXPECT_EQ(Focused(), want);
    }
    const CControl* backward[] = {&d, &c, &b, &a};
    for (const CControl* want : backward) {
        ASSERT_TRUE(root.SwitchFocus(1));
        EXPECT_EQ(Focused(), want);
    }
    EXPECT_EQ(a.HasFocus() + b.HasFocus() + c.HasFocus() + d.HasFocus(), 1);
}

TEST_F(FocusTree, PanelPassesFocusToItsChildren)
{
    EXPECT_TRUE(panel.SetFocus(0));
    EXPECT_EQ(Focused(), &b);
    EXPECT_TRUE(panel.SetFocus(1));
    EXPECT_EQ(Focused(), &c);
    EXPECT_EQ(b.log, (std::vector<std::string>{"get:b", "lose:b"}));

    // With its children barred the panel refuses focus, and switching from a goes straight to d
    // and back, past b and c.
    panel.SetChildrenCanFocus(0);
    a.TrySetFocus();
    EXPECT_FALSE(panel.SetFocus(0));
    EXPECT_TRUE(root.SwitchFocus(0));
    EXPECT_EQ(Focused(), &d);
    EXPECT_TRUE(root.SwitchFocus(1));
    EXPECT_EQ(Focused(), &a);
}

TEST_F(FocusTree, HidingTheFocusedControlLeavesNoFocus)
{
    b.TrySetFocus();
    // Hiding the parent takes focus from its child b, and no other control inherits it.
    panel.SetVisible(0);
    EXPECT_EQ(Focused(), nullptr);
    EXPECT_FALSE(b.HasFocus());
    EXPECT_FALSE(a.HasFocus() || c.HasFocus() || d.HasFocus());
    EXPECT_EQ(b.losses, 1);
}

TEST_F(FocusTree, CallbacksOnlyOnChange)
{
    a.TrySetFocus();
    EXPECT_TRUE(a.TrySetFocus());
    EXPECT_EQ(a.gets, 1);
    EXPECT_EQ(a.losses, 0);
    d.TrySetFocus();
    EXPECT_EQ(a.losses, 1);
    // The return value is the previous holder, here d, which also gets its lose callback.
    EXPECT_EQ(root.SetFocusedControl(nullptr), &d);
    EXPECT_EQ(d.losses, 1);
    EXPECT_FALSE(d.HasFocus());
}

TEST_F(FocusTree, NeighboursByLineAndColumn)
{
    TestControl p(0, 5, "grid", 0);
    TestControl x1(30, 0, "x1"), y1(31, 1, "y1"), y2(31, 2, "y2", 1, 0), y3(31, 3, "y3"), z(40, 1, "z");
    root.V_AddControl(&p);
    for (auto* k : {&x1, &y1, &y2, &y3, &z})
        p.V_AddControl(k);
    // The last two arguments are the direction, 0 for down and 1 for up, and whether hidden
    // controls are passed over. From y1 the first call passes y2 and reaches y3; the second stops
    // at y2.
    EXPECT_EQ(p.GetChildrenOnColumn(&y1, 0, 1), &y3) << "hidden y2 skipped";
    EXPECT_EQ(p.GetChildrenOnColumn(&y1, 0, 0), &y2);
    EXPECT_EQ(p.GetChildrenOnColumn(&y3, 1, 1), &y1);
    EXPECT_EQ(p.GetChildrenOnColumn(&y1, 1, 1), nullptr) << "column 30 is not 31";
    EXPECT_EQ(p.GetChildrenOnLine(&y1, 0, 1), &z);
    EXPECT_EQ(p.GetChildrenOnLine(&z, 1, 1), &y1);
    EXPECT_EQ(p.GetChildrenOnLine(&x1, 0, 1), nullptr);
}

TEST(Focus, TreeWithoutFormResourceTakesNoRecord)
{
    AssertCounter asserts;
    TestControl bare(0, 0, "bare");
    EXPECT_EQ(bare.GetFocusedControl(), nullptr);
    EXPECT_EQ(bare.SetFocusedControl(&bare), nullptr);
    EXPECT_EQ(bare.GetCursorTop(), 0u);
    // Each of the three calls above answers null or 0 and adds at least one report.
    EXPECT_GE(asserts.Count(), 3);
    bare.Repaint();
}

}  // namespace FocusTestsCases
}  // namespace
