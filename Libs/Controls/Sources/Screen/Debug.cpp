/*
 * Keeps a table of debug screens addressed by type, category and number, and shows either one of
 * them or the menu that picks one. Objects enter the table with NewAddDebugScreen(); key() moves
 * between screens, opens the windows or passes the key to the current screen, and showDebug()
 * draws it. In menu mode MenuScreen() draws and MenuKey() reads the three digits of a screen code.
 * The selection and the mode flags are static, so all CDebug objects share them. While m_DebugOn
 * is false, drawing and keys do nothing.
 */
#include "Debug.h"

#include "Conio.h"
#include "DebugMenuSources.h"
#include "Screen.h"
#include "ScreenWrappers.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Scr = Qrv::Tavrolix::Screen;
using Scr::Color;

// A null entry is a free slot; the table does not own the objects.
CDebug* CDebug::m_pTabDebug[Types][Categories][Numbers];
char CDebug::m_ScreenName[Types][Categories][Numbers][NameSize];
char CDebug::m_TypeName[Types][NameSize];
char CDebug::m_CatName[Types][Categories][NameSize];
CDebug::u8 CDebug::m_NbOccurence[Types];
// Exists while at least one CDebug object does, so its users check for null.
CFavoriteList* CDebug::m_pFavoriteList = nullptr;
int CDebug::m_DebugNbInstance = 0;
CDebug::u8 CDebug::m_Type = 0;
CDebug::u8 CDebug::m_Cat = 0;
CDebug::u8 CDebug::m_Num = 0;
bool CDebug::m_DebugOn = false;
bool CDebug::m_bModeMenu = true;
// True until a screen has been shown; until then Escape has nothing to return to and does not
// leave the menu.
bool CDebug::m_bFirstModeMenu = true;
bool CDebug::m_bClrToDo = true;
// Asks the next showDebug() for a cleared screen and a full redraw.
bool CDebug::m_Decor = true;
// Together with m_bCatChosen this gives the menu step: neither set picks the level, this one alone
// the category, both the screen.
bool CDebug::m_bTypeChosen = false;
bool CDebug::m_bCatChosen = false;
bool CDebug::m_bNivInexistant = false;
bool CDebug::m_bLockedKey = false;
bool CDebug::m_bShiftF1 = false;
bool CDebug::m_bModeAltTab = false;
// Selected line of the favourites window, counted from row 9: 0 is the current screen, 1 the blank
// row that is skipped, 2 and up the favourites.
CDebug::u8 CDebug::m_CursorOffset = 0;

