// The discovery client against the stand-in network proxy on loopback.
#include "ProxyFixture.h"

#include <QRV/Tevo/Discovery/Protocol.h>
#include <QRV/Tevo/Discovery/RemoteEngine.h>
#include <Sim/PeerBoards/EvilPeer.h>
#include <Sim/PeerBoards/NetworkProxyBoard.h>
#include <Sim/PeerBoards/RecordingLogger.h>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DiscoveryClientTestsCases {

using namespace QRV::Tevo;
using namespace QRV::Tevo::Discovery;
using namespace std::chrono_literals;
namespace Proto = QRV::Tevo::Discovery::Internal::Protocol;
using ProxyTest::FakeClock;
using ProxyTest::Pumper;
using ProxyTest::PumpUntil;
using Sim::PeerBoards::NetworkProxyBoard;
using Sim::PeerBoards::RecordingLogger;

namespace {

// Builds a node in the Allowed state; cases tell nodes apart by id, and an update from its
// predecessor by the net number.
Node MakeNode(const char* id, std::uint16_t net)
{
    Node n{NodeId(id), NetNumber(net), Node::Allowed};
    return n;
}

// Runs an engine against a proxy board on loopback and records its node events. The engine is
// declared after the mutex and the event list, so it is destroyed before them and its callbacks
// never outlive what they write to.
struct DiscoveryFixture {
    DiscoveryFixture()
    {
        board.SetNodes({MakeNode("A", 1), MakeNode("B", 2), MakeNode("host", 3)});
        board.SetHostId("host");
        board.SetMasterId("A");
        // Kept as flags because a fatal assertion cannot be used in a constructor; the tests
        // assert them first.
        started = board.Start(NetworkProxyBoard::Loopback());
        engine.SetLogger(logger);
        // Port 0 lets the system pick a free port, so the engine has to work out its own endpoint
        // from the port it really got.
        bound = engine.Bind("tcp://127.0.0.1:0");
        // Makes a callback that notes its event name and the node id, such as "added A". It takes
        // the lock because a test may run Process on another thread.
        auto record = [this](const char* name) {
            return [this, name](const Node& n) {
                std::lock_guard lock(mutex);
                events.push_back(std::string(name) + " " + n.GetId().c_str());
            };
        };
        engine.RegisterOnNodeAdded(record("added"));
        engine.RegisterOnNodeRemoved(record("removed"));
        engine.RegisterOnNodeUpdated(record("updated"));
        engine.RegisterOnMasterChanged(record("master"));
    }
    bool Connect() { return engine.Connect(ProxyTest::Loopback(board.DiscoveryPort()).c_str()); }
    std::vector<std::string> Events()
    {
        std::lock_guard lock(mutex);
        return events;
    }
    // Waits for the acknowledgement while Process runs.
    NetworkProxyBoard::Ack Wait(std::future<NetworkProxyBoard::Ack> ack)
    {
        // The engine acknowledges notifications while Process runs, so blocking on the future
        // without pumping would hold up the very answer it waits for.
        PumpUntil([&] { engine.Process(); }, [&] { return ack.wait_for(0ms) == std::future_status::ready; });
        return ack.get();
    }

    NetworkProxyBoard board;
    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>(0);
    std::mutex mutex;
    std::vector<std::string> events;
    RemoteEngine engine;
    bool started = false;
    bool bound = false;
};

} // namespace

TEST(DiscoveryClient, RegisterFillsTheTableThenTheOwnIdThenTheMaster)
{
    DiscoveryFixture f;
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(f.bound);
    ASSERT_TRUE(f.Connect());
    // Read right after Connect, with no Process in between: the whole table must be filled by
    // then, in the order of the proxy's list, with the master reported last.
    EXPECT_EQ(f.Events(), (std::vector<std::string>{"added A", "added B", "added host", "master A"}));
    EXPECT_EQ(f.engine.GetMyNodeId(), NodeId("host"));
    EXPECT_EQ(f.engine.GetMasterId(), NodeId("A"));
    EXPECT_EQ(f.board.RegisteredEndpoint(), f.engine.GetImpl().GetOwnEndpoint());
    // A fresh registration expects 254 first, so the 8-bit sequence wraps after only two
    // notifications.
    EXPECT_EQ(f.engine.GetImpl().GetExpectedSequence(), 254);
    // The proxy has already supplied the own node, and the engine refuses to register another.
    EXPECT_FALSE(f.engine.RegisterMyNode(MakeNode("X", 9)));
    EXPECT_TRUE(f.engine.Disconnect());
    // Checked without pumping, so the proxy must have dropped the registration by the time
    // Disconnect returns.
    EXPECT_FALSE(f.board.IsRegistered());
}

