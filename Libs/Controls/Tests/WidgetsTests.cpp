/*
 * Sends keys, remote events and direct calls to text fields, labels, panels and drop-down lists,
 * then reads back text, caret, selection, focus and the recorded drawing calls. Widgets hang below
 * a TestRoot where a test needs focus, cursor or repaint state, and a field is focused before it
 * gets keys, which it ignores otherwise. Keys and events go out one by one, so each acts on the
 * state the one before it left. The last case switches on the profilers of the classes and checks
 * how often a benchmark ran.
 */
#include "Widgets.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace WidgetsTestsCases {

namespace {
std::string Text(CControl& c)
{
    // One place more than the longest text, for the terminator; the zero filling keeps it a valid
    // text even if nothing is written.
    char buf[CControl::MaxTextLength + 1] = {};
    c.GetText(buf, sizeof buf);
    return buf;
}
void Keys(CControl& c, std::initializer_list<int> keys)
{
    for (int k : keys)
        c.V_KeyPressed(k);
}
} // namespace

TEST(EditableText, TypingOverwritesUpToTheMaximum)
{
    TestRoot root;
    CEditableText field(0, 0, "", 3, 1, 1, 0, 7);
    root.V_AddControl(&field);
    Keys(field, {'A'});
    EXPECT_EQ(Text(field), "") << "keys act only while focused";
    ASSERT_TRUE(field.TrySetFocus());
    Keys(field, {'A', 'B'});
    EXPECT_EQ(Text(field), "AB");
    EXPECT_EQ(field.GetCaretPos(), 2u);
    // C takes the third and last place. D then finds the caret at the maximum, 3, and is dropped,
    // and the right arrow cannot go further either.
    Keys(field, {'C', 'D', KEY_RIGHT});
    EXPECT_EQ(Text(field), "ABC");
    EXPECT_EQ(field.GetCaretPos(), 3u);
    // Delete after the last place of the full field leaves it at its maximum.
    Keys(field, {KEY_DELETE});
    EXPECT_EQ(Text(field), "ABC");
    EXPECT_EQ(field.GetTextLength(), 3u);
    // Control and Alt keys are refused.
    field.SetCaretPos(0);
    // Just Shift+Z gets through: it overwrites the place at caret 0 and turns ABC into ZBC.
    Keys(field, {KEY_CTRL | 'x', KEY_ALT | 'y', KEY_SHIFT | 'Z'});
    EXPECT_EQ(Text(field), "ZBC");
}

TEST(EditableText, CaretMovesAndPads)
{
    TestRoot root;
    CEditableText field(0, 0, "", 10, 1, 1, 0, 7);
    root.V_AddControl(&field);
    field.TrySetFocus();
    // The caret may move past the end of the text. The five places it skips are filled with
    // blanks, so x becomes the sixth character.
    Keys(field, {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, 'x'});
    EXPECT_EQ(Text(field), "     x");

    field.SetText("abc");
    field.SetCaretPos(0);
    // At caret 0 there is nothing to the left, so the text stays as it is.
    Keys(field, {KEY_BACKSPACE});
    EXPECT_EQ(Text(field), "abc");
    field.SetCaretPos(2);
    // From caret 2 this blanks b, at index 1, and moves the caret onto it; c keeps its place
    // because the text does not close up.
    Keys(field, {KEY_BACKSPACE});
    EXPECT_EQ(Text(field), "a c");
    EXPECT_EQ(field.GetCaretPos(), 1u);
    Keys(field, {KEY_DELETE});
    EXPECT_EQ(Text(field), "a c") << "delete blanks in place";
    field.SetCaretPos(0);
    Keys(field, {KEY_DELETE});
    EXPECT_EQ(Text(field), "  c");
    EXPECT_EQ(field.GetCaretPos(), 0u);

    AssertCounter asserts;
    // Index 80 is out of range for a field and brings exactly one assertion report.
    field.ReplaceTextChar(80, 'q');
    EXPECT_EQ(asserts.Count(), 1);
}

TEST(EditableText, RemoteEventsMapToKeys)
{
    TestRoot root;
    CEditableText field(0, 0, "", 4, 1, 1, 0, 7);
    root.V_AddControl(&field);
    field.TrySetFocus();
    const REMOTE_EVENT events[] = {{64, 16}, {64, 25}, {64, 24}, {64, 28}, {64, 99}, {65, 0}};
    for (const auto& e : events)
        field.V_OnRemoteEvent(&e);
    // The end state alone is checked: three of the four places are in use, and the caret stands on
    // the blank in the last of them.
    EXPECT_EQ(Text(field), "10 ");
    EXPECT_EQ(field.GetCaretPos(), 2u);
    const REMOTE_EVENT right{65, 5}, left{65, -1};
    // With four places the last column is 3, so two events to the right take the caret from 2 to 3
    // and no further; the one to the left takes it back to 2.
    field.V_OnRemoteEvent(&right);
    field.V_OnRemoteEvent(&right);
    EXPECT_EQ(field.GetCaretPos(), 3u) << "steps stop before the last column";
    field.V_OnRemoteEvent(&left);
    EXPECT_EQ(field.GetCaretPos(), 2u);
}