namespace {

const char* const typeNames[CDebug::Types] = {
    "Microcode", "AV Manager", "Network (SDTI - Gbe)", "Control Manager", "Configuration",
    "User Manager", "Protocols", "Gigabit Ethernet", "",
};

struct CategoryName {
    int type;
    int category;
    const char* name;
};

// Categories not listed here keep the name "#", which the menu leaves out.
const CategoryName categoryNames[] = {
    {0, 0, "OS"}, {0, 1, "HAL"}, {0, 2, "AVCore"}, {0, 3, "Misc"}, {0, 4, "AVCore (bis)"}, {0, 15, "Other"},
    {1, 0, "Clip Management"}, {1, 1, "Playlist Management"}, {1, 2, "GestSeq"},
    {1, 3, "Time Code Management"}, {1, 4, "Players"}, {1, 5, "Recorders"}, {1, 6, "Audio Management"},
    {1, 7, "Video Management"}, {1, 15, "Other"},
    {2, 0, "Status"}, {2, 1, "Clip Management"}, {2, 2, "Database"}, {2, 3, "Notifications"},
    {2, 4, "Commands and Replies"}, {2, 15, "Other"},
    {3, 0, "GPI"}, {3, 1, "Copy Manager"}, {3, 2, "Search Clip"}, {3, 3, "Hi-Motion Controller"},
    {3, 4, "Non Linear Insert"}, {3, 5, "Derush"}, {3, 6, "AbRoll Manager"}, {3, 15, "Other"},
    {4, 0, "Configuration"}, {4, 1, "Utils"}, {4, 15, "Other"},
    {5, 0, "User 0"}, {5, 1, "User 1"}, {5, 2, "User 2"}, {5, 3, "User 3"}, {5, 14, "States"}, {5, 15, "Other"},
    {6, 0, "WXNP"}, {6, 1, "Sony 1"}, {6, 2, "Sony 2"}, {6, 3, "Odetics 1"}, {6, 4, "Odetics 2"},
    {6, 5, "VDCP Serial"}, {6, 6, "VDCP Player"}, {6, 7, "VDCP Recorder"}, {6, 8, "Olvq Player"},
    {6, 9, "Olvq Recorder 1"}, {6, 10, "Olvq Recorder 2"}, {6, 11, "EditRec 1"}, {6, 12, "EditRec 2"},
    {6, 13, "Morb"}, {6, 14, "Mallow"}, {6, 15, "Other"},
    {7, 0, "General Information"}, {7, 15, "Other"},
};

void CopyName(char (&target)[CDebug::NameSize], const char* name)
{
    // Zeroing the whole target first keeps the name terminated, since strncpy adds no terminator
    // to a name that fills its limit. Longer names are cut.
    std::memset(target, 0, sizeof target);
    if (name != nullptr) {
        std::strncpy(target, name, sizeof target - 1);
    }
}

bool InRange(int type, int category, int number)
{
    return type >= 0 && type < CDebug::Types && category >= 0 && category < CDebug::Categories && number >= 0 &&
           number < CDebug::Numbers;
}

// The names are usable before the first screen exists (the menu can be shown
// with no screen registered).
[[maybe_unused]] const bool namesSet = (CDebug::InitNames(), true);

void Say(int column, int row, Color colour, const std::string& text)
{
    Scr::SetForegroundColor(colour);
    Scr::SetCursorPosition(static_cast<unsigned>(column), static_cast<unsigned>(row));
    Scr::Write(text);
}

} // namespace

// The elements are allocated once and belong to the list until it is destroyed; adding and
// removing just relinks them.
CFavoriteList::CFavoriteList()
{
    for (auto*& e : elements) {
        e = new CFavoriteListElem;
    }
}

CFavoriteList::~CFavoriteList()
{
    for (auto* e : elements) {
        delete e;
    }
}

// Keeps the list ordered by last use, without duplicates: adding C to A, B, C gives C, A, B.
void CFavoriteList::AddElem(std::uint8_t type, std::uint8_t category, std::uint8_t number)
{
    auto same = [&](const CFavoriteListElem* e) {
        return e->type == type && e->category == category && e->number == number;
    };
    if (head != nullptr && same(head)) {
        return;
    }
    for (CFavoriteListElem* prev = head; prev != nullptr && prev->next != nullptr; prev = prev->next) {
        CFavoriteListElem* e = prev->next;
        if (same(e)) {
            prev->next = e->next;
            e->next = head;
            head = e;
            return;
        }
    }
    CFavoriteListElem* e;
    // The first count elements of the pool are in use and the rest are free, so the next free one
    // is at index count.
    if (count < Capacity) {
        e = elements[count++];
    } else {
        // Unlink the least recently used (the last) element.
        CFavoriteListElem* prev = head;
        while (prev->next != nullptr && prev->next->next != nullptr) {
            prev = prev->next;
        }
        // The walk stops at the last element but one, so a capacity of at least two is needed
        // here.
        e = prev->next;
        prev->next = nullptr;
    }
    e->type = type;
    e->category = category;
    e->number = number;
    e->next = head;
    head = e;
}

// Index 0 is the most recently used element; past the end the result is null.
CFavoriteListElem* CFavoriteList::GetElemPointer(std::uint16_t index)
{
    CFavoriteListElem* e = head;
    for (std::uint16_t i = 0; e != nullptr && i < index; ++i) {
        e = e->next;
    }
    return e;
}

