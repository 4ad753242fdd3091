// The gigabit pages' frame: keys and navigation, request bits, the footer,
// the freeze and stale-block rules, and the display helpers.
#include "ScreenProbes.h"
#include "GbePagesTestSupport.h"
#include "../Fuzz/GbePagesFuzz.h"

#include <Debug.h>
#include <ParameterStore/Config.h>
#include <Sim/DebugMailbox.h>

#include <cstring>
#include <random>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace GbePagesFrameTestsCases {

namespace {

using namespace MicrocodeDebugTest;
using GbeTest::GbeFixture;

using GbeFrame = GbeFixture;

// ---- Keys -------------------------------------------------------------------

struct KeyCase {
    // Shown by SCOPED_TRACE, so a failing row names itself among the checks that all rows share.
    const char* name;
    unsigned page;
    // State put into the object before the key is sent. The identifier is zero-based and runs to
    // 25, so 25 is the last value before P wraps to 0.
    std::uint32_t id;
    std::uint8_t index, sub, request, freeze;
    unsigned key;
    // Value returned by Key: 1 for pages 240 to 255 even when the key changes nothing, 0 for a
    // page outside that range.
    int result;
    // State expected afterwards. A row whose new values equal the old ones proves that the key
    // left them alone.
    std::uint32_t newId;
    std::uint8_t newIndex, newSub, newRequest, newFreeze;
    // True for R and for a change of identifier. Stores 1 and 3 must then be empty, while stores 0
    // and 2 keep their contents.
    bool sessionStoresCleared;
    bool decor; // m_Decor set and m_bShiftF1 cleared
};

// Each row runs on a new object: set the state, send one key, then compare every navigation field,
// the four stores and two CDebug flags. Fields that a key should not touch are checked too, so a
// side effect fails the row.
TEST_F(GbeFrame, KeysChangeTheNavigationStateAndTheRequestBits)
{
    // The request byte holds separate parts. N, Y and U replace the low two bits and keep the
    // rest: 0x83 with N gives 0x81, and 0x41 with Y gives 0x42. E, R and W add a bit to what is
    // there, so 0x80 with E on page 242 gives 0xC0. Sub-pages wrap at the page's own count: page
    // 240 has seven, so PgUp goes from 6 to 0.
    const KeyCase cases[] = {
        {"PgUp wraps after the last sub-page", 240, 0, 0, 6, 0, 0, 274, 1, 0, 0, 0, 0, 0, false, false},
        {"PgUp moves on", 240, 0, 0, 2, 0, 0, 274, 1, 0, 0, 3, 0, 0, false, false},
        {"PgDn wraps before the first", 240, 0, 0, 0, 0, 0, 276, 1, 0, 0, 6, 0, 0, false, false},
        {"PgDn moves back on page 244", 244, 0, 0, 21, 0, 0, 276, 1, 0, 0, 20, 0, 0, false, false},
        {"P wraps the identifier", 243, 25, 0, 0, 0, 0, 'P', 1, 0, 0, 0, 0, 0, true, true},
        {"p moves it on", 243, 4, 0, 0, 0, 0, 'p', 1, 5, 0, 0, 0, 0, true, true},
        {"M wraps the identifier back", 246, 0, 0, 0, 0, 0, 'M', 1, 25, 0, 0, 0, 0, true, true},
        {"m moves it back", 246, 7, 0, 0, 0, 0, 'm', 1, 6, 0, 0, 0, 0, true, true},
        {"< wraps the index", 242, 0, 0, 0, 0, 0, '<', 1, 0, 15, 0, 0, 0, false, false},
        {"> wraps the index", 242, 0, 15, 0, 0, 0, '>', 1, 0, 0, 0, 0, 0, false, false},
        {"> moves it on", 242, 0, 3, 0, 0, 0, '>', 1, 0, 4, 0, 0, 0, false, false},
        {"E on page 242 asks for a size error", 242, 0, 0, 0, 0, 0, 'E', 1, 0, 0, 0, 0x40, 0, false, false},
        {"e on page 242 too", 242, 0, 0, 0, 0x80, 0, 'e', 1, 0, 0, 0, 0xC0, 0, false, false},
        {"E on page 246 does nothing", 246, 0, 0, 0, 0, 0, 'E', 1, 0, 0, 0, 0, 0, false, false},
        {"E on page 243 does nothing", 243, 0, 0, 0, 0, 0, 'e', 1, 0, 0, 0, 0, 0, false, false},
        {"N sets mode 1", 244, 0, 0, 0, 0x83, 0, 'N', 1, 0, 0, 0, 0x81, 0, false, false},
        {"Y sets mode 2", 244, 0, 0, 0, 0x41, 0, 'y', 1, 0, 0, 0, 0x42, 0, false, false},
        {"U sets mode 3", 244, 0, 0, 0, 0x01, 0, 'U', 1, 0, 0, 0, 0x03, 0, false, false},
        {"R sets the reset bit and clears the session stores", 244, 0, 0, 0, 0x02, 0, 'R', 1, 0, 0, 0, 0x82, 0, true, false},
        {"r on page 248", 248, 0, 0, 1, 0, 0, 'r', 1, 0, 0, 1, 0x80, 0, true, false},
        {"Home freezes", 240, 0, 0, 0, 0, 0, 273, 1, 0, 0, 0, 0, 1, false, false},
        {"Home thaws", 240, 0, 0, 0, 0, 1, 273, 1, 0, 0, 0, 0, 0, false, false},
        {"W on page 250 asks for the watchdog", 250, 0, 0, 0, 0, 0, 'W', 1, 0, 0, 0, 0x80, 0, false, false},
        {"PgUp on page 250 does nothing", 250, 0, 0, 0, 0, 0, 274, 1, 0, 0, 0, 0, 0, false, false},
        {"a key on page 251 does nothing", 251, 3, 2, 0, 0, 0, 'P', 1, 3, 2, 0, 0, 0, false, false},
        {"a key on page 254 does nothing", 254, 0, 0, 0, 0, 0, 273, 1, 0, 0, 0, 0, 0, false, false},
        {"a key on page 255 does nothing", 255, 0, 0, 0, 0, 0, 'R', 1, 0, 0, 0, 0, 0, false, false},
        {"page 239 is not a gigabit page", 239, 0, 0, 0, 0, 0, 'P', 0, 0, 0, 0, 0, 0, false, false},
        {"page 256 is not a gigabit page", 256, 0, 0, 0, 0, 0, 274, 0, 0, 0, 0, 0, 0, false, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        BrzPgGbe pg;
        pg.mId_U32 = c.id;
        pg.mIndex_U8 = c.index;
        pg.mRequest_U8 = c.request;
        pg.mFreeze_U32 = c.freeze;
        // The subtraction is unsigned: page 239 would wrap to a huge index and page 256 would give
        // 16, past the entry of page 255. The two rows outside the range therefore skip the array
        // here and in the check below.
        if (c.page >= 240 && c.page <= 255)
            pg.mpSubPage_U8[c.page - 240] = c.sub;
        // Entry 5 of each store gets its own mark, 0x1234 to 0x1237, so the checks can tell a
        // cleared store from a kept one and from one copied over another.
        for (unsigned s = 0; s < 4; ++s)
            pg.mpTransaction_X[s][5].Argument = 0x1234 + s;
        // Both flags start opposite to what a change of identifier leaves behind, so a key that
        // should set them cannot pass by doing nothing.
        CDebug::m_Decor = false;
        CDebug::m_bShiftF1 = true;

        EXPECT_EQ(pg.Key(c.page, c.key), c.result);
        EXPECT_EQ(pg.mId_U32, c.newId);
        EXPECT_EQ(pg.mIndex_U8, c.newIndex);
        if (c.page >= 240 && c.page <= 255) {
            EXPECT_EQ(pg.mpSubPage_U8[c.page - 240], c.newSub);
        }
        EXPECT_EQ(pg.mRequest_U8, c.newRequest);
        EXPECT_EQ(pg.mFreeze_U32, c.newFreeze);
        EXPECT_EQ(pg.mpTransaction_X[0][5].Argument, 0x1234u) << "store 0 is never cleared";
        EXPECT_EQ(pg.mpTransaction_X[2][5].Argument, 0x1236u) << "store 2 is never cleared";
        EXPECT_EQ(pg.mpTransaction_X[1][5].Argument, c.sessionStoresCleared ? 0u : 0x1235u);
        EXPECT_EQ(pg.mpTransaction_X[3][5].Argument, c.sessionStoresCleared ? 0u : 0x1237u);
        EXPECT_EQ(CDebug::m_Decor, c.decor);
        EXPECT_EQ(CDebug::m_bShiftF1, !c.decor);
    }
    // These flags are static and outlive the test, so they are put back for the cases that run
    // later in the same process.
    CDebug::m_Decor = false;
    CDebug::m_bShiftF1 = false;
}

// The key handling builds on this state: no freeze, no request pending, first identifier, first
// sub-page, and four stores that exist and are zeroed.
TEST_F(GbeFrame, ANewObjectStartsAtRest)
{
    BrzPgGbe pg;
    EXPECT_EQ(pg.mId_U32, 0u);
    EXPECT_EQ(pg.mFreeze_U32, 0u);
    EXPECT_EQ(pg.mRequest_U8, 0u);
    EXPECT_EQ(pg.mIndex_U8, 0u);
    for (std::uint8_t sub : pg.mpSubPage_U8)
        EXPECT_EQ(sub, 0u);
    for (PWECMDTRANSACTION* store : pg.mpTransaction_X) {
        // Fatal on purpose, because the loop below dereferences the pointer.
        ASSERT_NE(store, nullptr);
        // OR-ing the fields gives zero only if each of them is zero, so one check covers the
        // entry.
        for (unsigned k = 0; k < BrzPgGbe::StoreEntries; ++k)
            EXPECT_EQ(store[k].Time | store[k].Argument | store[k].Code | store[k].Status, 0u);
    }
}

// ---- Footer, freeze, stale blocks, empty pages ------------------------------

TEST_F(GbeFrame, FooterShowsTheIdentifierAndTheSubPage)
{
    // Identifier and sub-page are zero-based here and shown one-based: identifier 25 with sub-page
    // 21 on page 244 reads (26/26) and 22/22. An empty page has a count of 0 but still shows its
    // position as 01, hence 01/00.
    struct Case {
        unsigned page;
        std::uint32_t id;
        std::uint8_t sub;
        const char* end;
    } cases[] = {
        {240, 0, 1, "(01/26)  02/07"},
        {240, 0, 6, "(01/26)  07/07"},
        {244, 25, 21, "(26/26)  22/22"},
        {243, 9, 0, "(10/26)  01/09"},
        {251, 0, 0, "(01/26)  01/00"},
    };
    // The prefix is 65 characters long, which puts the opening bracket in column 66 and the
    // identifier's two digits in columns 67 and 68, where the colours are checked below.
    const std::string prefix = " [<-/->] Pg  [PgDw/PgUp] SubPg  [HOME] Frz  [R] Rst [P/M] Chg Id ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        pg.mId_U32 = c.id;
        const Grid g = Show(c.page, c.sub, Block(c.sub));
        EXPECT_EQ(g.Row(25), prefix + c.end);
        EXPECT_EQ(g.Attr(25, 1), 0x17);
        EXPECT_EQ(g.Attr(25, 66), 0x17) << "the opening bracket";
        EXPECT_EQ(g.Attr(25, 67), 0x14) << "the identifier";
        EXPECT_EQ(g.Attr(25, 68), 0x14);
        EXPECT_EQ(g.Attr(25, 69), 0x17) << "the slash";
        EXPECT_EQ(g.Attr(10, 40), 0x7E) << "the cleared screen";
    }
}

TEST_F(GbeFrame, AFrozenPageKeepsTheScreenAndShowsTheNotice)
{
    // The first draw shows one value and the frozen draw gets another. If the freeze let values
    // through, row 5 would differ from the snapshot.
    BlockBuilder b = Block(0);
    b.Be32(4, 0x11223344);
    Show(240, 0, b);
    const Grid before = Grid::Snapshot();
    pg.mFreeze_U32 = 1;

    // A full redraw of a matching block: nothing cleared, the notice at (50, 2).
    b.Be32(4, 0x55667788);
    // The last argument selects the pass: 1 is the full redraw with labels, 0 the pass that draws
    // values.
    Grid g = Show(240, 0, b, 1);
    EXPECT_EQ(g.At(2, 50, 28), "HOME: Screen Refresh Stopped");
    EXPECT_EQ(g.Attr(2, 50), 0x74);
    EXPECT_EQ(g.Row(5), before.Row(5)) << "a frozen page draws no values";
    EXPECT_EQ(g.Row(25), before.Row(25));

    // A stale block under freeze: nothing at all.
    CScreen::getInstance().clear();
    // The block answers for sub-page 3 while sub-page 0 is shown. On page 240 that check comes
    // before the notice, so row 2 stays empty.
    g = Show(240, 0, Block(3), 1);
    EXPECT_EQ(g.Row(2), "");
    // Pages 241 and 250 show the notice whatever the block.
    for (unsigned page : {241u, 250u}) {
        CScreen::getInstance().clear();
        g = Show(page, 0, Block(9), 1);
        EXPECT_EQ(g.At(2, 50, 28), "HOME: Screen Refresh Stopped") << page;
    }
    // The values pass of a frozen page also shows the notice.
    CScreen::getInstance().clear();
    g = Show(240, 0, b, 0);
    EXPECT_EQ(g.At(2, 50, 28), "HOME: Screen Refresh Stopped");
    EXPECT_EQ(g.Row(5), "");
}

TEST_F(GbeFrame, AStaleOrMissingBlockDrawsLabelsOnly)
{
    BlockBuilder b = Block(2); // answered for sub-page 2, sub-page 0 is shown
    b.Be32(4, 0x11223344);
    // A mismatch of sub-pages is not reported as an error: the call returns 1 and the label stands
    // without a value behind it.
    EXPECT_EQ(ShowResult(240, 0, b, 1), 1);
    Grid g = Grid::Snapshot();
    EXPECT_EQ(g.Row(5), "  Magic number:");
    EXPECT_EQ(g.Row(3), "  Version and Ip Address");

    CScreen::getInstance().clear();
    pg.mpSubPage_U8[0] = 0;
    // A null block is handled like a stale one: the labels are drawn and the result is still 1.
    EXPECT_EQ(pg.ShowDbgPg(240, nullptr, nullptr, 1), 1);
    g = Grid::Snapshot();
    EXPECT_EQ(g.Row(5), "  Magic number:");
    // A null area: page 241 draws its labels only.
    CScreen::getInstance().clear();
    pg.mpSubPage_U8[1] = 0;
    EXPECT_EQ(pg.ShowDbgPg(241, nullptr, nullptr, 1), 1);
    g = Grid::Snapshot();
    EXPECT_EQ(g.Row(6), "  uC Status:");
}

TEST_F(GbeFrame, EmptyPagesAndPagesOutsideTheRange)
{
    for (unsigned page : {251u, 254u, 255u}) {
        CScreen::getInstance().clear();
        // An empty page returns 0 for its own block, in the full redraw and in the values pass.
        // The result 1 below comes from the stale and frozen exits, which are taken before the
        // page's own drawing.
        EXPECT_EQ(ShowResult(page, 0, Block(0), 1), 0) << page;
        const Grid g = Grid::Snapshot();
        EXPECT_EQ(g.Row(3), "  Empty !");
        EXPECT_EQ(g.Attr(3, 3), 0x7F);
        // The values pass: nothing to draw for the page's own block; a block
        // of another sub-page, or a frozen page, ends it as on every page.
        EXPECT_EQ(ShowResult(page, 0, Block(0), 0), 0) << page;
        EXPECT_EQ(ShowResult(page, 0, Block(3), 0), 1) << page;
        pg.mFreeze_U32 = 1;
        CScreen::getInstance().clear();
        EXPECT_EQ(ShowResult(page, 0, Block(0), 0), 1) << page;
        EXPECT_EQ(Grid::Snapshot().At(2, 50, 28), "HOME: Screen Refresh Stopped") << page;
        EXPECT_EQ(ShowResult(page, 0, Block(3), 0), 1) << page;
        // The fixture's object is shared by all three pages, so the freeze must be lifted before
        // the next one expects its full redraw.
        pg.mFreeze_U32 = 0;
    }
    CScreen::getInstance().clear();
    // Outside 240 to 255 the result is 1 as well, so it cannot tell a drawn page from a refused
    // one. The empty footer row does that.
    EXPECT_EQ(ShowResult(239, 0, Block(0), 1), 1);
    EXPECT_EQ(ShowResult(256, 0, Block(0), 1), 1);
    EXPECT_EQ(Grid::Snapshot().Row(25), "") << "nothing drawn";
}

TEST_F(GbeFrame, ASubPageBeyondTheCountDrawsTheFrameOnly)
{
    // Page 240 has sub-pages 0 to 6. With 9 no sub-page matches, so the title row stays empty, but
    // the footer is still drawn.
    pg.mpSubPage_U8[0] = 9;
    pg.ShowDbgPg(240, block, nullptr, 1);
    const Grid g = Grid::Snapshot();
    EXPECT_EQ(g.Row(3), "");
    EXPECT_NE(g.Row(25), "");
}

// ---- Helpers ----------------------------------------------------------------

TEST_F(GbeFrame, CommandStatisticsOfBothChannels)
{
    // The channels differ in their command tables: ten rows for channel 1, eight for channel 0.
    // The expected rows and the final y follow from that count.
    for (int channel : {1, 0}) {
        SCOPED_TRACE(channel);
        CScreen::getInstance().clear();
        const unsigned count = channel != 0 ? 10 : 8;
        BlockBuilder b;
        for (unsigned k = 0; k < count; ++k) {
            // One entry takes 28 bytes, in big-endian order: time, argument, six 16-bit counters,
            // a 32-bit maximum and a status byte. Most fields include k, so a row taken from the
            // wrong entry shows. For k = 9 the time is 0x109 and the status 0x49.
            const unsigned r = 28 * k;
            b.Be32(r, 0x100 + k).Be32(r + 4, 0xA0000000 + k).Be16(r + 8, 1 + k).Be16(r + 10, 2).Be16(r + 12, 3)
                .Be16(r + 14, 4).Be16(r + 16, 5).Be16(r + 18, 6).Be32(r + 20, 0x7000 + k).U8(r + 24, 0x40 + k);
        }
        std::vector<PWECMDSTAT> stats(10);
        std::memcpy(stats.data(), b.Bytes().data(), sizeof(PWECMDSTAT) * 10);
        // A row below the table that the helper blanks.
        GbeDraw::At(1, 6 + count, 0x7E, "%s", "leftover");
        unsigned x = 3, y = 6;
        // With the label flag at 0 the rows start at the given y, which the helper moves on by the
        // number of commands: from 6 to 16 for channel 1, to 14 for channel 0.
        EXPECT_EQ(pg.DisplayPweCmdStat(channel, 0, stats.data(), &x, &y), 1);
        EXPECT_EQ(y, 6 + count);
        // The helper rewrites the caller's buffer in host order, so a buffer that has been
        // displayed no longer holds the big-endian data a second call would expect.
        EXPECT_EQ(stats[1].Time, 0x101u) << "converted in place";
        const Grid g = Grid::Snapshot();
        const std::string first = channel != 0 ? "GETCONFIG" : "GETREAD2 ";
        const std::string last = channel != 0 ? "PLAYER1  " : "PLAYER2  ";
        EXPECT_EQ(g.Row(6), "  " + first + " 000100 A0000000 0001 0002 0003 0004 0005 0006 007000 40");
        EXPECT_EQ(g.Row(5 + count), "  " + last + " " + (channel != 0 ? "000109 A0000009 000A" : "000107 A0000007 0008") +
                                        " 0002 0003 0004 0005 0006 " + (channel != 0 ? "007009 49" : "007007 47"));
        EXPECT_EQ(g.Attr(6, 3), 0x72);
        EXPECT_EQ(g.Attr(6, 13), 0x71);
        EXPECT_EQ(g.Row(6 + count), "") << "blanked";
        EXPECT_EQ(g.Attr(6 + count, 1), 0x71);
    }
    unsigned x = 3, y = 3;
    PWECMDSTAT one{};
    // A null table, x or y gives 0 and leaves the position alone, as the labels below still start
    // at row 3.
    EXPECT_EQ(pg.DisplayPweCmdStat(1, 0, nullptr, &x, &y), 0);
    EXPECT_EQ(pg.DisplayPweCmdStat(1, 0, &one, nullptr, &y), 0);
    EXPECT_EQ(pg.DisplayPweCmdStat(1, 0, &one, &x, nullptr), 0);
    CScreen::getInstance().clear();
    // With the label flag at 1 the title goes to row 3 and the column heads to row 5, and y ends
    // at 6, where the first values row belongs.
    EXPECT_EQ(pg.DisplayPweCmdStat(1, 1, &one, &x, &y), 1);
    EXPECT_EQ(y, 6u);
    const Grid g = Grid::Snapshot();
    EXPECT_EQ(g.Row(3), "  Pwe protocol command statistics");
    EXPECT_EQ(g.Row(5), "  Cmd       Time   Arg      Send Err  Rcv  Err  Done Err  Max    Sts");
    EXPECT_EQ(g.Attr(3, 3), 0x7E);
    EXPECT_EQ(g.Attr(5, 3), 0x7F);
}

// A history record of `count` transactions with times from `time` on.
std::vector<std::uint8_t> HistoryRecord(std::uint32_t count, unsigned n, std::uint32_t time, std::uint8_t code)
{
    // The layout is a 32-bit count and then entries of 12 bytes: time, argument, code, status and
    // two unused bytes. The count and the number of filled entries are separate arguments, so a
    // record can claim more than it holds.
    BlockBuilder b(sizeof(PWECMDHISTORY));
    b.Be32(0, count);
    for (unsigned k = 0; k < n; ++k)
        b.Be32(4 + 12 * k, time + 10 * k).Be32(8 + 12 * k, 0xC0DE0000 + k).U8(12 + 12 * k, code).U8(13 + 12 * k, 0x5A);
    return b.Bytes();
}

TEST_F(GbeFrame, CommandHistoryKeepsTheLast32Transactions)
{
    // The record holds up to 31 new transactions. A count of 32 is out of range, so nothing is
    // taken from it and the store stays as it was.
    struct Case {
        std::uint32_t count;
        unsigned newEntries; // how many entries the store gained at its end
    } cases[] = {{0, 0}, {1, 1}, {5, 5}, {31, 31}, {32, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<PWECMDTRANSACTION> store(32);
        for (unsigned k = 0; k < 32; ++k)
            store[k] = {1000 + k, k, 1, 0, {0, 0}};
        auto raw = HistoryRecord(c.count, 31, 5000, 2);
        PWECMDHISTORY h;
        std::memcpy(&h, raw.data(), sizeof h);
        unsigned x = 25, y = 5;
        CScreen::getInstance().clear();
        EXPECT_EQ(pg.DisplayPweCmdHistory(1, 0, &h, store.data(), &x, &y), 1);
        // The list is drawn as two halves of 16 rows from row 8, the second half at column 43. So
        // x ends at 43 and y at 8 + 16 = 24, the row below the list.
        EXPECT_EQ(x, 43u);
        EXPECT_EQ(y, 24u);
        // With a count of 5, the first 27 entries hold the old arguments 5 to 31 and the last five
        // hold the new transactions, oldest first.
        const unsigned kept = 32 - c.newEntries;
        for (unsigned k = 0; k < kept; ++k)
            EXPECT_EQ(store[k].Argument, c.newEntries + k) << "shifted by the count";
        for (unsigned k = 0; k < c.newEntries; ++k) {
            EXPECT_EQ(store[kept + k].Time, 5000 + 10 * k);
            EXPECT_EQ(store[kept + k].Argument, 0xC0DE0000 + k);
        }
        const Grid g = Grid::Snapshot();
        char count[8];
        std::snprintf(count, sizeof count, "%02u", c.count);
        // The count is shown as received, so 32 appears on the screen even though its entries were
        // refused.
        EXPECT_EQ(g.At(5, 25, 2), count);
    }
}

TEST_F(GbeFrame, CommandHistoryRowsDeltasNamesAndCodes)
{
    std::vector<PWECMDTRANSACTION> store(32);
    store[0] = {100, 0x11, 3, 0x01, {0, 0}};   // first: delta 0
    store[1] = {0, 0x22, 9, 0x02, {0, 0}};     // after 100: 0 - 100 as signed
    store[2] = {300, 0x33, 12, 0x03, {0, 0}};  // after a zero time: delta 0; code 12 is no first-channel name
    store[16] = {1000, 0x44, 7, 0x04, {0, 0}}; // after store[15] (time 0): delta 0
    store[17] = {1250, 0x55, 0, 0x05, {0, 0}}; // delta 250
    // A count of zero shifts nothing, so the store is displayed as set up above.
    PWECMDHISTORY h{};
    unsigned x = 25, y = 5;
    EXPECT_EQ(pg.DisplayPweCmdHistory(1, 0, &h, store.data(), &x, &y), 1);
    Grid g = Grid::Snapshot();
    EXPECT_EQ(g.At(8, 3, 34), "000: 000000   GRD1 0x00000011 0x01");
    // The delta is the time minus that of the entry before, printed as signed: 0 - 100 gives
    // -00100. If the entry before has time 0 the delta is 0, which keeps unused entries from
    // producing huge values.
    EXPECT_EQ(g.At(9, 3, 34), "001: -00100   PLY1 0x00000022 0x02");
    EXPECT_EQ(g.At(10, 3, 34), "002: 000000   012  0x00000033 0x03");
    EXPECT_EQ(g.At(8, 43, 34), "016: 000000   RPC  0x00000044 0x04");
    EXPECT_EQ(g.At(9, 43, 34), "017: 000250   GCFG 0x00000055 0x05");
    EXPECT_EQ(g.Attr(8, 3), 0x72);
    EXPECT_EQ(g.Attr(8, 8), 0x71);

    // The second channel: codes 10-17 are its names, others show as numbers.
    store[0].Code = 10;
    store[1].Code = 17;
    // The second channel subtracts 10 before looking up the name. Code 18 becomes 8, one past the
    // eight names, and is printed as 008 rather than 018.
    store[2].Code = 18;
    store[3] = {0, 0, 5, 0, {0, 0}}; // 5 - 10 modulo 256 = 251
    CScreen::getInstance().clear();
    x = 25;
    y = 5;
    EXPECT_EQ(pg.DisplayPweCmdHistory(0, 0, &h, store.data(), &x, &y), 1);
    g = Grid::Snapshot();
    EXPECT_EQ(g.At(8, 3, 34), "000: 000000   GRD2 0x00000011 0x01");
    EXPECT_EQ(g.At(9, 3, 34), "001: -00100   PLY2 0x00000022 0x02");
    EXPECT_EQ(g.At(10, 3, 34), "002: 000000   008  0x00000033 0x03");
    EXPECT_EQ(g.At(11, 3, 34), "003: -00300   251  0x00000000 0x00");

    EXPECT_EQ(pg.DisplayPweCmdHistory(1, 0, nullptr, store.data(), &x, &y), 0);
    EXPECT_EQ(pg.DisplayPweCmdHistory(1, 0, &h, store.data(), nullptr, &y), 0);
    EXPECT_EQ(pg.DisplayPweCmdHistory(1, 0, &h, store.data(), &x, nullptr), 0);
    CScreen::getInstance().clear();
    x = 3;
    y = 3;
    EXPECT_EQ(pg.DisplayPweCmdHistory(1, 1, &h, store.data(), &x, &y), 1);
    // Title, transaction count and column heads take rows 3, 5 and 7, so y is left at row 8 for
    // the first transaction.
    EXPECT_EQ(y, 8u);
    g = Grid::Snapshot();
    EXPECT_EQ(g.Row(3), "  Pwe protocol command history");
    EXPECT_EQ(g.Row(5), "  Nb transaction:");
    EXPECT_EQ(g.Row(7), "  Id   Delta    Cmd  Arg        Sts       Id   Delta    Cmd  Arg        Sts");
}

TEST_F(GbeFrame, CleanStatClearsClampsAndConverts)
{
    // Lays the value out in big-endian byte order, as CleanStat expects its input.
    auto be = [](std::uint64_t v) {
        BlockBuilder b(8);
        b.Be64(0, v);
        std::uint64_t raw;
        std::memcpy(&raw, b.Bytes().data(), 8);
        return raw;
    };
    // A count of zero means there are no samples, so the other three fields are cleared whatever
    // they hold.
    PPC_STATS empty{be(5), be(6), be(7), 0};
    pg.CleanStat(&empty);
    EXPECT_EQ(empty.Minimum | empty.Mean | empty.Maximum | empty.Count, 0u);

    // The limit is 9999990: 12000000 and 9999991 are cut down to it, and 9999990 itself passes
    // unchanged. The count needs more than 32 bits, which shows that the conversion covers the
    // whole field.
    PPC_STATS s{be(12000000), be(9999990), be(9999991), be(0x100000002)};
    pg.CleanStat(&s);
    EXPECT_EQ(s.Minimum, 9999990u);
    EXPECT_EQ(s.Mean, 9999990u);
    EXPECT_EQ(s.Maximum, 9999990u);
    EXPECT_EQ(s.Count, 0x100000002u) << "the count is not clamped";

    // Small values must come through unchanged. This fails if the limit is applied before the byte
    // order is converted, since a swapped 1 is a huge number.
    PPC_STATS small{be(1), be(2), be(3), be(4)};
    pg.CleanStat(&small);
    EXPECT_EQ(small.Minimum, 1u);
    EXPECT_EQ(small.Mean, 2u);
    EXPECT_EQ(small.Maximum, 3u);
    // Passes by returning: a null pointer must be ignored.
    pg.CleanStat(nullptr);
}

TEST_F(GbeFrame, BuildIpPortAddress)
{
    unsigned char ip[4] = {192, 168, 1, 20};
    char buf[64];
    // Port 0 means no port, so the colon is left out too. The result is the caller's own buffer,
    // which lets the call stand directly as a print argument.
    EXPECT_EQ(pg.BuildIpPortAddress(ip, 0, sizeof buf, buf), buf);
    EXPECT_STREQ(buf, "192.168.1.20");
    pg.BuildIpPortAddress(ip, 8080, sizeof buf, buf);
    EXPECT_STREQ(buf, "192.168.1.20:8080");
    // Eight bytes hold seven characters and the terminator, so the text is cut to 192.168 and
    // still ends properly.
    char small[8];
    pg.BuildIpPortAddress(ip, 21, sizeof small, small);
    EXPECT_STREQ(small, "192.168");
    EXPECT_EQ(pg.BuildIpPortAddress(nullptr, 0, sizeof buf, buf), nullptr);
    EXPECT_EQ(pg.BuildIpPortAddress(ip, 0, sizeof buf, nullptr), nullptr);
}

TEST_F(GbeFrame, DumpBuffer16WritesWholeLinesWithinItsCapacity)
{
    std::uint8_t data[32];
    for (unsigned k = 0; k < 32; ++k)
        data[k] = static_cast<std::uint8_t>(k * 8 + 1);
    // Replaces 0xA1 with a printable letter, so the second line mixes text with bytes above 0x7F.
    data[20] = 'A';
    char out[512] = {};
    // The result is the address after the dumped bytes. A length of 0, or one such as 17 that is
    // not a multiple of 16, dumps nothing and returns the start address.
    EXPECT_EQ(DumpBuffer16(0, data, 0x100, out, sizeof out), 0x100u);
    EXPECT_EQ(DumpBuffer16(17, data, 0x100, out, sizeof out), 0x100u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(DumpBuffer16(32, data, 0x100, out, sizeof out), 0x120u);
    // Bytes below 0x20 appear as question marks, while those from 0x80 up are copied as they are.
    // The literals are split on purpose: joined, the question marks before the exclamation mark
    // could be read as a trigraph, and the letter A would be taken into the hex escape before it.
    EXPECT_STREQ(out, "00000100 01 09 11 19 21 29 31 39 41 49 51 59 61 69 71 79 ???" "?!)19AIQYaiqy\r\n"
                      "00000110 81 89 91 99 41 A9 B1 B9 C1 C9 D1 D9 E1 E9 F1 F9 \x81\x89\x91\x99"
                      "A\xA9\xB1\xB9\xC1\xC9\xD1\xD9\xE1\xE9\xF1\xF9\r\n");
    // Room for one line only: the second is left out, nothing past the end.
    char tight[80];
    std::memset(tight, 0, sizeof tight);
    tight[79] = 'X';
    // A line takes 75 characters: 9 for the address, 48 for the hex bytes, 16 for the text and 2
    // for the line end. A capacity of 79 therefore fits one line with its terminator. The returned
    // address still counts all 32 bytes, including the line left out.
    EXPECT_EQ(DumpBuffer16(32, data, 0, tight, 79), 32u);
    EXPECT_EQ(std::strlen(tight), 75u);
    EXPECT_EQ(tight[79], 'X');
    EXPECT_EQ(DumpBuffer16(32, nullptr, 7, out, sizeof out), 7u);
    EXPECT_EQ(DumpBuffer16(32, data, 7, nullptr, sizeof out), 7u);
}

TEST_F(GbeFrame, TimeOfDayAndNameFallbacks)
{
    // Whole days are dropped, so 25 hours reads as 01:00. A negative time has no clock reading and
    // gives dashes of the same width.
    struct Case {
        std::int64_t ns;
        const char* text;
    } cases[] = {{3600000000000LL, "01:00:00:000"},
                 {25 * 3600000000000LL, "01:00:00:000"},
                 {(12 * 3600 + 34 * 60 + 56) * 1000000000LL + 789000000LL, "12:34:56:789"},
                 {-1, "--:--:--:---"}};
    for (const Case& c : cases) {
        // Twelve characters and the terminator, the exact size of the text.
        char out[13];
        GbeDraw::TimeOfDay(c.ns, out);
        EXPECT_STREQ(out, c.text) << c.ns;
    }
    // The index must be below the given count: 8 of 8 falls back to the question marks, and so
    // does 39 of 39, while 38 is the last valid state.
    EXPECT_STREQ(GbeDraw::Name(GL_pDbOperation_c, 8, 8, "????"), "????");
    EXPECT_STREQ(GbeDraw::Name(GL_pDbOperation_c, 8, 2, "????"), "UPDT");
    EXPECT_STREQ(GbeDraw::Name(BrzPgGbe::S_pFtpClientState_c, 39, 38, "??????????"), "WAIT_STATUS");
    EXPECT_STREQ(GbeDraw::Name(BrzPgGbe::S_pFtpClientState_c, 39, 39, "??????????"), "??????????");
    EXPECT_STREQ(GbeDraw::Name(GL_pComRamCmd_c, 10, 0, "?????????"), "IDLE     ");
}

} // namespace

// ---- The fuzz target's body -------------------------------------------------

namespace {

// Feeds the fuzz body with inputs in its own format: a fixed head, then two bytes for each key.
// The one page object serves every round, so freeze, request bits and identifier carry over from
// page to page and the drawing is met in mixed states.
TEST(GbePagesFuzzBody, SimulatedAnswersAndRandomInputsWithEveryKey)
{
    // No parameter store: page 250's R reads nothing and reaches no board.
    CConfig* const savedConfig = GL_pConfig_O;
    GL_pConfig_O = nullptr;
    BrzPgGbe pg;
    // A fixed seed makes each run use the same inputs, so a failure can be repeated.
    std::mt19937 random(11);
    const unsigned keys[] = {'<', '>', 'E', 'M', 'P', 'N', 'Y', 'U', 'R', 'W', 273, 274, 276, 'x'};
    // Runs two pages past 255 so that numbers outside the gigabit range are tried too.
    for (unsigned page = 240; page <= 257; ++page) {
        for (unsigned round = 0; round < 4; ++round) {
            std::vector<std::uint8_t> input(MicrocodeFuzz::GbePagesHead);
            input[0] = static_cast<std::uint8_t>(page - 240);
            input[1] = static_cast<std::uint8_t>(round < 2 ? round : random());
            // Rounds 0 and 1 pass their own number in the second byte, and later rounds a random
            // one. Round 0 also uses a simulated answer where there is one, up to page 253. The
            // remaining inputs are random.
            if (round == 0 && page <= 253) {
                const auto seed = ScreenProbes::GigabitPage(page, 0, 1);
                // The copy does not check its room: a simulated answer must fit in the head after
                // the first two bytes.
                std::copy(seed.begin(), seed.end(), input.begin() + 2);
            } else {
                for (std::size_t k = 2; k < input.size(); ++k)
                    input[k] = static_cast<std::uint8_t>(random());
            }
            for (unsigned key : keys) {
                // The first byte carries the key's high bits from bit 2 up, a mark in bit 1 for
                // keys above 255 and a random bit 0. The second byte is the low part. Key 273 is
                // 0x111, so it becomes 6 or 7 followed by 0x11.
                input.push_back(static_cast<std::uint8_t>(((key >> 8) << 2) | (key > 255 ? 2 : 0) | (random() & 1)));
                input.push_back(static_cast<std::uint8_t>(key));
            }
            EXPECT_TRUE(MicrocodeFuzz::GbePages(pg, input.data(), input.size())) << page << " round " << round;
        }
    }
    // The pointer is global, so it is put back for the tests that follow. The check in the loop is
    // a non-fatal EXPECT, so a failed round still reaches this line.
    GL_pConfig_O = savedConfig;
}

} // namespace

}  // namespace GbePagesFrameTestsCases
}  // namespace
