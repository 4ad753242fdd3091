// The reader, priority and audio-video core engine screens, built directly
// over the screen fixture and fed the screens' probe blocks.
#include "ScreenProbes.h"
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenAvCore.h"
#include "UCodeDebugScreenPriority.h"
#include "UCodeDebugScreenReader.h"


// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace EngineScreensTestsCases {

using namespace MicrocodeDebugTest;

namespace {
// Key codes the cases hand to Key(). They lie above the character range, so they cannot clash with
// letters such as 'C' or 'e'.
constexpr unsigned PgUp = 274, PgDn = 276;

// Adds one step to ScreenFixture: load a block, then draw. The screen is passed in rather than
// held, because one test may need several screens or a fresh one per case.
class EngineScreen : public ScreenFixture {
protected:
    // The block has to be loaded before the draw, since the screen reads its data while drawing.
    // Passing full as 0 makes a pass that feeds data in or updates an already drawn screen; the
    // default of 1 draws it in full.
    Grid Show(CUCodeDebugScreen& screen, const std::vector<std::uint8_t>& block, int full = 1)
    {
        Load(block);
        return Draw(screen, full);
    }
};

// One chunk of a structure as the microcode puts it in the block.
std::vector<std::uint8_t> Chunk(const std::vector<std::uint8_t>& blob, unsigned index, unsigned length,
                                std::uint8_t state = 2)
{
    // The buffer starts zeroed, so byte 3 stays 0 until the screen sets it to 1 to mark the block
    // as taken. The header is the chunk index in byte 0, the length high byte first in bytes 1 and
    // 2, and the state in byte 4. A length of 1235 is 0x04D3, so the bytes are 0x04 and 0xD3.
    std::vector<std::uint8_t> block(UCODE_DEBUG_BUFFER_IN_SIZE, 0);
    block[0] = static_cast<std::uint8_t>(index);
    block[1] = static_cast<std::uint8_t>(length >> 8);
    block[2] = static_cast<std::uint8_t>(length);
    block[4] = state;
    // The second condition keeps the copy inside the block when the length is larger than the room
    // left after the five header bytes.
    for (unsigned i = 0; i < length && i + 5 < block.size(); ++i) {
        // The offset uses the full chunk size of 1235 even for the shorter last chunk: index 6
        // starts at 7410, and 980 more bytes reach 8390. Positions past the blob read as 0, so a
        // test may ask for an index such as 200 without reading outside the vector.
        const std::size_t at = std::size_t(index) * 1235 + i;
        block[5 + i] = at < blob.size() ? blob[at] : 0;
    }
    return block;
}
} // namespace

// ------------------------------------------------------------ reader

TEST_F(EngineScreen, ReaderCategoriesMatchTheirGoldens)
{
    CUCodeDebugScreenReader reader;
    // The six kinds of block are fed first and the reader keeps what each one brought. The loop
    // below loads kind 0 alone, so the other categories can be drawn only from what was stored
    // here.
    for (unsigned kind = 0; kind <= 5; ++kind)
        Show(reader, ScreenProbes::ReaderBlock(kind), 0);
    // The category advances after each draw, so draw n compares category n. The seventh 'C' is
    // pressed on category 6 and has to wrap to 0.
    for (unsigned category = 0; category <= 6; ++category) {
        const std::string name = "reader-category" + std::to_string(category) + ".txt";
        EXPECT_TRUE(MatchesGolden(Show(reader, ScreenProbes::ReaderBlock(0)), name)) << name;
        reader.Key('C');
    }
    EXPECT_EQ(reader.Category(), 0u) << "after 6 comes 0";
}

