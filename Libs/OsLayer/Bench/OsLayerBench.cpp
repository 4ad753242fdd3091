// WyxSocket TCP round trip beside a plain blocking socket pair, UDP datagram
// rate, and the raw circular buffer beside std::deque.
#include <Wyx/WyxCircularBuffer.h>
#include <Wyx/WyxSocket.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Both TCP benchmarks play ping-pong with 64-byte messages between the timed loop and an echo
// thread, with Nagle's algorithm off at both ends, so their figures can be set side by side; the
// two queue benchmarks work in bursts of 16 for the same reason. Setup and teardown stay outside
// the loop over the state, so only the traffic is timed. Addresses start from Loopback with port
// 0, and the peer aims at the address read back after binding. An echo thread has to be joined
// before the sockets it uses go away.
sockaddr_in Loopback()
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

WYXSOCKETPARAM Param(WYX_SOCKET_PROTOCOL protocol)
{
    WYXSOCKETPARAM p{};
    std::snprintf(p.Head_X.Name_c, sizeof(p.Head_X.Name_c), "bench");
    p.Protocol_E = protocol;
    p.IpAddress_X = Loopback();
    // With Nagle's algorithm on, a small write can wait for the acknowledgement of earlier data,
    // and the round trip would measure that wait.
    p.NoDelay_B = protocol == WYX_SOCKET_TCP;
    p.Head_X.RcvBufferSize_U32 = protocol == WYX_SOCKET_UDP ? 1024 * 1024 : 0;
    return p;
}

void BM_WyxSocketTcpRoundTrip64(benchmark::State& state)
{
    WYXSOCKETSERVERPARAM sp{};
    sp.IpAddress_X = Loopback();
    sp.Protocol_E = WYX_SOCKET_TCP;
    sp.NbMaxClient_U32 = 1;
    sp.ReuseAddress_B = true;
    WyxSocketServer server(&sp);
    auto cp = Param(WYX_SOCKET_TCP);
    WyxSocket client(&cp);
    // Copied only after the server is constructed, because the address passed in had port 0 and a
    // client cannot connect to that.
    sockaddr_in target = sp.IpAddress_X;
    if (client.V_Connect(2000, &target, 0, nullptr) != 0) {
        state.SkipWithError("connect failed");
        return;
    }
    WyxSocket* echo = server.WaitForConnection(2000, 0, nullptr, nullptr);
    if (echo == nullptr) {
        state.SkipWithError("accept failed");
        return;
    }
    echo->DisableNagle();
    std::atomic<bool> stop{false};
    std::thread echoer([&] {
        unsigned char buffer[64];
        // The flag is looked at only between reads, so a read has to return without traffic for
        // the join at the end to finish.
        while (!stop.load()) {
            unsigned int size = 64;
            if (echo->V_ReadData(100, &size, buffer) == 0) {
                // The size goes in and comes out through the same variable, so it is set again
                // before each call.
                size = 64;
                echo->V_WriteData(1000, &size, buffer);
            }
        }
    });
    unsigned char message[64] = {};
    unsigned char reply[64];
    for (auto _ : state) {
        unsigned int size = 64;
        client.V_WriteData(1000, &size, message);
        size = 64;
        client.V_ReadData(1000, &size, reply);
        benchmark::DoNotOptimize(reply);
    }
    // The flag comes before the join, and the join before the sockets are destroyed on return,
    // since the thread still uses echo.
    stop = true;
    echoer.join();
}
// Much of a round trip is spent waiting or in the echo thread, which the CPU time of the timed
// thread would leave out.
BENCHMARK(BM_WyxSocketTcpRoundTrip64)->UseRealTime();