void CFavoriteList::RemoveElem(std::uint8_t type, std::uint8_t category, std::uint8_t number)
{
    // Walks over the links instead of the elements, so removing the head needs no special case.
    CFavoriteListElem** link = &head;
    while (*link != nullptr) {
        CFavoriteListElem* e = *link;
        if (e->type == type && e->category == category && e->number == number) {
            *link = e->next;
            // Keep the free elements at the end of the pool.
            for (int i = 0; i < count; ++i) {
                if (elements[i] == e) {
                    // Swaps the removed element with the last one in use: removing a from a, b, c
                    // leaves c, b in use and a free. The pool order does not matter, as recency is
                    // kept by the links.
                    elements[i] = elements[count - 1];
                    elements[count - 1] = e;
                    break;
                }
            }
            e->next = nullptr;
            --count;
            return;
        }
        link = &e->next;
    }
}

void CDebug::Construct()
{
    // The first object resets the shared tables; later ones find them in use and just count
    // themselves.
    if (m_DebugNbInstance++ == 0) {
        InitNames();
        std::memset(m_pTabDebug, 0, sizeof m_pTabDebug);
        std::memset(m_NbOccurence, 0, sizeof m_NbOccurence);
        m_pFavoriteList = new CFavoriteList;
    }
}

CDebug::CDebug() { Construct(); }

// The copy counts as an instance but takes no slots: the table goes on pointing to the original.
CDebug::CDebug(const CDebug& other) : m_bShowTitle(other.m_bShowTitle) { Construct(); }

CDebug::~CDebug()
{
    // One object may hold several slots, so the whole table is searched. This has to happen before
    // the favourites list is deleted, because removing a screen edits that list too.
    for (int t = 0; t < Types; ++t) {
        for (int c = 0; c < Categories; ++c) {
            for (int n = 0; n < Numbers; ++n) {
                if (m_pTabDebug[t][c][n] == this) {
                    DeleteDebugScreen(static_cast<u8>(t), static_cast<u8>(c), static_cast<u8>(n));
                }
            }
        }
    }
    if (--m_DebugNbInstance == 0) {
        delete m_pFavoriteList;
        m_pFavoriteList = nullptr;
    }
}

void CDebug::InitNames()
{
    for (int t = 0; t < Types; ++t) {
        CopyName(m_TypeName[t], typeNames[t]);
        for (int c = 0; c < Categories; ++c) {
            // Marks the entry as unused. The real category names are filled in after this loop,
            // which would otherwise overwrite them.
            CopyName(m_CatName[t][c], "#");
            for (int n = 0; n < Numbers; ++n) {
                CopyName(m_ScreenName[t][c][n], "#");
            }
        }
    }
    for (const CategoryName& cn : categoryNames) {
        CopyName(m_CatName[cn.type][cn.category], cn.name);
    }
}

bool CDebug::Registered(u8 type, u8 category, u8 number)
{
    return InRange(type, category, number) && m_pTabDebug[type][category][number] != nullptr;
}

CDebug* CDebug::Screen(u8 type, u8 category, u8 number)
{
    return InRange(type, category, number) ? m_pTabDebug[type][category][number] : nullptr;
}

const char* CDebug::NameOf(u8 type, u8 category, u8 number)
{
    return InRange(type, category, number) ? m_ScreenName[type][category][number] : "";
}

// The first object to take a slot keeps it; a later attempt or a code out of range is silently
// ignored.
void CDebug::NewAddDebugScreen(u8 type, u8 category, u8 number, const char* name)
{
    if (!InRange(type, category, number) || m_pTabDebug[type][category][number] != nullptr) {
        return;
    }
    m_pTabDebug[type][category][number] = this;
    ++m_NbOccurence[type];
    CopyName(m_ScreenName[type][category][number], name);
}

