/*
 * Implements a tree of text-mode controls. Adding, removing or moving a child re-sorts its
 * siblings and clears their cached shrunk rows, which GetTopWhenShrunk works out again on demand.
 * Keys, remote events, refresh and paint run down the tree in sorted order, while cursor and
 * repaint requests climb the parent links to the form resource of the root. A registry shared by
 * all controls is made by the first constructor and deleted when the last entry leaves it.
 * Children are linked by plain pointers, and only DeleteControls frees them.
 */
#include "Control.h"

#include "Assertion.h"

#include <cstring>
#include <vector>

// Nothing here creates the profiler, yet the last control to be destroyed deletes it, so whoever
// sets this pointer must allocate it with new and give up ownership.
CHwqProfiler* CControl::S_mpProfiler_O = nullptr;
unsigned int CControl::S_mNbInstances_U32 = 0;
CList<CControl*>* CControl::S_mpControlList_O = nullptr;
// Copied into each control by the constructor, so a change affects only controls built afterwards.
int CControl::S_mDefaultShrinkProperty_B = 1;

// Declares a local object named bench_, so it lives until the enclosing scope ends and can be used
// once per scope.
#define CONTROL_BENCH(id) CHwqBench bench_(S_mpProfiler_O, id)
#define REPORT() AssertionFailed(__FILE__, __LINE__)

namespace {
// The two arguments differ in kind: the first is a list node, the second points to a stored
// control pointer. Row decides first and column breaks ties, so row 3 column 0 comes after row 2
// column 9. The values are compared rather than subtracted because an unsigned 1 - 2 would wrap to
// a huge number.
int ByPosition(const void* node, const void* value)
{
    CControl* a = static_cast<const CListNode<CControl*>*>(node)->Value;
    CControl* b = *static_cast<CControl* const*>(value);
    const unsigned at = a->GetTop(), bt = b->GetTop();
    if (at != bt)
        return at < bt ? -1 : 1;
    const unsigned al = a->GetLeft(), bl = b->GetLeft();
    return al < bl ? -1 : (al > bl ? 1 : 0);
}
} // namespace

// Order matters. The registry must exist before the child list, which receives it as an argument,
// and the child list must exist before the setters run, since SetVisible(0) asks about the focus
// of the children. No parent, form resource or handler is attached yet, so the repaint requests
// and the value change raised by SetText reach nobody.
CControl::CControl(unsigned int left, unsigned int top, const char* text, int canFocus, int visible,
                   unsigned int backColor, unsigned int foreColor)
{
    ++S_mNbInstances_U32;
    // With 7000 controls already registered, the next one is reported but construction still goes
    // on.
    if (S_mpControlList_O == nullptr)
        S_mpControlList_O = new CList<CControl*>(RegistryNodes, true);
    else if (S_mpControlList_O->GetCount() >= MaxControls)
        REPORT();
    m_pChildren = new CList<CControl*>(MaxControls, true, S_mpControlList_O);
    m_pEnumStack = new CStack<CListNode<CControl*>*>(EnumerationDepth, true);
    m_DefaultBackColor_U32 = backColor;
    m_DefaultForeColor_U32 = foreColor;
    SetBackColor(backColor, 0);
    SetForeColor(foreColor, 0);
    SetBorderType(REMOTE_BORDER_NONE);
    SetLeft(left);
    SetTop(top);
    SetCanFocus(canFocus);
    SetChildrenCanFocus(1);
    SetVisible(visible);
    ShrinkInvisibleControls(S_mDefaultShrinkProperty_B);
    InvalidateShrunkPosition();
    SetText(text);
    SetMaxDisplayLength(MaxTextLength);
    // The list functions take the address of the stored value, and this has no address, hence the
    // local copy.
    CControl* self = this;
    if (!S_mpControlList_O->AddFirst(&self))
        REPORT();
}

