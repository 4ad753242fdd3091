#include <QRV/SockApi/Facades.h>
#include <QRV/SockApi/Tcp.h>
#include <Sim/PeerBoards/EvilPeer.h>
#include <Sim/PeerBoards/RecordingLogger.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <numeric>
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

TEST(TcpClient, ASecondConnectClosesTheFirstConnection)
{
    EvilListener listener;
    std::vector<std::pair<ISocket::SocketEvent, int>> events;
    TcpClient client(4096);
    client.RegisterOnSocketEvent([&](ISocket::SocketEvent e, int fd) { events.push_back({e, fd}); });
    const auto endpoint = QRV::SockApi::make_endpoint("tcp", "127.0.0.1", listener.Port());
    ASSERT_TRUE(client.Connect(endpoint));
    auto first = listener.Accept(1s);
    ASSERT_TRUE(first);
    ASSERT_TRUE(client.Connect(endpoint));
    auto second = listener.Accept(1s);
    ASSERT_TRUE(second);
    EXPECT_TRUE(first->WaitClosed(2s)) << "the first connection was left open";
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].first, ISocket::SocketEvent::Opened);
    EXPECT_EQ(events[1], std::make_pair(ISocket::SocketEvent::Closed, events[0].second));
    EXPECT_EQ(events[2].first, ISocket::SocketEvent::Opened);
    EXPECT_EQ(client.GetSockets().size(), 1u);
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

// The buffered reader against the stateless one, which takes one frame and nothing more: the
// same bytes, written in the same chunks, give the same results and payloads, whether the
// buffered reader reads the whole stream or takes over after the stateless one read the first
// frame. Each stream ends with the writer's close, so every read ends on a result.
TEST(TcpFrameReader, GivesWhatTheStatelessReaderGives)
{
    auto frame = [](const std::string& text) { return EvilPeer::Frame(Bytes(text.begin(), text.end())); };
    auto join = [](std::vector<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    auto inChunks = [](const Bytes& b, std::size_t chunk) {
        std::vector<Bytes> out;
        for (std::size_t at = 0; at < b.size(); at += chunk)
            out.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(at),
                             b.begin() + static_cast<std::ptrdiff_t>(std::min(at + chunk, b.size())));
        return out;
    };
    Bytes many;
    std::vector<int> manyResults;
    for (int i = 0; i < 100; ++i) {
        const Bytes f = EvilPeer::Frame(Bytes(50, static_cast<std::uint8_t>(i)));
        many.insert(many.end(), f.begin(), f.end());
        manyResults.push_back(50);
    }
    manyResults.push_back(0);
    Bytes large(20000);
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<std::uint8_t>(i * 13);
    const Bytes largeThenSmall = join({EvilPeer::Frame(large), frame("end")});
    const Bytes cut = frame("abcdef");
    struct Case {
        const char* name;
        std::vector<Bytes> writes;
        unsigned bufferSize;
        std::vector<int> results; // up to the first result that is not a payload
    } cases[] = {
        {"two frames in one write", {join({frame("one"), frame("two")})}, 16, {3, 3, 0}},
        {"frames byte by byte", inChunks(join({frame("split"), frame("ab")}), 1), 16, {5, 2, 0}},
        {"head cut, then the rest", {{0x3C, 0, 0}, {0, 2, 'h', 'i', 0x3E}}, 16, {2, 0}},
        {"head and payload cut apart", {{0x3C, 0, 0, 0, 3}, {'a'}, {'b', 'c'}, {0x3E}}, 16, {3, 0}},
        {"a frame and the next one's head", {join({frame("x"), {0x3C, 0}}), {0, 0, 1, 'y', 0x3E}}, 16, {1, 1, 0}},
        {"closed in the payload", {Bytes(cut.begin(), cut.begin() + 7)}, 16, {-7}},
        {"closed in the head", {{0x3C, 0, 0}}, 16, {-5}},
        {"closed before the end byte", {join({frame("ok"), {0x3C, 0, 0, 0, 1, 'a'}})}, 16, {2, -9}},
        {"garbage before a frame", {join({{'A', 'B'}, frame("z")})}, 16, {1, 0}},
        {"bad end byte after a frame", {join({frame("ok"), {0x3C, 0, 0, 0, 1, 'a', 'X'}})}, 16, {2, -10}},
        {"too big for the buffer", {join({frame("fits"), EvilPeer::Frame(Bytes(100, 1))})}, 16, {4, -11}},
        {"many small frames in one write", {many}, 64, manyResults},
        {"a frame larger than the store, then a small one", {largeThenSmall}, 30000, {20000, 3, 0}},
        {"the same in chunks of 3,000 bytes", inChunks(largeThenSmall, 3000), 30000, {20000, 3, 0}},
    };
    ShortInterPacketDelay delay(2s);
    enum class Mode { Stateless, Buffered, StatelessFirst };
    for (const auto& c : cases) {
        std::vector<std::pair<int, Bytes>> seen[3];
        for (Mode mode : {Mode::Stateless, Mode::Buffered, Mode::StatelessFirst}) {
            SocketPair p;
            std::thread writer([&] {
                for (const Bytes& chunk : c.writes) {
                    p.Write(chunk);
                    if (c.writes.size() > 1)
                        std::this_thread::sleep_for(1ms);
                }
                p.CloseWriter();
            });
            TcpFrameReader reader;
            std::vector<char> buffer(c.bufferSize);
            auto& out = seen[static_cast<int>(mode)];
            for (std::size_t i = 0; i < c.results.size() + 1; ++i) {
                auto t = std::chrono::nanoseconds(5s);
                const bool stateless = mode == Mode::Stateless || (mode == Mode::StatelessFirst && i == 0);
                const int n = stateless ? TcpCommon::_ReadMsg(p.fd[0], buffer.data(), c.bufferSize, t, nullptr)
                                        : reader.Read(p.fd[0], buffer.data(), c.bufferSize, t, nullptr);
                out.emplace_back(n, n > 0 ? Bytes(buffer.begin(), buffer.begin() + n) : Bytes());
                if (n <= 0)
                    break;
            }
            writer.join();
        }
        std::vector<int> results;
        for (const auto& r : seen[0])
            results.push_back(r.first);
        EXPECT_EQ(results, c.results) << c.name;
        EXPECT_EQ(seen[1], seen[0]) << c.name << ": buffered";
        EXPECT_EQ(seen[2], seen[0]) << c.name << ": buffered after the stateless reader";
    }
}

