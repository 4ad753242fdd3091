// The file group and file screens: windows of 32 items, details, "goto".
#include "ScreenProbes.h"
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenFile.h"
#include "UCodeDebugScreenFileGroup.h"

#include <Sim/DebugMailbox.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FileGroupAndFileTestsCases {

using namespace MicrocodeDebugTest;

namespace {
constexpr unsigned PgUp = 274, PgDn = 276, ShiftPgUp = 0x4112, ShiftPgDn = 0x4114, ShiftEnter = 0x400D;

// Types a command as a user would: Shift+Enter opens the entry, the characters follow one at a
// time, and a second Shift+Enter runs it. The cast to unsigned char keeps a negative char from
// turning into a huge key code.
void Command(CUCodeDebugScreen& screen, const std::string& text)
{
    screen.Key(ShiftEnter);
    for (char c : text)
        screen.Key(static_cast<unsigned char>(c));
    screen.Key(ShiftEnter);
}
} // namespace

TEST(GotoCommand, ParsesItsNumber)
{
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t item;
    };
    // The number starts at the sixth character whatever the fifth one is, so "gotoX7" gives 7.
    // Reading stops at the first character that is no digit, so "12abc" gives 12. A missing
    // number, a bare "0x", a value too large for 32 bits and 0xFFFFFFFF itself are refused.
    const Case cases[] = {{"goto 123", true, 123},     {"goto 0x40", true, 64},   {"goto 0XfF", true, 255},
                          {"goto ", false, 0},         {"goto", false, 0},        {"goto x", false, 0},
                          {"goto 0x", false, 0},       {"go 12", false, 0},       {"goto 0xFFFFFFFF", false, 0},
                          {"goto 99999999999", false, 0}, {"goto 12abc", true, 12}, {"gotoX7", true, 7}};
    for (const Case& c : cases) {
        std::uint32_t item = 0;
        EXPECT_EQ(CUCodeDebugScreenFileGroup::ParseGoto(c.text, item), c.ok) << c.text;
        // The item is checked only on success; on a refusal the test makes no claim about it.
        if (c.ok) {
            EXPECT_EQ(item, c.item) << c.text;
        }
    }
    std::uint32_t item;
    EXPECT_FALSE(CUCodeDebugScreenFileGroup::ParseGoto(nullptr, item));
}

namespace {
// The screen is a member, so each test starts with a fresh one: item 0, hexadecimal view and no
// stored records.
class FileGroups : public ScreenFixture {
protected:
    CUCodeDebugScreenFileGroup screen;
};
} // namespace

TEST_F(FileGroups, LabelsThenValuesAndTheWindowRequest)
{
    Load(ScreenProbes::FileGroups());
    // The full draw puts up the labels, and the values appear with the second draw. The rows are
    // therefore checked in two steps.
    ExpectRows(Draw(screen, 1), {{3, "ID     VALID    DETAILS"},
                                 {22, "FileGroups ------------ ------------ ------------ ------------ ------------"}});
    const Grid g = Draw(screen, 0);
    ExpectRows(g, {{4, "0x0000 yes      Alias         : '                         Group A'"},
                   {5, "0x0001 -----    Pending JOB   : 0x00000022"},
                   {6, "0x0002 -----    MetaDatas size: 0x00000004"},
                   {17, "0x000d -----    Members count : 0x00000003"},
                   {18, "0x000e -----    0x0005 0x0006 0x0007 ------ ------ ------ ------ ------"},
                   {19, "0x000f -----    ------ ------ ------ ------ ------ ------ ------ ------"},
                   {22, "FileGroups 0x00000040   0x0000003c   0x0000000a   0x00000004   0x00000000"},
                   {23, "Aliases    0x00000020   0x0000001e   0x00000002"}});
    // The current item has the two colours swapped compared with the row below it.
    EXPECT_EQ(g.Attr(4, 1), CScreen::color(0, 7)) << "the current item";
    EXPECT_EQ(g.Attr(5, 1), CScreen::color(7, 0));
    // The two out words are the window asked for, from 0 up to but not including 32.
    EXPECT_EQ(OutWord(0), 0u);
    EXPECT_EQ(OutWord(1), 32u);
    EXPECT_EQ(g.At(8, 17, 11), "6D 65 74 61") << "the metadata dump";
}

