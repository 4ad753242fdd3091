// Text screen on a pseudo-terminal: the bytes of a refresh, batching,
// drawing rules, screen prints, the key queue and the terminal settings.
#include "PtyFixture.h"
#include "Screen.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ScreenTestsCases {

namespace {

// A std::string rather than a plain literal, so the expected byte streams below can be joined with
// +.
const std::string ESC = "\x1b";

// Gives each test a fresh terminal pair with an opened screen on its slave side. The bytes sent by
// opening are taken away in SetUp, so a test's first Take returns what the test itself caused.
class ScreenOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT rather than EXPECT: a fatal failure in SetUp keeps the test body from running on
        // a screen that did not open.
        ASSERT_TRUE(screen.openScreen(pty.slaveName.c_str(), false));
        pty.Take();
    }
    // Closes while the pty member still exists and its drain thread still reads what closing
    // writes.
    void TearDown() override { screen.closeScreen(); }

    // Takes row before column like the drawing calls, whereas GetTextAt wants column first, so the
    // two are swapped here. The limit of 99 leaves the last of the 100 zeroed bytes as terminator.
    std::string Text(int row, int column, int count)
    {
        char buffer[100] = {};
        screen.GetTextAt(static_cast<unsigned>(column), static_cast<unsigned>(row), static_cast<unsigned>(count), buffer, 99);
        return buffer;
    }

    // Declared before the screen because members are destroyed in reverse order: the screen has to
    // go while its terminal still exists.
    Pty pty;
    CScreen screen;
};

// Compares whole byte streams. A refresh is expected to save the cursor, place it at 1;1, send the
// changed cells and restore the cursor.
TEST_F(ScreenOnPty, RefreshSendsOnlyChangedCells)
{
    // The changed cell is 1;1 itself, so the opening position already fits and no second one is
    // expected.
    screen.directOutput(1, 1, 'X');
    EXPECT_EQ(pty.Take(), ESC + "[s" + ESC + "[1;1fX" + ESC + "[u");

    screen.directOutput(1, 1, 'X');
    EXPECT_EQ(pty.Take(), "") << "nothing differs: nothing sent";

    screen.directOutput(5, 10, 'Y', 0x1E);
    // Attribute 0x1E splits into background 1, sent as 44, and foreground 14, sent as 33 with 1
    // for bright. The attribute goes out before the position of the cell.
    EXPECT_EQ(pty.Take(), ESC + "[s" + ESC + "[1;1f" + ESC + "[0m" + ESC + "[44m" + ESC + "[33;1m" + ESC + "[5;10fY" + ESC + "[u");

    // Same attribute side by side: no second attribute or position sequence.
    screen.say(3, 4, "ab", 0x8C);
    // In 0x8C the top bit gives the blink sequence 5m, the other high bits are 0 for background
    // 40, and the low half, 12, gives 31;1.
    EXPECT_EQ(pty.Take(), ESC + "[s" + ESC + "[1;1f" + ESC + "[0m" + ESC + "[40m" + ESC + "[31;1m" + ESC + "[5m" + ESC +
                              "[3;4fab" + ESC + "[u");

    // Column 80 then column 1 of the next row: the next row is placed, since
    // a terminal wider than 80 columns does not wrap there.
    screen.directOutput(2, 80, "cd", 2);
    EXPECT_EQ(pty.Take(), ESC + "[s" + ESC + "[1;1f" + ESC + "[2;80fc" + ESC + "[3;1fd" + ESC + "[u");
}

// Sets the size from the master side; both ends of the pair share it. It does not tell the screen,
// so tests that expect a full redraw call noteTerminalResized afterwards.
void Resize(const Pty& pty, int columns, int rows)
{
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &size), 0);
}

