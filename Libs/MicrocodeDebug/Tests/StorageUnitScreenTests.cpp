// The storage-unit screen: its frame and page keys, the summary, log-channel
// and hardware pages, written out by hand from the stand-in's state.
#include "ScreenProbes.h"
#include "StorageUnitTestSupport.h"
#include "YQ4LogDebugScreen.h"
#include "YQ4SummaryDebugScreen.h"
#include "YQ4ZuqDebugScreen.h"


// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StorageUnitScreenTestsCases {

using namespace MicrocodeDebugTest;
namespace Data = QRV::STRV::Data;

namespace {
// Short names for the page keys the screen declares, so that the tests send the same codes the
// screen compares with.
constexpr unsigned PgUp = YQ4DebugScreen::KeyPageUp, PgDn = YQ4DebugScreen::KeyPageDown;
// The shifted keys are the plain code with 0x4000 added: Tab 0x09 gives 0x4009 and Space 0x20
// gives 0x4020.
constexpr unsigned Tab = 9, ShiftTab = 0x4009, Esc = 27, Space = 32, ShiftSpace = 0x4020;

// In these row patterns each run of X holds the place of a value, which the tests write over by
// screen column. Framed puts the pattern from column 2, so the character at index k lands in
// column k + 2: the first XXX here is at index 21, hence the 23 used below. A place left unfilled
// stays X in the expected row and fails the comparison. The X of KJX is plain text and stays.
const std::string SummaryRow5 = " KJX  queue       :  XXX/ XXX/ XXX/ XXX    Cmd/Notif              XXXXX/XXXXX";
const std::string SummaryRow6 = " KJX  ratio       :  XXX/ XXX/ XXX/ XXX %  BW (MB/s)  XXXXX/XXXXX/XXXXX/XXXXX";
const std::string SummaryRow7 = " Disk ratio       :  XXX/ XXX/ XXX/ XXX %  BW (MB/s)  XXXXX/XXXXX/XXXXX/XXXXX";
const std::string SummaryRow8 = " Cache Usage      : XXXX/XXXX (XXX %)      Memory     XXXXXXK/XXXXXXK (XXX %)";
const std::string SummaryRow9 = " Array temperature:  XXX/ XXX/ XXX (XXX) C CPU Usage  XXX (Tot XXX) %";
const std::string SummaryRow10 = " Up Time          : XX Y XX M XX D XX H XX M XX S";
// The 01 is a place like the runs of X: the tests write the blank-padded partition id over it at
// column 3.
const std::string PartitionRow =
    " 01  XX + X x XX (XX MB)  XXXXXXXXX  XXXXXXXXX  XXXXXXXXX (XXX.XX %)    XX";
// This pattern is 43 characters long, so the drive's model and serial text starts in column 45,
// where Overlay lengthens the row.
const std::string DiscardedRow = "   [Disc.] Pos XX WWN 0xXXXXXXXXXXXXXXXX : ";


// Adds nothing to the base and gives the tests below their suite name. Each test gets its own
// board, snapshot and screen, so no state passes from one to the next.
class StorageUnitFrame : public StorageUnitScreen {};
} // namespace

// The box runs from row 2, column 1 to row 24, column 80; 201 and 188 are its double-line corners
// in the PC character set. Both a full draw and a partial one have to produce the frame.
TEST_F(StorageUnitFrame, RedDoubleBoxAndTheVersionOnTheFooterAtEveryRefresh)
{
    StorageUnit::FixedUnit(board);
    Refresh();
    for (int full : {1, 0}) {
        // The screen is blanked before each pass, so that the partial draw cannot pass on cells
        // left by the full one.
        CScreen::getInstance().setColor(7, 0);
        CScreen::getInstance().clear();
        const Grid g = Draw(full);
        EXPECT_EQ(CScreen::getInstance().cell(2, 1).character, 201) << full;
        EXPECT_EQ(CScreen::getInstance().cell(24, 80).character, 188) << full;
        EXPECT_EQ(g.Attr(2, 1), 0x04);
        EXPECT_EQ(g.Attr(13, 80), 0x04);
        ExpectRows(g, {{25, "YQ4 Version 01.02.03.rc1"}});
        EXPECT_EQ(g.Attr(25, 1), 0x5E);
        EXPECT_EQ(g.Attr(25, 80), 0x5E) << "the whole footer row is yellow on magenta";
    }
    EXPECT_EQ(CScreen::getInstance().getColor(), 0x07) << "light grey on black after drawing";
}

