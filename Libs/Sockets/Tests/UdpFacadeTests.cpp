/*
 * Exercises the UDP client and server, then the facades that choose a UDP or TCP transport from
 * the endpoint's scheme, over loopback. Sends and reads on the transports return byte counts, or
 * -1 on an error. A UDP client opens its socket with the first send, so the tests send once before
 * a peer can answer. A server binds to a free port, runs its handler inside Process and sends back
 * the reply the handler filled in.
 */
#include <QRV/SockApi/Facades.h>
#include <QRV/SockApi/Tcp.h>
#include <QRV/SockApi/Udp.h>
#include <Sim/PeerBoards/EvilPeer.h>
#include <Sim/PeerBoards/RecordingLogger.h>

#include <gtest/gtest.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace UdpFacadeTestsCases {

using namespace QRV::SockApi;
using namespace std::chrono_literals;
using Sim::PeerBoards::Bytes;
using Sim::PeerBoards::RawUdp;
using Sim::PeerBoards::RecordingLogger;
namespace Mem = QRV::Generic::Memory;

namespace {
Endpoint Udp(int port) { return make_endpoint("udp", "127.0.0.1", port); }
Endpoint Tcp(int port) { return make_endpoint("tcp", "127.0.0.1", port); }
std::shared_ptr<RecordingLogger> NewLog() { return std::make_shared<RecordingLogger>(); }
} // namespace

TEST(UdpClient, SendsOneDatagramAndReadsOnlyFromItsPeer)
{
    RawUdp peer, stranger;
    auto log = NewLog();
    UdpClient client(65535);
    client.SetLogger(log);
    char buffer[256];
    ASSERT_TRUE(client.Connect(Udp(peer.Port())));
    EXPECT_EQ(client.ReadRaw(buffer, sizeof buffer, 0ns), -1); // no socket before the first send
    EXPECT_EQ(log->Count("Invalid socket"), 1);
    Mem::SgList<3> list;
    list.Add({"abc", 3});
    list.Add({"defg", 4});
    list.Add({"h", 1});
    // The three pieces, 3 + 4 + 1 bytes, must leave as a single datagram, which the one Receive
    // below confirms.
    EXPECT_EQ(client.Send(list), 8);
    Bytes got;
    int from = 0;
    // from takes the client's port, which the system chose at the send; both senders below need it
    // to reach the client.
    ASSERT_TRUE(peer.Receive(got, 1s, &from));
    EXPECT_EQ(std::string(got.begin(), got.end()), "abcdefgh");
    // A datagram from another host or port is dropped, the peer's is taken.
    ASSERT_TRUE(stranger.SendTo(from, Bytes{'x'}));
    ASSERT_TRUE(peer.SendTo(from, Bytes{'o', 'k'}));
    // The stranger's datagram was sent first, so this read has to drop it and go on waiting for
    // the peer's two bytes.
    EXPECT_EQ(client.ReadRaw(buffer, sizeof buffer, 1s), 2);
    EXPECT_EQ(std::string(buffer, 2), "ok");
    EXPECT_EQ(log->Count("Dropped a datagram"), 1);
    // A time-out gives 0, unlike the -1 for a missing socket.
    EXPECT_EQ(client.ReadRaw(buffer, sizeof buffer, 10ms), 0);
    // A tcp endpoint is refused and the destination stays.
    EXPECT_FALSE(client.Connect(Tcp(1)));
    EXPECT_EQ(client.Send(list), 8);
    EXPECT_TRUE(peer.Receive(got, 1s));
    client.Close();
    EXPECT_TRUE(client.GetSockets().empty());
}

