// Socket library and board links beside raw sockets on loopback.
#include <QRV/Communication/FileXfer.h>
#include <QRV/Communication/UdpDataExchange.h>
#include <QRV/SockApi/Cmd.h>
#include <QRV/SockApi/Tcp.h>
#include <Sim/PeerBoards/CommandBoard.h>
#include <Sim/PeerBoards/EvilPeer.h>
#include <Sim/PeerBoards/FileServerBoard.h>
#include <QrvBench/InterleavedPairs.h>
#include <QrvBench/ThreadPlacement.h>

#include "RawTcp.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace Mem = QRV::Generic::Memory;

namespace {

using LinkBench::ReadAll;
using LinkBench::TcpPair;

constexpr std::size_t MessageSize = 64 * 1024;

// One thread sends while another drains the far end, so once the socket buffers are full the
// sender can go no faster than the reader takes messages out.
void BM_FramedTcp(benchmark::State& state)
{
    TcpPair pair;
    std::vector<char> payload(MessageSize, 'x'), in(MessageSize);
    Mem::SgList<1> list;
    list.Add(Mem::Descriptor(payload.data(), MessageSize));
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            // The time limit is set anew for every message, so no read starts with what an earlier
            // one left over.
            auto t = std::chrono::nanoseconds(100ms);
            if (QRV::SockApi::TcpCommon::_ReadMsg(pair.b, in.data(), MessageSize, t, nullptr) < 0)
                break;
        }
    });
    for (auto _ : state)
        QRV::SockApi::TcpCommon::SendMsg(pair.a, list, nullptr);
    // The flag alone cannot wake a reader blocked on the socket; shutting down the sending side
    // ends the stream. The join has to come before the pair and the buffers the reader uses go out
    // of scope.
    stop = true;
    shutdown(pair.a, SHUT_WR);
    reader.join();
    // Counts payload only, as the raw baseline does, so the two rates can be compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MessageSize));
}
// Part of the work runs on the reader thread, so the rate is taken from wall time and not from the
// calling thread's CPU time.
BENCHMARK(BM_FramedTcp)->UseRealTime();

void BM_RawTcp(benchmark::State& state)
{
    TcpPair pair;
    // Each raw message is 65542 bytes on the wire, though only 65536 of them count towards the
    // rate below.
    std::vector<char> payload(MessageSize + 6, 'x'), in(MessageSize + 6);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        // ReadAll gives false at the end of the stream, so the shutdown below ends this loop even
        // if the flag is seen late.
        while (!stop && ReadAll(pair.b, in.data(), in.size())) {}
    });
    for (auto _ : state)
        send(pair.a, payload.data(), payload.size(), MSG_NOSIGNAL);
    stop = true;
    shutdown(pair.a, SHUT_WR);
    reader.join();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MessageSize));
}
BENCHMARK(BM_RawTcp)->UseRealTime();

// The command client and its raw baseline put their two threads alike: the caller on one core,
// the server (the stand-in, the raw echo) on another, every thread of the exchange at the
// lowest real-time priority (QrvBench::RealTimePriority).
void BM_CmdClientRoundTrip(benchmark::State& state)
{
    QrvBench::RealTimePriority realTime;
    QrvBench::ThreadPlacement placement;
    // On Linux a new thread inherits the priority and cores of the thread that creates it. The
    // order therefore matters: raise the priority, take the server's side, start the board, and
    // only then move to the caller's side and create the client.
    placement.PeerSide();
    Sim::PeerBoards::CommandBoard board;
    // Command 1 echoes its data, so the 8 bytes sent below come back in the reply.
    board.Register(1, [](const unsigned char* d, unsigned n, Mem::IWritable& reply) { return reply.Add(d, n); });
    const int port = board.Start();
    placement.CallerSide();
    QRV::SockApi::CmdClient client;
    client.Connect(QRV::SockApi::make_endpoint("tcp", "127.0.0.1", port));
    const std::uint64_t word = 42;
    Mem::SgList<1> data;
    data.Add(Mem::Descriptor(&word, 8));
    for (auto _ : state) {
        auto reply = client.SendSynchronous(1, data, 1s);
        benchmark::DoNotOptimize(reply);
    }
    // Shows in the results whether the priority was really raised; figures from runs that differ
    // here are not comparable.
    state.counters["real_time_priority"] = realTime.Raised() ? 1 : 0;
}

