// The TCP command handlers: server parameters, remote console, opening and
// closing links with their codes, database requests, reboot.
#include <MorbClient/ServerFixture.h>

#include <CommandRunner.h>
#include <ParameterStore/Config.h>
#include <Permissions.h>
#include <Screen.h>
#include <Sim/SetUidIdentity.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MorbHandlersTestsCases {

namespace {

using Sim::Morb::Bytes;
using Sim::Morb::Client;
using Sim::Morb::ServerFixture;

// Builds the server and connects one client before each test. That client takes slot 0, which the
// tests rely on when they read TcpClient(0) or expect LinkedTcpId 0.
class MorbHandlerTest : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        Build();
        client = Accepted();
    }
    void TearDown() override
    {
        client.reset();
        ServerFixture::TearDown();
    }
    // Sends one command and checks that the answer carries the same id. The reference returned is
    // to the answer member, which the next Ask overwrites, so an answer must be read before asking
    // again.
    MORB_CMD& Ask(MORB_CMDID id, const std::vector<std::uint32_t>& args, const Bytes& payload = {})
    {
        answer = MORB_CMD{};
        EXPECT_EQ(Exchange(*client, id, args, &answer, payload), 0u) << "command " << id;
        EXPECT_EQ(answer.CmdId_U32, static_cast<std::uint32_t>(id));
        return answer;
    }
    // Fills the first two words of a link's 64-byte table entry, then points the global at the
    // table. Entries from earlier calls stay, so a test can set up several links.
    void UseSnmp(unsigned link, std::uint32_t protocol, std::uint32_t flag = 0)
    {
        MorbPutU32(snmp.data() + MORB_SNMP_PORT_TABLE_OFFSET + 64 * link, protocol);
        MorbPutU32(snmp.data() + MORB_SNMP_PORT_TABLE_OFFSET + 64 * link + 4, flag);
        GL_pSnmpVarLayout_X = snmp.data();
    }
    std::unique_ptr<Client> client;
    MORB_CMD answer{};
    Bytes snmp = Bytes(MORB_SNMP_SIZE, 0);
};

// Reads the port table inside an answer: word 1 of link 1 is at 162 + 64 + 4 = 230. The eight
// entries end at 162 + 512 = 674, where the next field starts.
std::uint32_t PortWord(const MORB_CMD& a, unsigned link, unsigned word)
{
    return MorbGetU32(a.pPayload_U8 + 162 + 64 * link + 4 * word);
}

TEST_F(MorbHandlerTest, ServerParametersWithoutThePortTable)
{
    server->ServerInfo().pHead_U8[5] = 0x99;
    MorbPutU32(reinterpret_cast<std::uint8_t*>(&server->ServerInfo()) + 94, 0xCAFEF00D);
    auto peer = ConnectedLink(1);
    // 0xFFFFFFFF leaves the heartbeat timeout at its default, while the 10000 sent further down
    // becomes the client's new timeout.
    const MORB_CMD& a = Ask(MORB_CMDID_SERVERPARAM, {0xFFFFFFFF});
    ASSERT_EQ(a.PayloadSize_U32, MORB_SERVERPARAM_SIZE);
    EXPECT_EQ(MorbGetU32(a.pPayload_U8), 0x03020001u);
    EXPECT_EQ(a.pPayload_U8[4 + 5], 0x99);
    EXPECT_EQ(MorbGetU32(a.pPayload_U8 + 674), 0xCAFEF00Du);
    EXPECT_EQ(MorbGetU32(a.pPayload_U8 + 678), 0u); // no parameter store
    for (unsigned k = 0; k < MORB_NB_LINK; ++k) {
        // Links 6 and 7 are reported as protocol 17 with 0x20 even without a table, and the others
        // as protocol 0. Bit 0 of word 1 marks a connected peer, here only on link 1.
        const bool special = k >= 6;
        EXPECT_EQ(PortWord(a, k, 0), special ? 17u : 0u) << k;
        EXPECT_EQ(PortWord(a, k, 1), (k == 1 ? 1u : 0u) + (special ? 0x20u : 0u)) << k;
    }
    EXPECT_EQ(server->TcpClient(0).HbTimeout_U32, MORB_TCP_HEARTBEAT_MS);
    Ask(MORB_CMDID_SERVERPARAM, {10000});
    EXPECT_EQ(server->TcpClient(0).HbTimeout_U32, 10000u);
}

