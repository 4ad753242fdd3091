// Network-proxy screen: the discovery, synchronisation and election pages
// over a table-only engine and the monitoring cache fed by the proxy stand-in.
#include "TevoNodePages.h"
#include "TevoTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TevoNodePagesTestsCases {

using namespace TevoTest;
using MicrocodeDebugTest::Grid;
using namespace TevoDebug;

namespace {

// Draws the network-proxy node pages into a text grid and compares rows, colours and key results,
// then checks the text helpers for addresses, remarks, roles and peer text. A test fills the
// engine's node table first, publishes a monitoring snapshot if the page needs one, and renders
// last, because a page combines both sources when it is drawn. The rows come from the engine and
// the per-machine records from the snapshot, matched by id, so a node can have a row without a
// record. The helper cases at the end need no fixture and call the functions directly.
class TevoNodePagesTest : public TevoFixture {
protected:
    // alpha (net 1, preferred), host (net 2, allowed, this host and master),
    // third (net 3, forbidden; unknown to the monitoring snapshot).
    void ThreeNodes(const std::string& third = "ghost")
    {
        // The host gets no tevo_data address and the third node no service at all, so one table
        // covers nodes with both addresses, one and none.
        SetNodes({WithService(WithService(MakeNode("alpha", 1, Node::Preferred), "tevo_messages", "10.0.0.1"),
                              "tevo_data", "10.1.0.1"),
                  WithService(MakeNode("host", 2, Node::Allowed), "tevo_messages", "10.0.0.2"),
                  MakeNode(third, 3, Node::Forbidden)});
        // One node is both this host and the master, which gives the combined remark "Master; Me"
        // on the pages.
        engine.SetMyNodeId("host");
        engine.SetMasterId("host");
    }
};

TEST_F(TevoNodePagesTest, DiscoveryPageMatchesItsGolden)
{
    ThreeNodes("beta");
    TevoDiscoveryDebugScreen page;
    const Grid g = Render(page);
    EXPECT_TRUE(MicrocodeDebugTest::MatchesGolden(g, "tevo-discovery.txt"));
    // The high digit of an attribute is the background and the low digit the text colour: 0x1E is
    // blue (1) behind yellow (E).
    EXPECT_EQ(g.Attr(3, 2), 0x0E) << "title yellow on black";
    EXPECT_EQ(g.Attr(5, 2), 0x0F) << "rows white on black";
    EXPECT_EQ(g.Attr(25, 1), 0x1E) << "footer yellow on blue";
    EXPECT_EQ(g.Attr(25, 79), 0x1E);
}

TEST_F(TevoNodePagesTest, DiscoveryPagesThroughNineteenNodes)
{
    // A screen holds 18 nodes on rows 5 to 22, so 19 is the smallest count that needs a second
    // screen.
    SetNumberedNodes(19);
    TevoDiscoveryDebugScreen page;
    Grid g = Render(page);
    ExpectRows(g, {{5, " 000:   001            n0  ---.---.---.---/---.---.---.---"},
                   {22, " 017:   018           n17  ---.---.---.---/---.---.---.---"}});
    // The steps run in order on one page object, so each index builds on the step before: with two
    // screens, down goes 0, 1 and back to 0, and up from 0 wraps to 1.
    struct Step {
        unsigned key;
        std::uint32_t page;
    } steps[] = {{KeyCtrlDown, 1}, {KeyCtrlPgDn, 0}, {KeyCtrlUp, 1}, {KeyCtrlPgUp, 0}};
    for (const auto& s : steps) {
        EXPECT_TRUE(page.OnKeyPressed(s.key));
        g = Render(page);
        EXPECT_EQ(page.PageIndex(), s.page) << "key " << std::hex << s.key;
    }
    // Back from the first screen: the second, with node 18 alone.
    EXPECT_TRUE(page.OnKeyPressed(KeyCtrlUp));
    g = Render(page);
    // Row 22 held n17 on the first screen, so its blank here shows that no row of the fuller
    // screen stays behind.
    ExpectRows(g, {{5, " 018:   019           n18  ---.---.---.---/---.---.---.---"}, {6, ""}, {22, ""}});
}

TEST_F(TevoNodePagesTest, CtrlAltLSwitchesDiscoveryAndTheTitleFollows)
{
    ThreeNodes();
    TevoDiscoveryDebugScreen page;
    ExpectRows(Render(page), {{3, " Node info (Discovery is active)"}});
    // True means the page took the key itself. The state is kept in the engine, so the title
    // changes with the next drawing.
    EXPECT_TRUE(page.OnKeyPressed(KeyCtrlAltL));
    EXPECT_FALSE(engine.IsDiscoveryActive());
    ExpectRows(Render(page), {{3, " Node info (Discovery is disabled)"}});
    EXPECT_TRUE(page.OnKeyPressed(KeyCtrlAltL));
    EXPECT_TRUE(engine.IsDiscoveryActive());
}

TEST_F(TevoNodePagesTest, NodePagesTakeViewKeysAndNothingElse)
{
    ThreeNodes();
    TevoDiscoveryDebugScreen discovery;
    TevoSyncDebugScreen sync;
    TevoBullyDebugScreen bully;
    // A braced list in a range-for needs one element type, hence the casts from three page types
    // to their common base.
    for (TevoNodeListDebugScreen* page : {static_cast<TevoNodeListDebugScreen*>(&discovery),
                                          static_cast<TevoNodeListDebugScreen*>(&sync),
                                          static_cast<TevoNodeListDebugScreen*>(&bully)}) {
        EXPECT_TRUE(page->OnKeyPressed(KeyCtrlLeft));
        EXPECT_TRUE(page->OnKeyPressed(KeyCtrlRight));
        // False hands the key back to the caller. 'R' is converted because the list must hold
        // unsigned values throughout.
        for (unsigned key : {unsigned('R'), KeyTab, KeyEnter, KeyEsc, 0x1234u})
            EXPECT_FALSE(page->OnKeyPressed(key)) << key;
    }
    EXPECT_FALSE(sync.OnKeyPressed(KeyCtrlAltL)) << "only the discovery page switches discovery";
    EXPECT_TRUE(engine.IsDiscoveryActive());
    // The one view is drawn again whatever the view keys did.
    const Grid before = Render(discovery);
    discovery.OnKeyPressed(KeyCtrlLeft);
    EXPECT_EQ(Render(discovery).Text(), before.Text());
}

TEST_F(TevoNodePagesTest, SyncPageShowsEachNodesRecordAndAnEmptyOneForAnUnknownNode)
{
    ThreeNodes();
    auto alpha = Machine("alpha");
    DM::TevoSyncDebug s1;
    s1.SetState(DM::TevoSyncDebug::Synchronized);
    s1.SetGlobalReference(0x1234ABCD);
    alpha.SetSyncInfo(s1);
    auto host = Machine("host");
    DM::TevoSyncDebug s2;
    s2.SetState(DM::TevoSyncDebug::WaitingShallowSync);
    s2.SetGlobalReference(0xFFFFFFFF);
    host.SetSyncInfo(s2);
    // ghost is in the engine's table but not published. It must still get a row, filled from an
    // empty record: state 0 and reference 0.
    Publish({alpha, host});
    TevoSyncDebugScreen page;
    ExpectRows(Render(page), {{3, " Sync protocol"},
                              {4, ""},
                              {5, "      Priority     ID              State               Glb Ref    Remarks"},
                              {6, " 000:   001         alpha  Synchronized (5)          0x1234ABCD"},
                              {7, " 001:   002          host  Waiting shallow sync (2)  0xFFFFFFFF Master; Me"},
                              {8, " 002:   003         ghost  Unknown (0)               0x00000000"},
                              {25, " CTRL + ARROW : Scroll"}});
}

TEST_F(TevoNodePagesTest, BullyPageShowsWeightRoleAndTheMachinesOwnElectionView)
{
    ThreeNodes();
    auto alpha = Machine("alpha");
    // Each machine reports the master it believes in, and the two reports differ. The Master
    // column follows the report, while the remarks follow the engine's master, so the host's row
    // names alpha and still reads "Master; Me".
    alpha.SetBullyInfo(DM::BullyDebug(DM::BullyDebug::Elected, "host"));
    auto host = Machine("host");
    host.SetBullyInfo(DM::BullyDebug(DM::BullyDebug::Waiting, "alpha"));
    Publish({alpha, host});
    TevoBullyDebugScreen page;
    // The weight's high half grows with the role (Forbidden 0, Allowed 1, Preferred 2) and its low
    // half is 0xFFFF less the net id: alpha, preferred with net 1, gives 0x0002FFFE. Role
    // therefore outranks net id, and the lower net id wins between equal roles.
    ExpectRows(Render(page),
               {{3, " Bully protocol"},
                {5, "          ID       Weight       Role      Master         State          Remarks"},
                {6, " 001:      alpha 0x0002FFFE  Preferred        host  Elected (4)"},
                {7, " 002:       host 0x0001FFFD  Allowed         alpha  Waiting (3)       Master; Me"},
                {8, " 003:      ghost 0x0000FFFC  Forbidden              Unknown (0)"},
                {25, " CTRL + ARROW : Scroll"}});
}

TEST(TevoHelpers, GetIpOfService)
{
    const Node node = WithService(MakeNode("a", 1), "tevo_messages", "192.168.10.200");
    EXPECT_EQ(GetIpOfService(node, "tevo_messages"), "192.168.10.200");
    EXPECT_EQ(GetIpOfService(node, "tevo_data"), "---.---.---.---");
    // An absent service gives dashes, but a name of this length (20 characters) must throw instead
    // of passing for an absent one.
    EXPECT_THROW(GetIpOfService(node, "a_service_name_of_17"), std::length_error);
}

TEST(TevoHelpers, RemarksColumn)
{
    // Ids must match in full: "ho" is a prefix of both the master "host" and this host "hos" and
    // still gets no remark. An empty id gets none either.
    struct Case {
        const char* id;
        const char* master;
        const char* me;
        const char* expected;
    } cases[] = {
        {"host", "host", "host", "Master; Me"}, {"a", "a", "host", "Master"}, {"host", "a", "host", "Me"},
        {"b", "a", "host", ""},                 {"ho", "host", "hos", ""},    {"", "x", "y", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Remarks(c.id, c.master, c.me), c.expected) << c.id;
}

TEST(TevoHelpers, RoleToStr)
{
    EXPECT_STREQ(Node::RoleToStr(Node::Preferred).c_str(), "Preferred");
    EXPECT_STREQ(Node::RoleToStr(Node::Allowed).c_str(), "Allowed");
    EXPECT_STREQ(Node::RoleToStr(Node::Forbidden).c_str(), "Forbidden");
    // A role outside the enumeration, such as 7, must read as the lowest one and not run past the
    // known names.
    EXPECT_STREQ(Node::RoleToStr(static_cast<Node::Role>(7)).c_str(), "Forbidden");
}

TEST(TevoHelpers, PeerTextNeverMovesTheCursor)
{
    // The length 9 is passed because the text holds a NUL, where a plain C string would end. The
    // literal is split before "e" because the hex escape would otherwise take that letter as a
    // further digit.
    EXPECT_EQ(PeerText(std::string_view("a\rb\nc\0d\x1f" "e", 9)), "a?b?c?d?e");
    // Space and tilde are the first and last printable ASCII characters, so both ends of the kept
    // range are covered.
    EXPECT_EQ(PeerText(std::string_view("plain ~ text")), "plain ~ text");
}

} // namespace

}  // namespace TevoNodePagesTestsCases
}  // namespace
