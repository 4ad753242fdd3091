// The asynchronous command sender against a command board on loopback.
#include "ProxyFixture.h"

#include <QRV/Generic/Memory/Frames.h>
#include <QRV/SockApi/Poll.h>
#include <QRV/Tevo/Messaging/AsyncSender.h>
#include <QRV/Tevo/Messaging/MessageBuffer.h>
#include <Sim/PeerBoards/CommandBoard.h>
#include <Sim/PeerBoards/RecordingLogger.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace AsyncSenderTestsCases {

using namespace QRV::Tevo::Messaging;
using namespace std::chrono_literals;
namespace Mem = QRV::Generic::Memory;
using ProxyTest::FakeClock;
using ProxyTest::PumpUntil;
using Sim::PeerBoards::CommandBoard;
using Sim::PeerBoards::RecordingLogger;

namespace {

// A plain copy of one response callback, so a case can check ticket, result and data after the
// callback has returned.
struct Outcome {
    bool ok;
    std::uint32_t ticket;
    std::uint32_t command;
    std::string data;
};

// Wires a sender to a loopback command board and records each outcome. With connect false the
// board still starts, but the sender stays unconnected, which is how the write failure case gets
// its error.
struct SenderFixture {
    explicit SenderFixture(bool connect = true, unsigned boardSize = 65535) : board(boardSize)
    {
        // Command 7 echoes its payload behind a prefix, so "abc" comes back as "re:abc" and a
        // reply can be traced to its request.
        board.Register(7, [](const unsigned char* data, unsigned size, Mem::IWritable& reply) {
            reply.Add("re:", 3);
            reply.Add(data, size);
            return true;
        });
        // Command 8 succeeds with an empty reply, for cases that only look at what was written.
        board.Register(8, [](const unsigned char*, unsigned, Mem::IWritable&) { return true; });
        // Time moves only through clock.Advance, so time-outs can be tested to the nanosecond
        // however slow the machine is.
        sender.SetClock(clock.Function());
        sender.SetLogger(logger);
        // The outcomes have no lock: the callback has to run on the test thread, which drives the
        // sender itself.
        sender.RegisterResponseCallback([this](bool ok, Ticket t, CmdId c, const Mem::Descriptor& d) {
            outcomes.push_back({ok, t.Get(), c.Get(), std::string(reinterpret_cast<const char*>(d.GetPointer()), d.GetSize())});
        });
        const int port = board.Start();
        if (connect && port > 0)
            connected = sender.Connect(("tcp://127.0.0.1:" + std::to_string(port)).c_str());
    }
    // Sends the text as a one-element list. The ticket is an output that is filled even when Send
    // refuses the payload, as PayloadAboveTheLargestPoolFails checks.
    bool Send(std::uint32_t command, const std::string& text, std::chrono::nanoseconds timeout, Ticket& ticket)
    {
        Mem::SgList<1> list;
        list.Add(Mem::Descriptor(text.data(), static_cast<std::uint32_t>(text.size())));
        return sender.Send(CmdId(command), list, timeout, ticket);
    }
    // Only receives: the caller must have written the queue before, or nothing will be answered.
    // It stops at n or more, so callers compare the exact count afterwards.
    bool WaitOutcomes(std::size_t n)
    {
        return PumpUntil([this] { sender.ProcessRx(); }, [&] { return outcomes.size() >= n; });
    }

    // Members are destroyed in reverse order, so the sender goes first, while the clock and the
    // board still exist.
    FakeClock clock;
    CommandBoard board;
    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>(0);
    std::vector<Outcome> outcomes; // outlives the sender, whose destructor still reports
    AsyncSender sender;
    bool connected = false;
};

} // namespace