CControl::~CControl()
{
    // A control destroyed while still linked into a tree leaves it, and its
    // children become roots, so no list keeps a pointer to freed memory.
    if (m_pParent != nullptr) {
        CControl* self = this;
        if (m_pParent->m_pChildren->Remove(&self))
            m_pParent->SortChildren();
        // The root is found through the parent, so this must run before m_pParent is cleared.
        // Otherwise the root would go on pointing at a destroyed control.
        if (m_pParent->RootResource(false) != nullptr && m_pParent->RootResource(false)->pFocused == this)
            m_pParent->RootResource(false)->pFocused = nullptr;
        m_pParent = nullptr;
    }
    // Each pass takes the head again because removal changes the list. The child pointer is copied
    // out first, as its node leaves the list before the parent link is cleared.
    while (m_pChildren->GetHead() != nullptr) {
        CControl* child = m_pChildren->GetHead()->Value;
        m_pChildren->Remove(&child);
        child->m_pParent = nullptr;
    }
    if (--S_mNbInstances_U32 == 0) {
        delete S_mpProfiler_O;
        S_mpProfiler_O = nullptr;
    }
    if (S_mpControlList_O == nullptr) {
        REPORT();
    } else {
        CControl* self = this;
        S_mpControlList_O->Remove(&self);
        if (S_mpControlList_O->GetCount() == 0) {
            delete S_mpControlList_O;
            S_mpControlList_O = nullptr;
        }
    }
    delete m_pFormResource;
    delete m_pChildren;
    delete m_pEnumStack;
}

unsigned int CControl::V_GetType()
{
    CONTROL_BENCH(0);
    return 0;
}
unsigned int CControl::V_GetBackColor()
{
    CONTROL_BENCH(1);
    return m_BackColor_U32;
}
unsigned int CControl::V_GetForeColor()
{
    CONTROL_BENCH(2);
    return m_ForeColor_U32;
}

// A control without children is one row high. Without shrinking, the sort order puts the largest
// row at the tail, so its row plus one is the result. With shrinking, only visible children that
// start a new row add height. Take one-row children at row 0, row 1 (hidden) and row 2: the first
// adds nothing, the hidden one is passed over, the third adds 1, and the result is 2 instead of 3.
unsigned int CControl::V_GetHeight()
{
    CONTROL_BENCH(19);
    if (m_pChildren->GetHead() == nullptr)
        return 1;
    if (!m_ShrinkInvisible)
        return m_pChildren->GetTail()->Value->m_Top_U32 + 1;
    unsigned int h = 0, lastRow = 0;
    CControl* previous = nullptr;
    for (auto* n = m_pChildren->GetHead(); n != nullptr; n = n->pNext) {
        CControl* c = n->Value;
        if (c->m_Visible && c->m_Top_U32 > h && c->m_Top_U32 > lastRow) {
            const unsigned int ph = previous != nullptr ? previous->V_GetHeight() : 0;
            h += ph > 1 ? ph - 1 : 1;
        }
        // Hidden children become previous too, whereas lastRow follows only visible ones, so
        // several visible children on one row are counted once.
        previous = c;
        if (c->m_Visible)
            lastRow = c->m_Top_U32;
    }
    return h + 1;
}

// Takes the furthest right edge of the children: one at column 2 with width 5 and one at column 10
// with width 3 give 7 and 13, so 13. The control's own text counts only when no child gives an
// edge, and the result is then at least 1. Hidden children are left out only while shrinking is
// on.
unsigned int CControl::V_GetWidth()
{
    CONTROL_BENCH(20);
    unsigned int right = 0;
    for (auto* n = m_pChildren->GetHead(); n != nullptr; n = n->pNext) {
        CControl* c = n->Value;
        if (m_ShrinkInvisible && !c->m_Visible)
            continue;
        const unsigned int edge = c->m_Left_U32 + c->V_GetWidth();
        if (edge > right)
            right = edge;
    }
    if (right != 0)
        return right;
    const unsigned int len = GetTextLength();
    return len > 1 ? len : 1;
}

