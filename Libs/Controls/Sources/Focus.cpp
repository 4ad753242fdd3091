// Focus of a widget tree: which control receives the keys, and how the focus
// moves through the tree and between neighbours of a row or column.
#include "Assertion.h"
#include "Control.h"

// Declares a local named bench_, so it can stand once per scope.
#define CONTROL_BENCH(id) CHwqBench bench_(S_mpProfiler_O, id)
#define REPORT() AssertionFailed(__FILE__, __LINE__)

// The answer depends on the parents too, so a control that holds the focus can stop qualifying
// without any call on it. GetFocusedControl() deals with that when it is next asked.
int CControl::CanFocus()
{
    CONTROL_BENCH(22);
    return m_CanFocus && m_Visible && IsParentVisible() ? 1 : 0;
}

// Returns the effective answer of CanFocus(), not the stored flag: a hidden control whose flag is
// 1 reports 0.
int CControl::SetCanFocus(int canFocus)
{
    CONTROL_BENCH(29);
    const int old = CanFocus();
    m_CanFocus = canFocus;
    return old;
}

int CControl::ChildrenCanFocus()
{
    CONTROL_BENCH(23);
    return m_ChildrenCanFocus;
}

// Stores the flag and nothing else; a child that holds the focus keeps it. The flag closes the way
// to the children in SetFocus() and SwitchFocus().
int CControl::SetChildrenCanFocus(int canFocus)
{
    CONTROL_BENCH(30);
    const int old = m_ChildrenCanFocus;
    m_ChildrenCanFocus = canFocus;
    return old;
}

int CControl::HasFocus()
{
    CONTROL_BENCH(26);
    return m_HasFocus;
}

// Looks below this control and leaves its own flag out of the answer. Without recursive, the
// direct children alone are checked.
int CControl::ChildrenHasFocus(int recursive)
{
    CONTROL_BENCH(27);
    for (auto* n = m_pChildren->GetHead(); n != nullptr; n = n->pNext) {
        if (n->Value->m_HasFocus)
            return 1;
        if (recursive && n->Value->ChildrenHasFocus(recursive))
            return 1;
    }
    return 0;
}

// Asking can change the state: a recorded control that may no longer hold the focus loses it here,
// is notified, and the answer is null.
CControl* CControl::GetFocusedControl()
{
    CONTROL_BENCH(66);
    FORM_RESOURCE* r = RootResource(true);
    if (r == nullptr || r->pFocused == nullptr)
        return nullptr;
    CControl* f = r->pFocused;
    if (!f->CanFocus()) {
        if (!f->m_HasFocus)
            REPORT();
        // The flag and the record are cleared before the notification, so a handler that asks for
        // the focused control gets null instead of entering this branch again.
        f->m_HasFocus = 0;
        r->pFocused = nullptr;
        f->V_OnLooseFocus();
        return nullptr;
    }
    return f;
}

// A non-null control is merely recorded; TrySetFocus() does the full handover with flags and
// notifications. Null takes the focus from the old control.
CControl* CControl::SetFocusedControl(CControl* control)
{
    CONTROL_BENCH(65);
    FORM_RESOURCE* r = RootResource(true);
    if (r == nullptr)
        return nullptr;
    // Has to come before the record is overwritten, because GetFocusedControl() reads it.
    CControl* old = GetFocusedControl();
    r->pFocused = control;
    if (control == nullptr && old != nullptr) {
        if (!old->m_HasFocus)
            REPORT();
        old->m_HasFocus = 0;
        old->V_OnLooseFocus();
    }
    return old;
}

bool CControl::TrySetFocus()
{
    CONTROL_BENCH(71);
    if (!CanFocus())
        return false;
    if (!m_HasFocus) {
        if (CControl* old = GetFocusedControl(); old != nullptr && old != this) {
            if (!old->m_HasFocus)
                REPORT();
            old->m_HasFocus = 0;
            old->V_OnLooseFocus();
        }
        // Runs after the old control was notified but before the flag is set, so a handler still
        // sees HasFocus() as 0.
        V_OnGetFocus();
        m_HasFocus = 1;
        if (FORM_RESOURCE* r = RootResource(true))
            r->pFocused = this;
        Repaint();
    }
    return true;
}

