// The audio codec screen: characteristics, the tables kept from the
// microcode's slices, the edit mode and its commits, and the clamps.
#include "ScreenProbes.h"
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenCodA.h"

#include <Debug.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CodAScreenTestsCases {

using namespace MicrocodeDebugTest;

namespace {
// A Ctrl code is 0x2000 plus the ASCII letter, so 0x2045 is Ctrl with 'E' (0x45).
constexpr unsigned Up = 269, Down = 270, Left = 271, Right = 272, PgUp = 274, PgDn = 276, CtrlE = 0x2045;

// Input counts E 16, A 8, D 8, M 4, buffers 8; outputs 16, 8, 8, 4.
class CodA : public ScreenFixture {
protected:
    // Tests start with the characteristics already taken, because the signal counts in that block
    // decide the colours of the gain entries, the highest input that may be typed and how far down
    // the cursor goes.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        Take(ScreenProbes::AudioCodecCharacteristics());
    }
    void TearDown() override
    {
        // The key lock is a static of CDebug, so a test that stops at a failed assertion in edit
        // mode would otherwise leave the keys locked for the tests after it.
        CDebug::m_bLockedKey = false;
        ScreenFixture::TearDown();
    }
    void Take(const std::vector<std::uint8_t>& block)
    {
        // The screen takes a loaded block while drawing, so its tables are up to date once the
        // draw returns.
        Load(block);
        Draw(screen, 0);
    }
    void ToPage(unsigned page)
    {
        // 'C' wraps from the last page to the first, so a lower page is reached by going round.
        // The key is ignored in edit mode, where this loop would not end: leave edit mode before
        // calling.
        while (screen.PageNumber() != page)
            screen.Key('C');
    }
    static BlockBuilder Pairs(std::uint32_t kind, std::uint32_t first, std::uint32_t base)
    {
        // The kind is in word 0, then come 32 big-endian pairs of 8 bytes, entry number first.
        // With first 0 and base 100, pair 5 starts at byte 44 and gives entry 5 the value 105.
        BlockBuilder b;
        b.Word(0, kind);
        for (unsigned i = 0; i < 32; ++i)
            b.Be32(4 + 8 * i, first + i).Be32(8 + 8 * i, base + i);
        return b;
    }
    CUCodeDebugScreenCodA screen;
};
} // namespace

TEST_F(CodA, CharacteristicsAndOperatingModes)
{
    Grid g = Draw(screen, 1);
    ExpectRows(g, {{3, "ACodec Board Characteristics"},
                   {5, "IDs:                           0x11/0x22/0x33 - 0x99/0x88/0x77/0x66/0x55/0x44"},
                   {7, "OperatingMode:                 3  ACODEC_BOARD_OPERATING_MODE_4 ( 96 -  6 x 16)"},
                   {8, "Embedded signals routing:      1"},
                   {12, "Nb Input signals (MADI):       4"},
                   {17, "Nb Output signals (MADI):      4"},
                   {25, "c/C: Category"}});
    BlockBuilder b;
    // Mode 7 is expected as a bare number, where mode 3 above also has a name and a rate. Words 13
    // and 21 feed the embedded input row and the MADI output row.
    b.Word(0, 0).Word(11, 7).Word(13, 1).Word(21, 9);
    Load(b);
    g = Draw(screen, 1);
    ExpectRows(g, {{7, "OperatingMode:                 7"}, {9, "Nb Input signals (embedded):   1"},
                   {17, "Nb Output signals (MADI):      9"}});
}

