#include <QRV/SockApi/Tcp.h>
#include <Sim/PeerBoards/EvilPeer.h>
#include <Sim/PeerBoards/RecordingLogger.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TcpTestsCases {

using namespace QRV::SockApi;
using namespace std::chrono_literals;
using Sim::PeerBoards::Bytes;
using Sim::PeerBoards::EvilListener;
using Sim::PeerBoards::EvilPeer;
using Sim::PeerBoards::RecordingLogger;
namespace Mem = QRV::Generic::Memory;

namespace {
// Restores the process-wide inter-packet delay.
struct ShortInterPacketDelay {
    explicit ShortInterPacketDelay(std::chrono::nanoseconds d) { TcpCommon::SetTcpInterPacketMaxDelay(d); }
    ~ShortInterPacketDelay() { TcpCommon::SetTcpInterPacketMaxDelay(2s); }
};

struct SocketPair {
    int fd[2] = {-1, -1};
    SocketPair() { socketpair(AF_UNIX, SOCK_STREAM, 0, fd); }
    ~SocketPair()
    {
        for (int f : fd)
            if (f != -1)
                close(f);
    }
    void Write(const Bytes& b) { ASSERT_EQ(write(fd[1], b.data(), b.size()), static_cast<ssize_t>(b.size())); }
    void CloseWriter()
    {
        close(fd[1]);
        fd[1] = -1;
    }
};
} // namespace

TEST(TcpFrame, SendMsgWritesTheFrame)
{
    SocketPair p;
    Mem::SgList<2> payload;
    payload.Add(Mem::Descriptor("ab", 2));
    payload.Add(Mem::Descriptor("c", 1));
    EXPECT_EQ(TcpCommon::SendMsg(p.fd[0], payload, nullptr), 3);
    char buffer[16];
    auto t = std::chrono::nanoseconds(1s);
    ASSERT_EQ(NativeSocket::ReadExact(p.fd[1], buffer, 9, t, nullptr), 9);
    EXPECT_EQ(Bytes(buffer, buffer + 9), (Bytes{0x3C, 0, 0, 0, 3, 'a', 'b', 'c', 0x3E}));
    EXPECT_EQ(TcpCommon::SendMsg(p.fd[0], Mem::SgList<1>(), nullptr), 0);
}

TEST(TcpFrame, PayloadOfMoreFragmentsThanTheListHoldsIsSentWhole)
{
    SocketPair p;
    Mem::SgList<150> payload;
    std::vector<char> bytes(150);
    for (int i = 0; i < 150; ++i) {
        bytes[i] = static_cast<char>(i);
        payload.Add(Mem::Descriptor(&bytes[i], 1));
    }
    EXPECT_EQ(TcpCommon::SendMsg(p.fd[0], payload, nullptr), 150);
    char buffer[200];
    auto t = std::chrono::nanoseconds(1s);
    ASSERT_EQ(TcpCommon::_ReadMsg(p.fd[1], buffer, sizeof buffer, t, nullptr), 150);
    EXPECT_EQ(buffer[149], static_cast<char>(149));
}

