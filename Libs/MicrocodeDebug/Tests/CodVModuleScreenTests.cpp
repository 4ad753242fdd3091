// The video codec module screen, categories 0 to 5: global monitoring with
// bookmarks, statistics, characteristics, the dual-port RAM editor, the
// commands history and the jobs processor; the command keys of every
// category.
#include "ScreenProbes.h"
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenCodVModule.h"

#include <Debug.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CodVModuleScreenTestsCases {

using namespace MicrocodeDebugTest;

namespace {
// Drives the video codec module screen as an operator and the microcode would: keys go in, a
// prepared answer block is loaded, and a draw turns it into a grid of characters and colours. The
// cases then check that grid, the command words left in the output buffer and the screen's own
// state. Category, bookmark cursor and edit cursor persist from key to key within a case, so the
// order of keys and draws matters. The module type and the key lock live outside the screen
// object, so the fixture resets them around each case.
constexpr unsigned Up = 269, Down = 270, Left = 271, Right = 272, PgUp = 274, PgDn = 276;
// The low byte is the ASCII code of the capital letter: 0x45 for E, 0x48 for H.
constexpr unsigned CtrlE = 0x2045, CtrlH = 0x2048;

class CodVModule : public ScreenFixture {
protected:
    // The last module type is static, so without this reset a case would start with the type left
    // by the one before it.
    CodVModule() { CUCodeDebugScreenCodVModule::S_ResetModuleType(); }
    void TearDown() override
    {
        // Edit mode sets this static flag. Clearing it here keeps a case that ends while editing
        // from handing locked keys to the next one.
        CDebug::m_bLockedKey = false;
        ScreenFixture::TearDown();
    }
    void ToCategory(unsigned category)
    {
        // Lower categories are reached too, because C wraps from 9 to 0. The loop ends only if C
        // takes effect, so the screen must not be in edit mode, where C is ignored, and the
        // category must be 0 to 9.
        while (screen.Category() != category)
            screen.Key('C');
    }
    Grid Answer(std::uint32_t subPage, std::uint32_t module = 0, int full = 0)
    {
        // The sub page passed by the cases is the number of the category on display. With full
        // left at 0 only a normal refresh is asked for, so labels seen afterwards come from an
        // earlier draw or from the screen's own decision to redraw.
        Load(ScreenProbes::CodecModulePage(subPage, module));
        return Draw(screen, full);
    }
    CUCodeDebugScreenCodVModule screen;
};
} // namespace

