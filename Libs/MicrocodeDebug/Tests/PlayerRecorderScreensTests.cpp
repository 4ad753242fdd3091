// The player and recorder screens, built directly over the screen fixture
// and fed the simulator's fixture blocks; the video standard comes from a
// parameter store of the test's own.
#include "ScreenProbes.h"
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenPlayer.h"
#include "UCodeDebugScreenRecorder.h"

#include <ParameterStore/Config.h>
#include <Sim/DebugFixturesMedia.h>

#include <cstdlib>
#include <ctime>
#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace PlayerRecorderScreensTestsCases {

using namespace MicrocodeDebugTest;
using ScreenProbes::PlayerLayout;
using ScreenProbes::PlayerPage;
using ScreenProbes::RecorderPage;

namespace {
// Feeds fixture blocks to the two screens and compares the text they draw with golden files or
// with single cells. MediaScreen puts a private parameter store and a fixed time zone in place
// before each case. Show then loads a block into the screen's input and returns the drawn grid.
// Cases edit block bytes by offset, and grid rows and columns count from 1. A screen object keeps
// its scrolls between draws, so the order of keys and draws within a case matters.
class MediaScreen : public ScreenFixture {
protected:
    // The base fixture comes up first and goes down last in TearDown, so the zone and store
    // changes are nested inside its lifetime.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // Dates are local: pinned to UTC here, given back after.
        if (const char* zone = std::getenv("TZ"))
            savedZone = zone;
        // Kept apart from the saved string because an unset TZ and an empty one both leave that
        // string empty, yet need different calls to restore.
        hadZone = std::getenv("TZ") != nullptr;
        setenv("TZ", "UTC", 1);
        // Makes the C library read the changed TZ; some conversions, such as localtime_r, need not
        // do so themselves.
        tzset();
        before = GL_pConfig_O;
        GL_pConfig_O = &config;
        // Starts each case at 50 Hz; a case that wants 59.94 Hz calls SetRate(true) before it
        // draws.
        SetRate(false);
    }
    void TearDown() override
    {
        // The global must stop pointing at config before this fixture object, which owns it, is
        // destroyed.
        GL_pConfig_O = before;
        if (hadZone)
            setenv("TZ", savedZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        ScreenFixture::TearDown();
    }
    // A failed ASSERT returns from this helper only, so the calling case would run on with the old
    // rate.
    void SetRate(bool is60Hz) { ASSERT_EQ(config.SetParamValue(CFG_PARAM_VIDEO_STANDARD, is60Hz ? 1u : 0u), CFG_RC_OK); }
    // With full at 1 the page is drawn from scratch, which also resets the vertical scroll. Cases
    // that check a kept scroll or kept console text pass 0.
    Grid Show(CUCodeDebugScreen& screen, const std::vector<std::uint8_t>& block, int full = 1)
    {
        Load(block);
        return Draw(screen, full);
    }

    CConfig config;
    // The store that was installed earlier, only borrowed here and put back by TearDown.
    CConfig* before = nullptr;
    std::string savedZone;
    bool hadZone = false;
};

// GoogleTest builds a new fixture object per test, so the player starts unscrolled in each test
// but carries its state across the draws inside one.
class PlayerScreen : public MediaScreen {
protected:
    CUCodeDebugScreenPlayer player;
};

class RecorderScreen : public MediaScreen {
protected:
    CUCodeDebugScreenRecorder recorder;
};
} // namespace

// ------------------------------------------------------------ player

TEST_F(PlayerScreen, PagesMatchTheirGoldens)
{
    struct Case {
        unsigned page;
        PlayerLayout layout;
        const char* golden;
    };
    // Page 2 has a golden for each of its three layouts. Page 8 is absent because it draws an
    // empty console, which a later case checks.
    const Case cases[] = {{0, PlayerLayout::C, "player-page0.txt"},   {1, PlayerLayout::C, "player-page1.txt"},
                          {2, PlayerLayout::A, "player-page2-a.txt"}, {2, PlayerLayout::B, "player-page2-b.txt"},
                          {2, PlayerLayout::C, "player-page2-c.txt"}, {3, PlayerLayout::C, "player-page3.txt"},
                          {4, PlayerLayout::C, "player-page4.txt"},   {5, PlayerLayout::C, "player-page5.txt"},
                          {6, PlayerLayout::C, "player-page6.txt"},   {7, PlayerLayout::C, "player-page7.txt"},
                          {9, PlayerLayout::C, "player-page9.txt"},   {10, PlayerLayout::C, "player-page10.txt"}};
    // One player draws all the pages in turn, so text left over from the page before would also
    // break a golden.
    for (const Case& c : cases)
        EXPECT_TRUE(MatchesGolden(Show(player, PlayerPage(c.page, c.layout)), c.golden)) << c.golden;
}

