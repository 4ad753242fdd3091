/*
 * Four screen controls built on CControl: a panel that holds children, an overwrite-style text
 * field, a label derived from that field, and a list that shows one item at a time. Keys change
 * the caret, text or selection, and the edit field and list translate remote events into keys, so
 * both inputs obey the same limits. Changed text is handed to CControl::SetText, and V_Paint later
 * sends it to the target device with colours and border. Edit field and list save their look on
 * gaining focus and restore it on losing it, so those two calls must come in pairs.
 */
#include "Widgets.h"

#include "Assertion.h"

#include <cstring>

// A macro and not a function, so that the file and line are those of the place that reports.
#define REPORT() AssertionFailed(__FILE__, __LINE__)

// Hands the answer back unchanged, so that a device call can be checked inside a larger
// expression. A failure is reported with the caller's position, but the decision to go on or stop
// is left to the caller.
int CheckDevice(int answer, const char* file, int line)
{
    if (answer == TARGET_DEVICE_FAILED)
        AssertionFailed(file, line);
    return answer;
}

// ---------------------------------------------------------------- CPanel

CHwqProfiler* CPanel::S_mpProfiler_O = nullptr;
// Counted up by the constructor; the destructor passes the class to WIDGET_LAST_INSTANCE.
unsigned int CPanel::S_mNbInstances_U32 = 0;
// Declares a local object that lives until the method returns, so it belongs on the first line and
// can stand only once in a scope. The id tells the methods of a class apart in its profiler, which
// starts as null.
#define PANEL_BENCH(id) CHwqBench bench_(CPanel::S_mpProfiler_O, id)

// Passes 0 where the other controls pass their canFocus argument.
CPanel::CPanel(unsigned int left, unsigned int top, unsigned int width, const char* title, int visible,
               unsigned int backColor, unsigned int foreColor)
    : CControl(left, top, title, 0, visible, backColor, foreColor), m_Width_U32(width)
{
    ++S_mNbInstances_U32;
}

CPanel::~CPanel() { WIDGET_LAST_INSTANCE(CPanel); }

unsigned int CPanel::V_GetType()
{
    PANEL_BENCH(0);
    return CONTROL_TYPE_PANEL;
}

// Refuses a null child with a report before the base class sees it.
bool CPanel::V_AddControl(CControl* child)
{
    PANEL_BENCH(1);
    if (child == nullptr) {
        REPORT();
        return false;
    }
    return CControl::V_AddControl(child);
}

bool CPanel::V_RemoveControl(CControl* child)
{
    PANEL_BENCH(2);
    if (child == nullptr) {
        REPORT();
        return false;
    }
    return CControl::V_RemoveControl(child);
}

// Moves the focus between children with the arrow keys. The base class gets an arrow key only when
// no child has the focus or there is no neighbour in that direction; other keys go straight to it.
int CPanel::V_KeyPressed(int key)
{
    PANEL_BENCH(3);
    CControl* focused = nullptr;
    // Stops at the first child that has the focus, so at most one is taken as the starting point.
    for (auto* n = m_pChildren->GetHead(); n != nullptr && focused == nullptr; n = n->pNext)
        if (n->Value->HasFocus())
            focused = n->Value;
    if (focused != nullptr) {
        CControl* target = nullptr;
        bool arrow = true;
        switch (key) {
        // Up and left pass 1 as the second argument, down and right pass 0; the column search
        // serves the vertical keys and the line search the horizontal ones.
        case KEY_UP: target = GetChildrenOnColumn(focused, 1, 1); break;
        case KEY_DOWN: target = GetChildrenOnColumn(focused, 0, 1); break;
        case KEY_LEFT: target = GetChildrenOnLine(focused, 1, 1); break;
        case KEY_RIGHT: target = GetChildrenOnLine(focused, 0, 1); break;
        default: arrow = false; break;
        }
        if (arrow && target != nullptr) {
            target->SetFocus(0);
            return 0;
        }
    }
    return CControl::V_KeyPressed(key);
}

int CPanel::V_OnRemoteEvent(const REMOTE_EVENT* event)
{
    PANEL_BENCH(4);
    return CControl::V_OnRemoteEvent(event);
}