TEST(TcpFrame, ReaderResultsTable)
{
    ShortInterPacketDelay delay(100ms);
    struct Case {
        const char* name;
        Bytes bytes;
        bool closeAfter;
        unsigned bufferSize;
        int result;
        const char* logged;
    } cases[] = {
        {"good", {0x3C, 0, 0, 0, 1, 'z', 0x3E}, false, 16, 1, nullptr},
        {"empty payload", {0x3C, 0, 0, 0, 0, 0x3E}, false, 16, 0, nullptr},
        {"two bad start bytes", {0x41, 0x42, 0x3C, 0, 0, 0, 1, 'z', 0x3E}, false, 16, 1, "Retries 2"},
        {"three bad start bytes", {0x41, 0x42, 0x43}, false, 16, -12, "Out of retries"},
        {"nothing", {}, false, 16, 0, nullptr},
        {"closed before anything", {}, true, 16, 0, nullptr},
        {"size cut", {0x3C, 0, 0}, true, 16, -5, "Payload size too short (2 < 4)"},
        {"too big", {0x3C, 0, 1, 0x11, 0x70}, false, 65535, -11, "Msg size (70000) too big for buffer (65535)"},
        {"huge size", {0x3C, 0xFF, 0xFF, 0xFF, 0xFF}, false, 65535, -11, "too big"},
        {"payload cut by close", {0x3C, 0, 0, 0, 5, 'a', 'b'}, true, 16, -7, "Data too short (2 < 5)"},
        {"payload cut, peer silent", {0x3C, 0, 0, 0, 5, 'a', 'b'}, false, 16, -7, "Data too short"},
        {"no end byte", {0x3C, 0, 0, 0, 1, 'a'}, false, 16, -9, "EOF too short"},
        {"bad end byte", {0x3C, 0, 0, 0, 1, 'a', 'X'}, false, 16, -10, "Invalid end delimitor (0x58 != >)"},
    };
    for (const auto& c : cases) {
        SocketPair p;
        p.Write(c.bytes);
        if (c.closeAfter)
            p.CloseWriter();
        RecordingLogger log;
        std::vector<char> buffer(c.bufferSize + 1);
        auto t = std::chrono::nanoseconds(0);
        EXPECT_EQ(TcpCommon::_ReadMsg(p.fd[0], buffer.data(), c.bufferSize, t, &log), c.result) << c.name;
        if (c.logged) {
            EXPECT_EQ(log.Count(c.logged), 1) << c.name;
        }
    }
    // A caller's zero timeout still gets the rest of a frame whose start byte
    // came, within the inter-packet delay (a generous one here: the writer's
    // 30 ms may stretch far on a loaded machine).
    TcpCommon::SetTcpInterPacketMaxDelay(10s);
    SocketPair p;
    p.Write({0x3C, 0, 0});
    std::thread late([&] {
        std::this_thread::sleep_for(30ms);
        p.Write({0, 2, 'h', 'i', 0x3E});
    });
    char buffer[8];
    auto t = std::chrono::nanoseconds(0);
    EXPECT_EQ(TcpCommon::_ReadMsg(p.fd[0], buffer, sizeof buffer, t, nullptr), 2);
    late.join();
    EXPECT_EQ(TcpCommon::_ReadMsg(-1, buffer, sizeof buffer, t, nullptr), -1);
}

TEST(TcpFrame, BufferSmallerThanTheSizeField)
{
    SocketPair p;
    p.Write({0x3C, 0, 0, 0, 1, 'z', 0x3E});
    char buffer[1];
    auto t = std::chrono::nanoseconds(1s);
    EXPECT_EQ(TcpCommon::_ReadMsg(p.fd[0], buffer, 1, t, nullptr), 1);
    EXPECT_EQ(buffer[0], 'z');
}