// The bytes the command client's round trip moves: a request frame of 8 data bytes is 22 bytes
// (start byte, size, command id, ticket, data, end byte), its reply 23 (a status byte more).
constexpr std::size_t CommandRequestFrame = 22, CommandReplyFrame = 23;

// Bounces frames of the command client's sizes between two bare sockets. One exchange is in flight
// at a time, so the time per iteration is one full round trip.
void BM_RawPingPong(benchmark::State& state)
{
    QrvBench::RealTimePriority realTime;
    QrvBench::ThreadPlacement placement;
    TcpPair pair;
    placement.PeerSide();
    std::thread echo([&] {
        // Sized for the longer reply: 22 bytes are read into it and 23 sent back, the last one
        // staying zero.
        char buffer[CommandReplyFrame] = {};
        while (ReadAll(pair.b, buffer, CommandRequestFrame))
            send(pair.b, buffer, CommandReplyFrame, MSG_NOSIGNAL);
    });
    placement.CallerSide();
    char out[CommandRequestFrame] = {}, in[CommandReplyFrame];
    for (auto _ : state) {
        send(pair.a, out, sizeof out, MSG_NOSIGNAL);
        // Waits for the whole reply before the next request; a shorter read would leave bytes
        // behind for the following round.
        ReadAll(pair.a, in, sizeof in);
    }
    // The end of the stream makes the echo's ReadAll fail and its loop end; without it the join
    // would wait forever.
    shutdown(pair.a, SHUT_WR);
    echo.join();
    state.counters["real_time_priority"] = realTime.Raised() ? 1 : 0;
}
// In turns with its baseline: the table's ratio is the median of the pairs' ratios. A round
// trip here is a few tens of microseconds whose cost moves by a tenth from one half second to
// the next, with the machine's load and its host's placement of the cores: 25 short pairs
// rather than 9 long ones, so that the median stays within a few hundredths from run to run.
constexpr int CommandPairs = 25;
constexpr double CommandPairSeconds = 0.15;
// The initialiser does the work: it registers both benchmarks before main runs, which is why
// neither has a BENCHMARK line. The variable itself is not read.
[[maybe_unused]] const bool commandPairs = QrvBench::RegisterInterleaved(
    "BM_CmdClientRoundTrip", BM_CmdClientRoundTrip, "BM_RawPingPong", BM_RawPingPong,
    [](benchmark::internal::Benchmark* b) { b->UseRealTime()->MinTime(CommandPairSeconds); }, CommandPairs);

constexpr unsigned FileSize = 64u * 1024 * 1024;

