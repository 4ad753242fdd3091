// The screen base: command line, drawing by id, periodic work, the table of
// screens and its slots, the bounded block reader.
#include "ScreenTestSupport.h"

#include <Debug.h>

#include <memory>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ScreenBaseTestsCases {

using namespace MicrocodeDebugTest;

namespace {
// Stores what the base class passes to its virtual methods, so a test can compare whole sequences
// of refreshes, keys and commands afterwards.
class RecordingScreen : public CUCodeDebugScreen {
public:
    explicit RecordingScreen(UCODE_DEBUG_SCREEN_ID id) : CUCodeDebugScreen(id) {}
    void V_Refresh(int full) override { refreshes.push_back(full); }
    void V_Key(unsigned key) override { keys.push_back(key); }
    // The text is copied into a string, so the record stays valid whatever the base class does
    // with its buffer later.
    void V_Command(char* line) override { commands.emplace_back(line); }
    std::vector<int> refreshes;
    std::vector<unsigned> keys;
    std::vector<std::string> commands;
};

// Overrides just the refresh and key methods, with empty bodies; commands and periodic work fall
// through to the base class's own versions.
class PlainScreen : public CUCodeDebugScreen {
public:
    explicit PlainScreen(UCODE_DEBUG_SCREEN_ID id) : CUCodeDebugScreen(id) {}
    void V_Refresh(int) override {}
    void V_Key(unsigned) override {}
};

class ScreenBase : public ScreenFixture {
protected:
    // The key lock is static and outlives the screen of a test that ends with its command line
    // open, so it is reset here before the next test runs.
    void TearDown() override
    {
        CDebug::m_bLockedKey = false;
        ScreenFixture::TearDown();
    }
};

constexpr unsigned ShiftEnter = 0x400D, Backspace = 8, PgUp = 274;
} // namespace

TEST_F(ScreenBase, CommandLineEditing)
{
    struct Case {
        const char* name;
        std::vector<unsigned> keys;
        std::vector<std::string> commands;
        std::vector<unsigned> screenKeys;
    };
    // One character more than the 80 that the command line keeps.
    std::vector<unsigned> eightyOne(81, 'x');
    std::vector<unsigned> typed81 = {ShiftEnter};
    typed81.insert(typed81.end(), eightyOne.begin(), eightyOne.end());
    typed81.push_back(ShiftEnter);
    // Between two Shift+Enter keys the typed keys edit the line and must not reach V_Key; the
    // second Shift+Enter delivers the text to V_Command, even when it is empty.
    const Case cases[] = {
        {"backspace removes the last character", {ShiftEnter, 'a', 'b', 'c', Backspace, ShiftEnter}, {"ab"}, {}},
        {"twice in a row gives an empty text", {ShiftEnter, ShiftEnter}, {""}, {}},
        {"page up does nothing while open", {ShiftEnter, PgUp, 'z', ShiftEnter}, {"z"}, {}},
        {"keys reach the screen while closed", {PgUp, 'q'}, {}, {PgUp, 'q'}},
        {"81 characters keep the first 80", typed81, {std::string(80, 'x')}, {}},
        {"backspace on an empty line", {ShiftEnter, Backspace, ShiftEnter}, {""}, {}},
        {"characters outside 32-126 are dropped", {ShiftEnter, 'a', 31, 127, 'b', ShiftEnter}, {"ab"}, {}},
    };
    for (const Case& c : cases) {
        // A new screen for each case, so no text or recorded call carries over to the next one.
        RecordingScreen screen(5);
        for (unsigned k : c.keys)
            screen.Key(k);
        EXPECT_EQ(screen.commands, c.commands) << c.name;
        EXPECT_EQ(screen.keys, c.screenKeys) << c.name;
        EXPECT_FALSE(screen.CommandLineOpen()) << c.name;
        // Closing the line must also release the lock on the menu keys that opening it had set.
        EXPECT_FALSE(CDebug::m_bLockedKey) << c.name;
    }
}

TEST_F(ScreenBase, OpenCommandLineLocksTheMenuKeysAndShowsItsText)
{
    RecordingScreen screen(5);
    Keys(screen, {ShiftEnter, 'g', 'o'});
    EXPECT_TRUE(screen.CommandLineOpen());
    EXPECT_TRUE(CDebug::m_bLockedKey);
    char text[80];
    screen.GetInputBuffer(text, sizeof text);
    EXPECT_STREQ(text, "go");
    // Size 2 leaves room for one character and the closing zero, so "go" is cut to "g".
    screen.GetInputBuffer(text, 2);
    EXPECT_STREQ(text, "g") << "at most size - 1 characters";
    // With size 0 there is no room even for the closing zero, so a null buffer must be accepted
    // and not written to.
    screen.GetInputBuffer(nullptr, 0);
}

