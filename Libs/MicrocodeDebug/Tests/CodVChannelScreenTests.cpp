// The video codec channel screen: the three areas of pages, the edit mode
// with its locked keys, the commands and the cursor over missing pages.
#include "ScreenProbes.h"
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenCodVChannel.h"

#include <Debug.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CodVChannelScreenTestsCases {

using namespace MicrocodeDebugTest;

namespace {
constexpr unsigned Up = 269, Down = 270, Left = 271, Right = 272, PgUp = 274, PgDn = 276;
// 0x2000 marks Ctrl and 0x4000 marks Shift, added to the ASCII letter: 0x6044 is both with 'D'
// (0x44).
constexpr unsigned CtrlE = 0x2045, CtrlF = 0x2046, CtrlShiftD = 0x6044, CtrlShiftM = 0x604D;

class CodVChannel : public ScreenFixture {
protected:
    void TearDown() override
    {
        // The lock is static and would outlive a test that an ASSERT ends in edit mode, as can
        // happen in the edit test below.
        CDebug::m_bLockedKey = false;
        ScreenFixture::TearDown();
    }
    void Answer(std::uint32_t area, std::uint32_t firstPage, bool valid = true)
    {
        // The answer is for channel 3 and carries pages from firstPage on, five at most. The draw
        // that follows makes the screen take it.
        Load(ScreenProbes::CodecChannelPages(3, area, firstPage, valid));
        Draw(screen, 0);
    }
    void ToArea(unsigned area)
    {
        // 'C' goes round the areas 0, 1, 2 and is ignored in edit mode, so calling this while
        // editing another area would loop for ever.
        while (screen.Area() != area)
            screen.Key('C');
    }
    CUCodeDebugScreenCodVChannel screen;
};
} // namespace

TEST_F(CodVChannel, PlainPagesWithTheirHeaderAndFilter)
{
    Load(ScreenProbes::CodecChannelPages(3, 0, 0, true));
    const Grid g = Draw(screen, 1);
    EXPECT_EQ(OutWord(1), 0u);
    // A page is 32 bytes: two lines and a blank one, so page p starts on row 6 + 3p. Page 4 is on
    // row 18 at address 4 x 32 = 0x80. The probe starts each page's bytes at its page number,
    // which tells the pages apart.
    ExpectRows(g, {{3, "  VCodec channel #03 DPRAM pages (cache) (f)iltering:            PAGES"},
                   {5, "             00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"},
                   {6, "  0x00000000 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ................"},
                   {7, "  0x00000010 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F ................"},
                   {8, ""},
                   {9, "  0x00000020 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 ................"},
                   {18, "  0x00000080 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 ................"},
                   {25, "c/C: Category - PG UP/DOWN: Channel"}});
}

// Each answer's pages take the place of the last ones, whose rows may lie
// elsewhere (page 0 has a header line, the last pages of an area are fewer
// than five): no row keeps an address of the pages drawn before.
TEST_F(CodVChannel, LaterPagesLeaveNothingOfTheEarlierOnes)
{
    Load(ScreenProbes::CodecChannelPages(3, 0, 0, true));
    Draw(screen, 1);
    // The order makes the drawn rows shrink and grow: five pages from 36, two from 62 (62 and 63),
    // five with the header line from 0, then three from 61.
    for (unsigned first : {36u, 62u, 0u, 61u}) {
        Answer(0, first);
        EXPECT_EQ(CodecChannelRowStarts(Grid::Snapshot()), CodecChannelRowStarts(first))
            << "pages from " << first << "\n" << Grid::Snapshot().Text();
    }
}

TEST_F(CodVChannel, InvalidCacheShowsZerosAndFrozenAnswersKeepTheArea)
{
    Load(ScreenProbes::CodecChannelPages(3, 0, 0, false));
    Grid g = Draw(screen, 1);
    ExpectRows(g, {{6, "  0x00000000 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ................"}});
    // In a valid answer this byte would be 1.
    EXPECT_EQ(screen.PageOf(0, 0).Bytes[1], 0) << "zeroed in the table too";
    // With answers frozen, the next block, from channel 9, must change neither the channel shown
    // nor the page table. The area still moves on, because 'C' works on the screen itself.
    screen.Key('f');
    EXPECT_FALSE(screen.TakingAnswers());
    screen.Key('C');
    Load(ScreenProbes::CodecChannelPages(9, 1, 0, true));
    g = Draw(screen, 0);
    EXPECT_EQ(OutWord(1), 1u) << "word 1 still carries the area";
    EXPECT_EQ(g.At(3, 19, 2), "03") << "the channel number stays";
    EXPECT_FALSE(screen.PageOf(1, 0).Received);
}

TEST_F(CodVChannel, KeysAndCommands)
{
    struct Row {
        unsigned key;
        std::uint32_t command;
    };
    // 'z' is bound to nothing and leaves command 0. The output is cleared before each key, so a
    // command left by the row before cannot pass for a new one.
    const Row rows[] = {{PgDn, 1}, {PgUp, 2}, {'P', 3},  {'p', 4},  {CtrlF, 7},
                        {'a', 8},  {CtrlShiftD, 9}, {CtrlShiftM, 10}, {'z', 0}};
    // Area 2 is used so that word 1 differs from a cleared word.
    ToArea(2);
    for (const Row& r : rows) {
        ClearOut();
        screen.Key(r.key);
        EXPECT_EQ(OutWord(0), r.command) << r.key;
        EXPECT_EQ(OutWord(1), 2u);
    }
    screen.Key('C');
    EXPECT_EQ(screen.Area(), 0u);
    screen.Key('c');
    EXPECT_EQ(screen.Area(), 2u);
}

