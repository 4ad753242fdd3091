// Sockets, the socket server, the UDP handshake and the address helpers, on loopback.
#include <Wyx/WyxSocket.h>
#include <Wyx/WyxTime.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <string>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SocketTestsCases {

namespace {

// Port 0 lets the kernel choose a free port when the socket is bound, so the tests need no fixed
// port numbers. The socket and server constructors write the chosen port back into their parameter
// block, where the tests pick it up.
sockaddr_in Loopback(std::uint16_t port = 0)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Fields not set here stay zero. The constructor takes this block by pointer and writes the status
// and the bound address back into it, so a test must keep the block and read it after
// construction.
WYXSOCKETPARAM SocketParam(WYX_SOCKET_PROTOCOL protocol, const char* name = "test", bool blocking = false)
{
    WYXSOCKETPARAM p{};
    std::snprintf(p.Head_X.Name_c, sizeof(p.Head_X.Name_c), "%s", name);
    p.Head_X.Blocking_B = blocking;
    p.Protocol_E = protocol;
    p.IpAddress_X = Loopback();
    return p;
}

// As with SocketParam, the block also carries results: the status, the bound address with its real
// port, and the client limit, which the server may lower.
WYXSOCKETSERVERPARAM ServerParam(WYX_SOCKET_PROTOCOL protocol, unsigned int clients, const char* name = "srv")
{
    WYXSOCKETSERVERPARAM p{};
    p.ReuseAddress_B = true;
    p.IpAddress_X = Loopback();
    p.Protocol_E = protocol;
    p.NbMaxClient_U32 = clients;
    std::snprintf(p.Name_c, sizeof(p.Name_c), "%s", name);
    return p;
}

// The pair owns the server and the client, but it does not delete the accepted socket, which is a
// plain pointer handed out by the server. Members are destroyed in reverse order, so the client
// closes before the server.
struct TcpPair {
    std::unique_ptr<WyxSocketServer> server;
    std::unique_ptr<WyxSocket> client;
    WyxSocket* accepted = nullptr;
};

// One thread is enough, because the kernel completes a TCP connection in the listen queue before
// the server accepts it. The checks are EXPECT, as ASSERT can't be used in a function that returns
// a value, so callers must test accepted for null themselves.
TcpPair MakeTcpPair(bool blocking = false)
{
    TcpPair pair;
    auto sp = ServerParam(WYX_SOCKET_TCP, 4);
    sp.Blocking_B = blocking;
    pair.server = std::make_unique<WyxSocketServer>(&sp);
    EXPECT_EQ(sp.Status_U32, 0u);
    auto cp = SocketParam(WYX_SOCKET_TCP, "cli", blocking);
    pair.client = std::make_unique<WyxSocket>(&cp);
    EXPECT_EQ(cp.Head_X.Status_U32, 0u);
    // This is the address the server was really bound to, with the port chosen by the kernel, so
    // it can only be read after the server is constructed.
    sockaddr_in target = sp.IpAddress_X;
    EXPECT_EQ(pair.client->V_Connect(2000, &target, 0, nullptr), 0u);
    pair.accepted = pair.server->WaitForConnection(2000, 0, nullptr, nullptr);
    EXPECT_NE(pair.accepted, nullptr);
    return pair;
}

} // namespace

TEST(WyxSocket, TcpRoundTripBothModes)
{
    for (const bool blocking : {false, true}) {
        TcpPair pair = MakeTcpPair(blocking);
        ASSERT_NE(pair.accepted, nullptr);
        EXPECT_TRUE(pair.client->V_IsComChannelAlive());
        const char message[] = "hello, server";
        // The size counts the terminator, 13 characters and 1 byte, so the received bytes can be
        // compared as a string.
        unsigned int size = sizeof(message);
        ASSERT_EQ(pair.client->V_WriteData(1000, &size, reinterpret_cast<const unsigned char*>(message)), 0u);
        EXPECT_EQ(size, sizeof(message));
        unsigned char in[64] = {};
        // A TCP read waits until the full count has arrived, so the exact message size is
        // requested. Asking for all 64 bytes would run into the timeout.
        size = sizeof(message);
        ASSERT_EQ(pair.accepted->V_ReadData(1000, &size, in), 0u);
        EXPECT_EQ(size, sizeof(message));
        EXPECT_STREQ(reinterpret_cast<char*>(in), message);
        WYXCOMCHANNELSTATUS status{};
        EXPECT_EQ(pair.accepted->V_GetStatus(&status), 0u);
        EXPECT_TRUE(status.Connected_B);
        EXPECT_EQ(status.NbIn_U32, 0u);
        // The accepted client knows its peer.
        std::uint32_t address = 0;
        unsigned short port = 0;
        pair.accepted->GetRemoteEndpoint(&address, &port);
        // GetRemoteEndpoint returns address and port in host order, so they compare directly with
        // INADDR_LOOPBACK and need no htonl.
        EXPECT_EQ(address, INADDR_LOOPBACK);
        unsigned short clientPort = 0;
        // Either output may be left out by passing null, as is done here for the address.
        pair.client->GetLocalEndpoint(nullptr, &clientPort);
        EXPECT_EQ(port, clientPort);
    }
}