// Word 678: 1 when the store names the second chip's codec choice as the
// one of channel 1 (only the second chip active), else 0.
TEST_F(MorbHandlerTest, ServerParametersTellWhetherChannelOnePlaysFromTheSecondChip)
{
    struct Case {
        unsigned first, second, expected;
    };
    const Case cases[] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {0, 0, 0}};
    CConfig config;
    // config is local to this test, so the global has to be put back before it goes out of scope.
    CConfig* const before = GL_pConfig_O;
    GL_pConfig_O = &config;
    for (const Case& c : cases) {
        ASSERT_EQ(config.Set(CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, c.first), CFG_RC_OK);
        ASSERT_EQ(config.Set(CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, c.second), CFG_RC_OK);
        const MORB_CMD& a = Ask(MORB_CMDID_SERVERPARAM, {0xFFFFFFFF});
        EXPECT_EQ(MorbGetU32(a.pPayload_U8 + 678), c.expected) << c.first << " " << c.second;
    }
    GL_pConfig_O = before;
}

TEST_F(MorbHandlerTest, ServerParametersFromThePortTable)
{
    UseSnmp(0, 4, 0x77);
    UseSnmp(1, 17);
    UseSnmp(2, 20);
    UseSnmp(3, 9);
    UseSnmp(6, 4);
    MorbPutU32(snmp.data() + MORB_SNMP_PORT_TABLE_OFFSET + 8, 0x12345678); // the rest of an entry is copied
    const MORB_CMD& a = Ask(MORB_CMDID_SERVERPARAM, {});
    // Word 1 follows the protocol, not the table's flag: link 0 stored 0x77 but reads 0x10.
    // Protocols 17 and 20 give 0x20, and 9 gives 0. Link 6 is entered as 4 yet still reported as
    // 17.
    const std::uint32_t expected[MORB_NB_LINK][2] = {{4, 0x10}, {17, 0x20}, {20, 0x20}, {9, 0}, {0, 0}, {0, 0},
                                                     {17, 0x20}, {17, 0x20}};
    for (unsigned k = 0; k < MORB_NB_LINK; ++k) {
        EXPECT_EQ(PortWord(a, k, 0), expected[k][0]) << k;
        EXPECT_EQ(PortWord(a, k, 1), expected[k][1]) << k;
    }
    EXPECT_EQ(PortWord(a, 0, 2), 0x12345678u);
}

TEST_F(MorbHandlerTest, ConsoleKeysReachTheScreen)
{
    CScreen& screen = CScreen::getInstance();
    // The screen is shared by the whole process, so leftover keys would be popped ahead of the
    // ones sent here.
    while (screen.kbHit())
        screen.popKey();
    // Keys are 16-bit, low byte first: 0x0D, 0x01 is key 0x010D. The fifth byte has no partner and
    // is dropped.
    const Bytes keys = {0x41, 0x00, 0x0D, 0x01, 0x7F}; // two keys and an odd byte
    const std::uint32_t before = server->ConsoleTick();
    clock.now += 5;
    const MORB_CMD& a = Ask(MORB_CMDID_CONSOLE, {}, keys);
    EXPECT_GT(server->ConsoleTick(), before);
    ASSERT_EQ(a.PayloadSize_U32, MORB_CONSOLE_SIZE);
    EXPECT_EQ(std::memcmp(a.pPayload_U8, screen.shownCells(), MORB_CONSOLE_SIZE), 0);
    ASSERT_TRUE(screen.kbHit());
    EXPECT_EQ(screen.popKey(), 0x0041);
    EXPECT_EQ(screen.popKey(), 0x010D);
    EXPECT_FALSE(screen.kbHit());
    Ask(MORB_CMDID_CONSOLE, {});
    EXPECT_FALSE(screen.kbHit());
}