TEST_F(EngineScreen, ReaderWindowMarksElementsAbsentAfterStoringOne)
{
    CUCodeDebugScreenReader reader;
    auto block = ScreenProbes::ReaderBlock(4);
    // Byte 35 is the low byte of big-endian word 8, the window's element count, and byte 39 is the
    // low byte of word 9, the index of the element carried. Element 5 lies outside a window of
    // three, so it ends up with index -1 even though this very block delivered it.
    block[8 * 4 + 3] = 3; // three elements in the window
    block[9 * 4 + 3] = 5; // carrying element 5
    Show(reader, block);
    EXPECT_EQ(reader.ElementAt(5).Index, -1);
    EXPECT_EQ(reader.ElementAt(2).Index, 0) << "untouched slots read 0";
    block[9 * 4 + 3] = 1;
    // Now the carried element 1 lies inside a window of four, so it keeps its index and its row
    // shows values, while row 10 is all dashes.
    block[8 * 4 + 3] = 4;
    const Grid g = Show(reader, block);
    EXPECT_EQ(reader.ElementAt(1).Index, 1);
    EXPECT_EQ(g.At(7, 38, 41), "0x00000010 0x00000020 0x01 0x01 0x01 0x00");
    EXPECT_EQ(g.At(10, 38, 10), "----------");
}

TEST_F(EngineScreen, ReaderProfilingIgnoresInvalidEntries)
{
    CUCodeDebugScreenReader reader;
    auto block = ScreenProbes::ReaderBlock(1);
    // Entry 0: profiler kind 2; entry 1: item 40.
    block[2 * 4 + 3] = 2;
    // An entry is seven words long and the first starts at word 2, so entry 1 starts at word 9 and
    // its item number is word 10. Items run from 0 to 39, which makes 40 the first invalid one.
    // The two bad entries leave their slots at zero hits, and a valid one still lands with its 7.
    block[(2 + 7 + 1) * 4 + 3] = 40;
    Show(reader, block);
    EXPECT_EQ(reader.ReaderItem(0, 0).Hits, 0u);
    EXPECT_EQ(reader.ReaderItem(1, 1).Hits, 0u);
    EXPECT_EQ(reader.ReaderItem(0, 2).Hits, 7u);
}