// There are five pages, 0 to 4. Page up from 0 goes to 4 and page down from 4 goes to 0.
TEST_F(StorageUnitFrame, PageKeysWrapAndOtherKeysReachTheCurrentPageOnly)
{
    EXPECT_EQ(screen.CurrentPage(), 0u);
    screen.V_Key(PgUp);
    EXPECT_EQ(screen.CurrentPage(), 4u);
    screen.V_Key(PgDn);
    EXPECT_EQ(screen.CurrentPage(), 0u);
    for (unsigned i = 1; i <= 4; ++i) {
        screen.V_Key(PgDn);
        EXPECT_EQ(screen.CurrentPage(), i);
    }
    screen.V_Key(PgDn);
    EXPECT_EQ(screen.CurrentPage(), 0u);

    // Tab selects a channel on the log page, and nothing elsewhere.
    StorageUnit::FixedUnit(board);
    Refresh();
    // The cast is unchecked and holds only while page 3 is the log page; reordering the pages
    // means changing this index and those given to ShowPage.
    auto& log = static_cast<YQ4LogDebugScreen&>(screen.Page(3));
    // This Tab must not count later: the selection is still 0 once the log page has been shown and
    // drawn, and the next Tab gives 1, not 2.
    screen.V_Key(Tab); // on the summary page
    screen.V_Key(0);
    ShowPage(3);
    screen.V_Key(0);
    Draw();
    EXPECT_EQ(log.Selection(), 0u);
    screen.V_Key(Tab);
    Draw();
    EXPECT_EQ(log.Selection(), 1u);
}

// With a null record GetKJ4Data still has to return a readable block, with zero in every word up
// to WordCount, because the page prints from it. The page is built and rendered on its own here,
// without the screen around it.
TEST_F(StorageUnitFrame, APageWithoutDebugRecordReadsZeroWords)
{
    YQ4ZuqDebugScreen page(nullptr);
    const auto* words = page.GetKJ4Data();
    for (unsigned i = 0; i < YQ4_DEBUG_OUT::WordCount; ++i)
        EXPECT_EQ(words->Word(i), 0u);
    page.RenderScreen();
    ExpectRows(Grid::Snapshot(), {{7, " KJ4 SFP 0 0x00000000 0x00000000 0x00000000 0x00000000 0x00000000 0x00000000"},
                                  {8, " KJ4 SFP 1 0x00000000 0x00000000 0x00000000 0x00000000 0x00000000 0x00000000"},
                                  {13, "  Pending 0 - Free 0"}});
}