TEST_F(PlayerScreen, StatusPageShowsItsValuesOnTheirRows)
{
    // The legacy count 0x00015F90 is 90000 fields; at 50 per second that is 1800 s, shown as
    // 00:30:00.00.
    const Grid g = Show(player, PlayerPage(0));
    ExpectRows(g, {{3, "Logical number                     3/1  Mute                         0x0C"},
                   {5, "State                       Ready 0x0C  Down.Osd&GrafxOverlay        0x0E"},
                   {9, "Special mode          Movie mode  0x02  Association state            0x12"},
                   {14, "In Live                           Yes   WTF                          25"},
                   {15, "                                        Force Wall Color             0x10 OFF"},
                   {19, "TC ref. source     2                TimePoint 2024-Avr-05 13:07:09.040000000"},
                   {20, "Legacy TC          0x00015F90 00:30:00.00"},
                   {25, "                   05/04/2024                               01/01/1970"}});
}

TEST_F(PlayerScreen, TimecodeCellsFollowTheRateAndTheDropFlag)
{
    struct Case {
        std::uint32_t count;
        bool is60Hz;
        const char* text;
    };
    // Counts are in fields, two to a frame, and bit 31 is the non-drop flag. 1001 at 50 Hz is 20 s
    // and one field, marked by the trailing dot. 107892 fields are 53946 frames: drop-frame skips
    // 2 numbers in 27 of 30 minutes, so 53946 + 54 = 54000, or 30 minutes. Without dropping, 53946
    // / 30 is 1798 s and 6 frames, hence 00:29:58.06.
    const Case cases[] = {
        {90000, false, "00:30:00.00 "},                   // 50 Hz
        {1001, false, "00:00:20.00."},                    // second field
        {107892, true, "00:30:00,00 "},                   // 59.94 Hz drop frame
        {0x80000000u | 107892, true, "00:29:58.06 "},     // 59.94 Hz non-drop
        {0x80000000u | 90000, false, "00:30:00.00 "},     // non-drop flag at 50 Hz
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUCodeDebugScreenMedia::TimecodeCell(c.count, c.is60Hz), c.text) << c.count << " " << c.is60Hz;

    // The rate comes from the video standard of the store.
    SetRate(true);
    const Grid g = Show(player, PlayerPage(0));
    // The block's 90000 fields are 45000 frames. By minute 25 drop-frame has skipped 2 x 23 = 46
    // numbers, and 45046 / 30 gives 1501 s and 16 frames, so 00:25:01,16.
    EXPECT_EQ(g.At(20, 31, 12), "00:25:01,16 ");
    // The same block printed 25 in this cell at 50 Hz.
    EXPECT_EQ(g.At(14, 70, 8), "30      ") << "WTF at 59.94 Hz is the count itself";
}

TEST_F(PlayerScreen, StateNamesDifferBetweenPagesZeroAndOne)
{
    auto page0 = PlayerPage(0);
    // State 9 has a name on page 0, printed right-aligned in 26 columns, while page 1 pads its
    // text on the right.
    page0[9] = 9;
    EXPECT_EQ(Show(player, page0).At(5, 8, 26), "        Calculate Setpoint");
    EXPECT_EQ(Show(player, PlayerPage(1)).At(3, 53, 26), "Unknown                   ");
}

TEST_F(PlayerScreen, SpecialModeSevenPrintsNoModeText)
{
    auto page0 = PlayerPage(0);
    page0[146] = 7;
    const Grid g = Show(player, page0);
    // Columns 15 to 32 are the ones where mode 2 prints "Movie mode", so a leftover or default
    // name would show here.
    EXPECT_EQ(g.At(9, 15, 18), std::string(18, ' '));
    EXPECT_EQ(g.At(10, 35, 4), "0x07");
    EXPECT_EQ(g.At(11, 35, 3), "On ");
}

TEST_F(PlayerScreen, EmptyBlockLeavesTheConsoleAndHighPagesClearIt)
{
    const Grid shown = Show(player, PlayerPage(0));
    std::vector<std::uint8_t> empty(UCODE_DEBUG_BUFFER_IN_SIZE, 0);
    // The draw must not be a full one: the point is that an all-zero block leaves the earlier page
    // standing.
    EXPECT_EQ(Show(player, empty, 0).Text(), shown.Text());
    // Byte 4 selects the page. 8 is the gap between pages 7 and 9, 11 is the first number past the
    // last page, and 200 is far beyond it. The expected text is 25 empty rows.
    for (unsigned page : {8u, 11u, 200u}) {
        auto block = PlayerPage(0);
        block[4] = static_cast<std::uint8_t>(page);
        EXPECT_EQ(Show(player, block).Text(), std::string(25, '\n')) << page;
    }
}

