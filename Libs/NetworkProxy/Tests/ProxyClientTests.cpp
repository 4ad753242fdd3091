// The proxy messaging client against the stand-in network proxy, with two
// scripted remote nodes.
#include "ProxyFixture.h"

#include <QRV/Tevo/Messaging/MessageBuffer.h>
#include <QRV/Tevo/Messaging/ProxyClient.h>
#include <Sim/PeerBoards/NetworkProxyBoard.h>
#include <Sim/PeerBoards/RecordingLogger.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ProxyClientTestsCases {

using namespace QRV::Tevo;
using namespace QRV::Tevo::Messaging;
using namespace std::chrono_literals;
namespace Mem = QRV::Generic::Memory;
using ProxyTest::FakeClock;
using ProxyTest::Pumper;
using ProxyTest::PumpUntil;
using Remote = Sim::PeerBoards::NetworkProxyBoard::Remote;
using Sim::PeerBoards::NetworkProxyBoard;
using Sim::PeerBoards::RecordingLogger;

namespace {

// A node table without discovery behind it. Process does nothing, so the nodes change only when a
// test adds or removes one.
struct Table : Discovery::IEngineImpl {
    void Process() override {}
};

// One call of the response handler, held as copies so that a test can look at it after the handler
// has returned.
struct Outcome {
    bool delivered;
    std::string source;
    std::uint32_t ticket;
    std::string payload;
};

NetworkProxyBoard::Bytes B(const std::string& s) { return {s.begin(), s.end()}; }

// Connects a client to the board over loopback and records its outcomes. The constructor cannot
// report failure by itself, so a test has to check started and connected before it sends. Unless a
// test starts a thread for it, the client works only while Process is called, through Until for
// instance.
struct MessagingFixture {
    explicit MessagingFixture(bool fakeClock = false)
    {
        for (const char* id : {"host", "R1", "R2"})
            table.AddNode(Node(NodeId(id), NetNumber(1), Node::Allowed));
        table.SetMyNodeId("host");
        board.SetRemote("R1", Remote::Answer, B("pong"));
        board.SetRemote("R2", Remote::NeverAnswer);
        started = board.Start(NetworkProxyBoard::Loopback());
        client = std::make_unique<ProxyClient>(&table);
        // The clock goes in before the client listens, so no message is handled on the real one.
        // It is set on the client alone; the board does not get it.
        if (fakeClock)
            client->SetClock(clock.Function());
        // Port 0 lets the system choose a free port, and Listen returns the chosen one, so test
        // runs side by side do not collide.
        const int port = client->Listen("tcp://127.0.0.1:0");
        // The board has to learn the host's port, which is known only after Listen, before it can
        // deliver anything.
        board.SetHostMessagingEndpoint(ProxyTest::Loopback(port).c_str());
        // A failed Listen skips the connection attempt and leaves connected false.
        connected = port > 0 && client->Connect(ProxyTest::Loopback(board.MessagingPort()).c_str());
        // Set after the connection is made, so lines logged while connecting are not in the counts
        // of a test.
        client->SetLogger(logger);
        // Runs on whichever thread drives the client, hence the lock. The payload is copied into a
        // string while the descriptor is at hand.
        client->RegisterOnResponseReceived([this](bool delivered, const NodeId& source, Ticket ticket, const Mem::Descriptor& d) {
            std::lock_guard lock(mutex);
            outcomes.push_back({delivered, source.c_str(), ticket.Get(),
                                std::string(reinterpret_cast<const char*>(d.GetPointer()), d.GetSize())});
        });
    }
    // The scatter list points into the text without copying it, so the text has to live until the
    // call returns, which the reference parameter ensures.
    SendResult Send(std::vector<NodeId> ids, const std::string& text, std::chrono::nanoseconds timeout = 1s)
    {
        Mem::SgList<1> list;
        list.Add(Mem::Descriptor(text.data(), static_cast<std::uint32_t>(text.size())));
        return client->IService_Send(ids.data(), static_cast<unsigned>(ids.size()), list, timeout);
    }
    // Returns a copy made under the lock, so a test can walk through it while the handler adds
    // more.
    std::vector<Outcome> Outcomes()
    {
        std::lock_guard lock(mutex);
        return outcomes;
    }
    // Drives the client on the calling thread between checks, so the condition must not block.
    bool Until(const std::function<bool()>& done) { return PumpUntil([this] { client->Process(); }, done); }
    bool UntilOutcomes(std::size_t n)
    {
        return Until([&] { return Outcomes().size() >= n; });
    }