// Fills the panel's area row by row and then lets the base class paint. That order matters:
// filling afterwards would cover what the base had drawn.
int CPanel::V_Paint(CTargetDevice* device)
{
    PANEL_BENCH(5);
    // Tested before the device, so a hidden panel returns 0 even when given a null device, without
    // a report.
    if (!m_Visible)
        return 0;
    if (device == nullptr) {
        REPORT();
        return TARGET_DEVICE_FAILED;
    }
    const unsigned int left = GetLeftOnScreen(), top = GetTopOnScreen(), height = V_GetHeight();
    for (unsigned int r = 0; r < height; ++r) {
        CHECK_DEVICE(device->SetColor(m_ForeColor_U32, m_BackColor_U32));
        CHECK_DEVICE(device->GotoXY(left, top + r));
        // An empty text in a field as wide as the panel, which leaves a row in the background
        // colour.
        CHECK_DEVICE(device->PrintLeft("", static_cast<int>(m_Width_U32)));
    }
    return CControl::V_Paint(device);
}

void CPanel::V_OnGetFocus() { PANEL_BENCH(6); }
void CPanel::V_OnLooseFocus() { PANEL_BENCH(7); }

unsigned int CPanel::GetWidth()
{
    PANEL_BENCH(8);
    return m_Width_U32;
}

// Returns the former width so that a caller can put it back. It does not repaint.
unsigned int CPanel::SetWidth(unsigned int width)
{
    PANEL_BENCH(9);
    const unsigned int old = m_Width_U32;
    m_Width_U32 = width;
    return old;
}

bool CPanel::GetProfileStats(unsigned int bench, STAT_VARIABLE* stats)
{
    return CHwqProfiler::ReadClassStats(S_mpProfiler_O, bench, stats);
}

// ---------------------------------------------------------- CEditableText

CHwqProfiler* CEditableText::S_mpProfiler_O = nullptr;
unsigned int CEditableText::S_mNbInstances_U32 = 0;
#define EDIT_BENCH(id) CHwqBench bench_(CEditableText::S_mpProfiler_O, id)

// The field length is held at MaxTextLength or below, whatever the caller asks for.
CEditableText::CEditableText(unsigned int left, unsigned int top, const char* text, unsigned int maxLength,
                             int canFocus, int visible, unsigned int backColor, unsigned int foreColor)
    : CControl(left, top, text, canFocus, visible, backColor, foreColor),
      m_MaxLength_U32(maxLength < MaxTextLength ? maxLength : MaxTextLength)
{
    ++S_mNbInstances_U32;
    // GetTextLength still measures the caller's text here, because the base class was built with
    // it. A null text skips the copy.
    if (text != nullptr)
        std::memcpy(m_Buffer, text, GetTextLength());
    // From here on the control shows its own buffer and no longer depends on the caller's string.
    CControl::SetText(m_Buffer);
}

CEditableText::~CEditableText() { WIDGET_LAST_INSTANCE(CEditableText); }

bool CEditableText::V_AddControl(CControl*)
{
    EDIT_BENCH(0);
    return false;
}

bool CEditableText::V_RemoveControl(CControl*)
{
    EDIT_BENCH(1);
    return false;
}

// Edits by overwriting: text is not shifted, and deleting leaves a blank. The caret runs from 0 to
// m_MaxLength_U32 inclusive, where the last value means behind the final place. Keys are ignored
// without the focus.
int CEditableText::V_KeyPressed(int key)
{
    EDIT_BENCH(2);
    if (!m_HasFocus)
        return 0;
    const unsigned int before = m_Caret_U32;
    switch (key) {
    case KEY_BACKSPACE:
        // With "abc" and the caret at 3, the caret goes to 2 and the text becomes "ab" with a
        // blank in the third place.
        if (m_Caret_U32 > 0) {
            --m_Caret_U32;
            ReplaceTextChar(m_Caret_U32, ' ');
        }
        break;
    case KEY_DELETE:
        // After the last place of a full field there is nothing to blank.
        if (m_Caret_U32 < m_MaxLength_U32)
            ReplaceTextChar(m_Caret_U32, ' ');
        break;
    case KEY_LEFT:
    case KEY_SHIFT | KEY_LEFT:
        if (m_Caret_U32 > 0)
            --m_Caret_U32;
        break;
    case KEY_RIGHT:
    case KEY_SHIFT | KEY_RIGHT:
        if (m_Caret_U32 < m_MaxLength_U32)
            ++m_Caret_U32;
        break;
    default:
        // The general check runs first, so the handler sees only printable keys. Room is tested
        // last, which means the handler is also asked when the field is full.
        if (DefaultValidationKey(key) &&
            (m_pValidation == nullptr || m_pValidation(this, key, static_cast<int>(m_Caret_U32))) &&
            m_Caret_U32 < m_MaxLength_U32) {
            // The low byte is the character; flag bits above it, which may come with the key, are
            // dropped.
            ReplaceTextChar(m_Caret_U32, static_cast<char>(key & 0xFF));
            ++m_Caret_U32;
        }
        break;
    }
    // A key that leaves the caret in place, such as Left at 0, asks for no repaint here.
    if (m_Caret_U32 != before)
        Repaint();
    return 0;
}

