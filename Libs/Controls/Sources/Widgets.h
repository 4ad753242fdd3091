/*
 * Declares four widgets that plug into the CControl tree by overriding its virtual handlers for
 * child changes, keys, remote events, painting and focus. CPanel and CDropDownList derive from
 * CControl directly, while CLabel reuses the storage and text functions of CEditableText and
 * overrides the handlers again. Each class carries its own static instance count and profiler
 * pointer. The two belong together: WIDGET_LAST_INSTANCE lowers the count and deletes the profiler
 * when it reaches zero. CHECK_DEVICE wraps calls that answer with a status, so that a failure is
 * reported with the place of the call.
 */
#pragma once
// The concrete controls: panel, editable text, label and drop-down list.
#include "Control.h"

// The numbers are compared outside this enum, for instance by the file viewer test that expects
// 22, so a new type needs a free number and the existing ones have to stay.
enum : unsigned int {
    CONTROL_TYPE_CONTROL = 0,
    CONTROL_TYPE_DROP_DOWN_LIST = 10,
    CONTROL_TYPE_FORM = 11,
    CONTROL_TYPE_LABEL = 15,
    CONTROL_TYPE_PANEL = 16,
    CONTROL_TYPE_FILE_VIEWER = 22,
};

// Key codes the widgets act upon.
enum : int {
    KEY_BACKSPACE = 0x0008,
    KEY_TAB = 0x0009,
    KEY_ENTER = 0x000D,
    KEY_ESCAPE = 0x001B,
    KEY_SPACE = 0x0020,
    KEY_DELETE = 0x010C,
    KEY_UP = 0x010D,
    KEY_DOWN = 0x010E,
    KEY_LEFT = 0x010F,
    KEY_RIGHT = 0x0110,
    KEY_HOME = 0x0111,
    KEY_PAGE_UP = 0x0112,
    KEY_END = 0x0113,
    KEY_PAGE_DOWN = 0x0114,
    // The three modifiers are single bits above the highest key code, 0x0114, so one can be
    // combined with a key without overlap: KEY_CTRL | KEY_HOME is 0x2111.
    KEY_ALT = 0x1000,
    KEY_CTRL = 0x2000,
    KEY_SHIFT = 0x4000,
};

// A container painting a blank background of its own width. Never focused.
class CPanel : public CControl {
public:
    CPanel(unsigned int left, unsigned int top, unsigned int width, const char* title, int visible,
           unsigned int backColor, unsigned int foreColor);
    // As an override it relies on a virtual base destructor, so deleting a panel through a
    // CControl pointer also runs this one.
    ~CPanel() override;

    unsigned int V_GetType() override;
    bool V_AddControl(CControl* child) override;
    bool V_RemoveControl(CControl* child) override;
    int V_KeyPressed(int key) override;
    int V_OnRemoteEvent(const REMOTE_EVENT* event) override;
    int V_Paint(CTargetDevice* device) override;
    void V_OnGetFocus() override;
    void V_OnLooseFocus() override;

    unsigned int GetWidth();
    unsigned int SetWidth(unsigned int width);
    // The children are destroyed, not just detached, so they must come from new and pointers to
    // them are dead afterwards.
    void Clear() { DeleteControls(); }

    static bool GetProfileStats(unsigned int bench, STAT_VARIABLE* stats);
    // WIDGET_LAST_INSTANCE applies delete to this pointer, so a profiler stored here must be
    // allocated with new and have no second owner. Null is fine, as delete ignores it.
    static CHwqProfiler* S_mpProfiler_O;
    // Each decrement by WIDGET_LAST_INSTANCE needs an earlier increment. One decrement too many at
    // 0 would wrap to 4294967295, and the zero test would miss the moment to delete the profiler.
    static unsigned int S_mNbInstances_U32;

private:
    unsigned int m_Width_U32;
};

// A one-line field of at most 80 characters, edited in place (overwrite).
class CEditableText : public CControl {
public:
    using Validation = int (*)(CControl*, int key, int caret);

    CEditableText(unsigned int left, unsigned int top, const char* text, unsigned int maxLength, int canFocus,
                  int visible, unsigned int backColor, unsigned int foreColor);
    ~CEditableText() override;

    // V_GetType() is not overridden in this class, so an editable text answers with the type of
    // its base, while CLabel gives its own.
    bool V_AddControl(CControl* child) override;
    bool V_RemoveControl(CControl* child) override;
    int V_KeyPressed(int key) override;
    int V_OnRemoteEvent(const REMOTE_EVENT* event) override;
    int V_Paint(CTargetDevice* device) override;
    void V_OnGetFocus() override;
    void V_OnLooseFocus() override;
    virtual int DefaultValidationKey(int key);

