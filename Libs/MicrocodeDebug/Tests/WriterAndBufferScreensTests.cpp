// The writer screens, the block writer, the AV buffer and the microcode's
// statistics, drawn from built blocks.
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenAVBuffer.h"
#include "UCodeDebugScreenUCode.h"
#include "UCodeDebugScreenWriter.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace WriterAndBufferScreensTestsCases {

using namespace MicrocodeDebugTest;

namespace {
constexpr unsigned PgUp = 274, PgDn = 276;

// Lays out a block as the writer screens read it: word 0, the kind in word 1, then eight records
// from word 2, recordWords apart. With the default of 6, record 1 starts at word 8 and record 7 at
// word 44. A record longer than recordWords would be overwritten in part by the one after it.
BlockBuilder WriterBlock(std::uint32_t kind, std::vector<std::vector<std::uint32_t>> records, unsigned recordWords = 6)
{
    BlockBuilder b;
    b.Word(0, 2).Word(1, kind);
    for (unsigned r = 0; r < 8; ++r) {
        // The unused records are filled too: 0xFFFFFFFF is outside every index range, so a screen
        // skips them and a case sees just the records it passed.
        const std::vector<std::uint32_t> rec = r < records.size() ? records[r] : std::vector<std::uint32_t>{0xFFFFFFFF};
        for (unsigned i = 0; i < rec.size(); ++i)
            b.Word(2 + recordWords * r + i, rec[i]);
    }
    return b;
}

class Writers : public ScreenFixture {
protected:
    CUCodeDebugScreenHRWriter hr;
    CUCodeDebugScreenLRWriter lr;
};
} // namespace

TEST_F(Writers, VariablesPageShowsLabelsFirstThenValues)
{
    BlockBuilder v;
    v.Word(0, 3).Word(1, 0);
    // Each word holds 0x100 plus its own number, so a value on screen tells which word it came
    // from: 0x0000010e is word 14.
    for (unsigned w = 2; w <= 14; ++w)
        v.Word(w, 0x100 + w);
    Load(v);
    Grid g = Draw(hr, 1);
    // The writer screens draw their labels before they take the block, so this first draw still
    // shows zeros although the block is already loaded. The values need the second draw, made with
    // 0.
    ExpectRows(g, {{2, "                                                           Opened writers: 0000"},
                   {4, "Address:               0x00000000  BCID   BDID       FRAG IN         OUT"},
                   {5, "State:                 0x00000000  0x0000 0x00000000 0    0x00000000 0x00000000"},
                   {16, "VideoSpaceLocked:      0x00000000  0x0000 0x00000000 0    0x00000000 0x00000000"},
                   {17, "                                   0x0000 0x00000000 0    0x00000000 0x00000000"},
                   {25, "c/C: Category - i/I: Instance"}});
    g = Draw(hr, 0);
    // Screen order is not block order here: BackgroundState comes from word 5 and LastError from
    // word 4.
    ExpectRows(g, {{2, "                                                           Opened writers: 0003"},
                   {4, "Address:               0x00000102  BCID   BDID       FRAG IN         OUT"},
                   {5, "State:                 0x00000103  0x0000 0x00000000 00   0x00000000 0x00000000"},
                   {6, "BackgroundState:       0x00000105  0x0000 0x00000000 00   0x00000000 0x00000000"},
                   {7, "LastError:             0x00000104  0x0000 0x00000000 00   0x00000000 0x00000000"},
                   {16, "VideoSpaceLocked:      0x0000010e  0x0000 0x00000000 00   0x00000000 0x00000000"}});
    // The low-resolution screen takes eight counters: video space locked stays 0.
    Draw(lr, 1);
    EXPECT_EQ(lr.VideoSpaceLocked(), 0u);
    EXPECT_EQ(hr.VideoSpaceLocked(), 0x10Eu);
}