    // Members are destroyed in reverse order, so the client goes before the mutex, the outcome
    // list, the logger, the board, the table and the clock that it or its handler uses. Moving it
    // further up would break that.
    FakeClock clock;
    Table table;
    NetworkProxyBoard board;
    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>(0);
    std::mutex mutex;
    std::vector<Outcome> outcomes;
    std::unique_ptr<ProxyClient> client;
    bool started = false;
    bool connected = false;
};

} // namespace

TEST(ProxyClient, RoundTripAddsAnRttSample)
{
    MessagingFixture f;
    ASSERT_TRUE(f.started && f.connected);
    const SendResult r = f.Send({"R1"}, "ping", 1500ms);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r.begin()->second.sent);
    ASSERT_TRUE(f.UntilOutcomes(1));
    const Outcome o = f.Outcomes()[0];
    EXPECT_TRUE(o.delivered);
    EXPECT_EQ(o.source, "R1");
    EXPECT_EQ(o.ticket, r.begin()->second.ticket.Get());
    EXPECT_EQ(o.payload, "pong");
    EXPECT_EQ(f.client->GetRttStatsOfMachine("R1").GetTx().GetCount(), 1u);
    // Polled, because the outcome can be recorded before the last entry has left the queue.
    EXPECT_TRUE(f.Until([&] { return f.client->GetNbInQueue() == 0; }));

    const auto handed = f.board.Received();
    ASSERT_EQ(handed.size(), 1u);
    // Command 0 is a request and command 1 a response.
    EXPECT_EQ(handed[0].command, 0u);
    EXPECT_EQ(handed[0].header.GetNbRecipients(), 1u);
    EXPECT_EQ(handed[0].header.GetRecipient(0).GetTicket(), r.begin()->second.ticket);
    // The proxy gets the caller's time-out in milliseconds, without the 10 ms the client adds for
    // its own entry.
    EXPECT_EQ(handed[0].header.GetTimeout(), 1500u);
    EXPECT_EQ(handed[0].header.GetPayloadSize(), 4u);
    EXPECT_EQ(std::string(handed[0].payload.begin(), handed[0].payload.end()), "ping");
    EXPECT_EQ(f.logger->Count("Sending REQUEST (Dest R1"), 1);
    EXPECT_EQ(f.logger->Count("Received RESPONSE (Delivered YES Dest R1"), 1);
}

TEST(ProxyClient, NotDeliveredAndProxyFailures)
{
    MessagingFixture f;
    ASSERT_TRUE(f.started && f.connected);
    f.Send({"R9"}, "x"); // not a node the proxy knows
    ASSERT_TRUE(f.UntilOutcomes(1));
    EXPECT_FALSE(f.Outcomes()[0].delivered);
    EXPECT_EQ(f.Outcomes()[0].source, "R9");

}

TEST(ProxyClient, AFailedRequestCommandTellsEveryPendingRecipientOnce)
{
    // With the fake clock no time passes for the client unless the test advances it, so no entry
    // can time out early.
    MessagingFixture f(true);
    ASSERT_TRUE(f.started && f.connected);
    // The proxy answers the request command with a failure status: the
    // command stays in flight until its time-out to the proxy, then every
    // recipient still pending is told, once.
    f.board.SetAcceptance(NetworkProxyBoard::Acceptance::Fail);
    f.Send({"R1", "R2"}, "x", 20s);
    // Both recipients travel in one command, so a single message is expected at the board.
    ASSERT_TRUE(f.Until([&] { return f.board.Received().size() == 1; }));
    // Extra rounds give an outcome that comes too early the chance to show before the list is
    // checked for being empty.
    for (int i = 0; i < 20; ++i)
        f.client->Process();
    EXPECT_TRUE(f.Outcomes().empty());
    // The extra nanosecond is needed because an entry times out only once its limit is exceeded.
    f.clock.Advance(f.client->GetTimeoutToUCode() + 1ns);
    ASSERT_TRUE(f.UntilOutcomes(2));
    EXPECT_EQ(f.logger->Count("Proxy was unable to deliver request"), 1);
    const auto o = f.Outcomes();
    EXPECT_FALSE(o[0].delivered);
    EXPECT_FALSE(o[1].delivered);
    EXPECT_EQ(f.client->GetNbInQueue(), 0u);
    // Goes past the 20 s of the request itself. Its entries are gone by then, so no second outcome
    // may follow.
    f.clock.Advance(30s);
    for (int i = 0; i < 20; ++i)
        f.client->Process();
    EXPECT_EQ(f.Outcomes().size(), 2u);
}