TEST(DiscoveryClient, NotificationSequences)
{
    DiscoveryFixture f;
    ASSERT_TRUE(f.started && f.bound && f.Connect());
    const std::string overLong(17, 'x');
    // The leading 1 is the sequence number expected when this step runs, so the refusal comes from
    // the node and not from the numbering.
    NetworkProxyBoard::Bytes overLongNode{1};
    // A node whose id item holds 17 bytes: one more than the field.
    const std::uint32_t key = Keys::Id, len = 17;
    // Key and length follow as 4 bytes each, lowest byte first, written by hand so that the id can
    // be longer than a real node allows.
    for (int i = 0; i < 4; ++i)
        overLongNode.push_back(static_cast<std::uint8_t>(key >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        overLongNode.push_back(static_cast<std::uint8_t>(len >> (8 * i)));
    overLongNode.insert(overLongNode.end(), overLong.begin(), overLong.end());

    struct Step {
        const char* name;
        std::function<std::future<NetworkProxyBoard::Ack>(NetworkProxyBoard&)> push;
        // An accepted notification is acknowledged with its own number, a refused one with the
        // number still expected: 3 arriving while 1 is expected is answered with 1.
        std::uint8_t ackSequence;
        std::uint8_t accepted;
        // Only an accepted new notification moves the expected number on; refusals and repeats
        // leave it alone.
        std::uint8_t expectedAfter;
        const char* logLine; // nullptr: none expected
    };
    // The steps share one engine and depend on their order. The expected number runs 254, 255, 0,
    // 1, stays at 1 through the repeat and all refusals, then goes to 2 and 3. A new step in
    // between shifts the numbers after it.
    const std::vector<Step> steps = {
        {"254 is the first", [](auto& b) { return b.Push(Proto::NodeAdded, MakeNode("C", 4), 1); }, 254, 1, 255, nullptr},
        {"a heartbeat advances", [](auto& b) { return b.Push(Proto::Heartbeat, Node(), 1); }, 255, 1, 0, nullptr},
        {"255 wraps to 0", [](auto& b) { return b.Push(Proto::NodeUpdated, MakeNode("C", 5), 1); }, 0, 1, 1, nullptr},
        {"a repeat of E-1 is acknowledged again",
         [](auto& b) { return b.PushRaw(Proto::NodeAdded, NetworkProxyBoard::NotificationData(0, MakeNode("R", 6))); }, 0, 1, 1,
         "Received already received notification 0 instead of 1"},
        {"ahead of E is refused",
         [](auto& b) { return b.PushRaw(Proto::NodeAdded, NetworkProxyBoard::NotificationData(3, MakeNode("R", 6))); }, 1, 0, 1,
         "Received notification (3) ahead of expected (1)"},
        {"shorter than two bytes", [](auto& b) { return b.PushRaw(Proto::NodeAdded, {1}); }, 1, 0, 1, nullptr},
        {"unknown kind",
         [](auto& b) { return b.PushRaw(9, NetworkProxyBoard::NotificationData(1, MakeNode("R", 6))); }, 1, 0, 1,
         "Unknown notification 9 received"},
        {"undecodable node", [](auto& b) { return b.PushRaw(Proto::NodeAdded, {1, 0xFF, 0x01}); }, 1, 0, 1,
         "Failed to decode node for notification added"},
        {"over-long node id", [&](auto& b) { return b.PushRaw(Proto::NodeAdded, overLongNode); }, 1, 0, 1,
         "Failed to decode node for notification added"},
        {"removing an unknown node is accepted",
         [](auto& b) { return b.Push(Proto::NodeRemoved, MakeNode("ghost", 7), 1); }, 1, 1, 2,
         "Failed to process notification Node ghost event removed"},
        {"new master", [](auto& b) { return b.Push(Proto::NewMaster, MakeNode("C", 5), 1); }, 2, 1, 3, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Cleared for each step, so a count of 1 belongs to this step; two steps expect the same
        // line.
        f.logger->Clear();
        const auto ack = f.Wait(s.push(f.board));
        ASSERT_TRUE(ack.replied);
        EXPECT_EQ(ack.sequence, s.ackSequence);
        EXPECT_EQ(ack.accepted, s.accepted);
        EXPECT_EQ(f.engine.GetImpl().GetExpectedSequence(), s.expectedAfter);
        if (s.logLine) {
            EXPECT_EQ(f.logger->Count(s.logLine), 1) << s.logLine;
        }
    }
    // "R" was sent only as a repeat, ahead of its turn and with an unknown kind. The repeat was
    // acknowledged as accepted, yet it must not be applied.
    EXPECT_FALSE(f.engine.IsNodePresent("R"));
    // Added with net number 4 and then updated to 5, so the update has replaced the stored node.
    EXPECT_EQ(f.engine.GetNode("C").GetNetNumber().Get(), 5);
    EXPECT_EQ(f.engine.GetMasterId(), NodeId("C"));
    const auto events = f.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "added C"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "updated C"), 1);
}

TEST(DiscoveryClient, ARefusedNotificationIsResentAndThenAccepted)
{
    DiscoveryFixture f;
    ASSERT_TRUE(f.started && f.bound && f.Connect());
    // The proxy lost track: its next sequence is ahead of ours; it resends
    // with the same number, which stays refused, within its bounded attempts.
    f.board.SetNextSequence(10);
    const auto ack = f.Wait(f.board.Push(Proto::NodeAdded, MakeNode("D", 8), 3));
    EXPECT_EQ(ack.attempts, 3);
    EXPECT_EQ(ack.accepted, 0);
    EXPECT_FALSE(f.engine.IsNodePresent("D"));
    // Works because the refusals have not moved the expected number.
    f.board.SetNextSequence(254);
    EXPECT_EQ(f.Wait(f.board.Push(Proto::NodeAdded, MakeNode("D", 8), 3)).accepted, 1);
    EXPECT_TRUE(f.engine.IsNodePresent("D"));
}

TEST(DiscoveryClient, KeepAliveCadence)
{
    DiscoveryFixture f;
    FakeClock clock;
    // Installed before Connect, so the keep-alive interval is measured on the fake clock from the
    // start.
    f.engine.SetClock(clock.Function());
    ASSERT_TRUE(f.started && f.bound && f.Connect());
    for (int i = 0; i < 10; ++i) {
        clock.Advance(100ms);
        f.engine.Process();
    }
    // Exactly 1 s since the last one: not yet.
    std::this_thread::sleep_for(50ms);
    // The real pause above gives a keep-alive sent too early time to reach the board, so that the
    // 0 below means something.
    f.engine.Process();
    EXPECT_EQ(f.board.KeepAlives(), 0);
    // 1.1 s have passed, which is more than the interval, so the first keep-alive is due.
    clock.Advance(100ms);
    f.engine.Process();
    EXPECT_TRUE(PumpUntil([&] { f.engine.Process(); }, [&] { return f.board.KeepAlives() == 1; }));
    for (int i = 0; i < 10; ++i) {
        clock.Advance(100ms);
        f.engine.Process();
    }
    // Ten steps after the first keep-alive make exactly 1 s again; the extra nanosecond is what
    // lets the second one go. Pumping does not move the clock, so no third can follow.
    clock.Advance(1ns);
    EXPECT_TRUE(PumpUntil([&] { f.engine.Process(); }, [&] { return f.board.KeepAlives() == 2; }));
}

TEST(DiscoveryClient, RefreshNodesAppliesOnALaterProcess)
{
    DiscoveryFixture f;
    ASSERT_TRUE(f.started && f.bound && f.Connect());
    // The new list drops B and adds E, so applying it has to remove as well as add.
    f.board.SetNodes({MakeNode("A", 1), MakeNode("host", 3), MakeNode("E", 9)});
    EXPECT_TRUE(f.engine.RefreshNodes());
    // RefreshNodes only sends the request; the answer cannot show before Process has run.
    EXPECT_FALSE(f.engine.IsNodePresent("E"));
    EXPECT_TRUE(PumpUntil([&] { f.engine.Process(); }, [&] { return f.engine.IsNodePresent("E"); }));
    EXPECT_TRUE(PumpUntil([&] { f.engine.Process(); }, [&] { return !f.engine.IsNodePresent("B"); }));
}

TEST(DiscoveryClient, StartStopAndARefusal)
{
    DiscoveryFixture f;
    ASSERT_TRUE(f.started && f.bound && f.Connect());
    // The active state follows what the proxy agreed to, not what was asked: a refused start
    // leaves it off and a refused stop leaves it on.
    f.board.SetRefuseDiscovery(true);
    EXPECT_FALSE(f.engine.StartDiscovery());
    EXPECT_FALSE(f.engine.IsDiscoveryActive());
    f.board.SetRefuseDiscovery(false);
    EXPECT_TRUE(f.engine.StartDiscovery());
    EXPECT_TRUE(f.engine.IsDiscoveryActive());
    f.board.SetRefuseDiscovery(true);
    EXPECT_FALSE(f.engine.StopDiscovery());
    EXPECT_TRUE(f.engine.IsDiscoveryActive());
    f.board.SetRefuseDiscovery(false);
    EXPECT_TRUE(f.engine.StopDiscovery());
    EXPECT_FALSE(f.engine.IsDiscoveryActive());
}

TEST(DiscoveryClient, PublishAddsTheServiceToTheOwnNode)
{
    DiscoveryFixture f;
    ASSERT_TRUE(f.started && f.bound && f.Connect());
    const Service s("clips", "clip server", "169.254.0.1", Port(7000), "tcp");
    EXPECT_TRUE(f.engine.PublishService(s));
    // Read without a Process call, so the service must be on the own node as soon as
    // PublishService returns.
    EXPECT_TRUE(f.engine.GetNode("host").GetService("clips").IsValid());
}

TEST(DiscoveryClient, AWaitThatEndsWithoutAnswerStillAppliesTheLateAnswer)
{
    DiscoveryFixture f;
    // The clock stands still for the send and the start of the wait, then
    // jumps past the 30 s ticket wait before the sender is even polled.
    auto reads = std::make_shared<std::atomic<int>>(0);
    // Serves only to obtain one fixed start time; the engine gets its own clock function below.
    FakeClock base;
    auto start = base.Now();
    std::atomic<bool> armed{false};
    // Reads before arming return the start time uncounted, so the set-up cannot use up the two
    // reads that are meant for Connect.
    f.engine.SetClock([&, reads] {
        if (!armed)
            return start;
        // The first two reads give the start time and each later one 31 s more, so the wait is
        // over at its next look at the clock.
        return ++*reads <= 2 ? start : start + 31s;
    });
    armed = true;
    // Connect gives up and the table is still empty, but the request has gone out and its answer
    // is still to come.
    EXPECT_FALSE(f.Connect());
    EXPECT_EQ(f.engine.GetNbNodes(), 0u);
    // The late answer is applied in full by Process: all three nodes here, and the master below.
    EXPECT_TRUE(PumpUntil([&] { f.engine.Process(); }, [&] { return f.engine.GetNbNodes() == 3; }));
    EXPECT_EQ(f.engine.GetMasterId(), NodeId("A"));
}

TEST(DiscoveryClient, TheAwaitedAnswerIsNotLostToALaterOneOfTheSamePass)
{
    using Sim::PeerBoards::EvilListener;
    using Sim::PeerBoards::EvilPeer;
    // A raw listener stands in for the board because the test must choose the order of the answers
    // and put both into one write.
    EvilListener proxy;
    RemoteEngine engine;
    ASSERT_TRUE(engine.Bind("tcp://127.0.0.1:0"));

    // Reads request frames {cmd, ticket, data} off the raw connection.
    struct Request {
        std::uint32_t command, ticket;
    };
    // Bytes left over from one call are kept for the next, since a read can end in the middle of a
    // frame.
    std::vector<std::uint8_t> pending;
    // Gives up after 10 s and then returns fewer than n requests, so callers must check the size
    // before they index.
    auto readRequests = [&](EvilPeer& peer, std::size_t n) {
        std::vector<Request> out;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
            const auto bytes = peer.Read(1, 100ms);
            pending.insert(pending.end(), bytes.begin(), bytes.end());
            while (pending.size() >= 5) {
                // The size is 4 bytes, highest first, behind the first byte. A frame takes size +
                // 6 bytes in all, so one with size 8 is complete at 14; until then the loop goes
                // back to reading.
                const std::uint32_t size = (pending[1] << 24) | (pending[2] << 16) | (pending[3] << 8) | pending[4];
                if (pending.size() < 6 + size)
                    break;
                const std::uint8_t* p = pending.data() + 5;
                // Command and ticket open the content at byte 5, 4 bytes each, highest first.
                out.push_back({std::uint32_t(p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]),
                               std::uint32_t(p[4] << 24 | p[5] << 16 | p[6] << 8 | p[7])});
                pending.erase(pending.begin(), pending.begin() + 6 + size);
            }
        }
        return out;
    };
    // Repeats the command and ticket of the request, by which the engine finds what is being
    // answered, then a zero byte and the data.
    auto reply = [](const Request& r, const std::vector<std::uint8_t>& data) {
        std::vector<std::uint8_t> payload;
        for (std::uint32_t v : {r.command, r.ticket})
            for (int i = 3; i >= 0; --i)
                payload.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        payload.push_back(0);
        payload.insert(payload.end(), data.begin(), data.end());
        return EvilPeer::Frame(payload);
    };
    auto klv = [](const QRV::Generic::Serialization::IKLVSerializable& r) {
        std::vector<std::uint8_t> out;
        r.ToKLV(out);
        return out;
    };

    // Connect blocks until the registration is answered, so it runs on its own thread while this
    // one plays the proxy.
    auto connected = std::async(std::launch::async, [&] { return engine.Connect(ProxyTest::Loopback(proxy.Port()).c_str()); });
    auto peer = proxy.Accept(5s);
    ASSERT_TRUE(peer);
    auto reg = readRequests(*peer, 1);
    ASSERT_EQ(reg.size(), 1u);
    ASSERT_TRUE(peer->Write(reply(reg[0], klv(Proto::GetNodesResponse({MakeNode("host", 3)}, "host", "host")))));
    ASSERT_TRUE(connected.get());

    // A list request goes out without waiting, then a start that waits. Both
    // answers come in one write, the awaited one first.
    ASSERT_TRUE(engine.RefreshNodes());
    // StartDiscovery waits for its answer as well, so it needs a thread too.
    auto started = std::async(std::launch::async, [&] { return engine.StartDiscovery(); });
    auto both = readRequests(*peer, 2);
    ASSERT_EQ(both.size(), 2u);
    // The requests arrive in the order they were made: 2 is the list request and 4 the start.
    ASSERT_EQ(both[0].command, 2u);
    ASSERT_EQ(both[1].command, 4u);
    auto bytes = reply(both[1], klv(Proto::StartStopDiscoveryResponse(true, true)));
    const auto list = reply(both[0], klv(Proto::GetNodesResponse({MakeNode("host", 3), MakeNode("F", 4)}, "host", "host")));
    // The awaited start answer goes first and the list answer right behind it, so one receive pass
    // can take in both.
    bytes.insert(bytes.end(), list.begin(), list.end());
    ASSERT_TRUE(peer->Write(bytes));
    ASSERT_EQ(started.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(started.get());
    EXPECT_TRUE(engine.IsDiscoveryActive());
    // The test never calls Process, so the list answer was applied by the engine while it waited
    // for the start answer.
    EXPECT_TRUE(engine.IsNodePresent("F"));
}