// The child must have no parent, so moving a control means removing it from its old parent first.
// The control does not take over the child's memory by this call alone.
bool CControl::V_AddControl(CControl* child)
{
    CONTROL_BENCH(49);
    if (child == nullptr) {
        REPORT();
        return false;
    }
    if (child->m_pParent != nullptr) {
        REPORT();
        return false;
    }
    if (!m_pChildren->AddLast(&child)) {
        REPORT();
        return false;
    }
    // Set only once the list has accepted the child, so a failed add leaves the child a root.
    child->m_pParent = this;
    SortChildren();
    child->InvalidateChildrenShrunk();
    InvalidateChildrenShrunk();
    return true;
}

// Unlinks without deleting, so the caller is again responsible for the child. The parent test
// comes first, which keeps a foreign child from being searched for in this list.
bool CControl::V_RemoveControl(CControl* child)
{
    CONTROL_BENCH(50);
    if (child == nullptr) {
        REPORT();
        return false;
    }
    if (child->m_pParent != this || !m_pChildren->Remove(&child)) {
        REPORT();
        return false;
    }
    child->m_pParent = nullptr;
    SortChildren();
    child->InvalidateChildrenShrunk();
    InvalidateChildrenShrunk();
    return true;
}

// Every child gets the key, and the result is that of the last child in sort order, or 0 without
// children. The next node is read after the call returns, so a child's handler must not unlink
// that child from this list. The same holds for the event, refresh and paint loops below.
int CControl::V_KeyPressed(int key)
{
    CONTROL_BENCH(52);
    int r = 0;
    for (auto* n = m_pChildren->GetHead(); n != nullptr; n = n->pNext)
        r = n->Value->V_KeyPressed(key);
    return r;
}

int CControl::V_OnRemoteEvent(const REMOTE_EVENT* event)
{
    CONTROL_BENCH(53);
    int r = 0;
    for (auto* n = m_pChildren->GetHead(); n != nullptr; n = n->pNext)
        r = n->Value->V_OnRemoteEvent(event);
    return r;
}

int CControl::V_Refresh()
{
    CONTROL_BENCH(54);
    int r = 0;
    for (auto* n = m_pChildren->GetHead(); n != nullptr; n = n->pNext)
        r = n->Value->V_Refresh();
    return r;
}

// A failing child is reported but does not stop its later siblings from painting. Only the last
// child's result is returned.
int CControl::V_Paint(CTargetDevice* device)
{
    CONTROL_BENCH(57);
    int r = 0;
    for (auto* n = m_pChildren->GetHead(); n != nullptr; n = n->pNext) {
        r = n->Value->V_Paint(device);
        if (r == TARGET_DEVICE_FAILED)
            REPORT();
    }
    return r;
}

// Works from the bottom up: descendants are deleted before their parents, and the control itself
// stays. Pointers are gathered first because removal would alter the list during the walk. Every
// descendant must have been allocated with new.
void CControl::DeleteControls()
{
    CONTROL_BENCH(74);
    std::vector<CControl*> collected;
    for (auto* n = m_pChildren->GetHead(); n != nullptr; n = n->pNext) {
        if (n->Value->HasChildren())
            n->Value->DeleteControls();
        collected.push_back(n->Value);
    }
    for (auto it = collected.rbegin(); it != collected.rend(); ++it) {
        // The result can be ignored: a child that is still linked takes itself out of the list in
        // its destructor.
        V_RemoveControl(*it);
        delete *it;
    }
}

// ---- text

unsigned int CControl::SetText(const char* text)
{
    CONTROL_BENCH(34);
    // Null is reported and replaced by an empty string, so the length measurement and later copies
    // have a valid pointer to read.
    if (text == nullptr) {
        REPORT();
        text = "";
    }
    const std::size_t len = std::strlen(text);
    if (len > MaxTextLength)
        REPORT();
    // Only the pointer is kept, so the string must outlive its use here. The length is measured
    // once, so editing the string in place does not update it. A text of 100 characters is stored
    // with length 80.
    m_pText = text;
    m_TextLength_U32 = static_cast<unsigned int>(len > MaxTextLength ? MaxTextLength : len);
    OnValueChanged();
    return m_TextLength_U32;
}