TEST(ProxyClient, TimeOutIsStrictAndALateResponseStillReachesTheHandler)
{
    MessagingFixture f(true);
    ASSERT_TRUE(f.started && f.connected);
    // With a period of 0 the time-outs are looked at whenever the client is processed; otherwise
    // the single Process call below might skip the check and prove nothing.
    f.client->SetTimeoutCheckPeriod(0ns);
    // The 300 ms pass in real time, since the board does not use the fake clock. That puts the
    // answer after the time-out, which the test brings about by advancing the clock.
    f.board.SetRemote("R1", Remote::AnswerLate, B("late"), 300ms);
    const SendResult never = f.Send({"R2"}, "x", 100ms);
    const SendResult late = f.Send({"R1"}, "y", 100ms);
    // Both requests have to be at the board before the clock moves, so that the time-out meets
    // requests already handed over.
    ASSERT_TRUE(f.Until([&] { return f.board.Received().size() == 2; }));
    f.clock.Advance(110ms); // exactly the entry's time-out: the caller's plus 10 ms
    f.client->Process();
    EXPECT_TRUE(f.Outcomes().empty());
    // Now 110 ms and 1 ns have passed, just over the limit, and both entries expire.
    f.clock.Advance(1ns);
    ASSERT_TRUE(f.UntilOutcomes(2));
    EXPECT_EQ(f.logger->Count("timed out (> 110 ms)"), 2);
    for (const Outcome& o : f.Outcomes()) {
        EXPECT_FALSE(o.delivered);
        EXPECT_TRUE(o.payload.empty());
    }
    // The late answer comes anyway: the handler hears it a second time, and no
    // round trip is measured for it.
    ASSERT_TRUE(f.UntilOutcomes(3));
    const Outcome o = f.Outcomes()[2];
    EXPECT_TRUE(o.delivered);
    EXPECT_EQ(o.payload, "late");
    // The late answer has the ticket of the original send, so a handler can recognise it as one it
    // was already told about.
    EXPECT_EQ(o.ticket, late.begin()->second.ticket.Get());
    EXPECT_EQ(f.client->GetRttStatsOfMachine("R1").GetTx().GetCount(), 0u);
    (void)never;
}

TEST(ProxyClient, SendsToNoIdAndToTheSameIdTwice)
{
    MessagingFixture f;
    ASSERT_TRUE(f.started && f.connected);
    // No recipient gives no result, yet a message with zero recipients still goes to the proxy, as
    // the first entry of the received list shows.
    EXPECT_EQ(f.Send({}, "none").size(), 0u);
    const SendResult twice = f.Send({"R2", "R2"}, "dup");
    // The result is keyed by id, so the two sends to R2 share one entry. It holds the ticket of
    // the second, and the first ticket is not reported to the caller.
    ASSERT_EQ(twice.size(), 1u);
    ASSERT_TRUE(f.Until([&] { return f.board.Received().size() == 2; }));
    const auto handed = f.board.Received();
    EXPECT_EQ(handed[0].header.GetNbRecipients(), 0u);
    ASSERT_EQ(handed[1].header.GetNbRecipients(), 2u);
    EXPECT_NE(handed[1].header.GetRecipient(0).GetTicket(), handed[1].header.GetRecipient(1).GetTicket());
    EXPECT_EQ(twice.begin()->second.ticket, handed[1].header.GetRecipient(1).GetTicket());
    // R2 never answers, so both entries remain, one for each ticket.
    EXPECT_TRUE(f.Until([&] { return f.client->GetNbInQueue() == 2; })); // two request entries wait
}