TEST(UdpServer, RepliesToTheLastSenderAndRefusesOversizedDatagrams)
{
    auto log = NewLog();
    // 64 is the largest message this server takes, which the checks at the end rely on.
    UdpServer server(64);
    server.SetLogger(log);
    // A UDP server refuses a tcp address. With udp, the * lets the system choose the port, which
    // Bind returns.
    EXPECT_EQ(server.Bind("tcp://127.0.0.1:*"), -1);
    const int port = server.Bind("udp://127.0.0.1:*");
    ASSERT_GT(port, 0);
    server.RegisterHandler([](const unsigned char* d, unsigned n, Mem::IWritable& reply) {
        reply.Add(d, n);
        return true;
    });
    RawUdp a, b;
    // Two rounds make the sender change in both directions, so a server that stuck to its first or
    // previous peer would answer the wrong socket.
    for (int round = 0; round < 2; ++round) {
        for (RawUdp* peer : {&a, &b}) {
            const Bytes message{static_cast<std::uint8_t>(peer == &a ? 'A' : 'B')};
            ASSERT_TRUE(peer->SendTo(port, message));
            EXPECT_EQ(server.Process(1s), 1);
            Bytes got;
            ASSERT_TRUE(peer->Receive(got, 1s));
            EXPECT_EQ(got, message);
        }
    }
    ASSERT_TRUE(a.SendTo(port, Bytes(100, 1)));
    // A 100-byte datagram is an error as a whole, not a message cut to 64. One of exactly 64 then
    // passes, which also shows that the server goes on after the error.
    EXPECT_EQ(server.Process(1s), -1);
    EXPECT_EQ(log->Count("truncated the message (100 > 64)"), 1);
    ASSERT_TRUE(a.SendTo(port, Bytes(64, 1)));
    EXPECT_EQ(server.Process(1s), 64);
    EXPECT_FALSE(server.Send(Mem::SgList<1>()));
}

TEST(ClientFacade, ChoosesTheTransportFromTheEndpoint)
{
    Client client;
    // With no transport chosen yet, Send reports -1 and Read a null pointer.
    EXPECT_EQ(client.Send(Mem::SgList<1>()), -1);
    EXPECT_EQ(client.Read(0ns).GetPointer(), nullptr);
    EXPECT_TRUE(client.GetEndpoint().empty());
    // The scheme is matched without regard to case, and Connect succeeds for UDP with nothing
    // listening on the port.
    EXPECT_TRUE(client.Connect("UDP://127.0.0.1:1979"));
    EXPECT_NE(dynamic_cast<UdpClient*>(client.GetTransport()), nullptr);
    EXPECT_FALSE(client.Connect("xyz://127.0.0.1:7000"));
    // A failed Connect still replaces the transport: the unknown scheme leaves a TcpClient where
    // the UdpClient was.
    EXPECT_NE(dynamic_cast<TcpClient*>(client.GetTransport()), nullptr);
}

TEST(ClientFacade, FillsHeadersThatFitAndSkipsOthers)
{
    RawUdp peer;
    Client client;
    ASSERT_TRUE(client.Connect(Udp(peer.Port())));
    Mem::SgList<1> hello;
    hello.Add({"?", 1});
    // This send opens the socket and shows the peer which port to answer.
    ASSERT_EQ(client.Send(hello), 1);
    Bytes got;
    int from = 0;
    ASSERT_TRUE(peer.Receive(got, 1s, &from));
    // Headers are filled in order and only whole. In the 6-byte message h1 takes 4 and 2 are left,
    // so the 4-byte h2 is skipped, h3 takes the 5 and the 6 remains as the rest.
    struct Case {
        Bytes message;
        Bytes h1, h2, h3, rest;
    } cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1, 2, 3, 4}, {5, 6, 7, 8}, {9}, {10, 11}},
        {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}, {0, 0, 0, 0}, {5}, {6}},
    };
    for (const auto& c : cases) {
        // Zeroed for each case, because a skipped header is left untouched and is then compared
        // with zeros.
        std::uint8_t h1[4] = {}, h2[4] = {}, h3[1] = {};
        Mem::SgList<3> headers;
        headers.Add({h1, 4});
        headers.Add({h2, 4});
        headers.Add({h3, 1});
        ASSERT_TRUE(peer.SendTo(from, c.message));
        const auto rest = client.Read(headers, 1s);
        ASSERT_NE(rest.GetPointer(), nullptr);
        EXPECT_EQ(Bytes(h1, h1 + 4), c.h1);
        EXPECT_EQ(Bytes(h2, h2 + 4), c.h2);
        EXPECT_EQ(Bytes(h3, h3 + 1), c.h3);
        EXPECT_EQ(Bytes(rest.GetPointer(), rest.GetPointer() + rest.GetSize()), c.rest);
    }
    const auto none = client.Read(10ms);
    // The pointer tells the two empty results apart: not null with size 0 after a time-out, null
    // after an error.
    EXPECT_NE(none.GetPointer(), nullptr);
    EXPECT_EQ(none.GetSize(), 0u);
    client.Close();
    EXPECT_EQ(client.Read(10ms).GetPointer(), nullptr); // read error
}