TEST_F(StorageUnitFrame, SummaryOfTheFixedUnit)
{
    // The board holds the figures, and the page reads the snapshot, so Refresh has to come between
    // changing the board and drawing.
    StorageUnit::FixedUnit(board);
    Refresh();
    const Grid g = Draw(1);
    // The queue total is 3 + 2 + 1 = 6. The ratio total 64 is 40 + 30 + 250 = 320 less 256, as in
    // eight bits. Temperatures are lowest, average and highest: (30 + 50 + 12 x 40) / 14 = 40, and
    // the enclosure entry at 0 degrees does not count. Memory is in units of 1024 bytes, and 28.4
    // % shows as 28. Partition 1 has 300 of 3000 blocks to rebuild, 10.00 %. In partition 2 the
    // tenth digit takes one of the two blanks after its place, so the next column stays put.
    ExpectRows(g, {
                      {1, ""},
                      {2, ""},
                      {3, " Key summary info"},
                      {4, Framed("                      Rd   Wr   Rb  Tot                 Rd    Wr    Rb   Tot")},
                      {5, Framed(SummaryRow5, {{23, "  3"}, {28, "  2"}, {33, "  1"}, {38, "  6"}, {68, "    7"}, {74, "12345"}})},
                      {6, Framed(SummaryRow6, {{23, " 40"}, {28, " 30"}, {33, "250"}, {38, " 64"},
                                               {56, "  100"}, {62, "  200"}, {68, "    0"}, {74, "  300"}})},
                      {7, Framed(SummaryRow7, {{23, " 10"}, {28, " 20"}, {33, "  0"}, {38, " 30"},
                                               {56, "   50"}, {62, "   60"}, {68, "    0"}, {74, "  110"}})},
                      {8, Framed(SummaryRow8, {{22, " 512"}, {27, "2048"}, {33, " 25"},
                                               {56, "262144"}, {64, "921600"}, {73, " 28"}})},
                      {9, Framed(SummaryRow9, {{23, " 30"}, {28, " 40"}, {33, " 50"}, {38, " 43"}, {56, " 12"}, {65, " 55"}})},
                      {10, Framed(SummaryRow10, {{22, "  1 Y  1 M  1 D  1 H  1 M  1 S"}})},
                      {11, ""},
                      {12, " Partitions"},
                      {13, Framed(" Id    Description           GB       Blocks        To Rebuild       #Spares")},
                      // Partition 1, its two discarded drives, then the second
                      // incomplete tray's line over the first's.
                      {14, Framed(PartitionRow, {{3, " 1"}, {7, " 2"}, {12, "1"}, {16, " 2"}, {20, " 8"},
                                                 {28, "        3"}, {39, "     3000"}, {50, "      300"},
                                                 {61, " 10.00"}, {74, " 1"}})},
                      {15, Framed(DiscardedRow, {{17, "07"}, {26, "5000C50000000007"}, {45, "MODEL7 SN SN7"}})},
                      {16, Framed(DiscardedRow, {{17, "08"}, {26, "5000C50000000008"}, {45, "MODEL8 SN SN8"}})},
                      {17, Framed("   [Tray 02] Missing 2 drives")},
                      // Partition 2: 2^31 + 5 blocks overflow their place.
                      {18, Framed(PartitionRow, {{3, " 2"}, {7, " 3"}, {12, "2"}, {16, " 1"}, {20, "16"},
                                                 {28, "        4"}, {39, "2147483653"}, {50, "        0"},
                                                 {61, "  0.00"}, {74, " 0"}})},
                      {19, ""},
                      {20, ""},
                      {24, ""},
                      {25, "YQ4 Version 01.02.03.rc1"},
                  });
    EXPECT_EQ(g.Attr(3, 2), 0x0E);
    EXPECT_EQ(g.Attr(5, 23), 0x0F);
    // The same drawing is compared with a stored file as well, so a layout change has to be made
    // both there and in the rows above.
    EXPECT_TRUE(MatchesGolden(g, "storage_unit_summary.txt"));
}

TEST_F(StorageUnitFrame, SummaryOfAnEmptySnapshot)
{
    // There is no Refresh before this draw: the page shows the bound snapshot as it was
    // constructed.
    const Grid g = Draw();
    ExpectRows(g, {
                      {5, Framed(SummaryRow5, {{23, "  0"}, {28, "  0"}, {33, "  0"}, {38, "  0"}, {68, "    0"}, {74, "    0"}})},
                      {8, Framed(SummaryRow8, {{22, "   0"}, {27, "   0"}, {33, "  0"},
                                               {56, "     0"}, {64, "     0"}, {73, "  0"}})},
                      // No drive: 255 lowest, 0 average and highest; no
                      // FPGA temperature (-1) shows 0.
                      {9, Framed(SummaryRow9, {{23, "255"}, {28, "  0"}, {33, "  0"}, {38, "  0"}, {56, "  0"}, {65, "  0"}})},
                      {10, Framed(SummaryRow10, {{22, "  0 Y  0 M  0 D  0 H  0 M  0 S"}})},
                      {14, "      No partition found !!!"},
                      {15, ""},
                      {25, "YQ4 Version 00.00.00."},
                  });
}

// Twelve months of 30 days make only 360 days, so the month figure can reach 12. 31535999 seconds
// are 364 days and 23:59:59, and 364 = 12 x 30 + 4. The largest 32-bit value is 49710 days and
// 06:28:15: 136 years of 365 days leave 70 days, which is 2 months and 10 days.
TEST(StorageUnitSummary, UpTimeSplitsInYearsOf365DaysAndMonthsOf30)
{
    struct Case {
        std::uint32_t seconds;
        unsigned y, mo, d, h, mi, s;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0},
        {31536000u + 2592000u + 86400u + 3600u + 61u, 1, 1, 1, 1, 1, 1},
        {31535999u, 0, 12, 4, 23, 59, 59},
        {0xFFFFFFFFu, 136, 2, 10, 6, 28, 15},
    };
    for (const auto& c : cases) {
        const auto split = YQ4SummaryDebugScreen::SplitUpTime(c.seconds);
        EXPECT_EQ(split.years, c.y) << c.seconds;
        EXPECT_EQ(split.months, c.mo) << c.seconds;
        EXPECT_EQ(split.days, c.d) << c.seconds;
        EXPECT_EQ(split.hours, c.h) << c.seconds;
        EXPECT_EQ(split.minutes, c.mi) << c.seconds;
        EXPECT_EQ(split.seconds, c.s) << c.seconds;
    }
}