TEST_F(CodVModule, GlobalMonitoringRowsAndBookmarks)
{
    Grid g = Answer(0, 0, 1);
    EXPECT_EQ(OutWord(1), 0u);
    // Each byte equals its position in the answer: block 3 row 0 starts at 3 * 32 = 0x60. Offsets
    // grow by 0x800 per channel from a base of 8. Bookmark n of a group of 16 sits on row 5 + n %
    // 16, between two "..." rows.
    ExpectRows(g, {{3, "Ofst  M/CH 08 09 0A 0B 0C 0D 0E 0F   M/CH 08 09 0A 0B 0C 0D 0E 0F  Bookmarks"},
                   {4, "0008 00/00 00 01 02 03 04 05 06 07  01/00 20 21 22 23 24 25 26 27  ..."},
                   {5, "0808 00/01 08 09 0A 0B 0C 0D 0E 0F  01/01 28 29 2A 2B 2C 2D 2E 2F >00 LCODREQ"},
                   {9, "0008 02/00 40 41 42 43 44 45 46 47  03/00 60 61 62 63 64 65 66 67  04 QC"},
                   {21, "                                                                   ..."},
                   {25, "c/C: Category - PG UP/DOWN: page - b/B: bookmark nav - space: jump to bookmark"}});
    EXPECT_EQ(g.Attr(4, 12), CScreen::color(7, 0)) << "no bookmark selected";
    // Bookmark 3 (QY, offset 8, one byte) is the first byte of each row.
    for (int i = 0; i < 3; ++i)
        screen.Key('B');
    // Moving the cursor with B sends no jump; Space does, with the bookmark's offset in word 2.
    // The next draw then highlights the bookmark's byte in both halves of the grid, columns 12 and
    // 43, and its name on row 5 + 3 = 8.
    screen.Key(' ');
    EXPECT_EQ(OutWord(0), 10u);
    EXPECT_EQ(OutWord(2), 8u);
    g = Answer(0);
    EXPECT_EQ(g.Attr(4, 12), CScreen::color(15, 0));
    EXPECT_EQ(g.Attr(4, 15), CScreen::color(7, 0));
    EXPECT_EQ(g.Attr(4, 43), CScreen::color(15, 0));
    EXPECT_EQ(g.Attr(8, 71), CScreen::color(15, 0)) << "the selected bookmark's name";
    // Bookmark 17 is in the second group; Space sends its offset 948.
    for (int i = 0; i < 14; ++i)
        screen.Key('B');
    ClearOut();
    screen.Key(' ');
    EXPECT_EQ(OutWord(0), 10u);
    EXPECT_EQ(OutWord(1), 0u);
    EXPECT_EQ(OutWord(2), 948u);
    EXPECT_EQ(screen.SelectedBookmark(), 17);
    g = Answer(0);
    // 17 % 16 = 1 puts the marker on row 6, with bookmark 16 above it as the first of the second
    // group.
    ExpectRows(g, {{5, "0808 00/01 08 09 0A 0B 0C 0D 0E 0F  01/01 28 29 2A 2B 2C 2D 2E 2F  16 CODECMODE"},
                   {6, "1008 00/02 10 11 12 13 14 15 16 17  01/02 30 31 32 33 34 35 36 37 >17 HARDCOUNT"},
                   {21, "                                                                   ..."}});
    ClearOut();
    // Paging drops the selection but leaves the cursor on 17, which is why the next b gives 16.
    screen.Key(PgDn);
    EXPECT_EQ(OutWord(0), 8u);
    EXPECT_EQ(screen.SelectedBookmark(), -1);
    screen.Key(PgUp);
    EXPECT_EQ(OutWord(0), 9u);
    screen.Key('b');
    EXPECT_EQ(screen.BookmarkCursor(), 16u);
    while (screen.BookmarkCursor() != 0)
        screen.Key('b');
    // Going back from 0 wraps to the last of the 55 bookmarks. 54 % 16 = 6 places it on row 11,
    // and the closing "..." moves up to row 12 because the last group is short.
    screen.Key('b');
    EXPECT_EQ(screen.BookmarkCursor(), 54u);
    g = Answer(0, 0, 1);
    ExpectRows(g, {{11, "1008 02/02 50 51 52 53 54 55 56 57  03/02 70 71 72 73 74 75 76 77 >54 NBCHA"},
                   {12, "1808 02/03 58 59 5A 5B 5C 5D 5E 5F  03/03 78 79 7A 7B 7C 7D 7E 7F  ..."}});
}

// The copy holds 256 bytes: rows past them are not drawn, however many
// blocks and rows the answer claims.
TEST_F(CodVModule, GlobalMonitoringRowsPastTheCopyAreNotDrawn)
{
    struct Case {
        std::uint32_t blocks, rows;
    };
    // Beyond the plain oversize case, the counts are chosen so that 32-bit size arithmetic would
    // wrap: 0x20000000 rows of 8 bytes come to 2^32, which truncates to 0. For these the draw only
    // has to complete; the grid is checked for the 3 by 20 case alone.
    const Case cases[] = {{3, 20}, {0xFFFFFFFFu, 0xFFFFFFFFu}, {0xFFFFFFFFu, 1}, {1, 0x20000000u}};
    for (const Case& c : cases) {
        BlockBuilder b;
        b.Word(0, 0).Be32(12, 0).Be32(16, c.blocks).Be32(20, c.rows);
        for (unsigned i = 0; i < 256; ++i)
            b.U8(24 + i, static_cast<std::uint8_t>(i));
        Load(b);
        const Grid g = Draw(screen, 1);
        if (c.rows == 20) {
            // 256 bytes hold 32 rows of 8. Block 0 uses 20 of them, down to screen row 23, which
            // leaves rows 0 to 11 for block 1. Its last row starts at (20 + 11) * 8 = 248, or
            // 0xF8.
            EXPECT_EQ(g.At(23, 1, 10), "9800 00/19");
            EXPECT_EQ(g.At(15, 37, 5), "01/11");
            EXPECT_EQ(g.At(15, 43, 2), "F8");
            EXPECT_EQ(g.At(16, 37, 5), "     ") << "block 1 row 12 would pass the copy";
        }
    }
}