void BM_FileExchangeWrite64MiB(benchmark::State& state)
{
    using namespace QRV::Communication::FileXfer;
    Sim::PeerBoards::FileServerBoard board;
    FileExchange client(1000);
    client.Connect("tcp://127.0.0.1:" + std::to_string(board.Port()));
    std::vector<unsigned char> file(FileSize, 0x5A);
    // The board's storage for the file is in place before the timing, as the raw reader's
    // buffer is: it keeps two (the file and the upload that replaces it at the close).
    for (int warm = 0; warm < 2; ++warm) {
        // These rounds use the same file number and size as the timed ones.
        client.Open(1, WriteAccess, Synchronous);
        client.Write(file.data(), FileSize, 0);
        client.Close();
    }
    for (auto _ : state) {
        // Opening and closing are timed too, since the upload replaces the stored file only at the
        // close.
        client.Open(1, WriteAccess, Synchronous);
        // SkipWithError does not leave the loop body, so the file is still closed before the
        // benchmark ends.
        if (client.Write(file.data(), FileSize, 0) != Success)
            state.SkipWithError("write failed");
        client.Close();
    }
    // The iteration count is widened before the multiplication; three rounds make 201326592 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * FileSize);
}
// The count is fixed at three, so the library does not repeat these long transfers while it looks
// for a suitable number.
BENCHMARK(BM_FileExchangeWrite64MiB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FileExchangeRead64MiB(benchmark::State& state)
{
    using namespace QRV::Communication::FileXfer;
    Sim::PeerBoards::FileServerBoard board;
    // The file has to be on the board before the client opens it for reading.
    board.Put(2, std::vector<unsigned char>(FileSize, 0xA5));
    FileExchange client(1000);
    client.Connect("tcp://127.0.0.1:" + std::to_string(board.Port()));
    // Creating the vector zero-fills it, so its memory is already mapped when the timing starts.
    std::vector<unsigned char> file(FileSize);
    for (auto _ : state) {
        client.Open(2, ReadAccess, Synchronous);
        if (client.Read(file.data(), FileSize, 0) != Success)
            state.SkipWithError("read failed");
        client.Close();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * FileSize);
}
BENCHMARK(BM_FileExchangeRead64MiB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawTcp64MiB(benchmark::State& state)
{
    TcpPair pair;
    std::vector<char> file(FileSize, 0x5A), in(FileSize);
    for (auto _ : state) {
        // The reader is started and joined within each iteration, so the time runs until the last
        // byte has arrived and not just until the kernel has accepted it. Starting the thread is
        // counted as well, a small cost beside 64 MiB.
        std::thread reader([&] { ReadAll(pair.b, in.data(), FileSize); });
        std::size_t done = 0;
        while (done < FileSize) {
            // One send may take only part of the data, so the loop goes on from the bytes already
            // accepted.
            const ssize_t n = send(pair.a, file.data() + done, FileSize - done, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        reader.join();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * FileSize);
}
BENCHMARK(BM_RawTcp64MiB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr unsigned UdpMessage = 262143;

void BM_UdpDataExchange262143(benchmark::State& state)
{
    using namespace QRV::Communication::UdpExchange;
    // Port 0 lets the system pick a free port, so the receiver must exist before the sender can be
    // given its number.
    UdpDataExchange receiver(Receiver, "127.0.0.1", 0);
    UdpDataExchange sender(Sender, "127.0.0.1", receiver.GetLocalPort());
    std::mutex m;
    std::condition_variable cv;
    unsigned delivered = 0;
    receiver.RegisterCallback(1, [&](unsigned char*, unsigned, void*, unsigned) {
        std::lock_guard lock(m);
        ++delivered;
        cv.notify_all();
    });
    std::vector<char> payload(UdpMessage, 1);
    unsigned lost = 0;
    for (auto _ : state) {
        std::unique_lock lock(m);
        // The count is taken before sending because the message may arrive before the wait begins.
        // If it was 7 and the callback makes it 8 during Send, the wait returns at once. The lock
        // is released over Send so that the callback can take it.
        const unsigned before = delivered;
        lock.unlock();
        sender.Send(1, payload.data(), UdpMessage);
        lock.lock();
        // UDP may drop data, so a message not delivered within 200 ms counts as lost and the run
        // goes on.
        if (!cv.wait_for(lock, 200ms, [&] { return delivered > before; }))
            ++lost;
    }
    // The byte rate below includes lost messages, so it should be read together with this counter.
    state.counters["lost"] = lost;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * UdpMessage);
}
BENCHMARK(BM_UdpDataExchange262143)->UseRealTime();

void BM_RawUdp262143(benchmark::State& state)
{
    Sim::PeerBoards::RawUdp receiver;
    const int out = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(receiver.Port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<char> payload(UdpMessage, 1);
    // Rounds up: 262143 bytes make 187 full pieces of 1400 and a last one of 343, 188 in all.
    const unsigned fragments = (UdpMessage + 1399) / 1400;
    std::atomic<unsigned> received{0};
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        char buffer[1400];
        // A UDP socket has no end of stream to wake the reader, so recv gives up after 50 ms and
        // the loop looks at the flag again.
        timeval tv{0, 50000};
        setsockopt(receiver.Descriptor(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        while (!stop)
            if (recv(receiver.Descriptor(), buffer, sizeof buffer, 0) > 0)
                ++received;
    });
    for (auto _ : state) {
        // The leading 160-byte datagram counts too, so a complete message raises the count by 189.
        const unsigned target = received + 1 + fragments;
        sendto(out, payload.data(), 160, MSG_CONFIRM, reinterpret_cast<sockaddr*>(&to), sizeof to);
        for (unsigned k = 0; k < fragments; ++k) {
            const unsigned n = std::min(1400u, UdpMessage - k * 1400);
            sendto(out, payload.data() + k * 1400, n, MSG_CONFIRM, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        const auto end = std::chrono::steady_clock::now() + 200ms;
        // A dropped datagram would keep the target out of reach, so the wait ends after 200 ms at
        // the latest.
        while (received < target && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
    }
    stop = true;
    reader.join();
    close(out);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * UdpMessage);
}
BENCHMARK(BM_RawUdp262143)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