// Returns the stored length, not the number of characters copied, so a result above size tells the
// caller that the text was cut. The display limit plays no part here.
unsigned int CControl::GetText(char* buffer, unsigned int size)
{
    CONTROL_BENCH(33);
    if (buffer == nullptr) {
        REPORT();
        return m_TextLength_U32;
    }
    if (size < m_TextLength_U32)
        REPORT();
    const unsigned int n = size < m_TextLength_U32 ? size : m_TextLength_U32;
    std::memcpy(buffer, m_pText, n);
    // The terminator is written only if there is room: a text of 5 with size 5 gets no '\0', with
    // size 6 it does. A caller that needs a C string must allow for MaxTextLength + 1 bytes.
    if (m_TextLength_U32 < size)
        buffer[m_TextLength_U32] = '\0';
    return m_TextLength_U32;
}

// The smaller of stored length and display limit: 12 characters with a limit of 8 give 8.
unsigned int CControl::GetTextLength() const
{
    CONTROL_BENCH(36);
    return m_TextLength_U32 < m_MaxDisplayLength_U32 ? m_TextLength_U32 : m_MaxDisplayLength_U32;
}

// An offset at or past the displayed length falls back to the start of the text, so with length 5
// an offset of 5 returns the whole text, not an empty string. The returned string is not cut at
// the display limit.
const char* CControl::GetpText(unsigned int offset) const
{
    CONTROL_BENCH(35);
    return offset < GetTextLength() ? m_pText + offset : m_pText;
}

unsigned int CControl::SetMaxDisplayLength(unsigned int length)
{
    CONTROL_BENCH(37);
    const unsigned int old = m_MaxDisplayLength_U32;
    m_MaxDisplayLength_U32 = length < MaxTextLength ? length : MaxTextLength;
    return old;
}

unsigned int CControl::GetMaxDisplayLength() const
{
    CONTROL_BENCH(38);
    return m_MaxDisplayLength_U32;
}

// ---- geometry

unsigned int CControl::GetTop()
{
    CONTROL_BENCH(13);
    return m_Top_U32;
}
unsigned int CControl::GetLeft()
{
    CONTROL_BENCH(14);
    return m_Left_U32;
}

// An unchanged row costs nothing. After a real change the parent must sort again, because
// V_GetHeight and GetTopWhenShrunk rely on the children being in row order, and the siblings'
// cached rows may depend on this control.
unsigned int CControl::SetTop(unsigned int top)
{
    CONTROL_BENCH(17);
    const unsigned int old = m_Top_U32;
    if (top != old) {
        m_Top_U32 = top;
        InvalidateShrunkPosition();
        if (m_pParent != nullptr) {
            m_pParent->SortChildren();
            m_pParent->InvalidateChildrenShrunk();
        }
    }
    return old;
}

unsigned int CControl::SetLeft(unsigned int left)
{
    CONTROL_BENCH(18);
    const unsigned int old = m_Left_U32;
    if (left != old) {
        m_Left_U32 = left;
        InvalidateShrunkPosition();
        if (m_pParent != nullptr) {
            m_pParent->SortChildren();
            m_pParent->InvalidateChildrenShrunk();
        }
    }
    return old;
}