TEST_F(CodA, InputGainsWindowColoursAndIgnoredIndexes)
{
    ToPage(1);
    BlockBuilder b = Pairs(1, 0, 100);
    // Pair 0 now names entry 400, while the table ends at 343. Entry 0 thus gets no value and has
    // to stay 00000, and entry 1 still gets 101.
    b.Be32(4, 400).Be32(8, 7);  // past the table: ignored
    Take(b.Bytes());
    const Grid g = Draw(screen, 1);
    ExpectRows(g, {{3, "Input Gains"},
                   {6, "0000  00000   0016  00116   0032  00000   0048  00000"},
                   {7, "0001  00101   0017  00117   0033  00000   0049  00000"},
                   {25, "c/C: Category - PG UP/DOWN: Page"}});
    // A column holds 16 entries from row 6, so entry 40 (32 + 8) is on row 14 of the third column.
    // Colours follow the running counts: 0-15 embedded, then 8 and 8 more up to 31, buffers 32-39,
    // MADI 40-43. Entry 48 lies past them all.
    EXPECT_EQ(g.Attr(6, 1), CScreen::color(10, 0));
    EXPECT_EQ(g.Attr(6, 15), CScreen::color(13, 0));
    EXPECT_EQ(g.Attr(14, 15), CScreen::color(11, 0)) << "entry 24";
    EXPECT_EQ(g.Attr(6, 29), CScreen::color(7, 0)) << "entry 32: a buffer";
    EXPECT_EQ(g.Attr(14, 29), CScreen::color(12, 0)) << "entry 40: MADI";
    EXPECT_EQ(g.Attr(6, 43), CScreen::color(7, 0));
    // The window moves by 64 entries a press, so five presses give 320. The table ends at 343
    // there, which leaves the last two columns with dashes.
    for (int i = 0; i < 5; ++i)
        screen.Key(PgDn);
    EXPECT_EQ(screen.First(), 320u);
    ExpectRows(Draw(screen, 0), {{13, "0327  00000   0343  00000   ----  -----   ----  -----"}});
}

TEST_F(CodA, OtherTablesAndAesChips)
{
    ToPage(2);
    BlockBuilder m;
    m.Word(0, 2);
    const std::uint32_t values[4] = {3, 999, 513, 20};
    // Records are 12 bytes here, and the second word is the input whose source gives the colour: 3
    // is in 0-15, 20 in 16-23, 513 is MADI input 1 counted from 512, and 999 gets the neutral
    // colour.
    for (unsigned i = 0; i < 4; ++i)
        m.Be32(4 + 12 * i, i).Be32(8 + 12 * i, values[i]).Be32(12 + 12 * i, 1);
    // The other records name entry 1000, past the table, so that they cannot overwrite the four
    // entries under test.
    for (unsigned i = 4; i < 32; ++i)
        m.Be32(4 + 12 * i, 1000);
    Take(m.Bytes());
    Grid g = Draw(screen, 0);
    EXPECT_EQ(g.At(6, 1, 12), "0000  0003 1");
    EXPECT_EQ(g.Attr(6, 1), CScreen::color(10, 0));
    EXPECT_EQ(g.Attr(7, 1), CScreen::color(7, 0)) << "999";
    EXPECT_EQ(g.Attr(8, 1), CScreen::color(12, 0)) << "MADI input 1";
    EXPECT_EQ(g.Attr(9, 1), CScreen::color(13, 0));

    ToPage(3);
    BlockBuilder r;
    r.Word(0, 3);
    for (unsigned i = 0; i < 32; ++i)
        r.Be32(4 + 28 * i, 1000);
    // The third word is signed: 0xFFFFFFFD is drawn as -00003. The fourth is the state, 2 for
    // CORRECTING.
    r.Be32(4, 0).Be32(8, 500).Be32(12, 0xFFFFFFFD).Be32(16, 2).Be32(20, 5).Be32(24, 0x10).Be32(28, 0x20);
    // The second 28-byte record starts at byte 32. Its state is 0, INACTIVE, so dashes are
    // expected even though it carries a 9.
    r.Be32(32, 1).Be32(36, 9).Be32(40, 0).Be32(44, 0);
    Take(r.Bytes());
    g = Draw(screen, 0);
    ExpectRows(g, {{6, "000        00500  -00003   CORRECTING        +005        00000010/00000020"},
                   {7, "001        -----  -----    INACTIVE          ---         --------/--------"}});

    ToPage(8);
    BlockBuilder a;
    a.Word(0, 8);
    const std::uint32_t chip0[14] = {0, 0xA5, 2, 0x10, 0x20, 0x30, 0x40, 48000, 1, 0, 7, 1, 0, 1};
    for (unsigned w = 0; w < 14; ++w)
        a.Be32(4 + 4 * w, chip0[w]);
    // A chip takes 14 words, 56 bytes, so byte 60 is the number of the second chip in the block.
    a.Be32(60, 9);  // chip 9: ignored
    Take(a.Bytes());
    g = Draw(screen, 0);
    ExpectRows(g, {{5, "CHIP #00 status"},
                   {6, "ID:                    0x000000a5"},
                   {12, "Sample rate:           048000"},
                   {13, "Signal Presence        yes"},
                   {14, "Signal Valid           no"},
                   {15, "Signal Type                7"},
                   {18, "Sample rate converter: on"},
                   {21, "Sample rate converter: off"}});
    for (int i = 0; i < 9; ++i)
        screen.Key(PgDn);
    EXPECT_EQ(screen.First(), 7u) << "chips 0 to 7";
    screen.Key(PgUp);
    EXPECT_EQ(screen.First(), 6u);
}