TEST(WyxSocket, TcpReadTimeouts)
{
    TcpPair pair = MakeTcpPair();
    ASSERT_NE(pair.accepted, nullptr);
    unsigned char in[32];
    unsigned int size = 8;
    // With no waiting time, an empty queue is reported as WYX_ERR_READ. WYX_ERR_TIMEOUT is kept
    // for a read that did wait.
    EXPECT_EQ(pair.accepted->V_ReadData(0, &size, in), WYX_ERR_READ);
    EXPECT_EQ(size, 0u);
    // Part of the data, then the timeout.
    const unsigned char part[4] = {1, 2, 3, 4};
    size = 4;
    ASSERT_EQ(pair.client->V_WriteData(1000, &size, part), 0u);
    size = 8;
    const std::uint32_t start = Wyx_GetTickCount();
    EXPECT_EQ(pair.accepted->V_ReadData(100, &size, in), WYX_ERR_TIMEOUT);
    // On a timeout the size tells how much did arrive: 8 bytes were asked for, 4 were sent, and
    // those 4 are already in the buffer.
    EXPECT_EQ(size, 4u);
    // The limit is 99 and not 100 to allow for the rounding of the tick count. The unsigned
    // difference also stays right if the counter wraps between the two readings.
    EXPECT_GE(Wyx_GetTickCount() - start, 99u);
    size = 0;
    // A read of zero bytes succeeds at once, even with nothing queued and no waiting time.
    EXPECT_EQ(pair.accepted->V_ReadData(0, &size, in), 0u);
    EXPECT_EQ(pair.accepted->V_ReadData(0, nullptr, in), WYX_ERR_EINVAL);
}

// A peer that disconnects in the middle of a message.
TEST(WyxSocket, PeerClosingMidMessage)
{
    TcpPair pair = MakeTcpPair();
    ASSERT_NE(pair.accepted, nullptr);
    const unsigned char half[10] = {};
    unsigned int size = sizeof(half);
    ASSERT_EQ(pair.client->V_WriteData(1000, &size, half), 0u);
    // Destroying the client closes the connection with 10 bytes still unread on the other side.
    pair.client.reset();
    unsigned char in[20];
    size = sizeof(in);
    // The reader asks for 20 bytes, gets the 10 that were sent and then meets the end of the
    // stream. That is a lost connection, not a timeout, and the size still reports the 10 bytes.
    EXPECT_EQ(pair.accepted->V_ReadData(2000, &size, in), WYX_ERR_CONNECT);
    EXPECT_EQ(size, 10u);
    EXPECT_FALSE(pair.accepted->V_IsComChannelAlive());
    WYXCOMCHANNELSTATUS status{};
    pair.accepted->V_GetStatus(&status);
    EXPECT_FALSE(status.Connected_B);
    // The status keeps the error of the failed read, so a caller can learn the cause afterwards.
    EXPECT_EQ(status.Error_U32, WYX_ERR_CONNECT);
}

TEST(WyxSocket, ClosedPeerSeenByStatus)
{
    TcpPair pair = MakeTcpPair();
    ASSERT_NE(pair.accepted, nullptr);
    pair.client.reset();
    WYXCOMCHANNELSTATUS status{};
    const std::uint32_t start = Wyx_GetTickCount();
    // No read is made here: V_GetStatus has to notice the closed connection by itself. The close
    // may take a moment to arrive, hence the polling for up to two seconds.
    do {
        pair.accepted->V_GetStatus(&status);
    } while (status.Connected_B && Wyx_GetTickCount() - start < 2000);
    EXPECT_FALSE(status.Connected_B);
    EXPECT_FALSE(pair.accepted->V_IsComChannelAlive());
}

// A full send buffer is not a closed peer.
TEST(WyxSocket, FullSendBufferIsNotAClosedPeer)
{
    TcpPair pair = MakeTcpPair();
    ASSERT_NE(pair.accepted, nullptr);
    std::vector<unsigned char> block(64 * 1024, 0x5A);
    unsigned int rc = 0;
    // The accepted side never reads, so the socket buffers fill up. 200 blocks of 64 KiB make 12.5
    // MiB, and the loop ends at the first write that no longer fits.
    for (int i = 0; i < 200 && rc == 0; ++i) {
        unsigned int size = static_cast<unsigned int>(block.size());
        rc = pair.client->V_WriteData(0, &size, block.data());
    }
    // A write with no waiting time reports a full buffer as a timeout, unlike a read, which
    // reports an empty queue as WYX_ERR_READ.
    EXPECT_EQ(rc, WYX_ERR_TIMEOUT);
    WYXCOMCHANNELSTATUS status{};
    EXPECT_EQ(pair.client->V_GetStatus(&status), 0u);
    EXPECT_TRUE(status.Connected_B);
    EXPECT_TRUE(pair.client->V_IsComChannelAlive());
}