TEST(DiscoveryClient, ProcessOnOneThreadWhileCommandsWaitOnAnother)
{
    DiscoveryFixture f;
    ASSERT_TRUE(f.started && f.bound && f.Connect());
    // Runs Process on a second thread, so the answer to a waiting command may be received by
    // either thread.
    Pumper pump([&] { f.engine.Process(); });
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(f.engine.StartDiscovery());
        ASSERT_TRUE(f.engine.StopDiscovery());
        // Gives Process notifications of its own to handle between the commands; the
        // acknowledgement is not looked at.
        f.board.Push(Proto::Heartbeat, Node(), 1);
    }
    // Each round ends with a stop, so the state is off after the last one.
    EXPECT_FALSE(f.engine.IsDiscoveryActive());
}

TEST(DiscoveryClient, OwnEndpointFromTheBoundPort)
{
    const struct {
        const char* endpoint;
        int port;
        const char* expected;
    } cases[] = {
        {"tcp://169.254.0.1:15000", 15000, "tcp://169.254.0.1:15000"},
        {"tcp://127.0.0.1:0", 40123, "tcp://127.0.0.1:40123"},
        {"tcp://169.254.0.1:15000", -1, ""},
        {"no colon", 10, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoteEngineImpl::GetEndpoint(c.endpoint, c.port), QRV::SockApi::Endpoint(c.expected)) << c.endpoint;
}

}  // namespace DiscoveryClientTestsCases
}  // namespace