TEST_F(PlayerScreen, KeysReachTheMicrocodeAndMoveTheScrolls)
{
    struct Case {
        std::vector<unsigned> keys;
        unsigned vertical, horizontal;
    };
    // Both scrolls stop at 0 instead of wrapping below it, and keys without a scroll meaning move
    // neither.
    const Case cases[] = {
        {{'-'}, 0, 0},
        {{CUCodeDebugScreenPlayer::KeyCtrlUp}, 0, 0},
        {{'+', '+', '-'}, 0, 1},
        {{CUCodeDebugScreenPlayer::KeyCtrlDown, CUCodeDebugScreenPlayer::KeyCtrlDown, CUCodeDebugScreenPlayer::KeyCtrlUp}, 1, 0},
        {{'x', 276}, 0, 0},
    };
    for (const Case& c : cases) {
        // A new screen per case, so the expected scrolls count from 0.
        CUCodeDebugScreenPlayer screen;
        for (unsigned key : c.keys) {
            // Without clearing, a repeated key such as the second '+' would pass on the word left
            // by the first.
            ClearOut();
            screen.Key(key);
            EXPECT_EQ(OutWord(0), key) << "every key is forwarded";
        }
        EXPECT_EQ(screen.VerticalScroll(), c.vertical);
        EXPECT_EQ(screen.HorizontalScroll(), c.horizontal);
    }
}

TEST_F(PlayerScreen, CommandHistoryRingAndScroll)
{
    struct Case {
        std::uint32_t count;
        std::string firstRow;
        std::string lastShownRow;
        int lastRow;
    };
    // Stamps are 0x1000 + record; record k holds command k % 19.
    const Case cases[] = {
        {22, "<00001000>Shutdown", "<00001015>Cue stop 0x55.2/4", 25},
        {23, "<00001001>Set limits [0x41:0-0x2000400:0[ (bounds LG preload 0)", "<00001000>Shutdown", 25},
        {30, "<00001008>Speed 0/72", "<00001007>Set Priority 0", 25},
        {3, "<00001000>Shutdown", "<00001002>Cue stop 0x42.2/4", 6},
    };
    for (const Case& c : cases) {
        auto block = PlayerPage(4);
        // The count is four bytes, high byte first, at 30 to 33.
        block[30] = 0;
        block[31] = 0;
        block[32] = static_cast<std::uint8_t>(c.count >> 8);
        block[33] = static_cast<std::uint8_t>(c.count);
        const Grid g = Show(player, block);
        EXPECT_EQ(g.Row(4), c.firstRow) << c.count;
        EXPECT_EQ(g.Row(c.lastRow), c.lastShownRow) << c.count;
        if (c.lastRow < 25) {
            EXPECT_EQ(g.Row(c.lastRow + 1), "") << c.count;
        }
    }
    // The horizontal scroll survives a full redraw, so 100 steps push even the longest line out of
    // view.
    for (int i = 0; i < 100; ++i)
        player.Key('+');
    const Grid g = Show(player, PlayerPage(4));
    for (int row = 4; row <= 25; ++row)
        EXPECT_EQ(g.Row(row), "") << row;
}

TEST_F(PlayerScreen, CueStopShowsBothSixteenBitParts)
{
    // Record 2 holds code 2: position 0x42, numerator 2, denominator 4.
    auto block = PlayerPage(4);
    // Records are 25 bytes long from byte 34, so record 2 starts at 84 and its denominator is
    // bytes 95 and 96, high byte first. Reading only the low byte would give 44 instead of 300.
    block[34 + 25 * 2 + 11] = 0x01;
    block[34 + 25 * 2 + 12] = 0x2C; // 300
    block[34 + 25 * 2 + 13] = 0xFF; // the next bytes are not part of it
    block[30] = block[31] = block[32] = 0;
    block[33] = 3;
    Load(block);
    // HistoryLine reads the loaded block directly, so no draw is needed.
    EXPECT_EQ(CUCodeDebugScreenPlayer::HistoryLine(2), "<00001002>Cue stop 0x42.2/300");
}

