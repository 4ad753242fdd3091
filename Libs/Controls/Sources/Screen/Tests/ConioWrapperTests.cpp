// Conio functions and the screen wrappers over the process's screen:
// (column, row) positions, attributes, the cprintf bound, formatted writes
// and framed boxes.
#include "Conio.h"
#include "Screen.h"
#include "ScreenWrappers.h"

#include <gtest/gtest.h>

#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConioWrapperTestsCases {

namespace Scr = Qrv::Tavrolix::Screen;
using Qrv::Tavrolix::SafeFormatArguments;
using Qrv::Tavrolix::Terminal::DisplayBox;
using Qrv::Tavrolix::Terminal::SingleFramePattern;

namespace {

// These tests drive the process-wide CScreen through the conio functions, the Scr wrappers and
// DisplayBox, and read the result back from its cells. The three share one cursor, one attribute
// and one cell buffer, so a position or colour set through one is checked through another. The
// fixture resets contents and attribute before each of its tests, since the singleton outlives
// them. The placement test at the end only builds boxes and reads their geometry.
CScreen& S() { return CScreen::getInstance(); }

// Takes (row, column), the reverse of gotoxy, and returns one byte per cell, so frame characters
// compare as bytes such as 0xDA.
std::string Row(int row, int column, int count)
{
    std::string text;
    for (int c = column; c < column + count; ++c) {
        text.push_back(static_cast<char>(S().cell(row, c).character));
    }
    return text;
}

class Conio : public ::testing::Test {
protected:
    void SetUp() override
    {
        textattr(0x0F);
        clrscr();
    }
};

TEST_F(Conio, CoordinatesAreColumnThenRow)
{
    // The cases run in order, because a refused position leaves the cursor where the case before
    // put it: columns 0 and 81 keep (10, 5), row 26 keeps (1, 1). Column 257 counts as 1, its
    // value modulo 256.
    struct {
        int x, y;
        int column, row;
    } cases[] = {
        {10, 5, 10, 5}, {0, 5, 10, 5}, {81, 5, 10, 5}, {80, 25, 80, 25}, {257, 1, 1, 1}, {5, 26, 1, 1},
    };
    for (const auto& c : cases) {
        gotoxy(c.x, c.y);
        EXPECT_EQ(wherex(), c.column) << c.x << "," << c.y;
        EXPECT_EQ(wherey(), c.row) << c.x << "," << c.y;
    }
    // CScreen takes (row, column).
    S().gotoYX(7, 30);
    EXPECT_EQ(wherex(), 30);
    EXPECT_EQ(wherey(), 7);
    Scr::SetCursorPosition(12, 3);
    EXPECT_EQ(Scr::GetCursorLeft(), 12);
    EXPECT_EQ(Scr::GetCursorTop(), 3);
    Scr::SetCursorPosition(0, 5);
    EXPECT_EQ(Scr::GetCursorLeft(), 12);
}

TEST_F(Conio, Attributes)
{
    // Background times 16 plus foreground: 1 and 14 give 0x1E.
    EXPECT_EQ(textattr(1, 14), 0x1E);
    EXPECT_EQ(textattr(8, 7), 0x87);
    textattr(0x1F);
    textcolor(14);
    EXPECT_EQ(S().getColor(), 0x1E);
    EXPECT_EQ(textback(4), 0x4E);
    // Blinking adds 8 to the background: Blue 1 becomes 9, hence 0x9E, and GetBackgroundColor
    // returns that 9, not Blue.
    Scr::SetColor(Scr::Color::Blue, Scr::Color::Yellow, true);
    EXPECT_EQ(S().getColor(), 0x9E);
    EXPECT_EQ(Scr::GetBackgroundColor(), static_cast<Scr::Color>(9));
}

TEST_F(Conio, CprintfBoundAndCursor)
{
    gotoxy(1, 1);
    // The result is the full formatted length, not the number of characters that reach the screen.
    EXPECT_EQ(cprintf("%s", std::string(5000, 'c').c_str()), 5000);
    // 4,095 characters fill the 2,000 cells; the rest is dropped at the end.
    EXPECT_EQ(Row(25, 80, 1), "c");
    gotoxy(3, 4);
    cprintf("ab");
    cprintf("cd\nef");
    EXPECT_EQ(Row(4, 3, 4), "abcd");
    EXPECT_EQ(Row(5, 1, 2), "ef");
    EXPECT_EQ(wherex(), 3);
    EXPECT_EQ(wherey(), 5);
    EXPECT_EQ(kbhit(), 0);
}

TEST_F(Conio, WriteWithPlaceholders)
{
    Scr::SetCursorPosition(1, 2);
    Scr::Write("{0,5}|{1:d3}/{2}|{3}", 42u, 7, "txt", 9);
    EXPECT_EQ(Row(2, 1, 16), "   42|007/txt|9 ");
    Scr::SetCursorPosition(1, 3);
    // A placeholder without a matching argument gives no text.
    Scr::Write("a{5}b", 1);
    EXPECT_EQ(Row(3, 1, 3), "ab ");
    Scr::SetCursorPosition(1, 4);
    Scr::Write("-{0,3:d3}.{1,3:d3}.{2,3:d3}.{3,3:d3}", static_cast<unsigned char>(169),
               static_cast<unsigned char>(254), static_cast<unsigned char>(0), static_cast<unsigned char>(12));
    EXPECT_EQ(Row(4, 1, 16), "-169.254.000.012");
}

TEST_F(Conio, DisplayBoxFraming)
{
    // Width 10 leaves 8 cells inside the frame. "abc" has 5 to spare, 2 before and 3 after; the
    // 12-character text is cut to its first 8.
    DisplayBox box(5, 3, 10);
    box.pattern = SingleFramePattern();
    box.FirstLine();
    box.CenteredText("abc");
    box.LeftAlignedText("twelve chars");
    box.CenteredText("twelve chars");
    box.Line();
    box.DoubleLine();
    box.LastLine();
    EXPECT_EQ(Row(3, 5, 10), "\xDA" + std::string(8, '\xC4') + "\xBF");
    EXPECT_EQ(Row(4, 5, 10), "\xB3  abc   \xB3");
    EXPECT_EQ(Row(5, 5, 10), "\xB3twelve c\xB3");
    EXPECT_EQ(Row(6, 5, 10), "\xB3twelve c\xB3");
    EXPECT_EQ(Row(7, 5, 10), "\xC3" + std::string(8, '\xC4') + "\xB4");
    EXPECT_EQ(Row(8, 5, 10), "\xC6" + std::string(8, '\xCD') + "\xB5");
    EXPECT_EQ(Row(9, 5, 10), "\xC0" + std::string(8, '\xC4') + "\xD9");
    EXPECT_TRUE(box.Closed());
    const int row = box.Row();
    box.CenteredText("x");
    box.FirstLine();
    EXPECT_EQ(box.Row(), row) << "a closed box draws nothing";

    DisplayBox wild(1, 12, 12);
    wild.pattern = SingleFramePattern();
    // The outermost markers become the corners and the others the line; the blanks around "Log"
    // stay.
    wild.FirstLine("**  Log  ***", '*');
    EXPECT_EQ(Row(12, 1, 12), "\xDA\xC4  Log  \xC4\xC4\xBF");
    wild.LeftAlignedText("{0} - {1}", SafeFormatArguments(3, "x"));
    // The literal is split so that the 3 is not read as part of the hex escape.
    EXPECT_EQ(Row(13, 1, 12), "\xB3" "3 - x     \xB3");

    DisplayBox hollow(20, 15, 6);
    hollow.pattern = SingleFramePattern();
    S().say(16, 22, "in");
    // Only the frame is drawn: text already inside, at columns 22 and 23, survives.
    hollow.Hollow(3);
    EXPECT_EQ(Row(16, 20, 6), "\xB3 in \xB3");
    DisplayBox two(40, 15, 6);
    two.pattern = SingleFramePattern();
    two.Hollow(2);
    // Row is the next row to draw: 15 + 2.
    EXPECT_EQ(two.Row(), 17);
    two.Reset(40, 18, 6);
    two.Fill(0);
    EXPECT_EQ(two.Row(), 18);
}

TEST(DisplayBoxPlacement, ConstructorRules)
{
    // Negative positions become 0 and a width of 1 becomes 50.
    DisplayBox a(-5, -1, 1);
    EXPECT_EQ(a.Left(), 0);
    EXPECT_EQ(a.Row(), 0);
    EXPECT_EQ(a.Width(), 50);
    DisplayBox b(90, 3, 20);
    // Moved left to fit: 80 - 20 = 60.
    EXPECT_EQ(b.Left(), 60);
}

} // namespace

}  // namespace ConioWrapperTestsCases
}  // namespace