void BM_PlainBlockingTcpRoundTrip64(benchmark::State& state)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback();
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    // The bind was to port 0, so the port chosen by the kernel is read back here for the connect
    // below.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    listen(listener, 1);
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    const int server = accept(listener, nullptr, nullptr);
    const int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    std::thread echoer([&] {
        unsigned char buffer[64];
        for (;;) {
            std::size_t got = 0;
            // TCP is a byte stream: 64 bytes sent at once may arrive as 40 and then 24, so the
            // loop gathers a whole message before echoing it.
            while (got < 64) {
                const ssize_t n = recv(server, buffer + got, 64 - got, 0);
                // A result of 0 means that the client has shut down; this is how the thread ends
                // in the normal case.
                if (n <= 0)
                    return;
                got += static_cast<std::size_t>(n);
            }
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
            // SIGPIPE that would end the process.
            if (send(server, buffer, 64, MSG_NOSIGNAL) != 64)
                return;
        }
    });
    unsigned char message[64] = {};
    unsigned char reply[64];
    for (auto _ : state) {
        send(client, message, 64, MSG_NOSIGNAL);
        std::size_t got = 0;
        while (got < 64) {
            const ssize_t n = recv(client, reply + got, 64 - got, 0);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        benchmark::DoNotOptimize(reply);
    }
    // The shutdown makes the recv of the echo thread return 0. The descriptors are closed only
    // after the join, so the thread never works on a closed one.
    shutdown(client, SHUT_RDWR);
    echoer.join();
    close(client);
    close(server);
    close(listener);
}
BENCHMARK(BM_PlainBlockingTcpRoundTrip64)->UseRealTime();

// Datagrams of the given size sent and read back one by one on loopback.
void BM_WyxSocketUdpDatagram(benchmark::State& state)
{
    auto rp = Param(WYX_SOCKET_UDP);
    WyxSocket receiver(&rp);
    auto tp = Param(WYX_SOCKET_UDP);
    WyxSocket sender(&tp);
    // The receiver's address is taken from rp after its socket exists, for the same reason as in
    // the TCP case.
    sender.RemoteAddress() = rp.IpAddress_X;
    const auto size = static_cast<unsigned int>(state.range(0));
    std::vector<unsigned char> out(size, 0x42);
    // Larger than the biggest UDP payload, so no datagram is cut short whatever size is asked for.
    std::vector<unsigned char> in(65536);
    for (auto _ : state) {
        unsigned int n = size;
        sender.V_WriteData(100, &n, out.data());
        n = static_cast<unsigned int>(in.size());
        receiver.V_ReadData(100, &n, in.data());
        benchmark::DoNotOptimize(in.data());
    }
    state.SetItemsProcessed(state.iterations());
    // The payload is counted once per iteration, although it is both sent and read.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_WyxSocketUdpDatagram)->Arg(64)->Arg(1400)->Arg(16384);

void BM_RawCircularBufferPushPop(benchmark::State& state)
{
    // The second argument switches the ring's lock on, which shows its cost. With 0 slots this is
    // a byte ring, and a burst of 16 elements of 1024 bytes takes 16 * (1024 + 4) = 16448 bytes of
    // the 65536, so no push finds it full.
    WYXRAWCIRCULARBUFFERPARAM p{state.range(1) != 0, 65536, 0, nullptr, 0};
    WyxRawCircularBuffer ring(&p);
    const auto size = static_cast<unsigned int>(state.range(0));
    std::vector<unsigned char> data(size, 1);
    std::vector<unsigned char> out(size);
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i)
            ring.PushBuffer(size, data.data());
        for (int i = 0; i < 16; ++i) {
            unsigned int n = size;
            ring.PopBuffer(&n, out.data());
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_RawCircularBufferPushPop)->Args({64, 0})->Args({64, 1})->Args({1024, 0})->Args({1024, 1});

void BM_DequeOfVectorsPushPop(benchmark::State& state)
{
    std::deque<std::vector<unsigned char>> queue;
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<unsigned char> data(size, 1);
    std::vector<unsigned char> out(size);
    for (auto _ : state) {
        // Each element brings a vector with its own allocation, whereas the ring copies into
        // storage it already has.
        for (int i = 0; i < 16; ++i)
            queue.emplace_back(data.begin(), data.end());
        for (int i = 0; i < 16; ++i) {
            std::memcpy(out.data(), queue.front().data(), queue.front().size());
            queue.pop_front();
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_DequeOfVectorsPushPop)->Arg(64)->Arg(1024);

} // namespace

BENCHMARK_MAIN();
