// The storage-unit and maintenance clients against their stand-ins on
// loopback, each beside a raw baseline in the same run:
//  - a 4 MiB file push to the maintenance board, beside a raw UDP ping-pong of
//    as many 1,280-byte chunks;
//  - a 64 MiB side-channel receive into a file, beside a raw TCP
//    read-and-write loop into a file kept the same way (flushed to disk);
//  - the snapshot's RefreshData against a unit of 120 drives.
#include <QrvBench/PrivateFolder.h>
#include <QRV/STRV/Api/System.h>
#include <ZUQ/UdpClient.h>

#include <Sim/PeerBoards/EvilPeer.h>
#include <Sim/PeerBoards/MaintenanceBoard.h>
#include <Sim/PeerBoards/StorageUnitBoard.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using Sim::PeerBoards::Bytes;

namespace {

constexpr std::size_t kPush = 4u << 20;
constexpr std::size_t kSide = 64u << 20;

// A folder of this run, removed with what is left in it at exit.
std::string TempFolder() { return QrvBench::PrivateFolder("qrv-storage-bench"); }

// Deterministic content: the product is shifted right by 3 and cut to its low byte, so i = 100
// gives 13,100 >> 3 = 1,637, stored as 101. The sequence repeats every 2,048 bytes.
Bytes Pattern(std::size_t size)
{
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(i * 131 >> 3);
    return b;
}

void BM_FilePush(benchmark::State& state)
{
    Sim::PeerBoards::MaintenanceBoard board;
    board.KeepRecords(false);
    ZUQ::UdpClient client("127.0.0.1", board.Port());
    const std::string local = TempFolder() + "/push.bin";
    {
        // The block frees the 4 MiB copy before timing starts. The temporary stream is destroyed
        // at the end of its statement, which flushes and closes the file before the client opens
        // it.
        const Bytes content = Pattern(kPush);
        std::ofstream(local, std::ios::binary).write(reinterpret_cast<const char*>(content.data()), kPush);
    }
    for (auto _ : state)
        if (client.DownloadPackage(local, nullptr) != 0)
            state.SkipWithError("push failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPush));
}
// Wall-clock time, because much of a transfer is spent waiting for the peer, which the CPU time of
// this thread would leave out.
BENCHMARK(BM_FilePush)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same number of 1,292-byte requests, each answered by one status byte.
void BM_RawUdpPingPong(benchmark::State& state)
{
    Sim::PeerBoards::RawUdp server;
    Sim::PeerBoards::RawUdp client;
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        Bytes request;
        int from = 0;
        const Bytes ok{0};
        // The 20 ms receive limit bounds how long the thread can take to notice stop once no more
        // requests come.
        while (!stop)
            if (server.Receive(request, std::chrono::milliseconds(20), &from))
                server.SendTo(from, ok);
    });
    const Bytes chunk(12 + ZUQ::ChunkSize, 0x5A);
    // Rounded up so that a partial last chunk still costs a packet: 4,194,304 / 1,280 = 3,276.8
    // gives 3,277 round trips.
    const std::size_t packets = (kPush + ZUQ::ChunkSize - 1) / ZUQ::ChunkSize;
    Bytes reply;
    for (auto _ : state)
        for (std::size_t i = 0; i < packets; ++i) {
            // Stop and wait: the next chunk leaves only after the reply to this one, so the result
            // is dominated by round-trip time.
            client.SendTo(server.Port(), chunk);
            if (!client.Receive(reply, std::chrono::seconds(1))) {
                state.SkipWithError("no echo");
                break;
            }
        }
    // Set before the join, or the echo loop would never end; the join comes before the locals that
    // the thread uses by reference go away.
    stop = true;
    echo.join();
    // Counts file bytes only, without the 12 extra bytes of each packet or the padding of the last
    // chunk.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPush));
}
BENCHMARK(BM_RawUdpPingPong)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SideChannelReceive(benchmark::State& state)
{
    Sim::PeerBoards::MaintenanceBoard board;
    board.KeepRecords(false);
    board.SetFile("/var/log/big", Pattern(kSide));
    ZUQ::UdpClient client("127.0.0.1", board.Port());
    const std::string local = TempFolder() + "/side.bin";
    for (auto _ : state)
        if (client.GetFile(local, "/var/log/big", nullptr) != 0)
            state.SkipWithError("receive failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSide));
    std::remove(local.c_str());
}
BENCHMARK(BM_SideChannelReceive)->Unit(benchmark::kMillisecond)->UseRealTime();

// A plain receive loop into a file flushed to disk, the sender the same peer code.
void BM_RawTcpReadWrite(benchmark::State& state)
{
    const Bytes content = Pattern(kSide);
    const std::string local = TempFolder() + "/raw.bin";
    std::vector<std::uint8_t> buffer(ZUQ::SideChannelBlock);
    for (auto _ : state) {
        // A new listener, thread and connection for each iteration, so connection set-up is part
        // of the measured time.
        Sim::PeerBoards::EvilListener listener;
        std::thread sender([&] {
            if (auto peer = listener.Accept(std::chrono::seconds(5))) {
                Bytes head(8);
                // The size goes first as 8 big-endian bytes: 64 MiB is 0x04000000, so byte 4
                // (shift 24) is 0x04 and the others are 0.
                for (int i = 0; i < 8; ++i)
                    head[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(content.size()) >> (56 - 8 * i));
                peer->Write(head) && peer->Write(content);
                // Holds the connection until the receiver closes it, for at most 5 seconds.
                peer->WaitClosed(std::chrono::seconds(5));
            }
        });
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(listener.Port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        const int file = ::open(local.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::uint64_t received = 0;
        ssize_t n;
        // Ends on 0 (peer closed) as well as on -1 (error).
        while ((n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0) {
            received += static_cast<std::uint64_t>(n);
            if (::write(file, buffer.data(), static_cast<std::size_t>(n)) != n)
                break;
            // The 8 size bytes are received and written to the file too, so the total is
            // 67,108,872. Without this check recv would block, as the sender closes nothing until
            // this side does.
            if (received >= content.size() + 8)
                break;
        }
        ::fsync(file);
        ::close(file);
        ::close(fd);
        // Joined after fd is closed, since that close is what releases the sender from its wait.
        sender.join();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSide));
    std::remove(local.c_str());
}
BENCHMARK(BM_RawTcpReadWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefreshData120Drives(benchmark::State& state)
{
    namespace Data = QRV::STRV::Data;
    Sim::PeerBoards::StorageUnitBoard board;
    if (board.Start() <= 0) {
        state.SkipWithError("no board");
        return;
    }
    std::vector<Data::DiskImpl::Disk> drives;
    for (unsigned i = 0; i < 120; ++i) {
        Data::DiskImpl::BaseInfo info;
        info.SetWorldWideNumber(0x5000c50000000000ull + i);
        // 1,953,525,168 blocks of 512 bytes are 1,000,204,886,016 bytes, a 1 TB drive.
        info.SetCapacityInLba(1953525168ull);
        info.SetLBASize(512);
        info.SetVendor("VENDOR");
        info.SetModel("MODEL-1000");
        // Starting at 100000 keeps all serial numbers the same length, W47100000 to W47100119.
        info.SetSerialNumber("W47" + std::to_string(100000 + i));
        info.SetRevision("NS02");
        info.SetState(Data::DiskImpl::Ok);
        info.SetPosition(i);
        drives.emplace_back(info, Data::DiskImpl::Stats());
    }
    board.SetDrives(std::move(drives));
    board.Configure({Data::PartitionConfig(1, 10, 2, 8u << 20, 6), Data::PartitionConfig(2, 10, 2, 8u << 20, 6)});
    // Built once outside the loop, so the iterations time repeated refreshes of one object and not
    // its construction.
    QRV::STRV::Api::Management::System system(board.Endpoint());
    for (auto _ : state)
        if (!system.RefreshData())
            state.SkipWithError("refresh failed");
}
BENCHMARK(BM_RefreshData120Drives)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