// The terminal's size: drawn at the top left of a larger one, one line asking
// for 80 x 25 in a smaller one, everything again after a resize.
TEST(ScreenTerminalSize, LargerSmallerAndResized)
{
    // asks says whether the request line is expected. One short dimension is enough, as in 80x24,
    // while 0x0, a terminal whose size was not set, counts as large enough.
    struct Case {
        int columns, rows;
        bool asks;
    };
    for (const Case& c : {Case{120, 40, false}, Case{80, 25, false}, Case{60, 20, true}, Case{80, 24, true},
                          Case{0, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        Pty pty;
        // The size has to be set before openScreen, since the first drawing is already checked
        // against it.
        Resize(pty, c.columns, c.rows);
        CScreen screen;
        ASSERT_TRUE(screen.openScreen(pty.slaveName.c_str(), false));
        // Row 25 is the last one, so finding this text shows that the drawing got to the bottom.
        screen.say(25, 1, "bottom row");
        const std::string opened = pty.Take();
        EXPECT_EQ(screen.terminalTooSmall(), c.asks);
        if (c.asks) {
            EXPECT_NE(opened.find("Please make this terminal at least 80x25 (it is " + std::to_string(c.columns) + "x" +
                                  std::to_string(c.rows) + ")."),
                      std::string::npos)
                << opened;
            EXPECT_EQ(opened.find("bottom row"), std::string::npos) << "no cell is drawn";
            // The terminal grows: every cell comes, the drawn text included.
            Resize(pty, 100, 30);
            // The call is static and names no screen; the refresh after it brings out the redraw.
            CScreen::noteTerminalResized();
            screen.refresh();
            const std::string grown = pty.Take();
            EXPECT_FALSE(screen.terminalTooSmall());
            EXPECT_NE(grown.find(ESC + "[2J"), std::string::npos) << "the request line is cleared";
            // Position and text are searched as one string, so the text must follow directly on
            // its placement in row 25.
            EXPECT_NE(grown.find(ESC + "[25;1fbottom"), std::string::npos) << grown.substr(0, 200);
        } else {
            EXPECT_NE(opened.find(ESC + "[25;1fbottom"), std::string::npos);
            EXPECT_EQ(opened.find("Please make"), std::string::npos);
            // Every row is placed: nothing relies on the terminal wrapping.
            for (int row = 1; row <= 25; ++row) {
                EXPECT_NE(opened.find(ESC + "[" + std::to_string(row) + ";1f"), std::string::npos) << row;
            }
            // A resize redraws every cell, even those that did not change.
            CScreen::noteTerminalResized();
            screen.refresh();
            const std::string redrawn = pty.Take();
            EXPECT_NE(redrawn.find(ESC + "[2J"), std::string::npos);
            EXPECT_NE(redrawn.find(ESC + "[25;1fbottom"), std::string::npos);
            // Shrunk below 80 x 25: the request line, and nothing drawn until it grows.
            Resize(pty, 79, 25);
            CScreen::noteTerminalResized();
            // No refresh call is made here: the say alone has to bring out the request line, with
            // its own text held back.
            screen.say(1, 1, "hidden");
            const std::string shrunk = pty.Take();
            EXPECT_TRUE(screen.terminalTooSmall());
            EXPECT_NE(shrunk.find("(it is 79x25)"), std::string::npos) << shrunk;
            EXPECT_EQ(shrunk.find("hidden"), std::string::npos);
        }
        screen.closeScreen();
    }
}

// Keys typed while the terminal is too small to show the console are
// dropped, all but Ctrl+C (the quit); once it is large enough they count
// again. Keys pushed by others (the remote console) are not the terminal's.
TEST(ScreenTerminalSize, KeysTypedUnderTheSizeNoticeAreDropped)
{
    // The code getch reports for the single byte 0x03 that Ctrl+C sends.
    constexpr unsigned CtrlC = 0x2043;
    Pty pty;
    Resize(pty, 60, 20);
    CScreen screen;
    ASSERT_TRUE(screen.openScreen(pty.slaveName.c_str(), false));
    ASSERT_TRUE(screen.terminalTooSmall());
    // Polls with getch(false), which returns 0 when no key is queued. If none comes in time, the
    // result is 0 and the caller's comparison fails instead of hanging.
    auto next = [&] {
        unsigned key = 0;
        EXPECT_TRUE(WaitFor([&] { return (key = screen.getch(false)) != 0; }));
        return key;
    };
    // Ctrl+C comes after the other keys: once it is taken they were read.
    pty.Type("1\x1b[Ax");
    pty.Type("\x03");
    EXPECT_EQ(next(), CtrlC) << "the keys before it were dropped";
    screen.pushKey('r');
    EXPECT_EQ(next(), static_cast<unsigned>('r'));
    // No noteTerminalResized here: the new size has to count for typed keys without it.
    Resize(pty, 80, 25);
    pty.Type("y");
    EXPECT_EQ(next(), static_cast<unsigned>('y'));
    // Nothing may be left over: the keys typed under the notice are gone, not merely held until
    // the terminal grew.
    EXPECT_FALSE(screen.kbHit());
    screen.closeScreen();
}

// While the virtual screen is on, drawing sends nothing; switching it off sends all of it in one
// go.
TEST_F(ScreenOnPty, VirtualScreenBatchesIntoOneRefresh)
{
    screen.virtualScreenOn();
    screen.say(1, 1, "one");
    screen.say(10, 1, "two");
    screen.box(12, 1, 14, 5, 0x0F, false, false);
    EXPECT_EQ(pty.Take(), "");
    screen.virtualScreenOff();
    const std::string out = pty.Take();
    // Each refresh opens with the save-cursor sequence. Found at 0 and not again from 1 on, it
    // proves there was exactly one.
    EXPECT_EQ(out.find(ESC + "[s"), 0u);
    EXPECT_EQ(out.find(ESC + "[s", 1), std::string::npos) << "one refresh";
    EXPECT_NE(out.find("one"), std::string::npos);
    EXPECT_NE(out.find("two"), std::string::npos);
}

// Cells hold code page 437 numbers; the conversion to UTF-8 shows only in the bytes sent. Both
// sides are checked here.
TEST_F(ScreenOnPty, LinesAndBoxesAreSentAsUtf8)
{
    // Arguments run row, column, row, column: row 2, columns 2 to 4, hence three line characters
    // after one placement.
    screen.line(2, 2, 2, 4, 0x0F, false, false);
    EXPECT_EQ(pty.Take(), ESC + "[s" + ESC + "[1;1f" + ESC + "[2;2f\u2500\u2500\u2500" + ESC + "[u");
    screen.line(2, 2, 5, 7, 0x0F, true, false);
    EXPECT_EQ(pty.Take(), "") << "neither horizontal nor vertical";

    // The first flag picks double rules when true, with corners 201, 187, 200 and 188, and single
    // rules when false, with 218 and 217 checked below.
    screen.box(5, 10, 7, 13, 0x0F, true, false);
    pty.Take();
    EXPECT_EQ(screen.shownCell(5, 10).character, 201);
    EXPECT_EQ(screen.shownCell(5, 13).character, 187);
    EXPECT_EQ(screen.shownCell(7, 10).character, 200);
    EXPECT_EQ(screen.shownCell(7, 13).character, 188);
    EXPECT_EQ(screen.shownCell(5, 11).character, 205);
    EXPECT_EQ(screen.shownCell(6, 10).character, 186);
    EXPECT_EQ(screen.shownCell(6, 11).character, ' ');

    screen.box(9, 10, 9, 20, 0x0F, false, false);
    EXPECT_EQ(pty.Take(), "") << "a box of one row draws nothing";
    // Two rows are enough for a box: the top left and bottom right corners land on different rows.
    screen.box(9, 10, 10, 20, 0x0F, false, false);
    pty.Take();
    EXPECT_EQ(screen.shownCell(9, 10).character, 218);
    EXPECT_EQ(screen.shownCell(10, 20).character, 217);
}

// Covers the ends of the range as well as the line characters: 0x00 gives no text, low control
// codes give their graphic signs, and 0xFF gives a no-break space.
TEST(ScreenCodePage, Cp437ToUtf8)
{
    struct {
        unsigned char byte;
        const char* utf8;
    } cases[] = {
        {0x41, "A"}, {0x00, ""}, {0x01, "\u263A"}, {0x1F, "\u25BC"}, {0x7F, "\u2302"}, {0x80, "\u00C7"},
        {0xB3, "\u2502"}, {0xB6, "\u2562"}, {0xB7, "\u2556"}, {0xC4, "\u2500"}, {0xCA, "\u2569"},
        {0xD1, "\u2564"}, {0xDA, "\u250C"}, {0xEC, "\u221E"}, {0xED, "\u03C6"}, {0xFF, "\u00A0"},
    };
    for (const auto& c : cases) {
        // Printed as int so that a failure shows the byte's number and not a raw character.
        EXPECT_EQ(CScreen::cp437toUtf8(c.byte), c.utf8) << int(c.byte);
    }
}

// The cases share one screen and build on each other, since later cursor checks rely on where
// earlier calls left it.
TEST_F(ScreenOnPty, TextRules)
{
    // Columns 78 to 80 take abc, the remaining de wraps to row 6, and the cursor ends behind it in
    // column 3.
    screen.say(5, 78, "abcde");
    EXPECT_EQ(Text(5, 78, 3), "abc");
    EXPECT_EQ(Text(6, 1, 2), "de");
    EXPECT_EQ(screen.cursorRow(), 6);
    EXPECT_EQ(screen.cursorColumn(), 3);

    // A carriage return goes to column 1 of the same row, so c lands there and ab stays.
    screen.say(10, 10, "ab\rc");
    EXPECT_EQ(Text(10, 10, 2), "ab");
    EXPECT_EQ(Text(10, 1, 1), "c");
    EXPECT_EQ(screen.cursorColumn(), 2);

    screen.say(25, 1, "\nx");
    EXPECT_EQ(Text(25, 1, 1), "x");
    // A line feed on the last row goes back to column 1 of that row: what
    // follows reaches the terminal too.
    screen.say(25, 10, "ab\ny");
    EXPECT_EQ(Text(25, 1, 1), "y");
    EXPECT_EQ(Text(25, 10, 2), "ab");

    // A backspace is stored as character 8 like any other; it does not move the cursor.
    screen.say(20, 1, "\bz");
    EXPECT_EQ(screen.cell(20, 1).character, 8);

    // Empty text draws nothing but still moves the cursor, which the out-of-range calls below rely
    // on.
    screen.say(12, 7, "");
    EXPECT_EQ(screen.cursorRow(), 12);
    EXPECT_EQ(screen.cursorColumn(), 7);

    // Row 0 and column 81 lie outside the screen: both calls are ignored as a whole, and the
    // cursor stays in row 12.
    screen.say(0, 5, "no");
    screen.say(5, 81, "no");
    EXPECT_EQ(screen.cursorRow(), 12);

    // Past the last cell the rest is dropped.
    screen.say(25, 79, "123456");
    EXPECT_EQ(Text(25, 79, 2), "12");

    screen.center(15, "");
    EXPECT_EQ(screen.cursorColumn(), 40);
    screen.center(16, std::string(79, 'w').c_str());
    EXPECT_EQ(screen.cell(16, 1).character, 'w');

    // Rows 17 to 19 take 240 of the 254 characters, which leaves 14 for row 20. Column 15 is
    // therefore the first one without a q.
    screen.sayVar(17, 1, "%s", std::string(400, 'q').c_str());
    EXPECT_EQ(screen.cell(20, 14).character, 'q') << "254 characters: rows 17 to 20";
    EXPECT_NE(screen.cell(20, 15).character, 'q');
}

TEST_F(ScreenOnPty, ColoursAndAttributes)
{
    // Ten cells are asked for, but the screen ends after columns 78 to 80; the rest is dropped.
    screen.changeColor(25, 78, 10, 0x2A);
    EXPECT_EQ(screen.cell(25, 78).attribute, 0x2A);
    EXPECT_EQ(screen.cell(25, 80).attribute, 0x2A);
    EXPECT_NE(screen.cell(25, 77).attribute, 0x2A);
    // Of 100 cells, row 1 takes 6 from column 75 on and row 2 takes 80, so 14 remain for row 3.
    screen.changeColor(1, 75, 100, 0x3B);
    EXPECT_EQ(screen.cell(1, 75).attribute, 0x3B);
    EXPECT_EQ(screen.cell(3, 14).attribute, 0x3B);
    EXPECT_NE(screen.cell(3, 15).attribute, 0x3B);
    pty.Take();
    EXPECT_EQ(screen.shownCell(3, 14).attribute, 0x3B) << "rows 1 to 3 refreshed";

    screen.setColor(14, 1);
    EXPECT_EQ(screen.getColor(), 0x1E);
    // Background 8 sets the top bit of the attribute, which is the blink bit, so blinking and
    // background 8 are the same state.
    screen.setColor(7, 8);
    EXPECT_TRUE(screen.isBlinking());
    EXPECT_EQ(screen.getBackgroundColor(), 8);
    screen.setBlinking(false);
    EXPECT_FALSE(screen.isBlinking());
    // Numbers past the usual colours still give a sequence: foreground 20 gives bright white, and
    // background 12 gives 41.
    EXPECT_STREQ(CScreen::attrToEscapeForeColorStr(20), "\x1b[37;1m");
    EXPECT_STREQ(CScreen::attrToEscapeBackColorStr(12), "\x1b[41m");
}

TEST_F(ScreenOnPty, GetTextAtBounds)
{
    screen.say(25, 79, "yz");
    char buffer[11];
    // Filled with a visible letter so that a missing terminator would show up in the string
    // comparisons.
    std::memset(buffer, 'Z', sizeof buffer);
    // Five cells are asked for and two exist before the end of the screen: a short result still
    // counts as success.
    EXPECT_TRUE(screen.GetTextAt(79, 25, 5, buffer, 10));
    EXPECT_STREQ(buffer, "yz");
    EXPECT_FALSE(screen.GetTextAt(1, 26, 5, buffer, 10));
    EXPECT_FALSE(screen.GetTextAt(1, 1, 5, nullptr, 10));
    // A count of 0 is valid and leaves an empty string, unlike a bad row or a null buffer.
    EXPECT_TRUE(screen.GetTextAt(1, 1, 0, buffer, 10));
    EXPECT_STREQ(buffer, "");
}

TEST_F(ScreenOnPty, PrintScreenTakesTheFirstFreeNumber)
{
    const QrvTest::TempFolder root("qrv-screen-");
    ASSERT_FALSE(root.Path().empty());
    // Must be set before printScreen, which is expected to put its files below this root.
    setenv("QRV_ROOT", root.Path().c_str(), 1);
    const std::string dir = root.Path() + "/mnt/APPS/data/log";
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    // Number 0 is taken by a text file alone and number 1 by a binary file alone, so either kind
    // has to block its number. The temporary streams close at the end of each statement.
    std::ofstream(dir + "/PS000000.txt") << "x";
    std::ofstream(dir + "/PS000001.bin") << "x";

    screen.say(1, 1, "\xC4printed");
    screen.printScreen();
    struct stat st {};
    ASSERT_EQ(stat((dir + "/PS000002.bin").c_str(), &st), 0);
    // 80 x 25 is 2000 cells, at two bytes each.
    EXPECT_EQ(st.st_size, 4000);
    std::ifstream text(dir + "/PS000002.txt", std::ios::binary);
    std::stringstream content;
    content << text.rdbuf();
    const std::string t = content.str();
    EXPECT_EQ(t.rfind("\u2500printed", 0), 0u);
    // Each row counts 80 cells plus CR LF, 2050 in all; the line character takes three bytes
    // instead of one, which adds 2.
    EXPECT_EQ(t.size(), 25u * 82u + 2u) << "80 cells a row, one of them three bytes, and CR LF";
    unsetenv("QRV_ROOT");
}

TEST_F(ScreenOnPty, PasteIsBoundedAndCounted)
{
    pty.Type(std::string(300, 'k'));
    // The queue holds 256 keys. Once 44 are counted as dropped, all 300 have been read and the
    // counting below is stable.
    ASSERT_TRUE(WaitFor([&] { return screen.droppedKeys() + 256u >= 300u; }));
    int keys = 0;
    while (screen.getch(false) == 'k') {
        ++keys;
    }
    EXPECT_EQ(keys, 256);
    EXPECT_EQ(screen.droppedKeys(), 44u);
    EXPECT_FALSE(screen.kbHit());
    EXPECT_EQ(screen.getch(false), 0);
}

TEST_F(ScreenOnPty, KeysFromTheTerminalAndFromPushKey)
{
    // The letter, cursor up and F11, the last two as escape sequences that must each become one
    // key.
    pty.Type("a\x1b[A\x1b[23~");
    std::vector<unsigned> keys;
    ASSERT_TRUE(WaitFor([&] {
        // Keys may arrive over several polls, so each try empties the queue into the same list
        // until three are there.
        while (unsigned k = screen.getch(false)) {
            keys.push_back(k);
        }
        return keys.size() >= 3;
    }));
    EXPECT_EQ(keys, (std::vector<unsigned>{'a', 0x010D, 0x4100}));
    screen.pushKey(0x9000);
    EXPECT_EQ(screen.getch(), 0x9000);
}

// A terminal that only stays quiet is no hang-up (its reads time out), one
// whose window closed is: the screen says so, and closing it does not wait.
TEST(ScreenTerminal, AClosedTerminalIsAHangUpAndAQuietOneIsNot)
{
    Pty pty;
    CScreen screen;
    ASSERT_TRUE(screen.openScreen(pty.slaveName.c_str(), false));
    // Receiving one key first proves that the screen is reading before the quiet time starts.
    pty.Type("a");
    ASSERT_TRUE(WaitFor([&] { return screen.getch(false) == 'a'; }));
    // Several read time-outs of the quiet terminal.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    // With a read time-out of half a second, the two seconds of silence span about four of them.
    EXPECT_FALSE(screen.terminalHungUp());
    pty.HangUp();
    EXPECT_TRUE(WaitFor([&] { return screen.terminalHungUp(); }));
    EXPECT_EQ(screen.getch(false), 0);
    const auto start = std::chrono::steady_clock::now();
    screen.closeScreen();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(screen.isScreenOpened());
}

TEST(ScreenTerminal, ClosingRestoresTheSettingsAndReopeningKeepsContents)
{
    Pty pty;
    // Taken before the screen opens, as the reference for what closing must restore.
    const termios before = pty.SlaveSettings();
    CScreen screen;
    // A failed open must leave the object usable: the same screen opens the real terminal next.
    EXPECT_FALSE(screen.openScreen("/nonexistent/tty", false));
    ASSERT_TRUE(screen.openScreen(pty.slaveName.c_str(), false));
    const termios raw = pty.SlaveSettings();
    // Line mode, echo and signal keys are off, so Ctrl+C arrives as a byte instead of raising a
    // signal.
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 0);
    // VTIME counts tenths of a second: with VMIN 0, a read gives up after half a second without
    // input.
    EXPECT_EQ(raw.c_cc[VTIME], 5);

    screen.say(3, 3, "kept");
    // Opened again without closing first; the contents must survive and be sent once more.
    ASSERT_TRUE(screen.openScreen(pty.slaveName.c_str(), false));
    const std::string out = pty.Take();
    EXPECT_NE(out.rfind("kept"), std::string::npos);
    // The last copy of the text has to come after the last clear. The check before it matters,
    // since a text not found would give npos and pass here.
    EXPECT_GT(out.rfind("kept"), out.rfind(ESC + "[2J")) << "cleared, then the contents come back";

    screen.closeScreen();
    EXPECT_FALSE(screen.isScreenOpened());
    // The fixture holds its own slave descriptor, so the settings can still be read after the
    // screen closed its own.
    const termios after = pty.SlaveSettings();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    const std::string closing = pty.Take();
    EXPECT_NE(closing.find(ESC + "[?25h"), std::string::npos);
}

} // namespace

}  // namespace ScreenTestsCases
}  // namespace
