// The remote-access server beside its baselines, in the same run:
// - SendMorbEvent on the caller (the real-time thread) beside a memcpy of a
//   notification under an uncontended mutex;
// - an idle step (no client, eight idle links) beside a plain loop making
//   the same no-wait socket calls;
// - a keep-alive round trip over loopback beside a raw TCP ping-pong of 64
//   bytes;
// - events end to end (queued, 20 a step, to a loopback listener) beside raw
//   sendto of 1,280-byte datagrams to the same kind of listener.
#include <QrvBench/PrivateFolder.h>
#include <MorbClient/MorbClient.h>
#include <DeviceClock.h>
#include <HwOsBase/GlobalIntLock.h>
#include <MorbServer.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t AllFlags = MORB_FLAG_ENABLED | MORB_FLAG_UDP_LINKS | MORB_FLAG_TCP;

void UsePrivateRoot()
{
    // The initializer of a function-local static runs once, so repeated server builds share one
    // folder.
    static const bool done = [] {
        setenv("QRV_ROOT", QrvBench::PrivateFolder("qrv-morbbench").c_str(), 1);
        return true;
    }();
    (void)done;
}

// A server on 127.0.0.1, every port chosen by the system, events to `eventPort`.
std::unique_ptr<MorbServer> LoopbackServer(std::uint32_t flags, std::uint16_t eventPort)
{
    // The root, the settings and the global flag are put in place before the constructor runs.
    UsePrivateRoot();
    MorbSetSettings(Sim::Morb::LoopbackServerSettings(eventPort));
    GL_MorbFlag_U32 = flags;
    MORBSERVERPARAM param{flags, nullptr, 0};
    auto server = std::make_unique<MorbServer>(&param);
    // A failed start gives null, which each caller must test.
    if (param.Sts_U32 != 0)
        return nullptr;
    return server;
}

void Step(MorbServer& server)
{
    // Calls the real-time part and the background part in turn on the benchmark's own thread, so
    // that one iteration can measure a whole step.
    server.ProcessRT();
    server.BgTask();
}

int UdpSocket(sockaddr_in* bound)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    // The port stays 0, so bind() picks a free one; getsockname() then reads it back for the
    // sender. The caller owns the descriptor.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t length = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    if (bound != nullptr)
        *bound = a;
    return fd;
}

// ---------------------------------------------------------------- SendMorbEvent