TEST_F(EngineScreen, ReaderKeys)
{
    struct Case {
        std::vector<unsigned> keys;
        unsigned category, cursor;
        std::uint32_t out; // 0: untouched
    };
    // Categories wrap both ways: 'c' from 0 gives 6. The cursor does not wrap: 'e' stays at 0 and
    // fifteen 'E' stop at 13. In category 1 'E' has no effect and PgDn steps by 16 up to 32, the
    // last page start below 40 items. PgDn leaves the cursor alone in categories 0 and 6. 'I',
    // 'i', 'r' and 'f' write 1 to 4 into the first out word.
    const Case cases[] = {
        {{'C', 'C', 'C', 'C', 'C', 'C'}, 6, 0, 0},
        {{'c'}, 6, 0, 0},
        {{'E', 'E', 'e'}, 0, 1, 0},
        {{'e'}, 0, 0, 0},
        {{'E', 'E', 'E', 'E', 'E', 'E', 'E', 'E', 'E', 'E', 'E', 'E', 'E', 'E', 'E'}, 0, 13, 0},
        {{'C', 'E'}, 1, 0, 0},
        {{'C', PgDn}, 1, 16, 0},
        {{'C', PgDn, PgDn, PgDn}, 1, 32, 0},
        {{'C', PgDn, PgUp}, 1, 0, 0},
        {{'c', PgDn}, 6, 0, 0},
        {{PgDn}, 0, 0, 0},
        {{'I'}, 0, 0, 1},
        {{'i'}, 0, 0, 2},
        {{'r'}, 0, 0, 3},
        {{'f'}, 0, 0, 4},
        {{'x', 0x210F}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CUCodeDebugScreenReader reader;
        // The out buffer belongs to the fixture and outlives the reader of one case, so a request
        // left by the previous case would be taken for this one's.
        ClearOut();
        for (unsigned k : c.keys)
            reader.Key(k);
        // The number of keys is printed on failure to help tell which case broke.
        EXPECT_EQ(reader.Category(), c.category) << c.keys.size();
        EXPECT_EQ(reader.Cursor(), c.cursor) << c.keys.size();
        EXPECT_EQ(OutWord(0), c.out) << c.keys.size();
    }
}

TEST_F(EngineScreen, ReaderProfilerPagesEndWithBlankRows)
{
    CUCodeDebugScreenReader reader;
    reader.Key('C');
    reader.Key(PgDn);
    reader.Key(PgDn);
    // Two PgDn put the cursor at 32, so row 6 shows item 32 and row 13 item 39. Row 14 would be
    // item 40 and has to stay blank.
    const Grid g = Show(reader, ScreenProbes::ReaderBlock(1), 0);
    EXPECT_EQ(g.At(6, 1, 25), "        Get file datas in");
    EXPECT_EQ(g.Row(14), "") << "items 40 and on do not exist";
}

// ------------------------------------------------------------ priority

TEST_F(EngineScreen, OlderPriorityPagesMatchTheirGoldens)
{
    CUCodeDebugScreenPriority priority;
    // The older screen takes its page from the block, so one screen object walks through the three
    // pages without any key.
    for (unsigned page = 0; page <= 2; ++page) {
        const std::string name = "priority-older-page" + std::to_string(page) + ".txt";
        EXPECT_TRUE(MatchesGolden(Show(priority, ScreenProbes::OlderPriorityPage(page)), name)) << name;
    }
}

TEST_F(EngineScreen, OlderPriorityCachesReadersAndDropsThoseOutsideIt)
{
    CUCodeDebugScreenPriority priority;
    auto block = ScreenProbes::OlderPriorityPage(0);
    // Byte 726 is the low byte of the start index, stored as a word at the unaligned offset 723.
    // The cache ends at index 47, so the records for 48 and 49 are dropped. Slot 0 is checked as
    // well, because an index that wrapped round would land there.
    block[723 + 3] = 47; // three records from index 47: only the first fits
    Show(priority, block);
    EXPECT_EQ(priority.CachedReader(47).Id, 0xC000u);
    EXPECT_EQ(priority.CachedReader(0).Id, 0u);
}

TEST_F(EngineScreen, PriorityKeys)
{
    using PriorityKeys::ShiftLeft;
    using PriorityKeys::ShiftPgDn;
    using PriorityKeys::ShiftPgUp;
    using PriorityKeys::ShiftRight;
    // Older engine: the page is the block's.
    {
        CUCodeDebugScreenPriority priority;
        // A block must be shown before the keys, because this screen learns from it which page the
        // keys act on.
        Show(priority, ScreenProbes::OlderPriorityPage(0));
        ClearOut();
        priority.Key(ShiftLeft);
        EXPECT_EQ(OutWord(0), ShiftLeft);
        EXPECT_EQ(priority.DisplayMode(), 1u);
        // The mode goes back to 0 here, so the later check on the writers page starts from a known
        // value.
        priority.Key(ShiftRight);
        EXPECT_EQ(priority.DisplayMode(), 0u);
        priority.Key(ShiftPgUp);
        EXPECT_EQ(priority.ReaderScroll(), 0u);
        // Showing the block of page 1 is what changes the page. From here Shift+Left no longer
        // changes the display mode, and Shift+PgDn moves the writer scroll.
        Show(priority, ScreenProbes::OlderPriorityPage(1));
        priority.Key(ShiftLeft);
        EXPECT_EQ(priority.DisplayMode(), 0u) << "writers page: only the microcode sees it";
        priority.Key(ShiftPgDn);
        EXPECT_EQ(priority.WriterScroll(), 1u);
    }
    // Current engine: its own page.
    struct Case {
        std::vector<unsigned> keys;
        unsigned page, mode, readerScroll, allocationScroll;
    };
    // The five pages wrap both ways: PgUp from 0 gives 4, and five PgUp return to 0. The mode
    // changes on page 0 but not on page 1. Scrolls stop at 0, so an up followed by two downs gives
    // 2. On page 2 the same keys move the allocation scroll, and two downs and an up leave 1.
    const Case cases[] = {
        {{PgUp}, 4, 0, 0, 0},
        {{PgUp, PgDn}, 0, 0, 0, 0},
        {{PgUp, PgUp, PgUp, PgUp, PgUp}, 0, 0, 0, 0},
        {{ShiftLeft}, 0, 1, 0, 0},
        {{ShiftLeft, ShiftRight}, 0, 0, 0, 0},
        {{PgDn, ShiftLeft}, 1, 0, 0, 0},
        {{ShiftPgUp, ShiftPgDn, ShiftPgDn}, 0, 0, 2, 0},
        {{PgDn, PgDn, ShiftPgDn, ShiftPgDn, ShiftPgUp}, 2, 0, 0, 1},
    };
    for (const Case& c : cases) {
        CUCodeDebugScreenPriority2 priority;
        for (unsigned k : c.keys) {
            // Clearing before each key proves that this key wrote the out word itself, and not one
            // pressed earlier in the sequence.
            ClearOut();
            priority.Key(k);
            EXPECT_EQ(OutWord(0), k);
        }
        EXPECT_EQ(priority.Page(), c.page);
        EXPECT_EQ(priority.DisplayMode(), c.mode);
        EXPECT_EQ(priority.ReaderScroll(), c.readerScroll);
        EXPECT_EQ(priority.AllocationScroll(), c.allocationScroll);
    }
}

TEST_F(EngineScreen, PriorityStructureArrivesInSevenChunks)
{
    const auto blob = ScreenProbes::PriorityStructure();
    // Six chunks of 1235 bytes are 7410, and a last one of 980 makes 8390. The lengths below rely
    // on this size, so the test stops here if it differs.
    ASSERT_EQ(blob.size(), 8390u);
    CUCodeDebugScreenPriority2 priority;
    // The first refresh asks for chunk 0 whatever the buffer holds.
    Load(Chunk(blob, 3, 1235));
    // The request goes out as the chunk index in byte 4, the length high byte first in bytes 5 and
    // 6, and a 1 in byte 8.
    Draw(priority, 1);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ((out[5] << 8) | out[6], 1235);
    EXPECT_EQ(out[8], 1);
    // Each pass delivers the chunk that the screen has just asked for, and then checks the request
    // for the one after it.
    for (unsigned i = 0; i < 7; ++i) {
        const unsigned length = i < 6 ? 1235 : 980;
        Load(Chunk(blob, i, length));
        ClearOut();
        Draw(priority, 0);
        const unsigned next = i < 6 ? i + 1 : 0;
        // This is the length of the next chunk, not of the current one. After chunk 5 comes the
        // short chunk 6 of 980 bytes, and after chunk 6 the reading starts over with chunk 0 at
        // the full 1235.
        const unsigned nextLength = i < 5 ? 1235 : i == 5 ? 980 : 1235;
        EXPECT_EQ(out[4], next) << i;
        EXPECT_EQ((out[5] << 8) | out[6], nextLength) << i;
        EXPECT_EQ(in[3], 1) << "the block is marked as taken";
        // A redraw without a new block takes nothing and asks nothing.
        ClearOut();
        // The mark set in byte 3 is still in the input buffer, so this draw must not take the
        // chunk a second time. Byte 8 stays 0 because no request is written.
        Draw(priority, 0);
        EXPECT_EQ(out[8], 0) << i;
    }
    // Comparing the whole structure catches a chunk copied to the wrong offset, which the request
    // checks alone would miss.
    EXPECT_TRUE(std::equal(blob.begin(), blob.end(), priority.Structure()));
}

TEST_F(EngineScreen, PriorityChunkOutsideTheStructureRestartsTheReading)
{
    const auto blob = ScreenProbes::PriorityStructure();
    CUCodeDebugScreenPriority2 priority;
    Load(Chunk(blob, 0, 1235, 0));
    Draw(priority, 1);
    Load(Chunk(blob, 0, 1235));
    Draw(priority, 0);
    // The rest of the test needs a reading that is already under way. Were the screen still asking
    // for chunk 0, a restart could not be told from no reaction.
    ASSERT_EQ(out[4], 1);
    // Chunk 6 of a whole 1,235 bytes would pass the 8,390-byte structure.
    std::vector<std::uint8_t> before(priority.Structure(), priority.Structure() + 8390);
    // Chunk 6 starts at 7410, and 1235 bytes more would end at 8645. The payload is overwritten
    // with 0xEE so that even a partial copy would show up in the comparison.
    auto bad = Chunk(blob, 6, 1235);
    std::fill(bad.begin() + 5, bad.end(), 0xEE);
    Load(bad);
    ClearOut();
    Draw(priority, 0);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ((out[5] << 8) | out[6], 1235);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), priority.Structure())) << "nothing copied";
    // Here the length is small but the index is not: 200 times 1235 lies far beyond the structure.
    // It has to restart the reading in the same way.
    Load(Chunk(blob, 200, 10));
    ClearOut();
    Draw(priority, 0);
    EXPECT_EQ(out[4], 0);
}

