// One seamless-status exchange through the multiviewer client against the
// module stand-in, beside the same exchange (4-byte request, 32-byte reply)
// between two raw UDP sockets on loopback.
#include <Vp4z/Vp4zCmd.h>

#include <Sim/PeerBoards/MultiviewerBoard.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

void SeamlessStatusThroughClient(benchmark::State& state)
{
    Sim::PeerBoards::MultiviewerBoard board;
    // Six words, three for each input: info, presence, stream. Setup stays outside the timed loop,
    // so the loop measures exchanges alone.
    board.SetSeamlessStatus({1, 1, 1, 2, 0, 2});
    Vp4z::Vp4zCmd client(500, "127.0.0.1", static_cast<unsigned short>(board.Port()));
    Vp4z::CSeamlessStatus status;
    for (auto _ : state) {
        client.SeamlessStatus(status);
        benchmark::DoNotOptimize(status);
    }
    state.SetItemsProcessed(state.iterations());
}
// Wall-clock time is used because the calling thread spends much of an exchange waiting for the
// reply, which its CPU time would leave out.
BENCHMARK(SeamlessStatusThroughClient)->UseRealTime();

// The port stays zero from the value initialisation, so the kernel picks a free one; Address()
// then reads back which.
int Bound()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // 200000 microseconds, so a receive gives up after 200 ms. The responder needs this to look at
    // the stop flag again when no request comes, and a lost datagram cannot block the client for
    // good.
    timeval tv{0, 200000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

sockaddr_in Address(int fd)
{
    sockaddr_in a{};
    socklen_t l = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
    return a;
}

// The baseline: a responder thread answering 32 bytes to every 4-byte request.
void SeamlessStatusRawSockets(benchmark::State& state)
{
    const int server = Bound(), client = Bound();
    const sockaddr_in serverAddress = Address(server);
    std::atomic<bool> stop{false};
    std::thread responder([&] {
        unsigned char request[2048], reply[32] = {};
        while (!stop) {
            sockaddr_in from{};
            socklen_t l = sizeof from;
            const ssize_t n = ::recvfrom(server, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &l);
            if (n > 0)
                ::sendto(server, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), l);
        }
    });
    const unsigned char request[4] = {0x80, 0x51, 0, 0};
    unsigned char reply[2048];
    for (auto _ : state) {
        ::sendto(client, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&serverAddress),
                 sizeof serverAddress);
        benchmark::DoNotOptimize(::recv(client, reply, sizeof reply, 0));
    }
    // The flag is noticed after at most one receive timeout. The join comes before the closes
    // because the responder still uses the server socket until it returns.
    stop = true;
    responder.join();
    ::close(server);
    ::close(client);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SeamlessStatusRawSockets)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
