// Debug-screen registry and menu, driven by keys typed on a pseudo-terminal
// (keys a VT100 terminal cannot send, Alt-Tab and the release of Alt, are
// pushed as a remote console does).
#include "Debug.h"
#include <Dependencies/ServerHardware.h>
#include "DebugConsole.h"
#include "PtyFixture.h"
#include "Screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DebugMenuTestsCases {

namespace {

// Keys typed on a pseudo-terminal are decoded by CScreen, handed to RouteDebugKey and followed by
// DrawDebugConsole; the tests then check the screen text and CDebug's static state. TestScreen
// plays a registered debug screen that records its keys and counts its draws. CScreen's instance
// and CDebug's members belong to the whole process, so the fixture sets them up before each test
// and takes its screens away afterwards. In a typed code the level is one higher than the
// registered type, while category and number are unchanged: type 0, category 2, number 3 is typed
// as 123.
class TestScreen : public CDebug {
public:
    explicit TestScreen(std::string t) : text(std::move(t)) {}
    void v_key(unsigned short key) override { keys.push_back(key); }
    void v_debugScreen(bool decor) override
    {
        ++draws;
        if (decor) {
            ++fullDraws;
        }
        // Row 5 is cleared first, so that a short text does not keep the end of a longer one drawn
        // there before.
        CScreen::getInstance().clearEndOfLine(5, 1);
        CScreen::getInstance().say(5, 1, text.c_str());
    }
    std::string text;
    std::vector<unsigned short> keys;
    int draws = 0;
    int fullDraws = 0;
};

class DebugMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The title reads the hardware description: from an empty file root.
        ASSERT_FALSE(rootFolder.Path().empty());
        root = rootFolder.Path();
        setenv("QRV_ROOT", root.c_str(), 1);
        ASSERT_TRUE(CScreen::getInstance().openScreen(pty.slaveName.c_str(), false));
        CDebug::m_DebugOn = true;
        // These flags are static and still hold what the previous test left. Together they put the
        // menu at its first step, with no screen shown yet.
        CDebug::m_bModeMenu = CDebug::m_bFirstModeMenu = CDebug::m_bClrToDo = CDebug::m_Decor = true;
        CDebug::m_bTypeChosen = CDebug::m_bCatChosen = CDebug::m_bNivInexistant = false;
        CDebug::m_bLockedKey = CDebug::m_bShiftF1 = CDebug::m_bModeAltTab = false;
        CDebug::m_Type = CDebug::m_Cat = CDebug::m_Num = 0;
    }
    void TearDown() override
    {
        // Destroying the screens takes them out of the static registry and the favourites, here
        // while the terminal is still open.
        screens.clear();
        CDebug::m_DebugOn = false;
        CScreen::getInstance().closeScreen();
        unsetenv("QRV_ROOT");
    }

    // Registers a screen under (type, category, number). The vector holds pointers, so the
    // returned reference stays valid when more screens are added, but not once its own entry is
    // erased. The "SCREEN " prefix is only in the drawn text, not in the registered name, which
    // lets a test tell the screen's own row from the title.
    TestScreen& Add(int type, int cat, int num, const char* name)
    {
        screens.push_back(std::make_unique<TestScreen>(std::string("SCREEN ") + name));
        screens.back()->NewAddDebugScreen(static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(cat),
                                          static_cast<std::uint8_t>(num), name);
        return *screens.back();
    }

    // Types the bytes, routes every key that arrives, then draws.
    void Keys(const std::string& bytes, std::size_t expected)
    {
        // The expected count is in decoded keys, not bytes: an arrow is three bytes and one key.
        // Polling is needed because the bytes reach the screen through the terminal. If too few
        // keys arrive, the assertion leaves only this helper, without drawing, and the test goes
        // on.
        pty.Type(bytes);
        std::size_t routed = 0;
        ASSERT_TRUE(WaitFor([&] {
            while (unsigned short k = CScreen::getInstance().getch(false)) {
                RouteDebugKey(k);
                ++routed;
            }
            return routed >= expected;
        }));
        DrawDebugConsole();
    }
    // Enters at the routing step, past the terminal and its decoder, and draws as Keys does.
    void Push(unsigned short key)
    {
        RouteDebugKey(key);
        DrawDebugConsole();
    }
    std::string Line(int row)
    {
        // One zeroed byte more than the 80 columns read ends the string. Trailing blanks are cut
        // and leading ones kept, so a blank row compares equal to "".
        char buffer[81] = {};
        CScreen::getInstance().GetTextAt(1, static_cast<unsigned>(row), 80, buffer, 80);
        std::string s = buffer;
        while (!s.empty() && s.back() == ' ') {
            s.pop_back();
        }
        return s;
    }

    // Members are destroyed in reverse order: the screens go first and the folder last.
    QrvTest::TempFolder rootFolder{"qrv-menu-"};
    Pty pty;
    std::string root;
    std::vector<std::unique_ptr<TestScreen>> screens;
};