TEST_F(MorbHandlerTest, OpenLinkCodes)
{
    struct Case {
        const char* what;
        std::uint32_t link, protocol;
        int table; // port table protocol for the link, -1 no table
        std::uint32_t status, code;
    };
    // The code tells how far the request got. The accepted 0xF509 is the refused 0x0509 plus
    // 0xF000; a table protocol of 20 adds 0x0800, and having no table takes 0x0400 away. A link
    // that is out of range or has no peer gets a different status and code 0.
    const Case cases[] = {
        {"table 17", 2, 17, 17, 0, 0xF509},
        {"table 20 taken as 17", 2, 17, 20, 0, 0xFD09},
        {"table 4, mismatch", 2, 17, 4, MORB_ANSWER_REFUSED, 0x509},
        {"no table", 2, 17, -1, MORB_ANSWER_REFUSED, 0x109},
        {"database link, any protocol", 6, 4, -1, 0, 0xF308},
        {"protocol above 20", 2, 21, 17, MORB_ANSWER_REFUSED, 8},
        {"link above 7", 9, 17, 17, MORB_ANSWER_BAD_LINK, 0},
        {"no peer", 3, 17, 17, MORB_ANSWER_BAD_LINK, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, otherwise the table of an earlier case would still be there for
        // "no table". Link 9 has no entry in the table, so UseSnmp must not be called for it.
        GL_pSnmpVarLayout_X = nullptr;
        if (c.table >= 0 && c.link < MORB_NB_LINK)
            UseSnmp(c.link, static_cast<std::uint32_t>(c.table));
        std::unique_ptr<Sim::Morb::LinkPeer> peer;
        if (c.link != 3 && c.link < MORB_NB_LINK)
            peer = ConnectedLink(c.link);
        const MORB_CMD& a = Ask(MORB_CMDID_OPENDSPPORT, {c.link, c.protocol, 500, 0, 2, 0, 0, 0, 0xD1, 0xD2});
        EXPECT_EQ(Client::Codes(a), std::make_pair(c.status, c.code)) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(server->Link(c.link).LinkedTcpId, 0) << c.what;
            EXPECT_EQ(server->Link(c.link).Dbg1_U32, 0xD1u);
            EXPECT_EQ(server->Link(c.link).IdleLimit_U32.load(), 500u);
            // Again: already open, keeps its client.
            const MORB_CMD& again = Ask(MORB_CMDID_OPENDSPPORT, {c.link, c.protocol, 500});
            // again and a are the same object, so the checks on a had to come first. A second open
            // is refused even for the client that holds the link, with both bits of 0x6000 set.
            EXPECT_EQ(again.pArg_U32[0], MORB_ANSWER_REFUSED);
            EXPECT_EQ(again.pArg_U32[1] & 0x6000u, 0x6000u);
            EXPECT_EQ(server->Link(c.link).LinkedTcpId, 0);
        }
        // Link 2 is used by several cases; left open, it would answer the next one as already
        // open.
        server->CloseRemoteIpDspPort(c.link);
    }
    EXPECT_TRUE(Sim::Morb::HasLine(Sim::Morb::DrainLog(), 221,
                                   "[MORB] Kelv client connection (kind 2, not authenticated)"));
}