TEST_F(Writers, HistoryIndexesFillRowsFromTheBottom)
{
    // Gets the label draw out of the way, so that the next draw shows the history records.
    Draw(hr, 1);
    // A record is index, in, out, BCID, BDID, fragment. Index 0 is the bottom row, 24, and higher
    // indexes go up, so index 3 lands on row 24 - 3 = 21.
    Load(WriterBlock(1, {{3, 0x11, 0x22, 0x33, 0x44, 5}, {25, 9, 9, 9, 9, 9}, {0, 1, 2, 3, 4, 6}}));
    const Grid g = Draw(hr, 0);
    ExpectRows(g, {{21, "                                   0x0033 0x00000044 05   0x00000011 0x00000022"}});
    EXPECT_EQ(g.At(24, 36, 44), "0x0003 0x00000004 06   0x00000001 0x00000002");
    // The refused record is filled with 9s and no accepted one has a 9, so a 9 in any slot would
    // mean that index 25 had been wrapped or clamped into the table.
    for (unsigned i = 0; i < 20; ++i)
        EXPECT_NE(hr.HistoryAt(i).In, 9u) << "index 25 changes nothing";
}

TEST_F(Writers, HighResolutionProfilingSecondPage)
{
    hr.Key('C');
    // A record is table, item, min, max, mean, hits. The last two records must be skipped, one for
    // table 2 and one for item 25, as the tables are 0 and 1 and the items end at 24.
    Load(WriterBlock(2, {{0, 24, 10, 30, 20, 7}, {0, 3, 1, 2, 3, 0}, {2, 1, 9, 9, 9, 9}, {0, 25, 9, 9, 9, 9}}));
    Grid g = Draw(hr, 1);
    ExpectRows(g, {{3, "Writer Profilers (absolute) (unit: micro Seconds)"},
                   {9, std::string(20, ' ') + "Close 00000000 00000000 00000000 00000000"}});
    hr.Key(PgDn);
    // A page holds sixteen items, so Page Down moves the cursor from 0 to 16.
    EXPECT_EQ(hr.Cursor(), 16u);
    hr.Key(PgDn);
    EXPECT_EQ(hr.Cursor(), 16u) << "32 would pass item 24";
    g = Draw(hr, 0);
    // Row 6 shows the item at the cursor, so item 24 is on row 6 + (24 - 16) = 14 and the rest of
    // the page is blank. The columns are min, mean, max, hits, while the record has max before
    // mean: 10, 30, 20 is drawn as 10, 20, 30.
    ExpectRows(g, {{6, std::string(6, ' ') + "Allocate_sparecache 00000000 00000000 00000000 00000000"},
                   {14, std::string(21, ' ') + "Read 00000010 00000020 00000030 00000007"},
                   {15, ""},
                   {21, ""},
                   {25, "c/C: Category - i/I: Instance - PG UP/DOWN: Page - r: reset"}});
    EXPECT_EQ(hr.ProfilingAt(0, 3).Mean, 3u) << "an entry with 0 hits keeps its values";
}

TEST_F(Writers, LowResolutionKeepsNoHits)
{
    lr.Key('C');
    // The same record layout as on the high-resolution screen, but the hit count of 7 sent here is
    // dropped while the minimum of 4 is kept.
    Load(WriterBlock(2, {{1, 1, 4, 5, 6, 7}, {1, 2, 1, 1, 1, 1}}));
    Draw(lr, 1);
    EXPECT_EQ(lr.ProfilingAt(1, 1).Min, 4u);
    EXPECT_EQ(lr.ProfilingAt(1, 1).Hits, 0u);
    EXPECT_EQ(lr.ProfilingAt(1, 2).Min, 0u) << "only items 0 and 1";
}