TEST(ServerFacade, ProcessHandlesEveryPendingRequest)
{
    Server server;
    // Before a Bind each of these calls answers with its own failure value.
    EXPECT_EQ(server.GetPort(), -1);
    EXPECT_EQ(server.Process(0ns), -1);
    EXPECT_FALSE(server.Purge(0ns));
    server.SetSendTwice(true); // no transport yet: no effect
    int calls = 0;
    server.RegisterHandler([&](const unsigned char*, unsigned, Mem::IWritable& reply) {
        ++calls;
        reply.Add("r", 1);
        return true;
    });
    const int port = server.Bind("udp://127.0.0.1:*");
    ASSERT_GT(port, 0);
    RawUdp peer;
    ASSERT_TRUE(peer.SendTo(port, Bytes(3, 1)));
    ASSERT_TRUE(peer.SendTo(port, Bytes(5, 1)));
    ASSERT_TRUE(peer.SendTo(port, Bytes(7, 1)));
    // Gives all three datagrams time to queue, so that one Process call finds them together: 3 + 5
    // + 7 = 15 bytes.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(server.Process(1s), 15);
    EXPECT_EQ(calls, 3);
    Bytes got;
    int replies = 0;
    // Counts until 50 ms pass without a reply, so surplus replies would be seen as well.
    while (peer.Receive(got, 50ms))
        ++replies;
    EXPECT_EQ(replies, 3); // once each: send-twice was set before the bind
    // Now that a transport exists the setting takes hold, and one request brings two replies.
    server.SetSendTwice(true);
    ASSERT_TRUE(peer.SendTo(port, Bytes(1, 1)));
    EXPECT_EQ(server.Process(1s), 1);
    replies = 0;
    while (peer.Receive(got, 50ms))
        ++replies;
    EXPECT_EQ(replies, 2);
}

TEST(ServerFacade, RebindAnnouncesTheOldDescriptorsClosed)
{
    std::vector<std::pair<ISocket::SocketEvent, int>> events;
    Server server;
    // Registered before the first Bind, so that the opening of the first socket is seen too.
    server.RegisterOnSocketEvent([&](ISocket::SocketEvent e, int fd) { events.push_back({e, fd}); });
    ASSERT_GT(server.Bind("tcp://127.0.0.1:*"), 0);
    const int first = server.GetSockets().at(0);
    ASSERT_GT(server.Bind("udp://127.0.0.1:*"), 0);
    // The old socket is announced closed before the new one opens. The last event's descriptor is
    // not compared, as the system may hand out the same number again.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], std::make_pair(ISocket::SocketEvent::Opened, first));
    EXPECT_EQ(events[1], std::make_pair(ISocket::SocketEvent::Closed, first));
    EXPECT_EQ(events[2].first, ISocket::SocketEvent::Opened);
    EXPECT_EQ(server.GetSockets().size(), 1u);
}

TEST(ServerFacade, TcpRoundTripThroughBothFacades)
{
    Server server(1024);
    server.RegisterHandler([](const unsigned char* d, unsigned n, Mem::IWritable& reply) {
        reply.Add(d, n);
        return true;
    });
    // Port 0 asks for a free port, as * does in the other tests.
    const int port = server.Bind("tcp://127.0.0.1:0");
    ASSERT_GT(port, 0);
    Client client(1024);
    ASSERT_TRUE(client.Connect(Tcp(port)));
    EXPECT_EQ(client.GetEndpoint(), Tcp(port));
    Mem::SgList<1> payload;
    payload.Add({"ping", 4});
    ASSERT_EQ(client.Send(payload), 4);
    int handled = 0;
    // Process may first have only the connection to accept, so a result of 0 or less is not final;
    // twenty tries of 50 ms allow about a second.
    for (int i = 0; i < 20 && handled <= 0; ++i)
        handled = server.Process(50ms);
    EXPECT_EQ(handled, 4);
    const auto reply = client.Read(1s);
    ASSERT_EQ(reply.GetSize(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.GetPointer()), 4), "ping");
}

}  // namespace UdpFacadeTestsCases
}  // namespace