TEST(WyxSocketServer, SeveralClientsAndTableLimits)
{
    auto sp = ServerParam(WYX_SOCKET_TCP, 150);
    WyxSocketServer server(&sp);
    ASSERT_EQ(sp.Status_U32, 0u);
    // The table holds at most 100 clients. The request for 150 is lowered, and the value in use is
    // written back to the parameter block.
    EXPECT_EQ(sp.NbMaxClient_U32, 100u);
    EXPECT_NE(sp.IpAddress_X.sin_port, 0);

    auto small = ServerParam(WYX_SOCKET_TCP, 3);
    WyxSocketServer three(&small);
    ASSERT_EQ(small.Status_U32, 0u);
    std::vector<std::unique_ptr<WyxSocket>> clients;
    std::vector<WyxSocket*> accepted;
    // Four clients connect although the table has three slots. The fourth connection still
    // succeeds, because the kernel queues it before the server accepts anything.
    for (int i = 0; i < 4; ++i) {
        auto cp = SocketParam(WYX_SOCKET_TCP, "c");
        clients.push_back(std::make_unique<WyxSocket>(&cp));
        sockaddr_in target = small.IpAddress_X;
        ASSERT_EQ(clients.back()->V_Connect(2000, &target, 0, nullptr), 0u);
    }
    for (int i = 0; i < 3; ++i) {
        unsigned int connected = 0;
        WyxSocket* client = three.ProcessConnectionRequest(2000, &connected, nullptr);
        ASSERT_NE(client, nullptr);
        // The count that is returned already includes the client just accepted, so it runs 1, 2,
        // 3.
        EXPECT_EQ(connected, static_cast<unsigned int>(i + 1));
        EXPECT_EQ(client->GetServer(), &three);
        accepted.push_back(client);
    }
    // Full table: nothing is accepted.
    EXPECT_EQ(three.WaitForConnection(50, 0, nullptr, nullptr), nullptr);
    // Each client talks to its own accepted socket.
    for (int i = 0; i < 3; ++i) {
        unsigned char byte = static_cast<unsigned char>(i);
        unsigned int size = 1;
        ASSERT_EQ(clients[static_cast<std::size_t>(i)]->V_WriteData(1000, &size, &byte), 0u);
    }
    // The order of acceptance is not taken for granted, so the bytes are collected and sorted
    // before they are compared. Each byte starts as 0xFF, which none of the clients sends.
    std::vector<int> seen;
    for (WyxSocket* a : accepted) {
        unsigned char byte = 0xFF;
        unsigned int size = 1;
        ASSERT_EQ(a->V_ReadData(1000, &size, &byte), 0u);
        seen.push_back(byte);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    // Deleting a client frees its slot; the waiting fourth gets in.
    delete accepted[1];
    // The destructor of an accepted socket reports to its server, which brings the count from 3 to
    // 2. Without that the slot would stay taken and the fourth client could not get in.
    EXPECT_EQ(three.GetNbConnected(), 2u);
    WyxSocket* fourth = three.WaitForConnection(2000, 0, nullptr, nullptr);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(three.GetNbConnected(), 3u);
    EXPECT_EQ(three.RemoveConnection(fourth, true), 0u);
    WyxSocket stranger;
    // A socket the server did not accept is not in its table, so the removal is refused.
    EXPECT_EQ(three.RemoveConnection(&stranger, false), WYX_ERR_NOT_FOUND);
}

TEST(WyxSocketServer, BindFailureIsReported)
{
    auto first = ServerParam(WYX_SOCKET_TCP, 1);
    // Address reuse is switched off on both servers so that the second bind to the same port has
    // to fail.
    first.ReuseAddress_B = false;
    WyxSocketServer a(&first);
    ASSERT_EQ(first.Status_U32, 0u);
    auto second = ServerParam(WYX_SOCKET_TCP, 1);
    second.ReuseAddress_B = false;
    // The first server's block now holds the port chosen by the kernel. Copied before that server
    // was constructed, it would still hold port 0 and the two would not collide.
    second.IpAddress_X = first.IpAddress_X;
    WyxSocketServer b(&second);
    // The constructor reports a failure through the status field, so a caller has to look there.
    // The failed object can still be called, and it simply accepts nobody.
    EXPECT_EQ(second.Status_U32, WYX_ERR_SOCKET);
    EXPECT_EQ(b.WaitForConnection(0, 0, nullptr, nullptr), nullptr);
}

TEST(WyxSocket, UdpOneDatagramPerReadAndCutting)
{
    auto rp = SocketParam(WYX_SOCKET_UDP, "rx");
    // Both parts of the large write further down wait in the receive queue before the first of
    // them is read, so the queue needs room for more than 70000 bytes.
    rp.Head_X.RcvBufferSize_U32 = 1024 * 1024;
    WyxSocket receiver(&rp);
    ASSERT_EQ(rp.Head_X.Status_U32, 0u);
    auto tp = SocketParam(WYX_SOCKET_UDP, "tx");
    WyxSocket sender(&tp);
    ASSERT_EQ(tp.Head_X.Status_U32, 0u);
    // The destination is set directly through the returned reference. V_Connect would start a
    // handshake, which nobody here would answer.
    sender.RemoteAddress() = rp.IpAddress_X;

    // Two small datagrams: each read returns one.
    const unsigned char a[3] = {1, 2, 3};
    const unsigned char b[5] = {4, 5, 6, 7, 8};
    unsigned int size = sizeof(a);
    ASSERT_EQ(sender.V_WriteData(1000, &size, a), 0u);
    size = sizeof(b);
    ASSERT_EQ(sender.V_WriteData(1000, &size, b), 0u);
    std::vector<unsigned char> in(70000);
    // For UDP the size on entry is only the room in the buffer. The read returns after one
    // datagram, with 3 bytes here, and does not wait for the remaining room to be filled.
    size = static_cast<unsigned int>(in.size());
    ASSERT_EQ(receiver.V_ReadData(1000, &size, in.data()), 0u);
    EXPECT_EQ(size, 3u);
    size = static_cast<unsigned int>(in.size());
    ASSERT_EQ(receiver.V_ReadData(1000, &size, in.data()), 0u);
    EXPECT_EQ(size, 5u);
    // The sender of the last datagram is the remote address.
    std::uint32_t address = 0;
    unsigned short port = 0;
    receiver.GetRemoteEndpoint(&address, &port);
    // The sender's parameter block holds its port in network order, while GetRemoteEndpoint gives
    // host order.
    EXPECT_EQ(port, ntohs(tp.IpAddress_X.sin_port));

    // A write larger than one datagram is cut at the IPv4 limit.
    std::vector<unsigned char> big(70000, 0x11);
    size = static_cast<unsigned int>(big.size());
    ASSERT_EQ(sender.V_WriteData(1000, &size, big.data()), 0u);
    // The size reports the whole amount even though it left as two datagrams. An IPv4 datagram
    // carries at most 65535 - 20 - 8 = 65507 bytes of UDP data, which leaves 4493 for the second
    // one.
    EXPECT_EQ(size, 70000u);
    size = static_cast<unsigned int>(in.size());
    ASSERT_EQ(receiver.V_ReadData(1000, &size, in.data()), 0u);
    EXPECT_EQ(size, WYX_UDP_MAX_DATAGRAM);
    size = static_cast<unsigned int>(in.size());
    ASSERT_EQ(receiver.V_ReadData(1000, &size, in.data()), 0u);
    EXPECT_EQ(size, 70000u - WYX_UDP_MAX_DATAGRAM);

    size = 10;
    EXPECT_EQ(receiver.V_ReadData(0, &size, in.data()), WYX_ERR_READ);
    size = 10;
    // The same empty queue gives two results: WYX_ERR_READ when no wait was allowed, and
    // WYX_ERR_TIMEOUT after waiting 30 ms.
    EXPECT_EQ(receiver.V_ReadData(30, &size, in.data()), WYX_ERR_TIMEOUT);
    EXPECT_EQ(size, 0u);
}

// The UDP text handshake of a server, with a peer that first sends garbage.
TEST(WyxSocketServer, UdpHandshakeAndGarbage)
{
    auto sp = ServerParam(WYX_SOCKET_UDP, 1, "udpsrv");
    WyxSocketServer server(&sp);
    ASSERT_EQ(sp.Status_U32, 0u);
    auto cp = SocketParam(WYX_SOCKET_UDP, "peer");
    WyxSocket peer(&cp);
    ASSERT_EQ(cp.Head_X.Status_U32, 0u);

    // Garbage first: rejected.
    const char garbage[] = "\x01\x02 not a handshake";
    // The datagram goes out through the raw descriptor, because V_Connect would wait for an answer
    // to its handshake.
    ASSERT_EQ(sendto(peer.GetDescriptor(), garbage, sizeof(garbage), 0,
                     reinterpret_cast<const sockaddr*>(&sp.IpAddress_X), sizeof(sp.IpAddress_X)),
              static_cast<ssize_t>(sizeof(garbage)));
    WyxSocket* none = nullptr;
    // As long as the garbage is rejected, the loop runs through all 200 rounds of about 1 ms. This
    // gives the server time to read the datagram, and a client accepted by mistake ends the loop
    // early.
    for (int i = 0; i < 200 && none == nullptr; ++i) {
        unsigned int connected = 0;
        none = server.ProcessConnectionRequest(0, &connected, "Remote");
        if (server.GetNbConnected() == 0 && none == nullptr)
            Wyx_Sleep(1);
        else
            break;
    }
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(server.GetNbConnected(), 0u);

    // The real handshake, answered from the client's own port.
    std::thread connector([&] {
        // V_Connect sends this text and waits for the answer, so it runs in its own thread while
        // the main thread polls the server. The length leaves out the terminator. "Remote" is the
        // same name that is given to ProcessConnectionRequest.
        char text[] = "WYX_UDP_CONNECT_XMR_01:Remote";
        sockaddr_in target = sp.IpAddress_X;
        EXPECT_EQ(peer.V_Connect(2000, &target, sizeof(text) - 1, reinterpret_cast<unsigned char*>(text)), 0u);
    });
    WyxSocket* client = nullptr;
    const std::uint32_t start = Wyx_GetTickCount();
    while (client == nullptr && Wyx_GetTickCount() - start < 2000) {
        // With no waiting time each call returns at once, so the loop itself keeps the limit of
        // two seconds.
        client = server.ProcessConnectionRequest(0, nullptr, "Remote");
        if (client == nullptr)
            Wyx_Sleep(1);
    }
    // The join comes before the ASSERT. Leaving the test with the thread still joinable would end
    // the whole program, and the peer may only be read once the thread is done with it.
    connector.join();
    ASSERT_NE(client, nullptr);
    std::uint32_t address = 0;
    unsigned short peerSidePort = 0;
    peer.GetRemoteEndpoint(&address, &peerSidePort);
    unsigned short clientPort = 0;
    client->GetLocalEndpoint(nullptr, &clientPort);
    // The answer came from the socket made for this client, so the peer now sends there. The
    // server's own port stays free for further handshakes.
    EXPECT_EQ(peerSidePort, clientPort);
    EXPECT_NE(clientPort, ntohs(sp.IpAddress_X.sin_port));
    // Data both ways on the new pair.
    unsigned char ping[4] = {'p', 'i', 'n', 'g'};
    unsigned int size = 4;
    ASSERT_EQ(peer.V_WriteData(1000, &size, ping), 0u);
    unsigned char in[16] = {};
    // The whole buffer is offered, since a UDP read ends with the datagram. The 4 bytes that
    // arrive are sent back as they are and must return as "ping".
    size = sizeof(in);
    ASSERT_EQ(client->V_ReadData(1000, &size, in), 0u);
    EXPECT_EQ(size, 4u);
    size = 4;
    ASSERT_EQ(client->V_WriteData(1000, &size, in), 0u);
    size = sizeof(in);
    ASSERT_EQ(peer.V_ReadData(1000, &size, in), 0u);
    EXPECT_EQ(std::memcmp(in, "ping", 4), 0);
    // The one slot is taken.
    EXPECT_EQ(server.ProcessConnectionRequest(0, nullptr, "Remote"), nullptr);
}

// With no text given on either side, both use the built-in handshake text, and the two ends must
// still agree.
TEST(WyxSocket, UdpDefaultHandshakeText)
{
    auto lp = SocketParam(WYX_SOCKET_UDP, "listen");
    WyxSocket listener(&lp);
    ASSERT_EQ(lp.Head_X.Status_U32, 0u);
    auto cp = SocketParam(WYX_SOCKET_UDP, "peer");
    WyxSocket peer(&cp);
    std::unique_ptr<WyxSocket> client;
    // V_Listen hands the new socket to the caller, who must delete it. It is stored from the other
    // thread, so the main thread looks at it only after the join.
    std::thread accept([&] { client.reset(listener.V_Listen(2000, 0, nullptr, nullptr)); });
    sockaddr_in target = lp.IpAddress_X;
    EXPECT_EQ(peer.V_Connect(2000, &target, 0, nullptr), 0u);
    accept.join();
    ASSERT_NE(client, nullptr);
    // The new socket takes its name from the listener's, here "listen", with "clt_" in front and
    // more text behind. The 11 characters compared are exactly "clt_listen_".
    EXPECT_EQ(std::strncmp(client->GetParam().Head_X.Name_c, "clt_listen_", 11), 0);
    // The new socket talks to the peer's own port, and the peer was answered
    // from the new socket's port.
    unsigned short peerPort = 0;
    peer.GetLocalEndpoint(nullptr, &peerPort);
    std::uint32_t address = 0;
    unsigned short clientRemotePort = 0;
    client->GetRemoteEndpoint(&address, &clientRemotePort);
    EXPECT_EQ(clientRemotePort, peerPort);
    unsigned short clientPort = 0;
    client->GetLocalEndpoint(nullptr, &clientPort);
    unsigned short peerRemotePort = 0;
    peer.GetRemoteEndpoint(&address, &peerRemotePort);
    EXPECT_EQ(peerRemotePort, clientPort);
    EXPECT_NE(clientPort, ntohs(lp.IpAddress_X.sin_port));
}

TEST(WyxSocket, OptionsAndErrors)
{
    auto p = SocketParam(WYX_SOCKET_UDP);
    p.Head_X.RcvBufferSize_U32 = 0x7FFFFFF0u; // beyond the kernel maximum
    WyxSocket tooBig(&p);
    // A buffer size the kernel does not grant in full makes the whole setup fail. The descriptor
    // is then -1, and reads and writes are refused as invalid calls.
    EXPECT_EQ(p.Head_X.Status_U32, WYX_ERR_SOCKET);
    EXPECT_EQ(tooBig.GetDescriptor(), -1);
    unsigned int size = 1;
    unsigned char byte = 0;
    EXPECT_EQ(tooBig.V_ReadData(0, &size, &byte), WYX_ERR_EINVAL);
    EXPECT_EQ(tooBig.V_WriteData(0, &size, &byte), WYX_ERR_EINVAL);

    auto q = SocketParam(WYX_SOCKET_TCP);
    WyxSocket tcp(&q);
    ASSERT_EQ(q.Head_X.Status_U32, 0u);
    // A socket that is already open can't be set up a second time.
    EXPECT_EQ(tcp.InitializeSocket(&q), WYX_ERR_BAD_STATE);
    EXPECT_EQ(tcp.InitializeSocket(nullptr), WYX_ERR_EINVAL);
    EXPECT_EQ(tcp.SetSocketBufferSize(65536, 65536), 0u);
    EXPECT_EQ(tcp.DisableNagle(), 0u);
    // Multicast options need a UDP socket. The socket type decides here, as "lo" is a valid
    // interface and the same call succeeds on the UDP sender below.
    EXPECT_EQ(tcp.SetSendInterfaceForMulticast("lo"), WYX_ERR_WRONG_MODE);
    EXPECT_EQ(tcp.SetEventSelect(nullptr, 0), -1);
    EXPECT_EQ(tcp.V_GetStatus(nullptr), WYX_ERR_EINVAL);
    // Nobody listens on the port of a closed socket: refused.
    sockaddr_in closed = Loopback();
    {
        auto t = SocketParam(WYX_SOCKET_TCP);
        WyxSocket temp(&t);
        // The address is copied while the socket exists. When the inner block ends the socket is
        // closed, and its port no longer has an owner.
        closed = t.IpAddress_X;
    }
    const unsigned int rc = tcp.V_Connect(200, &closed, 0, nullptr);
    // Both codes are accepted, since the attempt may be refused at once or run out of its 200 ms.
    EXPECT_TRUE(rc == WYX_ERR_CONNECT || rc == WYX_ERR_TIMEOUT) << std::hex << rc;
    EXPECT_FALSE(tcp.V_IsComChannelAlive());
    // A missing target counts as a failed connection here, not as an invalid argument.
    EXPECT_EQ(tcp.V_Connect(0, nullptr, 0, nullptr), WYX_ERR_CONNECT);

    // Multicast sender: options only, nothing is sent.
    auto m = SocketParam(WYX_SOCKET_UDP, "mcast");
    m.MulticastSender_B = true;
    m.MulticastAddress_X.sin_family = AF_INET;
    m.MulticastAddress_X.sin_addr.s_addr = inet_addr("225.0.0.64");
    m.MulticastAddress_X.sin_port = htons(50002);
    m.Ttl_U32 = 4;
    WyxSocket sender(&m);
    ASSERT_EQ(m.Head_X.Status_U32, 0u);
    EXPECT_EQ(sender.SetSendInterfaceForMulticast("lo"), 0u);
    EXPECT_EQ(sender.SetSendInterfaceForMulticast("no_such_if0"), WYX_ERR_EINVAL);
    std::uint32_t address = 0;
    unsigned short port = 0;
    sender.GetRemoteEndpoint(&address, &port);
    // The multicast group becomes the remote address during setup, without any call to V_Connect.
    EXPECT_EQ(address, ntohl(inet_addr("225.0.0.64")));
    EXPECT_EQ(port, 50002);

    // Broadcast: connecting only sets the remote address.
    auto b = SocketParam(WYX_SOCKET_UDP, "bcast");
    b.Broadcast_B = true;
    // The port differs from the 41000 of the target below, so the check shows which one is used.
    b.BroadcastPort_U16 = 40000;
    WyxSocket broadcast(&b);
    ASSERT_EQ(b.Head_X.Status_U32, 0u);
    sockaddr_in target = Loopback(41000);
    EXPECT_EQ(broadcast.V_Connect(0, &target, 0, nullptr), 0u);
    broadcast.GetRemoteEndpoint(&address, &port);
    EXPECT_EQ(address, 0xFFFFFFFFu);
    EXPECT_EQ(port, 41000);
}

TEST(WyxSocket, PurgeAndTracking)
{
    TcpPair pair = MakeTcpPair();
    ASSERT_NE(pair.accepted, nullptr);
    std::vector<unsigned char> data(100, 1);
    unsigned int size = 100;
    ASSERT_EQ(pair.client->V_WriteData(1000, &size, data.data()), 0u);
    WYXCOMCHANNELSTATUS status{};
    const std::uint32_t start = Wyx_GetTickCount();
    // The bytes may arrive in pieces, so the status is polled until all 100 are counted or two
    // seconds have passed.
    do {
        pair.accepted->V_GetStatus(&status);
    } while (status.NbIn_U32 < 100 && Wyx_GetTickCount() - start < 2000);
    EXPECT_EQ(status.NbIn_U32, 100u);
    // The purge throws away what is queued. The second purge below finds nothing and must still
    // succeed.
    EXPECT_EQ(pair.accepted->V_PurgeData(100), 0u);
    pair.accepted->V_GetStatus(&status);
    EXPECT_EQ(status.NbIn_U32, 0u);
    EXPECT_EQ(pair.accepted->V_PurgeData(100), 0u);

    std::vector<WYXSOCKETPARAM> records(WYX_SOCKET_POT_SIZE);
    const unsigned int n = WyxSocket::S_CopyTrackedSockets(records.data(), WYX_SOCKET_POT_SIZE);
    // The pair alone accounts for three: the listening socket, the client and the accepted one. It
    // is a lower limit, as other live sockets may be in the list too.
    EXPECT_GE(n, 3u);
    bool found = false;
    // "cli" is the name MakeTcpPair gives its client, which must show up somewhere among the
    // copied records.
    for (unsigned int i = 0; i < n; ++i)
        found = found || std::strcmp(records[i].Head_X.Name_c, "cli") == 0;
    EXPECT_TRUE(found);
}

// A handshake datagram longer than the caller's buffer is cut and terminated within it.
TEST(WyxSocket, LongHandshakeDatagramStaysInTheBuffer)
{
    auto lp = SocketParam(WYX_SOCKET_UDP, "listen");
    WyxSocket listener(&lp);
    ASSERT_EQ(lp.Head_X.Status_U32, 0u);
    auto cp = SocketParam(WYX_SOCKET_UDP, "peer");
    WyxSocket peer(&cp);
    std::string datagram = "WYX_UDP_CONNECT_XMR_01:";
    // The prefix has 23 characters, so the datagram is 2023 bytes long, about twice the size of
    // the buffer offered below.
    datagram.append(2000, 'n');
    ASSERT_EQ(sendto(peer.GetDescriptor(), datagram.data(), datagram.size(), 0,
                     reinterpret_cast<const sockaddr*>(&lp.IpAddress_X), sizeof(lp.IpAddress_X)),
              static_cast<ssize_t>(datagram.size()));
    // The block is exactly as large as the size passed on, so a memory checker would report even
    // one byte written past it.
    auto* buffer = new unsigned char[1024];
    // The buffer works both ways: on entry it holds the expected handshake text, on return the
    // text received. The long name in the datagram differs from "Name", and the handshake is still
    // accepted.
    std::snprintf(reinterpret_cast<char*>(buffer), 1024, "WYX_UDP_CONNECT_XMR_01:Name");
    unsigned int size = 1024;
    std::unique_ptr<WyxSocket> client(listener.V_Listen(2000, 0, &size, buffer));
    ASSERT_NE(client, nullptr);
    // One of the 1024 bytes is kept for the terminator, so 1023 bytes of the datagram remain and
    // the last byte is zero.
    EXPECT_EQ(size, 1023u);
    EXPECT_EQ(buffer[1023], 0);
    delete[] buffer;
    // A text that is not terminated within the given size is refused.
    unsigned char unterminated[4] = {'a', 'b', 'c', 'd'};
    size = sizeof(unterminated);
    EXPECT_EQ(listener.V_Listen(0, 0, &size, unterminated), nullptr);
}

// With flag bit 0, queued handshakes are drained and the last sender becomes the peer.
TEST(WyxSocket, HandshakeDrainKeepsTheLastSender)
{
    auto lp = SocketParam(WYX_SOCKET_UDP, "listen");
    WyxSocket listener(&lp);
    auto ap = SocketParam(WYX_SOCKET_UDP, "a");
    WyxSocket a(&ap);
    auto bp = SocketParam(WYX_SOCKET_UDP, "b");
    WyxSocket b(&bp);
    // The text is sent without its terminator, so the listener gets exactly 16 bytes.
    const char text[] = "XMR_COM_CON_0100";
    // The sender a comes first and twice, b last. If the listener stopped after one or two
    // datagrams, the port checked below would be that of a.
    for (WyxSocket* s : {&a, &a, &b})
        ASSERT_EQ(sendto(s->GetDescriptor(), text, sizeof(text) - 1, 0,
                         reinterpret_cast<const sockaddr*>(&lp.IpAddress_X), sizeof(lp.IpAddress_X)),
                  static_cast<ssize_t>(sizeof(text) - 1));
    // Loopback delivers at send time; a short pause covers a busy machine.
    Wyx_Sleep(20);
    WYXCOMCHANNELSTATUS status{};
    // The second argument is the flag word, and the value 1 sets bit 0.
    std::unique_ptr<WyxSocket> client(listener.V_Listen(2000, 1, nullptr, nullptr));
    ASSERT_NE(client, nullptr);
    std::uint32_t address = 0;
    unsigned short port = 0;
    client->GetRemoteEndpoint(&address, &port);
    EXPECT_EQ(port, ntohs(bp.IpAddress_X.sin_port));
    // Nothing is left queued.
    listener.V_GetStatus(&status);
    EXPECT_EQ(status.NbIn_U32, 0u);
}

// A link made by the handshake follows the peer that completed it: another
// sender (another loopback address, or another port of the same one) cannot
// feed it or turn its answers away; an unconnected socket still answers
// whoever wrote last.
TEST(WyxSocket, HandshakeLinkIgnoresOtherSenders)
{
    auto lp = SocketParam(WYX_SOCKET_UDP, "listen");
    WyxSocket listener(&lp);
    ASSERT_EQ(lp.Head_X.Status_U32, 0u);
    auto pp = SocketParam(WYX_SOCKET_UDP, "peer");
    WyxSocket peer(&pp);
    ASSERT_EQ(pp.Head_X.Status_U32, 0u);
    const char text[] = "XMR_COM_CON_0100";
    // The handshake is sent by hand instead of with V_Connect. It waits in the listener's queue
    // until V_Listen is called, so the test needs no second thread.
    ASSERT_EQ(sendto(peer.GetDescriptor(), text, sizeof(text) - 1, 0,
                     reinterpret_cast<const sockaddr*>(&lp.IpAddress_X), sizeof(lp.IpAddress_X)),
              static_cast<ssize_t>(sizeof(text) - 1));
    std::unique_ptr<WyxSocket> link(listener.V_Listen(2000, 0, nullptr, nullptr));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->IsPeerFixed());
    // The peer learns the link's port from the handshake's answer.
    unsigned char answer[64];
    sockaddr_in linkAddress{};
    socklen_t linkLength = sizeof(linkAddress);
    // recvfrom is used because it also returns the sender's address, which is the link's own port
    // and the target for everything sent below. Taking the answer out here also keeps it from
    // being mistaken for the reply later.
    ASSERT_GT(recvfrom(peer.GetDescriptor(), answer, sizeof(answer), 0, reinterpret_cast<sockaddr*>(&linkAddress),
                       &linkLength),
              0);

    // Two intruders: another loopback address, and another port of 127.0.0.1.
    auto ip = SocketParam(WYX_SOCKET_UDP, "other address");
    // 0x7F000002 is 127.0.0.2. This sender differs from the peer in its address, the next one only
    // in its port, so the link has to compare both to turn them away.
    ip.IpAddress_X.sin_addr.s_addr = htonl(0x7F000002);
    WyxSocket otherAddress(&ip);
    ASSERT_EQ(ip.Head_X.Status_U32, 0u);
    auto op = SocketParam(WYX_SOCKET_UDP, "other port");
    WyxSocket otherPort(&op);
    ASSERT_EQ(op.Head_X.Status_U32, 0u);
    // The intruders send before the peer does, so their two datagrams are ahead in the queue and
    // the link must pass over them to reach the peer's data.
    for (WyxSocket* intruder : {&otherAddress, &otherPort}) {
        const char takeOver[] = "intruder";
        ASSERT_EQ(sendto(intruder->GetDescriptor(), takeOver, sizeof(takeOver), 0,
                         reinterpret_cast<const sockaddr*>(&linkAddress), sizeof(linkAddress)),
                  static_cast<ssize_t>(sizeof(takeOver)));
    }
    const char fromPeer[] = "peer data";
    ASSERT_EQ(sendto(peer.GetDescriptor(), fromPeer, sizeof(fromPeer), 0, reinterpret_cast<const sockaddr*>(&linkAddress),
                     sizeof(linkAddress)),
              static_cast<ssize_t>(sizeof(fromPeer)));

    unsigned char buffer[64] = {};
    unsigned int size = sizeof(buffer);
    ASSERT_EQ(link->V_ReadData(2000, &size, buffer), 0u);
    // The string is built with an explicit length, so the terminator that was sent along is
    // compared as well.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), std::string(fromPeer, sizeof(fromPeer)));
    // The single read has dropped and counted both foreign datagrams without giving them to the
    // caller.
    EXPECT_EQ(link->GetForeignDatagramCount(), 2u);

    // The answer still goes to the peer; the intruders receive nothing.
    const unsigned char reply[] = "reply";
    size = sizeof(reply);
    ASSERT_EQ(link->V_WriteData(2000, &size, reply), 0u);
    unsigned char got[64] = {};
    // The handshake's answer was already taken out above, so the first datagram found here is the
    // reply.
    const ssize_t n = recv(peer.GetDescriptor(), got, sizeof(got), 0);
    EXPECT_EQ(n, static_cast<ssize_t>(sizeof(reply)));
    for (WyxSocket* intruder : {&otherAddress, &otherPort}) {
        WYXCOMCHANNELSTATUS status{};
        intruder->V_GetStatus(&status);
        EXPECT_EQ(status.NbIn_U32, 0u);
    }
    std::uint32_t address = 0;
    unsigned short port = 0;
    link->GetRemoteEndpoint(&address, &port);
    // A datagram from elsewhere leaves the remote endpoint as it was, whereas an unconnected
    // socket takes over the address of the last sender.
    EXPECT_EQ(address, INADDR_LOOPBACK);
    EXPECT_EQ(port, ntohs(pp.IpAddress_X.sin_port));

    // With nothing from the peer, an intruder's datagram gives a time-out.
    const char again[] = "again";
    ASSERT_GT(sendto(otherPort.GetDescriptor(), again, sizeof(again), 0,
                     reinterpret_cast<const sockaddr*>(&linkAddress), sizeof(linkAddress)),
              0);
    size = sizeof(buffer);
    // A foreign datagram does not end the wait. The read uses up its 50 ms and returns no bytes,
    // but the datagram is still counted.
    EXPECT_EQ(link->V_ReadData(50, &size, buffer), WYX_ERR_TIMEOUT);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(link->GetForeignDatagramCount(), 3u);

    // The listening socket is not tied to anyone.
    EXPECT_FALSE(listener.IsPeerFixed());
}

}  // namespace SocketTestsCases
}  // namespace
