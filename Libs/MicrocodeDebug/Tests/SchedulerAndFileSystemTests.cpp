// The data transfer scheduler and file system screens.
#include "ScreenProbes.h"
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenDiskSched.h"
#include "UCodeDebugScreenFileSystem.h"

#include <Sim/DebugMailbox.h>

#include <array>
#include <memory>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SchedulerAndFileSystemTestsCases {

using namespace MicrocodeDebugTest;

namespace {
// The two shifted codes are the plain ones with bit 0x4000 added: 9 becomes 0x4009 and 13 becomes
// 0x400D.
constexpr unsigned Tab = 9, ShiftTab = 0x4009, PgUp = 274, PgDn = 276, ShiftEnter = 0x400D;

// Builds a transfers answer: word 0 is 2, then 16 records of six words, record r starting at word
// 1 + 6 * r. The words are ticket, direction (0 read, 1 write, 2 frees the ticket), LOC or NET, an
// id, the number the list is sorted by, and the state.
BlockBuilder Transfers(std::vector<std::array<std::uint32_t, 6>> records)
{
    BlockBuilder b;
    b.Word(0, 2);
    for (unsigned r = 0; r < 16; ++r) {
        // Slots past the given records get 0xFFFFFFFF as ticket, so the screen finds no transfer
        // there; records past the sixteenth are ignored.
        const std::array<std::uint32_t, 6> rec =
            r < records.size() ? records[r] : std::array<std::uint32_t, 6>{0xFFFFFFFF, 0, 0, 0, 0, 0};
        for (unsigned i = 0; i < 6; ++i)
            b.Word(1 + 6 * r + i, rec[i]);
    }
    return b;
}

class Scheduler : public ScreenFixture {
protected:
    // The first Shift+Enter opens the command line and the second one closes it and submits the
    // text. The line must therefore be closed on entry, or the text goes to the screen as plain
    // keys.
    void Command(const std::string& text)
    {
        screen.Key(ShiftEnter);
        Type(screen, text);
        screen.Key(ShiftEnter);
    }
    CUCodeDebugScreenDiskSched screen;
};
} // namespace

TEST_F(Scheduler, StatisticsInTestModeGolden)
{
    Command("testmode");
    ASSERT_TRUE(screen.TestMode());
    // Moves the selection from counter 0 to counter 1, the one expected in brackets below.
    screen.Key(Tab);
    Load(ScreenProbes::SchedulerStatistics());
    const Grid g = Draw(screen, 1);
    EXPECT_TRUE(MatchesGolden(g, "scheduler-statistics-testmode.txt"));
    // Counters stand ten columns apart: digits of counter 0 start at column 33, of counter 1 at
    // 43, with its brackets around them from column 42.
    EXPECT_EQ(g.At(21, 42, 10), "[0000000b]") << "the selected counter is bracketed";
    EXPECT_EQ(g.Attr(21, 43), CScreen::color(7, 4)) << "its error flag is set";
    EXPECT_EQ(g.Attr(21, 33), CScreen::color(7, 0));
    // The fifth counter starts at column 73 and its eight digits end at 80, the last column; a
    // sixth would start at 33 + 50 = 83.
    EXPECT_EQ(g.Row(21).size(), 80u) << "the sixth counter (column 83) is not drawn";
}

TEST_F(Scheduler, ZeroHitsShowZeroTimings)
{
    Load(ScreenProbes::SchedulerStatistics());
    const Grid g = Draw(screen, 1);
    // Rows whose first number is 0 must show 0 in the timing columns as well. Test mode stays off
    // here, so row 25 offers the reset key.
    ExpectRows(g, {{7, "LOC  READ  00000010 00000012 00000015 00000110"},
                   {10, "NET  WRITE 00000000 00000000 00000000 00000000"},
                   {16, "NET  READ  00000000 00000000 00000000 00000000"},
                   {25, "c/C: Category - r: reset"}});
}