TEST_F(CodVModule, StatisticsPagingAndClamps)
{
    ToCategory(1);
    Grid g = Answer(1, 0, 1);
    EXPECT_EQ(OutWord(1), 1u);
    ExpectRows(g, {{3, "Module|Channel|   Hard    |   Soft    |   Time    | Encoder 1 | Encoder 2"},
                   {6, "  0   |    0  |       100 |       200 |       300 |       400 |       500"},
                   {10, "  1   |    4  |       104 |       204 |       304 |       404 |       504"},
                   {11, "  1   |    5  |       105 |       205 |       305 |       405 |       505"},
                   {12, ""},
                   {25, "c/C: Category"}});
    EXPECT_FALSE(screen.RowsRemain());
    screen.Key(PgDn);
    EXPECT_EQ(screen.FirstModule(), 0u) << "no rows remain";
    // 50 modules of 100 channels: the arrays hold 8 modules of 4.
    BlockBuilder b;
    // Five arrays of 32 words follow the two counts, 128 bytes apart. Each value is 1000 * array +
    // channel + 1, so a cell read from the wrong array or channel shows at once.
    b.Word(0, 1).Be32(12, 50).Be32(16, 100);
    for (unsigned a = 0; a < 5; ++a)
        for (unsigned c = 0; c < 32; ++c)
            b.Be32(20 + 128 * a + 4 * c, 1000 * a + c + 1);
    Load(b);
    g = Draw(screen, 0);
    // Channel n is on row 6 + n, so row 24 ends the page at channel 18, in the middle of module 4.
    ExpectRows(g, {{24, "  4   |   18  |        19 |      1019 |      2019 |      3019 |      4019"}});
    EXPECT_TRUE(screen.RowsRemain());
    screen.Key(PgDn);
    // The next page starts at the module that was cut, not at the next channel, so channels 16 to
    // 18 are shown again and module 4 appears whole.
    EXPECT_EQ(screen.FirstModule(), 4u);
    g = Draw(screen, 0);
    ExpectRows(g, {{6, "  4   |   16  |        17 |      1017 |      2017 |      3017 |      4017"},
                   {21, "  7   |   31  |        32 |      1032 |      2032 |      3032 |      4032"},
                   {22, ""}});
    EXPECT_FALSE(screen.RowsRemain());
    screen.Key(PgUp);
    EXPECT_EQ(screen.FirstModule(), 0u);
}

TEST_F(CodVModule, CharacteristicsOfBothModuleTypes)
{
    ToCategory(2);
    Grid g = Answer(2, 0, 1);
    EXPECT_EQ(OutWord(1), 2u);
    ExpectRows(g, {{3, "VCodec Module #00 Characteristics"},
                   {6, "Name:            'CODV'                Video Standard: 0x05"},
                   {8, "Type:            0                     Direction:      0x02"},
                   {9, "HW revisions:    0x11/0x22             Logs:           Enabled"},
                   {10, "Components IDs:  0x5a"},
                   {11, "Capabilities:    0x1234                LoRes Encoder"},
                   {12, "FPGAs type (G/M/EG/M/E                 Vertical res idx:       0x0100"},
                   {16, "Build date:      0x18/0x0c/0x07        Audio source:           0x0104"},
                   {23, "Special features:0x45"},
                   {25, "c/C: Category - m/M: Module - l: Toggle codec logs"}});
    EXPECT_EQ(CUCodeDebugScreenCodVModule::S_LastModuleType(), 0u);
    // A type-1 answer redraws the labels of its type.
    g = Answer(2, 1);
    // This draw did not ask for a full redraw; the change of type alone has to replace the labels.
    EXPECT_EQ(CUCodeDebugScreenCodVModule::S_LastModuleType(), 1u);
    ExpectRows(g, {{3, "VCodec Module #01 Characteristics"},
                   {10, "IO Panel IDs:    0x30/0x31/0x32"},
                   {12, "IO Panel SFP sts:0x36/0x37/0x38/0x39   Video bitrate:          0x00000100"},
                   {13, "                 0x3a/0x3b/0x3c/0x3d   Resolution:             0x00000102"},
                   {17, "Operating mode:  0x02                  Nb stereos(channel):    0x00000008"},
                   {18, "Standard(REC):   0x00000040            Input Mute Mask:        0x000000f0"},
                   {20, "Features:        0x00000042            0x000102030405060708090a0b0c0d0e0f"},
                   {23, "                                       0x303132333435363738393a3b3c3d3e3f"}});
    // An invalid answer reads as a type-0 page of zeros.
    BlockBuilder invalid;
    // Word 2 is the validity flag. With it at 0 the type 1 and the name in the block must be
    // ignored, so the type falls back to 0 and the name prints as four blanks.
    invalid.Word(0, 2).Word(1, 1).Word(2, 0).Be32(12, 1).Text(16, "XXXX", 4);
    Load(invalid);
    g = Draw(screen, 0);
    EXPECT_EQ(CUCodeDebugScreenCodVModule::S_LastModuleType(), 0u);
    ExpectRows(g, {{6, "Name:            '    '                Video Standard: 0x00"},
                   {10, "Components IDs:  0x00"}});
}