TEST(TcpFrame, ReaderTakesOneFrameAndLeavesTheNextOnTheConnection)
{
    // Frames back to back in one write, the last one cut after its size: each read takes
    // exactly one frame, whatever else has arrived.
    SocketPair p;
    Bytes stream = EvilPeer::Frame({'o', 'n', 'e'});
    const Bytes second = EvilPeer::Frame({});
    const Bytes third = EvilPeer::Frame({'3', '3', '3', '3'});
    stream.insert(stream.end(), second.begin(), second.end());
    stream.insert(stream.end(), third.begin(), third.begin() + 5);
    p.Write(stream);
    char buffer[16] = {};
    auto t = std::chrono::nanoseconds(1s);
    ASSERT_EQ(TcpCommon::_ReadMsg(p.fd[0], buffer, sizeof buffer, t, nullptr), 3);
    EXPECT_EQ(std::string(buffer, 3), "one");
    EXPECT_EQ(TcpCommon::_ReadMsg(p.fd[0], buffer, sizeof buffer, t, nullptr), 0);
    std::thread rest([&] {
        std::this_thread::sleep_for(20ms);
        p.Write(Bytes(third.begin() + 5, third.end()));
    });
    EXPECT_EQ(TcpCommon::_ReadMsg(p.fd[0], buffer, sizeof buffer, t, nullptr), 4);
    rest.join();
    EXPECT_EQ(std::string(buffer, 4), "3333");

    // A frame that arrives byte by byte, then a large one in parts, each followed by the
    // start of the next frame: nothing of the next frame is taken.
    Bytes slow = EvilPeer::Frame({'s', 'l', 'o', 'w'});
    Bytes big(100000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes bigFrame = EvilPeer::Frame(big);
    std::thread writer([&] {
        for (std::uint8_t b : slow) {
            p.Write({b});
            std::this_thread::sleep_for(1ms);
        }
        for (std::size_t at = 0; at < bigFrame.size(); at += 30000) {
            p.Write(Bytes(bigFrame.begin() + static_cast<std::ptrdiff_t>(at),
                          bigFrame.begin() + static_cast<std::ptrdiff_t>(std::min(at + 30000, bigFrame.size()))));
            std::this_thread::sleep_for(2ms);
        }
        p.Write(EvilPeer::Frame({'e', 'n', 'd'}));
    });
    t = std::chrono::nanoseconds(2s);
    ASSERT_EQ(TcpCommon::_ReadMsg(p.fd[0], buffer, sizeof buffer, t, nullptr), 4);
    EXPECT_EQ(std::string(buffer, 4), "slow");
    std::vector<char> large(big.size() + 10);
    t = std::chrono::nanoseconds(2s);
    ASSERT_EQ(TcpCommon::_ReadMsg(p.fd[0], large.data(), static_cast<unsigned>(large.size()), t, nullptr),
              static_cast<int>(big.size()));
    EXPECT_EQ(Bytes(large.begin(), large.begin() + static_cast<std::ptrdiff_t>(big.size())), big);
    t = std::chrono::nanoseconds(2s);
    ASSERT_EQ(TcpCommon::_ReadMsg(p.fd[0], buffer, sizeof buffer, t, nullptr), 3);
    EXPECT_EQ(std::string(buffer, 3), "end");
    writer.join();
}

TEST(TcpClient, ConnectRefusesOtherSchemesAndUnreachablePeers)
{
    RecordingLogger* log = new RecordingLogger;
    std::shared_ptr<ILogger> logger(log);
    TcpClient client(4096);
    client.SetLogger(logger);
    EXPECT_FALSE(client.Connect("udp://127.0.0.1:5"));
    EXPECT_EQ(log->Count("Not an TCP endpoint (udp://127.0.0.1:5)"), 1);
    EXPECT_FALSE(client.Connect("tcp://127.0.0.1:1"));
    EXPECT_TRUE(client.GetSockets().empty());
    char buffer[4];
    EXPECT_EQ(client.ReadRaw(buffer, 4, 0ns), -1);
}

TEST(TcpClient, ReconnectsOnceWhenThePeerHasGone)
{
    EvilListener listener;
    std::vector<std::pair<ISocket::SocketEvent, int>> events;
    TcpClient client(4096);
    client.RegisterOnSocketEvent([&](ISocket::SocketEvent e, int fd) { events.push_back({e, fd}); });
    ASSERT_TRUE(client.Connect(QRV::SockApi::make_endpoint("tcp", "127.0.0.1", listener.Port())));
    auto first = listener.Accept(1s);
    ASSERT_TRUE(first);
    Mem::SgList<1> payload;
    payload.Add(Mem::Descriptor("abc", 3));
    EXPECT_EQ(client.Send(payload), 3);
    EXPECT_EQ(first->Read(9, 1s).size(), 9u);
    first.reset(); // peer closes
    std::this_thread::sleep_for(20ms);
    // The first send after the close may still be accepted by the kernel; keep sending until one reconnects.
    int sent = 0;
    std::unique_ptr<EvilPeer> second;
    for (int i = 0; i < 5 && !second; ++i) {
        sent = client.Send(payload);
        second = listener.Accept(50ms);
    }
    ASSERT_TRUE(second);
    EXPECT_EQ(sent, 3);
    EXPECT_EQ(second->Read(9, 1s).size(), 9u);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0].first, ISocket::SocketEvent::Opened);
    EXPECT_EQ(events[1].first, ISocket::SocketEvent::Closed);
    EXPECT_EQ(events[2].first, ISocket::SocketEvent::Opened);
}