// Turns remote events into keys and sends them through V_KeyPressed, so the validation handler and
// the caret limits apply to them too.
int CEditableText::V_OnRemoteEvent(const REMOTE_EVENT* event)
{
    EDIT_BENCH(3);
    if (event == nullptr || !m_HasFocus)
        return 0;
    if (event->Kind_U32 == REMOTE_EVENT_KEY) {
        const int v = event->Value_S32;
        // Values 16 to 24 become the digits 1 to 9: 18 gives 0x33, the character 3. Zero is
        // separate because its value, 25, follows the nine while its character comes before them.
        if (v >= 16 && v <= 24)
            return V_KeyPressed(0x31 + (v - 16));
        if (v == 25)
            return V_KeyPressed(0x30);
        if (v == 28)
            return V_KeyPressed(KEY_BACKSPACE);
    } else if (event->Kind_U32 == REMOTE_EVENT_STEP) {
        // Steps stop on the last place, one short of the position behind it that the Right key can
        // reach.
        if (event->Value_S32 > 0 && m_Caret_U32 < m_MaxLength_U32 - 1u)
            return V_KeyPressed(KEY_RIGHT);
        if (event->Value_S32 < 0 && m_Caret_U32 > 0)
            return V_KeyPressed(KEY_LEFT);
    }
    return 0;
}

int CEditableText::V_Paint(CTargetDevice* device)
{
    EDIT_BENCH(4);
    if (!m_Visible)
        return 0;
    if (device == nullptr) {
        REPORT();
        return TARGET_DEVICE_FAILED;
    }
    const unsigned int left = GetLeftOnScreen(), top = GetTopOnScreen();
    CHECK_DEVICE(device->SetColor(m_ForeColor_U32, m_BackColor_U32));
    CHECK_DEVICE(device->GotoXY(left, top));
    // Prints in a field of the full length rather than the text's length, so that the remains of a
    // longer earlier text are covered.
    CHECK_DEVICE(device->PrintLeft(m_pText, static_cast<int>(m_MaxLength_U32)));
    const int r = CHECK_DEVICE(device->DrawBorder(left, top, m_MaxLength_U32, m_BorderType_E));
    if (m_HasFocus) {
        // Done after the drawing. With a caret equal to m_MaxLength_U32 the cursor stands one
        // column past the field.
        ShowCursor(1);
        SetCursorPos(left + m_Caret_U32, top);
    }
    return r;
}

// The setters return the former values, which are kept for V_OnLooseFocus. A second call without a
// loss of focus between would save the focus look itself and lose the original.
void CEditableText::V_OnGetFocus()
{
    EDIT_BENCH(5);
    m_SavedForeColor_U32 = SetForeColor(14, 0);
    m_SavedBackColor_U32 = SetBackColor(5, 0);
    m_SavedBorderType_E = SetBorderType(REMOTE_BORDER_FOCUS);
}

void CEditableText::V_OnLooseFocus()
{
    EDIT_BENCH(6);
    SetForeColor(m_SavedForeColor_U32, 0);
    SetBackColor(m_SavedBackColor_U32, 0);
    SetBorderType(m_SavedBorderType_E);
}

// Accepts the codes 32 to 126. Shift is ignored, so a shifted letter passes, while a key held with
// Ctrl or Alt is refused whatever its code.
int CEditableText::DefaultValidationKey(int key)
{
    EDIT_BENCH(16);
    if ((key & (KEY_CTRL | KEY_ALT)) != 0)
        return 0;
    const int v = key & ~KEY_SHIFT;
    return v >= 32 && v <= 126 ? 1 : 0;
}

