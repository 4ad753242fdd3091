// The messaging client's costs with the stand-in network proxy on loopback:
// what a sender pays for a request (beside memcpy of the payload), a request
// and response round trip (beside the raw floor of the same exchange: the
// same bytes on the proxy's two links, with raw sockets; the two measured in
// turns), and one-way requests per second.
#include <QRV/Tevo/Discovery/Engine.h>
#include <QRV/Tevo/Messaging/ProxyClient.h>
#include <QrvBench/InterleavedPairs.h>
#include <QrvBench/ThreadPlacement.h>
#include <Sim/PeerBoards/NetworkProxyBoard.h>

#include <benchmark/benchmark.h>

#include "../../Sockets/Bench/RawTcp.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace QRV::Tevo;
using namespace QRV::Tevo::Messaging;
using namespace std::chrono_literals;
namespace Mem = QRV::Generic::Memory;
using Sim::PeerBoards::NetworkProxyBoard;

namespace {

struct Table : Discovery::IEngineImpl {
    void Process() override {}
};

std::string Loopback(int port) { return "tcp://127.0.0.1:" + std::to_string(port); }

// A client connected to the stand-in and driven by a thread of its own, as
// the engine's message thread drives it. The stand-in's threads run on the peer's
// core, the driving thread on the caller's, as the two command round trips of the
// baseline put their server and their caller. Every thread of the rig runs at
// the lowest real-time priority, as the floor's do (QrvBench::RealTimePriority).
struct Rig {
    Rig()
    {
        QrvBench::RealTimePriority realTime;
        QrvBench::ThreadPlacement placement;
        placement.PeerSide();
        for (const char* id : {"host", "R1", "R2"})
            table.AddNode(Node(NodeId(id), NetNumber(1), Node::Allowed));
        table.SetMyNodeId("host");
        board.SetRemote("R1", NetworkProxyBoard::Remote::Answer, {'o', 'k'});
        board.SetRemote("R2", NetworkProxyBoard::Remote::NeverAnswer);
        board.SetRecording(false);
        board.Start(NetworkProxyBoard::Loopback());
        placement.CallerSide();
        client = std::make_unique<ProxyClient>(&table);
        const int port = client->Listen("tcp://127.0.0.1:0");
        board.SetHostMessagingEndpoint(Loopback(port).c_str());
        client->Connect(Loopback(board.MessagingPort()).c_str());
        client->RegisterOnResponseReceived([this](bool, const NodeId&, Ticket, const Mem::Descriptor&) {
            {
                std::lock_guard lock(mutex);
                ++responses;
            }
            // Woken after the lock is let go: a waiter woken under it would sleep again on it.
            changed.notify_all();
        });
        driver = std::thread([this] {
            while (!stop)
                client->GetAsyncProcessor()->Wait();
        });
    }
    ~Rig()
    {
        stop = true;
        client->GetAsyncProcessor()->Notify();
        driver.join();
    }
    void WaitResponses(std::uint64_t n)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 10s, [&] { return responses >= n; });
    }

    Table table;
    NetworkProxyBoard board;
    std::unique_ptr<ProxyClient> client;
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t responses = 0;
    std::atomic<bool> stop{false};
    std::thread driver;
};

Rig& GetRig()
{
    static Rig rig;
    return rig;
}