TEST(TcpFrameReader, KeepsWhatCameAfterAFrameAndSaysWhenAWholeOneIsKept)
{
    SocketPair p;
    const Bytes second = EvilPeer::Frame({'t', 'w', 'o'});
    Bytes stream = EvilPeer::Frame({'o', 'n', 'e'});
    stream.insert(stream.end(), second.begin(), second.end());
    stream.insert(stream.end(), {0x3C, 0, 0});
    p.Write(stream);
    TcpFrameReader reader;
    EXPECT_FALSE(reader.FrameReady());
    char buffer[16];
    auto t = std::chrono::nanoseconds(1s);
    ASSERT_EQ(reader.Read(p.fd[0], buffer, sizeof buffer, t, nullptr), 3);
    // One read of the connection brought everything: the second frame is kept whole, and is
    // taken with the connection closed on the reading side.
    EXPECT_TRUE(reader.FrameReady());
    EXPECT_EQ(reader.Kept(), second.size() + 3);
    shutdown(p.fd[0], SHUT_RD);
    ASSERT_EQ(reader.Read(p.fd[0], buffer, sizeof buffer, t, nullptr), 3);
    EXPECT_EQ(std::string(buffer, 3), "two");
    // A kept start of a head is no frame yet; a kept byte no frame starts with reads at once.
    EXPECT_FALSE(reader.FrameReady());
    EXPECT_EQ(reader.Kept(), 3u);
    reader.Clear();
    EXPECT_EQ(reader.Kept(), 0u);
    SocketPair q;
    q.Write({'X', 0x3C, 0, 0, 0, 1, 'a', 0x3E});
    auto zero = std::chrono::nanoseconds(0);
    ASSERT_EQ(reader.Read(q.fd[0], buffer, sizeof buffer, zero, nullptr), 1);
    EXPECT_EQ(reader.Read(-1, buffer, sizeof buffer, zero, nullptr), -1);
}