TEST_F(StorageUnitFrame, SummaryEdgeFigures)
{
    Data::OrchestratorImpl::Orchestrator o;
    o.CacheInfo.Used = 5; // no total: ratio 0
    // Memory is in use but no total is set, so this ratio has to read 0 as well instead of
    // dividing by zero.
    o.SystemInfo.UsedMemory = 5000;
    o.Zuq.FpgaTemperature = -5;
    board.SetOrchestrator(o);
    Data::Partition empty;
    empty.SetId(3);
    empty.SetRaidSize(2);
    empty.SetRaidParity(1);
    // A tray without drives or capacity but with 7 blocks to rebuild makes the rebuild percentage
    // a floating-point division by zero, which prints as inf in its six places.
    empty.AddTray(StorageUnit::Tray({}, 0, 0, 7));
    board.SetPartitions({empty});
    Refresh();
    const Grid g = Draw();
    EXPECT_EQ(g.At(8, 33, 3), "  0");
    EXPECT_EQ(g.At(8, 73, 3), "  0");
    EXPECT_EQ(g.At(9, 38, 3), "  0");
    // No capacity: what the division gives.
    EXPECT_EQ(g.At(14, 61, 6), "   inf");

    // The temperature is in thousandths of a degree and the summary cuts the fraction: 45678 shows
    // as 45, not 46.
    o.Zuq.FpgaTemperature = 45678;
    board.SetOrchestrator(o);
    Refresh();
    EXPECT_EQ(Draw().At(9, 38, 3), " 45");
}

// The page joins two sources. The YQ4 rows and the temperature come from the board through
// Refresh, and the KJ4 rows and the command counts from the debug block given to Load, so both
// steps are needed before drawing. The 43500 that the summary shows as 43 reads 43.50 here.
TEST_F(StorageUnitFrame, HardwarePageShowsBothUnitSfpsTheKj4WordsAndTheTemperature)
{
    StorageUnit::FixedUnit(board);
    Refresh();
    Load(ScreenProbes::StorageUnitDebugBlock());
    ShowPage(4);
    const Grid g = Draw();
    ExpectRows(g, {
                      {3, " ZUQ hardware info"},
                      {4, Framed("              CRC     Overflow      Gen      #Packet    #Pause   Link State")},
                      {5, " YQ4 SFP 0 0x00000001 0x00000002 0x00000003 0x00000004 0x00000005 0x00000001"},
                      {6, " YQ4 SFP 1 0x00000010 0x00000000 0x00000000 0x00ABCDEF 0x00000000 0x00000000"},
                      {7, " KJ4 SFP 0 0x00000001 0x00000002 0x00000003 0x00012345 0x00000005 0x00000001"},
                      {8, " KJ4 SFP 1 0x00000000 0x00000000 0x00000000 0x00002000 0x00000000 0x00000001"},
                      {9, ""},
                      {10, " YQ4 FPGA Temperature (C) :  43.50"},
                      {12, " KJ4 Commands"},
                      {13, "  Pending 3 - Free 61"},
                      {24, ""},
                      {25, ""},
                  });
    EXPECT_EQ(g.Attr(25, 1), 0x0F) << "the footer is blanked on this page";
    EXPECT_EQ(g.Attr(3, 2), 0x0E);
}

// Channels are listed from row 8 with their level in column 24. The selected level turns from
// 0x0F, white on black, to 0x7F, white on light grey, and Esc drops the selection.
TEST_F(StorageUnitFrame, LogPageHighlightsTheSelectedLevelOnly)
{
    StorageUnit::FixedUnit(board);
    Refresh();
    ShowPage(3);
    Grid g = Draw();
    ExpectRows(g, {
                      {3, " Log channels"},
                      {4, Framed(" TAB/SHIFT_TAB : Select channel - SPACE/SHIFT_SPACE : Change criticity")},
                      {7, Framed(" Name                Criticity")},
                      {8, Overlay(" ", {{2, " raid"}, {24, "info"}})},
                      {9, Overlay(" ", {{2, " cache"}, {24, "err"}})},
                  });
    EXPECT_EQ(g.Attr(8, 24), 0x0F);
    screen.V_Key(Tab);
    g = Draw();
    EXPECT_EQ(g.Attr(8, 24), 0x7F);
    EXPECT_EQ(g.Attr(8, 3), 0x0F) << "the name is not highlighted";
    EXPECT_EQ(g.Attr(9, 24), 0x0F);
    screen.V_Key(Esc);
    g = Draw();
    EXPECT_EQ(g.Attr(8, 24), 0x0F);
}

