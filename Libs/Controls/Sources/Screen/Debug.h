#pragma once
// Debug screens: the base class of every module's text debug screen and,
// through its statics, the registry of all of them with the menu (level,
// category, screen), the title row, arrow-key navigation, the Alt-Tab list
// of recent screens, the key lock and the key-information window.
//
// The host drives it from one thread: it sets m_DebugOn, passes keys to
// MenuKey while m_bModeMenu is set and to key otherwise, calls SetMenuOn on
// its menu key, and calls MenuScreen or showDebug periodically.
#include <cstdint>

class CFavoriteListElem {
public:
    std::uint8_t type = 0;
    std::uint8_t category = 0;
    std::uint8_t number = 0;
    CFavoriteListElem* next = nullptr;
};

// The ten most recently chosen screens, the most recent first.
class CFavoriteList {
public:
    static constexpr int Capacity = 10;

    CFavoriteList();
    ~CFavoriteList();
    CFavoriteList(const CFavoriteList&) = delete;
    CFavoriteList& operator=(const CFavoriteList&) = delete;

    void AddElem(std::uint8_t type, std::uint8_t category, std::uint8_t number);
    // Entry index (0 the most recent); null when there is none.
    CFavoriteListElem* GetElemPointer(std::uint16_t index);
    // Forgets the entry of a slot that no longer holds a screen.
    void RemoveElem(std::uint8_t type, std::uint8_t category, std::uint8_t number);
    std::uint8_t Count() const { return count; }

private:
    std::uint8_t count = 0;
    CFavoriteListElem* head = nullptr;
    CFavoriteListElem* elements[Capacity];
};

class CDebug {
public:
    using u8 = std::uint8_t;
    using u16 = std::uint16_t;

    static constexpr int Types = 9;
    static constexpr int Categories = 16;
    static constexpr int Numbers = 16;
    static constexpr int NameSize = 38;

    // Key codes the registry acts on.
    static constexpr u16 KeyShiftF1 = 0x4100;
    static constexpr u16 KeyCtrlL = 0x204C;
    static constexpr u16 KeyAltTab = 0x1009;
    static constexpr u16 KeyShiftAltTab = 0x5009;
    static constexpr u16 KeyAltReleased = 0x9000;
    // The host's menu key, which the key-information window names Ctrl-Alt-M.
    static constexpr u16 KeyMenu = 0x304D;

    CDebug();
    CDebug(const CDebug& other);
    CDebug& operator=(const CDebug&) = delete;
    // Frees every slot this screen holds, so nothing can reach it afterwards.
    virtual ~CDebug();

    virtual void v_key(unsigned short key) = 0;
    virtual void v_debugScreen(bool decor) = 0;

    void NewAddDebugScreen(u8 type, u8 category, u8 number, const char* name);
    static void RenameDebugScreen(u8 type, u8 category, u8 number, const char* name);
    static void DeleteDebugScreen(u8 type, u8 category, u8 number);
    static void SetDebugScreen(u8 type, u8 category, u8 number);
    static void SetMenuOn();
    static void showDebug();
    static void MenuScreen();
    static void key(u16 key);
    static void MenuKey(u16 key);
    static void ProcessMenuNumber(u8 digit);
    static void NavigScreen(int direction);
    static void FavoriteScreen(bool select, bool backwards);
    static void DisplayTitle();
    static void DisplayKeyInfo();
    static void InitNames();
    static void ChgAtt(short column, short row, short count, u8 attribute);
    static void setKeyInfo(u8, u8, u8, const char*, const char*) {}

    // Registered screen of a slot, or null.
    static CDebug* Screen(u8 type, u8 category, u8 number);

    bool m_bShowTitle = true;

    static CDebug* m_pTabDebug[Types][Categories][Numbers];
    static char m_ScreenName[Types][Categories][Numbers][NameSize];
    static char m_TypeName[Types][NameSize];
    static char m_CatName[Types][Categories][NameSize];
    static u8 m_NbOccurence[Types];
    static CFavoriteList* m_pFavoriteList;
    static int m_DebugNbInstance;
    static u8 m_Type;
    static u8 m_Cat;
    static u8 m_Num;
    static bool m_DebugOn;
    static bool m_bModeMenu;
    static bool m_bFirstModeMenu;
    static bool m_bClrToDo;
    static bool m_Decor;
    static bool m_bTypeChosen;
    static bool m_bCatChosen;
    static bool m_bNivInexistant;
    static bool m_bLockedKey;
    static bool m_bShiftF1;
    static bool m_bModeAltTab;
    static u8 m_CursorOffset;

private:
    static void Construct();
    static bool Registered(u8 type, u8 category, u8 number);
    static const char* NameOf(u8 type, u8 category, u8 number);
};
