// The remote-access server on loopback: construction, the event queue and
// its sequence numbers, the link operations, the statistics file.
#include <MorbClient/ServerFixture.h>

#include <HwOsBase/RemoteAccessHook.h>
#include <Wyx/WyxSocket.h>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MorbServerTestsCases {

namespace {

using Sim::Morb::Bytes;
using Sim::Morb::ServerFixture;

// An event carries its id in the first four data bytes; the others stay 0, which gives sub-id and
// details a known value.
MORB_EVENT Event(std::uint32_t id)
{
    MORB_EVENT e{};
    MorbPutU32(e.pData_U8, id);
    return e;
}

// Reads in binary so the \r\n line ends survive for the comparisons. A file that does not exist
// gives an empty string, and the searches for its text then fail.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using MorbServerTest = ServerFixture;

TEST_F(MorbServerTest, BuildsEverySocketAndInstallsTheFormsPass)
{
    // Flags of 0 do not hold back construction: every port is opened and the queue is made. They
    // only decide later what is served.
    Build(0);
    EXPECT_TRUE(server->ServerOk());
    EXPECT_NE(server->TcpPort(), 0);
    EXPECT_NE(server->MgtPort(), 0);
    for (unsigned link = 0; link < MORB_NB_LINK; ++link)
        EXPECT_NE(server->LinkPort(link), 0) << link;
    ASSERT_NE(server->Queue(), nullptr);
    EXPECT_EQ(server->Queue()->mCapacity_U32, MORB_QUEUE_CAPACITY);
    EXPECT_NE(RemoteAccessGetBgTask(), nullptr);
    const std::string log = ReadFile(root + "/mnt/APPS/data/log/MorbServer.log");
    EXPECT_NE(log.find("[MORB] MorbServer constructor"), std::string::npos);
    EXPECT_NE(log.find("   TCP WyxSocketServer creation SUCCESS : valid - 0x00000000"), std::string::npos);
    // The destructor must take the forms pass out again, or the hook would go on pointing at a
    // server that is gone.
    server.reset();
    EXPECT_EQ(RemoteAccessGetBgTask(), nullptr);
}

TEST_F(MorbServerTest, WithFlagsZeroNothingIsServed)
{
    GL_MorbFlag_U32 = 0;
    Build(0);
    Sim::Morb::Client client;
    // The system accepts the connection for the listening socket, so connecting succeeds even
    // though the server does nothing. Only the count of occupied slots shows that the client was
    // not taken.
    ASSERT_TRUE(client.Connect(TcpEndpoint(), 2000));
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_EQ(Occupied(), 0u);
}

TEST_F(MorbServerTest, TcpPortInUseTriesFourTimesAndStaysInert)
{
    // Another listener holds the port.
    const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 first, then getsockname tells which port the blocker got. That port goes into the
    // settings before the server is built, so the collision is certain.
    sockaddr_in a = Sim::Morb::Endpoint("127.0.0.1", 0);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    socklen_t length = sizeof(a);
    ::getsockname(blocker, reinterpret_cast<sockaddr*>(&a), &length);
    settings.TcpPort = ntohs(a.sin_port);
    MorbSetSettings(settings);
    MORBSERVERPARAM p{AllFlags, nullptr, 0};
    server = std::make_unique<MorbServer>(&p);
    ::close(blocker);
    EXPECT_EQ(p.Sts_U32, 0xFFFFFFFFu);
    EXPECT_FALSE(server->ServerOk());
    EXPECT_EQ(server->Queue(), nullptr);
    // The fixture's clock records the pauses. Four attempts have three pauses between them, and
    // none follows the last one.
    EXPECT_EQ(clock.sleeps, (std::vector<unsigned>{3000, 3000, 3000}));
    const std::string log = ReadFile(root + "/mnt/APPS/data/log/MorbServer.log");
    std::size_t failed = 0;
    // Searching again from one past each hit counts every failed attempt in the log, not just the
    // first.
    for (std::size_t at = log.find("creation FAILED"); at != std::string::npos; at = log.find("creation FAILED", at + 1))
        ++failed;
    EXPECT_EQ(failed, 4u);
    for (const char* retry : {"creation retry 1\n", "creation retry 2\n", "creation retry 3\n"})
        EXPECT_NE(log.find(retry), std::string::npos) << retry;
    EXPECT_NE(log.find("- no more retries\n"), std::string::npos);
    EXPECT_EQ(log.find("SUCCESS"), std::string::npos);
    // An inert server steps and sends without harm.
    Step();
    MORB_EVENT e = Event(1);
    // With this flag an event is normally queued even if nobody listens. The inert server has no
    // queue, so the same call has to be refused instead of reaching for one.
    GL_MorbFlag_U32 = AllFlags | MORB_FLAG_ALWAYS_QUEUE;
    Step();
    EXPECT_EQ(server->SendMorbEvent(0, &e), MORB_ERR_BAD_ARGUMENT);
}

TEST_F(MorbServerTest, NullParameterBuildsNothing)
{
    MorbServer bare(nullptr);
    EXPECT_FALSE(bare.ServerOk());
    MORB_EVENT e = Event(1);
    EXPECT_EQ(bare.SendMorbEvent(0, &e), MORB_ERR_NO_DATA); // nobody listens
    // Both passes must return quietly on a server that has neither sockets nor a queue.
    bare.ProcessRT();
    bare.BgTask();
}

TEST_F(MorbServerTest, SendMorbEventChecksAndSequences)
{
    Build(MORB_FLAG_ENABLED);
    MORB_EVENT e = Event(3);
    // Links are numbered 0 to 7, so 8 is the first one refused.
    EXPECT_EQ(server->SendMorbEvent(8, &e), MORB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(server->SendMorbEvent(0, nullptr), MORB_ERR_BAD_ARGUMENT);
    // Nobody listens: dropped, but the family's counter moved on.
    EXPECT_EQ(server->SendMorbEvent(2, &e), MORB_ERR_NO_DATA);
    EXPECT_EQ(server->Queue()->mCount_U32, 0u);
    GL_MorbFlag_U32 = MORB_FLAG_ENABLED | MORB_FLAG_ALWAYS_QUEUE;
    Step(); // takes the new flags; drains nothing yet
    EXPECT_EQ(server->SendMorbEvent(2, &e), 0u);
    MORB_EVENT other = Event(5); // same family 0
    EXPECT_EQ(server->SendMorbEvent(2, &other), 0u);
    MORB_EVENT plst = Event(38); // family 2, numbered apart
    EXPECT_EQ(server->SendMorbEvent(2, &plst), 0u);
    // A heartbeat has sequence 0 itself and carries the counters of the families instead. Here
    // family 0 stands at 3 and family 2 at 1, from which a receiver can tell that it missed
    // something.
    MORB_EVENT heartbeat = Event(35);
    EXPECT_EQ(server->SendMorbEvent(2, &heartbeat), 0u);
    // SendMorbEvent only queues. The step is what sends the notifications, in the order they were
    // queued.
    Step();
    std::vector<MORB_EVENTNOTIFY> got(4);
    for (auto& n : got)
        ASSERT_EQ(listener->Receive(&n, 2000), 0u);
    EXPECT_EQ(got[0].Sequence_U32, 2u); // two higher than the last sent: the dropped one counted
    EXPECT_EQ(got[1].Sequence_U32, 3u);
    EXPECT_EQ(got[2].Sequence_U32, 1u);
    EXPECT_EQ(got[3].Sequence_U32, 0u);
    EXPECT_EQ(got[3].pFamilySequence_U32[0], 3u);
    EXPECT_EQ(got[3].pFamilySequence_U32[2], 1u);
    EXPECT_EQ(got[0].Link_U32, 2u);
    EXPECT_EQ(MorbGetU32(got[0].Event_X.pData_U8), 3u);
}

TEST_F(MorbServerTest, TheEventAfterAFullQueueLeavesOnlyTheOverflowNotice)
{
    Build(MORB_FLAG_ENABLED | MORB_FLAG_ALWAYS_QUEUE);
    MORB_EVENT e = Event(1);
    // Fills the queue exactly; the last free place is still an ordinary success.
    for (unsigned i = 0; i < MORB_QUEUE_CAPACITY; ++i)
        ASSERT_EQ(server->SendMorbEvent(3, &e), 0u);
    EXPECT_EQ(server->Queue()->mCount_U32, MORB_QUEUE_CAPACITY);
    // The call reports success although its event is not kept. The queue is emptied and the count
    // falls from 1,500 to 1, the notice that tells receivers events were lost.
    EXPECT_EQ(server->SendMorbEvent(3, &e), 0u);
    EXPECT_EQ(server->Queue()->mCount_U32, 1u);
    EXPECT_EQ(server->Link(3).NbOverflow_U32, 1u);
    const auto lines = Sim::Morb::DrainLog();
    EXPECT_TRUE(Sim::Morb::HasLine(lines, 221, "[MORB] Notification buffer OVERFLOW --> Reset"));
    EXPECT_TRUE(Sim::Morb::HasLine(lines, 221, "[MORB] New maxNotifyEventQueued reached 1500"));
    Step();
    MORB_EVENTNOTIFY n{};
    ASSERT_EQ(listener->Receive(&n, 2000), 0u);
    // The notice goes out under link 6 as a heartbeat with reason 2, while the overflow was
    // counted on link 3, whose event met the full queue.
    EXPECT_EQ(n.Link_U32, 6u);
    EXPECT_EQ(MorbGetU32(n.Event_X.pData_U8), 35u);
    EXPECT_EQ(n.Event_X.pData_U8[MORB_EVENT_OFS_HEARTBEAT_REASON], 2);
}

// The ring's pages are the server's from its start: the notifications built
// in place under the global lock take no first-touch page fault, and the
// process's resident memory does not creep up over the ring's first lap.
TEST(MorbNotifyQueueTest, TheWholeRingIsResidentFromTheStart)
{
    MorbNotifyQueue queue;
    const long page = ::sysconf(_SC_PAGESIZE);
    const auto base = reinterpret_cast<std::uintptr_t>(queue.Reserve());
    // mincore takes only a start address on a page boundary, so the ring's start is rounded down.
    // With pages of 4,096 bytes, 0x1010 becomes 0x1000.
    const std::uintptr_t first = base / page * page;
    const std::uintptr_t end = base + sizeof(MORB_EVENTNOTIFY) * MORB_QUEUE_CAPACITY;
    // One byte per page, with the page count rounded up: a range of 8,200 bytes gives (8,200 +
    // 4,095) / 4,096 = 3.
    std::vector<unsigned char> resident((end - first + page - 1) / page);
    ASSERT_EQ(::mincore(reinterpret_cast<void*>(first), end - first, resident.data()), 0) << std::strerror(errno);
    std::size_t absent = 0;
    for (unsigned char r : resident)
        absent += (r & 1) ? 0 : 1;
    EXPECT_EQ(absent, 0u) << "of " << resident.size() << " pages";
}

TEST_F(MorbServerTest, AnEventSocketWithoutItsInterfaceSendsNothing)
{
    settings.EventInterface[0] = "qrv-no-such-if";
    Build(MORB_FLAG_ENABLED | MORB_FLAG_ALWAYS_QUEUE);
    EXPECT_TRUE(Sim::Morb::HasLine(Sim::Morb::DrainLog(), 221, "[MORB] Event socket 0: interface qrv-no-such-if"));
    std::uint8_t payload[8] = {};
    // The direct write reports the failure to its caller at once.
    EXPECT_NE(server->WriteMulticastRequest(UDP_BROADCAST_CMDID_EVENTNOTIFY, sizeof(payload), payload), 0u);
    MORB_EVENT e = Event(1);
    // Queueing still succeeds, because the socket is not used until the step sends the event. The
    // failure can therefore only be seen in the history afterwards.
    ASSERT_EQ(server->SendMorbEvent(0, &e), 0u);
    Step();
    MORB_EVENTNOTIFY n{};
    EXPECT_NE(listener->Receive(&n, 200), 0u);
    EXPECT_NE(server->Link(6).LastEvent_X.Result_U32, 0u); // the failed send is in the history
}

TEST_F(MorbServerTest, DualPcLanSendsThroughBothSockets)
{
    Build(MORB_FLAG_ENABLED);
    // Installed after the server is built, so the dual setting has to be looked up when sending
    // and not just once in the constructor.
    MorbSetPcLanProvider([](MORB_PCLAN_SETTINGS* s) { s->DualPcLan_B = true; });
    std::uint8_t payload[4] = {1, 2, 3, 4};
    EXPECT_EQ(server->WriteMulticastRequest(UDP_BROADCAST_CMDID_EVENTNOTIFY, sizeof(payload), payload), 0u);
    MORB_BROADCAST_CMD r{};
    MORB_EVENTNOTIFY n{};
    // Both copies arrive; the listener refuses them as notifications (4 bytes).
    EXPECT_EQ(listener->Receive(&n, 2000), MORB_ERR_BAD_RECORD);
    EXPECT_EQ(listener->Receive(&n, 2000), MORB_ERR_BAD_RECORD);
    (void)r;
}

TEST_F(MorbServerTest, ShutDownNoticeOnlyWhenSomebodyIsConnected)
{
    Build();
    server->ShutDown();
    MORB_EVENTNOTIFY n{};
    // The short wait is enough to show that a shutdown without clients sends nothing.
    EXPECT_NE(listener->Receive(&n, 100), 0u);
    // The client is held in a variable so that its connection stays open until the notice has been
    // sent.
    auto client = Accepted();
    Step(); // counted at its turn
    server->ShutDown();
    ASSERT_EQ(listener->Receive(&n, 2000), 0u);
    EXPECT_EQ(n.Link_U32, 6u);
    EXPECT_EQ(MorbGetU32(n.Event_X.pData_U8), 35u);
    // Reason 1 marks the shutdown; the notice after a queue overflow has the same event id with
    // reason 2.
    EXPECT_EQ(n.Event_X.pData_U8[MORB_EVENT_OFS_HEARTBEAT_REASON], 1);
}

// ---------------------------------------------------------------- links

TEST_F(MorbServerTest, OpenSetsIdleLimitAndHeartbeatPeriod)
{
    Build();
    struct Case {
        unsigned link;
        unsigned timeout;
        std::uint32_t period;
    };
    // Links 6 and 7: four times the time-out, at least 2,000, never growing;
    // links 0..5: twice the time-out; products saturate.
    const Case cases[] = {{6, 300, 2000}, {6, 1000, 2000}, {7, 100000, 400000}, {7, 600, 2400}, {2, 300, 600},
                          {3, 0x90000000u, 0xFFFFFFFFu}};
    // The order of the rows matters, because the period of links 6 and 7 outlives a close. Link 6
    // first gets 4 * 300 = 1,200, raised to 2,000; the next row's 4,000 then leaves it at 2,000.
    // Link 7 goes from 400,000 down to 2,400.
    for (const Case& c : cases) {
        ASSERT_TRUE(server->OpenRemoteIpDspPort(c.link, c.timeout)) << c.link << "/" << c.timeout;
        // A link that is open refuses a second open, and the 5 passed here must not replace the
        // limit already set.
        EXPECT_FALSE(server->OpenRemoteIpDspPort(c.link, 5)) << "open twice";
        EXPECT_EQ(server->Link(c.link).IdleLimit_U32.load(), c.timeout);
        EXPECT_EQ(server->Link(c.link).EventHbPeriod_U32.load(), c.period) << c.link << "/" << c.timeout;
        // Closing makes the link free for a later row that uses the same number.
        EXPECT_TRUE(server->CloseRemoteIpDspPort(c.link));
    }
    EXPECT_FALSE(server->OpenRemoteIpDspPort(8, 100));
    EXPECT_FALSE(server->CloseRemoteIpDspPort(8));
}

TEST_F(MorbServerTest, LinkOperationsRefuseBadArgumentsAndClosedLinks)
{
    Build();
    std::uint8_t data[16] = {};
    std::uint32_t n = 4;
    EXPECT_EQ(server->GetRxRemoteIpDspPortBufferStatus(8, &n), MORB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(server->GetRxRemoteIpDspPortBufferStatus(0, nullptr), MORB_ERR_BAD_ARGUMENT);
    // Preset to a value other than 0, to show that the refusal clears the count and a caller is
    // not left with an old one.
    n = 7;
    EXPECT_EQ(server->GetRxRemoteIpDspPortBufferStatus(0, &n), MORB_ERR_LINK);
    EXPECT_EQ(n, 0u);
    // The size and pointer checks come before the look at the link, so these calls on a closed
    // link report the argument and not the link.
    n = MORB_LINK_MAX_DATA + 1;
    EXPECT_EQ(server->ReadRemoteIpDspPortData(0, &n, data), MORB_ERR_BAD_ARGUMENT);
    n = 4;
    EXPECT_EQ(server->ReadRemoteIpDspPortData(0, &n, nullptr), MORB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(server->ReadRemoteIpDspPortData(0, &n, data), MORB_ERR_LINK);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(server->WriteRemoteIpDspPortData(0, 4, nullptr), MORB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(server->WriteRemoteIpDspPortData(0, MORB_LINK_MAX_DATA + 1, data), MORB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(server->WriteRemoteIpDspPortData(9, 4, data), MORB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(server->WriteRemoteIpDspPortData(0, 4, data), MORB_ERR_LINK);
    // Open but without a peer socket: still not usable.
    ASSERT_TRUE(server->OpenRemoteIpDspPort(1, 200));
    EXPECT_EQ(server->WriteRemoteIpDspPortData(1, 4, data), MORB_ERR_LINK);
    EXPECT_EQ(server->StoreInInternalBuffer(8, 4, data), MORB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(server->StoreInInternalBuffer(0, 4, nullptr), MORB_ERR_BAD_ARGUMENT);
    EXPECT_FALSE(server->StopInternalBuffering(0));
    EXPECT_FALSE(server->ResetUdpHeartBeat(0, true));
    EXPECT_FALSE(server->ResetTcpHeartBeat(30, true));
    EXPECT_FALSE(server->ResetTcpHeartBeat(0, true)); // free slot
}

TEST_F(MorbServerTest, DataGoesBothWaysOverAnOpenLink)
{
    Build();
    auto peer = ConnectedLink(3, "5000");
    // The limit sent with the connect text is in force as soon as the handshake is done, before
    // the serial layer opens the link.
    EXPECT_EQ(server->Link(3).IdleLimit_U32.load(), 5000u);
    // No TCP client belongs to this link, which is marked by -1.
    EXPECT_EQ(server->Link(3).LinkedTcpId, -1);
    ASSERT_TRUE(server->OpenRemoteIpDspPort(3, 5000));
    const Bytes out = {1, 2, 3, 4, 5};
    ASSERT_EQ(server->WriteRemoteIpDspPortData(3, 5, out.data()), 0u);
    Bytes got;
    ASSERT_EQ(peer->Read(got, 2000), 0u);
    EXPECT_EQ(got, out);
    EXPECT_EQ(server->Link(3).Tx_X.Count_U32, 1u);
    const Bytes in(MORB_LINK_MAX_DATA, 0x42);
    ASSERT_EQ(peer->Write(in), 0u);
    std::uint32_t waiting = 0;
    // The datagram may take a moment to arrive, so the status is polled up to 200 times with 2 ms
    // between. An empty link is a success with a count of 0, not an error.
    for (int i = 0; i < 200 && waiting == 0; ++i) {
        ASSERT_EQ(server->GetRxRemoteIpDspPortBufferStatus(3, &waiting), 0u);
        if (waiting == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The count is that of the raw datagram and includes its closing byte, which the read below
    // checks and removes. A caller sizing a buffer from it gets one byte more than the data.
    EXPECT_EQ(waiting, MORB_LINK_MAX_DATA + 1);
    Bytes buffer(MORB_LINK_MAX_DATA);
    std::uint32_t length = MORB_LINK_MAX_DATA;
    ASSERT_EQ(server->ReadRemoteIpDspPortData(3, &length, buffer.data()), 0u);
    EXPECT_EQ(length, MORB_LINK_MAX_DATA);
    EXPECT_EQ(buffer, in);
    EXPECT_EQ(server->Link(3).Rx_X.LastSize_U32, MORB_LINK_MAX_DATA);
    // The length has to be set again, as the read before it replaced the capacity with the size.
    length = 16;
    EXPECT_EQ(server->ReadRemoteIpDspPortData(3, &length, buffer.data()), MORB_ERR_NO_DATA);
}

TEST_F(MorbServerTest, GatheredWritesFlushWhenTheBufferWouldOverflow)
{
    Build();
    auto peer = ConnectedLink(4);
    ASSERT_TRUE(server->OpenRemoteIpDspPort(4, 0));
    const Bytes first(1000, 0x11), second(100, 0x22), big(2000, 0x33);
    ASSERT_EQ(server->StoreInInternalBuffer(4, 1000, first.data()), 0u);
    // The 1,000 bytes held and these 100 do not fit together, so the first block is sent by itself
    // and the second starts a new buffer. The peer sees whole blocks in the order stored.
    ASSERT_EQ(server->StoreInInternalBuffer(4, 100, second.data()), 0u);
    Bytes got;
    ASSERT_EQ(peer->Read(got, 2000), 0u);
    EXPECT_EQ(got, first);
    EXPECT_EQ(server->Link(4).BufferFill_U32, 100u);
    // 2,000 bytes do not fit even an empty buffer. The 100 bytes already held are still sent
    // before the refusal, so they are not lost and the buffer ends empty.
    EXPECT_EQ(server->StoreInInternalBuffer(4, 2000, big.data()), MORB_ERR_BAD_SIZE);
    ASSERT_EQ(peer->Read(got, 2000), 0u);
    EXPECT_EQ(got, second);
    EXPECT_EQ(server->Link(4).BufferFill_U32, 0u);
    ASSERT_EQ(server->StoreInInternalBuffer(4, 3, first.data()), 0u);
    // Ending the gathering sends what is left, here three bytes.
    EXPECT_TRUE(server->StopInternalBuffering(4));
    ASSERT_EQ(peer->Read(got, 2000), 0u);
    EXPECT_EQ(got.size(), 3u);
}

TEST_F(MorbServerTest, DatabaseLinkWritesAreCountedForItsClient)
{
    Build();
    // The client is accepted before the link connects, so that the link has a TCP client its
    // writes can be counted for.
    auto client = Accepted();
    auto peer = ConnectedLink(6);
    ASSERT_TRUE(server->OpenRemoteIpDspPort(6, 300));
    const Bytes data = {9, 9};
    ASSERT_EQ(server->WriteRemoteIpDspPortData(6, 2, data.data()), 0u);
    EXPECT_EQ(server->Link(6).NbWrite_U32, 1u);
    unsigned counted = 0;
    // The slot the client got is not assumed. Adding up all slots also shows that no other client
    // was credited.
    for (unsigned i = 0; i < MORB_MAX_TCP_CLIENT; ++i)
        counted += server->TcpClient(i).NbDbWrite_U32;
    EXPECT_EQ(counted, 1u);
}

TEST_F(MorbServerTest, IdleLinkIsClosedAfterItsLimit)
{
    Build();
    auto peer = ConnectedLink(2); // no ':' : 200 ms
    EXPECT_EQ(server->Link(2).IdleLimit_U32.load(), 200u);
    ASSERT_TRUE(server->OpenRemoteIpDspPort(2, 200));
    // Exactly 200 ms is still within the limit; the link is closed only when the time is above it.
    clock.now += 200;
    Step();
    EXPECT_NE(server->Link(2).pUdpClient_O, nullptr);
    // Starts the idle time again from the present clock. Without it the next step would measure
    // 401 ms, and the log line below would not read 201/200.
    EXPECT_TRUE(server->ResetUdpHeartBeat(2, true));
    clock.now += 201;
    Step();
    EXPECT_EQ(server->Link(2).pUdpClient_O, nullptr);
    EXPECT_EQ(server->Link(2).Open_B, 0u);
    EXPECT_TRUE(Sim::Morb::HasLine(Sim::Morb::DrainLog(), 221, "[MORB] Udp 2 Tcp -1 disconnected by to 201/200"));
    // The freed place takes the next handshake.
    auto again = ConnectedLink(2, "0");
    EXPECT_EQ(server->Link(2).IdleLimit_U32.load(), 0u);
}

TEST_F(MorbServerTest, LinkRacesBetweenTheSerialThreadAndTheStep)
{
    Build();
    for (int round = 0; round < 20; ++round) {
        // The step closes the link in every round, so each round needs a new handshake.
        auto peer = ConnectedLink(5);
        ASSERT_TRUE(server->OpenRemoteIpDspPort(5, 50));
        std::atomic<bool> stop{false};
        std::thread serial([&] {
            const std::uint8_t data[32] = {};
            std::uint8_t buffer[64];
            while (!stop) {
                // The results are ignored on purpose: the link may vanish between any two calls,
                // so success and refusal are both valid. The test is about these calls not
                // disturbing the step.
                server->WriteRemoteIpDspPortData(5, sizeof(data), data);
                std::uint32_t length = sizeof(buffer), waiting = 0;
                server->GetRxRemoteIpDspPortBufferStatus(5, &waiting);
                server->ReadRemoteIpDspPortData(5, &length, buffer);
                server->StoreInInternalBuffer(5, 8, data);
                server->StopInternalBuffering(5);
            }
        });
        peer->Write(Bytes(16, 1));
        clock.now += 100; // past the idle limit: the step closes the link under the writer
        for (int i = 0; i < 5; ++i)
            Step();
        stop = true;
        // The thread has to end before the link is looked at, because the socket pointer is read
        // here without a lock.
        serial.join();
        EXPECT_EQ(server->Link(5).pUdpClient_O, nullptr);
    }
}

// An open on the serial layer's thread while another thread runs the step:
// the idle limit and the heartbeat period the open sets are what the step
// reads (clean under ThreadSanitizer).
TEST_F(MorbServerTest, AnOpenWhileTheStepServesTheLinks)
{
    Build();
    for (unsigned link : {2u, MORB_LINK_DB}) {
        for (int round = 0; round < 10; ++round) {
            auto peer = ConnectedLink(link);
            std::atomic<bool> stop{false};
            std::thread step([&] {
                // The upper bound lets the thread end by itself even if the stop flag were never
                // set.
                for (int i = 0; i < 100000 && !stop; ++i)
                    Step();
            });
            // A different limit in each round, 60,000 to 60,009, so a value left from the round
            // before cannot pass for the new one. It is also long enough that the step has no
            // reason to close the link.
            const unsigned limit = 60000 + static_cast<unsigned>(round);
            EXPECT_TRUE(server->OpenRemoteIpDspPort(link, limit));
            for (int i = 0; i < 50; ++i)
                std::this_thread::yield();
            stop = true;
            // Joined before the checks, so that they see a state no other thread is changing.
            step.join();
            EXPECT_EQ(server->Link(link).IdleLimit_U32.load(), limit);
            EXPECT_NE(server->Link(link).pUdpClient_O, nullptr) << "a link within its limit stays";
            EXPECT_TRUE(server->CloseRemoteIpDspPort(link));
        }
    }
}

// ---------------------------------------------------------------- statistics file

TEST_F(MorbServerTest, StatisticsFileRecordAndRollover)
{
    Build();
    GL_MorbFlag_U32 = AllFlags | MORB_FLAG_ALWAYS_QUEUE;
    // The step takes over the new flags, without which the events below would be dropped for want
    // of a listener.
    Step();
    for (std::uint32_t id : {1u, 1u, 49u, 64u}) {
        MORB_EVENT e = Event(id);
        ASSERT_EQ(server->SendMorbEvent(0, &e), 0u);
    }
    Step();
    const std::string path = root + "/mnt/APPS/data/log/morbstats.log";
    const std::string backup = root + "/mnt/APPS/data/log/morbstats.bak";
    // The argument selects the record's wording: true writes the line about exiting, false the one
    // about extracting the file.
    server->DropStatsToFile(true);
    std::string text = ReadFile(path);
    // A new file begins with the record's header; the separator only goes
    // before a record appended to a file that was there.
    EXPECT_EQ(text.rfind("Morb Stats\r\n----------\r\n\r\nPc Date&Time     : ", 0), 0u);
    // Remembers where the first record ends, so the separator can be checked at exactly that place
    // after the second one is appended.
    const std::size_t first = text.size();
    EXPECT_NE(text.find("Serial Number    : "), std::string::npos);
    EXPECT_NE(text.find("Tavrolix Version : "), std::string::npos);
    EXPECT_NE(text.find("\r\nExiting Tavrolix\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("Event CLIPADDED                   --> 000002 \r\n"), std::string::npos);
    EXPECT_NE(text.find("Event PYVT                        --> 000001 \r\n"), std::string::npos);
    EXPECT_NE(text.find("Event Unknown Event               --> 000000 \r\n"), std::string::npos);
    EXPECT_NE(text.find("Event SYSTEM_INTEGRITY            --> 000001 \r\n"), std::string::npos);
    server->DropStatsToFile(false);
    text = ReadFile(path);
    const std::string appended =
        "\r\n" + std::string(100, '-') + "\r\n\r\nMorb Stats\r\n----------\r\n\r\nPc Date&Time     : ";
    EXPECT_EQ(text.compare(first, appended.size(), appended), 0) << text.substr(first, 140);
    EXPECT_NE(text.find("Extracting File\r\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Clears the bits that are allowed and expects nothing to remain: 0600 and 0644 pass, while
    // 0666 would leave 0002, write access for others.
    EXPECT_EQ(st.st_mode & 0777 & ~0664, 0u);
    // Above 5 MiB the file becomes the predecessor and a new one holds only the record.
    {
        std::ofstream big(path, std::ios::app | std::ios::binary);
        // 5 MiB is 5 * 1,024 * 1,024 = 5,242,880 bytes. One byte more is added, so the file is
        // above the limit whatever the records before it take up.
        big << std::string(5242881, 'x');
    }
    {
        std::ofstream old(backup);
        // A predecessor that already exists has to be replaced. The size checked below could not
        // come from these three bytes.
        old << "old";
    }
    server->DropStatsToFile(true);
    ASSERT_EQ(::stat(backup.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 5242880);
    text = ReadFile(path);
    EXPECT_EQ(text.rfind("Morb Stats\r\n", 0), 0u);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The file made by the rollover is open to its owner only, and this time the mode is compared
    // exactly.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace

}  // namespace MorbServerTestsCases
}  // namespace
