/*
 * Runs a Poller against real loopback sockets and against SocketEvent, a socket that one thread
 * uses to wake another's wait. A case first changes a socket or asks the poller to add or remove
 * one, then calls Wait, and only then looks at NbItems, the events or the log. The sockets are
 * held in shared pointers and go on changing after Add, so the cases check that the polled set
 * follows them without a second Add.
 */
#include <QRV/SockApi/Poller.h>
#include <Sim/PeerBoards/EvilPeer.h>
#include <Sim/PeerBoards/RecordingLogger.h>

#include <gtest/gtest.h>

#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace PollerTestsCases {

using namespace QRV::SockApi;
using namespace std::chrono_literals;
using Sim::PeerBoards::EvilListener;
using Sim::PeerBoards::EvilPeer;
using Sim::PeerBoards::RecordingLogger;

namespace {
Endpoint Tcp(int port) { return make_endpoint("tcp", "127.0.0.1", port); }
} // namespace

TEST(Poller, FollowsAClientThatConnectsAndReconnects)
{
    EvilListener listener;
    auto client = std::make_shared<Client>();
    Poller poller;
    ASSERT_EQ(poller.Add(client), 0);
    // The client has no connection yet, so it is registered but gives the set no descriptor.
    EXPECT_EQ(poller.Wait(0ns), 0);
    EXPECT_EQ(poller.NbItems(), 0u);
    ASSERT_TRUE(client->Connect(Tcp(listener.Port())));
    auto peer = listener.Accept(1s);
    poller.Wait(0ns);
    EXPECT_EQ(poller.NbItems(), 1u);
    // Connecting again replaces the first connection. The count must stay at 1: a 2 would mean the
    // old descriptor was still polled.
    ASSERT_TRUE(client->Connect(Tcp(listener.Port())));
    auto peer2 = listener.Accept(1s);
    poller.Wait(0ns);
    ASSERT_EQ(poller.NbItems(), 1u);
    // The set holds the new descriptor (the numbers may be reused, so look at the data).
    ASSERT_TRUE(peer2->Write(EvilPeer::Frame({'x'})));
    IPoll::PollEvent event;
    ASSERT_EQ(poller.Wait(&event, 1, 1s), 1);
    EXPECT_EQ(event.data, client.get());
    EXPECT_EQ(poller.Remove(client), 0);
    poller.Wait(0ns);
    EXPECT_EQ(poller.NbItems(), 0u);
}

TEST(Poller, FollowsAServerThatAcceptsClients)
{
    auto server = std::make_shared<Server>();
    server->RegisterHandler([](const unsigned char*, unsigned, QRV::Generic::Memory::IWritable&) { return true; });
    const int port = server->Bind("tcp://127.0.0.1:0");
    ASSERT_GT(port, 0);
    auto a = EvilPeer::Connect(port), b = EvilPeer::Connect(port);
    // Gives both connections time to reach the listener, so that the two Process calls find them.
    // The 3 sockets expected are the listener, a and b.
    std::this_thread::sleep_for(20ms);
    server->Process(10ms);
    server->Process(10ms);
    ASSERT_EQ(server->GetSockets().size(), 3u);
    Poller poller;
    // Only the address matters: it is compared with the data pointer of the event, and the value
    // is not read.
    int dataMarker = 0;
    poller.Add(server, &dataMarker);
    poller.Wait(0ns);
    EXPECT_EQ(poller.NbItems(), 3u);
    auto c = EvilPeer::Connect(port);
    std::this_thread::sleep_for(20ms);
    server->Process(10ms);
    poller.Wait(0ns);
    EXPECT_EQ(poller.NbItems(), 4u);
    // A descriptor opened after the add carries the data pointer given to Add.
    ASSERT_TRUE(c->Write(EvilPeer::Frame({'1'})));
    IPoll::PollEvent events[4];
    // Only c has written, while a and b stay silent, so the first event must be c's.
    const int n = poller.Wait(events, 4, 1s);
    ASSERT_GE(n, 1);
    EXPECT_EQ(events[0].data, &dataMarker);
}

TEST(Poller, RemovingAnUnknownSocketIsLoggedAndLevelsFilter)
{
    auto log = std::make_shared<RecordingLogger>(2);
    Poller poller;
    poller.SetLogger(log);
    Server stranger;
    ASSERT_GT(stranger.Bind("udp://127.0.0.1:0"), 0);
    // This server is bound but was never added, so the one removal accounts for two different
    // messages below.
    poller.Remove(&stranger);
    EXPECT_EQ(poller.Add(std::shared_ptr<ISocket>()), -1);
    // The cast picks the raw pointer overload. With the empty shared pointer above, it makes the
    // two "Invalid socket" lines.
    EXPECT_EQ(poller.Remove(static_cast<ISocket*>(nullptr)), -1);
    poller.QueueEvent(Poller::Event(Poller::EventType::None, -1, {}));
    poller.Wait(0ns);
    EXPECT_EQ(log->Count("Socket not found"), 1);
    EXPECT_EQ(log->Count("[Poller::OnRemoveEvent] >> Failed to remove socket"), 1);
    EXPECT_EQ(log->Count("Invalid socket"), 2);
    EXPECT_EQ(log->Count("Unknown event (2)"), 1);
    // At 3 instead of 2, the same failed removal must leave no line at all.
    auto quiet = std::make_shared<RecordingLogger>(3);
    poller.SetLogger(quiet);
    poller.Remove(&stranger);
    poller.Wait(0ns);
    EXPECT_TRUE(quiet->Lines().empty());
}

TEST(SocketEvent, WakesAWaitFromAnotherThread)
{
    auto wake = std::make_shared<SocketEvent>();
    ASSERT_TRUE(wake->IsConnected());
    Poller poller;
    poller.Add(wake);
    EXPECT_EQ(poller.Wait(0ns), 0);
    std::thread other([&] {
        std::this_thread::sleep_for(20ms);
        wake->Notify();
    });
    const auto start = std::chrono::steady_clock::now();
    IPoll::PollEvent event;
    ASSERT_EQ(poller.Wait(&event, 1, 10s), 1);
    // The wait may last 10 s, so ending in under 5 s shows that Notify ended it, not the timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(event.data, wake.get());
    other.join();
    wake->Reset();
    EXPECT_EQ(poller.Wait(20ms), 0);
    // Notifications do not add up: ten of them make one ready socket, and a single Reset clears
    // them all.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(wake->Notify());
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(poller.Wait(0ns), 1);
    wake->Reset();
    EXPECT_EQ(poller.Wait(20ms), 0);
}

TEST(SocketEvent, ConcurrentNotifiersAndOneWaiter)
{
    auto wake = std::make_shared<SocketEvent>();
    Poller poller;
    poller.Add(wake);
    std::atomic<bool> stop{false};
    std::vector<std::thread> notifiers;
    for (int t = 0; t < 4; ++t)
        notifiers.emplace_back([&] {
            for (int i = 0; i < 50 && !stop; ++i) {
                wake->Notify();
                std::this_thread::sleep_for(1ms);
            }
        });
    int woken = 0;
    for (int i = 0; i < 100; ++i) {
        if (poller.Wait(50ms) == 1) {
            // Notifications from four threads can merge before a Reset, so the number of wakes
            // varies from run to run and only more than zero is required.
            ++woken;
            wake->Reset();
        }
    }
    stop = true;
    for (auto& t : notifiers)
        t.join();
    EXPECT_GT(woken, 0);
}

}  // namespace PollerTestsCases
}  // namespace