// Copies the text into the control's own buffer. A null is reported and then treated as empty
// text, so the field is cleared. The caret stays where it was.
unsigned int CEditableText::SetText(const char* text)
{
    EDIT_BENCH(13);
    if (text == nullptr) {
        REPORT();
        text = "";
    }
    // The second test matters when the characters match but the base class still points at another
    // string; it must then be set to the buffer all the same.
    if (std::strncmp(text, m_Buffer, MaxTextLength) != 0 || m_pText != m_Buffer) {
        // strncpy fills the rest of the range with zeros, which ReplaceTextChar relies on to
        // recognise places behind the end of the text. It writes no terminator for a text of full
        // length, hence the next line.
        std::strncpy(m_Buffer, text, MaxTextLength);
        m_Buffer[MaxTextLength] = '\0';
        CControl::SetText(m_Buffer);
    }
    return GetTextLength();
}

// Copies a fixed MaxTextLength bytes whatever the length of the text, so the caller's buffer must
// be at least that large. The terminator place behind them, m_Buffer[MaxTextLength], is not part
// of the copy.
void CEditableText::GetEditText(char* buffer)
{
    EDIT_BENCH(13);
    if (buffer == nullptr) {
        REPORT();
        return;
    }
    std::memcpy(buffer, m_Buffer, MaxTextLength);
}

// Zeroes the whole buffer, not just its first byte, so that no old characters are left behind the
// end. The field length and the handler are kept.
int CEditableText::Clear()
{
    EDIT_BENCH(12);
    m_Caret_U32 = 0;
    std::memset(m_Buffer, 0, sizeof m_Buffer);
    CControl::SetText(m_Buffer);
    return 0;
}

unsigned int CEditableText::GetMaxLength()
{
    EDIT_BENCH(9);
    return m_MaxLength_U32;
}

// Returns the former length. The new one is held at MaxTextLength or below.
unsigned int CEditableText::SetMaxLength(unsigned int length)
{
    EDIT_BENCH(8);
    const unsigned int old = m_MaxLength_U32;
    m_MaxLength_U32 = length < MaxTextLength ? length : MaxTextLength;
    // Shrinking cuts the text by zeroing everything from the new length on: going from 10 to 4
    // turns "abcdefg" into "abcd". Growing leaves the text as it is.
    if (m_MaxLength_U32 < old) {
        std::memset(m_Buffer + m_MaxLength_U32, 0, sizeof m_Buffer - m_MaxLength_U32);
        CControl::SetText(m_Buffer);
    }
    return old;
}

unsigned int CEditableText::GetCaretPos()
{
    EDIT_BENCH(10);
    return m_Caret_U32;
}

// Stores the position as given, without a range check or a repaint, and returns the former one.
unsigned int CEditableText::SetCaretPos(unsigned int caret)
{
    EDIT_BENCH(11);
    const unsigned int old = m_Caret_U32;
    m_Caret_U32 = caret;
    return old;
}

// The handler is an extra test on top of DefaultValidationKey. Passing null removes it.
int CEditableText::KeyValidationHandler(Validation handler)
{
    EDIT_BENCH(7);
    m_pValidation = handler;
    return 0;
}

// Writes one character and hands the buffer to the base class again. Over existing text only that
// place changes; behind the end the text is extended. Returns the resulting length.
unsigned int CEditableText::ReplaceTextChar(unsigned int position, char c)
{
    EDIT_BENCH(14);
    // The highest position accepted is MaxTextLength - 1, so the terminator written one place
    // further still falls on the buffer's reserved last byte.
    if (position >= MaxTextLength) {
        REPORT();
        return GetTextLength();
    }
    // Writing behind the end needs a new terminator and blanks in the gap, since a zero left there
    // would end the text early. With "ab" and an x at position 4, places 3 and 2 become blanks and
    // the loop stops at the b, which leaves two blanks before the x.
    if (m_Buffer[position] == '\0' && c != '\0') {
        m_Buffer[position + 1] = '\0';
        for (unsigned int i = position; i > 0 && m_Buffer[i - 1] == '\0'; --i)
            m_Buffer[i - 1] = ' ';
    }
    m_Buffer[position] = c;
    CControl::SetText(m_Buffer);
    return GetTextLength();
}