TEST_F(EngineScreen, CurrentPriorityPagesMatchTheirGoldens)
{
    const auto blob = ScreenProbes::PriorityStructure();
    CUCodeDebugScreenPriority2 priority;
    Load(Chunk(blob, 0, 1235, 0));
    Draw(priority, 1);
    // The screen must hold the whole structure before the pages are compared, because the loop
    // below loads no further block.
    for (unsigned i = 0; i < 7; ++i) {
        Load(Chunk(blob, i, i < 6 ? 1235 : 980));
        Draw(priority, 0);
    }
    for (unsigned page = 0; page <= 4; ++page) {
        const std::string name = "priority-page" + std::to_string(page) + ".txt";
        // The page is compared before PgDn moves on, so the last press only wraps the page after
        // the final check.
        EXPECT_TRUE(MatchesGolden(Draw(priority, 1), name)) << name;
        priority.Key(PgDn);
    }
}

TEST_F(EngineScreen, CurrentPriorityReaderScrollAndAllocationPercent)
{
    auto blob = ScreenProbes::PriorityStructure();
    CUCodeDebugScreenPriority2 priority;
    Load(Chunk(blob, 0, 1235, 0));
    Draw(priority, 1);
    for (unsigned i = 0; i < 7; ++i) {
        Load(Chunk(blob, i, i < 6 ? 1235 : 980));
        Draw(priority, 0);
    }
    // Twenty presses go well past the end of the list. After the next draw the scroll reads 5, so
    // row 4 shows the reader with index 5.
    for (int i = 0; i < 20; ++i)
        priority.Key(PriorityKeys::ShiftPgDn);
    const Grid g = Draw(priority, 1);
    EXPECT_EQ(priority.ReaderScroll(), 5u);
    EXPECT_EQ(g.At(4, 1, 8), "0000A005") << "the list starts with the sixth reader";

    priority.Key(PgDn);
    priority.Key(PgDn);
    const Grid allocation = Draw(priority, 1);
    EXPECT_EQ(allocation.Row(5), "00: SN 10000      Rating    10 MB/s (  5%)");
    EXPECT_EQ(allocation.Row(7), "") << "entry 2 is free";

    // No SDTI bandwidth: no percentage, and no division by zero.
    blob[4] = blob[5] = blob[6] = blob[7] = 0;
    Load(Chunk(blob, 0, 1235));
    // The first draw takes the chunk and the second is the one compared. The rating stays at 10
    // MB/s and only the percentage drops to 0.
    Draw(priority, 0);
    EXPECT_EQ(Draw(priority, 1).Row(5), "00: SN 10000      Rating    10 MB/s (  0%)");
}