TEST_F(Writers, Commands)
{
    struct Case {
        CUCodeDebugScreen* screen;
        unsigned key;
        std::uint32_t command;
    };
    // A command of 0 means that the key writes nothing. The low-resolution screen knows just part
    // of the keys: '-' and 'V' are commands on the other screen and do nothing here.
    const Case cases[] = {{&hr, 'I', 1}, {&hr, 'i', 2}, {&hr, 'r', 3}, {&hr, '-', 4}, {&hr, '*', 5},
                          {&hr, '&', 6}, {&hr, '@', 7}, {&hr, 'V', 8}, {&hr, 'v', 9}, {&lr, 'I', 1},
                          {&lr, 'r', 3}, {&lr, '-', 0}, {&lr, 'V', 0}, {&hr, 'x', 0}};
    for (const Case& c : cases) {
        // Without this, the command of the case before would still be in the out block and a key
        // that writes nothing could not be told from one that does.
        ClearOut();
        c.screen->Key(c.key);
        EXPECT_EQ(OutWord(0), c.command) << "screen " << c.screen->Id() << " key " << char(c.key);
    }
    // No key of the table changes the category, so it is still 0. Going back from 0 wraps to 2,
    // the last of the three, and going on from there wraps to 0.
    hr.Key('c');
    EXPECT_EQ(hr.Category(), 2u);
    hr.Key('C');
    EXPECT_EQ(hr.Category(), 0u);
}

// ---- AV buffer -------------------------------------------------------------

namespace {
class AVBuffer : public ScreenFixture {
protected:
    CUCodeDebugScreenAVBuffer screen;
    // Types one whole command line. The same key goes before and after the text, so each call
    // leaves the input finished for the next one.
    void Command(const std::string& text)
    {
        screen.Key(0x400D);
        Type(screen, text);
        screen.Key(0x400D);
    }
};

// Lays out a transfer block: the count in word 1, then four 48-byte records from byte 8. An entry
// is either a lone index or all eight values: index, order, direction, source, destination, size,
// priority, time. Anything between the two would be read past its end.
BlockBuilder Transfers(std::uint32_t count, std::vector<std::vector<std::uint32_t>> entries)
{
    BlockBuilder b;
    b.Word(0, 0).Word(1, count);
    for (unsigned e = 0; e < 4; ++e) {
        const unsigned o = 8 + 48 * e;
        // Index 999 is outside the transfer table, so unused records are skipped.
        const auto rec = e < entries.size() ? entries[e] : std::vector<std::uint32_t>{999};
        b.Be32(o, rec[0]);
        if (rec.size() > 1)
            b.Be32(o + 4, rec[1]).Be32(o + 8, rec[2]).Be64(o + 12, rec[3]).Be64(o + 20, rec[4]).Be32(o + 28, rec[5])
                .Be32(o + 40, rec[6]).Be32(o + 44, rec[7]);
    }
    return b;
}
} // namespace

TEST_F(AVBuffer, GotoCommands)
{
    struct Case {
        const char* text;
        bool written;
        std::uint64_t address;
    };
    // The edges of the parser: text that is not hexadecimal still sends address 0, a value too
    // large for 64 bits sends nothing, and so does a command without an argument. A colon
    // separates as well as a space.
    const Case cases[] = {{"goto 1F000", true, 0x1F000},
                          {"goto zz", true, 0},
                          {"goto 1FFFFFFFFFFFFFFFF", false, 0},
                          {"goto ", false, 0},
                          {"goto", false, 0},
                          {"jump 100", false, 0},
                          {"goto:ABCDEF012345", true, 0xABCDEF012345ull}};
    for (const Case& c : cases) {
        ClearOut();
        Command(c.text);
        if (!c.written) {
            EXPECT_EQ(OutWord(0), 0u) << c.text;
            continue;
        }
        EXPECT_EQ(OutWord(0), 3u) << c.text;
        EXPECT_EQ(OutWord(1), 0u) << c.text;
        // The address goes out as two words, high half first: 0xABCDEF012345 is 0xABCD in word 2
        // and 0xEF012345 in word 3.
        EXPECT_EQ((std::uint64_t(OutWord(2)) << 32) | OutWord(3), c.address) << c.text;
    }
}