TEST_F(CodA, DualPortRamWindowIsClampedAndAnOddLastLineLeftOut)
{
    ToPage(7);
    BlockBuilder b;
    // The length follows the kind, the address and 256 data bytes, hence byte 264. A length of 300
    // is cut to those 256 bytes, whose last line is then 0x10F0.
    b.Word(0, 7).Be32(4, 0x1000).Be32(264, 300);
    for (unsigned i = 0; i < 256; ++i)
        b.U8(8 + i, static_cast<std::uint8_t>(i));
    Take(b.Bytes());
    EXPECT_EQ(screen.WindowLength(), 256u);
    Grid g = Draw(screen, 1);
    ExpectRows(g, {{3, "  ACodec board DPRAM cache contents"},
                   {5, "             00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"},
                   {21, "  0x000010F0 F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF ................"}});
    EXPECT_EQ(g.Attr(8, 3), CScreen::color(0, 7));
    EXPECT_EQ(g.Attr(10, 3), CScreen::color(7, 0));
    // 48 bytes make three lines of 16. Lines are drawn in pairs, so rows 6 and 7 are filled and
    // row 8 stays empty.
    b.Be32(264, 48);
    Take(b.Bytes());
    g = Draw(screen, 1);
    EXPECT_NE(g.Row(7), "");
    EXPECT_EQ(g.Row(8), "") << "the third line has no pair";
    ClearOut();
    // On this page the paging keys send a command and leave First() at 0, unlike on the tables,
    // where they move the window.
    screen.Key(PgUp);
    EXPECT_EQ(OutWord(0), 2u);
    EXPECT_EQ(screen.First(), 0u);
    screen.Key(PgDn);
    EXPECT_EQ(OutWord(0), 1u);
}

TEST_F(CodA, EditModeOnlyOnEditablePagesAndAlwaysUnlocks)
{
    for (unsigned page = 0; page < 9; ++page) {
        ToPage(page);
        screen.Key(CtrlE);
        const bool editable = page == 1 || page == 2 || page == 4 || page == 5 || page == 7;
        EXPECT_EQ(screen.Editing(), editable) << page;
        EXPECT_EQ(CDebug::m_bLockedKey, editable) << page;
        // On a page without edit mode, 'C' would change the page, so the checks below do not
        // apply.
        if (!editable)
            continue;
        screen.Key('C');
        EXPECT_EQ(screen.PageNumber(), page) << "no page change while editing";
        screen.Key(CtrlE);
        EXPECT_FALSE(screen.Editing());
        EXPECT_FALSE(CDebug::m_bLockedKey);
    }
}