// ------------------------------------------------------------ audio-video core

TEST_F(EngineScreen, AvCoreViewsMatchTheirGoldens)
{
    CUCodeDebugScreenReaderInterface readers;
    // The block of kind 1 goes in first so that the screen already holds its data when the block
    // of kind 0 is drawn and compared.
    Show(readers, ScreenProbes::ReaderInterfaceBlock(1));
    EXPECT_TRUE(MatchesGolden(Show(readers, ScreenProbes::ReaderInterfaceBlock(0)), "reader-interface-view0.txt"));
    readers.Key(CUCodeDebugScreenAvCore::KeyCtrlRight);
    EXPECT_TRUE(MatchesGolden(Show(readers, ScreenProbes::ReaderInterfaceBlock(0), 0), "reader-interface-view1.txt"));

    CUCodeDebugScreenSamplesCache cache;
    Show(cache, ScreenProbes::SamplesCacheBlock(1));
    EXPECT_TRUE(MatchesGolden(Show(cache, ScreenProbes::SamplesCacheBlock(0)), "samples-cache-view0.txt"));
    // This screen has two views, so Ctrl+Left from view 0 wraps to view 1 just as Ctrl+Right would
    // reach it.
    cache.Key(CUCodeDebugScreenAvCore::KeyCtrlLeft);
    EXPECT_TRUE(MatchesGolden(Show(cache, ScreenProbes::SamplesCacheBlock(0), 0), "samples-cache-view1.txt"));

    CUCodeDebugScreenPreloadEngine preload;
    EXPECT_TRUE(MatchesGolden(Show(preload, ScreenProbes::PreloadEngineBlock()), "preload-engine.txt"));
    auto other = ScreenProbes::PreloadEngineBlock();
    // Byte 3 changes the kind of the block and byte 7 one of its values. Comparing with the same
    // golden shows that neither the value nor the drawing follows a block of the wrong kind.
    other[3] = 1;
    other[7] = 0x99;
    EXPECT_TRUE(MatchesGolden(Show(preload, other), "preload-engine.txt")) << "a block of another kind is ignored";
}