// Blanks the characters that the key checks would refuse, in place, so the length and the
// positions of the others do not change.
int CEditableText::Filter()
{
    EDIT_BENCH(15);
    const unsigned int n = GetTextLength();
    for (unsigned int i = 0; i < n; ++i) {
        // Through unsigned char, bytes above 127 become 128 to 255 and fail the range check. A
        // negative value would carry set bits into the test for Ctrl and Alt.
        const int k = static_cast<unsigned char>(m_Buffer[i]);
        if (!DefaultValidationKey(k) ||
            (m_pValidation != nullptr && !m_pValidation(this, k, static_cast<int>(m_Caret_U32))))
            m_Buffer[i] = ' ';
    }
    return 0;
}

bool CEditableText::GetProfileStats(unsigned int bench, STAT_VARIABLE* stats)
{
    return CHwqProfiler::ReadClassStats(S_mpProfiler_O, bench, stats);
}

// ----------------------------------------------------------------- CLabel

CHwqProfiler* CLabel::S_mpProfiler_O = nullptr;
unsigned int CLabel::S_mNbInstances_U32 = 0;
#define LABEL_BENCH(id) CHwqBench bench_(CLabel::S_mpProfiler_O, id)

namespace {
// Length of a text held at MaxTextLength, with null counted as empty.
unsigned int LengthOf(const char* text)
{
    const std::size_t n = text != nullptr ? std::strlen(text) : 0;
    return static_cast<unsigned int>(n < CControl::MaxTextLength ? n : CControl::MaxTextLength);
}
} // namespace

// The field is made exactly as long as its first text and cannot take the focus. The base
// constructor runs too, so a label is counted among the CEditableText instances as well as here.
CLabel::CLabel(unsigned int left, unsigned int top, const char* text, int visible, unsigned int backColor,
               unsigned int foreColor)
    : CEditableText(left, top, text, LengthOf(text), 0, visible, backColor, foreColor)
{
    ++S_mNbInstances_U32;
}

CLabel::~CLabel() { WIDGET_LAST_INSTANCE(CLabel); }

unsigned int CLabel::V_GetType()
{
    LABEL_BENCH(0);
    return CONTROL_TYPE_LABEL;
}
bool CLabel::V_AddControl(CControl*)
{
    LABEL_BENCH(1);
    return false;
}
bool CLabel::V_RemoveControl(CControl*)
{
    LABEL_BENCH(2);
    return false;
}
int CLabel::V_KeyPressed(int)
{
    LABEL_BENCH(3);
    return 0;
}
// Goes to CControl directly and so skips the digit and step handling of CEditableText.
int CLabel::V_OnRemoteEvent(const REMOTE_EVENT* event)
{
    LABEL_BENCH(4);
    return CControl::V_OnRemoteEvent(event);
}

// Prints and frames just the current text, not the field length set at construction, and shows no
// cursor. A shorter text therefore does not cover the cells of a longer one painted before it.
int CLabel::V_Paint(CTargetDevice* device)
{
    LABEL_BENCH(5);
    if (!m_Visible)
        return 0;
    if (device == nullptr) {
        REPORT();
        return TARGET_DEVICE_FAILED;
    }
    const unsigned int left = GetLeftOnScreen(), top = GetTopOnScreen(), length = GetTextLength();
    CHECK_DEVICE(device->SetColor(m_ForeColor_U32, m_BackColor_U32));
    CHECK_DEVICE(device->GotoXY(left, top));
    CHECK_DEVICE(device->PrintLeft(m_pText, static_cast<int>(length)));
    return CHECK_DEVICE(device->DrawBorder(left, top, length, m_BorderType_E));
}

// These empty overrides keep the colour and border change of CEditableText away from labels.
void CLabel::V_OnGetFocus() { LABEL_BENCH(6); }
void CLabel::V_OnLooseFocus() { LABEL_BENCH(7); }

bool CLabel::GetProfileStats(unsigned int bench, STAT_VARIABLE* stats)
{
    return CHwqProfiler::ReadClassStats(S_mpProfiler_O, bench, stats);
}

// ---------------------------------------------------------- CDropDownList

CHwqProfiler* CDropDownList::S_mpProfiler_O = nullptr;
unsigned int CDropDownList::S_mNbInstances_U32 = 0;
#define LIST_BENCH(id) CHwqBench bench_(CDropDownList::S_mpProfiler_O, id)