TEST_F(FileGroups, DecimalViewAndSelection)
{
    Load(ScreenProbes::FileGroups());
    Draw(screen, 1);
    screen.Key('v');
    EXPECT_FALSE(screen.Hexadecimal());
    Draw(screen, 1);
    // Id 0x000d becomes 00013 in the decimal view, and the count of 3 is padded to twelve digits.
    ExpectRows(Draw(screen, 0), {{4, "00000  yes      Alias         : '                         Group A'"},
                                 {17, "00013  -----    Members count : 000000000003"}});
    // 'G' moves one item forward and 'g' one back. Two 'g' from item 1 stop at 0 and do not wrap.
    screen.Key('G');
    EXPECT_EQ(screen.Current(), 1u);
    screen.Key('g');
    screen.Key('g');
    EXPECT_EQ(screen.Current(), 0u);
    // A page is 16 items, half of the 32 that one window request covers.
    screen.Key(PgDn);
    EXPECT_EQ(screen.Current(), 16u);
    screen.Key(PgUp);
    EXPECT_EQ(screen.Current(), 0u);
    screen.Key('f');
    EXPECT_FALSE(screen.Reading());
}

TEST_F(FileGroups, MembersCountIsClampedAndGotoMovesTheWindow)
{
    BlockBuilder b;
    b.Word(1, 100).Word(9, 40).Word(10, 1).Word(77, 1000);
    Load(b);
    // The command comes before the draws so that the window already starts at 32 when the block is
    // read. Item 40 is then slot 8 of the window, which is why GroupAt(8) is checked below.
    Command(screen, "goto 40");
    EXPECT_EQ(screen.Current(), 40u);
    Draw(screen, 1);
    Draw(screen, 0);
    EXPECT_EQ(OutWord(0), 32u);
    EXPECT_EQ(OutWord(1), 64u);
    // The block claims 1000 members, but a group has room for 16. Without the clamp, a loop over
    // the members would run past their array.
    EXPECT_EQ(screen.GroupAt(8).MembersCount, 16u);
    Command(screen, "goto 0xFFFFFFFF");
    EXPECT_EQ(screen.Current(), 40u) << "ignored";
    Command(screen, "goto");
    EXPECT_EQ(screen.Current(), 40u);
}

namespace {
// Gives each test its own file screen, with nothing loaded and the first page selected.
class Files : public ScreenFixture {
protected:
    CUCodeDebugScreenFile screen;
};
} // namespace

TEST_F(Files, DataPageGolden)
{
    Load(ScreenProbes::Files());
    Draw(screen, 1);
    const Grid g = Draw(screen, 0);
    EXPECT_TRUE(MatchesGolden(g, "files-data-page.txt"));
    EXPECT_EQ(g.Attr(4, 1), CScreen::color(0, 7)) << "current";
    EXPECT_EQ(g.Attr(5, 1), CScreen::color(12, 0)) << "closed with pending unprotect";
    EXPECT_EQ(g.Attr(6, 1), CScreen::color(8, 0)) << "closed";
    EXPECT_EQ(g.Attr(7, 1), CScreen::color(7, 0)) << "not in use";
}

TEST_F(Files, MovingPastTheWindowRequestsTheNextOne)
{
    Load(ScreenProbes::Files());
    Draw(screen, 1);
    // Item 31 is the last one of the window from 0 to 31, so a single 'F' has to cross into the
    // next window.
    Command(screen, "goto 31");
    Draw(screen, 1);
    Draw(screen, 0);
    screen.Key('F');
    EXPECT_EQ(screen.Current(), 32u);
    const Grid g = Draw(screen, 0);
    EXPECT_EQ(OutWord(0), 32u);
    EXPECT_EQ(OutWord(1), 64u);
    // The old records are cleared when the window moves. Otherwise files 0 to 31 would be shown
    // under the ids 32 to 63 until the new block arrives.
    for (unsigned i = 0; i < 32; ++i)
        EXPECT_EQ(screen.FileAt(i).W[1], 0u);
    // Rows 4 to 19 show sixteen items, 0x20 to 0x2f, with dashes where no record has come in yet.
    EXPECT_EQ(g.At(4, 1, 30), "0x0020 ----------   ----------");
    EXPECT_EQ(g.At(19, 1, 30), "0x002f ----------   ----------");
    EXPECT_EQ(g.At(4, 60, 10), "----------");
}

TEST_F(Files, GotoHexadecimalAndPages)
{
    Command(screen, "goto 0x40");
    EXPECT_EQ(screen.Current(), 64u);
    screen.Key(ShiftPgDn);
    screen.Key(ShiftPgDn);
    screen.Key(ShiftPgDn);
    // Three steps forward from page 0 stop at page 2, the last one.
    EXPECT_EQ(screen.Page(), 2u);
    ExpectRows(Draw(screen, 1), {{4, std::string(39, ' ') + "FreeBlockSeeker:"}});
    screen.Key(ShiftPgUp);
    EXPECT_EQ(screen.Page(), 1u);
    ExpectRows(Draw(screen, 1), {{4, std::string(39, ' ') + "Pending   Protect:"}});
    screen.Key(PgDn);
    EXPECT_EQ(screen.Current(), 64u) << "no files: PgDn stays";
}

}  // namespace FileGroupAndFileTestsCases
}  // namespace
