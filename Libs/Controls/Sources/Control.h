/*
 * Declares the abstract base from which concrete controls derive by supplying at least the two
 * focus callbacks. A tree is linked both ways, through m_pParent upwards and m_pChildren
 * downwards, and V_AddControl and V_RemoveControl keep the two in step. Cursor and repaint calls
 * work on any control but act on the root, so CreateFormResource has to run there first. Setters
 * mostly hand back the previous value, which lets a caller restore it.
 */
#pragma once
// Base of the text-mode widgets: position relative to the parent (0-based),
// text, colours, border, visibility and focus, and children kept sorted by
// row then column. The root of a tree (a form) holds the tree-wide state.
#include "CList.h"
#include "CPerformance.h"
#include "TargetDevice.h"

#include <cstdint>

class CControl;

// Tree-wide state kept by the root of a tree.
struct FORM_RESOURCE {
    std::uint32_t CursorTop_U32 = 0;
    std::uint32_t CursorLeft_U32 = 0;
    std::uint32_t CursorVisible_U32 = 0;
    // Starts at 1 so that a new form is painted once before anything has changed.
    std::uint32_t RepaintNeeded_U32 = 1;
    // Not owned. A control that is destroyed while linked to a parent clears this if it points to
    // that control.
    CControl* pFocused = nullptr;
};

// Sizes count cells, so the last column covered is Left_U32 + Width_U32 - 1: left 3 with width 4
// ends at column 6.
struct RECTANGLE {
    std::uint32_t Left_U32;
    std::uint32_t Top_U32;
    std::uint32_t Width_U32;
    std::uint32_t Height_U32;
};

// A control frees its child list, enumeration stack and form resource in its destructor. It frees
// neither its text nor its children there; surviving children become roots.
class CControl {
public:
    using Handler = void (*)(CControl*);

    // Limits both the stored length of a text and the display length.
    static constexpr unsigned int MaxTextLength = 80;
    // Twice MaxControls. A control in a tree occupies two list entries, one in the registry and
    // one in its parent's child list.
    static constexpr unsigned int RegistryNodes = 14000;
    // Serves both as the size given to each child list and as the registry count at which the
    // constructor reports.
    static constexpr unsigned int MaxControls = 7000;
    // Size given to the stack of saved cursors, which each control has for itself.
    static constexpr unsigned int EnumerationDepth = 25;

    CControl(unsigned int left, unsigned int top, const char* text, int canFocus, int visible, unsigned int backColor,
             unsigned int foreColor);
    virtual ~CControl();
    // A copy would share the raw pointers that the destructor deletes and would be missing from
    // the registry.
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    virtual unsigned int V_GetType();
    virtual unsigned int V_GetBackColor();
    virtual unsigned int V_GetForeColor();
    virtual unsigned int V_GetHeight();
    virtual unsigned int V_GetWidth();
    virtual bool V_AddControl(CControl* child);
    virtual bool V_RemoveControl(CControl* child);
    virtual int V_KeyPressed(int key);
    virtual int V_OnRemoteEvent(const REMOTE_EVENT* event);
    virtual int V_Refresh();
    virtual int V_Paint(CTargetDevice* device);
    virtual void V_OnGetFocus() = 0;
    virtual void V_OnLooseFocus() = 0;

    void DeleteControls();

    // Text (not copied: the control refers to the caller's string).
    unsigned int SetText(const char* text);
    unsigned int GetText(char* buffer, unsigned int size);
    unsigned int GetTextLength() const;
    const char* GetpText(unsigned int offset) const;
    unsigned int SetMaxDisplayLength(unsigned int length);
    unsigned int GetMaxDisplayLength() const;

    // Geometry.
    unsigned int GetTop();
    unsigned int GetLeft();
    unsigned int SetTop(unsigned int top);
    unsigned int SetLeft(unsigned int left);
    unsigned int GetTopWhenShrunk();
    void InvalidateShrunkPosition();
    int ShrinkInvisibleControls(int on);
    // Returns the former default, so a caller can change it while building some controls and then
    // put it back.
    static int SetDefaultShrinkProperty(int on);
    unsigned int GetTopOnScreen();
    unsigned int GetLeftOnScreen();
    static bool AreRectangleOverlapping(const RECTANGLE& a, const RECTANGLE& b);

    // Visibility and colours.
    int IsVisible();
    int SetVisible(int visible);
    int IsParentVisible();
    int IsAChildVisible();
    unsigned int SetBackColor(unsigned int colour, int force);
    unsigned int SetForeColor(unsigned int colour, int force);
    unsigned int GetDefaultBackColor();
    unsigned int SetDefaultBackColor(unsigned int colour);
    unsigned int GetDefaultForeColor();
    unsigned int SetDefaultForeColor(unsigned int colour);
    REMOTE_BORDER_TYPE GetBorderType();
    REMOTE_BORDER_TYPE SetBorderType(REMOTE_BORDER_TYPE type);
    int SetBackColorToChildren(int recursive);
    int SetForeColorToChildren(int recursive);