// Gives the row relative to the parent after hidden siblings have closed up. Take three one-row
// siblings in the same columns: A at row 0 hidden, B at row 1, C at row 2. For B, hidden A
// supplies row 0. For C, A supplies 0 first, then visible B replaces it with B's shrunk row 0 plus
// height 1, so C lands on row 1.
unsigned int CControl::GetTopWhenShrunk()
{
    CONTROL_BENCH(21);
    if (m_ShrunkTop >= 0)
        return static_cast<unsigned int>(m_ShrunkTop);
    int top = static_cast<int>(m_Top_U32);
    if (m_pParent != nullptr && m_pParent->m_ShrinkInvisible) {
        // The band covers this control's columns from row 0 down to the row just above it, so only
        // siblings overhead can push it down.
        const RECTANGLE band{m_Left_U32, 0, V_GetWidth(), m_Top_U32};
        int v = -1;
        bool found = false;
        // Stopping at this control limits the recursion to siblings sorted earlier, which is why
        // it ends.
        for (auto* n = m_pParent->m_pChildren->GetHead(); n != nullptr && n->Value != this; n = n->pNext) {
            CControl* c = n->Value;
            if (c->m_Visible) {
                const RECTANGLE r{c->m_Left_U32, c->m_Top_U32, c->V_GetWidth(), c->V_GetHeight()};
                if (AreRectangleOverlapping(band, r)) {
                    // The overlap test uses the original rows, but the result builds on the
                    // sibling's shrunk row. A later overlapping sibling overwrites an earlier one.
                    v = static_cast<int>(c->GetTopWhenShrunk() + c->V_GetHeight());
                    found = true;
                }
            } else if (v == -1) {
                v = static_cast<int>(c->m_Top_U32);
                found = true;
            }
        }
        if (found)
            top = v;
    }
    m_ShrunkTop = top;
    return static_cast<unsigned int>(top);
}

void CControl::InvalidateShrunkPosition()
{
    CONTROL_BENCH(59);
    m_ShrunkTop = -1;
}

// Returns 0 rather than the former setting, unlike SetDefaultShrinkProperty.
int CControl::ShrinkInvisibleControls(int on)
{
    CONTROL_BENCH(32);
    m_ShrinkInvisible = on;
    return 0;
}

int CControl::SetDefaultShrinkProperty(int on)
{
    const int old = S_mDefaultShrinkProperty_B;
    S_mDefaultShrinkProperty_B = on;
    return old;
}

// Adds the shrunk rows up to the root: row 1 inside a panel at row 4 of a form at row 2 gives 7.
// Columns never shrink, so GetLeftOnScreen adds the plain ones.
unsigned int CControl::GetTopOnScreen()
{
    CONTROL_BENCH(15);
    return GetTopWhenShrunk() + (m_pParent != nullptr ? m_pParent->GetTopOnScreen() : 0);
}

unsigned int CControl::GetLeftOnScreen()
{
    CONTROL_BENCH(16);
    return m_Left_U32 + (m_pParent != nullptr ? m_pParent->GetLeftOnScreen() : 0);
}

// Compares the last covered cells, so rectangles that merely touch do not overlap: left 2 with
// width 3 ends at column 4, which misses one starting at 5 but meets one starting at 4.
bool CControl::AreRectangleOverlapping(const RECTANGLE& a, const RECTANGLE& b)
{
    CONTROL_BENCH(60);
    if (b.Left_U32 + b.Width_U32 - 1 < a.Left_U32)
        return false;
    if (a.Left_U32 + a.Width_U32 - 1 < b.Left_U32)
        return false;
    if (b.Top_U32 + b.Height_U32 - 1 < a.Top_U32)
        return false;
    if (a.Top_U32 + a.Height_U32 - 1 < b.Top_U32)
        return false;
    return true;
}

// ---- visibility and colours

int CControl::IsVisible()
{
    CONTROL_BENCH(24);
    return m_Visible;
}

int CControl::SetVisible(int visible)
{
    CONTROL_BENCH(28);
    const int old = m_Visible;
    m_Visible = visible;
    // The flag is already cleared at this point, so the control counts as hidden while the focus
    // moves away from it or its descendants.
    if (!visible && (m_HasFocus || ChildrenHasFocus(1)))
        SwitchFocus(0);
    // The siblings, not just this control, may move when it appears or vanishes, so the parent
    // clears the cached rows of all its children.
    if (m_pParent != nullptr && old != visible)
        m_pParent->InvalidateChildrenShrunk();
    return old;
}