TEST_F(DebugMenu, TitleAndLevels)
{
    DrawDebugConsole();
    const std::string compiler =
#if defined(__clang__)
        "clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__);
#else
        "gcc " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__);
#endif
    const std::string title = Line(1);
    EXPECT_EQ(title.find("DEBUG SCREENS - MENU (v"), 17u) << title;
    EXPECT_NE(title.find(" hw" + Qrv::Tavrolix::Hardware::ServerHardware().Revision() + " "), std::string::npos) << title;
    // The extra 1 is for the closing bracket that ends the title.
    EXPECT_EQ(title.substr(title.size() - compiler.size() - 1), compiler + ")") << title;
    EXPECT_EQ(Line(3), "Select level :");
    EXPECT_EQ(Line(5), "1 : Microcode");
    EXPECT_EQ(Line(12), "8 : Gigabit Ethernet");
    EXPECT_EQ(Line(25), "Hit BACKSPACE to return one level backward");
}

TEST_F(DebugMenu, LevelCategoryScreenAndMissingScreen)
{
    TestScreen& s = Add(0, 2, 3, "Codec state");
    Keys("9", 1);
    EXPECT_EQ(Line(3), "Select level :") << "9 does nothing at the level step";
    Keys("1", 1);
    EXPECT_EQ(Line(3), "Level selected  : 1 - Microcode");
    // Each list has its own first row: category 1 is on row 8, and screen 3 of the next step on
    // row 12.
    EXPECT_EQ(Line(9), "2   AVCore");
    EXPECT_EQ(Line(8), "1   HAL");
    Keys("2", 1);
    EXPECT_EQ(Line(5), "Category selected : 2 - AVCore");
    EXPECT_EQ(Line(12), "3   Codec state");
    // Nothing is registered as 125, so the menu drops the level and category already chosen and
    // starts over, with the message on row 24.
    Keys("5", 1);
    EXPECT_EQ(Line(3), "Select level :");
    EXPECT_EQ(Line(24), "This debug screen does not exist. Please enter a new code");

    // Escape cannot leave the menu before a screen was shown.
    Keys("\x1b", 1);
    EXPECT_TRUE(CDebug::m_bModeMenu);

    // Backspace goes one step back.
    Keys("1", 1);
    // Letters go on after 9, so "a" chooses category 10, shown as A.
    Keys("a", 1);
    EXPECT_EQ(Line(5), "Category selected : A - #");
    Keys("\x7f", 1);
    EXPECT_EQ(Line(5), "Select category :");
    Keys("2" "3", 2);
    EXPECT_FALSE(CDebug::m_bModeMenu);
    EXPECT_GE(s.fullDraws, 1);
    EXPECT_EQ(Line(5), "SCREEN Codec state");
    // The title shows the code as it is typed, with the level one above the type.
    EXPECT_EQ(Line(1).substr(0, 6), "   123");
    EXPECT_NE(Line(1).find("Codec state"), std::string::npos);

    // Other keys go to the screen; Backspace reopens the menu at the screen step.
    Keys("x", 1);
    EXPECT_EQ(s.keys, (std::vector<unsigned short>{'x'}));
    Keys("\x7f", 1);
    EXPECT_TRUE(CDebug::m_bModeMenu);
    EXPECT_EQ(Line(7), "Select screen     :");
    Keys("\x1b", 1);
    EXPECT_FALSE(CDebug::m_bModeMenu) << "Escape leaves once a screen was shown";

    // The menu key of the host enters the menu again (where it was left).
    Keys("\x1b\r", 1);
    EXPECT_TRUE(CDebug::m_bModeMenu);
    EXPECT_EQ(Line(7), "Select screen     :");

    // Escape out of a half-typed code: the level and category typed are the
    // current screen's, its number the one shown before; the menu opens at
    // that level and category again.
    Add(0, 4, 3, "Preload engine");
    // Level 1 and category 2 are still chosen in the menu, so this one digit completes 123.
    Keys("3", 1);
    EXPECT_EQ(Line(5), "SCREEN Codec state");
    Keys("\x1b\r", 1);
    EXPECT_EQ(Line(3), "Select level :") << "a code chosen through all three steps starts at the levels";
    Keys("1" "4", 2);
    Keys("\x1b", 1);
    EXPECT_FALSE(CDebug::m_bModeMenu);
    // The number 3 is left over from 123, so typing 1 and 4 and then Escape gives 143, the screen
    // added above.
    EXPECT_EQ(Line(1).substr(0, 6), "   143");
    EXPECT_EQ(Line(5), "SCREEN Preload engine");
    Keys("\x1b\r", 1);
    EXPECT_EQ(Line(5), "Category selected : 4 - AVCore (bis)");
}