TEST(EditableText, UnchangedTextDoesNotRepaintAndValidationFilters)
{
    TestRoot root;
    CEditableText field(0, 0, "same", 10, 1, 1, 0, 7);
    root.V_AddControl(&field);
    int calls = 0;
    // The handler captures nothing and reaches the counter through this static pointer, which is
    // set anew whenever the test runs.
    static int* s_calls;
    s_calls = &calls;
    field.OnValueChangedHandler([](CControl*) { ++*s_calls; });
    // Clears a flag that adding the field may have set, so that the checks below show the effect
    // of SetText alone.
    root.RepaintDone();
    field.SetText("same");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(root.ShouldRepaint(), 0);
    field.SetText("other");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(root.ShouldRepaint(), 1);

    field.KeyValidationHandler([](CControl*, int key, int) { return key >= '0' && key <= '9' ? 1 : 0; });
    field.SetText("a1\tb2");
    // The handler refuses a, the tab and b, and each becomes a blank, so the digits keep their
    // places: blank, 1, two blanks, 2.
    field.Filter();
    EXPECT_EQ(Text(field), " 1  2");
    field.TrySetFocus();
    field.SetCaretPos(0);
    // The refused x does not move the caret, so 7 still lands in place 0.
    Keys(field, {'x', '7'});
    EXPECT_EQ(Text(field), "71  2");

    char edit[80];
    field.GetEditText(edit);
    // Compares just the five characters of the text; what follows them in the buffer is not
    // checked.
    EXPECT_EQ(std::string(edit, 5), "71  2");
    // A lower maximum also cuts the text already there, to its first two characters.
    field.SetMaxLength(2);
    EXPECT_EQ(Text(field), "71");
}

TEST(EditableText, FocusHighlightAndPaint)
{
    TestRoot root;
    CEditableText field(3, 2, "ab", 5, 1, 1, 1, 7);
    root.V_AddControl(&field);
    field.TrySetFocus();
    // While focused the field shows 14 on 5 in place of its own colours 7 and 1.
    EXPECT_EQ(field.V_GetForeColor(), 14u);
    EXPECT_EQ(field.V_GetBackColor(), 5u);
    EXPECT_EQ(field.GetBorderType(), REMOTE_BORDER_FOCUS);
    // Stored but not shown yet: the paint below still uses 14,5, and 2 appears once the focus has
    // gone.
    field.SetBackColor(2, 0);
    RecordingDevice dev;
    field.V_Paint(&dev);
    EXPECT_EQ(dev.calls, (std::vector<std::string>{"color 14,5", "goto 3,2", "print [ab   ]", "border 3,2 5 2"}));
    EXPECT_EQ(root.IsCursorVisible(), 1);
    // The cursor column is the field's left edge plus the caret, 3 + 1 = 4.
    field.SetCaretPos(1);
    field.V_Paint(&dev);
    EXPECT_EQ(root.GetCursorLeft(), 4u);
    EXPECT_EQ(root.GetCursorTop(), 2u);
    root.SetFocusedControl(nullptr);
    EXPECT_EQ(field.V_GetForeColor(), 7u);
    EXPECT_EQ(field.V_GetBackColor(), 2u) << "the colour set while focused shows now";
    EXPECT_EQ(field.GetBorderType(), REMOTE_BORDER_NONE);

    AssertCounter asserts;
    // Each drawing call now answers 1, and the field reports four assertions, as many as the
    // drawing calls listed above.
    dev.answer = 1;
    field.V_Paint(&dev);
    EXPECT_EQ(asserts.Count(), 4);
    EXPECT_EQ(field.V_Paint(nullptr), 1);
}

TEST(Label, PaintsItsLengthAndIgnoresKeys)
{
    const std::string text(79, 'L');
    TestRoot root;
    CLabel label(0, 4, text.c_str(), 1, 0, 7);
    root.V_AddControl(&label);
    EXPECT_EQ(label.V_GetType(), 15u);
    EXPECT_FALSE(label.TrySetFocus());
    // The paint below shows that the key left the text unchanged.
    label.V_KeyPressed('x');
    RecordingDevice dev;
    label.V_Paint(&dev);
    EXPECT_EQ(dev.Prints(), (std::vector<std::string>{"print [" + text + "]"}));
    // Shortens what is printed, and the width of the border with it: 22 of the 79 characters.
    label.SetMaxDisplayLength(22);
    dev.calls.clear();
    label.V_Paint(&dev);
    EXPECT_EQ(dev.Prints(), (std::vector<std::string>{"print [" + std::string(22, 'L') + "]"}));
    EXPECT_EQ(dev.calls.back(), "border 0,4 22 0");
    label.SetVisible(0);
    dev.calls.clear();
    label.V_Paint(&dev);
    EXPECT_TRUE(dev.calls.empty());
}