// Checks the ancestors only, not the control's own flag. A root has no parent and yields 1.
int CControl::IsParentVisible()
{
    CONTROL_BENCH(25);
    if (m_pParent == nullptr)
        return 1;
    return m_pParent->m_Visible && m_pParent->IsParentVisible() ? 1 : 0;
}

int CControl::IsAChildVisible()
{
    for (auto* n = m_pChildren->GetHead(); n != nullptr; n = n->pNext)
        if (n->Value->m_Visible)
            return 1;
    return 0;
}

// While the control has the focus, an unforced change goes to the saved colour and leaves the one
// on screen alone. The returned old value comes from whichever of the two was addressed. A repaint
// is requested only when the live colour really changes.
unsigned int CControl::SetBackColor(unsigned int colour, int force)
{
    CONTROL_BENCH(6);
    if (m_HasFocus && !force) {
        const unsigned int old = m_SavedBackColor_U32;
        m_SavedBackColor_U32 = colour;
        return old;
    }
    const unsigned int old = m_BackColor_U32;
    if (colour != old) {
        m_BackColor_U32 = colour;
        Repaint();
    }
    return old;
}

unsigned int CControl::SetForeColor(unsigned int colour, int force)
{
    CONTROL_BENCH(7);
    if (m_HasFocus && !force) {
        const unsigned int old = m_SavedForeColor_U32;
        m_SavedForeColor_U32 = colour;
        return old;
    }
    const unsigned int old = m_ForeColor_U32;
    if (colour != old) {
        m_ForeColor_U32 = colour;
        Repaint();
    }
    return old;
}

unsigned int CControl::GetDefaultBackColor()
{
    CONTROL_BENCH(3);
    return m_DefaultBackColor_U32;
}
unsigned int CControl::SetDefaultBackColor(unsigned int colour)
{
    CONTROL_BENCH(10);
    const unsigned int old = m_DefaultBackColor_U32;
    m_DefaultBackColor_U32 = colour;
    return old;
}
unsigned int CControl::GetDefaultForeColor()
{
    CONTROL_BENCH(4);
    return m_DefaultForeColor_U32;
}
unsigned int CControl::SetDefaultForeColor(unsigned int colour)
{
    CONTROL_BENCH(11);
    const unsigned int old = m_DefaultForeColor_U32;
    m_DefaultForeColor_U32 = colour;
    return old;
}
REMOTE_BORDER_TYPE CControl::GetBorderType()
{
    CONTROL_BENCH(5);
    return m_BorderType_E;
}
REMOTE_BORDER_TYPE CControl::SetBorderType(REMOTE_BORDER_TYPE type)
{
    CONTROL_BENCH(12);
    const REMOTE_BORDER_TYPE old = m_BorderType_E;
    m_BorderType_E = type;
    return old;
}

// The change is unforced, so a focused child takes it as its saved colour. The result is 1 at any
// depth.
int CControl::SetBackColorToChildren(int recursive)
{
    CONTROL_BENCH(8);
    int r = 1;
    for (auto* n = m_pChildren->GetHead(); n != nullptr; n = n->pNext) {
        n->Value->SetBackColor(m_BackColor_U32, 0);
        if (recursive)
            r = n->Value->SetBackColorToChildren(recursive);
    }
    return r;
}

int CControl::SetForeColorToChildren(int recursive)
{
    CONTROL_BENCH(9);
    int r = 1;
    for (auto* n = m_pChildren->GetHead(); n != nullptr; n = n->pNext) {
        n->Value->SetForeColor(m_ForeColor_U32, 0);
        if (recursive)
            r = n->Value->SetForeColorToChildren(recursive);
    }
    return r;
}

// ---- tree-wide state

FORM_RESOURCE* CControl::RootResource(bool report)
{
    // Only the root's resource is looked at, so one created on a control that later gained a
    // parent is ignored while that parent remains. Callers pass false where a missing resource is
    // normal, as during construction.
    CControl* c = this;
    while (c->m_pParent != nullptr)
        c = c->m_pParent;
    if (c->m_pFormResource == nullptr && report)
        REPORT();
    return c->m_pFormResource;
}