TEST_F(MorbHandlerTest, CloseLinkCodes)
{
    auto other = Accepted(); // slot 1
    // Serial link 4 needs a table entry that matches the protocol 17 used to open it; database
    // link 6 opens without one.
    UseSnmp(4, 17);
    struct Case {
        const char* what;
        std::uint32_t link;
        bool peer;
        int opener; // -1 none, else the slot that opens it
        std::uint32_t status, code;
        bool closed;
    };
    // The status is 0 for every link up to 7, even when nothing was closed, so only the code tells
    // the outcomes apart. Another client's request closes a serial link (0x41) but not a database
    // link (0x21), and a link with a peer that nobody opened stays as it is (0x11).
    const Case cases[] = {
        {"own link", 4, true, 0, 0, 1, true},
        {"database link without peer", 6, false, -1, 0, 3, false},
        {"serial link without peer", 4, false, -1, 0, 5, false},
        {"peer but nobody opened it", 4, true, -1, 0, 0x11, false},
        {"database link of another client", 6, true, 1, 0, 0x21, false},
        {"serial link of another client", 4, true, 1, 0, 0x41, true},
        {"link above 7", 8, false, -1, MORB_ANSWER_BAD_CLOSE, 0, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Sim::Morb::LinkPeer> peer;
        if (c.peer)
            peer = ConnectedLink(c.link);
        if (c.opener >= 0) {
            Client& opener = c.opener == 0 ? *client : *other;
            MORB_CMD open{};
            ASSERT_EQ(Exchange(opener, MORB_CMDID_OPENDSPPORT, {c.link, 17, 1000}, &open), 0u);
            ASSERT_EQ(open.pArg_U32[0], 0u) << c.what;
        }
        const MORB_CMD& a = Ask(MORB_CMDID_CLOSEDSPPORT, {c.link});
        EXPECT_EQ(Client::Codes(a), std::make_pair(c.status, c.code)) << c.what;
        if (c.link < MORB_NB_LINK) {
            // The UDP client is also null when the case never connected a peer, hence the second
            // condition.
            EXPECT_EQ(server->Link(c.link).pUdpClient_O == nullptr, c.closed || !c.peer) << c.what;
            server->CloseRemoteIpDspPort(c.link);
        }
    }
}

TEST_F(MorbHandlerTest, DatabaseRequestsThroughTheCallback)
{
    // Without a callback: an empty answer with the command's id.
    for (MORB_CMDID id : {MORB_CMDID_DATABASE_7, MORB_CMDID_DATABASE_8})
        EXPECT_EQ(Ask(id, {0xFFFFFFFF, 1, 2}).PayloadSize_U32, 0u);
    std::vector<DatabaseReaderInputs> seen;
    // Captured by reference, so changing it between requests changes what the callback reports
    // next.
    unsigned short reported = 3;
    unsigned short capacity = 0;
    server->SetGetDatabaseCallback([&](DatabaseReaderInputs* in, unsigned char* payload, unsigned short room,
                                       unsigned short* size) {
        seen.push_back(*in);
        capacity = room;
        EXPECT_EQ(*size, 0);
        // The fill stops at the room given, even when the size reported is larger, as with 40000
        // below.
        std::memset(payload, 0xEE, std::min<unsigned>(reported, room));
        *size = reported;
    });
    const MORB_CMD& seven = Ask(MORB_CMDID_DATABASE_7, {4000, 0xAABBCCDD, 0x11223344});
    EXPECT_EQ(seven.PayloadSize_U32, 3u);
    EXPECT_EQ(seven.pPayload_U8[2], 0xEE);
    EXPECT_EQ(server->TcpClient(0).HbTimeout_U32, 4000u);
    EXPECT_EQ(capacity, MORB_DATABASE_CAPACITY);
    ASSERT_EQ(seen.size(), 1u);
    // The second argument, 0xAABBCCDD, reaches the callback in pieces: low byte 0xDD, low half
    // 0xCCDD and high half 0xAABB, the last in both a 32-bit and a 16-bit field. IsCmd7_U8 tells
    // the two commands apart, as they share one callback.
    EXPECT_EQ(seen[0].IsCmd7_U8, 1);
    EXPECT_EQ(seen[0].Arg1Low_U8, 0xDD);
    EXPECT_EQ(seen[0].Arg1Low_U16, 0xCCDD);
    EXPECT_EQ(seen[0].Arg1High_U32, 0xAABBu);
    EXPECT_EQ(seen[0].Arg1High_U16, 0xAABB);
    EXPECT_EQ(seen[0].Arg2Low_U16, 0x3344);
    reported = 0;
    EXPECT_EQ(Ask(MORB_CMDID_DATABASE_8, {0xFFFFFFFF}).PayloadSize_U32, 0u);
    EXPECT_EQ(seen.back().IsCmd7_U8, 0);
    // A callback that reports more than a reader accepts is cut to it.
    reported = 40000;
    const MORB_CMD& big = Ask(MORB_CMDID_DATABASE_8, {0xFFFFFFFF});
    EXPECT_EQ(big.PayloadSize_U32, MORB_CMD_MAX_PAYLOAD);
    EXPECT_TRUE(Sim::Morb::HasLine(Sim::Morb::DrainLog(), 221, "[DB] Tcp 0 Cmd 8: callback reported 40000 bytes"));
}

// Stands in for the real runner: it notes the command line and reports success without starting
// anything.
struct RecordingRunner : QrvPlatform::ICommandRunner {
    std::vector<std::vector<std::string>> runs;
    int Run(const std::vector<std::string>& argv) override
    {
        runs.push_back(argv);
        return 0;
    }
};
// RecordExit is a plain function with no object to keep results in, so the list is global and is
// cleared before use. Unlike a real exit it returns, so the server goes on running in the test.
std::vector<int> Exits;
void RecordExit(int status) { Exits.push_back(status); }

TEST_F(MorbHandlerTest, RebootTakesRootRunsRebootAndEnds)
{
    RecordingRunner runner;
    Sim::SetUidIdentity identity;
    QrvPlatform::InstallCommandRunner(&runner);
    Qrv::ZoltLinuxTools::InstallIdentity(&identity);
    MorbSetExit(RecordExit);
    Exits.clear();
    // The first round refuses the identity change, the second allows it. Exactly one recorded run
    // and one exit, with status 2, show that a refusal stops the request before either happens.
    for (bool refuse : {true, false}) {
        identity.refuse = refuse;
        ASSERT_EQ(client->Send(MORB_CMDID_REBOOT), 0u);
        ASSERT_TRUE(StepUntil([&] { return Sim::Morb::HasLine(Sim::Morb::DrainLog(), 221, "[MORB] Tcp 0 reboot"); }));
        Step();
    }
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0], std::vector<std::string>{"reboot"});
    EXPECT_EQ(Exits, std::vector<int>{2});
    MORB_CMD a{};
    EXPECT_NE(client->ReadAnswer(&a, 50), 0u); // never answered
    // The runner and identity are locals of this test, so they must be uninstalled before it
    // returns.
    MorbSetExit(nullptr);
    Qrv::ZoltLinuxTools::InstallIdentity(nullptr);
    QrvPlatform::InstallCommandRunner(nullptr);
}

