// The HAL, shared RAM and hardware log screens.
#include "ScreenProbes.h"
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenCOMRAM.h"
#include "UCodeDebugScreenHAL.h"
#include "UCodeDebugScreenHardwareLog.h"

#include <FileViewer.h>
#include <Sim/DebugMailbox.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace HalScreensTestsCases {

using namespace MicrocodeDebugTest;

namespace {
// Feeds hand-built blocks, a memory window and a log file to three debug screens, then checks the
// drawn rows, the stored records and the limits of paging. Word 0 of a HAL block tells interrupts
// (0) from transfers (1), and the words after it hold eight records of a fixed size. Load puts a
// block in place and the following Draw lets the screen take it in, whichever category is shown.
// The shared RAM screen reads the window it was given, while the log screen indexes its file once,
// on construction.
constexpr unsigned PgUp = 274, PgDn = 276, Home = 273, End = 275, CtrlDown = 0x210E;

// Record r starts at word 1 + 8 * r, so record 1 starts at word 9, and its first word is the
// interrupt number. Slots without a record get 0xFFFFFFFF there; left at zero they would name
// interrupt 0. Records past the eighth are dropped, and one longer than eight words would run into
// its neighbour.
BlockBuilder Interrupts(std::vector<std::vector<std::uint32_t>> records)
{
    BlockBuilder b;
    b.Word(0, 0);
    for (unsigned r = 0; r < 8; ++r) {
        const std::vector<std::uint32_t> rec = r < records.size() ? records[r] : std::vector<std::uint32_t>{0xFFFFFFFF};
        for (unsigned i = 0; i < rec.size(); ++i)
            b.Word(1 + 8 * r + i, rec[i]);
    }
    return b;
}

class HalScreen : public ScreenFixture {
protected:
    CUCodeDebugScreenHAL screen;
};
} // namespace

TEST_F(HalScreen, InterruptsGolden)
{
    Load(ScreenProbes::HalInterrupts());
    const Grid g = Draw(screen, 1);
    EXPECT_TRUE(MatchesGolden(g, "hal-interrupts.txt"));
    EXPECT_EQ(g.Attr(25, 1), CScreen::color(15, 0));
    EXPECT_EQ(screen.InterruptAt(2).Hardware, 1000u);
    EXPECT_EQ(screen.InterruptAt(12).PeriodMin, 0u);
}

TEST_F(HalScreen, TimingsShowZeroWithoutOccurrencesAndNumber24IsIgnored)
{
    // Interrupt 0 carries the times 5, 6, 7 and 8 but zero counts beside them, so they are drawn
    // as zeros and just the 1 of word 5 shows, in the last column.
    Load(Interrupts({{0, 0, 5, 6, 0, 1, 7, 8}, {24, 9, 9, 9, 9, 9, 9, 9}}));
    const Grid g = Draw(screen, 1);
    ExpectRows(g, {{6, "EXCEPT 00000000/00000000 00000000/00000000 00000000/00000000 00000001"},
                   {22, ""}});
    // The record numbered 24 holds nines throughout, so a 9 in one of the slots 0 to 23 would show
    // that it was stored in the wrong place.
    for (int i = 0; i < 24; ++i)
        EXPECT_NE(screen.InterruptAt(i).Hardware, 9u);
}

TEST_F(HalScreen, PagesAndTransfers)
{
    Draw(screen, 1);
    screen.Key(PgDn);
    EXPECT_EQ(screen.FirstRow(), 16u);
    screen.Key(PgDn);
    EXPECT_EQ(screen.FirstRow(), 16u) << "stops at first row 16";
    // A page has 16 rows starting at row 6. With first row 16, row 12 is interrupt 22 and row 13
    // is interrupt 23, the last one, so the rows from 14 on stay blank.
    ExpectRows(Draw(screen, 0), {{6, " PCICB 00000000/00000000 00000000/00000000 00000000/00000000 00000000"},
                                 {12, " OTHER 00000000/00000000 00000000/00000000 00000000/00000000 00000000"},
                                 {13, "       00000000/00000000 00000000/00000000 00000000/00000000 00000000"},
                                 {14, ""},
                                 {21, ""}});
    // Changing the category also goes back to the first row, which was 16 until now.
    screen.Key('c');
    EXPECT_EQ(screen.Category(), 1u);
    EXPECT_EQ(screen.FirstRow(), 0u);
    BlockBuilder t;
    t.Word(0, 1);
    // The first word is the entry number, so entry 3 is drawn on row 6 + 3 = 9. The values 12,
    // 0x1000, 0x20, 5, 7 and 0x1A can be followed into that row.
    const std::uint32_t rec[10] = {3, 1, 12, 0x1000, 0x20, 5, 1, 0, 7, 0x1A};
    for (unsigned i = 0; i < 10; ++i)
        t.Word(1 + i, rec[i]);
    t.Word(11, 300); // entry 300 is ignored
    for (unsigned r = 2; r < 8; ++r)
        t.Word(1 + 10 * r, 0xFFFFFFFF);
    Load(t);
    ExpectRows(Draw(screen, 0),
               {{5, "Entry Link Type      Tfrnum Dir Address    FieldRef   TfrCounter VCNTRef HRef"},
                {9, "003   B    VIDEO_HR  12     PLY 0x00001000 0x00000020 005        007     001a"},
                {25, "c/C: Category - PG UP/DOWN: Page - g: Grab"}});
    // A HAL block of interrupts while the transfers are shown changes the
    // stored interrupts, not the view.
    Load(Interrupts({{1, 4, 4, 4, 4, 4, 4, 4}}));
    ExpectRows(Draw(screen, 0), {{9, "003   B    VIDEO_HR  12     PLY 0x00001000 0x00000020 005        007     001a"}});
    EXPECT_EQ(screen.InterruptAt(1).Hardware, 4u);
    for (int i = 0; i < 20; ++i)
        screen.Key(PgDn);
    // Twenty pages of 16 would reach 320, but paging stops at 240, the last full page of 256
    // entries. Entry 300 lies outside that range.
    EXPECT_EQ(screen.FirstRow(), 240u);
}

