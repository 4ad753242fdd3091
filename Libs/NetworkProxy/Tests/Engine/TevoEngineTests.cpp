// The network-proxy engine against the stand-in network proxy. The engine is
// a process-wide singleton: ctest runs every test in a process of its own.
// Each process moves the board network to a /24 of loopback of its own, so
// the fixed ports never collide between tests running side by side.
#include "../ProxyFixture.h"

#include <QRV/Tavrolix/TevoEngine.h>
#include <QRV/Tevo/Discovery/Protocol.h>
#include <QRV/Tevo/TevoMonitoring.h>
#include <Sim/PeerBoards/NetworkProxyBoard.h>
#include <SysLogDestination.h>
#include <SysLogMessage.h>
#include <SysLogServer.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TevoEngineTestsCases {

using namespace QRV::Tevo;
using QRV::Tavrolix::TevoEngine;
using namespace std::chrono_literals;
namespace Mem = QRV::Generic::Memory;
namespace Proto = QRV::Tevo::Discovery::Internal::Protocol;
using ProxyTest::PumpUntil;
using Sim::PeerBoards::NetworkProxyBoard;

namespace {

// Keeps what reaches channel 67.
class Channel67 : public CSysLogDestination {
public:
    // The lock pairs with Count(), because lines may be written from a thread other than the one
    // running the test.
    unsigned WriteMessage(CSysLogMessage* message) override
    {
        std::lock_guard lock(m_mutex);
        m_lines.emplace_back(message->mCriticity_U8, message->GetText());
        return 1;
    }
    bool IsReadyForReceiving() const override { return true; }
    void Flush() override {}
    // Counts stored lines that contain part, so a line holding it twice still counts once. A
    // negative criticity matches lines of every criticity.
    int Count(const std::string& part, int criticity = -1)
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto& [c, line] : m_lines)
            n += line.find(part) != std::string::npos && (criticity < 0 || c == criticity);
        return n;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<int, std::string>> m_lines;
};

// The suite setup runs before gtest constructs the fixture object, so the environment variables
// are in place before board exists and before a test first calls TevoEngine::GetInstance(). The
// log channel is static because the log server keeps a pointer to it beyond a single test, while
// the board is new for each test.
class EngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const unsigned pid = static_cast<unsigned>(::getpid());
        // Builds the first three octets from the process id: pid 4660 (0x1234) gives 1 + 18 % 254
        // = 19 and 4660 & 255 = 52, so "127.19.52". The second octet stays within 1 to 254. Two
        // processes share a net only if their pids differ by a multiple of 65024.
        const std::string net = "127." + std::to_string(1 + (pid >> 8) % 254) + "." + std::to_string(pid & 255);
        ::setenv("QRV_BOARD_NET", net.c_str(), 1);
        std::string pattern = QrvTest::TempPattern("qrv-tevo-");
        // mkdtemp replaces the end of the pattern in place, which is why pattern is a writable
        // string and not a constant.
        s_root = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(s_root + "/mnt/APPS/data/log");
        std::filesystem::create_directories(s_root + "/mnt/APPS/data/qrv");
        ::setenv("QRV_ROOT", s_root.c_str(), 1);
        CSysLogServer& server = CSysLogServer::GetInstance();
        server.SetThreshold(TevoEngine::LogChannel, 3);
        server.AddDestination(&s_channel);
        // The link names the destination by pointer, so it follows AddDestination. It routes one
        // source on the engine's channel to s_channel, and Count() sees what arrives that way.
        server.Link(static_cast<int>(server.GetSourceId(&server.mTavrolixSource)), TevoEngine::LogChannel, &s_channel);
    }
    static void TearDownTestSuite()
    {
        // The error_code overload reports a failed removal without throwing, so leftover files
        // cannot fail the suite.
        std::error_code ignored;
        std::filesystem::remove_all(s_root, ignored);
    }
    // Polls for up to 5 seconds, since a line may arrive after the call that caused it. It returns
    // as soon as the count reaches times, so it proves a minimum; tests that need an exact count
    // or an absence wait and then call s_channel.Count().
    bool Logged(const std::string& part, int times = 1)
    {
        return PumpUntil(nullptr, [&] { return s_channel.Count(part) >= times; }, 5000ms);
    }
    static Node MakeNode(const char* id, std::uint16_t net) { return Node(NodeId(id), NetNumber(net), Node::Allowed); }
    // Publishes three nodes in the order A, host, B, with "host" as the engine's own node. Only A
    // and B are set up as answering remotes. The tests rely on both the order and the missing
    // remote. The return type must be void for ASSERT_TRUE to compile.
    void StartBoard(const char* master = "A")
    {
        Node host = MakeNode("host", 3);
        host.AddService(Service("clips", "clip server", "169.254.0.1", Port(7000), "tcp"));
        board.SetNodes({MakeNode("A", 1), host, MakeNode("B", 2)});
        board.SetHostId("host");
        board.SetMasterId(master);
        board.SetRemote("A", NetworkProxyBoard::Remote::Answer, {'o', 'k'});
        board.SetRemote("B", NetworkProxyBoard::Remote::Answer, {'o', 'k'});
        ASSERT_TRUE(board.Start());
    }

    static inline std::string s_root;
    static inline Channel67 s_channel;
    NetworkProxyBoard board;
};

} // namespace