int CControl::SetCursorPos(unsigned int left, unsigned int top)
{
    CONTROL_BENCH(68);
    if (FORM_RESOURCE* r = RootResource(true)) {
        r->CursorLeft_U32 = left;
        r->CursorTop_U32 = top;
    }
    return 1;
}

unsigned int CControl::GetCursorTop()
{
    CONTROL_BENCH(69);
    FORM_RESOURCE* r = RootResource(true);
    return r != nullptr ? r->CursorTop_U32 : 0;
}

unsigned int CControl::GetCursorLeft()
{
    CONTROL_BENCH(70);
    FORM_RESOURCE* r = RootResource(true);
    return r != nullptr ? r->CursorLeft_U32 : 0;
}

// Returns the former state as 0 or 1. Without a form resource it returns 0, the same as for a
// hidden cursor.
int CControl::ShowCursor(int visible)
{
    CONTROL_BENCH(63);
    FORM_RESOURCE* r = RootResource(true);
    if (r == nullptr)
        return 0;
    const int old = static_cast<int>(r->CursorVisible_U32);
    r->CursorVisible_U32 = visible != 0 ? 1u : 0u;
    return old;
}

int CControl::IsCursorVisible()
{
    CONTROL_BENCH(64);
    FORM_RESOURCE* r = RootResource(true);
    return r != nullptr ? static_cast<int>(r->CursorVisible_U32) : 0;
}

// Raises a flag on the root and paints nothing itself. The flag stays set until RepaintDone, so
// several changes lead to one request.
void CControl::Repaint()
{
    CONTROL_BENCH(55);
    if (FORM_RESOURCE* r = RootResource(false))
        r->RepaintNeeded_U32 = 1;
}

int CControl::ShouldRepaint()
{
    CONTROL_BENCH(61);
    FORM_RESOURCE* r = RootResource(true);
    return r != nullptr ? static_cast<int>(r->RepaintNeeded_U32) : 0;
}

void CControl::RepaintDone()
{
    CONTROL_BENCH(62);
    if (FORM_RESOURCE* r = RootResource(true))
        r->RepaintNeeded_U32 = 0;
}

// Replaces an existing resource, which resets the cursor, forgets the focused control and asks for
// a repaint. Pointers to the old resource become invalid.
void CControl::CreateFormResource()
{
    delete m_pFormResource;
    m_pFormResource = new FORM_RESOURCE;
}

// ---- handlers

int CControl::OnValueChangedHandler(Handler handler)
{
    CONTROL_BENCH(51);
    m_pOnValueChanged = handler;
    return 0;
}

int CControl::OnValueChangedInternal(Handler handler)
{
    CONTROL_BENCH(56);
    m_pOnValueChangedInternal = handler;
    return 0;
}

// The internal handler runs before the public one. The control is still used after both calls, so
// a handler must not delete it, and one that calls SetText on the same control enters this method
// again.
int CControl::OnValueChanged()
{
    CONTROL_BENCH(58);
    if (m_pOnValueChangedInternal != nullptr)
        m_pOnValueChangedInternal(this);
    if (m_pOnValueChanged != nullptr)
        m_pOnValueChanged(this);
    Repaint();
    return 0;
}

// ---- traversal

CListNode<CControl*>* CControl::NodeOf(CControl* child)
{
    for (auto* n = m_pChildren->GetHead(); n != nullptr; n = n->pNext)
        if (n->Value == child)
            return n;
    return nullptr;
}

// Saves the current cursor and starts a new walk, so walks over one control can nest. An empty
// child list still pushes, so it needs its StopEnumerating too. Cursors are list nodes, so the
// child under a cursor must not be removed during a walk.
CControl* CControl::StartEnumerating(CControl* from)
{
    CONTROL_BENCH(42);
    CListNode<CControl*>* node = from != nullptr ? NodeOf(from) : m_pChildren->GetHead();
    if (from != nullptr && node == nullptr) {
        REPORT();
        return nullptr;
    }
    // A failed push leaves the outer cursor alone and is counted, so the matching StopEnumerating
    // pops nothing and the outer walk resumes where it was.
    if (!m_pEnumStack->Push(m_pEnumCursor)) {
        REPORT();
        ++m_EnumOverflow_U32;
        return nullptr;
    }
    m_pEnumCursor = node;
    return node != nullptr ? node->Value : nullptr;
}