    unsigned int SetText(const char* text);
    void GetEditText(char* buffer);
    int Clear();
    unsigned int GetMaxLength();
    unsigned int SetMaxLength(unsigned int length);
    unsigned int GetCaretPos();
    unsigned int SetCaretPos(unsigned int caret);
    int KeyValidationHandler(Validation handler);
    unsigned int ReplaceTextChar(unsigned int position, char c);
    int Filter();

    static bool GetProfileStats(unsigned int bench, STAT_VARIABLE* stats);
    static CHwqProfiler* S_mpProfiler_O;
    static unsigned int S_mNbInstances_U32;

protected:
    Validation m_pValidation = nullptr;
    unsigned int m_Caret_U32 = 0;
    unsigned int m_MaxLength_U32;
    // The extra byte leaves room for the terminating null behind a text of full length.
    char m_Buffer[MaxTextLength + 1] = {};
};

// Read-only text: an editable text that ignores keys and never takes focus.
class CLabel : public CEditableText {
public:
    CLabel(unsigned int left, unsigned int top, const char* text, int visible, unsigned int backColor,
           unsigned int foreColor);
    ~CLabel() override;

    unsigned int V_GetType() override;
    bool V_AddControl(CControl* child) override;
    bool V_RemoveControl(CControl* child) override;
    int V_KeyPressed(int key) override;
    int V_OnRemoteEvent(const REMOTE_EVENT* event) override;
    int V_Paint(CTargetDevice* device) override;
    void V_OnGetFocus() override;
    void V_OnLooseFocus() override;

    static bool GetProfileStats(unsigned int bench, STAT_VARIABLE* stats);
    // This pair hides the members of the same name in CEditableText. CLabel::S_mNbInstances_U32
    // and CEditableText::S_mNbInstances_U32 are separate variables, so labels have a count and
    // profiler of their own.
    static CHwqProfiler* S_mpProfiler_O;
    static unsigned int S_mNbInstances_U32;
};

// A field cycling through up to 100 item texts owned by the caller.
class CDropDownList : public CControl {
public:
    static constexpr unsigned int MaxItems = 100;

    CDropDownList(unsigned int left, unsigned int top, char* text, int canFocus, int visible, unsigned int backColor,
                  unsigned int foreColor);
    ~CDropDownList() override;

    unsigned int V_GetType() override;
    bool V_AddControl(CControl* child) override;
    bool V_RemoveControl(CControl* child) override;
    int V_KeyPressed(int key) override;
    int V_OnRemoteEvent(const REMOTE_EVENT* event) override;
    int V_Paint(CTargetDevice* device) override;
    void V_OnGetFocus() override;
    void V_OnLooseFocus() override;

    unsigned int GetNbItems();
    unsigned int SetSelectedIndex(unsigned int index);
    unsigned int GetSelectedIndex();
    const char* GetTextAtIndex(unsigned int index);
    unsigned int Clear();
    unsigned int Add(const char* text);
    unsigned int Add(const char** texts, unsigned int count);
    unsigned int Remove(const char* text);
    // Remove(0) does not compile, because a literal 0 converts equally well to a null pointer and
    // to an unsigned index. Write 0u to remove the first item.
    unsigned int Remove(unsigned int index);
    // Hands out the stored maximum without scanning the items, so whatever changes the list must
    // keep that field current.
    unsigned int GetMaxLength() const { return m_MaxItemLength_U32; }

    static bool GetProfileStats(unsigned int bench, STAT_VARIABLE* stats);
    static CHwqProfiler* S_mpProfiler_O;
    static unsigned int S_mNbInstances_U32;

private:
    // Holds pointers, not characters, so an item text must stay alive and unchanged for as long as
    // it is listed.
    const char* m_pItems[MaxItems] = {};
    unsigned int m_Selected_U32 = 0;
    unsigned int m_Count_U32 = 0;
    unsigned int m_MaxItemLength_U32 = 0;
};

// Reports a device answer of 1 (failed) through the assertion hook.
int CheckDevice(int answer, const char* file, int line);
// Has to be a macro: __FILE__ and __LINE__ then expand where the device is called, not inside
// CheckDevice(). The call is evaluated once.
#define CHECK_DEVICE(call) CheckDevice((call), __FILE__, __LINE__)

// Deletes a class profiler with the class's last instance.
#define WIDGET_LAST_INSTANCE(cls)                                                                                     \
    do {                                                                                                               \
        if (--cls::S_mNbInstances_U32 == 0) {                                                                          \
            delete cls::S_mpProfiler_O;                                                                                \
            cls::S_mpProfiler_O = nullptr;                                                                             \
        }                                                                                                              \
    } while (0)