TEST(Panel, PaintsBlankRowsThenChildren)
{
    TestRoot root;
    CPanel panel(2, 1, 12, "title", 1, 1, 7);
    root.V_AddControl(&panel);
    CLabel a(0, 0, "a", 1, 1, 7), b(1, 1, "b", 1, 1, 7), c(0, 2, "c", 1, 1, 7);
    for (auto* l : {&a, &b, &c})
        panel.V_AddControl(l);
    EXPECT_EQ(panel.V_GetType(), 16u);
    EXPECT_FALSE(panel.TrySetFocus());
    RecordingDevice dev;
    panel.V_Paint(&dev);
    const std::string blank = "print [" + std::string(12, ' ') + "]";
    EXPECT_EQ(dev.Prints(), (std::vector<std::string>{blank, blank, blank, "print [a]", "print [b]", "print [c]"}));
    EXPECT_EQ(dev.calls[1], "goto 2,1");
    EXPECT_EQ(dev.calls[7], "goto 2,3");
    // Child b at 1,1 inside a panel at 2,1 is drawn at 3,2.
    EXPECT_EQ(dev.calls[14], "goto 3,2") << "children on screen are offset by the panel";
    AssertCounter asserts;
    EXPECT_FALSE(panel.V_AddControl(nullptr));
    EXPECT_EQ(asserts.Count(), 1);
}

TEST(Panel, ArrowsMoveBetweenNeighbours)
{
    TestRoot root;
    CPanel panel(0, 0, 40, "", 1, 0, 7);
    root.V_AddControl(&panel);
    char none[] = "";
    CEditableText tl(0, 0, "", 3, 1, 1, 0, 7), tr(10, 0, "", 3, 1, 1, 0, 7), bl(0, 1, "", 3, 1, 1, 0, 7);
    CDropDownList br(10, 1, none, 1, 1, 0, 7);
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (CControl* c : {static_cast<CControl*>(&tl), static_cast<CControl*>(&tr), static_cast<CControl*>(&bl),
                        static_cast<CControl*>(&br)})
        panel.V_AddControl(c);
    tl.TrySetFocus();
    struct Step {
        int key;
        // The first four steps walk once round the square of fields. The last two start at tl,
        // which has no neighbour above or to the left, so focus stays there.
        CControl* expect;
    } steps[] = {{KEY_RIGHT, &tr}, {KEY_DOWN, &br}, {KEY_LEFT, &bl}, {KEY_UP, &tl}, {KEY_UP, &tl}, {KEY_LEFT, &tl}};
    for (const auto& s : steps) {
        // The key goes to the panel, which looks for the neighbour of the focused child.
        panel.V_KeyPressed(s.key);
        EXPECT_EQ(root.GetFocusedControl(), s.expect) << s.key;
    }
    // Other keys reach the focused field.
    panel.V_KeyPressed('q');
    char buf[4] = {};
    tl.GetText(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), "q");
}

TEST(DropDownList, KeysWrapAndStepsStop)
{
    TestRoot root;
    char empty[] = "";
    CDropDownList list(0, 0, empty, 1, 1, 0, 7);
    root.V_AddControl(&list);
    // The second NO counts as an item of its own, so the list holds three.
    const char* items[] = {"NO", "YES", "NO"};
    EXPECT_EQ(list.Add(items, 3), 3u);
    EXPECT_EQ(Text(list), "NO");
    list.TrySetFocus();
    struct Step {
        int key;
        // Keys wrap at both ends: Space goes from 2 to 0 and Backspace from 0 to 2. Shift+Space
        // steps back like Backspace.
        unsigned expect;
    } steps[] = {{KEY_SPACE, 1}, {KEY_SPACE, 2}, {KEY_SPACE, 0}, {KEY_BACKSPACE, 2}, {KEY_SHIFT | KEY_SPACE, 1}};
    for (const auto& s : steps) {
        list.V_KeyPressed(s.key);
        EXPECT_EQ(list.GetSelectedIndex(), s.expect);
    }
    // Value 0 steps back and 1 steps on; unlike the keys, these events do not wrap.
    const REMOTE_EVENT back{65, 0}, fwd{65, 1};
    list.SetSelectedIndex(2);
    list.V_OnRemoteEvent(&back);
    EXPECT_EQ(list.GetSelectedIndex(), 1u);
    list.V_OnRemoteEvent(&back);
    list.V_OnRemoteEvent(&back);
    EXPECT_EQ(list.GetSelectedIndex(), 0u) << "steps stop at the first";
    list.SetSelectedIndex(2);
    list.V_OnRemoteEvent(&fwd);
    EXPECT_EQ(list.GetSelectedIndex(), 2u) << "and at the last";
    // There is no item 7; the answer is 2, which here is both the current and the last index.
    EXPECT_EQ(list.SetSelectedIndex(7), 2u);

    RecordingDevice dev;
    list.V_Paint(&dev);
    // NO is padded to three places, the length of the longest item, YES.
    EXPECT_EQ(dev.calls, (std::vector<std::string>{"color 14,5", "goto 0,0", "print [NO ]", "border 0,0 3 2",
                                                   "cursor off"}));
}