TEST_F(EngineScreen, ReaderInterfaceChannelRows)
{
    CUCodeDebugScreenReaderInterface readers;
    auto block = ScreenProbes::ReaderInterfaceBlock(0);
    // Channel 1: inactive, mask bit set (word 9 = 5: channels 0 and 2).
    const Grid g = Show(readers, block);
    // The mask 5 is binary 101, so the rows of channels 0 and 2 start with their numbers and the
    // row of channel 1 starts with dashes.
    EXPECT_EQ(g.Row(6), "00 1 00000010 00000020 010>H<010 V F 02 03 0012 000000f0 1122334455667788");
    EXPECT_EQ(g.Row(7), "-- - 00000000 00000000 000>H<000 - - 00 00 0000 00000000 0000000000000000");
    EXPECT_EQ(g.Row(8), "02 - 00000000 00000000 000>H<000 - - 00 00 0000 00000000 0000000000000000");
    EXPECT_EQ(g.Row(3), "0002 001f 00007 0000abcd 050>00000096<050 00000003 00000009  1-0");
    // Equal buffering bounds: no distances.
    block[40 + 13] = 0;
    // Bytes 53 to 56 are overwritten so that the two bounds meet. The figures on both sides of the
    // H drop from 010 to 000.
    block[40 + 14] = 0;
    block[40 + 15] = 0;
    block[40 + 16] = 140;
    EXPECT_EQ(Show(readers, block).At(6, 24, 9), "000>H<000");
}

TEST_F(EngineScreen, AvCoreKeys)
{
    using K = CUCodeDebugScreenAvCore;
    struct Case {
        int screen; // 0 reader interface, 1 samples cache, 2 preload engine
        std::vector<unsigned> keys;
        std::uint32_t out;
        unsigned view;
    };
    // The out word keeps the code of the last key, so three Ctrl+Right leave one 3 and not a sum.
    // The reader interface has three views: three steps right return to 0, and one step left gives
    // 2. The samples cache has two, and the preload engine stays at view 0. The codes differ per
    // screen: 'r' is 5 on the first and 3 on the others.
    const Case cases[] = {
        {0, {K::KeyCtrlRight, K::KeyCtrlRight, K::KeyCtrlRight}, 3, 0},
        {0, {K::KeyCtrlLeft}, 4, 2},
        {0, {'r'}, 5, 0},
        {0, {'f'}, 6, 0},
        {0, {PgUp}, 2, 0},
        {0, {PgDn}, 1, 0},
        {0, {'x', 'C'}, 0, 0},
        {1, {K::KeyCtrlLeft}, 2, 1},
        {1, {K::KeyCtrlRight, K::KeyCtrlRight}, 1, 0},
        {1, {'r'}, 3, 0},
        {1, {'f', PgUp}, 0, 0},
        {2, {K::KeyCtrlLeft}, 2, 0},
        {2, {K::KeyCtrlRight}, 1, 0},
        {2, {'r'}, 3, 0},
        {2, {PgDn}, 0, 0},
    };
    for (const Case& c : cases) {
        CUCodeDebugScreenReaderInterface readers;
        CUCodeDebugScreenSamplesCache cache;
        CUCodeDebugScreenPreloadEngine preload;
        // The array lets a case pick its screen by number through the common base. The objects are
        // rebuilt for each case, so views and requests start from scratch.
        CUCodeDebugScreenAvCore* screens[3] = {&readers, &cache, &preload};
        ClearOut();
        for (unsigned k : c.keys)
            screens[c.screen]->Key(k);
        EXPECT_EQ(OutWord(0), c.out) << c.screen << " " << c.keys.size();
        EXPECT_EQ(screens[c.screen]->View(), c.view) << c.screen;
    }
}

}  // namespace EngineScreensTestsCases
}  // namespace