TEST_F(Scheduler, TestModeCommandsAndKeys)
{
    struct Step {
        std::vector<unsigned> keys;
        std::uint32_t command;
        unsigned index;
    };
    screen.Key('t');
    EXPECT_EQ(OutWord(0), 0u) << "t outside test mode sends nothing";
    // Outside test mode Tab must leave the index at 0.
    screen.Key(Tab);
    EXPECT_EQ(screen.ErrorIndex(), 0u);
    Command("testmode on");
    // The steps share one screen, so each starts at the index the former one left. The event sent
    // by t is index + 2 (0 gives 2, 1 gives 3), r sends 1, and two Shift+Tabs from 1 pass 0 and
    // wrap to 23, from where Tab wraps back to 0.
    const Step steps[] = {{{'t'}, 2, 0},         {{Tab, 't'}, 3, 1},    {{ShiftTab, ShiftTab}, 0, 23},
                          {{'t'}, 0, 23},        {{Tab}, 0, 0},         {{'r'}, 1, 0}};
    for (const Step& s : steps) {
        // Clears the last answer, so that an expected 0 can't be satisfied or spoiled by the step
        // before.
        ClearOut();
        for (unsigned k : s.keys)
            screen.Key(k);
        EXPECT_EQ(OutWord(0), s.command);
        EXPECT_EQ(screen.ErrorIndex(), s.index);
    }
    // The steps end at index 0, so eight Tabs reach index 8, the last one that has an event: 8 + 2
    // = 10.
    for (int i = 0; i < 8; ++i)
        screen.Key(Tab);
    ClearOut();
    screen.Key('t');
    EXPECT_EQ(OutWord(0), 10u) << "index 8 sends event 10";
    screen.Key(Tab);
    // The output isn't cleared before this key, so the 0 has to replace the 10 sent just before.
    screen.Key('t');
    EXPECT_EQ(OutWord(0), 0u) << "index 9 sends 0";
    Command("testmode");
    EXPECT_FALSE(screen.TestMode()) << "typed twice: back to normal";
    ExpectRows(Draw(screen, 0), {{25, "c/C: Category - r: reset"}});
    Command("other");
    EXPECT_FALSE(screen.TestMode());
}

TEST_F(Scheduler, TransfersListByAge)
{
    screen.Key('C');
    // Four cases at once: two valid transfers, ticket 5000 beyond the accepted range, and ticket 9
    // with direction 2, which frees a ticket that was not listed.
    Load(Transfers({{5, 0, 0, 0x10, 100, 0}, {7, 1, 1, 0x20, 300, 1}, {5000, 0, 0, 0, 999, 0}, {9, 2, 0, 0, 5, 0}}));
    const Grid g = Draw(screen, 1);
    // The fifth word decides the order, largest first: ticket 7 with 300 comes before ticket 5
    // with 100, though it arrived later in the block.
    ExpectRows(g, {{3, "DATA Transfers"},
                   {6, "0x00000000 0x00000007 WRITE NET  0x00000020 000000000300 IN PROGRESS"},
                   {7, "0x00000001 0x00000005 READ  LOC  0x00000010 000000000100 SCHEDULED"},
                   {8, "0x00000002 ---------- ----- ---  ---------- ------------ -----------"},
                   {25, "c/C: Category - PG UP/DOWN: Page"}});
    EXPECT_EQ(screen.List(), (std::vector<std::uint32_t>{7, 5})) << "ticket 5000 changes nothing";
    // The list builds up over blocks: ticket 5 isn't in this one and still stays listed, while
    // ticket 7 goes.
    Load(Transfers({{7, 2, 0, 0, 0, 0}}));
    Draw(screen, 0);
    EXPECT_EQ(screen.List(), (std::vector<std::uint32_t>{5})) << "direction 2 frees the ticket";
    screen.Key(PgDn);
    EXPECT_EQ(screen.FirstRow(), 16u);
    screen.Key(PgUp);
    EXPECT_EQ(screen.FirstRow(), 0u);
    screen.Key(PgUp);
    EXPECT_EQ(screen.FirstRow(), 0u);
    // 300 pages of 16 rows would lead to row 4800; the screen stops at 4080 = 255 * 16, whose page
    // ends with row 4095.
    for (int i = 0; i < 300; ++i)
        screen.Key(PgDn);
    EXPECT_EQ(screen.FirstRow(), 4080u);
    screen.Key('c');
    screen.Key(PgDn);
    EXPECT_EQ(screen.FirstRow(), 0u) << "PgDn only in the transfers";
}

TEST_F(Scheduler, CommandLineIsShownOnRowTwo)
{
    screen.Key(ShiftEnter);
    Type(screen, "test");
    const Grid g = Draw(screen, 1);
    // The text is right-aligned: 76 spaces and four letters fill the 80 columns.
    EXPECT_EQ(g.Row(2), std::string(76, ' ') + "test");
    // Closes the line again, since an open one keeps the static CDebug::m_bLockedKey set.
    screen.Key(ShiftEnter);
}

namespace {
class FileSystem : public ScreenFixture {
protected:
    // Created after the ScreenFixture part and destroyed before it. The 0 selects 50 fields per
    // second, on which the bitrate below depends.
    std::unique_ptr<CUCodeDebugScreenFileSystem> screen = std::make_unique<CUCodeDebugScreenFileSystem>(0);
};
} // namespace

TEST_F(FileSystem, GeneralValues)
{
    Load(ScreenProbes::FileSystemGeneral());
    ExpectRows(Draw(*screen, 1), {{3, "FileSystem Characteristics"},
                                  {5, "Partition ID:                    0x01"},
                                  {6, "First Block:                     0x00000800(000000002048)"},
                                  {9, "Block size:                      000008000000 bytes"},
                                  {13, "handles total:                   000000008192"},
                                  {22, "macro block mirrors free:        000000000500"},
                                  {25, "c/C: Category"}});
}