TEST_F(EngineTest, StartWithTheProxyUnreachable)
{
    TevoEngine& engine = TevoEngine::GetInstance();
    // No board was started in this test, so there is nothing to connect to and Start() reports
    // false.
    EXPECT_FALSE(engine.Start());
    EXPECT_FALSE(engine.Start()); // retried: the subscriptions are not taken twice
    const std::string text = "x";
    Mem::SgList<1> payload;
    payload.Add(Mem::Descriptor(text.data(), 1));
    const auto sent = engine.Send("A", payload, 1s);
    EXPECT_FALSE(sent.sent);
    // Ticket 0 goes with a message that was not sent; a successful Send() gives a non-zero ticket,
    // as the next test checks.
    EXPECT_EQ(sent.ticket.Get(), 0u);
    EXPECT_EQ(engine.Broadcast(payload, 1s, false).size(), 0u);
    EXPECT_EQ(engine.GetNbInQueue(), 0u);
    EXPECT_EQ(engine.GetTxBandwidth(), DataModel::Bandwidth());
    EXPECT_EQ(engine.GetRxBandwidth(), DataModel::Bandwidth());
    EXPECT_EQ(engine.GetMessagingDebug(), DataModel::ServiceInfo());
    EXPECT_FALSE(engine.RegisterOnRequestReceived([](const NodeId&, const Mem::Descriptor&, Mem::IWritable&) { return true; }));
    engine.ResetMessagingStats();

    engine.AddNode(MakeNode("N1", 5));
    EXPECT_TRUE(Logged("[TEVO] >> Node added Id N1/5"));
    // Leaves time for a second copy of the line to arrive. With the subscriptions taken twice by
    // the two Start() calls, the exact count below would be 2.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(s_channel.Count("[TEVO] >> Node added Id N1/5"), 1);

    // Stop after a failed Start still removes the subscriptions.
    engine.Stop();
    engine.AddNode(MakeNode("N2", 6));
    // N1 comes back with net number 7, so its text differs from the "N1/5" line already stored and
    // a count of 0 stays meaningful.
    engine.AddNode(MakeNode("N1", 7));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(s_channel.Count("Id N2/6"), 0);
    EXPECT_EQ(s_channel.Count("Id N1/7"), 0);
}