TEST(TcpFrameReader, WaitsForALateFrameOnBlockingAndNonBlockingSocketsAndTimesOut)
{
    for (const bool blocking : {true, false}) {
        SocketPair p;
        if (!blocking) {
            ASSERT_TRUE(TcpCommon::SetBlockingMode(p.fd[0], false, nullptr));
        }
        TcpFrameReader reader;
        char buffer[16];
        // Nothing comes: the read ends with nothing once its time is out.
        auto t = std::chrono::nanoseconds(30ms);
        EXPECT_EQ(reader.Read(p.fd[0], buffer, sizeof buffer, t, nullptr, true), 0) << blocking;
        std::thread late([&] {
            std::this_thread::sleep_for(20ms);
            p.Write(EvilPeer::Frame({'l', 'a', 't', 'e'}));
        });
        t = std::chrono::nanoseconds(10s);
        EXPECT_EQ(reader.Read(p.fd[0], buffer, sizeof buffer, t, nullptr, true), 4) << blocking;
        EXPECT_EQ(std::string(buffer, 4), "late");
        late.join();
    }
}

TEST(TcpServer, ServesFramesThatCameTogetherInOneProcess)
{
    // Two requests in one write from one client, and one from another: one Process of the
    // facade serves the three, the kept one included.
    Server server(64);
    server.RegisterHandler([](const unsigned char* d, unsigned n, Mem::IWritable& reply) { return reply.Add(d, n); });
    const int port = server.Bind("tcp://127.0.0.1:*");
    ASSERT_GT(port, 0);
    auto first = EvilPeer::Connect(port);
    ASSERT_TRUE(first && first->Write(EvilPeer::Frame({'a'})));
    int processed = 0;
    for (int i = 0; i < 20 && processed <= 0; ++i)
        processed = server.Process(50ms);
    ASSERT_EQ(processed, 1);
    EXPECT_EQ(first->Read(7, 1s), EvilPeer::Frame({'a'}));
    Bytes both = EvilPeer::Frame({'b', 'b'});
    const Bytes third = EvilPeer::Frame({'c', 'c', 'c'});
    both.insert(both.end(), third.begin(), third.end());
    ASSERT_TRUE(first->Write(both));
    processed = 0;
    for (int i = 0; i < 20 && processed <= 0; ++i)
        processed = server.Process(50ms);
    EXPECT_EQ(processed, 5);
    EXPECT_FALSE(server.GetTransport()->HasFrameReady());
    Bytes replies = EvilPeer::Frame({'b', 'b'});
    replies.insert(replies.end(), third.begin(), third.end());
    EXPECT_EQ(first->Read(replies.size(), 1s), replies);
}

// An echoing server facade on loopback with one client, whose first request ("0") it has served.
struct EchoServerWithAClient {
    Server server{64};
    int port = -1;
    std::unique_ptr<EvilPeer> peer;
    void Start()
    {
        server.RegisterHandler([](const unsigned char* d, unsigned n, Mem::IWritable& reply) { return reply.Add(d, n); });
        port = server.Bind("tcp://127.0.0.1:*");
        ASSERT_GT(port, 0);
        peer = EvilPeer::Connect(port);
        ASSERT_TRUE(peer && peer->Write(EvilPeer::Frame({'0'})));
        int first = 0;
        for (int i = 0; i < 20 && first <= 0; ++i)
            first = server.Process(50ms);
        ASSERT_EQ(first, 1);
        ASSERT_EQ(peer->Read(7, 1s), EvilPeer::Frame({'0'}));
    }
};

// Streams from a server's one client, written while the server serves it, and what any way of
// serving them is to give.
struct OneClientStream {
    const char* name;
    std::vector<Bytes> writes; // written 10 ms apart
    bool closeAfter;           // the peer shuts its side after the writes
    std::vector<int> results;  // the non-zero results of the facade's Process, in order
    Bytes replies;             // all the peer receives
    bool keptAfter;            // the client is still known at the end
};

