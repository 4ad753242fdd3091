// The channel manager screen (chunks of the channel table, pages, keys) and
// the clip handler's counters.
#include "ScreenProbes.h"
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenChannelManager.h"
#include "UCodeDebugScreenClipHandler.h"

#include <ParameterStore/Config.h>
#include <Sim/DebugCodecFixtures.h>

#include <cstring>
#include <memory>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ChannelManagerAndClipHandlerTestsCases {

using namespace MicrocodeDebugTest;

namespace {
// The shifted codes are the plain ones plus 0x4000: 0x112 is 274 and 0x114 is 276.
constexpr unsigned PgUp = 274, PgDn = 276, ShiftPgUp = 0x4112, ShiftPgDn = 0x4114;

// A configuration installed for one test: 8K (video mode 5) and the
// codec module generation (type 1 = the older one).
class ConfigGuard {
public:
    // Puts its own configuration behind the global pointer for as long as the guard lives, so the
    // guard has to be declared before the drawing that depends on it. Without 8K the video mode is
    // not set at all and stays as a new CConfig has it.
    ConfigGuard(bool shv8k, bool gv3)
    {
        m_before = GL_pConfig_O;
        if (shv8k) {
            EXPECT_EQ(m_config.Set(CFG_PARAM_VIDEO_MODE, 5), CFG_RC_OK);
        }
        std::uint8_t infos[212] = {};
        // Byte 4 alone selects the generation; the other bytes of the block stay zero.
        infos[4] = gv3 ? 1 : 2;
        EXPECT_EQ(m_config.Set(CFG_PARAM_VIDEO_CODEC_INFOS, infos, sizeof infos), CFG_RC_OK);
        // The pointer is switched after both settings are stored, so code reading the global does
        // not meet a half-filled configuration.
        GL_pConfig_O = &m_config;
    }
    // Runs before m_config is destroyed, so the global does not point at a dead object. Nested
    // guards must end in reverse order, as scopes do, or the wrong pointer would be put back.
    ~ConfigGuard() { GL_pConfig_O = m_before; }

private:
    CConfig m_config;
    CConfig* m_before;
};

// Load supplies one chunk and FetchDatas copies it into the next table. A new chunk at offset 0
// first exchanges the next and the full table and is then copied itself, so a table becomes the
// full one when the following cycle begins. Draw shows the full table.
class ChannelManager : public ScreenFixture {
protected:
    // Sends the whole table in chunks of 256 bytes, then the first chunk
    // again (which makes it the table drawn).
    void SendTable(const std::vector<std::uint8_t>& table)
    {
        for (std::uint32_t offset = 0; offset < table.size(); offset += 256) {
            // The 2272 bytes make nine chunks: eight of 256 and a last one of 2272 - 2048 = 224.
            Load(ScreenProbes::ChannelTableChunk(table, offset, std::min<std::uint32_t>(256, table.size() - offset)));
            screen.FetchDatas();
        }
        Load(ScreenProbes::ChannelTableChunk(table, 0, 256));
        screen.FetchDatas();
    }
    // Compares as many bytes as the argument has, so a shorter vector checks just the beginning,
    // and one over 2272 bytes would read past the table.
    static bool FullIs(const std::vector<std::uint8_t>& table)
    {
        return std::memcmp(CUCodeDebugScreenChannelManager::FullTable(), table.data(), table.size()) == 0;
    }
    CUCodeDebugScreenChannelManager screen;
};
} // namespace

TEST_F(ChannelManager, ChunksAssembleTheTableAndOffsetZeroMakesItComplete)
{
    const auto table = ScreenProbes::ChannelTable();
    // Before the first chunk arrives the full table has to be all zero, so the match below can
    // come from nothing but the chunks sent.
    EXPECT_TRUE(FullIs(std::vector<std::uint8_t>(2272, 0)));
    SendTable(table);
    EXPECT_TRUE(FullIs(table));
    EXPECT_EQ(out[0], 0) << "the hand-over byte is back to 0";
}