TEST(DropDownList, RemoveAndBound)
{
    char empty[] = "";
    CDropDownList list(0, 0, empty, 1, 1, 0, 7);
    const char* three[] = {"a", "bb", "ccc"};
    list.Add(three, 3);
    list.SetSelectedIndex(2);
    // The u suffix selects removal by index; a text argument removes by content. Taking out the
    // selected last item puts the selection at 0.
    EXPECT_EQ(list.Remove(2u), 2u);
    EXPECT_EQ(list.GetSelectedIndex(), 0u);
    list.SetSelectedIndex(1);
    // Selected bb moves from index 1 to 0 when a goes, and the selection is then 0 too.
    list.Remove("a");
    EXPECT_EQ(list.GetSelectedIndex(), 0u);
    EXPECT_EQ(std::string(list.GetTextAtIndex(0)), "bb");
    EXPECT_EQ(list.Remove(0u), 0u);
    // An empty list also reports index 0, so the index alone does not prove that an item exists.
    EXPECT_EQ(list.GetSelectedIndex(), 0u);
    EXPECT_EQ(list.GetMaxLength(), 3u) << "never shrinks on removal";
    EXPECT_EQ(std::string(list.GetTextAtIndex(5)), "");

    // The list is empty here, so of the 120 items 100 are kept and 20 dropped. The assertion
    // counter is made later and does not see this loop.
    for (int i = 0; i < 120; ++i)
        list.Add("x");
    EXPECT_EQ(list.GetNbItems(), 100u);
    AssertCounter asserts;
    list.Add(nullptr);
    EXPECT_EQ(asserts.Count(), 1);
    EXPECT_EQ(list.Clear(), 0u);
    EXPECT_EQ(Text(list), "");
}

TEST(Widgets, BenchIdsPerClass)
{
    // Set before any widget of the test exists, so that work done from construction onwards is
    // measured.
    CPanel::S_mpProfiler_O = new CHwqProfiler(10);
    CEditableText::S_mpProfiler_O = new CHwqProfiler(17);
    CLabel::S_mpProfiler_O = new CHwqProfiler(8);
    CDropDownList::S_mpProfiler_O = new CHwqProfiler(16);
    {
        // The widgets end with this inner scope. Afterwards the four profiler pointers are null
        // again, so the test deletes nothing itself.
        TestRoot root;
        CPanel panel(0, 0, 10, "", 1, 0, 7);
        CLabel label(0, 0, "l", 1, 0, 7);
        CEditableText field(0, 1, "e", 4, 1, 1, 0, 7);
        char t[] = "";
        CDropDownList list(0, 2, t, 1, 1, 0, 7);
        root.V_AddControl(&panel);
        for (CControl* c : {static_cast<CControl*>(&label), static_cast<CControl*>(&field),
                            static_cast<CControl*>(&list)})
            panel.V_AddControl(c);
        RecordingDevice dev;
        panel.V_Paint(&dev);
        STAT_VARIABLE s;
        // The expected counts belong to one panel with three children, painted once.
        struct Case {
            bool (*stats)(unsigned, STAT_VARIABLE*);
            unsigned bench;
            unsigned count;
        } cases[] = {
            {CPanel::GetProfileStats, 5, 1}, {CPanel::GetProfileStats, 1, 3},
            {CLabel::GetProfileStats, 5, 1}, {CEditableText::GetProfileStats, 4, 1},
            {CDropDownList::GetProfileStats, 5, 1}, {CDropDownList::GetProfileStats, 12, 1},
        };
        for (const auto& c : cases) {
            // Stops the test if no statistics are available, before s is read.
            ASSERT_TRUE(c.stats(c.bench, &s));
            EXPECT_EQ(s.Count_U64, c.count) << c.bench;
        }
    }
    EXPECT_EQ(CPanel::S_mpProfiler_O, nullptr);
    EXPECT_EQ(CLabel::S_mpProfiler_O, nullptr);
    EXPECT_EQ(CEditableText::S_mpProfiler_O, nullptr);
    EXPECT_EQ(CDropDownList::S_mpProfiler_O, nullptr);
}

}  // namespace WidgetsTestsCases
}  // namespace