TEST_F(DebugMenu, NavigationAndKeyLockAndHelp)
{
    TestScreen& a = Add(1, 0, 0, "A");
    TestScreen& b = Add(1, 4, 7, "B");
    Add(2, 1, 1, "C");
    CDebug::SetDebugScreen(1, 0, 0);
    // Shows the screen directly, without typing a code into the menu.
    CDebug::m_bModeMenu = CDebug::m_bFirstModeMenu = false;
    // Right goes to the next registered screen of the same type, passing over the empty codes
    // between (1, 0, 0) and (1, 4, 7).
    Keys("\x1b[C", 1);
    EXPECT_EQ(CDebug::m_Num, 7);
    EXPECT_EQ(Line(5), "SCREEN B");
    Keys("\x1b[C", 1);
    EXPECT_EQ(CDebug::m_Cat, 0) << "wraps to the first screen of the type";
    Keys("\x1b[D", 1);
    EXPECT_EQ(CDebug::m_Cat, 4);
    Keys("\x1b[A", 1);
    EXPECT_EQ(CDebug::m_Type, 2);
    Keys("\x1b[A", 1);
    EXPECT_EQ(CDebug::m_Type, 2) << "no screen on the level above: stays";
    Keys("\x1b[B", 1);
    EXPECT_EQ(CDebug::m_Type, 1);

    // Ctrl-L locks: Right goes to the screen.
    CDebug::SetDebugScreen(1, 0, 0);
    Keys("\x0c\x1b[C", 2);
    // The locked screen gets the key code of Right itself, and the current screen stays the same.
    EXPECT_EQ(a.keys, (std::vector<unsigned short>{0x0110}));
    EXPECT_NE(Line(1).find("key locked"), std::string::npos);
    Keys("\x0c\x1b[C", 2);
    EXPECT_EQ(CDebug::m_Num, 7) << "unlocked: Right navigates";
    EXPECT_TRUE(b.keys.empty());

    // Shift-F1: every key but Shift-F1 is ignored while the window is shown.
    Keys("\x1b[23~", 1);
    EXPECT_NE(Line(20).find("Ctrl-Alt-M : Dbg screen menu"), std::string::npos);
    Keys("\x1b[Cq", 2);
    EXPECT_EQ(CDebug::m_Num, 7);
    EXPECT_TRUE(b.keys.empty());
    const int full = b.fullDraws;
    // A different sequence from the one that opened the window, but both decode to Shift-F1.
    Keys("\x1b[1;2P", 1);
    EXPECT_FALSE(CDebug::m_bShiftF1);
    EXPECT_EQ(b.fullDraws, full + 1) << "closing the window redraws the screen completely";
}

TEST_F(DebugMenu, SwitchingScreensClearsWhatThePreviousOneDrew)
{
    Add(1, 0, 0, "A");
    Add(1, 4, 7, "B");
    CDebug::SetDebugScreen(1, 0, 0);
    CDebug::m_bModeMenu = CDebug::m_bFirstModeMenu = false;
    DrawDebugConsole();
    // What screen A drew besides its own line (a frame, a window).
    CScreen::getInstance().say(12, 10, "frame of A");
    DrawDebugConsole();
    // The text was written at column 10, hence the nine blanks before it.
    EXPECT_EQ(Line(12), "         frame of A") << "a redraw of the same screen keeps it";
    Keys("\x1b[C", 1);
    EXPECT_EQ(Line(5), "SCREEN B");
    EXPECT_EQ(Line(12), "") << "the arrow cleared screen A";
    // The key window closed: what it drew goes.
    Keys("\x1b[23~", 1);
    EXPECT_NE(Line(20).find("Ctrl-Alt-M"), std::string::npos);
    Keys("\x1b[1;2P", 1);
    EXPECT_EQ(Line(20), "");
    EXPECT_EQ(Line(5), "SCREEN B");
}