CDropDownList::CDropDownList(unsigned int left, unsigned int top, char* text, int canFocus, int visible,
                             unsigned int backColor, unsigned int foreColor)
    : CControl(left, top, text, canFocus, visible, backColor, foreColor)
{
    ++S_mNbInstances_U32;
    // Sets up the empty item table and also replaces the text passed to the base class, so the
    // list shows nothing until an item is added.
    Clear();
}

CDropDownList::~CDropDownList() { WIDGET_LAST_INSTANCE(CDropDownList); }

unsigned int CDropDownList::V_GetType()
{
    LIST_BENCH(0);
    return CONTROL_TYPE_DROP_DOWN_LIST;
}
bool CDropDownList::V_AddControl(CControl*)
{
    LIST_BENCH(1);
    return false;
}
bool CDropDownList::V_RemoveControl(CControl*)
{
    LIST_BENCH(2);
    return false;
}

// Space moves forward, Backspace or Shift with Space moves back, and both wrap round. With three
// items, Space on index 2 goes to 0 and Backspace on index 0 goes to 2. An empty list returns
// early, as count - 1 would otherwise wrap to a huge index.
int CDropDownList::V_KeyPressed(int key)
{
    LIST_BENCH(3);
    if (!m_HasFocus || m_Count_U32 == 0)
        return 0;
    if (key == KEY_SPACE)
        SetSelectedIndex(m_Selected_U32 + 1 < m_Count_U32 ? m_Selected_U32 + 1 : 0);
    else if (key == KEY_BACKSPACE || key == (KEY_SHIFT | KEY_SPACE))
        SetSelectedIndex(m_Selected_U32 > 0 ? m_Selected_U32 - 1 : m_Count_U32 - 1);
    return 0;
}

// Steps use the same keys but stop at both ends instead of wrapping. A step of 0 counts as a step
// back.
int CDropDownList::V_OnRemoteEvent(const REMOTE_EVENT* event)
{
    LIST_BENCH(4);
    if (event == nullptr || !m_HasFocus || event->Kind_U32 != REMOTE_EVENT_STEP)
        return 0;
    // For an empty list count - 1u wraps to the largest value and the test passes; V_KeyPressed
    // then returns at its own check for no items.
    if (event->Value_S32 > 0 && m_Selected_U32 < m_Count_U32 - 1u)
        return V_KeyPressed(KEY_SPACE);
    if (event->Value_S32 <= 0 && m_Selected_U32 > 0)
        return V_KeyPressed(KEY_BACKSPACE);
    return 0;
}

int CDropDownList::V_Paint(CTargetDevice* device)
{
    LIST_BENCH(5);
    if (!m_Visible)
        return 0;
    if (device == nullptr) {
        REPORT();
        return TARGET_DEVICE_FAILED;
    }
    // Add holds the lengths at this limit, so this only watches the rule; painting goes on after
    // the report.
    if (m_MaxItemLength_U32 > MaxTextLength)
        REPORT();
    const unsigned int left = GetLeftOnScreen(), top = GetTopOnScreen();
    CHECK_DEVICE(device->SetColor(m_ForeColor_U32, m_BackColor_U32));
    CHECK_DEVICE(device->GotoXY(left, top));
    // The width is that of the longest item, so the control keeps its size when the selection
    // changes and a short item covers a long one.
    CHECK_DEVICE(device->PrintLeft(m_pText, static_cast<int>(m_MaxItemLength_U32)));
    int r = CHECK_DEVICE(device->DrawBorder(left, top, m_MaxItemLength_U32, m_BorderType_E));
    // The list has no caret, whereas a focused edit field shows the cursor when it paints.
    if (m_HasFocus)
        r = CHECK_DEVICE(device->HideCursor());
    return r;
}

// Works like the edit field: the former look is saved here and put back by V_OnLooseFocus, so the
// two must alternate.
void CDropDownList::V_OnGetFocus()
{
    LIST_BENCH(6);
    m_SavedForeColor_U32 = SetForeColor(14, 0);
    m_SavedBackColor_U32 = SetBackColor(5, 0);
    m_SavedBorderType_E = SetBorderType(REMOTE_BORDER_FOCUS);
}

void CDropDownList::V_OnLooseFocus()
{
    LIST_BENCH(7);
    SetForeColor(m_SavedForeColor_U32, 0);
    SetBackColor(m_SavedBackColor_U32, 0);
    SetBorderType(m_SavedBorderType_E);
}