std::vector<OneClientStream> OneClientStreams()
{
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const Bytes request = EvilPeer::Frame({'r', 'e', 'q'});
    const Bytes bad{'B', 'A', 'D'};
    return {
        {"one request", {request}, false, {3}, request, true},
        {"two requests in one write", {join({EvilPeer::Frame({'a'}), EvilPeer::Frame({'b', 'b'})})}, false, {3},
         join({EvilPeer::Frame({'a'}), EvilPeer::Frame({'b', 'b'})}), true},
        {"a request in three writes",
         {Bytes(request.begin(), request.begin() + 2), Bytes(request.begin() + 2, request.begin() + 6),
          Bytes(request.begin() + 6, request.end())},
         false, {3}, request, true},
        {"a request and the next one's head", {join({request, Bytes{0x3C, 0}}), Bytes{0, 0, 1, 'z', 0x3E}}, false, {3, 1},
         join({request, EvilPeer::Frame({'z'})}), true},
        {"nothing", {}, false, {}, {}, true},
        {"the peer closes", {}, true, {}, {}, false},
        {"a request, then the peer closes", {request}, true, {3}, request, false},
        {"a request cut by a close", {Bytes{0x3C, 0, 0, 0, 9, 'x'}}, true, {-7}, {}, false},
        {"bytes no frame starts with", {bad}, false, {-12}, {}, false},
        {"a request, then bytes no frame starts with", {join({request, bad})}, false, {-12}, request, false},
        {"a request with a bad end byte", {Bytes{0x3C, 0, 0, 0, 1, 'x', 'y'}}, false, {-10}, {}, false},
    };
}

// Serves the stream with `process` (one call of the server's, 0 for nothing) until the client
// is gone or 300 ms have passed since the whole stream was written (a writer held on a loaded
// machine still has its stream served; 10 s at most), and checks what the stream says.
template <typename Process>
void ServeOneClientStream(const OneClientStream& c, Process&& process)
{
    EchoServerWithAClient rig;
    rig.Start();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    Server& server = rig.server;
    EvilPeer* peer = rig.peer.get();
    std::atomic<bool> written{false};
    std::thread writer([&] {
        for (const Bytes& chunk : c.writes) {
            std::this_thread::sleep_for(10ms);
            peer->Write(chunk);
        }
        if (c.closeAfter)
            ::shutdown(peer->Descriptor(), SHUT_WR);
        written = true;
    });
    std::vector<int> results;
    auto end = std::chrono::steady_clock::now() + 10s;
    bool settling = false;
    while (std::chrono::steady_clock::now() < end && server.GetTransport()->GetSockets().size() == 2) {
        if (!settling && written) {
            settling = true;
            end = std::min(end, std::chrono::steady_clock::now() + 300ms);
        }
        const int n = process(server);
        if (n != 0)
            results.push_back(n);
    }
    writer.join();
    // Requests of separate writes are served in one call when the server was held past the next
    // write (a loaded machine): the same requests, in order, the same replies below.
    const bool served = std::all_of(c.results.begin(), c.results.end(), [](int n) { return n > 0; });
    const std::vector<int> inOneCall{std::accumulate(c.results.begin(), c.results.end(), 0)};
    const bool held = c.writes.size() > 1 && c.results.size() > 1 && served && results == inOneCall;
    EXPECT_TRUE(results == c.results || held) << ::testing::PrintToString(results);
    EXPECT_EQ(server.GetTransport()->GetSockets().size() == 2, c.keptAfter);
    EXPECT_EQ(peer->Read(c.replies.size(), 1s), c.replies);
    EXPECT_TRUE(peer->Read(1, 10ms).empty());
}