TEST_F(CodVModule, DualPortRamEditing)
{
    ToCategory(3);
    Grid g = Answer(3, 2, 1);
    ExpectRows(g, {{3, "  VCodec module #02 DPRAM contents (CTRL + E to enter edit mode)"},
                   {5, "             00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"},
                   {6, "  0x00000400 FF FE FD FC FB FA F9 F8 F7 F6 F5 F4 F3 F2 F1 F0 ................"},
                   {25, "c/C: Category - m/M: Module - PG UP/DOWN: Page"}});
    EXPECT_EQ(g.Attr(8, 3), CScreen::color(0, 7));
    screen.Key(CtrlE);
    EXPECT_TRUE(screen.Editing());
    EXPECT_TRUE(CDebug::m_bLockedKey);
    EXPECT_EQ(screen.EditCursor(), 0x400u) << "brought into the window by the answer";
    Type(screen, "a5");
    screen.Key('C');
    EXPECT_EQ(screen.Category(), 3u) << "no category change while editing";
    screen.Key(Right);
    screen.Key(Down);
    ClearOut();
    // Right and Down moved the cursor from 0x400 to 0x411. The write command carries the category
    // in word 1, the address in word 2 and the value in the byte after the three words.
    screen.Key(' ');
    EXPECT_EQ(OutWord(0), 5u);
    EXPECT_EQ(OutWord(1), 3u);
    EXPECT_EQ(OutWord(2), 0x411u);
    EXPECT_EQ(out[12], 0xA5);
    g = Draw(screen, 0);
    ExpectRows(g, {{3, "  VCodec module #02 DPRAM contents (CTRL + E to leave edit mode)"},
                   {23, "  Value to write: 0xA5 ('0'..'9','a'..'f' keys to edit and 'space' to commit)"}});
    // The cell still shows what the answer holds, 0xFF - 0x11 = 0xEE, and not the typed 0xA5: the
    // grid changes only when a new answer brings the written value.
    EXPECT_EQ(g.At(7, 16, 4), "<EE>");
    EXPECT_EQ(g.Attr(7, 16), CScreen::color(10, 0));
    struct Step {
        unsigned key;
        std::uint32_t expected;
    };
    // A move that would leave the window is ignored rather than cut short: Up from 0x401 would
    // give 0x3F1, so the cursor stays.
    const Step steps[] = {{Up, 0x401}, {Up, 0x401}, {Left, 0x400}, {Left, 0x400}};
    for (const Step& s : steps) {
        screen.Key(s.key);
        EXPECT_EQ(screen.EditCursor(), s.expected);
    }
    // Fifteen presses reach the last row, 0x400 + 15 * 16 = 0x4F0, and the other five do nothing.
    // Right then stops at 0x4FF in the same way.
    for (int i = 0; i < 20; ++i)
        screen.Key(Down);
    EXPECT_EQ(screen.EditCursor(), 0x4F0u);
    for (int i = 0; i < 20; ++i)
        screen.Key(Right);
    EXPECT_EQ(screen.EditCursor(), 0x4FFu);
    // A shorter window brings the cursor back into it.
    BlockBuilder b;
    b.Word(0, 3).Word(2, 1).Be32(12, 0x400).Be32(272, 0x20);
    Load(b);
    g = Draw(screen, 0);
    // The last address of the shorter window is 0x400 + 0x20 - 1.
    EXPECT_EQ(screen.EditCursor(), 0x41Fu);
    EXPECT_EQ(g.At(7, 58, 4), "<00>");
    screen.Key(CtrlE);
    EXPECT_FALSE(screen.Editing());
    EXPECT_FALSE(CDebug::m_bLockedKey);
}

// The window holds 256 bytes; an invalid answer is an empty window at 0.
TEST_F(CodVModule, DualPortRamLengthIsClamped)
{
    ToCategory(3);
    BlockBuilder b;
    b.Word(0, 3).Word(2, 1).Be32(12, 0x800).Be32(272, 100000);
    Load(b);
    Draw(screen, 1);
    EXPECT_EQ(screen.WindowLength(), 256u);
    // The block keeps its address of 0x800; only the validity word changes, and the window must
    // still read as empty at 0.
    b.Word(2, 0);
    Load(b);
    const Grid g = Draw(screen, 1);
    EXPECT_EQ(screen.WindowAddress(), 0u);
    ExpectRows(g, {{6, "  0x00000000 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ................"}});
    // An empty window: Space writes nothing.
    b.Word(2, 1).Be32(272, 0);
    Load(b);
    Draw(screen, 0);
    screen.Key(CtrlE);
    ClearOut();
    screen.Key(' ');
    EXPECT_EQ(OutWord(0), 0u);
    // Edit mode has to be left first, because f is a hex digit there and would change the value
    // instead of stopping the answers.
    screen.Key(CtrlE);
    screen.Key('f');
    EXPECT_FALSE(screen.TakingAnswers());
    Load(ScreenProbes::CodecModulePage(3, 5));
    Draw(screen, 0);
    EXPECT_EQ(screen.WindowAddress(), 0x800u) << "answers are not taken";
}