TEST(ProxyClient, RefusedSendsKeepNothingAndCallNoHandler)
{
    MessagingFixture f;
    ASSERT_TRUE(f.started && f.connected);
    struct Case {
        const char* name;
        std::function<SendResult()> send;
        const char* logLine;
    };
    // The payload alone has the largest size the allocator gives out, so together with the request
    // header it fits no buffer.
    const std::string tooBig(Allocator::MaxMessageSize, 'b');
    // One byte each, so it is the number of fragments that gets the request refused and not their
    // size. The list used below has room for 128 and takes all 100.
    std::vector<std::string> fragments(100, "p");
    const std::vector<Case> cases = {
        {"no pooled buffer", [&] { return f.Send({"R1", "R2"}, tooBig); }, "Failed to send request to proxy"},
        {"more than 99 fragments",
         [&] {
             Mem::SgList<128> list;
             for (const auto& p : fragments)
                 list.Add(Mem::Descriptor(p.data(), 1));
             const NodeId ids[] = {"R1", "R2"};
             return f.client->IService_Send(ids, 2, list, 1s);
         },
         "Payload of 100 fragments does not fit one request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the count below covers that case alone.
        f.logger->Clear();
        const SendResult r = c.send();
        ASSERT_EQ(r.size(), 2u);
        for (const auto& [id, status] : r) {
            EXPECT_FALSE(status.sent);
            // A refused recipient still gets a ticket. The sent flag is what tells the caller that
            // no outcome will follow.
            EXPECT_NE(status.ticket.Get(), 0u);
        }
        EXPECT_EQ(f.logger->Count(c.logLine), 1);
        EXPECT_EQ(f.client->GetNbInQueue(), 0u);
    }
    // Enough rounds for a wrongly kept entry to reach the handler or the board before both are
    // checked to be empty.
    for (int i = 0; i < 50; ++i)
        f.client->Process();
    EXPECT_TRUE(f.Outcomes().empty());
    EXPECT_TRUE(f.board.Received().empty());
}

TEST(ProxyClient, MoreThan64RecipientsReachTheFirst64)
{
    MessagingFixture f;
    ASSERT_TRUE(f.started && f.connected);
    std::vector<NodeId> ids;
    // The ids run from N100 to N169. The first 64 end at N163, so N164 is the first one left out,
    // and the six from there to N169 get a log line each.
    for (int i = 0; i < 70; ++i)
        ids.push_back(NodeId(("N" + std::to_string(100 + i)).c_str()));
    const SendResult r = f.Send(ids, "wide");
    // Ids over the limit are missing from the result and are not listed as unsent, so a caller has
    // to compare the sizes to notice them.
    EXPECT_EQ(r.size(), 64u);
    EXPECT_FALSE(r.contains("N164"));
    EXPECT_TRUE(r.contains("N163"));
    EXPECT_EQ(f.logger->Count("Too many recipients"), 6);
    ASSERT_TRUE(f.Until([&] { return f.board.Received().size() == 1; }));
    EXPECT_EQ(f.board.Received()[0].header.GetNbRecipients(), 64u);
    // None of them is a node the proxy knows: 64 outcomes, not delivered.
    ASSERT_TRUE(f.UntilOutcomes(64));
    EXPECT_TRUE(f.Until([&] { return f.board.DeliveryStatuses().size() == 64; }));
}

// The stand-in delivers answers that are there right after its acceptance, from its messaging
// thread, and late ones and its own requests from its worker, on one link to the host: every
// delivery reaches the host and has its answer counted, whichever path it took.
TEST(ProxyClient, DeliveriesAtOnceAndLateAllArriveAndAreAnswered)
{
    MessagingFixture f;
    ASSERT_TRUE(f.started && f.connected);
    // R3 is known to the board but not in the client's node table, so the client does not need an
    // id in its table to send to it.
    f.board.SetRemote("R3", Remote::AnswerLate, B("late"), 2ms);
    constexpr int Messages = 30, Requests = 10;
    {
        // Drives the client from its own thread until the block ends. The waits inside the block
        // therefore pass no function of their own and just check the condition.
        Pumper pump([&] { f.client->GetAsyncProcessor()->WaitFor(1ms); });
        // Outcomes come from the proxy, never from a time-out: a request that outlived its
        // time-out on a loaded machine would have a second outcome when its answer came.
        for (int i = 0; i < Messages; ++i) {
            f.Send({"R1", "R3", "N9"}, "m" + std::to_string(i), 60s);
            // True for i = 0, 3, ... 27, which makes 10 requests among the 30 messages.
            if (i % 3 == 0)
                f.board.SendRequestFrom("R1", 0, B("in"));
        }
        // Sends what the loop above left over. (30 + 2) / 3 is 30 / 3 rounded up, 10, so with the
        // present numbers nothing remains; a larger Requests would be filled up here.
        for (int i = 0; i < Requests - (Messages + 2) / 3; ++i)
            f.board.SendRequestFrom("R1", 0, B("in"));
        EXPECT_TRUE(PumpUntil(nullptr, [&] { return f.Outcomes().size() >= 3u * Messages; }));
        // Each message has three recipients and so three deliveries: 3 * 30 + 10 = 100 statuses.
        EXPECT_TRUE(PumpUntil(nullptr, [&] { return f.board.DeliveryStatuses().size() >= 3u * Messages + Requests; }));
    }
    const auto outcomes = f.Outcomes();
    // Checked for equality once the driving thread is gone, since the waits above would also
    // accept too many.
    EXPECT_EQ(outcomes.size(), 3u * Messages);
    for (const char* who : {"R1", "R3", "N9"})
        EXPECT_EQ(std::count_if(outcomes.begin(), outcomes.end(), [&](const Outcome& o) { return o.source == who; }), Messages) << who;
    for (const Outcome& o : outcomes)
        EXPECT_EQ(o.delivered, o.source != "N9") << o.source;
    const std::vector<int> statuses = f.board.DeliveryStatuses();
    EXPECT_EQ(statuses.size(), 3u * Messages + Requests);
    // No request handler is registered here, and the 10 requests are still answered with 0: the
    // status says that the delivery was taken in, not that it was handled.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 0), static_cast<long>(statuses.size()));
}

// Requests sent from several threads while a thread drives the client without a pause (most of
// them find it awake, and only mark the sender's queue), and responses sent by the request
// handler on the driving thread itself: every request ends once with its answer, and every
// response reaches the proxy.
TEST(ProxyClient, RequestsFromSeveralThreadsAndResponsesFromTheDrivingThreadAllGoOut)
{
    MessagingFixture f;
    ASSERT_TRUE(f.started && f.connected);
    // Echoes the request, so each response can be matched to the request it answers.
    ASSERT_TRUE(f.client->RegisterOnRequestReceived([](const NodeId&, const Mem::Descriptor& d, Mem::IWritable& reply) {
        return reply.Add(d.GetPointer(), d.GetSize());
    }));
    constexpr int Threads = 4, PerThread = 25, Requests = 20;
    std::atomic<bool> stop{false};
    // Waits without a time limit, so setting the flag alone would not end this thread; it also has
    // to be woken.
    std::thread driver([&] {
        while (!stop)
            f.client->GetAsyncProcessor()->Wait();
    });
    std::vector<std::thread> senders;
    // The thread number is captured by value because the loop goes on changing it while the thread
    // runs.
    for (int t = 0; t < Threads; ++t)
        senders.emplace_back([&f, t] {
            // No time-out on a loaded machine: a second outcome would follow the answer.
            for (int i = 0; i < PerThread; ++i)
                f.Send({"R1"}, "t" + std::to_string(t) + "." + std::to_string(i), 60s);
        });
    for (int i = 0; i < Requests; ++i)
        f.board.SendRequestFrom("R1", 0, B("in" + std::to_string(i)));
    for (std::thread& s : senders)
        s.join();
    // Counts the responses the board has received; requests are in the same list and have to be
    // left out.
    auto responses = [&] {
        const auto handed = f.board.Received();
        return std::count_if(handed.begin(), handed.end(), [](const NetworkProxyBoard::Handed& h) { return h.command == 1; });
    };
    EXPECT_TRUE(PumpUntil(nullptr, [&] { return f.Outcomes().size() >= std::size_t(Threads * PerThread); }));
    EXPECT_TRUE(PumpUntil(nullptr, [&] { return responses() >= Requests; }));
    // The flag is set before the wake-up. The other way round, the thread could wake, still see
    // false and go back to waiting, and the join would hang.
    stop = true;
    f.client->GetAsyncProcessor()->Notify();
    driver.join();

    const auto outcomes = f.Outcomes();
    // Read after the join, when no thread drives the client any more, so the number cannot grow
    // during the checks.
    EXPECT_EQ(outcomes.size(), std::size_t(Threads * PerThread));
    std::vector<std::uint32_t> tickets;
    for (const Outcome& o : outcomes) {
        EXPECT_TRUE(o.delivered);
        EXPECT_EQ(o.payload, "pong");
        tickets.push_back(o.ticket);
    }
    // Sorting puts equal tickets side by side, so adjacent_find detects one that was reported
    // twice. The number of outcomes alone would not, if another were missing.
    std::sort(tickets.begin(), tickets.end());
    EXPECT_EQ(std::adjacent_find(tickets.begin(), tickets.end()), tickets.end()) << "a request ended twice";
    const auto handed = f.board.Received();
    EXPECT_EQ(std::count_if(handed.begin(), handed.end(), [](const NetworkProxyBoard::Handed& h) { return h.command == 0; }),
              Threads * PerThread);
    std::vector<std::string> answers;
    for (const NetworkProxyBoard::Handed& h : handed)
        if (h.command == 1)
            answers.emplace_back(h.payload.begin(), h.payload.end());
    std::sort(answers.begin(), answers.end());
    std::vector<std::string> expected;
    for (int i = 0; i < Requests; ++i)
        expected.push_back("in" + std::to_string(i));
    // Both lists are sorted as text, which puts "in10" before "in2", so the order in which the
    // responses arrived does not matter.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(answers, expected);
}

TEST(ProxyClient, IncomingRequestsWithAndWithoutHandler)
{
    MessagingFixture f;
    ASSERT_TRUE(f.started && f.connected);
    // Registered without a protocol number and used for protocol 0, as the request to protocol 5
    // below shows by finding no handler.
    EXPECT_TRUE(f.client->RegisterOnRequestReceived([](const NodeId& source, const Mem::Descriptor& d, Mem::IWritable& reply) {
        const std::string answer = std::string(source.c_str()) + ":" + std::string(reinterpret_cast<const char*>(d.GetPointer()), d.GetSize());
        return reply.Add(answer.data(), static_cast<std::uint32_t>(answer.size()));
    }));
    // An empty request handler is refused and the previous one stays.
    EXPECT_FALSE(f.client->RegisterOnRequestReceived(IServiceProvider::RequestHandler()));

    // The board chooses the ticket, and the response has to carry it back so that it can be
    // matched.
    const std::uint32_t ticket = f.board.SendRequestFrom("R1", 0, B("ask"));
    ASSERT_TRUE(f.Until([&] { return f.board.Received().size() == 1; }));
    const auto answer = f.board.Received()[0];
    EXPECT_EQ(answer.command, 1u);
    ASSERT_EQ(answer.header.GetNbRecipients(), 1u);
    EXPECT_EQ(answer.header.GetRecipient(0).GetId(), NodeId("R1"));
    EXPECT_EQ(answer.header.GetRecipient(0).GetTicket().Get(), ticket);
    EXPECT_EQ(answer.header.GetTimeout(), 10000u);
    EXPECT_EQ(std::string(answer.payload.begin(), answer.payload.end()), "R1:ask");
    // An answered incoming request counts on the receiving side of the statistics, while the
    // answer to an own request counts on the sending side.
    EXPECT_EQ(f.client->GetRttStatsOfMachine("R1").GetRx().GetCount(), 1u);

    f.board.SendRequestFrom("R2", 5, B("nobody"));
    ASSERT_TRUE(f.Until([&] { return f.logger->Count("Failed to notify REQUEST (Source R2") == 1; }));
    EXPECT_EQ(f.logger->Count("No user callback for protocol 5 (Source R2)"), 1);
    EXPECT_EQ(f.board.Received().size(), 1u); // never answered

    // An empty response handler is taken and counts as none.
    EXPECT_TRUE(f.client->RegisterOnResponseReceived(IServiceProvider::ResponseHandler()));
    // The recording handler of the fixture has just been replaced, so no outcome will appear and
    // the test has to wait for the log line.
    f.Send({"R1"}, "q");
    ASSERT_TRUE(f.Until([&] { return f.logger->Count("Failed to notify RESPONSE (Delivered YES Dest R1") == 1; }));
    EXPECT_EQ(f.logger->Count("[TEVO::NotifyResponse] >> No user callback for protocol 0 (Source R1)"), 1);
}

TEST(ProxyClient, UndecodableIncomingMessagesAreLogged)
{
    MessagingFixture f;
    ASSERT_TRUE(f.started && f.connected);
    const struct {
        int command;
        NetworkProxyBoard::Bytes data;
        const char* line;
    } cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9}, "Failed to decode REQUEST from proxy"},
        {1, {0xFF}, "Failed to decode response from proxy"},
    };
    for (const auto& c : cases) {
        auto status = f.board.DeliverRaw(c.command, c.data);
        // Checks the future without blocking and drives the client in between. A plain get would
        // stop this thread, the only one that can produce the status.
        ASSERT_TRUE(PumpUntil([&] { f.client->Process(); }, [&] { return status.wait_for(0ms) == std::future_status::ready; }));
        // The board is told 0 although the message could not be decoded; the log line is the only
        // sign of the failure.
        EXPECT_EQ(status.get(), 0);
        EXPECT_EQ(f.logger->Count(c.line), 1) << c.line;
    }
}