// Told of a descriptor that is not a client's (the listener, or none), the server looks at every
// socket as Process(0) does: a new connection is accepted and its request served.
TEST(TcpServer, ToldOfTheListenerOrOfNoDescriptorTheServerLooksAtAll)
{
    for (const bool listener : {true, false}) {
        SCOPED_TRACE(listener ? "the listener" : "no descriptor");
        EchoServerWithAClient rig;
        rig.Start();
        ASSERT_FALSE(HasFatalFailure());
        auto second = EvilPeer::Connect(rig.port);
        ASSERT_TRUE(second && second->Write(EvilPeer::Frame({'n', 'e', 'w'})));
        const int listening = rig.server.GetTransport()->GetSockets()[0];
        const int told = listener ? listening : -1;
        int served = 0;
        for (int i = 0; i < 50 && served <= 0; ++i) {
            served = rig.server.ProcessReady(told);
            if (served <= 0)
                Poll::Wait(listening, true, false, 20ms);
        }
        EXPECT_EQ(served, 3);
        EXPECT_EQ(rig.server.GetTransport()->GetSockets().size(), 3u);
        EXPECT_EQ(second->Read(9, 1s), EvilPeer::Frame({'n', 'e', 'w'}));
    }
}

// A server with one client and time to wait waits in that client's read; with no time to wait
// it looks at the listener and every client in one poll. On a table of streams from the one
// client (written while the server waits), both give the same results, the same replies, and
// keep or drop the client alike.
TEST(TcpServer, AWaitOnTheOnlyClientGivesWhatALookAtAllGives)
{
    ShortInterPacketDelay delay(300ms);
    for (const OneClientStream& c : OneClientStreams()) {
        for (const bool wait : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (wait ? ", waited on" : ", looked at"));
            ServeOneClientStream(c, [wait](Server& server) {
                const int n = server.Process(wait ? 50ms : 0ns);
                if (n == 0 && !wait)
                    std::this_thread::sleep_for(2ms);
                return n;
            });
        }
    }
}

// A caller whose own wait says which connection is ready has that one read, without the look at
// the listener and every client: on the same table, the same results, replies and client kept or
// dropped as the look at all gives. Its wait runs out too (a readiness that is not there, or
// was used by the call before): the read then finds nothing and keeps the client.
TEST(TcpServer, ReadingTheConnectionACallerSawReadyGivesWhatALookAtAllGives)
{
    ShortInterPacketDelay delay(300ms);
    for (const OneClientStream& c : OneClientStreams()) {
        SCOPED_TRACE(c.name);
        ServeOneClientStream(c, [](Server& server) {
            const std::vector<int> sockets = server.GetTransport()->GetSockets();
            const int client = sockets.size() == 2 ? sockets[1] : -1;
            Poll::Wait(client, true, false, 20ms);
            return server.ProcessReady(client);
        });
    }
}

// The one client is waited on in its read, which a new connection does not wake: someone who
// connects meanwhile is accepted by a later read, and nothing is lost.
TEST(TcpServer, AClientConnectingWhileTheOnlyOneIsWaitedOnIsServed)
{
    EchoServerWithAClient rig;
    rig.Start();
    ASSERT_FALSE(HasFatalFailure());
    Server& server = rig.server;
    const int port = rig.port;
    std::unique_ptr<EvilPeer> second;
    std::thread late([&] {
        std::this_thread::sleep_for(10ms);
        second = EvilPeer::Connect(port);
        if (second)
            second->Write(EvilPeer::Frame({'b'}));
    });
    int processed = 0;
    for (int i = 0; i < 40 && processed <= 0; ++i)
        processed = server.Process(50ms);
    late.join();
    ASSERT_TRUE(second);
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(second->Read(7, 1s), EvilPeer::Frame({'b'}));
    EXPECT_EQ(server.GetTransport()->GetSockets().size(), 3u);
}

