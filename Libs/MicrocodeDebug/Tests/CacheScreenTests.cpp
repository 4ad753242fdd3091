// The AV cache screen: the six pages, the macro-block map's colours, the
// command keys and the clamps of the answer's sizes.
#include "ScreenProbes.h"
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenCache.h"


// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CacheScreenTestsCases {

using namespace MicrocodeDebugTest;

namespace {
constexpr unsigned PgUp = 274, PgDn = 276;

// Tests load an answer block, let the screen draw it into a grid, then check the grid, and the out
// words the screen leaves for the microcode: word 0 asks for a sub-page, word 1 carries a command.
// GoogleTest builds a new fixture for each test, so the screen object is new too.
class Cache : public ScreenFixture {
protected:
    // Steps forward with 'C', which wraps from 5 to 0, so a target of 0 to 5 is reached from any
    // page. A target above 5 would loop forever.
    void GoTo(unsigned category)
    {
        while (screen.Category() != category)
            screen.Key('C');
    }
    CUCodeDebugScreenCache screen;
};
} // namespace

TEST_F(Cache, CharacteristicsAndMacroBlockMap)
{
    Load(ScreenProbes::CacheSubPage(0));
    const Grid g = Draw(screen, 1);
    EXPECT_EQ(OutWord(0), 0u);
    // The total is derived: 100 blocks of 8MB make 800MB. The map takes 64 blocks a row, so row 13
    // is full and row 14 holds the other 36.
    ExpectRows(g, {{2, "Characteristics"},
                   {3, "  base address:0x0000000123400000"},
                   {4, "          size:000800MB (00100 macro blocks of 08MB)"},
                   {5, " fragmentation:04 (minimum block size: 02MB)"},
                   {6, "    free space:000480MB (000320MB min)"},
                   {7, "block IOs  2MB:00100 loads - 00200 saves - 00000 pending"},
                   {10, "block IOs 32MB:00103 loads - 00203 saves - 00003 pending"},
                   {12, "macro blocks (fragmentation: #2MB #8MB #16MB #32MB)"},
                   {13, std::string(64, '#')},
                   {25, "c/C: Category - x: invalidate - l: lock"}});
    // Block i has class i mod 5, marked when i is a multiple of 7.
    EXPECT_EQ(g.Attr(13, 1), CScreen::color(10, 4));
    // Column c of row 13 is block c - 1, so this is block 1, class 1. The background 4 is the
    // mark; block 0 above has it because 0 is a multiple of 7.
    EXPECT_EQ(g.Attr(13, 2), CScreen::color(11, 0));
    EXPECT_EQ(g.Attr(13, 3), CScreen::color(3, 0));
    EXPECT_EQ(g.Attr(13, 4), CScreen::color(9, 0));
    EXPECT_EQ(g.Attr(13, 5), CScreen::color(8, 0));
    EXPECT_EQ(g.Attr(13, 8), CScreen::color(3, 4)) << "block 7";
    // Row 14 starts at block 64, so column 36 is 64 + 35 = 99. Its class is 99 mod 5 = 4, and 99
    // mod 7 = 1 leaves it unmarked.
    EXPECT_EQ(g.Attr(14, 36), CScreen::color(8, 0)) << "block 99";
    EXPECT_EQ(g.Attr(14, 37), CScreen::color(0, 0)) << "past the last block";
    EXPECT_EQ(g.Row(15), "");
    // The legend's signs take the colours of the map: column 30 (2MB) matches class 0 and column
    // 46 (32MB) matches class 3.
    EXPECT_EQ(g.Attr(12, 30), CScreen::color(10, 0));
    EXPECT_EQ(g.Attr(12, 46), CScreen::color(9, 0));
}

// The state array holds 512 blocks and the palette five classes.
TEST_F(Cache, OversizeCountAndUnknownClassesAreClamped)
{
    BlockBuilder b;
    // The block size is 2MB, the minimum block size 0 and the count far too large. Fragmentation
    // is block size over minimum size (8 / 2 = 4 in the test above), so a zero minimum has to give
    // 00 without a division.
    b.Word(0, 0).Be32(12, 2u << 20).Be32(16, 0).Be32(20, 0xFFFFFFFFu);
    // The low three bits give classes 5 to 7 and bit 3 is the mark. Block 1 gets 5 + 1 + 8 = 14,
    // which is class 6 with the mark.
    for (unsigned i = 0; i < 512; ++i)
        b.U8(64 + i, static_cast<std::uint8_t>(5 + i % 3 + (i % 2 ? 8 : 0)));
    Load(b);
    const Grid g = Draw(screen, 1);
    EXPECT_EQ(screen.Chars().Count, 512u);
    ExpectRows(g, {{4, "          size:001024MB (00512 macro blocks of 02MB)"},
                   {5, " fragmentation:00 (minimum block size: 00MB)"},
                   {20, std::string(64, '#')}});
    EXPECT_EQ(g.Attr(13, 1), CScreen::color(8, 0)) << "class 5 drawn as class 4";
    EXPECT_EQ(g.Attr(13, 2), CScreen::color(8, 4));
    // Row 20, column 64 is block 7 * 64 + 63 = 511, the last one the array holds. Its state is
    // also 14.
    EXPECT_EQ(g.Attr(20, 64), CScreen::color(8, 4));
    EXPECT_EQ(g.Row(21), "") << "no map row past 512 blocks";
}