TEST_F(ChannelManager, ARefreshWithoutNewAnswerDoesNotExchangeTheTablesAgain)
{
    const auto table = ScreenProbes::ChannelTable();
    SendTable(table);
    ASSERT_TRUE(FullIs(table));
    // The same chunk-0 block taken again (no new answer): still the table.
    screen.FetchDatas();
    screen.FetchDatas();
    EXPECT_TRUE(FullIs(table));
    // The next cycle's chunk 0 (after other chunks) exchanges as before.
    auto second = table;
    // Byte 0 is the one difference between the two tables, so it tells which table's first chunk
    // is in the full one.
    second[0] = 2;
    for (std::uint32_t offset = 256; offset < 2272; offset += 256) {
        Load(ScreenProbes::ChannelTableChunk(second, offset, std::min<std::uint32_t>(256, 2272 - offset)));
        screen.FetchDatas();
    }
    // The exchange comes before the copy. The full table thus gets the first chunk stored at the
    // end of SendTable, with byte 0 still 1, followed by the chunks from 256 on that were sent
    // just now.
    Load(ScreenProbes::ChannelTableChunk(second, 0, 256));
    screen.FetchDatas();
    EXPECT_EQ(CUCodeDebugScreenChannelManager::FullTable()[0], 1) << "chunk 0 of the second table came after the swap";
    EXPECT_EQ(CUCodeDebugScreenChannelManager::FullTable()[300], table[300]);
}

TEST_F(ChannelManager, BusyChunkIsSkippedAndTakenLater)
{
    const auto table = ScreenProbes::ChannelTable();
    // The last argument marks the chunk as busy, which shows as a non-zero byte 0. The screen must
    // leave such a chunk alone, as it may still be changing.
    Load(ScreenProbes::ChannelTableChunk(table, 256, 256, true));
    screen.FetchDatas();
    EXPECT_NE(std::memcmp(CUCodeDebugScreenChannelManager::NextTable() + 256, table.data() + 256, 256), 0);
    // Clearing byte 0 releases the chunk. Nothing else in the block changes, so the next fetch has
    // to find offset, data and length as they were.
    in[0] = 0;
    screen.FetchDatas();
    EXPECT_EQ(std::memcmp(CUCodeDebugScreenChannelManager::NextTable() + 256, table.data() + 256, 256), 0);
}