void CDebug::RenameDebugScreen(u8 type, u8 category, u8 number, const char* name)
{
    if (Registered(type, category, number)) {
        CopyName(m_ScreenName[type][category][number], name);
    }
}

void CDebug::DeleteDebugScreen(u8 type, u8 category, u8 number)
{
    if (!Registered(type, category, number)) {
        return;
    }
    m_pTabDebug[type][category][number] = nullptr;
    --m_NbOccurence[type];
    CopyName(m_ScreenName[type][category][number], "#");
    // Drops the favourite with the screen, so the list does not offer an empty slot.
    if (m_pFavoriteList != nullptr) {
        m_pFavoriteList->RemoveElem(type, category, number);
    }
}

// Selects a registered screen and leaves the selection alone otherwise. Drawing waits for the next
// showDebug(), which also ends menu mode.
void CDebug::SetDebugScreen(u8 type, u8 category, u8 number)
{
    if (!Registered(type, category, number)) {
        return;
    }
    m_Type = type;
    m_Cat = category;
    m_Num = number;
    m_Decor = true;
}

void CDebug::SetMenuOn()
{
    m_bModeMenu = true;
    m_bClrToDo = true;
}

void CDebug::showDebug()
{
    if (!m_DebugOn) {
        return;
    }
    m_bModeMenu = false;
    m_bFirstModeMenu = false;
    CDebug* screen = Screen(m_Type, m_Cat, m_Num);
    if (screen == nullptr) {
        m_Decor = false;
        return;
    }
    // While the favourites or the key window is open the screen below is not drawn, so it cannot
    // paint over the window. Closing either one sets m_Decor again.
    const bool window = m_bModeAltTab || m_bShiftF1;
    if (!window && m_Decor) {
        // Another screen (arrows, a favourite, the menu left) or a closed
        // window: nothing of what was drawn before stays under it.
        textattr(0x0F);
        clrscr();
    }
    if (!window && screen->m_bShowTitle) {
        DisplayTitle();
    }
    // Copied and cleared before the call, so a full redraw requested by the screen while it draws
    // is kept for the next time.
    const bool decor = m_Decor;
    m_Decor = false;
    if (!window) {
        screen->v_debugScreen(decor);
    }
}

void CDebug::DisplayTitle()
{
    char code[4];
    // The code matches the digits typed in the menu: type 1, category 15, number 3 gives "2F3".
    // The buffer holds exactly these three characters and the terminator.
    std::snprintf(code, sizeof code, "%d%X%X", (m_Type + 1) % 10, m_Cat & 0x0F, m_Num & 0x0F);
    const char* name = NameOf(m_Type, m_Cat, m_Num);
    std::string row = "   ";
    row += code;
    // Centres the name on the 80 columns: a name of 10 characters gets column 36, after 35
    // characters of code and padding.
    const int nameColumn = 41 - static_cast<int>(std::strlen(name)) / 2;
    while (static_cast<int>(row.size()) < nameColumn - 1) {
        row += ' ';
    }
    row += name;
    if (row.size() < 80) {
        row.append(80 - row.size(), ' ');
    }
    // Exactly 80 characters cover the old title completely and keep a long name from running into
    // the second row.
    row.resize(80);
    gotoxy(1, 1);
    textattr(0x1F);
    // Passed as an argument, not as the format, so a percent sign in a name is printed as it is.
    cprintf("%s", row.c_str());
    if (m_bLockedKey) {
        gotoxy(66, 1);
        textattr(0x14);
        cprintf("key locked");
    }
    // Restores the plain attribute before the screen draws its own contents.
    textattr(0x0F);
}