// One Process serves every request pending when it is called, from several clients; a request
// that comes while one is handled is served by the next Process.
TEST(TcpServer, ProcessServesWhatIsPendingAndLeavesNothingBehind)
{
    Server server(64);
    std::unique_ptr<EvilPeer> talker;
    int handled = 0;
    server.RegisterHandler([&](const unsigned char* d, unsigned n, Mem::IWritable& reply) {
        // The first request of the talker brings a second one while it is handled.
        if (++handled == 1 && talker)
            talker->Write(EvilPeer::Frame({'n', 'e', 'x', 't'}));
        return reply.Add(d, n);
    });
    const int port = server.Bind("tcp://127.0.0.1:*");
    ASSERT_GT(port, 0);
    talker = EvilPeer::Connect(port);
    ASSERT_TRUE(talker && talker->Write(EvilPeer::Frame({'t'})));
    int served = 0;
    for (int i = 0; i < 40 && served < 5; ++i) {
        const int n = server.Process(50ms);
        if (n > 0)
            served += n;
    }
    EXPECT_EQ(served, 5);
    EXPECT_EQ(talker->Read(15, 1s), [] {
        Bytes both = EvilPeer::Frame({'t'});
        const Bytes next = EvilPeer::Frame({'n', 'e', 'x', 't'});
        both.insert(both.end(), next.begin(), next.end());
        return both;
    }());
    // Three clients, each with a request waiting: all three are served, none left behind. On
    // loopback a connection and a write have usually reached the server's side once they return,
    // so one call mostly serves the three; on a loaded machine the kernel may hand one over later.
    std::vector<std::unique_ptr<EvilPeer>> peers;
    for (char name : {'x', 'y', 'z'}) {
        peers.push_back(EvilPeer::Connect(port));
        ASSERT_TRUE(peers.back() && peers.back()->Write(EvilPeer::Frame({static_cast<std::uint8_t>(name)})));
    }
    int servedBytes = 0; // a byte a request
    for (int i = 0; i < 40 && servedBytes < 3; ++i) {
        const int n = server.Process(50ms);
        if (n > 0)
            servedBytes += n;
    }
    EXPECT_EQ(servedBytes, 3);
    for (std::size_t i = 0; i < peers.size(); ++i)
        EXPECT_EQ(peers[i]->Read(7, 1s), EvilPeer::Frame({static_cast<std::uint8_t>("xyz"[i])}));
}

// A reader that took all the connection held says so, and one that may have left some says
// that: the replies are written at once, then read one by one without waiting.
TEST(TcpClient, SaysWhetherAReadTookAllTheConnectionHeld)
{
    auto frames = [](std::initializer_list<std::size_t> sizes) {
        Bytes out;
        for (const std::size_t n : sizes) {
            const Bytes f = EvilPeer::Frame(Bytes(n, 'p'));
            out.insert(out.end(), f.begin(), f.end());
        }
        return out;
    };
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<int> results;   // of each read, in order
        std::vector<bool> mayHaveMore; // after each read
    };
    const Case cases[] = {
        {"one reply", frames({5}), {5}, {false}},
        {"two replies in one write", frames({5, 7}), {5, 7}, {true, false}},
        {"a reply larger than the store", frames({10000}), {10000}, {false}},
        {"replies beyond the store", frames({4000, 4000, 4000}), {4000, 4000, 4000}, {true, true, false}},
        {"a reply that fills the store exactly, then another", frames({TcpFrameReader::StoreSize - 6, 3}),
         {static_cast<int>(TcpFrameReader::StoreSize) - 6, 3}, {true, false}},
        {"a reply and the next one's head", [&] {
             Bytes b = frames({5});
             b.push_back(0x3C);
             return b;
         }(), {5}, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvilListener listener;
        TcpClient client(16384);
        ASSERT_TRUE(client.Connect(make_endpoint("tcp", "127.0.0.1", listener.Port())));
        auto peer = listener.Accept(1s);
        ASSERT_TRUE(peer && peer->Write(c.stream));
        // The whole stream has arrived once the peer's write returns (loopback): each read
        // below finds its reply, the first one after a wait.
        std::vector<char> buffer(16384);
        for (std::size_t i = 0; i < c.results.size(); ++i) {
            EXPECT_EQ(client.ReadRaw(buffer.data(), static_cast<unsigned>(buffer.size()), i == 0 ? 1s : 0ns), c.results[i]);
            EXPECT_EQ(client.MoreMayBePending(), c.mayHaveMore[i]) << "after read " << i;
        }
    }
}

}  // namespace TcpTestsCases
}  // namespace