TEST_F(AVBuffer, TransfersSortedByOrderAndPaged)
{
    // Index 300 is outside the table, and its order of 99 would put it on the first row if it were
    // taken. The fourth record is used although the count is 3, so the count does not limit which
    // records are read.
    Load(Transfers(3, {{0, 5, 0, 0x1000, 0x2000, 0x40, 0, 12}, {1, 9, 1, 0x3000, 0x4000, 0x80, 1, 34},
                       {300, 99, 0, 0, 0, 0, 0, 0}, {2, 7, 0, 1, 2, 3, 0, 5}}));
    const Grid g = Draw(screen, 1);
    // The highest order comes first: 9, 7, 5. The number at the left is the row's position, not
    // the record's index.
    ExpectRows(g, {{3, "IOs History"},
                   {6, "0000 WRITE 0x0000003000 0x0000004000 0x00000080 HIGH 00000034"},
                   {7, "0001 READ  0x0000000001 0x0000000002 0x00000003 LOW  00000005"},
                   {8, "0002 READ  0x0000001000 0x0000002000 0x00000040 LOW  00000012"},
                   {9, ""}});
    EXPECT_EQ(OutWord(1), 0u);
    // Sixteen rows a page reach 240 after fifteen presses, so the last five test the stop at the
    // end.
    for (int i = 0; i < 20; ++i)
        screen.Key(PgDn);
    EXPECT_EQ(screen.FirstRow(), 240u) << "Page Down at 240 keeps 240";
    screen.Key(PgUp);
    EXPECT_EQ(screen.FirstRow(), 224u);
}

TEST_F(AVBuffer, TakeDataOffKeepsTables)
{
    Load(Transfers(1, {{4, 1, 0, 0xAA, 0xBB, 1, 0, 1}}));
    Draw(screen, 1);
    screen.Key('f');
    EXPECT_FALSE(screen.TakeData());
    // Same index as before with other addresses, so the old source can survive only if this block
    // is ignored.
    Load(Transfers(2, {{4, 1, 0, 0xCC, 0xDD, 1, 0, 1}}));
    Draw(screen, 0);
    EXPECT_EQ(screen.TransferAt(4).Source, 0xAAu);
}