TEST_F(EngineTest, StartBroadcastAndASecondStart)
{
    StartBoard();
    TevoEngine& engine = TevoEngine::GetInstance();
    ASSERT_TRUE(engine.Start());
    EXPECT_TRUE(board.IsDiscoveryActive());
    EXPECT_FALSE(engine.Start());
    EXPECT_TRUE(Logged("[TEVO] >> Node added Id host/3"));
    EXPECT_TRUE(Logged("          Service clips (clip server) at tcp://169.254.0.1:7000"));
    EXPECT_TRUE(Logged("[TEVO] >> Node is the new master Id A/1"));
    EXPECT_TRUE(Logged("I'm now Slave"));

    // The engine outlives the test: its handler holds what it writes to.
    struct Answers {
        std::mutex mutex;
        std::vector<std::string> seen;
    };
    auto answers = std::make_shared<Answers>();
    ASSERT_TRUE(engine.RegisterOnResponseReceived([answers](bool delivered, const NodeId& source, Messaging::Ticket, const Mem::Descriptor&) {
        std::lock_guard lock(answers->mutex);
        answers->seen.push_back(std::string(source.c_str()) + (delivered ? "+" : "-"));
    }));
    const std::string text = "hello";
    Mem::SgList<1> payload;
    payload.Add(Mem::Descriptor(text.data(), static_cast<std::uint32_t>(text.size())));
    // With true the engine's own node is left out, giving A and B; with false, as in the call
    // below, "host" is included and the result has 3 entries.
    const auto others = engine.Broadcast(payload, 2s, true);
    EXPECT_EQ(others.size(), 2u);
    EXPECT_FALSE(others.contains("host"));
    const auto all = engine.Broadcast(payload, 2s, false);
    EXPECT_EQ(all.size(), 3u);
    // The board receives one message per Broadcast() call, with all recipients in its header, so
    // two calls give 2 and not 5.
    ASSERT_TRUE(PumpUntil(nullptr, [&] { return board.Received().size() == 2; }));
    const auto handed = board.Received();
    // In table order.
    const auto expectIds = [](const Sim::PeerBoards::NetworkProxyBoard::Handed& h, const std::vector<NodeId>& ids) {
        // A failed ASSERT_EQ leaves only this lambda, which is enough to keep the loop from
        // reading recipients that are not there.
        ASSERT_EQ(h.header.GetNbRecipients(), ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(h.header.GetRecipient(static_cast<unsigned>(i)).GetId(), ids[i]);
    };
    expectIds(handed[0], engine.GetOthersNodeIds());
    expectIds(handed[1], engine.GetNodeIds());
    // A and B answer; "host" is not a remote node of the proxy.
    ASSERT_TRUE(PumpUntil(nullptr, [&] {
        std::lock_guard lock(answers->mutex);
        // Two responses for the first broadcast and three for the second. The one for "host"
        // counts too, although no remote answers for it.
        return answers->seen.size() == 5;
    }));
    // Sent to B so that A's round trips stay at one per broadcast, the 2 expected from the debug
    // record below.
    const auto single = engine.Send("B", payload, 2s);
    EXPECT_TRUE(single.sent);
    EXPECT_NE(single.ticket.Get(), 0u);

    // The debug record's one peer is the master, with the round trips to it.
    const auto debug = engine.GetMessagingDebug();
    ASSERT_EQ(debug.GetPeers().size(), 1u);
    EXPECT_EQ(debug.GetPeers()[0].GetMachineId(), NodeId("A"));
    EXPECT_EQ(debug.GetPeers()[0].GetTx().GetCount(), 2u);
}

TEST_F(EngineTest, MasterChangesAndTheDebugPeer)
{
    StartBoard("host");
    TevoEngine& engine = TevoEngine::GetInstance();
    ASSERT_TRUE(engine.Start());
    EXPECT_TRUE(Logged("I'm now Master"));
    // The waits on ack below do not call Process() themselves, so this object holds the callback
    // for it until the test ends.
    ProxyTest::Pumper process([&] { engine.Process(); });
    // The master itself: the first other node in table order.
    auto debug = engine.GetMessagingDebug();
    ASSERT_EQ(debug.GetPeers().size(), 1u);
    EXPECT_EQ(debug.GetPeers()[0].GetMachineId(), NodeId("A"));

    // The wait on the reply is bounded, so a notification that is never acknowledged fails the
    // test after 10 seconds and does not hang it.
    auto ack = board.Push(Proto::NewMaster, MakeNode("B", 2));
    ASSERT_EQ(ack.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(ack.get().accepted, 1);
    EXPECT_TRUE(Logged("[TEVO] >> Node is the new master Id B/2"));
    EXPECT_TRUE(Logged("I'm now Slave"));
    // The record is fetched again because the earlier one was taken under the old master. Its
    // single peer now follows the master from A to B.
    debug = engine.GetMessagingDebug();
    ASSERT_EQ(debug.GetPeers().size(), 1u);
    EXPECT_EQ(debug.GetPeers()[0].GetMachineId(), NodeId("B"));

    // A is no longer the master here, so its removal is a plain table change.
    ack = board.Push(Proto::NodeRemoved, MakeNode("A", 1));
    ASSERT_EQ(ack.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(Logged("[TEVO] >> Node removed Id A/1"));

    // Stop unsubscribes, stops discovery and unregisters.
    EXPECT_TRUE(engine.Stop());
    EXPECT_FALSE(board.IsRegistered());
    EXPECT_FALSE(board.IsDiscoveryActive());
}

TEST_F(EngineTest, MonitoringSnapshotOfThisServer)
{
    StartBoard();
    DataModel::NetworkMonitoringInfo network;
    // Two records are published, with the other server's first, so the check on
    // GetLocalMonitoringInfo() fails if the engine takes the first record and not the one bearing
    // its own id.
    for (const char* id : {"A", "host"}) {
        DataModel::LocalMonitoringInfo local;
        DataModel::TevoBandwidthInfo bw;
        bw.SetLocal(DataModel::BandwidthInfo(QRV::Generic::stack_string<16>(id), DataModel::Bandwidth(),
                                             DataModel::Bandwidth(), DataModel::Bandwidth()));
        local.SetLocalBandwidthInfo(bw);
        network.SetInfos(local);
    }
    network.SetDbSize(77);
    board.SetMonitoring(network, 0);
    TevoEngine& engine = TevoEngine::GetInstance();
    ASSERT_TRUE(engine.Start());
    ITevoMonitoring::SetEndpoint("tcp://169.254.0.6:15001");
    // The endpoint is set before this call, and the getters below are read after it, since they
    // are expected to return what the refresh fetched.
    ASSERT_TRUE(ITevoMonitoring::RefreshData());
    EXPECT_EQ(engine.GetNetworkInfo().GetDbSize(), 77u);
    EXPECT_EQ(engine.GetLocalMonitoringInfo().GetNodeId(), QRV::Generic::stack_string<16>("host"));
    // The thread's name and real-time priority: at most one warning when refused.
    std::this_thread::sleep_for(100ms);
    // Whether the priority is granted depends on the rights of the process, so both 0 and 1 are
    // accepted; more would mean the warning repeats.
    EXPECT_LE(s_channel.Count("[TevoEngine::MessageThread] >> Running without"), 1);
    ITevoMonitoring::Shutdown();
}

TEST_F(EngineTest, Tables)
{
    // Value 4 is unknown here, while the discovery protocol's own table of texts names it
    // "heartbeat": the two enumerations are not interchangeable.
    const struct {
        int event;
        const char* text;
    } events[] = {{0, "added"}, {1, "removed"}, {2, "updated"}, {3, "is the new master"}, {4, "Unknown (4)"}, {-1, "Unknown (-1)"}};
    for (const auto& e : events)
        EXPECT_EQ(TevoEngine::EventToStr(static_cast<TevoEngine::NodeEvent>(e.event)), e.text);

    // The last digit is dropped: "12345" gives 1234 and "9" gives 0. Leading blanks are skipped
    // and reading stops at the first non-digit, so "  42x" is 42 and gives 4. Division rounds
    // toward zero, so -57 gives -5. Values beyond 32 bits are clamped first: 99999999999 becomes
    // 2147483647 and then 214748364.
    const struct {
        const char* id;
        std::int32_t serial;
    } serials[] = {{"12345", 1234}, {"9", 0}, {"abc", 0}, {"", 0}, {"  42x", 4}, {"-57", -5},
                   {"99999999999", 214748364}, {"-99999999999", -214748364}};
    for (const auto& s : serials)
        EXPECT_EQ(TevoEngine::ToSerialNumber(s.id), s.serial) << s.id;

    // Levels 0 to 3 map to 3 minus the level, so the scale is reversed. A level of -1 gives 0, not
    // 4.
    const struct {
        int level;
        unsigned char criticity;
    } levels[] = {{0, 3}, {1, 2}, {2, 1}, {3, 0}, {-1, 0}};
    for (const auto& l : levels)
        EXPECT_EQ(TevoEngine::LevelToCriticity(l.level), l.criticity) << l.level;
}

TEST_F(EngineTest, OnlyErrorsOfTheClientsReachTheLog)
{
    // The shared logger lets level-2 messages through, at criticity 1.
    StartBoard();
    TevoEngine& engine = TevoEngine::GetInstance();
    ASSERT_TRUE(engine.Start());
    ProxyTest::Pumper process([&] { engine.Process(); });
    // The raw push carries a notification number the client does not know. It is acknowledged but
    // accepted by nobody, and the client logs it.
    auto ack = board.PushRaw(9, NetworkProxyBoard::NotificationData(254, MakeNode("Z", 9)));
    ASSERT_EQ(ack.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(ack.get().accepted, 0);
    EXPECT_TRUE(Logged("Unknown notification 9 received"));
    EXPECT_EQ(s_channel.Count("Unknown notification 9 received", 1), 1);
    const std::string text = "x";
    Mem::SgList<1> payload;
    payload.Add(Mem::Descriptor(text.data(), 1));
    engine.Send("A", payload, 1s);
    // An absence cannot be polled for, so the test gives the line time to arrive before counting
    // 0.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(s_channel.Count("Sending REQUEST"), 0); // level 1: held back
}

TEST_F(EngineTest, DestructionWhileTheThreadWaitsIsPrompt)
{
    // In this style the child process starts the test program again and runs this test from its
    // beginning, so it has its own pid, loopback net and root folder. A plain fork would copy only
    // the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's root (its suite's) goes with this one.
    const QrvTest::TemporaryFolderIn childRoots(s_root);
    // The exit code tells the outcomes apart: 0 for a finished exit, 3 when the engine did not
    // start, 2 when the watchdog fired.
    EXPECT_EXIT(
        {
            StartBoard();
            if (!TevoEngine::GetInstance().Start())
                std::_Exit(3);
            // The message thread now sleeps in its 100 ms wait. Exit runs the
            // engine's destructor; a watchdog ends the process if it hangs.
            std::thread([] {
                std::this_thread::sleep_for(5s);
                // _Exit skips destructors and exit handlers, so it can end the process even while
                // std::exit is stuck in one of them.
                std::_Exit(2);
            }).detach();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace TevoEngineTestsCases
}  // namespace
