/*
 * Drives the log menu with key codes and checks the result in the screen cells, the menu's message
 * and the server's thresholds. Two tests use a server without a task, so nothing but the test
 * itself changes its state; the last runs the task and a logging thread while files are deleted
 * and thresholds saved and reloaded. TestRoot is constructed before the server in each test and
 * therefore outlives it.
 */
#include "LogMenuScreen.h"

#include "Screen.h"
#include "SysLogServer.h"
#include "TestRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace LogMenuScreenTestsCases {

namespace {

constexpr short Down = 0x10E, Right = 0x110, Enter = 13, Esc = 27;

// Reads the shared screen as last drawn, so a test calls UpdateLogMenu before it looks at changed
// rows.
std::string Row(int row, int from, int count)
{
    std::string text;
    for (int c = from; c < from + count; ++c) {
        text.push_back(static_cast<char>(CScreen::getInstance().cell(row, c).character));
    }
    return text;
}

TEST(LogMenuScreen, ColumnsCursorAndThresholdPopup)
{
    TestRoot root;
    CSysLogServer server(false);
    CLogMenuScreen menu(server);
    menu.UpdateLogMenu();
    EXPECT_EQ(Row(7, 3, 3), "  0");
    EXPECT_EQ(Row(7, 42, 3), " 64");
    // Eighth row of the right column after scrolling it by 5: channel 76.
    menu.ProcessLogMenuKey(Right);
    for (int i = 0; i < 5; ++i) {
        menu.ProcessLogMenuKey('+');
    }
    for (int i = 0; i < 7; ++i) {
        menu.ProcessLogMenuKey(Down);
    }
    // The right column starts at 64: 64 + 5 scrolled + 7 rows down = 76.
    ASSERT_EQ(menu.CursorChannel(), 76);
    server.SetThreshold(76, 3);
    menu.ProcessLogMenuKey(' ');
    EXPECT_TRUE(menu.PopupOpen());
    EXPECT_EQ(menu.PopupChoice(), 3);
    // One step back from choice 3 gives 2, which Enter stores and closes the popup.
    menu.ProcessLogMenuKey(0x4009); // Shift+Tab
    menu.ProcessLogMenuKey(Enter);
    EXPECT_EQ(server.GetThreshold(76), 2u);
    EXPECT_FALSE(menu.PopupOpen());
    menu.UpdateLogMenu();
    EXPECT_EQ(CScreen::getInstance().cell(14, 71).attribute, 39); // the cursor's threshold

    // The left column scrolls at its bottom and wraps once it cannot.
    menu.ProcessLogMenuKey(Esc);
    // The left column ends at channel 55: these 56 presses finish there, and one more goes back to
    // 0.
    for (int i = 0; i < 17 + 39; ++i) {
        menu.ProcessLogMenuKey(Down);
    }
    EXPECT_EQ(menu.CursorChannel(), 55);
    menu.ProcessLogMenuKey(Down);
    EXPECT_EQ(menu.CursorChannel(), 0);
}

TEST(LogMenuScreen, AllChannelsRestoreAndDisabledLogging)
{
    TestRoot root;
    CSysLogServer server(false);
    CLogMenuScreen menu(server);
    menu.ProcessLogMenuKey(0x102); // F3: choice 1
    menu.ProcessLogMenuKey(Down);
    menu.ProcessLogMenuKey(Down);
    menu.ProcessLogMenuKey(Down); // at most 3 in all-channels mode
    EXPECT_EQ(menu.PopupChoice(), 3);
    menu.ProcessLogMenuKey(Enter);
    EXPECT_EQ(menu.Message(), "Set  OK");
    // Both ends of the left column, 0 and 55, and of the right one, 64 and 277.
    for (unsigned c : {0u, 55u, 64u, 277u}) {
        EXPECT_EQ(server.GetThreshold(c), 3u) << c;
    }
    menu.ProcessLogMenuKey(0x4102); // Shift+F3
    EXPECT_EQ(menu.Message(), "Restore  OK");
    EXPECT_EQ(server.GetThreshold(100), 1u);

    menu.ProcessLogMenuKey('a');
    EXPECT_FALSE(server.IsEnabled());
    // Neither F3 nor a second 'a' brings logging back; 'A' does.
    menu.ProcessLogMenuKey(0x102);
    menu.ProcessLogMenuKey('a');
    menu.UpdateLogMenu();
    EXPECT_EQ(Row(10, 33, 14), "LOGS  DISABLED");
    menu.ProcessLogMenuKey('A');
    EXPECT_TRUE(server.IsEnabled());
}

TEST(LogMenuScreen, DeleteAllAndReloadWhileTheTaskWrites)
{
    TestRoot root;
    CSysLogServer server(true);
    CLogMenuScreen menu(server);
    std::atomic<bool> stop{false};
    // Spreads its lines over channels 65 to 67. The 200 pauses of at least 1 ms stretch the loop
    // beyond 200 ms, so it is meant to be still logging when the deletion starts after 100 ms.
    std::thread writer([&] {
        for (int i = 0; i < 20000 && !stop; ++i) {
            server.mTavrolixSource.LogMessage(65 + static_cast<unsigned>(i % 3), 1, 0, 0, 0, "line %d", i);
            if (i % 100 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The key only asks for confirmation; Enter carries out the deletion.
    menu.ProcessLogMenuKey(0x3051); // Ctrl+Alt+Q
    EXPECT_TRUE(menu.ConfirmDelete());
    EXPECT_EQ(menu.Message(), "Delete all log files?");
    menu.ProcessLogMenuKey(Enter);
    EXPECT_EQ(menu.Message(), "Delete OK");
    menu.ProcessLogMenuKey(0x103); // F4
    EXPECT_EQ(menu.Message(), "Save  OK");
    EXPECT_TRUE(std::filesystem::exists(root.Qrv("logcfg.cfg")));
    menu.ProcessLogMenuKey(0x104); // F5
    EXPECT_EQ(menu.Message(), "Load   OK");
    stop = true;
    // The thread uses the server and the stop flag by reference, so it must end before the server
    // shuts down and both go out of scope.
    writer.join();
    server.Shutdown();
}

} // namespace

}  // namespace LogMenuScreenTestsCases
}  // namespace