void CDebug::MenuScreen()
{
    if (!m_DebugOn || !m_bModeMenu) {
        return;
    }
    // The menu is drawn over itself on each call; it is cleared just when the step changed, so
    // that lines of a longer list do not remain.
    if (m_bClrToDo) {
        Scr::SetColor(Color::Black, Color::LightGreen, false);
        Scr::Clear();
        m_bClrToDo = false;
    }
    Scr::SetColor(Color::Black, Color::LightGreen, false);
    const std::string title = std::string("DEBUG SCREENS - MENU (v{0} {1} hw{2} ") + DebugMenuCompilerName() + " {3}.{4})";
    const std::string revision = DebugMenuHardwareRevision();
    Scr::SetCursorPosition(18, 1);
    Scr::Write(title.c_str(), DebugMenuVersionText(), DebugMenuTestText(DebugMenuStore()), revision.c_str(), DebugMenuCompilerMajor(),
               DebugMenuCompilerMinor());

    const int level = m_Type + 1;
    if (!m_bTypeChosen) {
        Say(1, 3, Color::LightGreen, "Select level :");
        for (int l = 1; l <= 8; ++l) {
            Say(1, 4 + l, Color::LightGreen, Qrv::Tavrolix::CString::SafeFormat("{0} :", Qrv::Tavrolix::SafeFormatArguments(l)));
            Say(5, 4 + l, Color::Yellow, m_TypeName[l - 1]);
        }
    } else if (!m_bCatChosen) {
        Say(1, 3, Color::LightGreen, "Level selected  :");
        Say(19, 3, Color::Yellow,
            Qrv::Tavrolix::CString::SafeFormat("{0} - {1}", Qrv::Tavrolix::SafeFormatArguments(level, m_TypeName[m_Type % Types])));
        Say(1, 5, Color::LightGreen, "Select category :");
        for (int c = 0; c < Categories; ++c) {
            // The row follows from the category index, so unnamed categories leave gaps: category
            // 15 stands on row 22 whatever comes before it.
            if (std::strcmp(m_CatName[m_Type % Types][c], "#") == 0) {
                continue;
            }
            Say(1, 7 + c, Color::LightGreen, Qrv::Tavrolix::CString::SafeFormat("{0:X}", Qrv::Tavrolix::SafeFormatArguments(c)));
            Say(5, 7 + c, Color::Yellow, m_CatName[m_Type % Types][c]);
        }
    } else {
        const int t = m_Type % Types;
        const int cat = m_Cat % Categories;
        Say(1, 3, Color::LightGreen, "Level selected    :");
        Say(21, 3, Color::Yellow,
            Qrv::Tavrolix::CString::SafeFormat("{0} - {1}", Qrv::Tavrolix::SafeFormatArguments(level, m_TypeName[t])));
        Say(1, 5, Color::LightGreen, "Category selected :");
        Say(21, 5, Color::Yellow,
            Qrv::Tavrolix::CString::SafeFormat("{0:X} - {1}",
                                               Qrv::Tavrolix::SafeFormatArguments(static_cast<u8>(cat), m_CatName[t][cat])));
        Say(1, 7, Color::LightGreen, "Select screen     :");
        for (int n = 0; n < Numbers; ++n) {
            // Free slots carry the name "#", so the list shows the registered screens.
            if (std::strcmp(m_ScreenName[t][cat][n], "#") == 0) {
                continue;
            }
            Say(1, 9 + n, Color::LightGreen, Qrv::Tavrolix::CString::SafeFormat("{0:X}", Qrv::Tavrolix::SafeFormatArguments(n)));
            Say(5, 9 + n, Color::Yellow, m_ScreenName[t][cat][n]);
        }
    }
    if (m_bNivInexistant) {
        Say(1, 24, Color::Red, "This debug screen does not exist. Please enter a new code");
    }
    Say(1, 25, Color::LightGreen, "Hit BACKSPACE to return one level backward");
}

