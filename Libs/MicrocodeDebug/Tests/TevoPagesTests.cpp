// Network-proxy screen: the SFP, data-transfer, messaging, monitoring and
// data-access pages.
#include "TevoDataDebugScreen.h"
#include "TevoMessageDebugScreen.h"
#include "TevoTestSupport.h"
#include "TevoTotalsPages.h"
#include "TevoZuqDebugScreen.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TevoPagesTestsCases {

using namespace TevoTest;
using MicrocodeDebugTest::Grid;
using namespace TevoDebug;
using namespace std::chrono_literals;

namespace {

using TevoPagesTest = TevoFixture;

// Checks the hardware, data-transfer, messaging, monitoring and data-access pages by publishing
// hand-made monitoring records and comparing the drawn rows. The engine's node table and the
// published snapshot are set separately, so cases cover nodes without a record and records without
// a node. Keys go straight to a page, whose return value tells whether it took the key, and the
// next drawing shows the effect. Views, selection and scroll position live in the page object, so
// the steps of a case depend on their order. The helper above builds one SFP record, with MAC
// addresses left at zero unless given.
DM::SFPInfo Sfp(std::uint32_t crc, std::uint32_t overflow, std::uint32_t gen, std::uint32_t packets,
                std::uint32_t dropped, std::uint32_t link, std::uint64_t hps = 0, std::uint64_t fpga = 0)
{
    DM::SFPInfo s;
    s.SetCrcError(crc);
    s.SetOverflowError(overflow);
    s.SetGenError(gen);
    s.SetPacketCounter(packets);
    s.SetPacketDropped(dropped);
    s.SetLinkStatus(link);
    s.SetHpsMacAddress(DM::MacAddress(hps));
    s.SetFpgaMacAddress(DM::MacAddress(fpga));
    return s;
}

// ------------------------------------------------------------------------ SFP

TEST(TevoHelpers, MacToStr)
{
    // The address is the low 48 bits, printed from the highest byte down as two lower-case hex
    // digits each.
    EXPECT_EQ(MacToStr(0x0000001B21ABCDEFull), "00:1b:21:ab:cd:ef");
    EXPECT_EQ(MacToStr(0xFFFF001B21ABCDEFull), "00:1b:21:ab:cd:ef") << "the two high bytes are ignored";
    EXPECT_EQ(MacToStr(0), "00:00:00:00:00:00");
}

TEST_F(TevoPagesTest, SfpPageShowsCountersThenMacAddressesFiveNodesAScreen)
{
    // Five nodes fill a screen, each on a block of four rows starting at 6, 10, 14, 18 and 22, so
    // the sixth node opens a second screen.
    SetNumberedNodes(6);
    auto n0 = Machine("n0");
    // The counters of the first SFP all differ, so two swapped columns would show. The same record
    // serves the MAC view later, where the 0xFFFF on top of the HPS address must not be printed.
    n0.SetSFPs({Sfp(1, 2, 3, 0xDEADBEEF, 5, 1, 0xFFFF001B21ABCDEFull, 1), Sfp(0, 0, 0, 0, 0, 0)});
    auto n4 = Machine("n4");
    // More lines than the screen has left: those past row 24 are not drawn.
    n4.SetSFPs(std::vector<DM::SFPInfo>(40, Sfp(9, 9, 9, 9, 9, 9)));
    Publish({n0, n4});
    TevoZuqDebugScreen page;
    Grid g = Render(page);
    // n4 starts at row 22, which leaves rows 23 and 24 for two of its 40 lines; row 25 must still
    // hold the footer.
    ExpectRows(g, {{3, " ZUQ hardware info"},
                   {4, ""},
                   {5, "               CRC     Overflow      Gen      #Packet    #Dropped  Link State"},
                   {6, "         n0 (1)"},
                   {7, " TEVO SFP 0 0x00000001 0x00000002 0x00000003 0xDEADBEEF 0x00000005 0x00000001"},
                   {8, " TEVO SFP 1 0x00000000 0x00000000 0x00000000 0x00000000 0x00000000 0x00000000"},
                   {10, "         n1 (2)"},
                   {11, ""}, // absent from the snapshot: its name line only
                   {14, "         n2 (3)"},
                   {18, "         n3 (4)"},
                   {22, "         n4 (5)"},
                   {23, " TEVO SFP 0 0x00000009 0x00000009 0x00000009 0x00000009 0x00000009 0x00000009"},
                   {24, " TEVO SFP 1 0x00000009 0x00000009 0x00000009 0x00000009 0x00000009 0x00000009"},
                   {25, " CTRL + ARROW : Scroll"}});

    // Left and right change the view, counters or MAC addresses, while the rows keep their SFP.
    EXPECT_TRUE(page.OnKeyPressed(KeyCtrlRight));
    g = Render(page);
    ExpectRows(g, {{5, "                HPS MAC             FPGA MAC"},
                   {7, " TEVO SFP 0 00:1b:21:ab:cd:ef   00:00:00:00:00:01"},
                   {8, " TEVO SFP 1 00:00:00:00:00:00   00:00:00:00:00:00"}});
    EXPECT_TRUE(page.OnKeyPressed(KeyCtrlLeft));
    ExpectRows(Render(page), {{5, "               CRC     Overflow      Gen      #Packet    #Dropped  Link State"}});

    // Six nodes, two screens; Ctrl+Down on the second returns to the first.
    EXPECT_TRUE(page.OnKeyPressed(KeyCtrlDown));
    // n5 takes the first block alone, and row 10, where n1 stood, must be blank.
    ExpectRows(Render(page), {{6, "         n5 (6)"}, {10, ""}});
    EXPECT_TRUE(page.OnKeyPressed(KeyCtrlPgDn));
    ExpectRows(Render(page), {{6, "         n0 (1)"}});
    EXPECT_FALSE(page.OnKeyPressed('R'));
}

// -------------------------------------------------------------- data transfers

class TevoDataPageTest : public TevoFixture {
protected:
    // n0 (net 1), n1 (net 2, this host), n2 (net 3, master); n0 sends to n1
    // and to a machine the engine does not know, and receives from n1 (below
    // 1 MiB/s) and n2.
    void Scenario()
    {
        // Only n0 is published below, so n1 and n2 have rows of zeros in the global view.
        SetNumberedNodes(3);
        engine.SetMyNodeId("n1");
        engine.SetMasterId("n2");
        auto n0 = Machine("n0");
        DM::TevoBandwidthInfo bw;
        // The three values are sent, received and maximum: 100 of 1000 MiB/s gives 010 % and 250
        // gives 025 %.
        bw.SetLocal(DM::BandwidthInfo("n0", MiB(100), MiB(250), MiB(1000)));
        // 943718 bytes is about 0.9 MiB, under the limit for a line in the detailed view, yet not
        // zero, so n1 still counts as a sender to n0.
        bw.SetConnectedMachines({DM::BandwidthInfo("n1", MiB(60), Bytes(943718), MiB(100)),
                                 DM::BandwidthInfo("n2", Bytes(0), MiB(50), MiB(100)),
                                 DM::BandwidthInfo("zz", MiB(40), Bytes(0), MiB(100))});
        n0.SetLocalBandwidthInfo(bw);
        // Read and write add up in the global view: 300 + 200 = 500 of 1000, shown as 050 %.
        n0.SetStorageBandwidthInfo(DM::StorageBandwidthInfo(MiB(300), MiB(200), MiB(1000)));
        Publish({n0});
    }
};

TEST_F(TevoDataPageTest, GlobalViewListsEveryNodeWithItsBandwidthAndTheSelectionOnBlue)
{
    Scenario();
    TevoDataDebugScreen page;
    Grid g = Render(page);
    // The # columns count the peers with traffic in that direction: n1 and zz for TX, n1 and n2
    // for RX. A peer at zero, such as n2 for TX, is left out.
    ExpectRows(g, {{3, " Data transfers - Global view"},
                   {5, " Prio     ID        TX (MB/s)   #     RX (MB/s)   #  Storage (MB/s)  Remarks"},
                   {6, " 001:         n0  00100 (010 %) 02  00250 (025 %) 02  00500 (050 %)"},
                   {7, " 002:         n1  00000 (000 %) 00  00000 (000 %) 00  00000 (000 %) Me"},
                   {8, " 003:         n2  00000 (000 %) 00  00000 (000 %) 00  00000 (000 %) Master"},
                   {9, ""},
                   {25, " TAB : Select machine - ENTER : Detailed view - CTRL + ARROW : Scroll"}});
    EXPECT_EQ(g.Attr(6, 2), 0x0F);
    // The first Tab goes from no selection to row 6 and the second to row 7; the colour shows once
    // the page is drawn again.
    EXPECT_TRUE(page.OnKeyPressed(KeyTab));
    EXPECT_TRUE(page.OnKeyPressed(KeyTab));
    g = Render(page);
    EXPECT_EQ(g.Attr(7, 2), 0x1F) << "the selected row is white on blue";
    EXPECT_EQ(g.Attr(6, 2), 0x0F);
    EXPECT_EQ(g.Attr(8, 2), 0x0F);
}

TEST_F(TevoDataPageTest, DetailedViewShowsStorageAndThePeersAboveOneMiB)
{
    Scenario();
    TevoDataDebugScreen page;
    // The key counts as taken even though nothing is selected, so it is not handed back to the
    // caller.
    EXPECT_TRUE(page.OnKeyPressed(KeyEnter));
    EXPECT_EQ(page.Mode(), 0u) << "Enter without a selection stays in the global view";
    page.OnKeyPressed(KeyTab);
    EXPECT_TRUE(page.OnKeyPressed(KeyEnter));
    EXPECT_EQ(page.Mode(), 1u);
    const Grid g = Render(page);
    // zz keeps its line because its 40 MiB/s is above the limit, but the engine has no node for
    // it, so the name is blank and the number 000. The Rx heading says 2 machines while one is
    // listed, since n1 is counted but too slow for a line.
    ExpectRows(g, {{3, " Data transfers - Detailed view of         n0/1"},
                   {4, ""},
                   {5, " Storage Read  300 MB/s ( 30 %) Write  200 MB/s ( 20 %) Total  500 MB/s ( 50 %)"},
                   {6, ""},
                   {7, " Tx 00100 MB/s ( 10 %) to 2 Machines"},
                   {8, "         n1 (002)  00060 MB/s (060 %)"},
                   {9, "            (000)  00040 MB/s (040 %)"},
                   {10, ""},
                   {11, " Rx 00250 MB/s ( 25 %) to 2 Machines"},
                   {12, "         n2 (003)  00050 MB/s (050 %)"},
                   {13, ""},
                   {25, " ESC : Exit view"}});
    // Only Esc is taken; the selection is kept.
    EXPECT_FALSE(page.OnKeyPressed(KeyCtrlDown));
    EXPECT_FALSE(page.OnKeyPressed(KeyTab));
    EXPECT_TRUE(page.OnKeyPressed(KeyEsc));
    EXPECT_EQ(page.Mode(), 0u);
    EXPECT_EQ(page.Selection(), 1u);
}

TEST_F(TevoDataPageTest, SelectionCyclesThroughTheRowsAndNone)
{
    SetNumberedNodes(2);
    TevoDataDebugScreen page;
    // Selection 0 is none and 1 to n are the rows. With two nodes, Tab runs 0, 1, 2, 0 and
    // Shift+Tab the reverse; Esc goes back to 0 from a selected row.
    struct Step {
        unsigned key;
        std::uint32_t selection;
    } steps[] = {{KeyTab, 1},      {KeyTab, 2},      {KeyTab, 0},     {KeyShiftTab, 2},
                 {KeyShiftTab, 1}, {KeyShiftTab, 0}, {KeyTab, 1},     {KeyEsc, 0}};
    for (const auto& s : steps) {
        EXPECT_TRUE(page.OnKeyPressed(s.key));
        Render(page);
        EXPECT_EQ(page.Selection(), s.selection) << "key " << std::hex << s.key;
    }
}

TEST_F(TevoDataPageTest, DetailedViewWithTheSelectionGoneDrawsOnlyTheFooter)
{
    // 35 nodes: the third screen holds nodes 32-34; select node 34.
    SetNumberedNodes(35);
    TevoDataDebugScreen page;
    // Up from the first screen wraps to the last one. With 16 nodes a screen, the third Tab there
    // lands on node 32 + 2 = 34.
    page.OnKeyPressed(KeyCtrlUp);
    for (int i = 0; i < 3; ++i)
        page.OnKeyPressed(KeyTab);
    page.OnKeyPressed(KeyEnter);
    ExpectRows(Render(page), {{3, " Data transfers - Detailed view of        n34/35"}});
    // One node fewer: the selection (3 of 2 rows + none) becomes none. It
    // designates no node, not the last node of the previous screen.
    engine.RemoveNode("n34");
    // The coming drawing writes only row 25, so without this the rows of the previous drawing
    // would still be in the grid and the blank checks would fail.
    CScreen::getInstance().clear();
    const Grid g = Render(page);
    EXPECT_EQ(page.Selection(), 0u);
    // The page stays in the detailed view, as the footer shows, although its machine is gone; Esc
    // is still the way out.
    ExpectRows(g, {{3, ""}, {5, ""}, {7, ""}, {25, " ESC : Exit view"}});
}

// ------------------------------------------------------------------ messaging

class TevoMessagePageTest : public TevoFixture {
protected:
    // Builds the statistics of one service: sent and received bandwidth, queue length and the
    // round-trip times per peer. Without peers the times are drawn as zeros.
    static DM::ServiceInfo Service(DM::Bandwidth tx, DM::Bandwidth rx, std::uint32_t queue,
                                   std::vector<DM::RttInfos> peers = {})
    {
        DM::ServiceInfo s;
        s.SetBwInfo(DM::MessageBandwidthInfo(tx, rx, queue));
        s.SetPeers(std::move(peers));
        return s;
    }
    // `count` nodes; n0's microcode service knows n1 only, its host service no peer.
    void Scenario(unsigned count)
    {
        SetNumberedNodes(count);
        auto n0 = Machine("n0");
        // The first set of times belongs to sending and the second to receiving. Times are cut to
        // whole milliseconds, so 2500000 ns shows as 002 and the receiving times, all under 1 ms,
        // as 000. The last count is 2^32, one more than 32 bits can hold.
        const DM::RttInfos n1("n1", DM::RttInfo(1000000ns, 2500000ns, 12340000ns, 42),
                              DM::RttInfo(500000ns, 750000ns, 900000ns, 4294967296ull));
        // Bandwidth is given in bytes and shown in kilobits: 1000 bytes are 8 kbps, 125000 are
        // 1000 and 2000000 are 16000.
        n0.SetMessagingInfo(DM::MessagingInfo(Service(Bytes(1000), Bytes(125000), 7, {n1}),
                                              Service(Bytes(2000000), Bytes(0), 0)));
        Publish({n0});
    }
};

TEST_F(TevoMessagePageTest, MessagingPageMatchesItsGoldenInTheDetailedView)
{
    Scenario(10);
    TevoMessageDebugScreen page;
    Grid g = Render(page);
    // Each node takes a TX and an RX row, so eight nodes fill rows 6 to 21 and row 22 is blank
    // although there are ten nodes. The queue length stands on the TX row, with dashes below it.
    ExpectRows(g, {{3, " Message information"},
                   {4, "                            Ucode                    Tavrolix"},
                   {5, " Prio     ID        BW(kbps)  #      RTT (ms)  BW(kbps)  #    RTT (ms)"},
                   {6, " 001:         n0 TX  00008   0007  001/002/012  16000   0000 000/000/000"},
                   {7, "                 RX  01000   ----  000/000/000  00000   ---- 000/000/000"},
                   {8, " 002:         n1 TX  00000   0000  000/000/000  00000   0000 000/000/000"},
                   {9, "                 RX  00000   ----  000/000/000  00000   ---- 000/000/000"},
                   {20, " 008:         n7 TX  00000   0000  000/000/000  00000   0000 000/000/000"},
                   {22, ""},
                   {25, " CTRL + ARROW : Scroll R: Reset"}});
    EXPECT_FALSE(page.OnKeyPressed('R')) << "R goes to the monitoring service";
    page.OnKeyPressed(KeyTab);
    Render(page);
    EXPECT_TRUE(page.OnKeyPressed(KeyEnter));
    // Clears what the global view drew, so that the golden comparison sees the detailed view
    // alone.
    CScreen::getInstance().clear();
    g = Render(page);
    EXPECT_TRUE(MicrocodeDebugTest::MatchesGolden(g, "tevo-messages-detailed.txt"));
    EXPECT_FALSE(page.OnKeyPressed('R'));
    EXPECT_FALSE(page.OnKeyPressed(KeyCtrlDown)) << "the detailed view takes Esc only";
    EXPECT_TRUE(page.OnKeyPressed(KeyEsc));
    EXPECT_EQ(page.Mode(), 0u);
    // Esc goes back to the global view with the row still selected, so Enter would open the same
    // machine again.
    EXPECT_EQ(page.Selection(), 1u);
}

TEST_F(TevoMessagePageTest, EnterOnRowThreeOfTheSecondScreenDetailsNodeTen)
{
    Scenario(12);
    TevoMessageDebugScreen page;
    page.OnKeyPressed(KeyCtrlDown);
    for (int i = 0; i < 3; ++i)
        page.OnKeyPressed(KeyTab);
    const Grid g = Render(page);
    // The second screen starts with node 8, so its third row is node 8 + 2 = 10. With two rows a
    // node it stands on row 6 + 2 * 2, which is also 10.
    EXPECT_EQ(g.Attr(10, 2), 0x1F) << "row 3 of the screen on blue";
    page.OnKeyPressed(KeyEnter);
    // DetailedMachine counts nodes from zero across all screens, while the title shows the net id,
    // 11 for this node.
    EXPECT_EQ(page.DetailedMachine(), 10u);
    ExpectRows(Render(page), {{3, " Message information - Detailed view of        n10/11"}});
}

TEST_F(TevoMessagePageTest, TheDetailedMachineIsNeverAmongItsPeers)
{
    SetNumberedNodes(8);
    TevoMessageDebugScreen page;
    // Selections start at 1, so the fourth Tab reaches n3.
    for (int i = 0; i < 4; ++i)
        page.OnKeyPressed(KeyTab);
    Render(page); // n3 highlighted
    page.OnKeyPressed(KeyEnter);
    // Peers of the first six-peer screen, n3 left out: five blocks of two rows.
    const Grid g = Render(page);
    ExpectRows(g, {{3, " Message information - Detailed view of         n3/4"}});
    // n0, n1, n2, n4 and n5 must follow each other without a gap where n3 would have been.
    for (int r = 10; r <= 18; r += 2)
        EXPECT_EQ(g.At(r, 15, 2), "TX") << r;
    // The sixth place stays blank; n6 is not moved up from the next screen to fill it.
    EXPECT_EQ(g.Row(20), "");
}

// ---------------------------------------------------- monitoring, data access

TEST_F(TevoPagesTest, MonitoringPageShowsTheThreeTotalsInWholeMilliseconds)
{
    DM::NetworkMonitoringInfo info;
    info.SetDbSize(123456);
    // One nanosecond under 2 ms must show as 1, which proves that the time is cut and not rounded.
    info.SetMaxTimeToTransferDbToASingleMachine(1999999ns);
    info.SetMaxTimeToTransferDbToAllMachines(3000000000ns);
    Publish(info);
    TevoMonitoringDebugScreen page;
    const Grid g = Render(page);
    ExpectRows(g, {{3, " Monitoring information"},
                   {4, "  Monitoring DB size                   : 123456"},
                   {5, "  Max RTT for a single machine         : 1 ms"},
                   {6, ""},
                   {7, "  Max period of refresh (all machines) : 3000 ms"},
                   {25, ""}});
    EXPECT_EQ(g.Attr(25, 1), 0x1E) << "an empty footer still blanks row 25 in yellow on blue";
    // The page has nothing to scroll but still takes the view keys, so they are not handed back;
    // the last check shows that they change nothing.
    for (unsigned key : {KeyCtrlUp, KeyCtrlDown, KeyCtrlLeft, KeyCtrlRight, KeyCtrlPgUp, KeyCtrlPgDn})
        EXPECT_TRUE(page.OnKeyPressed(key));
    EXPECT_FALSE(page.OnKeyPressed('R'));
    EXPECT_EQ(Render(page).Text(), g.Text());
}

TEST(TevoHelpers, BitmapToNames)
{
    // Bit n stands for net id n + 1: 0x5 has bits 0 and 2 and names nets 1 and 3. Two nodes share
    // net 1, and the first in the list gives the name. Net 64 is the last one a 64-bit map can
    // hold.
    const std::vector<Node> nodes = {MakeNode("one", 1), MakeNode("dup", 1), MakeNode("three", 3),
                                     MakeNode("sixtyfour", 64)};
    EXPECT_EQ(BitmapToNames(0x5, nodes), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(BitmapToNames(1ull << 63, nodes), (std::vector<std::string>{"sixtyfour"}));
    EXPECT_EQ(BitmapToNames(0x2, nodes), std::vector<std::string>{}) << "a set bit with no node adds nothing";
    // With all bits set and no nodes, the lookup must come back empty for each bit.
    EXPECT_EQ(BitmapToNames(~0ull, {}), std::vector<std::string>{});
}

TEST_F(TevoPagesTest, DataAccessPageShowsOneMachinesFilterAtATime)
{
    SetNodes({MakeNode("one", 1), MakeNode("three", 3), MakeNode("sixtyfour", 64)});
    auto one = Machine("one");
    DM::TevoDataAccessListDebug f1;
    f1.SetFilteringMode(DM::TevoDataAccessListDebug::BlackList);
    // Bits 0, 1, 2 and 63 mean nets 1, 2, 3 and 64. Net 2 has no node, so three names are drawn
    // while the bitmap is shown in full.
    f1.SetMachineBitmap(0x8000000000000007ull);
    one.SetDataAccessFilterList(f1);
    // ghost is in the snapshot but not in the engine's table, so its page shows net 000 and no
    // name. It also has no filter set, which reads as NO FILTERING.
    auto ghost = Machine("ghost");
    auto three = Machine("three");
    DM::TevoDataAccessListDebug f3;
    f3.SetFilteringMode(DM::TevoDataAccessListDebug::WhiteList);
    three.SetDataAccessFilterList(f3);
    // The page scrolls through the machines in this order: up from the first wraps to three,
    // page-down wraps back to one, and down then reaches ghost.
    Publish({one, ghost, three});
    TevoDataAccessListDebugScreen page;
    Grid g = Render(page);
    ExpectRows(g, {{3, " Machine Data Access Filtering"},
                   {4, "  Machine 001/one"},
                   {6, "  Mode : BLACK LIST"},
                   {8, "  List (Bitmap 0x8000000000000007)"},
                   {10, "         one      three  sixtyfour"},
                   {11, ""},
                   {25, " CTRL PGUP/PGDOW : Scroll machines"}});
    EXPECT_TRUE(page.OnKeyPressed(KeyCtrlUp));
    // No bitmap was set for this filter: zero prints as 0x0 without padding, and the name row must
    // be blank after the three names drawn before.
    ExpectRows(Render(page), {{4, "  Machine 003/three"}, {6, "  Mode : WHITE LIST"}, {8, "  List (Bitmap 0x0)"}, {10, ""}});
    EXPECT_TRUE(page.OnKeyPressed(KeyCtrlPgDn));
    EXPECT_TRUE(page.OnKeyPressed(KeyCtrlDown));
    ExpectRows(Render(page), {{4, "  Machine 000/"}, {6, "  Mode : NO FILTERING"}});
}

TEST_F(TevoPagesTest, DataAccessPageOfAnEmptySnapshotShowsTitleAndFooterOnly)
{
    // The engine has nodes but nothing is published, so the page has no machine to show: its list
    // is the snapshot's and not the engine's.
    SetNumberedNodes(3);
    TevoDataAccessListDebugScreen page;
    // Wrapping over zero machines must neither fail nor select one; the key is still taken.
    EXPECT_TRUE(page.OnKeyPressed(KeyCtrlUp));
    const Grid g = Render(page);
    ExpectRows(g, {{3, " Machine Data Access Filtering"}, {4, ""}, {6, ""}, {8, ""}, {10, ""}, {25, " CTRL PGUP/PGDOW : Scroll machines"}});
}

} // namespace

}  // namespace TevoPagesTestsCases
}  // namespace