TEST_F(PlayerScreen, StreamingRowsAndMacAddress)
{
    const Grid g = Show(player, PlayerPage(5));
    ExpectRows(g, {{5, "IP address     192.168.10.5"},
                   {8, "Mac address    00.11.22.33.44.55"},
                   {9, "Timing   Get LoRes frame  Mean        1.23   Min        1.00   Max        5.67"},
                   {10, " (ms)    Streaming        Mean        0.02   Min        0.00   Max       99.99"},
                   {12, "000000A1 Video + Anc I 00000011    3    1        123456789A     00000022"},
                   {13, "000000A2 Audio         00000033    8        48   0000ABCDEF     00000044"},
                   {14, ""}});
    auto idle = PlayerPage(5);
    // With 255 in byte 26 the page leaves rows 5 to 25 blank, whatever the rest of the block
    // holds.
    idle[26] = 255;
    const Grid blank = Show(player, idle);
    for (int row = 5; row <= 25; ++row)
        EXPECT_EQ(blank.Row(row), "") << row;
}

TEST_F(PlayerScreen, StreamTableSplitsInHalvesAndStopsAtThirtySix)
{
    // Each half holds 18 streams on rows 4 to 21, so stream n of the right half is on row 4 + n -
    // 18.
    const Grid g = Show(player, PlayerPage(10));
    EXPECT_EQ(g.At(4, 1, 40), "Vid 0  Y  010.000.001.000 10000/10001   ");
    EXPECT_EQ(g.At(4, 41, 10), "Vid 2  Y  ") << "stream 18 on row 4 of the right half";
    EXPECT_EQ(g.At(5, 41, 10), "Aud 3  N  ") << "stream 19 on row 5 of the right half";
    EXPECT_EQ(g.At(6, 41, 40), std::string(40, ' ')) << "the right half ends with stream 19";

    // A count past the 36 records of the block shows those 36 and no more.
    auto block = PlayerPage(10);
    // Bytes 26 to 29 are the stream count, high byte first: 0x1000 is 4096, far more than the
    // block holds. Stream 35 then lands on row 4 + 35 - 18 = 21.
    block[26] = 0;
    block[27] = 0;
    block[28] = 0x10;
    block[29] = 0x00;
    const Grid full = Show(player, block);
    EXPECT_EQ(full.At(21, 41, 8), "Vid 0  N") << "stream 35 (all zero) on row 21";
    EXPECT_EQ(full.Row(22), "");

    block[29] = 0;
    block[28] = 0;
    EXPECT_EQ(Show(player, block).Row(4), "NbStream is 0");
}

TEST_F(PlayerScreen, ProfilingPagesScrollAndSkipIdleProbes)
{
    // Page 7: every fourth probe has no hits; the vertical scroll is reset
    // when the page is drawn from scratch.
    const Grid g = Show(player, PlayerPage(7));
    EXPECT_EQ(g.At(6, 1, 21), "Play RT critical     ");
    EXPECT_EQ(g.At(6, 22, 9), "        0") << "a minimum of 0xFFFFFFFF shows as 0";
    EXPECT_EQ(g.At(9, 1, 21), " Speed command       ") << "probe 3 has no hits";
    player.Key(CUCodeDebugScreenPlayer::KeyCtrlDown);
    // Drawn without the full flag, since a full draw would reset the scroll just made.
    EXPECT_EQ(Show(player, PlayerPage(7), 0).At(6, 1, 21), " Critsect Enter      ");
    // With the earlier step this makes 21, past the end of the probe list.
    for (int i = 0; i < 20; ++i)
        player.Key(CUCodeDebugScreenPlayer::KeyCtrlDown);
    EXPECT_EQ(Show(player, PlayerPage(7), 0).Row(6), "");

    // Page 9: the buffer rows follow the named probes, or stand alone past them.
    // Probes 4 and 9 have no hits.
    CUCodeDebugScreenPlayer fresh;
    const Grid fpga = Show(fresh, PlayerPage(9));
    // Idle probes take no row: thirteen named probes less the two idle ones fill rows 6 to 16, and
    // the buffer rows come next.
    EXPECT_EQ(fpga.At(16, 1, 18), " Process Str REC  ");
    EXPECT_EQ(fpga.At(17, 1, 14), " HBUF PGM Tfr ");
    EXPECT_EQ(fpga.At(18, 1, 14), " HBUF REC Tfr ");
    // The scroll counts idle probes too, so it takes 13 steps, not 11, to pass the named ones.
    for (int i = 0; i < 13; ++i)
        fresh.Key(CUCodeDebugScreenPlayer::KeyCtrlDown);
    const Grid past = Show(fresh, PlayerPage(9), 0);
    EXPECT_EQ(past.At(6, 1, 14), " HBUF PGM Tfr ");
    EXPECT_EQ(past.At(7, 1, 14), " HBUF REC Tfr ");
    EXPECT_EQ(past.At(6, 67, 9), "     1013");
}