TEST_F(AVBuffer, ContentsGridAndPageCommands)
{
    screen.Key('C');
    screen.Key('C');
    EXPECT_EQ(OutWord(1), 2u);
    BlockBuilder b;
    // The 64-bit address is at byte 4, the data at bytes 12 to 267 and the length at byte 268. The
    // length of 600 is larger than the room for data, to test that it is limited.
    b.Word(0, 2).Be64(4, 0x12345678'0001F000ull).Be32(268, 600);
    for (unsigned i = 0; i < 256; ++i)
        b.U8(12 + i, static_cast<std::uint8_t>(i));
    Load(b);
    const Grid g = Draw(screen, 1);
    ExpectRows(g, {{3, "AVBuffer contents"}, {4, "  0x12345678"}});
    EXPECT_EQ(g.Attr(4, 3), CScreen::color(9, 0));
    // Row 5 heads the byte columns and sixteen rows of sixteen bytes follow, with the low half of
    // the address at the left. The last is row 6 + 15 = 21, at 0x0001F000 + 0xF0.
    EXPECT_EQ(g.At(5, 3, 16), std::string(11, ' ') + "00 01");
    EXPECT_EQ(g.At(6, 3, 19), "0x0001F000 00 01 02");
    EXPECT_EQ(g.At(21, 3, 10), "0x0001F0F0") << "256 bytes kept of 600";
    ClearOut();
    // On this page the paging keys send a command to the microcode, unlike on the transfer page,
    // where they move the first row.
    screen.Key(PgDn);
    EXPECT_EQ(OutWord(0), 1u);
    screen.Key(PgUp);
    EXPECT_EQ(OutWord(0), 2u);
}

TEST_F(AVBuffer, BlockWriterHistoryAndProfiling)
{
    CUCodeDebugScreenBlockWriter writer;
    Draw(writer, 1);
    // This history has twenty slots, counted from the top, and index 0 fills the last one, 19.
    // Index 20 is the first one refused.
    Load(WriterBlock(1, {{0, 1, 2, 3, 4, 5}, {0xFFFFFFFF, 9, 9, 9, 9, 9}, {20, 9, 9, 9, 9, 9}}));
    Grid g = Draw(writer, 0);
    EXPECT_EQ(g.At(24, 37, 43), "0x003 0x00000004 5    0x00000001 0x00000002");
    EXPECT_EQ(writer.HistoryAt(19).In, 1u);
    for (unsigned i = 0; i < 19; ++i)
        EXPECT_EQ(writer.HistoryAt(i).In, 0u);
    writer.Key('C');
    // Item 6 is the last one of this screen and is drawn on row 6 + 6 = 12. Item 7 and table 2 are
    // skipped, so row 13 stays blank.
    Load(WriterBlock(2, {{0, 6, 1, 3, 2, 4}, {2, 1, 9, 9, 9, 9}, {0, 7, 9, 9, 9, 9}}));
    g = Draw(writer, 0);
    ExpectRows(g, {{12, "Background_index_and_save 00000001 00000002 00000003 00000004"}, {13, ""}});
    ClearOut();
    writer.Key('x');
    EXPECT_EQ(OutWord(0), 0u) << "no other key goes to the microcode";
    writer.Key('i');
    EXPECT_EQ(OutWord(0), 2u);
}

// ---- Statistics ------------------------------------------------------------

namespace {
class Statistics : public ScreenFixture {
protected:
    CUCodeDebugScreenUCode screen;
    // Starts a statistics block. The records that follow begin at byte 89, which is not a multiple
    // of four, so the cases place them by byte offset and not by word.
    static BlockBuilder Kind(std::uint32_t kind)
    {
        BlockBuilder b;
        b.Be32(0, kind);
        return b;
    }
};
} // namespace

TEST_F(Statistics, GlobalStatisticsShowOnTheCallTimePage)
{
    for (int i = 0; i < 4; ++i)
        screen.Key('C');
    BlockBuilder b = Kind(6);
    // Two 16-byte records of min, max, mean, hits. The second has 0 hits and must still be stored.
    b.Be32(89, 1).Be32(93, 9).Be32(97, 4).Be32(101, 2);
    b.Be32(105, 5).Be32(109, 6).Be32(113, 7).Be32(117, 0);
    Load(b);
    const Grid g = Draw(screen, 1);
    ExpectRows(g, {{2, "uCode PC Commands call time statistics (unit: VCNT)"},
                   {5, "Global statistics                      00000001 00000004 00000009 00000002"}});
    EXPECT_EQ(screen.GlobalAt(1).Min, 5u) << "a record replaces its entry whole";
    EXPECT_EQ(screen.GlobalAt(1).Max, 6u);
}

TEST_F(Statistics, OutOfRangeProfilerRecordsAreSkipped)
{
    BlockBuilder b = Kind(0);
    // A record is table, item, an untested word, then min, max, mean, hits. Item 43 and table 2
    // are each one past the end; table 1 with item 42 is the last valid pair.
    const std::uint32_t records[3][7] = {{0, 43, 0, 1, 1, 1, 1}, {2, 1, 0, 1, 1, 1, 1}, {1, 42, 0, 3, 9, 5, 2}};
    // All seven record places are filled. The spare ones name table 5, which does not exist; a 0
    // there would make them valid records for table 0, item 0.
    for (unsigned r = 0; r < 7; ++r)
        for (unsigned w = 0; w < 7; ++w)
            b.Be32(89 + 28 * r + 4 * w, r < 3 ? records[r][w] : (w == 0 ? 5u : 0u));
    Load(b);
    Draw(screen, 1);
    EXPECT_EQ(screen.ProfilerAt(1, 42).Max, 9u);
    // These two entries are where the refused records would land if 43 were clamped to 42 or table
    // 2 to table 1.
    EXPECT_EQ(screen.ProfilerAt(0, 42).Hits, 0u);
    EXPECT_EQ(screen.ProfilerAt(1, 1).Hits, 0u);
}

TEST_F(Statistics, KeysAndPositions)
{
    // Category 8: twelve sensors fit a page.
    for (int i = 0; i < 8; ++i)
        screen.Key('C');
    ASSERT_EQ(screen.Category(), 8u);
    screen.Key(PgDn);
    EXPECT_EQ(screen.Position(8), 0u);
    for (int i = 0; i < 20; ++i)
        screen.Key('I');
    EXPECT_EQ(screen.Position(8), 11u);
    // Each category has its own position: the sensor page stays at 11 while category 7 starts from
    // 0. Its second page is the last, so another Page Down keeps 16.
    screen.Key('c');
    screen.Key(PgDn);
    EXPECT_EQ(screen.Position(7), 16u);
    screen.Key(PgDn);
    EXPECT_EQ(screen.Position(7), 16u);
    // From 7 to 8, then round to 0: there are nine categories.
    screen.Key('C');
    screen.Key('C');
    EXPECT_EQ(screen.Category(), 0u);
    ClearOut();
    screen.Key('t');
    EXPECT_EQ(OutWord(0), 0u) << "t only on the VCNT pages";
    screen.Key('C');
    screen.Key('C');
    for (int i = 0; i < 5; ++i)
        screen.Key('I');
    screen.Key('t');
    EXPECT_EQ(OutWord(0), 2u);
    // The command carries the selected monitor in word 1, here 5 after five steps from 0.
    EXPECT_EQ(OutWord(1), 5u);
    screen.Key('r');
    EXPECT_EQ(OutWord(0), 1u);
}

TEST_F(Statistics, UnitToggleMultipliesVcntValues)
{
    screen.Key('C');
    screen.Key('C');
    BlockBuilder b = Kind(1);
    b.Be32(89, 0).Be32(93, 3).Be32(97, 5).Be32(101, 4).Be32(105, 1);
    // Monitor 99 does not exist, so the six spare records are skipped.
    for (unsigned r = 1; r < 7; ++r)
        b.Be32(89 + 20 * r, 99);
    Load(b);
    Grid g = Draw(screen, 1);
    EXPECT_EQ(g.At(5, 27, 35), "00000003 00000004 00000005 00000001");
    EXPECT_EQ(g.Attr(5, 27), CScreen::color(0, 7)) << "monitor 0 is selected";
    screen.Key('u');
    g = Draw(screen, 0);
    // The unit factor is 64: 3, 4 and 5 become 192, 256 and 320. The last column is a hit count
    // and is not multiplied.
    EXPECT_EQ(g.At(5, 27, 35), "00000192 00000256 00000320 00000001");
}

TEST_F(Statistics, SystemVariablesAndTemperatures)
{
    BlockBuilder b = Kind(7);
    // A record is eleven words, the first an index. Index 16 is the sensor on row 6, with its
    // value of 45 followed by the pair 10 and 80.
    const std::uint32_t v[2][11] = {{16, 45, 10, 80, 0x5, 0, 1, 2, 3, 4, 5}, {29, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    for (unsigned r = 0; r < 7; ++r)
        for (unsigned w = 0; w < 11; ++w)
            b.Be32(89 + 44 * r + 4 * w, r < 2 ? v[r][w] : (w == 0 ? 99u : 0u));
    Load(b);
    for (int i = 0; i < 8; ++i)
        screen.Key('C');
    // One step selects the second sensor, which is why row 6 is the highlighted one.
    screen.Key('I');
    const Grid g = Draw(screen, 1);
    ExpectRows(g, {{2, "Temperatures monitoring"}, {6, "   VCODEC_2_TEMP 0000000045 0000000010/0000000080"}});
    EXPECT_EQ(g.Attr(6, 1), CScreen::color(0, 7));
}

TEST_F(Statistics, ProfilersAndCommandPages)
{
    BlockBuilder b = Kind(0);
    // Global and period figures alternate in the block, so the offsets are given out of order.
    // Ratios are in hundredths: 250 is drawn as 2.50.
    b.Be32(53, 1500).Be32(61, 700).Be32(69, 250).Be32(57, 10).Be32(65, 20).Be32(73, 100).Be32(77, 200).Be32(81, 300)
        .Be32(85, 400);
    b.Be32(89, 0).Be32(93, 2).Be32(101, 3).Be32(105, 9).Be32(109, 5).Be32(113, 4);
    for (unsigned r = 1; r < 7; ++r)
        b.Be32(89 + 28 * r, 7);
    Load(b);
    Grid g = Draw(screen, 1);
    ExpectRows(g, {{2, "uCode Profilers (absolute) (unit: micro Seconds)"},
                   {4, "Global : RT 1500       - SW 700        - Ratio  2.50"},
                   {5, "Period : RT 10         - SW 20         - Ratio  1.00 -  2.00 /  3.00 /  4.00"},
                   {10, "        RT_c PC Cmd stats 00000003 00000005 00000009 00000004"},
                   {25, "c/C: Category - PG UP/DOWN: Page - r: reset"}});
    EXPECT_EQ(g.Attr(25, 1), CScreen::color(15, 0));

    // Category 5: a command with hits in the absolute table is drawn light green.
    for (int i = 0; i < 5; ++i)
        screen.Key('C');
    BlockBuilder p = Kind(4);
    // A record is command code, min, max, mean, hits; the code is drawn in hexadecimal.
    p.Be32(89, 0x28).Be32(93, 1).Be32(97, 3).Be32(101, 2).Be32(105, 6);
    for (unsigned r = 1; r < 7; ++r)
        p.Be32(89 + 20 * r, 999);
    Load(p);
    screen.Key(PgDn);
    screen.Key(PgDn);
    g = Draw(screen, 0);
    // The rows follow the screen's own command list and not the code: 0x28 is directly above 0x00.
    ExpectRows(g, {{2, "uCode PC Commands absolute process time statistics (us)"},
                   {17, "28 PLAYER_STOP                         00000001 00000002 00000003 00000006"},
                   {18, "00 PLAYER_SET_PRIORITY                 00000000 00000000 00000000 00000000"}});
    EXPECT_EQ(g.Attr(17, 1), CScreen::color(10, 0));
    EXPECT_EQ(g.Attr(18, 1), CScreen::color(7, 0));
}

TEST_F(AVBuffer, AreasPage)
{
    screen.Key('C');
    BlockBuilder b;
    // Word 1 is the number of areas. The records are 20 bytes each from byte 8: index, 64-bit
    // start, 64-bit size.
    b.Word(0, 1).Word(1, 2);
    b.Be32(8, 1).Be64(12, 0x12345678ull).Be64(20, 0x1000);
    // Index 300 is no area and is skipped without ending the list: area 0, in the record after it,
    // is still read. The rows then go by index, so area 0 is drawn above area 1 although it comes
    // later in the block.
    b.Be32(28, 300);
    b.Be32(48, 0).Be64(52, 0xABC).Be64(60, 0x10);
    b.Be32(68, 999);
    Load(b);
    const Grid g = Draw(screen, 1);
    ExpectRows(g, {{3, "Areas locations"},
                   {5, "         AREA NAME START        SIZE"},
                   {6, "         AV Caches 0x0000000abc 0x0000000010"},
                   {7, "    ROMDISK Buffer 0x0012345678 0x0000001000"},
                   {8, ""},
                   {25, "c/C: Category"}});
}

}  // namespace WriterAndBufferScreensTestsCases
}  // namespace