void BaselineMemcpyUnderMutex(benchmark::State& state)
{
    std::mutex lock;
    std::vector<MORB_EVENTNOTIFY> ring(MORB_QUEUE_CAPACITY);
    MORB_EVENTNOTIFY notification{};
    unsigned index = 0;
    for (auto _ : state) {
        // Taken inside the loop, so each iteration pays for one lock and one unlock; no other
        // thread competes for it.
        std::lock_guard<std::mutex> guard(lock);
        std::memcpy(&ring[index], &notification, sizeof(notification));
        index = index + 1 == MORB_QUEUE_CAPACITY ? 0 : index + 1;
        // Makes the compiler treat the copy as seen, so it cannot drop it.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BaselineMemcpyUnderMutex);

void SendMorbEventCaller(benchmark::State& state)
{
    auto server = LoopbackServer(MORB_FLAG_ENABLED | MORB_FLAG_ALWAYS_QUEUE, 9);
    if (!server) {
        state.SkipWithError("server not built");
        return;
    }
    MORB_EVENT event{};
    MorbPutU32(event.pData_U8, 1);
    unsigned queued = 0;
    for (auto _ : state) {
        server->SendMorbEvent(1, &event);
        // A run of 3000 iterations pauses three times. The first step runs without ALWAYS_QUEUE
        // and the second with it again, so a step has passed under the restored flag before timing
        // resumes.
        if (++queued == 1000) {
            // Empty the queue outside the measure: a step with nobody listening drops it.
            state.PauseTiming();
            GL_MorbFlag_U32 = MORB_FLAG_ENABLED;
            Step(*server);
            GL_MorbFlag_U32 = MORB_FLAG_ENABLED | MORB_FLAG_ALWAYS_QUEUE;
            Step(*server);
            queued = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(SendMorbEventCaller);

// What the caller pays beyond the baseline: the global interrupt-exclusion
// lock (recursive, priority inheriting, measured) and the tick of the event.
void PartGlobalLockPair(benchmark::State& state)
{
    // Measures an uncontended lock and unlock as a pair, since the lock has to be given back
    // before the next iteration.
    for (auto _ : state) {
        ZoltDisableInterrupt(__FILE__, __LINE__);
        ZoltEnableInterrupt(__FILE__, __LINE__);
    }
}
BENCHMARK(PartGlobalLockPair);

void PartClockRead(benchmark::State& state)
{
    // The value is otherwise unused; DoNotOptimize() keeps the read from being removed.
    for (auto _ : state)
        benchmark::DoNotOptimize(Qrv::Device::Clock().NowMs());
}
BENCHMARK(PartClockRead);

// ---------------------------------------------------------------- idle step

void BaselineIdleSocketCalls(benchmark::State& state)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    ::listen(listener, 30);
    int links[MORB_NB_LINK];
    for (int& fd : links)
        fd = UdpSocket(nullptr);
    const int management = UdpSocket(nullptr);
    std::uint8_t datagram[MORB_BROADCAST_SIZE + 1];
    for (auto _ : state) {
        // One listener poll, one poll for each link and one read on the management socket make up
        // an iteration. A time-out of 0 and MSG_DONTWAIT return at once, so the cost is that of
        // the system calls.
        pollfd p{listener, POLLIN, 0};
        benchmark::DoNotOptimize(::poll(&p, 1, 0));
        for (int fd : links) {
            pollfd q{fd, POLLIN, 0};
            benchmark::DoNotOptimize(::poll(&q, 1, 0));
        }
        benchmark::DoNotOptimize(::recvfrom(management, datagram, sizeof(datagram), MSG_DONTWAIT, nullptr, nullptr));
    }
    for (int fd : links)
        ::close(fd);
    ::close(management);
    ::close(listener);
}
BENCHMARK(BaselineIdleSocketCalls);

void IdleStep(benchmark::State& state)
{
    auto server = LoopbackServer(AllFlags, 9);
    if (!server) {
        state.SkipWithError("server not built");
        return;
    }
    // No client connects, so each step finds nothing to do beyond its own polling.
    for (auto _ : state)
        Step(*server);
}
BENCHMARK(IdleStep);

// ---------------------------------------------------------------- keep-alive round trip

void BaselineTcpPingPong64(benchmark::State& state)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    ::listen(listener, 1);
    socklen_t length = sizeof(a);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    // The kernel completes the connection through the listen queue, so one thread can connect
    // first and accept afterwards.
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    const int served = ::accept(listener, nullptr, nullptr);
    // Without TCP_NODELAY small messages may be held back to be merged, and the round trip would
    // measure that wait.
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    ::setsockopt(served, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    std::uint8_t message[64] = {1};
    for (auto _ : state) {
        ::send(client, message, sizeof(message), 0);
        std::size_t got = 0;
        // TCP keeps no message borders: 64 bytes may arrive as 40 and then 24, so the loop reads
        // on until all are in.
        while (got < sizeof(message))
            got += static_cast<std::size_t>(::recv(served, message + got, sizeof(message) - got, 0));
        ::send(served, message, sizeof(message), 0);
        got = 0;
        while (got < sizeof(message))
            got += static_cast<std::size_t>(::recv(client, message + got, sizeof(message) - got, 0));
    }
    ::close(client);
    ::close(served);
    ::close(listener);
}
BENCHMARK(BaselineTcpPingPong64);

void KeepAliveRoundTrip(benchmark::State& state)
{
    auto server = LoopbackServer(AllFlags, 9);
    if (!server) {
        state.SkipWithError("server not built");
        return;
    }
    Sim::Morb::Client client;
    if (!client.Connect(Sim::Morb::Endpoint("127.0.0.1", server->TcpPort()), 2000)) {
        state.SkipWithError("no connection");
        return;
    }
    // Accepting the client takes server steps, which are spent here so that they stay out of the
    // measure; the loop gives up after 1000.
    for (int i = 0; i < 1000 && server->TcpClient(0).pClient_O == nullptr; ++i)
        Step(*server);
    auto answer = std::make_unique<MORB_CMD>();
    for (auto _ : state) {
        client.Send(MORB_CMDID_KEEPALIVE);
        // The step has to run between sending and reading, as the same thread plays client and
        // server; without it ReadAnswer() would wait in vain.
        Step(*server);
        if (client.ReadAnswer(answer.get(), 1000) != 0) {
            state.SkipWithError("no answer");
            break;
        }
    }
}
BENCHMARK(KeepAliveRoundTrip);

// ---------------------------------------------------------------- events end to end

void BaselineRawSendto1280(benchmark::State& state)
{
    sockaddr_in to{};
    const int listener = UdpSocket(&to);
    const int sender = UdpSocket(nullptr);
    // Room for a whole burst: with 20 datagrams of 1,280 bytes, 25,600 bytes can wait in the
    // buffer before the first is read. The kernel may grant less than the megabyte asked for.
    const int size = 1 << 20;
    ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    std::uint8_t datagram[MORB_BROADCAST_SIZE] = {};
    for (auto _ : state) {
        for (unsigned i = 0; i < MORB_EVENTS_PER_STEP; ++i)
            ::sendto(sender, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        for (unsigned i = 0; i < MORB_EVENTS_PER_STEP; ++i)
            ::recv(listener, datagram, sizeof(datagram), 0);
    }
    // Counts events, not iterations, so that the rate can be set beside that of EventsEndToEnd.
    state.SetItemsProcessed(state.iterations() * MORB_EVENTS_PER_STEP);
    ::close(sender);
    ::close(listener);
}
BENCHMARK(BaselineRawSendto1280);

void EventsEndToEnd(benchmark::State& state)
{
    // Comes first because the server's settings need its port.
    Sim::Morb::EventListener listener("127.0.0.1");
    auto server = LoopbackServer(MORB_FLAG_ENABLED | MORB_FLAG_ALWAYS_QUEUE, listener.Port());
    if (!server) {
        state.SkipWithError("server not built");
        return;
    }
    MORB_EVENT event{};
    MorbPutU32(event.pData_U8, 38);
    MORB_EVENTNOTIFY received{};
    for (auto _ : state) {
        // A burst of MORB_EVENTS_PER_STEP, so that one step can send it all before the listener is
        // read.
        for (unsigned i = 0; i < MORB_EVENTS_PER_STEP; ++i)
            server->SendMorbEvent(2, &event);
        Step(*server);
        for (unsigned i = 0; i < MORB_EVENTS_PER_STEP; ++i)
            if (listener.Receive(&received, 1000) != 0) {
                // One missing event ends the run, since the counts of sent and received would no
                // longer match.
                state.SkipWithError("event lost");
                return;
            }
    }
    state.SetItemsProcessed(state.iterations() * MORB_EVENTS_PER_STEP);
}
BENCHMARK(EventsEndToEnd);

} // namespace

BENCHMARK_MAIN();