unsigned int CDropDownList::GetNbItems()
{
    LIST_BENCH(8);
    return m_Count_U32;
}

// The one place that changes index and shown text together. An index out of range is ignored, so
// the result is the selection in force, not necessarily the one asked for.
unsigned int CDropDownList::SetSelectedIndex(unsigned int index)
{
    LIST_BENCH(9);
    if (index < m_Count_U32) {
        m_Selected_U32 = index;
        CControl::SetText(m_pItems[index]);
    }
    return m_Selected_U32;
}

unsigned int CDropDownList::GetSelectedIndex()
{
    LIST_BENCH(10);
    // A selection must lie below the count, except that 0 is right for an empty list. A breach is
    // reported, but the value is still returned.
    if (m_Selected_U32 >= m_Count_U32 && !(m_Selected_U32 == 0 && m_Count_U32 == 0))
        REPORT();
    return m_Selected_U32;
}

// An index out of range gives an empty string rather than null, so the result can be used as text
// directly.
const char* CDropDownList::GetTextAtIndex(unsigned int index)
{
    LIST_BENCH(11);
    return index < m_Count_U32 ? m_pItems[index] : "";
}

// Only forgets the item pointers; the strings belong to whoever added them and are not freed.
unsigned int CDropDownList::Clear()
{
    LIST_BENCH(12);
    m_Count_U32 = 0;
    m_Selected_U32 = 0;
    m_MaxItemLength_U32 = 0;
    for (auto& p : m_pItems)
        p = nullptr;
    CControl::SetText("");
    return 0;
}

// Stores the pointer and not a copy, so the string must outlive its place in the list. A full list
// leaves the count unchanged without a report, which is how a caller can tell.
unsigned int CDropDownList::Add(const char* text)
{
    LIST_BENCH(13);
    if (text == nullptr) {
        REPORT();
        return m_Count_U32;
    }
    if (m_Count_U32 >= MaxItems)
        return m_Count_U32;
    m_pItems[m_Count_U32++] = text;
    const unsigned int len = LengthOf(text);
    // The width only grows here. Remove does not shrink it again; Clear sets it back to 0.
    if (len > m_MaxItemLength_U32)
        m_MaxItemLength_U32 = len;
    // The first item becomes the selection at once, so a list with items has something to show.
    if (m_Count_U32 == 1)
        SetSelectedIndex(0);
    return m_Count_U32;
}

// Stops when the list is full. A null array adds nothing, while a null entry is reported by the
// single Add and skipped.
unsigned int CDropDownList::Add(const char** texts, unsigned int count)
{
    for (unsigned int i = 0; texts != nullptr && i < count && m_Count_U32 < MaxItems; ++i)
        Add(texts[i]);
    return m_Count_U32;
}

// Compares contents, not pointers, and removes only the first match, so a duplicate further down
// stays.
unsigned int CDropDownList::Remove(const char* text)
{
    LIST_BENCH(14);
    if (text == nullptr)
        return m_Count_U32;
    for (unsigned int i = 0; i < m_Count_U32; ++i)
        if (std::strncmp(m_pItems[i], text, MaxTextLength) == 0)
            return Remove(i);
    return m_Count_U32;
}

unsigned int CDropDownList::Remove(unsigned int index)
{
    LIST_BENCH(15);
    if (index >= m_Count_U32)
        return m_Count_U32;
    // Closes the gap to keep the items in order and without holes; the freed last place is then
    // set to null.
    for (unsigned int i = index; i + 1 < m_Count_U32; ++i)
        m_pItems[i] = m_pItems[i + 1];
    m_pItems[--m_Count_U32] = nullptr;
    // Keeps the selection on the same item when an earlier one goes: removing 0 with 2 selected
    // selects 1. When the selected item itself goes, its successor takes over, and the remainder
    // wraps the last place to the first: removing 2 of three gives 2 % 2 = 0.
    if (index < m_Selected_U32)
        SetSelectedIndex(m_Selected_U32 - 1);
    else if (index == m_Selected_U32 && m_Count_U32 > 0)
        SetSelectedIndex(index % m_Count_U32);
    else if (m_Count_U32 == 0)
        m_Selected_U32 = 0;
    return m_Count_U32;
}

bool CDropDownList::GetProfileStats(unsigned int bench, STAT_VARIABLE* stats)
{
    return CHwqProfiler::ReadClassStats(S_mpProfiler_O, bench, stats);
}