TEST_F(ScreenBase, RefreshByIdAndWaitingText)
{
    RecordingScreen screen(7);
    // The second argument reaches V_Refresh unchanged, as the recorded 1 and 0 show.
    CUCodeDebugScreen::S_Refresh(7, 1);
    CUCodeDebugScreen::S_Refresh(7, 0);
    EXPECT_EQ(screen.refreshes, (std::vector<int>{1, 0}));
    EXPECT_EQ(CUCodeDebugScreen::S_LastInstanceRefreshed(), &screen);

    // An id without a screen draws a message instead, but must not change which screen receives
    // keys.
    CUCodeDebugScreen::S_Refresh(-1, 1);
    Grid g = Grid::Snapshot();
    ExpectRows(g, {{13, "NO SCREEN FOUND"}, {1, ""}});
    EXPECT_EQ(g.Attr(1, 1), CScreen::color(15, 0)) << "cleared white on black";
    EXPECT_EQ(CUCodeDebugScreen::S_LastInstanceRefreshed(), &screen) << "the last drawn screen is kept";

    // Id 8 lies inside the table but its slot is empty; the result is the same as for an id
    // outside it.
    CUCodeDebugScreen::S_Refresh(8, 1);
    ExpectRows(Grid::Snapshot(), {{13, "NO SCREEN FOUND"}});

    // The waiting text clears all but the title row.
    console.GotoXY(0, 0);
    // GotoXY counts columns and rows from 0 and Grid counts from 1, so this text is expected on
    // row 1 and the next one on row 2.
    console.Print("   123 title");
    console.GotoXY(0, 1);
    console.Print("left from before");
    CUCodeDebugScreen::S_WaitingDatas(0x13);
    ExpectRows(Grid::Snapshot(), {{13, "WAITING DATAS (ID=0x13)"}, {1, "   123 title"}, {2, ""}});
    // The id is printed as an unsigned hexadecimal number, so a value with the top bit set doesn't
    // turn negative.
    CUCodeDebugScreen::S_WaitingDatas(0xFFFFFFFE);
    ExpectRows(Grid::Snapshot(), {{13, "WAITING DATAS (ID=0xfffffffe)"}});
}

TEST_F(ScreenBase, KeysGoToTheScreenDrawnLast)
{
    CUCodeDebugScreen::S_Key('a'); // nothing drawn yet: nothing happens
    // Constructing the screens registers them but selects neither; the S_Refresh calls below
    // decide where S_Key delivers.
    RecordingScreen first(3), second(4);
    CUCodeDebugScreen::S_Refresh(3, 0);
    CUCodeDebugScreen::S_Key('a');
    CUCodeDebugScreen::S_Refresh(4, 0);
    CUCodeDebugScreen::S_Key('b');
    EXPECT_EQ(first.keys, (std::vector<unsigned>{'a'}));
    EXPECT_EQ(second.keys, (std::vector<unsigned>{'b'}));
}

TEST_F(ScreenBase, PeriodicTaskWithoutOverrideDoesNothing)
{
    PlainScreen plain(11);
    // Covers a screen without an override, then ids below the table, in an empty slot and just
    // past its end. The test passes if none of the calls crashes.
    CUCodeDebugScreen::S_PeriodicTask(11);
    CUCodeDebugScreen::S_PeriodicTask(-1);
    CUCodeDebugScreen::S_PeriodicTask(12);
    CUCodeDebugScreen::S_PeriodicTask(54);
    SUCCEED();
}

TEST_F(ScreenBase, DestructorFreesItsSlotAndTheLastDrawnMark)
{
    auto screen = std::make_unique<RecordingScreen>(9);
    CUCodeDebugScreen::S_Refresh(9, 0);
    ASSERT_EQ(CUCodeDebugScreen::S_Instance(9), screen.get());
    screen.reset();
    // The destructor has to clear both the slot and the last drawn mark, since each holds a plain
    // pointer that S_Key or S_PeriodicTask would otherwise follow into freed memory.
    EXPECT_EQ(CUCodeDebugScreen::S_Instance(9), nullptr);
    EXPECT_EQ(CUCodeDebugScreen::S_LastInstanceRefreshed(), nullptr);
    CUCodeDebugScreen::S_Key('x'); // finds nothing instead of a freed object
    CUCodeDebugScreen::S_PeriodicTask(9);

    // A slot taken over by a later screen stays with it.
    auto older = std::make_unique<RecordingScreen>(9);
    // Takes slot 9 while the older screen still exists. The older destructor may clear the slot
    // only if it still points to itself, or this screen would lose its place.
    RecordingScreen newer(9);
    older.reset();
    EXPECT_EQ(CUCodeDebugScreen::S_Instance(9), &newer);
}

