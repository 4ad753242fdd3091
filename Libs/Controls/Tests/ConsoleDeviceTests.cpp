/*
 * Drives CTargetConsole and checks the outcome in the CScreen singleton, which holds the cells,
 * colours, cursor and keyboard queue. The device takes zero-based x and y, whereas the screen is
 * read by one-based row and column. As the screen outlives the single test, tests clear it or
 * empty its keys before relying on its content.
 */
#include "Screen.h"
#include "TargetConsole.h"

#include <gtest/gtest.h>

#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConsoleDeviceTestsCases {

namespace {
// Expects one-based screen positions: text printed after GotoXY(2, 5) is read from row 6, column
// 3.
std::string Row(int row, int column, int count)
{
    std::string s;
    for (int c = column; c < column + count; ++c)
        s += static_cast<char>(CScreen::getInstance().cell(row, c).character);
    return s;
}
// The limit of 400 reads ends the loop even if the queue never runs empty. Taking the base class
// selects its GetEvent() for a CONSOLE_EVENT.
void DrainEvents(CNqzConsole& c)
{
    CONSOLE_EVENT e;
    for (int i = 0; i < 400 && c.GetEvent(&e) == 1; ++i) {
    }
}
} // namespace

TEST(ConsoleDevice, CoordinatesAreZeroBased)
{
    CTargetConsole dev;
    CScreen& s = CScreen::getInstance();
    struct Case {
        unsigned x, y;
        // x is the column and y the row, both shifted by one: (79, 24) is row 25, column 80, the
        // last cell.
        int row, column;
    } cases[] = {{0, 0, 1, 1}, {79, 24, 25, 80}, {10, 3, 4, 11}};
    for (const auto& c : cases) {
        EXPECT_EQ(dev.GotoXY(c.x, c.y), 0);
        EXPECT_EQ(s.cursorRow(), c.row);
        EXPECT_EQ(s.cursorColumn(), c.column);
    }
}

TEST(ConsoleDevice, PrintAndPrintLeft)
{
    CTargetConsole dev;
    dev.ClearScreen(15, 0);
    dev.GotoXY(2, 5);
    // Padded to five cells, so the bar lands in the sixth.
    dev.PrintLeft("abc", 5);
    dev.Print("|");
    EXPECT_EQ(Row(6, 3, 6), "abc  |");
    dev.GotoXY(2, 7);
    dev.PrintLeft("abc", 2);
    dev.Print("|");
    // The blank after the bar shows that the cut "c" was never written.
    EXPECT_EQ(Row(8, 3, 4), "ab| ");

    dev.SetColor(14, 1);
    unsigned f = 0, b = 0;
    dev.GetColor(f, b);
    EXPECT_EQ(f, 14u);
    EXPECT_EQ(b, 1u);
    // After the two colours come row 5, column 2, one row and three columns, all zero-based.
    // Screen columns 3 to 5 of row 6 change, and column 6 keeps the colours of the first clearing.
    dev.ClearScreen(7, 2, 5, 2, 1, 3);
    EXPECT_EQ(Row(6, 3, 6), "     |");
    EXPECT_EQ(CScreen::getInstance().cell(6, 3).attribute, CScreen::color(7, 2));
    EXPECT_EQ(CScreen::getInstance().cell(6, 5).attribute, CScreen::color(7, 2));
    EXPECT_EQ(CScreen::getInstance().cell(6, 6).attribute, CScreen::color(15, 0));
}

TEST(ConsoleDevice, SizeAndBorder)
{
    CTargetConsole dev;
    EXPECT_EQ(dev.SetSize(25, 80), 0);
    EXPECT_EQ(dev.SetSize(24, 80), 1);
    EXPECT_EQ(dev.SetSize(nullptr, 25, 81), 1);
    dev.ClearScreen(15, 0);
    // The answer is 2 and the cells stay blank.
    EXPECT_EQ(dev.DrawBorder(0, 0, 10, REMOTE_BORDER_FOCUS), 2);
    EXPECT_EQ(Row(1, 1, 10), std::string(10, ' '));
}

TEST(ConsoleDevice, EventQueueOrderAndBound)
{
    CTargetConsole dev;
    CScreen& s = CScreen::getInstance();
    // Keys left in the shared screen would otherwise turn up among the simulated ones.
    while (s.popKey() != 0) {
    }
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(dev.SimulateKey(static_cast<short>('a' + (i % 26))));
    // Fifty keys fit, so the 51st is refused, and the oldest is still delivered first.
    EXPECT_FALSE(dev.SimulateKey('Z'));
    TARGET_DEVICE_EVENT e;
    ASSERT_EQ(dev.GetEvent(&e), 1);
    EXPECT_EQ(e.Type_U32, TARGET_DEVICE_EVENT_CONSOLE);
    EXPECT_EQ(e.Console.Key_U16, 'a');
    DrainEvents(dev);
    EXPECT_EQ(dev.GetEvent(&e), 0);
    EXPECT_EQ(e.Type_U32, TARGET_DEVICE_EVENT_NONE);

    // A keyboard key queues behind keys simulated earlier.
    dev.SimulateKey('1');
    dev.SimulateKey('2');
    s.pushKey(0x10D);
    unsigned short got[3] = {};
    for (auto& k : got) {
        ASSERT_EQ(dev.GetEvent(&e), 1);
        k = e.Console.Key_U16;
    }
    EXPECT_EQ(got[0], '1');
    EXPECT_EQ(got[1], '2');
    EXPECT_EQ(got[2], 0x10D);
    EXPECT_EQ(dev.GetEvent(nullptr), 0);
}

TEST(ConsoleDevice, BenchIdsAndLastInstanceDeletesProfiler)
{
    {
        CTargetConsole dev;
        // Installed after construction and inside a scope, so that the destructor of the only
        // device is what deletes it.
        CTargetConsole::S_mpProfiler_O = new CHwqProfiler(17);
        dev.GotoXY(0, 0);
        char buf[8];
        dev.GetTextAt(0, 0, 2, buf, sizeof buf - 1);
        dev.PrintLeft("x", 1);
        dev.SetSize(25, 80);
        STAT_VARIABLE st;
        ASSERT_TRUE(CTargetConsole::GetProfileStats(10, &st));
        EXPECT_EQ(st.Count_U64, 2u) << "GotoXY and GetTextAt share bench 10";
        ASSERT_TRUE(CTargetConsole::GetProfileStats(15, &st));
        EXPECT_EQ(st.Count_U64, 1u);
        for (unsigned id : {9u, 12u}) {
            ASSERT_TRUE(CTargetConsole::GetProfileStats(id, &st));
            EXPECT_EQ(st.Count_U64, 0u) << id;
        }
    }
    // Holds only if no other CTargetConsole is alive at this point.
    EXPECT_EQ(CTargetConsole::S_mpProfiler_O, nullptr);
}

}  // namespace ConsoleDeviceTestsCases
}  // namespace