// Selection 0 means none and n means the n-th channel, so three channels give a cycle of four: 1,
// 2, 3, then 0 again.
TEST_F(StorageUnitFrame, LogSelectionCyclesThroughNoneAndEveryChannel)
{
    board.SetLogChannels({Data::LogChannel("a", 0), Data::LogChannel("b", 1), Data::LogChannel("c", 2)});
    Refresh();
    ShowPage(3);
    auto& log = static_cast<YQ4LogDebugScreen&>(screen.Page(3));
    Draw();
    for (unsigned want : {1u, 2u, 3u, 0u}) {
        screen.V_Key(Tab);
        Draw();
        EXPECT_EQ(log.Selection(), want);
    }
    screen.V_Key(ShiftTab);
    Draw();
    EXPECT_EQ(log.Selection(), 3u) << "back from none: the last channel";
}

// Levels are numbers that the page shows by name; the tests here use 0 trace, 1 debug, 2 info, 4
// err and 5 critical. Space sends the level plus one, Shift-Space minus one.
TEST_F(StorageUnitFrame, SpaceAndShiftSpaceSendTheSelectedChannelsLevelPlusOrMinusOne)
{
    board.SetLogChannels({Data::LogChannel("raid", 0), Data::LogChannel("cache", 4)});
    Refresh();
    ShowPage(3);
    Draw();
    screen.V_Key(Space); // nothing selected: nothing sent
    EXPECT_TRUE(board.DebugCalls().empty());

    // Two Tabs reach the second channel, "cache", which is index 1 in the board's list.
    screen.V_Key(Tab);
    screen.V_Key(Tab);
    screen.V_Key(Space);
    ASSERT_EQ(DebugIds(), (std::vector<unsigned>{11}));
    // Read from the board itself, not from the snapshot, so this shows that the unit took the new
    // level: 4 + 1 = 5.
    EXPECT_EQ(board.LogChannels()[1].Level, 5u);

    screen.V_Key(ShiftTab);
    screen.V_Key(ShiftSpace); // level 0 - 1: not bounded
    ASSERT_EQ(DebugIds(), (std::vector<unsigned>{11, 11}));
    // The level is unsigned and 32 bits wide, so 0 - 1 gives 0xFFFFFFFF. It has no name and shows
    // as question marks after the refresh.
    EXPECT_EQ(board.LogChannels()[0].Level, 0xFFFFFFFFu);
    Refresh();
    const Grid g = Draw();
    EXPECT_EQ(g.At(8, 24, 7), "???????");
    EXPECT_EQ(g.At(9, 24, 8), "critical");
    // One more step up wraps 0xFFFFFFFF back to 0, so the name is trace again. The blanks after it
    // show that no question mark is left over.
    screen.V_Key(Space);
    Refresh();
    EXPECT_EQ(Draw().At(8, 24, 7), "trace  ");
}

// Each carriage return or line feed in a text from the unit shows as one question mark, so the
// text stays on its own row. The forty-letter name is cut short, which keeps its level in column
// 24, and row 10 stays blank because nothing runs over.
TEST_F(StorageUnitFrame, ControlBytesFromTheUnitNeverMoveTheCursor)
{
    board.SetVersion(Data::Version(1, 0, 0, "r\r\nx"));
    board.SetLogChannels({Data::LogChannel("ab\r\ncd", 2), Data::LogChannel(std::string(40, 'n'), 1)});
    Refresh();
    ShowPage(3);
    const Grid g = Draw();
    ExpectRows(g, {
                      {8, Overlay(" ", {{2, " ab??cd"}, {24, "info"}})},
                      {9, Overlay(" ", {{2, " nnnnnnnnnnnnnnnn"}, {24, "debug"}})},
                      {10, ""},
                      {25, "YQ4 Version 01.00.00.r??x"},
                  });
}

}  // namespace StorageUnitScreenTestsCases
}  // namespace