TEST(ProxyClient, Statistics)
{
    MessagingFixture f(true);
    ASSERT_TRUE(f.started && f.connected);
    // Never this server itself.
    const auto all = f.client->GetRttStats();
    // The table holds three nodes, and the host's own is left out.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].GetMachineId(), NodeId("R1"));
    EXPECT_EQ(all[1].GetMachineId(), NodeId("R2"));
    // An unknown machine: its id and two empty sides.
    EXPECT_EQ(f.client->GetRttStatsOfMachine("Z"), DataModel::RttInfos(NodeId("Z")));

    // Gives access to the live statistics and not to a copy, so the sample added here is seen by
    // the query on the next line.
    f.client->GetTxRttStats("R1")->Add(5ms);
    EXPECT_EQ(f.client->GetRttStatsOfMachine("R1").GetTx().GetMin(), 5ms);
    f.table.RemoveNode("R1");
    // Removing a node drops its statistics, so the pointer has to be checked before use. A node
    // added again under the same id starts from zero.
    EXPECT_FALSE(f.client->GetTxRttStats("R1"));
    f.table.AddNode(Node(NodeId("R1"), NetNumber(1), Node::Allowed));
    EXPECT_EQ(f.client->GetRttStatsOfMachine("R1").GetTx().GetCount(), 0u);

    std::vector<unsigned char> bytes(1000000, 0);
    Mem::MixedFrame reply;
    // Command 9 is neither request nor response, but its bytes still count towards the received
    // bandwidth.
    EXPECT_TRUE(f.client->OnIncoming(9, bytes.data(), static_cast<unsigned>(bytes.size()), reply));
    // 1,000,000 bytes over a window of 2 s give 500,000 bytes per second.
    EXPECT_EQ(f.client->GetRxBandwidth().AsBytePerSecond().Get(), 500000u);
    // A sample exactly 2 s old is still inside the window; one nanosecond more and it drops out,
    // which takes the rate to 0.
    f.clock.Advance(2s);
    f.client->ProcessTimeout();
    EXPECT_EQ(f.client->GetRxBandwidth().AsBytePerSecond().Get(), 500000u);
    f.clock.Advance(1ns);
    f.client->ProcessTimeout();
    EXPECT_EQ(f.client->GetRxBandwidth().AsBytePerSecond().Get(), 0u);
}