// A command can end by a reply, a failed write, expiry in the queue, expiry in flight or Close.
// Each case checks that its tickets are reported once, in the expected order.
TEST(AsyncSender, EveryCommandEndsExactlyOnce)
{
    struct Case {
        const char* name;
        bool connect;
        // Runs the scenario; returns the tickets in the order their outcome is expected.
        std::function<std::vector<Ticket>(SenderFixture&)> run;
        // One flag per returned ticket, at the same index; its size is also the exact number of
        // outcomes allowed.
        std::vector<bool> expected;
        // The consecutive failure count at the end: each failed command adds one, so two expired
        // commands give 2.
        std::uint32_t failures;
    };
    const std::vector<Case> cases = {
        {"accepted", true,
         [](SenderFixture& f) {
             Ticket t;
             EXPECT_TRUE(f.Send(7, "abc", 1s, t));
             f.sender.ProcessTx();
             EXPECT_TRUE(f.WaitOutcomes(1));
             EXPECT_EQ(f.outcomes[0].data, "re:abc");
             return std::vector<Ticket>{t};
         },
         {true}, 0},
        {"write failure", false,
         [](SenderFixture& f) {
             Ticket t;
             // Send only queues, so it succeeds without a connection. The error comes up in
             // ProcessTx, which returns true all the same: its result is no proof of delivery.
             EXPECT_TRUE(f.Send(7, "abc", 1s, t));
             EXPECT_TRUE(f.sender.ProcessTx());
             EXPECT_EQ(f.logger->Count("failed to send command"), 1);
             return std::vector<Ticket>{t};
         },
         {false}, 1},
        {"queue expiry checks only the front", true,
         [](SenderFixture& f) {
             Ticket a, b;
             // a may wait 1 s and b 10 ms. At 500 ms b is long overdue, but a still has 500 ms
             // left and shields it.
             f.Send(7, "a", 1s, a);
             f.Send(7, "b", 10ms, b);
             f.clock.Advance(500ms);
             f.sender.CheckTimeout();
             EXPECT_TRUE(f.outcomes.empty()); // b has expired but waits behind a
             // The clock now stands at 1 s and 1 ns. a expires, which brings b to the front, and
             // the same CheckTimeout fails it too.
             f.clock.Advance(500ms + 1ns);
             f.sender.CheckTimeout();
             EXPECT_EQ(f.logger->Count("timed out before being sent"), 2);
             return std::vector<Ticket>{a, b};
         },
         {false, false}, 2},
        {"in-flight expiry is strict, a late reply is dropped", true,
         [](SenderFixture& f) {
             Ticket t;
             f.Send(7, "x", 100ms, t);
             f.sender.ProcessTx();
             // Exactly 100 ms have passed, which equals the limit and does not exceed it; the
             // command fails only with the next nanosecond.
             f.clock.Advance(100ms);
             f.sender.CheckTimeout();
             EXPECT_TRUE(f.outcomes.empty());
             f.clock.Advance(1ns);
             f.sender.CheckTimeout();
             EXPECT_EQ(f.outcomes.size(), 1u);
             // The reply is on its way or there already: read it; it matches nothing.
             PumpUntil([&] { f.sender.ProcessRx(); }, [&] { return f.board.Served().size() == 1; });
             // Served tells that the board handled the request, not that the reply has arrived.
             // The real pause gives it time to, so the last ProcessRx has a late reply to drop.
             std::this_thread::sleep_for(20ms);
             f.sender.ProcessRx();
             return std::vector<Ticket>{t};
         },
         {false}, 1},
        {"close writes the queue, then fails what is in flight", true,
         [](SenderFixture& f) {
             Ticket a, b;
             f.Send(8, "a", 1s, a);
             f.Send(8, "b", 1s, b);
             // ProcessTx was never called, so it is Close that writes both commands. It does not
             // wait for their replies, hence two failures although the board serves both.
             f.sender.Close();
             // There is nothing left to pump after Close; this only waits for the board to catch
             // up.
             EXPECT_TRUE(PumpUntil(nullptr, [&] { return f.board.Served().size() == 2; }));
             return std::vector<Ticket>{a, b};
         },
         {false, false}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SenderFixture f(c.connect);
        ASSERT_EQ(f.connected, c.connect);
        const std::vector<Ticket> tickets = c.run(f);
        // Fatal, because the loop below indexes the outcomes by ticket.
        ASSERT_EQ(f.outcomes.size(), c.expected.size());
        for (std::size_t i = 0; i < tickets.size(); ++i) {
            EXPECT_EQ(f.outcomes[i].ticket, tickets[i].Get());
            EXPECT_EQ(f.outcomes[i].ok, c.expected[i]);
        }
        EXPECT_EQ(f.sender.GetNbConsecutiveFailure(), c.failures);
        EXPECT_EQ(f.sender.GetNbInQueue(), 0u);
        // Nothing is reported a second time.
        f.clock.Advance(1h);
        // An hour is far beyond the 1 s given to the longest command here, so one that was still
        // tracked would appear as an extra outcome.
        f.sender.ProcessByPolling();
        EXPECT_EQ(f.outcomes.size(), c.expected.size());
    }
}

TEST(AsyncSender, AReplyResetsTheFailureCountAndAddsARoundTrip)
{
    SenderFixture f;
    Ticket t;
    f.Send(7, "a", 10ms, t);
    f.sender.ProcessTx();
    // 11 ms exceed the 10 ms limit, so the first command counts as a failure before the second is
    // sent.
    f.clock.Advance(11ms);
    f.sender.CheckTimeout();
    EXPECT_EQ(f.sender.GetNbConsecutiveFailure(), 1u);
    f.Send(7, "b", 10s, t);
    f.sender.ProcessTx();
    // The clock moves between the write and the reading of the reply, which makes the round trip
    // exactly 3 ms. The expired first command adds no sample, so the count stays 1.
    f.clock.Advance(3ms);
    ASSERT_TRUE(PumpUntil([&] { f.sender.ProcessRx(); }, [&] { return f.outcomes.size() == 2; }));
    EXPECT_TRUE(f.outcomes[1].ok);
    EXPECT_EQ(f.sender.GetNbConsecutiveFailure(), 0u);
    const auto rtt = f.sender.GetRttStats();
    EXPECT_EQ(rtt.GetCount(), 1u);
    EXPECT_EQ(rtt.GetLast(), 3ms);
}

TEST(AsyncSender, BandwidthOverTheTwoSecondWindow)
{
    // The default board size of 65535 is too small for chunks of 500000 bytes.
    SenderFixture f(true, 600000);
    const std::string chunk(500000, 'z');
    for (int i = 0; i < 6; ++i) {
        Ticket t;
        ASSERT_TRUE(f.Send(8, chunk, 10s, t));
        f.sender.ProcessTx();
        f.clock.Advance(100ms);
    }
    // Six chunks are 3000000 bytes, all written within 500 ms. Divided by the two seconds of the
    // window this gives 1500000, not the rate over the time really used.
    EXPECT_EQ(f.sender.GetBandwidth().AsBytePerSecond().Get(), 1500000u);
    // The clock reaches 2.6 s. The last chunk was written at 0.5 s, so even that one has left the
    // window, while the 10 s time-outs are still far off.
    f.clock.Advance(2s);
    f.sender.CheckTimeout();
    EXPECT_EQ(f.sender.GetBandwidth().AsBytePerSecond().Get(), 0u);
}

TEST(AsyncSender, PayloadAboveTheLargestPoolFails)
{
    SenderFixture f;
    // Starts at 0 so that the check below shows that a refused Send still hands out a ticket.
    Ticket t(0);
    const std::string big(Allocator::MaxMessageSize + 1, 'q');
    EXPECT_FALSE(f.Send(7, big, 1s, t));
    EXPECT_NE(t.Get(), 0u);
    EXPECT_EQ(f.logger->Count("failed to get valid buffer (out of pre-allocated memory ?)"), 1);
    EXPECT_EQ(f.sender.GetNbInQueue(), 0u);
}

// While the driving thread says it will look at the queue before it sleeps, a Send into an empty
// queue marks it instead of signalling the wake-up event; otherwise it signals as ever. Either
// way the commands are written once, in order, and end with their replies: on a table of
// cases, the marked queue written by WriteQueued gives what the signalled one gives by ProcessTx.
TEST(AsyncSender, ASendWhileTheDrivingThreadLooksMarksTheQueueInsteadOfSignalling)
{
    struct Case {
        const char* name;
        bool awake;       // AwakeUntilQueueSeen before the sends
        bool seenBefore;  // then QueueSeen, before the sends (the thread is about to sleep)
        int sends;
        bool marked;      // what QueueMarked and QueueSeen say after the sends
    };
    const Case cases[] = {
        {"asleep: signalled", false, false, 1, false},
        {"asleep, three sends: signalled once", false, false, 3, false},
        {"awake: marked", true, false, 1, true},
        {"awake, three sends: marked", true, false, 3, true},
        {"awake, then about to sleep: signalled", true, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SenderFixture f;
        ASSERT_TRUE(f.connected);
        int wakeUp = -1;
        // The wake-up descriptor is one of several sockets; polling it alone keeps replies on the
        // connection from looking like a signal.
        for (const int fd : f.sender.GetSockets())
            if (f.sender.IsWakeUp(fd))
                wakeUp = fd;
        ASSERT_NE(wakeUp, -1);
        if (c.awake)
            f.sender.AwakeUntilQueueSeen();
        // Nothing is queued yet, so QueueSeen returns false. It also ends the awake state, and the
        // next Send has to signal again.
        if (c.seenBefore) {
            EXPECT_FALSE(f.sender.QueueSeen());
        }
        std::vector<std::uint32_t> tickets;
        for (int i = 0; i < c.sends; ++i) {
            Ticket t(0);
            ASSERT_TRUE(f.Send(7, "c" + std::to_string(i), 1s, t));
            tickets.push_back(t.Get());
        }
        // A signalled event ends the wait at once, so 1 s is only a limit. The marked case must
        // sit out its whole wait, which is therefore short.
        const bool signalled = QRV::SockApi::Poll::Wait(wakeUp, true, false, c.marked ? 20ms : 1s) > 0;
        EXPECT_EQ(signalled, !c.marked);
        EXPECT_EQ(f.sender.QueueMarked(), c.marked);
        // QueueSeen returns the mark and clears it, so QueueMarked has to be read before it and is
        // false after it.
        EXPECT_EQ(f.sender.QueueSeen(), c.marked);
        EXPECT_FALSE(f.sender.QueueMarked());
        // Each queue is written the way the driving thread would do it. ProcessTx also has to
        // drain the wake-up event, or the poll below would still find it set.
        EXPECT_TRUE(c.marked ? f.sender.WriteQueued() : f.sender.ProcessTx());
        EXPECT_FALSE(f.sender.WriteQueued()); // nothing left
        EXPECT_EQ(QRV::SockApi::Poll::Wait(wakeUp, true, false, 0ms), 0) << "the wake-up is drained or was never signalled";
        ASSERT_TRUE(f.WaitOutcomes(tickets.size()));
        ASSERT_EQ(f.outcomes.size(), tickets.size());
        for (std::size_t i = 0; i < tickets.size(); ++i) {
            EXPECT_TRUE(f.outcomes[i].ok);
            EXPECT_EQ(f.outcomes[i].ticket, tickets[i]);
            EXPECT_EQ(f.outcomes[i].data, "re:c" + std::to_string(i));
        }
        EXPECT_EQ(f.sender.GetNbInQueue(), 0u);
    }
}

}  // namespace AsyncSenderTestsCases
}  // namespace