    // Focus.
    int CanFocus();
    int SetCanFocus(int canFocus);
    int ChildrenCanFocus();
    int SetChildrenCanFocus(int canFocus);
    int HasFocus();
    int ChildrenHasFocus(int recursive);
    CControl* GetFocusedControl();
    CControl* SetFocusedControl(CControl* control);
    bool TrySetFocus();
    bool SetFocus(int backward);
    bool SwitchFocus(int backward);
    CControl* GetChildrenOnLine(CControl* start, int backward, int focusableOnly);
    CControl* GetChildrenOnColumn(CControl* start, int backward, int focusableOnly);

    // Tree-wide state, passed up to the root.
    int SetCursorPos(unsigned int left, unsigned int top);
    unsigned int GetCursorTop();
    unsigned int GetCursorLeft();
    int ShowCursor(int visible);
    int IsCursorVisible();
    void Repaint();
    int ShouldRepaint();
    void RepaintDone();
    void CreateFormResource();

    // Handlers.
    int OnValueChangedHandler(Handler handler);
    int OnValueChangedInternal(Handler handler);
    int OnValueChanged();

    // Traversal of the children, nestable on one thread.
    CControl* StartEnumerating(CControl* from);
    CControl* GetNextControl();
    CControl* GetPrevControl();
    CControl* StopEnumerating();
    CControl* GetLastControl(int recursive);
    CControl* GetLastVisibleControl(int recursive);
    CList<CControl*>* GetControls();
    int HasChildren();
    CControl* GetParent();
    CControl* SetParent(CControl* parent);
    static unsigned int GetNbTotalControls();

    // Reads the statistics of this class's own profiler; a derived class with its own
    // S_mpProfiler_O needs its own version.
    static bool GetProfileStats(unsigned int bench, STAT_VARIABLE* stats);

    static CHwqProfiler* S_mpProfiler_O;
    static unsigned int S_mNbInstances_U32;
    // Holds every registered live control, in a tree or not, with the newest at the front. It is
    // null while no control exists.
    static CList<CControl*>* S_mpControlList_O;
    static int S_mDefaultShrinkProperty_B;

protected:
    // Colours saved while the control holds the focus.
    unsigned int m_SavedForeColor_U32 = 0;
    unsigned int m_SavedBackColor_U32 = 0;
    REMOTE_BORDER_TYPE m_SavedBorderType_E = REMOTE_BORDER_NONE;
    unsigned int m_BackColor_U32 = 0;
    unsigned int m_ForeColor_U32 = 0;
    unsigned int m_DefaultBackColor_U32 = 0;
    unsigned int m_DefaultForeColor_U32 = 0;
    REMOTE_BORDER_TYPE m_BorderType_E = REMOTE_BORDER_NONE;
    // Consulted only on the control that has no parent.
    FORM_RESOURCE* m_pFormResource = nullptr;
    unsigned int m_Top_U32 = 0;
    unsigned int m_Left_U32 = 0;
    int m_CanFocus = 0;
    int m_ChildrenCanFocus = 1;
    int m_Visible = 0;
    int m_HasFocus = 0;
    // The constructor overwrites this with S_mDefaultShrinkProperty_B. It governs how this control
    // lays out its children, not how it is placed itself.
    int m_ShrinkInvisible = 1;
    // Cached result of GetTopWhenShrunk. It is signed so that -1 can mean that the row must be
    // worked out again.
    int m_ShrunkTop = -1;
    // Points to an empty string rather than null, so reading before the first SetText is valid.
    const char* m_pText = "";
    unsigned int m_TextLength_U32 = 0;
    unsigned int m_MaxDisplayLength_U32 = MaxTextLength;
    Handler m_pOnValueChanged = nullptr;
    Handler m_pOnValueChangedInternal = nullptr;
    CControl* m_pParent = nullptr;
    CList<CControl*>* m_pChildren = nullptr;
    // Node reached by the current walk, or null when no walk is active or it has run past either
    // end.
    CListNode<CControl*>* m_pEnumCursor = nullptr;
    // Cursors of the outer walks, restored in reverse order by StopEnumerating.
    CStack<CListNode<CControl*>*>* m_pEnumStack = nullptr;

private:
    FORM_RESOURCE* RootResource(bool report);
    void SortChildren();
    void InvalidateChildrenShrunk();
    CListNode<CControl*>* NodeOf(CControl* child);
    CControl* ChildrenMatching(CControl* start, int backward, int focusableOnly, bool byLine);
    // Number of failed starts still waiting for their StopEnumerating. While it is above zero, a
    // stop lowers it instead of popping.
    unsigned int m_EnumOverflow_U32 = 0;
};