TEST_F(MorbHandlerTest, RebootLogNamesTheClient)
{
    Sim::SetUidIdentity identity;
    // The refusal keeps the request from reaching the reboot command. It has to stay, because this
    // test installs no recording runner or exit function.
    identity.refuse = true;
    Qrv::ZoltLinuxTools::InstallIdentity(&identity);
    ASSERT_EQ(client->Send(MORB_CMDID_REBOOT), 0u);
    // Lines are gathered over all polls, because the request line can arrive in an earlier batch
    // than the one that ends the wait.
    std::vector<std::pair<unsigned, std::string>> lines;
    ASSERT_TRUE(StepUntil([&] {
        auto more = Sim::Morb::DrainLog();
        lines.insert(lines.end(), more.begin(), more.end());
        return Sim::Morb::HasLine(lines, 221, "[MORB] Tcp 0 reboot not done");
    }));
    EXPECT_TRUE(Sim::Morb::HasLine(lines, 221, "[MORB] Tcp 0 reboot requested by 127.0.0.1"));
    Qrv::ZoltLinuxTools::InstallIdentity(nullptr);
}

TEST_F(MorbHandlerTest, KeepAliveRefreshesTheLinksTheClientOpened)
{
    auto peer = ConnectedLink(6);
    Ask(MORB_CMDID_OPENDSPPORT, {6, 17, 300});
    // 250 is below the idle limit of 300 given at opening, so the link is still open when the
    // keep-alive arrives. The command then moves both the link's activity tick and the client's
    // heartbeat tick to the current time.
    clock.now += 250;
    Ask(MORB_CMDID_KEEPALIVE, {});
    EXPECT_EQ(server->Link(6).ActivityTick_U32.load(), clock.now.load());
    EXPECT_EQ(server->TcpClient(0).HbTick_U32.load(), clock.now.load());
    const auto lines = Sim::Morb::DrainLog();
    EXPECT_TRUE(Sim::Morb::HasLine(lines, 263, "-- KeepAlive received from 127.000.000.001, index 0"));
    EXPECT_TRUE(Sim::Morb::HasLine(lines, 263, "             answered on index 0 - 0"));
}

} // namespace

}  // namespace MorbHandlersTestsCases
}  // namespace