// Sizes the microcode gives that pass the table or the chunk are not copied.
TEST_F(ChannelManager, OversizeChunksAreNotCopied)
{
    struct Case {
        std::uint32_t offset, length;
    };
    // In turn: 2100 + 256 passes the table's end, 257 is more than a chunk holds, and 2272 starts
    // just past the last byte. The last two wrap in 32 bits, 0xFFFFFFF0 + 32 to 16 and 16 +
    // 0xFFFFFFFF to 15, so a check of the plain 32-bit sum would let them through.
    const Case cases[] = {{2100, 256}, {0, 257}, {2272, 1}, {0xFFFFFFF0u, 32}, {16, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        BlockBuilder b;
        // Layout of a chunk block: busy byte at 0, offset at 1, 256 data bytes from 5 to 260,
        // length at 261.
        b.U8(0, 0).Be32(1, c.offset).Be32(261, c.length);
        for (unsigned i = 5; i < 261; ++i)
            b.U8(i, 0xEE);
        Load(b);
        screen.FetchDatas();
        // The whole next table is searched, not just the place the offset names, since a wrapped
        // offset could put the bytes anywhere.
        for (unsigned i = 0; i < 2272; ++i)
            ASSERT_NE(CUCodeDebugScreenChannelManager::NextTable()[i], 0xEE) << c.offset << "+" << c.length;
    }
    // The last chunk that fits exactly is taken.
    BlockBuilder b;
    // 2016 + 256 is exactly 2272, so the chunk's last data byte, 5 + 255, has to land in the
    // table's last byte, 2271.
    b.Be32(1, 2016).Be32(261, 256).U8(5 + 255, 0x77);
    Load(b);
    screen.FetchDatas();
    EXPECT_EQ(CUCodeDebugScreenChannelManager::NextTable()[2271], 0x77);
}

TEST_F(ChannelManager, RecordersPhysicalAndVideoChannelsWithout8K)
{
    ConfigGuard config(false, false);
    SendTable(ScreenProbes::ChannelTable());
    const Grid g = Draw(screen, 1);
    ExpectRows(g, {{2, "             -------------------- Recorders -------------------"},
                   {5, "1"},
                   {17, "DSP     00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23"},
                   {25, "CnlLg   -- -- -- -- -- -- -- --"}});
    // Recorder 0: video channels 0 and 1, audio 16 and 17, the rest empty.
    EXPECT_EQ(g.At(4, 5, 6), " 0  1 ");
    EXPECT_EQ(g.At(4, 11, 2), "  ");
    EXPECT_EQ(g.At(4, 55, 6), "16 17 ");
    EXPECT_EQ(g.Attr(4, 5), CScreen::color(12, 4));
    EXPECT_EQ(g.Attr(4, 11), CScreen::color(7, 0));
    // Video channels: 0-3 recording, 4-5 playing, others free.
    EXPECT_EQ(g.At(23, 9, 18), "40 41 42 43 44 45 ");
    EXPECT_EQ(g.Attr(23, 9), CScreen::color(12, 4));
    // Channel n stands at column 9 + 3n, so column 21 is channel 4, the first one playing, and
    // column 27 is channel 6, which is free.
    EXPECT_EQ(g.Attr(23, 21), CScreen::color(10, 2));
    EXPECT_EQ(g.At(23, 27, 2), "  ");
    // Physical channel 0 records (logical 0); 8 plays on set 0; 9 plays on
    // set 1 and has no second logical channel.
    EXPECT_EQ(g.At(18, 9, 2), "00");
    EXPECT_EQ(g.Attr(18, 9), CScreen::color(12, 4));
    EXPECT_EQ(g.At(19, 9, 2), "  ");
    // Each physical channel has two sets of two places below its number: rows 18 and 19 are set 0,
    // rows 20 and 21 set 1. The active set is coloured by what the channel does, the other is
    // plain grey (7, 0).
    EXPECT_EQ(g.At(18, 33, 2), "08");
    EXPECT_EQ(g.Attr(18, 33), CScreen::color(10, 2));
    EXPECT_EQ(g.At(20, 33, 2), "09");
    EXPECT_EQ(g.Attr(20, 33), CScreen::color(7, 0));
    EXPECT_EQ(g.At(18, 36, 2), "09");
    EXPECT_EQ(g.Attr(18, 36), CScreen::color(7, 0)) << "channel 9's active set is 1";
    EXPECT_EQ(g.At(20, 36, 2), "  ") << "logical 255 leaves both places empty";
    EXPECT_EQ(g.At(21, 36, 2), "  ");
    EXPECT_EQ(g.Attr(22, 21), CScreen::color(14, 7));
    EXPECT_EQ(g.Attr(22, 69), CScreen::color(14, 7));
    // By the same column rule, numbers 4 and 20 in this heading have the background 7 and number 8
    // has not.
    EXPECT_EQ(g.Attr(22, 33), CScreen::color(14, 0));
}

TEST_F(ChannelManager, VideoChannelsWith8KAndOlderGenerationCodecs)
{
    struct Case {
        bool shv8k, gv3;
        std::string row23, row25;
    };
    // With 8K, rows 24 and 25 belong to channels 16 to 31, so row 25 loses its dashes. With the
    // older generation, row 23 shows dashes at places 6, 7, 10, 11 and so on to 23: the last two
    // of each group of four.
    const Case cases[] = {
        {true, false, "CnlLg   40 41 42 43 44 45", "CnlLg"},
        {false, true, "CnlLg   40 41 42 43 44 45 -- --       -- --       -- --       -- --       -- --",
         "CnlLg   -- -- -- -- -- -- -- --"},
        {false, false, "CnlLg   40 41 42 43 44 45", "CnlLg   -- -- -- -- -- -- -- --"},
    };
    for (const Case& c : cases) {
        // Built anew in each pass, so one case's 8K setting is gone before the next case draws.
        ConfigGuard config(c.shv8k, c.gv3);
        SendTable(ScreenProbes::ChannelTable());
        const Grid g = Draw(screen, 1);
        ExpectRows(g, {{23, c.row23}, {25, c.row25}});
        if (c.shv8k) {
            ExpectRows(g, {{24, "Vid Cnl 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31"}});
            EXPECT_EQ(g.Attr(24, 45), CScreen::color(14, 7));
        }
    }
}

TEST_F(ChannelManager, PhysicalChannelsFrom24)
{
    auto table = ScreenProbes::ChannelTable();
    // The entries of the physical channels start at byte 64 and take 6 bytes each, so channel 24
    // is at 208. Its third byte is the logical channel, drawn as 77 in the first column once the
    // view starts at 24.
    table[64 + 6 * 24] = 1;
    table[64 + 6 * 24 + 2] = 77;
    SendTable(table);
    screen.Key(ShiftPgDn);
    EXPECT_EQ(screen.FirstPhysical(), 24u);
    const Grid g = Draw(screen, 0);
    ExpectRows(g, {{17, "DSP     24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47"}});
    EXPECT_EQ(g.At(18, 9, 2), "77");
    screen.Key(ShiftPgUp);
    EXPECT_EQ(screen.FirstPhysical(), 0u);
}

TEST_F(ChannelManager, PlayersPagesAndTracksOutsideThePhysicalChannels)
{
    auto table = ScreenProbes::ChannelTable();
    // Player 0: track 3 names physical channel 60 and track 4 channel 200.
    table[640 + 4 + 3] = 60;
    table[640 + 4 + 4] = 200;
    // Player 22: track 0 on channel 9 (active set 1) expecting set 1.
    table[640 + 68 * 22 + 4] = 9;
    // Player 0 also plays channel 9 but expects set 0, so its track is grey. Here the expected set
    // is the active one and the track gets the playing colour.
    table[640 + 68 * 22 + 36] = 1;
    SendTable(table);
    screen.Key(PgDn);
    EXPECT_EQ(screen.Page(), 1u);
    Grid g = Draw(screen, 0);
    ExpectRows(g, {{2, "-------------------------------- Players ---------------------------------------"},
                   {24, "20"}});
    EXPECT_EQ(g.At(4, 1, 2), "00");
    EXPECT_EQ(g.At(4, 6, 2), "04");
    EXPECT_EQ(g.Attr(4, 6), CScreen::color(10, 2));
    // Channel 8 is on set 0 as expected, 9 on set 1 (expected 0).
    EXPECT_EQ(g.At(4, 24, 6), "08 09 ");
    EXPECT_EQ(g.Attr(4, 24), CScreen::color(10, 2));
    EXPECT_EQ(g.Attr(4, 27), CScreen::color(7, 0));
    // Track t is at column 24 + 3t, so this is track 3. The physical channels end at 47, so 60 has
    // no entry to look up; the number is still shown, in grey.
    EXPECT_EQ(g.At(4, 33, 2), "60");
    EXPECT_EQ(g.Attr(4, 33), CScreen::color(7, 0));
    EXPECT_EQ(g.At(4, 36, 3), "200");

    screen.Key(PgDn);
    screen.Key(PgDn);
    EXPECT_EQ(screen.Page(), 2u) << "Page Down from page 2 stays";
    g = Draw(screen, 0);
    EXPECT_EQ(g.At(4, 1, 2), "21");
    // Page 1 shows players 0 to 20 in rows 4 to 24, and page 2 goes on with 21. Player 22 is
    // therefore in row 5.
    EXPECT_EQ(g.At(5, 24, 2), "09");
    EXPECT_EQ(g.Attr(5, 24), CScreen::color(10, 2));
    EXPECT_EQ(g.Row(7), "");
    // Page 1 had player 20 in this row. Page 2 ends with player 23 in row 6, so changing the page
    // has to clear the rows left over, even though Draw got 0.
    EXPECT_EQ(g.Row(24), "");
    screen.Key(PgUp);
    screen.Key(PgUp);
    // One press more than the way back needs: from page 2 the first two reach page 0 and the third
    // has to stay there.
    screen.Key(PgUp);
    EXPECT_EQ(screen.Page(), 0u);
}

namespace {
// The clip handler's answer is a single block of counters with no chunks to assemble, so Load
// followed by Draw is enough.
class ClipHandler : public ScreenFixture {
protected:
    CUCodeDebugScreenClipHandler screen;
};
} // namespace

TEST_F(ClipHandler, CountersAndLabels)
{
    Load(ScreenProbes::ClipHandlerCounters(true));
    const Grid g = Draw(screen, 1);
    ExpectRows(g, {{2, "Requests processed 1234       Pending operation Y 12   Pending GBE operation N"},
                   {3, "Latest  GBE refusal duration (ms)    15           Longest GBE refusal  3100"},
                   {5, "Number of GBE refusal durations > 3s 1            Last unknown command 153"},
                   {9, "Buffer to uCode free space 200            Read 7          Write 9"},
                   {10, "Buffer to PC    free space 100            Read 3          Write 5"},
                   {12, "Operation                    Nb requests                Nb errors  Last error"},
                   {15, "Delete                       12                         2          0xE0000002"},
                   {19, "Finished                                  77            1          0xBEEF"},
                   {20, "Percent                      42"},
                   {25, "Delete from uCode            5                            Hi Priority"}});
    // Column 59 is where "Hi Priority" begins, which has its own colour. Other figures use 14 and
    // the labels 3, as the next two lines check.
    EXPECT_EQ(g.Attr(25, 59), CScreen::color(15, 4));
    EXPECT_EQ(g.Attr(2, 20), CScreen::color(14, 0));
    EXPECT_EQ(g.Attr(2, 1), CScreen::color(3, 0));
}

// The simulated microcode's own counters land where the screen reads them.
TEST_F(ClipHandler, TheSimulatedMicrocodesFiguresShowInTheirPlaces)
{
    // The figures set here are nearly all different, so a counter read from the wrong place shows
    // up as a wrong number in its row.
    Sim::MicrocodeClips::Figures f;
    f.requests = 901;
    f.getFirst = 31;
    f.getNext = 32;
    // Operation k is drawn in row 13 + k: row 13 shows 40, 0 and 0xE100, row 18 shows 45, 5 and
    // 0xE105.
    for (unsigned k = 0; k < 6; ++k) {
        f.operations[k] = 40 + k;
        f.errors[k] = k;
        f.lastErrors[k] = 0xE100 + k;
    }
    f.percent = 52;
    f.finished = 53;
    f.notices[0] = 61;
    f.notices[1] = 62;
    f.notices[2] = 63;
    f.unknown = 71;
    f.lastUnknown = 72;
    f.latestDelayMs = 81;
    f.longestDelayMs = 82;
    f.delaysOverOneSecond = 83;
    f.answersWaiting = true;
    f.requestFree = 1101;
    f.requestRead = 1102;
    f.requestWrite = 1103;
    f.returnFree = 1111;
    f.returnRead = 1112;
    f.returnWrite = 1113;
    Load(Sim::DebugFixtures::ClipHandlerCounters(f));
    const Grid g = Draw(screen, 1);
    // The GBE refusal figures and the fifo size of 64 are not among the values assigned above;
    // they come with the block that is built from them.
    ExpectRows(g, {{2, "Requests processed 901        Pending operation Y 0    Pending GBE operation N"},
                   {4, "Current GBE refusal duration (ms)    0            # unknown commands   71"},
                   {5, "Number of GBE refusal durations > 3s 0            Last unknown command 72"},
                   {6, "Latest delay between 2 calls (ms)    81           Longest delay        82"},
                   {7, "Number of delay between 2 calls > 1s 83           Finished fifo size   64"},
                   {9, "Buffer to uCode free space 1101           Read 1102       Write 1103"},
                   {10, "Buffer to PC    free space 1111           Read 1112       Write 1113"},
                   {13, "Make                         40                         0          0xE100"},
                   {18, "Check sequence               45                         5          0xE105"},
                   {19, "Finished                                  53            0          0x0"},
                   {20, "Percent                      52"},
                   {21, "Get db first                 31"},
                   {22, "Get db next                  32"},
                   {23, "Make   from uCode            61"},
                   {25, "Delete from uCode            63"}});
}

TEST_F(ClipHandler, InvalidDataKeepsWhatWasDrawnAndKeysGoToTheMicrocode)
{
    Load(ScreenProbes::ClipHandlerCounters(true));
    Draw(screen, 1);
    Load(ScreenProbes::ClipHandlerCounters(false));
    // Draw is asked for a full redraw while the block is invalid, so the request has to stay
    // pending until valid data comes.
    const Grid g = Draw(screen, 1);
    EXPECT_EQ(g.Row(2), "") << "S_Refresh cleared the screen and the screen drew nothing";
    Load(ScreenProbes::ClipHandlerCounters(true));
    ExpectRows(Draw(screen, 0), {{12, "Operation                    Nb requests                Nb errors  Last error"}})
        << "the pending redraw is done at the first valid block";
    // This screen passes the key code itself on in word 0, the shifted 0x4112 included, and does
    // not turn it into a command number.
    for (unsigned key : {unsigned('x'), 0x4112u, 276u}) {
        screen.Key(key);
        EXPECT_EQ(OutWord(0), key);
    }
}

TEST_F(ChannelManager, RecordersAndChannelsGolden)
{
    // The stored page depends on this configuration, since the older generation changes the dashes
    // in row 23. A change to the page's layout or to the probe's channel table needs a new golden
    // file.
    ConfigGuard config(false, true);
    SendTable(ScreenProbes::ChannelTable());
    EXPECT_TRUE(MatchesGolden(Draw(screen, 1), "channel-manager-page0.txt"));
}

}  // namespace ChannelManagerAndClipHandlerTestsCases
}  // namespace
