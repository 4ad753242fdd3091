// One step of the remote-access server: gating, the event queue, clip
// operations, the event history and heartbeat, management requests, TCP
// clients (reassembly, heartbeats, disconnections).
#include <MorbClient/ServerFixture.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>

#include <cstring>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MorbCommandLoopTestsCases {

namespace {

using Sim::Morb::Bytes;
using Sim::Morb::Client;
using Sim::Morb::ServerFixture;
using Sim::Morb::DrainLog;
using Sim::Morb::HasLine;

MORB_EVENT Event(std::uint32_t id, std::uint32_t wordA = 0)
{
    MORB_EVENT e{};
    MorbPutU32(e.pData_U8, id);
    MorbPutU32(e.pData_U8 + MORB_EVENT_OFS_HISTORY_WORD0, wordA);
    return e;
}

using MorbLoopTest = ServerFixture;

TEST_F(MorbLoopTest, WithoutAFieldTheStepRunsEveryFiftiethCall)
{
    Build(MORB_FLAG_ENABLED | MORB_FLAG_ALWAYS_QUEUE);
    MORB_EVENT e = Event(1);
    server->BgTask(); // the field set at construction: a full step
    ASSERT_EQ(server->SendMorbEvent(0, &e), 0u);
    for (int call = 1; call <= 49; ++call)
        server->BgTask();
    EXPECT_EQ(server->Queue()->mCount_U32, 1u);
    server->BgTask(); // the 50th
    EXPECT_EQ(server->Queue()->mCount_U32, 0u);
    ASSERT_EQ(server->SendMorbEvent(0, &e), 0u);
    for (int call = 1; call <= 49; ++call)
        server->BgTask();
    EXPECT_EQ(server->Queue()->mCount_U32, 1u);
    server->ProcessRT();
    server->BgTask();
    EXPECT_EQ(server->Queue()->mCount_U32, 0u);
}

// A host that waits for work between passes: the sockets it waits on, and a
// step asked for when one of them is ready runs without a field.
TEST_F(MorbLoopTest, TheHostWaitsOnTheSocketsAStepServesAndAReadySocketGivesAStep)
{
    Build();
    std::vector<int> descriptors;
    server->WaitDescriptors(descriptors);
    // The management socket, the eight links waiting for their peer, the listener.
    EXPECT_EQ(descriptors.size(), 1u + MORB_NB_LINK + 1u);
    auto client = Accepted();
    server->WaitDescriptors(descriptors);
    EXPECT_EQ(descriptors.size(), 1u + MORB_NB_LINK + 2u) << "the client's socket joins";
    server->BgTask(); // the field that gave the last step is used up
    ASSERT_EQ(client->Send(MORB_CMDID_KEEPALIVE), 0u);
    MORB_CMD answer{};
    // No field: the calls before the 50th serve nothing, unless a step is asked for.
    for (int call = 0; call < 10; ++call)
        server->BgTask();
    EXPECT_NE(client->ReadAnswer(&answer, 50), 0u);
    server->RequestStep();
    server->BgTask();
    ASSERT_EQ(client->ReadAnswer(&answer, 2000), 0u);
    EXPECT_EQ(answer.CmdId_U32, MORB_CMDID_KEEPALIVE);
    // The request is used by one step: the next calls are gated again.
    ASSERT_EQ(client->Send(MORB_CMDID_KEEPALIVE), 0u);
    for (int call = 0; call < 10; ++call)
        server->BgTask();
    EXPECT_NE(client->ReadAnswer(&answer, 50), 0u);
}

// The host's wait just saw every socket quiet: the step that follows asks
// none of them (what comes meanwhile ends the host's next wait at once) but
// still drops a client past its heartbeat. The word holds for that one call,
// and a step asked for because a socket was seen ready asks them all.
TEST_F(MorbLoopTest, AStepAfterAQuietWaitAsksNoSocketYetDropsSilentClients)
{
    Build();
    auto silent = Accepted();
    auto talker = Accepted();
    MORB_CMD answer{};
    ASSERT_EQ(Exchange(*talker, MORB_CMDID_SERVERPARAM, {0}, &answer), 0u); // 0: never dropped for silence
    ASSERT_EQ(talker->Send(MORB_CMDID_KEEPALIVE), 0u);
    server->SocketsSeenQuiet();
    Step();
    EXPECT_NE(talker->ReadAnswer(&answer, 50), 0u) << "the quiet step read the socket";
    Step();
    ASSERT_EQ(talker->ReadAnswer(&answer, 2000), 0u) << "the next step did not";
    EXPECT_EQ(answer.CmdId_U32, MORB_CMDID_KEEPALIVE);

    ASSERT_EQ(talker->Send(MORB_CMDID_KEEPALIVE), 0u);
    server->SocketsSeenQuiet();
    server->RequestStep();
    server->BgTask();
    ASSERT_EQ(talker->ReadAnswer(&answer, 2000), 0u) << "a step asked for skipped the ready socket";
    EXPECT_EQ(answer.CmdId_U32, MORB_CMDID_KEEPALIVE);

    clock.now += 3001;
    server->SocketsSeenQuiet();
    Step();
    EXPECT_EQ(server->TcpClient(0).pClient_O, nullptr);
    EXPECT_NE(server->TcpClient(1).pClient_O, nullptr);
    EXPECT_TRUE(silent->WaitClosed(2000));
}

// A step that took a connection says so until the next step runs: the host
// then asks for one at once, which reads the first command that came with it.
TEST_F(MorbLoopTest, AStepThatTookAConnectionSaysSoAndTheNextReadsItsCommand)
{
    Build();
    Step();
    EXPECT_FALSE(server->TookConnection());
    Client client;
    ASSERT_TRUE(client.Connect(TcpEndpoint(), 2000));
    ASSERT_EQ(client.Send(MORB_CMDID_KEEPALIVE), 0u);
    ASSERT_TRUE(StepUntil([&] { return server->TookConnection(); }));
    MORB_CMD answer{};
    EXPECT_NE(client.ReadAnswer(&answer, 50), 0u) << "the new client is not read in the step that took it";
    server->BgTask(); // gated: no field, nothing asked
    EXPECT_TRUE(server->TookConnection()) << "a gated call is no step";
    server->RequestStep();
    server->BgTask();
    EXPECT_FALSE(server->TookConnection());
    ASSERT_EQ(client.ReadAnswer(&answer, 2000), 0u);
    EXPECT_EQ(answer.CmdId_U32, MORB_CMDID_KEEPALIVE);
}

// The background task held (the server not called): a client's connection
// and command wait, the listening socket stays the same, and a hold a
// controller notices is logged with its length once the task runs again.
TEST_F(MorbLoopTest, AHeldBackgroundTaskIsLoggedAndItsConnectionsWait)
{
    Build();
    const unsigned short port = server->TcpPort();
    Step();
    clock.now += 1999;
    Step();
    EXPECT_FALSE(HasLine(DrainLog(), 221, "[MORB] Not served for")) << "a short gap is said nothing about";
    // Held: a controller connects and sends, nobody takes them yet.
    Client client;
    ASSERT_TRUE(client.Connect(TcpEndpoint(), 2000)) << "the kernel queues the connection";
    ASSERT_EQ(client.Send(MORB_CMDID_KEEPALIVE), 0u);
    clock.now += 4200;
    auto answer = std::make_unique<MORB_CMD>();
    ASSERT_TRUE(StepUntil([&] { return Occupied() == 1; }));
    const auto lines = DrainLog();
    EXPECT_TRUE(HasLine(lines, 221, "[MORB] Not served for 4200 ms (the background task was held)"));
    // Taken and answered once the task runs, on the same listening socket.
    bool answered = false;
    for (int i = 0; i < 400 && !answered; ++i) {
        Step();
        answered = client.ReadAnswer(answer.get(), 5) == 0;
    }
    EXPECT_TRUE(answered);
    EXPECT_EQ(server->TcpPort(), port);
}

TEST_F(MorbLoopTest, QueuedEventsAreDroppedWhenNobodyListensUnlessAlwaysQueued)
{
    Build(AllFlags | MORB_FLAG_ALWAYS_QUEUE);
    MORB_EVENT e = Event(1);
    ASSERT_EQ(server->SendMorbEvent(0, &e), 0u);
    GL_MorbFlag_U32 = AllFlags; // bit 30 cleared before the step
    Step();
    EXPECT_EQ(server->Queue()->mCount_U32, 0u);
    MORB_EVENTNOTIFY n{};
    EXPECT_NE(listener->Receive(&n, 100), 0u);
    EXPECT_EQ(server->Link(6).NbEvent_U64, 0u);
}

TEST_F(MorbLoopTest, TwentyNotificationsPerStep)
{
    Build(MORB_FLAG_ENABLED | MORB_FLAG_ALWAYS_QUEUE);
    for (std::uint32_t i = 0; i < 45; ++i) {
        MORB_EVENT e = Event(1, i);
        ASSERT_EQ(server->SendMorbEvent(1, &e), 0u);
    }
    for (std::uint32_t expected : {25u, 5u, 0u}) {
        Step();
        EXPECT_EQ(server->Queue()->mCount_U32, expected);
    }
    Sim::Morb::EventListener& l = *listener;
    for (std::uint32_t i = 0; i < 45; ++i) {
        MORB_EVENTNOTIFY n{};
        ASSERT_EQ(l.Receive(&n, 2000), 0u) << i;
        EXPECT_EQ(MorbGetU32(n.Event_X.pData_U8 + MORB_EVENT_OFS_HISTORY_WORD0), i);
        EXPECT_TRUE(l.CheckSequence(n)) << i;
    }
}

TEST_F(MorbLoopTest, HistoryKeepsTheLastSixteenAndSkipsHeartbeats)
{
    Build(MORB_FLAG_ENABLED | MORB_FLAG_ALWAYS_QUEUE);
    for (std::uint32_t i = 0; i < 17; ++i) {
        MORB_EVENT e = Event(3, 100 + i);
        ASSERT_EQ(server->SendMorbEvent(0, &e), 0u);
    }
    MORB_EVENT heartbeat = Event(35);
    ASSERT_EQ(server->SendMorbEvent(0, &heartbeat), 0u);
    MORB_EVENT invalid = Event(70);
    ASSERT_EQ(server->SendMorbEvent(0, &invalid), 0u);
    for (int i = 0; i < 3; ++i)
        Step();
    const MORB_UDPLINK& db = server->Link(6);
    EXPECT_EQ(db.NbHistory_U32, 16u);
    EXPECT_EQ(db.pHistory_X[0].WordA_U32, 102u); // the oldest two went
    EXPECT_EQ(db.pHistory_X[14].WordA_U32, 116u);
    EXPECT_EQ(db.pHistory_X[15].EventId_U32, 70u); // logged as invalid, kept, not counted
    EXPECT_EQ(db.pHistory_X[14].Sequence_U32, 17u);
    EXPECT_EQ(db.pEventCount_U32[3], 17u);
    EXPECT_EQ(db.pEventCount_U32[35], 1u);
    EXPECT_EQ(db.NbEvent_U64, 18u);
    EXPECT_TRUE(Sim::Morb::HasLine(Sim::Morb::DrainLog(), 221, "[MORB] Invalid event id 70"));
}

// ---------------------------------------------------------------- clip operations

struct ClipRecorder {
    static std::vector<Bytes> records;
    static std::uint32_t result;
    static std::uint32_t Send(void* record)
    {
        records.emplace_back(static_cast<std::uint8_t*>(record), static_cast<std::uint8_t*>(record) + 12 + MORB_EVENT_MAX_DATA);
        return result;
    }
};
std::vector<Bytes> ClipRecorder::records;
std::uint32_t ClipRecorder::result = 0;

TEST_F(MorbLoopTest, ClipEventsBecomeClipOperations)
{
    Build(MORB_FLAG_ENABLED | MORB_FLAG_ALWAYS_QUEUE | MORB_FLAG_CLIP_HANDLER);
    ClipRecorder::records.clear();
    // Without a clip handler: no action, result 0.
    MORB_EVENT added = Event(1);
    added.pData_U8[MORB_EVENT_OFS_OBJECT_BYTE] = 0x5A;
    MorbPutU16(added.pData_U8 + MORB_EVENT_OFS_OBJECT_WORD, 0x1234);
    MorbPutU16(added.pData_U8 + MORB_EVENT_OFS_DATA_LENGTH, 10);
    for (int i = 0; i < 10; ++i)
        added.pData_U8[MORB_EVENT_OFS_DATA + i] = static_cast<std::uint8_t>(0xA0 + i);
    ASSERT_EQ(server->SendMorbEvent(0, &added), 0u);
    Step();
    EXPECT_EQ(server->Link(6).LastEvent_X.Result_U32, 0u);

    MorbSetClipSender(ClipRecorder::Send);
    struct Case {
        std::uint32_t result;
        std::uint32_t eventId;
        std::uint16_t length;
    };
    const Case cases[] = {{0, 1, 10}, {2, 2, 10}, {4, 1, 1024}, {6, 2, 3}, {0, 5, 10}};
    for (const Case& c : cases) {
        ClipRecorder::result = c.result;
        ClipRecorder::records.clear();
        MORB_EVENT e = added;
        MorbPutU32(e.pData_U8, c.eventId);
        MorbPutU16(e.pData_U8 + MORB_EVENT_OFS_DATA_LENGTH, c.length);
        ASSERT_EQ(server->SendMorbEvent(0, &e), 0u);
        Step();
        if (c.eventId != 1 && c.eventId != 2) {
            EXPECT_TRUE(ClipRecorder::records.empty());
            EXPECT_EQ(server->Link(6).LastEvent_X.Result_U32, 0u);
            continue;
        }
        ASSERT_EQ(ClipRecorder::records.size(), 1u) << c.eventId;
        const Bytes& r = ClipRecorder::records[0];
        EXPECT_EQ(server->Link(6).LastEvent_X.Result_U32, c.result);
        EXPECT_EQ(r[1], 0x5A);
        EXPECT_EQ(MorbGetU16(&r[4]), 0x1234);
        const bool copied = c.length <= MORB_EVENT_MAX_DATA;
        if (c.eventId == 1) {
            EXPECT_EQ(r[0], 4);
            EXPECT_EQ(MorbGetU32(&r[6]), 0xFFFFFFFFu);
            EXPECT_EQ(MorbGetU16(&r[10]), c.length);
            EXPECT_EQ(r[12], copied ? 0xA0 : 0);
        } else {
            EXPECT_EQ(r[0], 6);
            EXPECT_EQ(r[6], 7);
            EXPECT_EQ(MorbGetU16(&r[8]), c.length);
            EXPECT_EQ(r[10], copied ? 0xA0 : 0);
        }
    }
    // Nothing was multicast in this mode.
    MORB_EVENTNOTIFY n{};
    EXPECT_NE(listener->Receive(&n, 100), 0u);
}

// ---------------------------------------------------------------- database heartbeat

TEST_F(MorbLoopTest, DatabaseLinkHeartbeatEvents)
{
    Build(AllFlags);
    Step();
    MORB_EVENTNOTIFY n{};
    EXPECT_NE(listener->Receive(&n, 50), 0u); // before link 6 was ever opened: none
    auto peer = ConnectedLink(6);
    ASSERT_TRUE(server->OpenRemoteIpDspPort(6, 300));
    Step(); // made at once (last event tick 0), sent at the next step
    Step();
    ASSERT_EQ(listener->Receive(&n, 2000), 0u);
    EXPECT_EQ(MorbGetU32(n.Event_X.pData_U8), 35u);
    EXPECT_EQ(n.Link_U32, 6u);
    EXPECT_EQ(n.Sequence_U32, 0u);
    EXPECT_NE(listener->Receive(&n, 50), 0u);
    clock.now += 2000;
    server->ResetUdpHeartBeat(6, false);
    Step();
    Step();
    EXPECT_NE(listener->Receive(&n, 50), 0u); // exactly the period: not yet
    clock.now += 1;
    server->ResetUdpHeartBeat(6, false);
    Step();
    Step();
    ASSERT_EQ(listener->Receive(&n, 2000), 0u);
    EXPECT_EQ(MorbGetU32(n.Event_X.pData_U8), 35u);
    EXPECT_EQ(MorbGetU32(n.Event_X.pData_U8 + MORB_EVENT_OFS_HISTORY_COUNT), 0u);
}

// ---------------------------------------------------------------- management

// Changed by the test while the server's thread asks for them.
std::atomic<std::uint32_t> Lan1Address;
std::atomic<std::uint32_t> Lan1Mask;
void Lan(MORB_PCLAN_SETTINGS* s)
{
    s->pAddress_U32[0] = Lan1Address.load();
    s->pNetmask_U32[0] = Lan1Mask.load();
    s->pAddress_U32[1] = htonl(0x0A000005); // 10.0.0.5
    s->pNetmask_U32[1] = htonl(0xFF000000);
}

TEST_F(MorbLoopTest, DiscoveryAnswersWithTheOwnAddressOnTheRequestersNetwork)
{
    Build();
    server->ServerInfo().pHead_U8[0] = 0x77;
    Lan1Address = htonl(0x7F000009); // 127.0.0.9/8 holds the requester
    Lan1Mask = htonl(0xFF000000);
    MorbSetPcLanProvider(Lan);
    MORB_SERVERINFO info{};
    StartThread();
    ASSERT_EQ(Sim::Morb::Discover(MgtEndpoint(), &info, 5000), 0u);
    EXPECT_EQ(info.pHead_U8[0], 0x77);
    EXPECT_EQ(info.pIpAddress_U8[0], 127);
    EXPECT_EQ(info.pIpAddress_U8[3], 9);
    // A requester on neither network: the address stays what it was.
    Lan1Address = htonl(0xC0A80001);
    Lan1Mask = htonl(0xFFFFFF00);
    info = MORB_SERVERINFO{};
    ASSERT_EQ(Sim::Morb::Discover(MgtEndpoint(), &info, 5000), 0u);
    EXPECT_EQ(info.pIpAddress_U8[3], 9);
}

TEST_F(MorbLoopTest, ManagementDatagramsOfOtherSizesAreRefused)
{
    Build();
    for (std::size_t size : {1279u, 1281u, 12u}) {
        Bytes d(size, 0);
        MorbPutU32(d.data(), MORB_BROADCAST_MAGIC);
        MorbPutU32(d.data() + 4, 1);
        ASSERT_TRUE(Sim::Morb::SendManagementDatagram(MgtEndpoint(), d));
    }
    Bytes swappedLong(1280, 0);
    MorbPutU32(swappedLong.data(), MORB_BROADCAST_MAGIC_SWAPPED);
    swappedLong[7] = 1;           // id 1, big-endian
    swappedLong[10] = 0x05;       // length 0x500 = 1280, big-endian
    ASSERT_TRUE(Sim::Morb::SendManagementDatagram(MgtEndpoint(), swappedLong));
    for (int i = 0; i < 8; ++i)
        Step();
    const auto lines = Sim::Morb::DrainLog();
    EXPECT_FALSE(Sim::Morb::HasLine(lines, 221, "[MORB] UDP_BROADCAST_CMDID"));
}

// ---------------------------------------------------------------- TCP clients

TEST_F(MorbLoopTest, ACommandArrivingByteByByteIsHandledOnce)
{
    Build();
    auto client = Accepted();
    const Bytes command = Sim::Morb::CommandBytes(MORB_CMDID_KEEPALIVE, {});
    for (std::uint8_t byte : command) {
        ASSERT_TRUE(client->SendRaw({byte}));
        Step();
    }
    MORB_CMD answer{};
    ASSERT_EQ(ReadAnswer(*client, &answer), 0u);
    EXPECT_EQ(answer.CmdId_U32, MORB_CMDID_KEEPALIVE);
    EXPECT_NE(client->ReadAnswer(&answer, 50), 0u);
    EXPECT_EQ(Occupied(), 1u);
}

TEST_F(MorbLoopTest, TwoCommandsInOneWriteTakeTwoSteps)
{
    Build();
    auto client = Accepted();
    Bytes both = Sim::Morb::CommandBytes(MORB_CMDID_KEEPALIVE, {});
    const Bytes second = Sim::Morb::CommandBytes(MORB_CMDID_CLOSEDSPPORT, {9});
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_TRUE(client->SendRaw(both));
    MORB_CMD answer{};
    ASSERT_EQ(ReadAnswer(*client, &answer), 0u);
    EXPECT_EQ(answer.CmdId_U32, MORB_CMDID_KEEPALIVE);
    EXPECT_NE(client->ReadAnswer(&answer, 50), 0u); // the second waits for the next step
    Step();
    ASSERT_EQ(client->ReadAnswer(&answer, 2000), 0u);
    EXPECT_EQ(answer.CmdId_U32, MORB_CMDID_CLOSEDSPPORT);
    EXPECT_EQ(answer.pArg_U32[0], MORB_ANSWER_BAD_CLOSE);
}

TEST_F(MorbLoopTest, AnUnrecoverableHeaderDisconnects)
{
    Build();
    Bytes wrongMagic = Sim::Morb::CommandBytes(MORB_CMDID_KEEPALIVE, {});
    wrongMagic[0] ^= 0xFF;
    Bytes oversized = Sim::Morb::CommandBytes(MORB_CMDID_KEEPALIVE, {});
    MorbPutU32(oversized.data() + 60, MORB_CMD_MAX_PAYLOAD + 1);
    for (const Bytes& bad : {wrongMagic, oversized}) {
        auto client = Accepted();
        ASSERT_TRUE(client->SendRaw(bad));
        ASSERT_TRUE(StepUntil([&] { return Occupied() == 0; }));
        EXPECT_TRUE(client->WaitClosed(2000));
        EXPECT_TRUE(Sim::Morb::HasLine(Sim::Morb::DrainLog(), 221, "[MORB] Tcp 0 bad command header"));
    }
}

TEST_F(MorbLoopTest, UnknownIdsAreNotAnsweredButRefreshTheHeartbeat)
{
    Build();
    auto client = Accepted();
    for (std::uint32_t id : {4u, 9u, 1000u}) {
        clock.now += 2000;
        Bytes record = Sim::Morb::CommandBytes(MORB_CMDID_KEEPALIVE, {});
        MorbPutU32(record.data() + 4, id);
        ASSERT_TRUE(client->SendRaw(record));
        const std::uint32_t before = server->TcpClient(0).Rx_X.Count_U32;
        ASSERT_TRUE(StepUntil([&] { return server->TcpClient(0).Rx_X.Count_U32 > before; }));
        EXPECT_EQ(server->TcpClient(0).HbTick_U32.load(), clock.now.load());
    }
    MORB_CMD answer{};
    EXPECT_NE(client->ReadAnswer(&answer, 50), 0u);
    EXPECT_EQ(Occupied(), 1u);
}

TEST_F(MorbLoopTest, SilentClientsAreDroppedAfterTheirHeartbeatTimeOut)
{
    Build();
    auto silent = Accepted();
    auto patient = Accepted();
    MORB_CMD answer{};
    ASSERT_EQ(Exchange(*patient, MORB_CMDID_SERVERPARAM, {0}, &answer), 0u); // 0: never dropped for silence
    clock.now += 3000;
    Step();
    EXPECT_EQ(Occupied(), 2u);
    clock.now += 1;
    Step();
    EXPECT_EQ(server->TcpClient(0).pClient_O, nullptr);
    EXPECT_NE(server->TcpClient(1).pClient_O, nullptr);
    EXPECT_TRUE(silent->WaitClosed(2000));
    EXPECT_TRUE(Sim::Morb::HasLine(Sim::Morb::DrainLog(), 221, "[MORB] Tcp 0 disconnected by to 3000"));
    clock.now += 100000;
    Step();
    EXPECT_EQ(Occupied(), 1u);
}

CGlb* const FakeHub = reinterpret_cast<CGlb*>(0x1000);
std::vector<std::pair<CGlb*, MORB_IPADDRESS>> Disconnections;
void RecordDisconnection(CGlb* hub, const MORB_IPADDRESS& address) { Disconnections.emplace_back(hub, address); }

TEST_F(MorbLoopTest, ADisconnectingClientTellsTheHubAndClosesItsLinks)
{
    Build(AllFlags, FakeHub);
    Disconnections.clear();
    MorbSetTcpClientDisconnectedHook(RecordDisconnection);
    std::uint8_t snmp[MORB_SNMP_SIZE] = {};
    MorbPutU32(snmp + MORB_SNMP_PORT_TABLE_OFFSET + 3 * 64, 17);
    GL_pSnmpVarLayout_X = snmp;
    auto client = Accepted();
    auto other = Accepted();
    auto peer3 = ConnectedLink(3);
    auto peer4 = ConnectedLink(4);
    MORB_CMD answer{};
    ASSERT_EQ(Exchange(*client, MORB_CMDID_OPENDSPPORT, {3, 17, 1000}, &answer), 0u);
    ASSERT_EQ(answer.pArg_U32[0], 0u);
    ASSERT_EQ(Occupied(), 2u);
    client->Close();
    ASSERT_TRUE(StepUntil([&] { return Occupied() == 1; }));
    EXPECT_EQ(server->Link(3).pUdpClient_O, nullptr); // closed in the same step
    EXPECT_NE(server->Link(4).pUdpClient_O, nullptr);
    ASSERT_EQ(Disconnections.size(), 1u);
    EXPECT_EQ(Disconnections[0].first, FakeHub);
    EXPECT_EQ(Disconnections[0].second.pIp_U8[0], 127);
    EXPECT_NE(Disconnections[0].second.Port_U16, 0);
    const auto lines = Sim::Morb::DrainLog();
    EXPECT_TRUE(Sim::Morb::HasLine(lines, 263, "127.000.000.001 disconnected from index 0"));
    EXPECT_TRUE(Sim::Morb::HasLine(lines, 221, "[MORB] Udp 3 CloseRemoteIpDspPort delete Udp of Tcp 0"));
}

TEST_F(MorbLoopTest, AClientThatStopsReadingIsDisconnectedNotDesynchronised)
{
    Build();
    auto client = std::make_unique<Client>();
    client->SetReceiveBuffer(4096);
    ASSERT_TRUE(client->Connect(TcpEndpoint(), 2000));
    ASSERT_TRUE(StepUntil([&] { return Occupied() == 1; }));
    // Console answers of 4,064 bytes, never read, until the socket takes one only in part.
    bool dropped = false;
    for (int i = 0; i < 5000 && !dropped; ++i) {
        client->Send(MORB_CMDID_CONSOLE);
        Step();
        dropped = Occupied() == 0;
    }
    EXPECT_TRUE(dropped);
    // What did arrive is whole answers only.
    MORB_CMD answer{};
    unsigned whole = 0;
    while (client->ReadAnswer(&answer, 200) == 0) {
        EXPECT_EQ(answer.CmdId_U32, MORB_CMDID_CONSOLE);
        ++whole;
    }
    EXPECT_GT(whole, 0u);
}

} // namespace

}  // namespace MorbCommandLoopTestsCases
}  // namespace