// Once past the last child the cursor is null and stays so; GetPrevControl cannot step back from
// there.
CControl* CControl::GetNextControl()
{
    CONTROL_BENCH(43);
    if (m_pEnumCursor != nullptr)
        m_pEnumCursor = m_pEnumCursor->pNext;
    return m_pEnumCursor != nullptr ? m_pEnumCursor->Value : nullptr;
}

CControl* CControl::GetPrevControl()
{
    CONTROL_BENCH(44);
    if (m_pEnumCursor != nullptr)
        m_pEnumCursor = m_pEnumCursor->pPrev;
    return m_pEnumCursor != nullptr ? m_pEnumCursor->Value : nullptr;
}

// Returns the control on which the outer walk stands, or null when there is none.
CControl* CControl::StopEnumerating()
{
    CONTROL_BENCH(45);
    if (m_EnumOverflow_U32 > 0) {
        --m_EnumOverflow_U32;
    } else {
        CListNode<CControl*>* saved = nullptr;
        if (!m_pEnumStack->Pop(&saved))
            REPORT();
        m_pEnumCursor = saved;
    }
    return m_pEnumCursor != nullptr ? m_pEnumCursor->Value : nullptr;
}

CControl* CControl::GetLastControl(int recursive)
{
    CONTROL_BENCH(72);
    CListNode<CControl*>* tail = m_pChildren->GetTail();
    if (tail == nullptr)
        return nullptr;
    if (recursive && tail->Value->HasChildren())
        return tail->Value->GetLastControl(recursive);
    return tail->Value;
}

// Searches backwards and returns the visible child itself if nothing visible lies below it. Hidden
// children are skipped together with their descendants.
CControl* CControl::GetLastVisibleControl(int recursive)
{
    CONTROL_BENCH(73);
    for (auto* n = m_pChildren->GetTail(); n != nullptr; n = n->pPrev) {
        if (!n->Value->m_Visible)
            continue;
        if (recursive) {
            if (CControl* deeper = n->Value->GetLastVisibleControl(recursive))
                return deeper;
        }
        return n->Value;
    }
    return nullptr;
}

// This is the live list, not a copy. Changing it directly would bypass the parent links, the
// sorting and the cached rows.
CList<CControl*>* CControl::GetControls()
{
    CONTROL_BENCH(41);
    return m_pChildren;
}

int CControl::HasChildren()
{
    CONTROL_BENCH(48);
    return m_pChildren->GetCount() > 0 ? 1 : 0;
}

CControl* CControl::GetParent()
{
    CONTROL_BENCH(39);
    return m_pParent;
}

// Writes only the pointer and touches no child list; V_AddControl and V_RemoveControl change both
// sides together.
CControl* CControl::SetParent(CControl* parent)
{
    CONTROL_BENCH(40);
    CControl* old = m_pParent;
    m_pParent = parent;
    return old;
}

unsigned int CControl::GetNbTotalControls()
{
    return S_mpControlList_O != nullptr ? S_mpControlList_O->GetCount() : 0;
}

void CControl::SortChildren() { m_pChildren->Sort(ByPosition); }

// One level is enough when a child moves, because deeper controls cache rows relative to their own
// parent.
void CControl::InvalidateChildrenShrunk()
{
    for (auto* n = m_pChildren->GetHead(); n != nullptr; n = n->pNext)
        n->Value->InvalidateShrunkPosition();
}

bool CControl::GetProfileStats(unsigned int bench, STAT_VARIABLE* stats)
{
    return CHwqProfiler::ReadClassStats(S_mpProfiler_O, bench, stats);
}