TEST_F(HalScreen, Commands)
{
    for (auto [key, command] : {std::pair{'r', 1u}, std::pair{'g', 2u}}) {
        // Cleared before each key, so the word read back was written by this key and not by the
        // one before.
        ClearOut();
        screen.Key(static_cast<unsigned>(key));
        EXPECT_EQ(OutWord(0), command);
    }
}

TEST_F(ScreenFixture, SharedRamPages)
{
    // One mark is on the first byte of the second page and the other on the last byte of the
    // window, so both ends of the paging can be recognised.
    std::vector<std::uint8_t> window(0x8000, 0);
    window[0x100] = 0x42;
    window[0x7FFF] = 0x99;
    CUCodeDebugScreenCOMRAM screen(window.data());
    ExpectRows(Draw(screen, 1), {{3, "COMRAM contents"}, {25, "PG UP/DOWN: Page"}});
    screen.Key(PgUp);
    EXPECT_EQ(screen.PageOffset(), 0u) << "PgUp at 0 changes nothing";
    screen.Key(PgDn);
    Grid g = Draw(screen, 0);
    EXPECT_EQ(g.At(5, 3, 14), "0x00000100 42 ");
    screen.Key(End);
    // A page is 0x100 bytes, so the last one starts at 0x8000 - 0x100 = 0x7F00.
    EXPECT_EQ(screen.PageOffset(), 0x7F00u);
    screen.Key(PgDn);
    EXPECT_EQ(screen.PageOffset(), 0x7F00u) << "PgDn at 0x7F00 changes nothing";
    g = Draw(screen, 0);
    EXPECT_EQ(g.At(20, 3, 10), "0x00007FF0");
    // Byte n of a line starts at column 14 + 3 * n. Row 20 is the sixteenth line, at 0x7F00 + 15 *
    // 16 = 0x7FF0, and its byte 15 is the mark at 0x7FFF.
    EXPECT_EQ(g.At(20, 14 + 15 * 3, 2), "99");
    screen.Key(Home);
    EXPECT_EQ(screen.PageOffset(), 0u);
}

TEST_F(ScreenFixture, HardwareLogIsIndexedOnceAndScrolls)
{
    const QrvTest::TempFolder folder("qrv-hwlog-");
    ASSERT_FALSE(folder.Path().empty());
    const std::string& root = folder.Path();
    // Set before a screen is built, because the log is looked up under this root during
    // construction.
    setenv("QRV_ROOT", root.c_str(), 1);
    {
        CUCodeDebugScreenHardwareLog missing; // the log is created after this screen
        std::filesystem::create_directories(root + "/mnt/APPS/data/log");
        std::ofstream log(root + CUCodeDebugScreenHardwareLog::LogPath);
        for (int i = 0; i < 40; ++i)
            log << "2026-12-18T03:00:00.000Z boot line " << i << "\n";
        log.close();
        const Grid g = Draw(missing, 1);
        EXPECT_EQ(g.Text().find("boot line"), std::string::npos) << "indexed once, when built";
    }
    CUCodeDebugScreenHardwareLog screen;
    Grid g = Draw(screen, 1);
    // The time stamp and the space after it take 25 characters, which the screen leaves out.
    EXPECT_EQ(g.Row(2), "boot line 0") << "each line from its 26th character";
    // Every key of the footer with what it does.
    EXPECT_EQ(g.Row(25), " CTRL + LEFT:Left CTRL + RIGHT:Right PAGE UP:Up PAGE DOWN:Down HOME:Top END:End");
    CScreen::getInstance().clear();
    ExpectRows(Draw(screen, 0), {{2, ""}}); // nothing changed: nothing drawn
    screen.Key(CtrlDown);
    ExpectRows(Draw(screen, 0), {{2, "boot line 1"}, {24, "boot line 23"}});
    unsetenv("QRV_ROOT");
}

}  // namespace HalScreensTestsCases
}  // namespace