void CDebug::MenuKey(u16 key)
{
    if (!m_DebugOn) {
        return;
    }
    // Backspace undoes one step, the category before the type; at the first step it does nothing.
    if (key == 8) {
        if (m_bCatChosen) {
            m_bCatChosen = false;
            m_bClrToDo = true;
        } else if (m_bTypeChosen) {
            m_bTypeChosen = false;
            m_bClrToDo = true;
        }
    } else if (key == 27) {
        if (!m_bFirstModeMenu) {
            m_bModeMenu = false;
            m_Decor = true;
        }
    } else if (key >= '0' && key <= '9') {
        ProcessMenuNumber(static_cast<u8>(key - '0'));
    } else if (key >= 'A' && key <= 'F') {
        // Letters are hexadecimal digits in either case, so 'c' and 'C' both give 12.
        ProcessMenuNumber(static_cast<u8>(key - 'A' + 10));
    } else if (key >= 'a' && key <= 'f') {
        ProcessMenuNumber(static_cast<u8>(key - 'a' + 10));
    }
}

// Takes one digit of a screen code per call. For 2, F, 3 it sets type 1, then category 15, then
// number 3 and shows that screen. A first digit outside 1 to 8 is ignored.
void CDebug::ProcessMenuNumber(u8 digit)
{
    if (!m_bTypeChosen) {
        if (digit >= 1 && digit <= 8) {
            m_Type = static_cast<u8>(digit - 1);
            m_bTypeChosen = true;
            m_bNivInexistant = false;
            m_bClrToDo = true;
        }
        return;
    }
    if (!m_bCatChosen) {
        m_Cat = static_cast<u8>(digit & 0x0F);
        m_bCatChosen = true;
        m_bClrToDo = true;
        return;
    }
    m_Num = static_cast<u8>(digit & 0x0F);
    // Reset before the lookup, so the next code starts at the level again whether or not this
    // screen exists.
    m_bTypeChosen = false;
    m_bCatChosen = false;
    CDebug* screen = Screen(m_Type, m_Cat, m_Num);
    if (screen == nullptr) {
        m_bNivInexistant = true;
        m_bClrToDo = true;
        return;
    }
    if (m_pFavoriteList != nullptr) {
        m_pFavoriteList->AddElem(m_Type, m_Cat, m_Num);
    }
    clrscr();
    // Drawn at once with full decoration instead of waiting for showDebug().
    screen->v_debugScreen(true);
    m_bNivInexistant = false;
    m_bModeMenu = false;
    m_bFirstModeMenu = false;
}

// The order of the tests decides who gets a key: first the open key window, then the lock switch,
// the locked screen, navigation, the menu digits and last the current screen.
void CDebug::key(u16 key)
{
    if (!m_DebugOn) {
        return;
    }
    CDebug* screen = Screen(m_Type, m_Cat, m_Num);
    if (m_bShiftF1) {
        if (key == KeyShiftF1) {
            if (m_bLockedKey && !m_bModeMenu) {
                if (screen != nullptr) {
                    screen->v_key(key);
                }
            } else {
                m_bShiftF1 = false;
                m_Decor = true;
            }
        }
        return;
    }
    // Tested before the lock itself, since a locked screen would otherwise swallow the key that
    // unlocks it.
    if (key == KeyCtrlL) {
        m_bLockedKey = !m_bLockedKey;
        return;
    }
    if (m_bLockedKey && !m_bModeMenu) {
        if (screen != nullptr) {
            screen->v_key(key);
        }
        return;
    }
    switch (key) {
    case 0x0110: NavigScreen(0); return;
    case 0x010F: NavigScreen(1); return;
    case 0x010D: NavigScreen(2); return;
    case 0x010E: NavigScreen(3); return;
    case KeyShiftF1:
        m_bShiftF1 = !m_bShiftF1;
        if (m_bShiftF1) {
            DisplayKeyInfo();
        } else {
            m_Decor = true;
        }
        return;
    case KeyAltTab: FavoriteScreen(false, false); return;
    case KeyShiftAltTab:
        // This key moves backward in an open favourites window but does not open one; KeyAltTab
        // does both.
        if (m_bModeAltTab) {
            FavoriteScreen(false, true);
        }
        return;
    case KeyAltReleased:
        // Releasing Alt confirms the highlighted line and closes the window.
        if (m_bModeAltTab) {
            FavoriteScreen(true, false);
        }
        return;
    case 8:
        // Returns to the menu at the screen list of the current type and category, not at its
        // first step.
        m_bTypeChosen = true;
        m_bCatChosen = true;
        m_bModeMenu = true;
        textattr(7);
        clrscr();
        MenuKey(' ');
        return;
    default:
        break;
    }
    // These digits go to the menu, so they reach a screen's v_key() only while the keys are
    // locked.
    if (key >= '1' && key <= '8') {
        m_bModeMenu = true;
        textattr(7);
        clrscr();
        MenuKey(key);
        return;
    }
    if (screen != nullptr) {
        screen->v_key(key);
    }
}