TEST_F(Cache, MicroBlocksLoadStatisticsAndRemoteBlocks)
{
    GoTo(1);
    Load(ScreenProbes::CacheSubPage(1));
    // Draw gets 0 here and the labels are still expected, because a change of category calls for
    // them by itself.
    Grid g = Draw(screen, 0);
    EXPECT_EQ(OutWord(0), 1u);
    ExpectRows(g, {{2, "Micro blocks browser"},
                   {5, "0000 02MB 0x00001000 0x00002000 0x00003000 0x0040"},
                   {6, "0001 ---- ---------- ---------- ---------- ------"},
                   {25, "c/C: Category - PG UP/DOWN: Page"}});
    GoTo(2);
    Load(ScreenProbes::CacheSubPage(2));
    g = Draw(screen, 0);
    EXPECT_EQ(OutWord(0), 2u);
    ExpectRows(g, {{4, "            to reach scheduler 000000010 000000005 000000012 000000030 000000007"},
                   {17, " Delay between 2 blocks avail. 000000000 000000000 000000000 000000000 000000000"}});
    GoTo(3);
    Load(ScreenProbes::CacheSubPage(3));
    g = Draw(screen, 0);
    ExpectRows(g, {{5, " 00 000000AB 100  00000000  00000005  00000ABCDE  0001  0000   NO 123456789"},
                   {6, " 01 000000AB 101  0000000A  0000000F  00000ABCDF  0001  0001  YES 12345678A"}});
}

TEST_F(Cache, NewCachePagesAndQuotients)
{
    GoTo(4);
    Load(ScreenProbes::CacheSubPage(32));
    Grid g = Draw(screen, 0);
    // The sub-page asked for is not the category number on the newer pages: category 4 asks for 32
    // and category 5 for 33.
    EXPECT_EQ(OutWord(0), 32u);
    ExpectRows(g, {{4, "Cache:   0256 Blocks of 02MB starting @ 0x0012345678  locked)"},
                   {5, "free (cur/min)  : 0200/0200 -- IOs (load/save) : 0x00000010/0x00000020"},
                   {7, "BCID  USE    STATE   IN         OUT        BDID       FRAG SID"}});
    GoTo(5);
    BlockBuilder b;
    b.Word(0, 33);
    // Each word holds three times its index, so a printed figure tells which word it came from:
    // 000000021 is word 7.
    for (unsigned w = 1; w <= 47; ++w)
        b.Word(w, w * 3);
    // These must follow the loop, which would overwrite them. Byte 132 is word 33, the divisor of
    // word 34: 102 / 4 is printed as 25, the fraction dropped.
    b.Be32(120, 0).Be32(132, 4);
    Load(b);
    g = Draw(screen, 0);
    EXPECT_EQ(OutWord(0), 33u);
    ExpectRows(g, {{4, " BlockManager Lock time allocs 000000003 000000006 000000009 000000012 000000018"},
                   {6, " Alloc Rq Rl GNI mAM Q 000000021 000000024 000081 000084 000000 000093 0030"},
                   {9, "RTK 2MB mAM 8Mb mAM 000000096 000000025 000000105 000000108 000000001 000000117"},
                   {25, "c/C: Category - L: dump LRU"}});
}

TEST_F(Cache, KeysSendCommandsInWordOne)
{
    struct Row {
        unsigned category, key;
        std::uint32_t command;
    };
    // Command 0 means the key does nothing on that page. Digits give 8 + digit on category 0 and
    // 36 + digit on categories 4 and 5; 'x' and 'l' are 28 higher there as well. 'l' and 'L' are
    // different commands.
    const Row rows[] = {{0, '1', 9},  {0, '9', 17}, {0, 'l', 8},   {0, 'x', 7},   {0, 'r', 18},  {2, 'r', 19},
                        {3, 'r', 20}, {1, 'r', 0},  {1, PgUp, 4},  {1, PgDn, 3},  {3, PgUp, 6},  {3, PgDn, 5},
                        {0, PgDn, 0}, {4, '1', 37}, {5, '9', 45},  {4, 'L', 48},  {4, 'l', 36},  {5, 'x', 35},
                        {4, 'r', 46}, {5, 'r', 47}, {4, PgDn, 0}};
    for (const Row& r : rows) {
        GoTo(r.category);
        // Clearing comes after GoTo and before the key, so that a command left by the row before
        // cannot be taken for this one: {1, 'r'} expects 0 right after a row that sent 20.
        ClearOut();
        screen.Key(r.key);
        EXPECT_EQ(OutWord(1), r.command) << "category " << r.category << " key " << r.key;
    }
    GoTo(0);
    screen.Key('c');
    EXPECT_EQ(screen.Category(), 5u);
    screen.Key('C');
    EXPECT_EQ(screen.Category(), 0u);
}

TEST_F(Cache, ACategoryChangeShowsTheLabelsAndTheLastAnswerOfThatPage)
{
    Load(ScreenProbes::CacheSubPage(2));
    // The screen is still on category 0, yet it has to keep this answer under the answer's own
    // sub-page number, 2, for later.
    Draw(screen, 1);
    screen.Key('C');
    screen.Key('C');
    // The microcode has not answered sub-page 2 again: the copy is shown.
    Load(ScreenProbes::CacheSubPage(0));
    const Grid g = Draw(screen, 0);
    // While the copy is on show, the screen goes on asking for sub-page 2, so a new answer can
    // replace it.
    EXPECT_EQ(OutWord(0), 2u);
    ExpectRows(g, {{2, "Blocks load statistics (unit: micro-seconds) ('r' to reset)"},
                   {4, "            to reach scheduler 000000010 000000005 000000012 000000030 000000007"}});
}

}  // namespace CacheScreenTestsCases
}  // namespace