TEST_F(FileSystem, BlockStoreGoldenAndBitrate)
{
    // The general block has to be loaded and drawn first, because the bitrate uses the block size
    // it brings.
    Load(ScreenProbes::FileSystemGeneral());
    Draw(*screen, 1);
    screen->Key('C');
    Load(ScreenProbes::FileSystemBlockStore(0));
    const Grid g = Draw(*screen, 0);
    EXPECT_TRUE(MatchesGolden(g, "filesystem-blockstore.txt"));
    // 50 fields per second at 10 fields a block make 5 blocks per second; 5 * 8,000,000 bytes * 8
    // bits are 320 Mbps.
    EXPECT_EQ(g.At(8, 30, 25), "0010.000 (320.000Mbps)   ") << "50 fields, 10 a block, 8,000,000 bytes";
    EXPECT_EQ(g.At(6, 63, 14), "#00-0x00001001");
    EXPECT_EQ(g.At(9, 63, 14), "#03-----------");
    screen->Key('v');
    EXPECT_TRUE(screen->Theoretical());
    EXPECT_EQ(Draw(*screen, 0).At(8, 1, 25), "Fields/Block theoretical:");
}

TEST_F(FileSystem, StoresMembersAndSelection)
{
    // Stores are numbered 0 to 12, so 13 is the first number the screen must ignore.
    auto store = ScreenProbes::FileSystemBlockStore(13);
    Load(store);
    screen->Key('C');
    Draw(*screen, 1);
    for (unsigned n = 0; n < 13; ++n)
        EXPECT_EQ(screen->Store(n).W[1], 0u) << "store 13 changes nothing";
    BlockBuilder many;
    // Word 0 selects the block store kind, word 1 is store 4, and word 30 is its member count, far
    // above the limit.
    many.Word(0, 1).Word(1, 4).Word(30, 500);
    Load(many);
    Draw(*screen, 0);
    EXPECT_EQ(screen->Store(4).Members, 12u) << "members clamped to 12";
    screen->Key(PgUp);
    EXPECT_EQ(screen->SelectedStore(), 12u);
    screen->Key(PgDn);
    EXPECT_EQ(screen->SelectedStore(), 0u) << "PgDn on store 12 selects store 0";
}

TEST_F(FileSystem, CategoriesAndCommands)
{
    struct Step {
        unsigned key;
        unsigned category;
    };
    screen->Key('C');
    screen->Key(PgDn);
    screen->Key(PgDn);
    // Starting from category 1, C steps up and c steps down through four categories, wrapping
    // between 3 and 0 both ways.
    const Step steps[] = {{'C', 2}, {'C', 3}, {'C', 0}, {'c', 3}, {'c', 2}, {'c', 1}};
    for (const Step& s : steps) {
        screen->Key(s.key);
        EXPECT_EQ(screen->Category(), s.category);
    }
    // The two PgDn presses had selected store 2; going through the categories sets the selection
    // back to 0.
    EXPECT_EQ(screen->SelectedStore(), 0u);
    ClearOut();
    screen->Key('I');
    EXPECT_EQ(OutWord(0), 1u);
    screen->Key('i');
    EXPECT_EQ(OutWord(0), 2u);
    screen->Key('C');
    BlockBuilder p;
    p.Word(0, 2);
    // Record 0 is drawn with its words in the order 2, 4, 3, 5, hence 5, 7, 9, 2 on row 9. The
    // ones of record 1 must not turn up in the rows checked.
    const std::uint32_t records[2][6] = {{0, 3, 5, 9, 7, 2}, {1, 7, 1, 1, 1, 1}};
    for (unsigned r = 0; r < 2; ++r)
        for (unsigned i = 0; i < 6; ++i)
            p.Word(1 + 6 * r + i, records[r][i]);
    Load(p);
    ExpectRows(Draw(*screen, 0), {{3, "Writer Profilers (absolute) (unit: micro Seconds)"},
                                  {9, "          serialize block 00000005 00000007 00000009 00000002"},
                                  {6, "             update stats 00000000 00000000 00000000 00000000"}});
}

TEST_F(FileSystem, RateFollowsTheFlag)
{
    CUCodeDebugScreenFileSystem ntsc(1);
    // 60000 / 1001 is about 59.94006, the NTSC field rate.
    EXPECT_FLOAT_EQ(ntsc.Rate(), 59.94006f);
    EXPECT_FLOAT_EQ(screen->Rate(), 50.0f);
    // A default store has 0 fields per block, which would otherwise be the divisor of the bitrate.
    CUCodeDebugScreenFileSystem::BlockStore zero;
    EXPECT_EQ(screen->Bitrate(zero), 0.0) << "no fields per block: 0";
}

}  // namespace SchedulerAndFileSystemTestsCases
}  // namespace