// Directions 0 and 1 step to the next or previous registered screen of the same type and wrap
// around; 2 and 3 go to the first screen of the next or previous type.
void CDebug::NavigScreen(int direction)
{
    if (m_Type > 7) {
        return;
    }
    m_Decor = true;
    if (direction == 0 || direction == 1) {
        if (m_NbOccurence[m_Type] == 0) {
            return;
        }
        int slot = (m_Cat & 0x0F) * Numbers + (m_Num & 0x0F);
        for (int i = 0; i < Categories * Numbers; ++i) {
            // Category and number are joined into one slot so that a step can cross categories.
            // Adding 255 steps back by one without going negative: slot 0 becomes 255.
            slot = direction == 0 ? (slot + 1) % 256 : (slot + 255) % 256;
            if (m_pTabDebug[m_Type][slot / Numbers][slot % Numbers] != nullptr) {
                m_Cat = static_cast<u8>(slot / Numbers);
                m_Num = static_cast<u8>(slot % Numbers);
                return;
            }
        }
        return;
    }
    // Types do not wrap, unlike the screens within a type.
    if ((direction == 2 && m_Type == 7) || (direction == 3 && m_Type == 0)) {
        return;
    }
    const int type = direction == 2 ? m_Type + 1 : m_Type - 1;
    // If the neighbouring type has no screen the selection stays; types beyond it are not tried.
    for (int slot = 0; slot < Categories * Numbers; ++slot) {
        if (m_pTabDebug[type][slot / Numbers][slot % Numbers] != nullptr) {
            m_Type = static_cast<u8>(type);
            m_Cat = static_cast<u8>(slot / Numbers);
            m_Num = static_cast<u8>(slot % Numbers);
            return;
        }
    }
}

void CDebug::ChgAtt(short column, short row, short count, u8 attribute)
{
    // The screen takes the row first, this method the column.
    CScreen::getInstance().changeColor(row, column, count, attribute);
}