TEST(TcpServer, ServesFramesAndDropsMisbehavingClients)
{
    ShortInterPacketDelay delay(100ms);
    TcpServer server(64);
    auto* log = new RecordingLogger;
    server.SetLogger(std::shared_ptr<ILogger>(log));
    EXPECT_EQ(server.Bind("udp://127.0.0.1:*"), -1);
    const int port = server.Bind("tcp://127.0.0.1:*");
    ASSERT_GT(port, 0);
    EXPECT_EQ(server.GetPort(), port);
    char buffer[64];
    EXPECT_EQ(server.Read(buffer, sizeof buffer, 10ms), -1); // no client
    server.RegisterHandler([](const unsigned char* d, unsigned n, Mem::IWritable& reply) {
        reply.Add(d, n);
        reply.Add("!", 1);
        return true;
    });
    auto good = EvilPeer::Connect(port);
    auto evil = EvilPeer::Connect(port);
    ASSERT_TRUE(good && evil);
    ASSERT_TRUE(good->Write(EvilPeer::Frame({'h', 'i'})));
    int processed = 0;
    for (int i = 0; i < 20 && processed <= 0; ++i)
        processed = server.Process(50ms);
    EXPECT_EQ(processed, 2);
    EXPECT_EQ(good->Read(9, 1s), EvilPeer::Frame({'h', 'i', '!'}));
    // Garbage closes only the sender.
    ASSERT_TRUE(evil->Write(std::string("GARBAGE")));
    for (int i = 0; i < 20 && !evil->WaitClosed(10ms); ++i)
        server.Process(20ms);
    EXPECT_GE(log->Count("Invalid start descriptor"), 1);
    // A frame cut in the middle by a disconnect.
    auto cut = EvilPeer::Connect(port);
    ASSERT_TRUE(cut->Write(Bytes{0x3C, 0, 0, 0, 9, 'x'}));
    cut->Close();
    for (int i = 0; i < 10; ++i)
        server.Process(20ms);
    EXPECT_GE(log->Count("Data too short"), 1);
    // An oversized frame from the good peer: it is dropped, the server survives.
    ASSERT_TRUE(good->Write(EvilPeer::Frame(Bytes(100, 1))));
    for (int i = 0; i < 20 && !good->WaitClosed(10ms); ++i)
        server.Process(20ms);
    auto again = EvilPeer::Connect(port);
    ASSERT_TRUE(again->Write(EvilPeer::Frame({'o', 'k'})));
    processed = 0;
    for (int i = 0; i < 20 && processed <= 0; ++i)
        processed = server.Process(50ms);
    EXPECT_EQ(processed, 2);
    EXPECT_EQ(again->Read(9, 1s), EvilPeer::Frame({'o', 'k', '!'}));
    server.Close();
    EXPECT_TRUE(server.GetSockets().empty());
}

TEST(TcpServer, AZeroTimeoutReadLooksAtNewConnectionsAndReadyClients)
{
    TcpServer server(64);
    const int port = server.Bind("tcp://127.0.0.1:*");
    ASSERT_GT(port, 0);
    server.RegisterHandler([](const unsigned char* d, unsigned n, Mem::IWritable& reply) { return reply.Add(d, n); });
    auto first = EvilPeer::Connect(port);
    ASSERT_TRUE(first && first->Write(EvilPeer::Frame({'a'})));
    int processed = 0;
    for (int i = 0; i < 20 && processed <= 0; ++i)
        processed = server.Process(50ms);
    ASSERT_EQ(processed, 1);
    EXPECT_EQ(first->Read(7, 1s), EvilPeer::Frame({'a'}));
    // With a silent client known, a new peer that connects and sends at once is accepted
    // and served by reads that do not wait.
    auto second = EvilPeer::Connect(port);
    ASSERT_TRUE(second && second->Write(EvilPeer::Frame({'b'})));
    processed = 0;
    for (int i = 0; i < 200 && processed <= 0; ++i) {
        processed = server.Process(0ns);
        if (processed <= 0)
            std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(second->Read(7, 1s), EvilPeer::Frame({'b'}));
    EXPECT_EQ(server.GetSockets().size(), 3u);
    // Both clients have a request waiting: zero-timeout reads serve them one by one.
    ASSERT_TRUE(first->Write(EvilPeer::Frame({'c'})));
    ASSERT_TRUE(second->Write(EvilPeer::Frame({'d'})));
    int served = 0;
    for (int i = 0; i < 200 && served < 2; ++i) {
        const int n = server.Process(0ns);
        if (n > 0)
            served += n;
        else
            std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(served, 2);
    EXPECT_EQ(first->Read(7, 1s), EvilPeer::Frame({'c'}));
    EXPECT_EQ(second->Read(7, 1s), EvilPeer::Frame({'d'}));
    EXPECT_EQ(server.Process(0ns), 0);
}

}  // namespace TcpTestsCases
}  // namespace