// Forward tries the control and then its children from first to last; backward is the exact
// reverse. For a parent P with children A and B the orders are P, A, B and B, A, P.
bool CControl::SetFocus(int backward)
{
    CONTROL_BENCH(31);
    if (!backward) {
        if (TrySetFocus())
            return true;
        if (m_ChildrenCanFocus)
            for (auto* n = m_pChildren->GetHead(); n != nullptr; n = n->pNext)
                if (n->Value->SetFocus(0))
                    return true;
        return false;
    }
    if (m_ChildrenCanFocus)
        for (auto* n = m_pChildren->GetTail(); n != nullptr; n = n->pPrev)
            if (n->Value->SetFocus(1))
                return true;
    return TrySetFocus();
}

// Moves the focus to the next control in the order of SetFocus(), climbing from the focused
// control towards the root and wrapping at the ends. If F holds A and B, and B holds C, forward
// from A tries B, then C; backward from C tries B, then A.
bool CControl::SwitchFocus(int backward)
{
    CONTROL_BENCH(67);
    CControl* cur = GetFocusedControl();
    if (cur == nullptr) {
        SetFocusedControl(nullptr);
        return false;
    }
    // Every pass below visits each control at most once; the focused control
    // is met again within one cycle, so two cycles of the registry bound it.
    for (unsigned int guard = 0; guard < 2 * RegistryNodes; ++guard) {
        CControl* container;
        CListNode<CControl*>* from;
        // Going backward, the children come before their parent in the order and are already
        // passed, so the search starts at the siblings.
        if (!backward && cur->HasChildren() && cur->m_ChildrenCanFocus) {
            container = cur;
            from = cur->m_pChildren->GetHead();
        } else {
            container = cur->m_pParent;
            from = nullptr;
            if (container != nullptr) {
                CListNode<CControl*>* at = container->NodeOf(cur);
                from = at == nullptr ? nullptr : (backward ? at->pPrev : at->pNext);
            }
        }
        CControl* root = cur;
        while (container != nullptr) {
            if (container->m_ChildrenCanFocus)
                for (auto* n = from; n != nullptr; n = backward ? n->pPrev : n->pNext)
                    if (n->Value->SetFocus(backward))
                        return true;
            // Going backward, a container follows its own children, so it is tried once its
            // earlier children have refused.
            if (backward && container->TrySetFocus())
                return true;
            root = container;
            CControl* parent = container->m_pParent;
            if (parent != nullptr) {
                CListNode<CControl*>* at = parent->NodeOf(container);
                from = at == nullptr ? nullptr : (backward ? at->pPrev : at->pNext);
            }
            container = parent;
        }
        if (!backward) {
            // Forward wrap: the search restarts at the root and may end on the control that
            // already has the focus, which counts as success.
            if (root->SetFocus(0))
                return true;
            SetFocusedControl(nullptr);
            return false;
        }
        CControl* last = root->GetLastControl(1);
        if (last == nullptr) {
            REPORT();
            SetFocusedControl(nullptr);
            return false;
        }
        if (last->SetFocus(1))
            return true;
        // Backward wrap: the last control refused, so the next pass walks back from it.
        cur = last;
    }
    SetFocusedControl(nullptr);
    return false;
}

// Searches the siblings in list order, not by screen distance, and starts beside start, so start
// itself is not returned. With left columns 5, 20 and 5, a forward column search from the first
// finds the third. Null if start is not a child of this control or nothing matches; there is no
// wrap.
CControl* CControl::ChildrenMatching(CControl* start, int backward, int focusableOnly, bool byLine)
{
    CListNode<CControl*>* at = NodeOf(start);
    if (at == nullptr)
        return nullptr;
    const unsigned int key = byLine ? start->GetTopWhenShrunk() : start->m_Left_U32;
    for (auto* n = backward ? at->pPrev : at->pNext; n != nullptr; n = backward ? n->pPrev : n->pNext) {
        CControl* c = n->Value;
        const unsigned int k = byLine ? c->GetTopWhenShrunk() : c->m_Left_U32;
        if (k == key && (!focusableOnly || c->CanFocus()))
            return c;
    }
    return nullptr;
}

CControl* CControl::GetChildrenOnLine(CControl* start, int backward, int focusableOnly)
{
    CONTROL_BENCH(46);
    return ChildrenMatching(start, backward, focusableOnly, true);
}

CControl* CControl::GetChildrenOnColumn(CControl* start, int backward, int focusableOnly)
{
    CONTROL_BENCH(47);
    return ChildrenMatching(start, backward, focusableOnly, false);
}