TEST_F(ScreenBase, IdOutsideTheTableRegistersNothing)
{
    // Ids just below, just past and far past the table: the constructor must check the range
    // before it stores the pointer. The loop then proves that no other slot was used instead.
    RecordingScreen low(-1), high(54), big(1000);
    for (int id = 0; id < UCODE_DEBUG_SCREEN_COUNT; ++id)
        EXPECT_EQ(CUCodeDebugScreen::S_Instance(id), nullptr);
}

TEST_F(ScreenBase, ReleaseDeletesEveryScreen)
{
    // Allocated with new and not kept, because S_Release deletes the registered screens itself; a
    // screen on the stack would be destroyed a second time at the end of its scope.
    new PlainScreen(20);
    new PlainScreen(21);
    CUCodeDebugScreen::S_Release();
    EXPECT_EQ(CUCodeDebugScreen::S_Instance(20), nullptr);
    EXPECT_EQ(CUCodeDebugScreen::S_Instance(21), nullptr);
}

TEST_F(ScreenBase, PrintAtOffTheScreenPrintsNothing)
{
    PlainScreen screen(2);
    // PrintAt takes row and column counted from 1, so column 5 leaves four spaces in front. The
    // four calls after it each step outside on one side: row 0, row 26, column 83, column 0.
    screen.PrintAt(5, 5, "abc");
    screen.PrintAt(0, 1, "row0");
    screen.PrintAt(26, 1, "row26");
    screen.PrintAt(5, 83, "col83");
    screen.PrintAt(5, 0, "col0");
    const Grid g = Grid::Snapshot();
    ExpectRows(g, {{5, "    abc"}, {1, ""}, {25, ""}});
    // A valid start is enough for printing: w and x take columns 79 and 80, and the rest wraps to
    // row 7.
    screen.PrintAt(6, 79, "wxyz");
    ExpectRows(Grid::Snapshot(), {{6, std::string(78, ' ') + "wx"}, {7, "yz"}});
}

TEST_F(ScreenBase, OutputWithoutConsoleDoesNothing)
{
    // Takes the console away while the fixture's own console stays alive, so the snapshot at the
    // end can show that nothing was written to it.
    CUCodeDebugScreen::S_Init(nullptr, in, out);
    PlainScreen screen(2);
    screen.PrintAt(1, 1, "x");
    screen.SetColor(1, 2);
    screen.ClearScreen();
    screen.VirtualScreenOn();
    screen.VirtualScreenOff();
    CUCodeDebugScreen::S_Refresh(-1, 1);
    CUCodeDebugScreen::S_WaitingDatas(1);
    EXPECT_EQ(Grid::Snapshot().Row(1), "");
}

TEST(BlockReader, ReadsBigEndianAndZeroPastTheEnd)
{
    const std::uint8_t block[10] = {0x12, 0x34, 0x56, 0x78, 0x9A, 'a', 'b', 0, 'c', 'd'};
    const CDebugBlockReader r(block, sizeof block);
    EXPECT_EQ(r.U32(0), 0x12345678u);
    EXPECT_EQ(r.U32(1), 0x3456789Au) << "unaligned";
    EXPECT_EQ(r.U16(3), 0x789Au);
    // Bytes 7 to 10 would be needed and the block ends at 9; the reader returns 0 for the whole
    // value, not the part that is there.
    EXPECT_EQ(r.U32(7), 0u) << "a value passing the end reads as 0";
    EXPECT_EQ(r.U32(6), 0x62006364u);
    EXPECT_EQ(r.U8(10), 0u);
    // In 32 bits 0xFFFFFFFE + 4 wraps to 2, so a plain comparison of the sum with the size would
    // let this offset through.
    EXPECT_EQ(r.U32(0xFFFFFFFEu), 0u);
    // 0x40000001 * 4 wraps to 4, where the block holds nonzero bytes; a reader that missed the
    // overflow would return those.
    EXPECT_EQ(r.Word(0x40000001u), 0u);
    char text[8];
    r.Text(5, 5, text, sizeof text);
    EXPECT_STREQ(text, "ab") << "stops at a zero byte";
    r.Text(8, 5, text, sizeof text);
    EXPECT_STREQ(text, "cd") << "stops at the end";
    r.Text(0xFFFFFFF0u, 5, text, sizeof text);
    EXPECT_STREQ(text, "");
    r.Text(5, 1, text, sizeof text);
    EXPECT_STREQ(text, "a") << "stops at its width";
    // A null block with a nonzero size must behave as an empty one, without touching the pointer.
    const CDebugBlockReader none(nullptr, 1240);
    EXPECT_EQ(none.U32(0), 0u);
}

}  // namespace ScreenBaseTestsCases
}  // namespace