TEST_F(CodA, CommitsAndRefusedValues)
{
    // Command 0 stands for a refused value, in which case words 1 and 2 are not checked. The
    // limits come in pairs: 255 passes and 256 does not, 35 passes and 36 does not, while 999 is
    // accepted although it is above the input total.
    struct Row {
        unsigned page;
        std::string typed;
        std::uint32_t command, value;
    };
    // Input total E + A + D + M = 36.
    const Row rows[] = {{1, "256", 0, 0},   {1, "255", 5, 255}, {5, "300", 0, 0},  {5, "007", 3, 7},
                        {2, "036", 0, 0},   {2, "035", 6, 35},  {2, "999", 6, 999}, {4, "500", 4, 500}};
    for (const Row& r : rows) {
        ToPage(r.page);
        screen.Key(CtrlE);
        screen.Key(Down);
        Type(screen, r.typed);
        // Cleared after the typing, so that whatever is found in the output comes from the space
        // key.
        ClearOut();
        screen.Key(' ');
        EXPECT_EQ(OutWord(0), r.command) << r.page << " " << r.typed;
        if (r.command != 0) {
            EXPECT_EQ(OutWord(1), static_cast<std::uint32_t>(screen.Cursor()));
            EXPECT_EQ(OutWord(2), r.value);
        }
        EXPECT_EQ(std::string(screen.Input()), r.typed) << "the input keeps its characters";
        screen.Key(CtrlE);
    }
    ToPage(7);
    screen.Key(CtrlE);
    EXPECT_EQ(std::string(screen.Input()), " 00");
    // Two hex digits are kept behind a leading blank, and older ones are pushed out: 03, 3A, AF.
    // Either letter case is accepted and shown in upper case.
    Type(screen, "3aF");
    EXPECT_EQ(std::string(screen.Input()), " AF");
    screen.Key(Right);
    ClearOut();
    screen.Key(' ');
    EXPECT_EQ(OutWord(0), 7u);
    EXPECT_EQ(OutWord(1), 1u);
    EXPECT_EQ(OutWord(2), 0xAFu);
    const Grid g = Draw(screen, 1);
    EXPECT_EQ(g.At(23, 12, 4), "0xAF");
    screen.Key(CtrlE);
}

// Pages 1 and 2 (total T = 36), N = 64, F = 0.
TEST_F(CodA, CursorMoveFormulas)
{
    struct Step {
        unsigned page;
        int start;
        unsigned key;
        int expected;
    };
    const Step steps[] = {{1, 0, Up, 48},     {1, 5, Up, 4},       {1, 20, Left, 4},   {1, 3, Left, 51},
                          {1, 10, Down, 11},  {1, 36, Down, 36},   {1, 10, Right, 26}, {1, 30, Right, 30},
                          {7, 0, Up, 240},    {7, 250, Down, 10},  {7, 0, Left, 0},    {7, 255, Right, 255}};
    for (const Step& s : steps) {
        ToPage(s.page);
        screen.Key(CtrlE);
        // The cursor is set after Ctrl+E because entering edit mode puts it on the first entry of
        // the window. On page 1, Left from 3 wraps to the last column, 3 + 48 = 51, while Right
        // from 30 would give 46, past 36, and stays. Page 7 has 16 bytes a line, so Down from 250
        // wraps to 10.
        screen.SetCursor(s.start);
        screen.Key(s.key);
        EXPECT_EQ(screen.Cursor(), s.expected) << s.page << " " << s.start << " key " << s.key;
        screen.Key(CtrlE);
    }
}

// The cursor may pass the table's last entry when the board announces more
// signals than the table holds; nothing is written outside the table.
TEST_F(CodA, NoWriteOutsideTheTable)
{
    BlockBuilder c;
    // 500 embedded inputs raise the cursor's limit above the 344 entries of the table.
    c.Word(0, 0).Word(13, 500);
    Take(c.Bytes());
    ToPage(1);
    for (int i = 0; i < 5; ++i)
        screen.Key(PgDn);
    screen.Key(CtrlE);
    ASSERT_EQ(screen.Cursor(), 320);
    for (int i = 0; i < 24; ++i)
        screen.Key(Down);
    ASSERT_EQ(screen.Cursor(), 344);
    Type(screen, "010");
    ClearOut();
    screen.Key(' ');
    // Entry 344 is one past the end, so the space key sends nothing. One step up, the same typed
    // value goes to entry 343.
    EXPECT_EQ(OutWord(0), 0u);
    screen.Key(Up);
    screen.Key(' ');
    EXPECT_EQ(OutWord(0), 5u);
    EXPECT_EQ(OutWord(1), 343u);
    screen.Key(CtrlE);
}

TEST_F(CodA, InputGainsGolden)
{
    ToPage(1);
    // A block carries 32 entries, so it takes two to fill the 64 of the window.
    Take(Pairs(1, 0, 100).Bytes());
    Take(Pairs(1, 32, 200).Bytes());
    screen.Key(CtrlE);
    Type(screen, "12");
    EXPECT_TRUE(MatchesGolden(Draw(screen, 1), "coda-input-gains-editing.txt"));
    screen.Key(CtrlE);
}

}  // namespace CodAScreenTestsCases
}  // namespace