void BM_SendCallerCost(benchmark::State& state)
{
    Rig& rig = GetRig();
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x5A);
    Mem::SgList<1> payload;
    payload.Add(Mem::Descriptor(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    const NodeId to = "R2";
    // Between two drains, no more than the pools hold at once.
    const std::uint64_t batch = state.range(0) > 4096 ? 2 : 16;
    std::uint64_t sent = 0, accepted = 0, refused = 0;
    const std::size_t base = rig.board.ReceivedCount();
    for (auto _ : state) {
        const SendResult r = rig.client->IEndpoint_Send(ProtocolId(0), &to, 1, payload, 0ns);
        if (r.size() == 1 && r.begin()->second.sent)
            ++accepted;
        else
            ++refused;
        if (++sent % batch == 0) {
            // Let the driving thread hand what is queued to the proxy.
            state.PauseTiming();
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (rig.board.ReceivedCount() < base + accepted && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(20us);
            state.ResumeTiming();
        }
    }
    state.counters["refused"] = static_cast<double>(refused);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SendCallerCost)->Arg(1024)->Arg(65536);

// The caller's own work alone: a client that nobody drives and that is not
// connected; between batches its queue is emptied (the writes fail at once).
void BM_SendCallerCostUndriven(benchmark::State& state)
{
    Table table;
    ProxyClient client(&table);
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x5A);
    Mem::SgList<1> payload;
    payload.Add(Mem::Descriptor(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    const NodeId to = "R2";
    const std::uint64_t batch = state.range(0) > 4096 ? 2 : 16;
    std::uint64_t sent = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(client.IEndpoint_Send(ProtocolId(0), &to, 1, payload, 0ns));
        if (++sent % batch == 0) {
            state.PauseTiming();
            client.Process();
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SendCallerCostUndriven)->Arg(1024)->Arg(65536);

void BM_MemcpyBaseline(benchmark::State& state)
{
    const std::vector<std::uint8_t> from(static_cast<std::size_t>(state.range(0)), 0x5A);
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MemcpyBaseline)->Arg(1024)->Arg(65536);

void BM_RoundTripThroughProxy(benchmark::State& state)
{
    QrvBench::RealTimePriority realTime;
    QrvBench::ThreadPlacement placement;
    Rig& rig = GetRig();
    placement.CallerSide();
    const std::string text(64, 'r');
    Mem::SgList<1> payload;
    payload.Add(Mem::Descriptor(text.data(), static_cast<std::uint32_t>(text.size())));
    const NodeId to = "R1";
    std::uint64_t expected;
    {
        std::lock_guard lock(rig.mutex);
        expected = rig.responses;
    }
    for (auto _ : state) {
        rig.client->IEndpoint_Send(ProtocolId(0), &to, 1, payload, 5s);
        rig.WaitResponses(++expected);
    }
    state.counters["real_time_priority"] = realTime.Raised() ? 1 : 0;
}

// The least the round trip through the proxy can cost: its exchange, byte
// for byte as the client and the stand-in frame it, on two raw TCP links,
// with no sender queue, framing or threads of ours. The caller (the host)
// sends its request on the first link; the proxy's one thread reads it,
// answers its acceptance on that link and at once, without waiting, delivers
// the response on the second link (as the stand-in overlaps its two links);
// the caller reads both and answers the delivery, which the proxy takes with
// the next request (the stand-in takes those answers later too).
void BM_RawFloorOfTheProxyExchange(benchmark::State& state)
{
    // The frames of one round trip through the stand-in (64 bytes of payload).
    constexpr std::size_t Request = 156, Acceptance = 15, Delivery = 67, Answer = 15;
    QrvBench::RealTimePriority realTime;
    QrvBench::ThreadPlacement placement;
    LinkBench::TcpPair requests, deliveries;
    placement.PeerSide();
    std::thread proxy([&] {
        char in[Request], answers[64 * Answer];
        const char acceptance[Acceptance] = {}, delivery[Delivery] = {};
        while (LinkBench::ReadAll(requests.b, in, sizeof in)) {
            send(requests.b, acceptance, sizeof acceptance, MSG_NOSIGNAL);
            send(deliveries.a, delivery, sizeof delivery, MSG_NOSIGNAL);
            // The host's answers to the deliveries so far, without waiting.
            while (recv(deliveries.a, answers, sizeof answers, MSG_DONTWAIT) > 0) {
            }
        }
    });
    placement.CallerSide();
    const char request[Request] = {}, answer[Answer] = {};
    char acceptance[Acceptance], delivery[Delivery];
    for (auto _ : state) {
        send(requests.a, request, sizeof request, MSG_NOSIGNAL);
        // The acceptance comes first, the delivery right after it: read in that order.
        if (!LinkBench::ReadAll(requests.a, acceptance, sizeof acceptance) ||
            !LinkBench::ReadAll(deliveries.b, delivery, sizeof delivery)) {
            state.SkipWithError("the raw exchange stopped");
            break;
        }
        send(deliveries.b, answer, sizeof answer, MSG_NOSIGNAL);
    }
    shutdown(requests.a, SHUT_WR);
    proxy.join();
    state.counters["real_time_priority"] = realTime.Raised() ? 1 : 0;
}
// In turns with its floor, on the same two cores and at the same real-time
// priority: the table's ratio is the median of the pairs' ratios.
[[maybe_unused]] const bool roundTripPairs = QrvBench::RegisterInterleaved(
    "BM_RoundTripThroughProxy", BM_RoundTripThroughProxy, "BM_RawFloorOfTheProxyExchange",
    BM_RawFloorOfTheProxyExchange, [](benchmark::internal::Benchmark* b) { b->UseRealTime(); });

void BM_OneWayMessages(benchmark::State& state)
{
    Rig& rig = GetRig();
    const std::vector<std::uint8_t> bytes(1024, 0x11);
    Mem::SgList<1> payload;
    payload.Add(Mem::Descriptor(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    const NodeId to = "R2";
    // At most this many requests between the caller and the proxy, so that
    // the message pools are never the limit.
    constexpr std::size_t Window = 16;
    constexpr int Batch = 256;
    std::int64_t delivered = 0;
    for (auto _ : state) {
        const std::size_t before = rig.board.ReceivedCount();
        std::size_t accepted = 0;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (int i = 0; i < Batch && std::chrono::steady_clock::now() < deadline;) {
            if (accepted - (rig.board.ReceivedCount() - before) >= Window) {
                std::this_thread::yield();
                continue;
            }
            const SendResult r = rig.client->IEndpoint_Send(ProtocolId(0), &to, 1, payload, 0ns);
            if (r.size() == 1 && r.begin()->second.sent) {
                ++accepted;
                ++i;
            }
        }
        while (rig.board.ReceivedCount() < before + accepted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        delivered += static_cast<std::int64_t>(accepted);
    }
    state.SetItemsProcessed(delivered);
}
BENCHMARK(BM_OneWayMessages)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