TEST_F(DebugMenu, FavouritesAndAltTab)
{
    for (int i = 0; i < 11; ++i) {
        Add(2, 0, i, ("S" + std::to_string(i)).c_str());
    }
    for (int i = 0; i < 11; ++i) {
        CDebug::SetMenuOn();
        // Type 2 is typed as 3; the eleventh screen, number 10, is typed as "a".
        char code[] = {'3', '0', static_cast<char>(i < 10 ? '0' + i : 'a'), 0};
        Keys(code, 3);
    }
    ASSERT_NE(CDebug::m_pFavoriteList, nullptr);
    // The list holds ten entries, newest first: eleven choices leave number 10 at the front and
    // number 1 at the end, and number 0 is gone.
    EXPECT_EQ(CDebug::m_pFavoriteList->Count(), 10);
    EXPECT_EQ(CDebug::m_pFavoriteList->GetElemPointer(0)->number, 10);
    EXPECT_EQ(CDebug::m_pFavoriteList->GetElemPointer(9)->number, 1) << "the oldest dropped";

    Push(CDebug::KeyAltTab);
    EXPECT_EQ(Line(7).substr(19, 25), "\xB3   Last Selected Screens");
    EXPECT_EQ(CScreen::getInstance().shownCell(12, 21).attribute, 0x74) << "the screen used before";
    Push(CDebug::KeyAltTab);
    EXPECT_EQ(CScreen::getInstance().shownCell(13, 21).attribute, 0x74);
    Push(CDebug::KeyShiftAltTab);
    EXPECT_EQ(CScreen::getInstance().shownCell(12, 21).attribute, 0x74);
    Push(CDebug::KeyAltReleased);
    EXPECT_FALSE(CDebug::m_bModeAltTab);
    // Two steps forward and one back end on row 12, the entry after the current screen, number 9.
    // Releasing Alt switches to it and moves it to the front.
    EXPECT_EQ(CDebug::m_Num, 9);
    EXPECT_EQ(CDebug::m_pFavoriteList->GetElemPointer(0)->number, 9);

    // Highlight walk with three entries: rows 12, 13, 9, 11; releasing on 9 only closes.
    screens.clear();
    // All screens are destroyed here and the list pointer is null. In the registry test one
    // registered screen remains, and the emptied list stays with a count of 0.
    EXPECT_EQ(CDebug::m_pFavoriteList, nullptr);
    Add(2, 0, 0, "X");
    Add(2, 0, 1, "Y");
    Add(2, 0, 2, "Z");
    for (const char* code : {"300", "301", "302"}) {
        CDebug::SetMenuOn();
        Keys(code, 3);
    }
    Push(CDebug::KeyAltTab);
    // The offset counts from row 9: 3 is row 12. With three entries the walk goes 3, 4, 0, 2 and
    // passes over 1.
    EXPECT_EQ(CDebug::m_CursorOffset, 3);
    Push(CDebug::KeyAltTab);
    EXPECT_EQ(CDebug::m_CursorOffset, 4);
    Push(CDebug::KeyAltTab);
    EXPECT_EQ(CDebug::m_CursorOffset, 0);
    Push(CDebug::KeyAltTab);
    EXPECT_EQ(CDebug::m_CursorOffset, 2);
    // Steps back from offset 2 to 0, which is row 9.
    Push(CDebug::KeyShiftAltTab);
    Push(CDebug::KeyAltReleased);
    EXPECT_EQ(CDebug::m_Num, 2) << "row 9 is the current screen";
}

TEST_F(DebugMenu, RegistryRulesAndDestroyedScreens)
{
    TestScreen& first = Add(4, 1, 2, "First");
    Add(4, 1, 2, "Second");
    // The first screen to take a code keeps it; the second is neither stored nor counted.
    EXPECT_EQ(CDebug::Screen(4, 1, 2), &first);
    EXPECT_EQ(CDebug::m_NbOccurence[4], 1);
    Add(4, 1, 3, "0123456789012345678901234567890123456789");
    // The 40-character name is cut to its first 37.
    EXPECT_EQ(std::string(CDebug::m_ScreenName[4][1][3]), "0123456789012345678901234567890123456");
    Add(9, 0, 0, "out of range");
    EXPECT_EQ(CDebug::m_NbOccurence[4], 2);

    // Choose the screen, then destroy it while it is current and a favourite.
    CDebug::SetMenuOn();
    Keys("512", 3);
    EXPECT_EQ(CDebug::m_pFavoriteList->Count(), 1);
    // Destroys the object that "first" refers to, so the reference must not be used below.
    // "Second" moves to index 0 of the vector but does not inherit the freed code.
    screens.erase(screens.begin());
    EXPECT_EQ(CDebug::Screen(4, 1, 2), nullptr);
    EXPECT_EQ(CDebug::m_NbOccurence[4], 1);
    EXPECT_STREQ(CDebug::m_ScreenName[4][1][2], "#");
    EXPECT_EQ(CDebug::m_pFavoriteList->Count(), 0);
    // Navigation and drawing never reach it.
    DrawDebugConsole();
    // Right has to find its way from a code that no longer has a screen; number 3 is the only one
    // left on this type.
    Keys("\x1b[C", 1);
    EXPECT_EQ(CDebug::m_Num, 3);
    Keys("z", 1);
    // After the erase, index 1 is the screen with the long name, registered as (4, 1, 3).
    EXPECT_EQ(screens[1]->keys, (std::vector<unsigned short>{'z'}));
}

} // namespace

}  // namespace DebugMenuTestsCases
}  // namespace