TEST_F(CodVChannel, EditSequencesLockTheKeysAndWriteBytes)
{
    screen.Key(CtrlE);
    EXPECT_FALSE(screen.Editing()) << "no edit mode on the plain pages";
    EXPECT_FALSE(CDebug::m_bLockedKey);
    for (unsigned area : {1u, 2u}) {
        ToArea(area);
        Answer(area, 0);
        screen.Key(CtrlE);
        ASSERT_TRUE(screen.Editing());
        EXPECT_TRUE(CDebug::m_bLockedKey);
        // Digits shift in from the right and two are kept, so "123" leaves 0x23.
        Type(screen, "123");
        EXPECT_EQ(screen.Value(), 0x23u);
        Type(screen, "AF");
        EXPECT_EQ(screen.Value(), 0x23u) << "upper-case letters are not digits";
        screen.Key('C');
        EXPECT_EQ(screen.Area(), area) << "no area change while editing";
        // Byte 70 is 2 x 32 + 6, which is why words 2 and 3 are expected to be page 2 and offset
        // 6. The value itself follows the four words, at byte 16.
        screen.SetCursor(70);
        ClearOut();
        screen.Key(' ');
        EXPECT_EQ(OutWord(0), area == 1 ? 5u : 6u);
        EXPECT_EQ(OutWord(1), area);
        EXPECT_EQ(OutWord(2), 2u);
        EXPECT_EQ(OutWord(3), 6u);
        EXPECT_EQ(out[16], 0x23);
        const Grid g = Draw(screen, 0);
        ExpectRows(g, {{3, area == 1 ? "  VCodec channel #03 DPRAM pulldowns pages (CTRL + E to leave edit mode)"
                                     : "  VCodec channel #03 DPRAM pullups pages (CTRL + E to leave edit mode)"},
                       {23, "  Value to write: 0x23 ('0'..'9','a'..'f' keys to edit and 'space' to commit)"}});
        // Byte 70: page 2 (third page drawn), its first line, offset 6.
        EXPECT_EQ(g.At(12, 31, 4), area == 1 ? "<18>" : "<28>") << g.Text();
        // The brackets take the place of the blanks on both sides of the byte. The byte is the one
        // from the answer, 0x18 or 0x28, and not the 0x23 just sent.
        EXPECT_EQ(g.Attr(12, 31), CScreen::color(10, 0));
        screen.Key(CtrlE);
        EXPECT_FALSE(screen.Editing());
        EXPECT_FALSE(CDebug::m_bLockedKey);
    }
}

TEST_F(CodVChannel, CursorMovesOverMissingPages)
{
    ToArea(1);
    Answer(1, 0);   // pages 0-4
    Answer(1, 10);  // pages 10-14
    screen.Key(CtrlE);
    struct Step {
        unsigned start, key, expected;
    };
    // The received pages cover bytes 0-159 and 320-479. Right from 159 and Left from 320 jump the
    // gap. Down from 150 would reach 166, on a missing page, and goes on to 326, the same offset 6
    // in the line. With no received page further on, 479 and 2047 stay put.
    const Step steps[] = {{5, Up, 0},        {0, Left, 0},      {159, Right, 320}, {320, Left, 159},
                          {33, Down, 49},    {477, Right, 478}, {479, Right, 479}, {40, Up, 24},
                          {2047, Right, 2047}, {150, Down, 326}};
    for (const Step& s : steps) {
        screen.SetCursor(s.start);
        screen.Key(s.key);
        EXPECT_EQ(screen.Cursor(), s.expected) << s.start << " key " << s.key;
    }
}

// Pages of 2,048 or more are past the area's 64 pages.
TEST_F(CodVChannel, PagesPastTheAreaAreIgnored)
{
    BlockBuilder b;
    b.Be32(0, 1).Be32(4, 1).Be32(28, 1);
    // A page's address is divided by 32 and rounded down: 32 gives page 1 and 2047 gives page 63.
    // The other three fall at page 64 or far beyond. Two of them have large values that must not
    // wrap round into the table.
    const std::uint32_t addresses[5] = {2048, 0xFFFFFFE0u, 32, 0x7FFFFFFFu, 2047};
    for (unsigned p = 0; p < 5; ++p) {
        b.Be32(32 + 36 * p, addresses[p]);
        // The first byte names the record, so 0xA2 in page 1 shows that it came from the third
        // one.
        b.U8(32 + 36 * p + 4, static_cast<std::uint8_t>(0xA0 + p));
    }
    Load(b);
    ToArea(1);
    Draw(screen, 1);
    EXPECT_TRUE(screen.PageOf(1, 1).Received);
    EXPECT_EQ(screen.PageOf(1, 1).Bytes[0], 0xA2);
    EXPECT_TRUE(screen.PageOf(1, 63).Received);
    for (unsigned i = 2; i < 63; ++i)
        EXPECT_FALSE(screen.PageOf(1, i).Received) << i;
}

}  // namespace CodVChannelScreenTestsCases
}  // namespace