TEST_F(CodVModule, HistoryAndJobs)
{
    ToCategory(4);
    Grid g = Answer(4, 1, 1);
    ExpectRows(g, {{3, "Commands History  [enabled]  (CTRL+H to disable)"},
                   {5, "HIST MODULE  TIME REF(ms): 000000001000"},
                   {6, "0000 ALL     ARGS"},
                   {7, "0001 01                 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"},
                   {8, "0002 01      0x00000020 01 00 00 00 01 00 00 01 01 00 00 02 01 00 00 03"},
                   {10, "0004 00"}});
    EXPECT_EQ(g.Attr(6, 1), CScreen::color(0, 7));
    EXPECT_EQ(g.Attr(7, 1), CScreen::color(7, 0));
    struct Step {
        unsigned key, expected;
    };
    // Page Down adds 16 and Page Up takes 16 away, but only when at least 16 elements lie before
    // the current one: 17 goes to 1, and 1 stays 1. The e key stops at 0.
    const Step steps[] = {{'e', 0}, {'E', 1}, {PgDn, 17}, {PgUp, 1}, {PgUp, 1}, {'e', 0}, {PgUp, 0}};
    for (const Step& s : steps) {
        screen.Key(s.key);
        EXPECT_EQ(screen.HistoryElement(), s.expected) << s.key;
    }
    for (int i = 0; i < 10; ++i)
        screen.Key('E');
    screen.Key(PgUp);
    EXPECT_EQ(screen.HistoryElement(), 10u) << "Page Up from 10 keeps 10";
    for (int i = 0; i < 54; ++i)
        screen.Key('E');
    // 10 + 54 = 64, so E wraps past element 63 to 0, unlike e, which does not wrap at 0.
    EXPECT_EQ(screen.HistoryElement(), 0u);
    ToCategory(5);
    g = Answer(5, 0, 1);
    ExpectRows(g, {{5, "pending requests: 003"}, {6, "    max requests: 016"}, {25, "c/C: Category"}});
}

TEST_F(CodVModule, CommandsOfEveryKey)
{
    struct Row {
        unsigned category, key;
        std::uint32_t command;
    };
    // Command 0 means that the key sends nothing in that category. The table goes back from
    // category 9 to 7, which ToCategory reaches by wrapping through 0.
    const Row rows[] = {{0, PgDn, 8}, {0, PgUp, 9}, {0, ' ', 10}, {0, 'M', 0}, {1, PgDn, 0}, {2, 'M', 1},
                        {2, 'm', 2},  {2, 'l', 7},  {3, 'M', 1},  {3, 'm', 2}, {3, PgDn, 3}, {3, PgUp, 4},
                        {4, CtrlH, 6}, {4, 'l', 0}, {5, 'r', 11}, {6, 'M', 1}, {7, 'm', 2},  {8, 'M', 1},
                        {9, 'm', 2},  {7, 'r', 0},  {7, 'R', 0},  {8, PgDn, 0}};
    for (const Row& r : rows) {
        ToCategory(r.category);
        // Needed after ToCategory and before the key: a command left by an earlier row would
        // otherwise be read as the answer to a key that sends none.
        ClearOut();
        screen.Key(r.key);
        EXPECT_EQ(OutWord(0), r.command) << "category " << r.category << " key " << r.key;
        EXPECT_EQ(OutWord(1), r.category);
    }
    ToCategory(9);
    screen.Key('C');
    EXPECT_EQ(screen.Category(), 0u);
    screen.Key('c');
    EXPECT_EQ(screen.Category(), 9u);
}

TEST_F(CodVModule, GlobalMonitoringGolden)
{
    // Choosing bookmark 3 first puts the marker and the jump selection into the compared picture.
    for (int i = 0; i < 3; ++i)
        screen.Key('B');
    screen.Key(' ');
    EXPECT_TRUE(MatchesGolden(Answer(0, 0, 1), "codv-module-global-monitoring.txt"));
}

}  // namespace CodVModuleScreenTestsCases
}  // namespace