// Opens the window on the first call without select, moves the highlight on further ones, and with
// select applies the choice and closes it.
void CDebug::FavoriteScreen(bool select, bool backwards)
{
    const int n = m_pFavoriteList != nullptr ? m_pFavoriteList->Count() : 0;
    if (!select && !m_bModeAltTab) {
        textattr(0x4F);
        const std::string edge(40, '\xC4');
        auto row = [](int y, const std::string& inner) {
            std::string text = "\xB3" + inner;
            if (text.size() < 41) {
                // Padding to 41 and adding the right border gives 42 columns, the same width as
                // the top and bottom edges.
                text.append(41 - text.size(), ' ');
            }
            text.resize(41);
            text += '\xB3';
            gotoxy(20, y);
            cprintf("%s", text.c_str());
        };
        gotoxy(20, 6);
        cprintf("%s", ("\xDA" + edge + "\xBF").c_str());
        row(7, "   Last Selected Screens                ");
        row(8, "   ---------------------                ");
        char line[64];
        std::snprintf(line, sizeof line, " 0 %s", NameOf(m_Type, m_Cat, m_Num));
        row(9, line);
        row(10, "");
        for (int i = 0; i < 10; ++i) {
            CFavoriteListElem* e = m_pFavoriteList != nullptr ? m_pFavoriteList->GetElemPointer(static_cast<u16>(i)) : nullptr;
            if (e != nullptr) {
                std::snprintf(line, sizeof line, " %1d %s", i, NameOf(e->type, e->category, e->number));
                row(11 + i, line);
            } else {
                row(11 + i, "");
            }
        }
        gotoxy(20, 21);
        cprintf("%s", ("\xC0" + edge + "\xD9").c_str());
        // With two or more favourites the highlight starts on the second, index 1, so opening the
        // window and releasing Alt picks the one used before the latest.
        m_CursorOffset = static_cast<u8>(n == 0 ? 0 : (n == 1 ? 2 : 3));
        ChgAtt(21, static_cast<short>(9 + m_CursorOffset), 40, 0x74);
        m_bModeAltTab = true;
        return;
    }
    if (!select) {
        const int o = m_CursorOffset;
        int next;
        if (!backwards) {
            // With three favourites the offsets run 0, 2, 3, 4 and back to 0; backward they run 0,
            // 4, 3, 2, 0. Offset 1 is skipped because its row is blank.
            next = (n == 0 || o > n) ? 0 : (o == 0 ? 2 : o + 1);
        } else {
            next = o == 0 ? (n == 0 ? 0 : n + 1) : ((o == 1 || o == 2) ? 0 : o - 1);
        }
        // Recolours the two rows in place, so the window text need not be written again.
        ChgAtt(21, static_cast<short>(o + 9), 40, 0x4F);
        ChgAtt(21, static_cast<short>(next + 9), 40, 0x74);
        textattr(0x4F);
        m_CursorOffset = static_cast<u8>(next);
        return;
    }
    // Offset 0 stands for the current screen, so there is nothing to switch to. From 2 on, the
    // offset less 2 is the index in the favourites list.
    if (m_CursorOffset >= 2 && m_pFavoriteList != nullptr) {
        CFavoriteListElem* e = m_pFavoriteList->GetElemPointer(static_cast<u16>(m_CursorOffset - 2));
        if (e != nullptr) {
            const u8 type = e->type;
            const u8 category = e->category;
            const u8 number = e->number;
            m_Type = type;
            m_Cat = category;
            m_Num = number;
            if (CDebug* screen = Screen(type, category, number)) {
                // Moves the chosen screen to the front, so the next opening offers the one before
                // it.
                m_pFavoriteList->AddElem(type, category, number);
                clrscr();
                screen->v_debugScreen(true);
            }
        }
    }
    m_CursorOffset = 0;
    m_bModeAltTab = false;
    // Set for any choice, since the window has to be cleared from the screen even when the
    // selection did not change.
    m_Decor = true;
}

// Draws a box of 65 columns on rows 5 to 22. It is drawn once on opening and stays because
// showDebug() does not draw while m_bShiftF1 is set.
void CDebug::DisplayKeyInfo()
{
    textattr(0x4F);
    auto row = [](int y, const std::string& text) {
        gotoxy(8, y);
        cprintf("%s", text.c_str());
    };
    row(5, "\xDA" + std::string(27, '\xC4') + " Key Menu " + std::string(26, '\xC4') + "\xBF");
    for (int y = 6; y <= 19; ++y) {
        row(y, "\xB3" + std::string(63, ' ') + "\xB3");
    }
    // The border is a literal of its own because a hexadecimal escape takes every hex digit that
    // follows, and the A of "Arrows" is one.
    row(20, "\xB3" "Arrows : Change dbg screen      Ctrl-Alt-M : Dbg screen menu   " "\xB3");
    row(21, "\xB3" "Alt-Tab: Favorite dbg screens   Shift-F1   : Close this window " "\xB3");
    row(22, "\xC0" + std::string(63, '\xC4') + "\xD9");
}