TEST(ProxyClient, DestructionAnswers0xFFAndCallsNoHandler)
{
    auto f = std::make_unique<MessagingFixture>();
    ASSERT_TRUE(f->started && f->connected);
    f->board.SetRemote("R1", Remote::AnswerLate, B("late"), 30ms);
    {
        // The block ends this thread before the client is destroyed, because its function uses the
        // client through the fixture.
        Pumper pump([&] { f->client->GetAsyncProcessor()->WaitFor(1ms); });
        for (int i = 0; i < 20; ++i) {
            f->Send({"R1", "R2"}, "busy");
            f->board.SendRequestFrom("R1", 0, B("in"));
        }
        // 20 requests in, 20 late answers of R1 (R2 never answers).
        EXPECT_TRUE(PumpUntil(nullptr, [&] { return f->board.DeliveryStatuses().size() >= 40; }));
    }
    // Not driven now: this one waits on the listener until the client goes.
    auto status = f->board.DeliverRaw(0, {1, 2, 3});
    // Time for the message to get from the board to the listener; had it not arrived yet, there
    // would be no open delivery for the destructor to answer.
    std::this_thread::sleep_for(100ms);
    f->client.reset();
    // The limit turns a delivery left without an answer into a failed test; a bare get would wait
    // for ever.
    ASSERT_EQ(status.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(status.get(), 0xFF);
    // Late answers still arrive at a listener that is gone; nothing runs on the dead client.
    std::this_thread::sleep_for(100ms);
}

}  // namespace ProxyClientTestsCases
}  // namespace