TEST_F(PlayerScreen, RegenSourceWithoutNamePrintsItsValueInBothLayouts)
{
    EXPECT_EQ(Show(player, PlayerPage(2, PlayerLayout::A)).At(21, 36, 4), "0x09");
    EXPECT_EQ(Show(player, PlayerPage(2, PlayerLayout::C)).At(8, 40, 4), "0x09");
    // Layout B reports no physical video channels, so nothing follows its two lines.
    const Grid b = Show(player, PlayerPage(2, PlayerLayout::B));
    ExpectRows(b, {{4, "Number of physical video channels 0     On air"}, {5, "Player 3 ready"}, {6, ""}});
}

// ------------------------------------------------------------ recorder

TEST_F(RecorderScreen, PagesMatchTheirGoldens)
{
    for (unsigned page = 0; page <= 7; ++page) {
        const std::string name = "recorder-page" + std::to_string(page) + ".txt";
        EXPECT_TRUE(MatchesGolden(Show(recorder, RecorderPage(page)), name)) << name;
    }
}

TEST_F(RecorderScreen, EdgeCasesOfTheGeneralAndTaskPages)
{
    const Grid general = Show(recorder, RecorderPage(0));
    EXPECT_EQ(general.At(4, 27, 28), "0A                          ") << "record mode 10 has no name";
    EXPECT_EQ(general.At(7, 37, 38), "RP_LGR_REC     ERROR_NO_MORE_CAPACITY ");

    const Grid tasks = Show(recorder, RecorderPage(3));
    // Only the second color argument tells the current panel from the other one.
    EXPECT_EQ(tasks.Attr(6, 61), CScreen::color(14, 7)) << "the current panel (index 1)";
    EXPECT_EQ(tasks.Attr(6, 21), CScreen::color(14, 0));
    EXPECT_EQ(tasks.Row(15), "");
}

TEST_F(RecorderScreen, ProfilingBlanksLargeMinimaButKeepsTheName)
{
    const Grid g = Show(recorder, RecorderPage(6));
    // Row 9 is 6 + 3. The whole row after the name is blank, not just the minimum, while record 2
    // above keeps its figures.
    EXPECT_EQ(g.Row(9), "  TP3") << "record 3 has a minimum of 100001";
    EXPECT_EQ(g.At(8, 22, 9), "       12");
}

TEST_F(RecorderScreen, WriterPageWithoutVideoChannelBlanksTheList)
{
    auto block = RecorderPage(1);
    // Byte 18 picks the kind of list and byte 47 is its channel count.
    block[18] = 2;
    block[47] = 0;
    const Grid g = Show(recorder, block);
    for (int row = 12; row <= 25; ++row)
        EXPECT_EQ(g.Row(row), "") << row;
}

TEST_F(RecorderScreen, ChannelListsStopAtTheLastRow)
{
    // 255 channels: the HiRes list fills rows 12 to 25 and reads nothing
    // past the block (the sanitizers watch).
    auto block = RecorderPage(1);
    block[47] = 255;
    const Grid g = Show(recorder, block);
    EXPECT_EQ(g.At(25, 5, 12), "-> A 4 monos");
    // The other two kinds are drawn only to exercise their reads with 255 channels; their text is
    // not compared.
    for (std::uint8_t kind : {std::uint8_t(2), std::uint8_t(0)}) {
        block[18] = kind;
        Show(recorder, block);
    }
    // A stream count past the table on page 7.
    auto streams = RecorderPage(7);
    streams[13] = 0xFF;
    // The last record of the table, in the same cell as stream 35 on the player's page 10.
    EXPECT_EQ(Show(recorder, streams).At(21, 41, 8), "Vid 0  N");
}

TEST_F(RecorderScreen, KeysAreForwardedAndCtrlFWithoutTheServerShapeDoesNothingMore)
{
    // Ctrl+F posts its reconfiguration commands only when the store has no players, so two players
    // leave just the forwarding.
    ASSERT_EQ(config.SetParamValue(CFG_PARAM_NB_PLAYER, 2u), CFG_RC_OK);
    for (unsigned key : {unsigned('a'), 276u, CUCodeDebugScreenRecorder::KeyCtrlF}) {
        ClearOut();
        recorder.Key(key);
        EXPECT_EQ(OutWord(0), key);
    }
}

}  // namespace PlayerRecorderScreensTestsCases
}  // namespace
