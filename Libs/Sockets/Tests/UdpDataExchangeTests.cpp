/*
 * Checks UdpDataExchange over loopback from both sides: what it puts on the wire and what it
 * accepts from it. Raw sockets capture or forge datagrams byte by byte, while a simulated board
 * returns whole messages for the round trip. A message opens with a 160-byte header; up to 1,240
 * bytes of data ride in the same datagram, and larger data follows in fragments of at most 1,400
 * bytes. Init must succeed before Send can, and received messages reach the tests through
 * callbacks registered per id, so results shared with a callback are atomic or guarded by a mutex.
 */
#include <QRV/Communication/UdpDataExchange.h>
#include <Sim/PeerBoards/DataExchangeBoard.h>
#include <Sim/PeerBoards/EvilPeer.h>
#include <Sim/PeerBoards/RecordingLogger.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace UdpDataExchangeTestsCases {

using namespace QRV::Communication::UdpExchange;
using namespace std::chrono_literals;
using Sim::PeerBoards::DataExchangeBoard;
using Sim::PeerBoards::RawUdp;
using Bytes = std::vector<unsigned char>;

namespace {
// The shift changes the sequence every 512 bytes: byte 0 is 0, but byte 512 is 512 ^ 1 = 513,
// stored as 1. A plain low-byte count would repeat every 256 bytes and could hide data copied to
// an offset wrong by a multiple of 256.
Bytes Pattern(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i ^ (i >> 9));
    return b;
}
// Builds the header alone, so a test can announce sizes and counts that the datagrams after it do
// not honour. The four words lie in network byte order at offsets 16, 20, 24 and 28; the rest,
// with the user header from offset 32, stays zero.
Bytes Header(unsigned id, unsigned size, unsigned fragments, unsigned userLength)
{
    Bytes h(HeaderSize, 0);
    std::memcpy(h.data(), Magic, sizeof Magic);
    const std::uint32_t w[4] = {htonl(id), htonl(size), htonl(fragments), htonl(userLength)};
    std::memcpy(h.data() + 16, w, sizeof w);
    return h;
}
} // namespace

TEST(UdpDataExchange, WireFormatOfSmallAndLargeMessages)
{
    RawUdp board;
    UdpDataExchange pc;
    ASSERT_TRUE(pc.Init(Sender, "127.0.0.1", board.Port()));
    // 1,240 bytes and the header fill one 1,400-byte datagram; one byte more moves all the data
    // out of the header datagram. The largest size has no list because its fragments are counted
    // in a loop instead.
    struct Case {
        unsigned size;
        std::vector<unsigned> datagrams;
    } cases[] = {
        {1240, {1400}},
        {1241, {160, 1241}}, // header, then one fragment of 1,241 bytes
        {262143, {}},
    };
    for (const auto& c : cases) {
        const Bytes payload = Pattern(c.size);
        const unsigned char user[3] = {1, 2, 3};
        ASSERT_TRUE(pc.Send(9, reinterpret_cast<const char*>(payload.data()), c.size, user, 3));
        Bytes got;
        ASSERT_TRUE(board.Receive(got, 1s));
        EXPECT_EQ(std::memcmp(got.data(), Magic, 16), 0);
        // The fourth byte must be zero padding after the three given. The user header's length is
        // a big-endian word at offset 28, so the value 3 shows in its last byte, 31.
        EXPECT_EQ(Bytes(got.begin() + 32, got.begin() + 36), Bytes({1, 2, 3, 0}));
        EXPECT_EQ(got[31], 3);
        std::uint32_t fragments = 0;
        std::memcpy(&fragments, got.data() + 24, 4);
        fragments = ntohl(fragments);
        // 262,143 = 187 * 1,400 + 343, hence 188 fragments, the last of 343 bytes.
        if (c.size == 262143) {
            EXPECT_EQ(fragments, 188u);
            unsigned last = 0, count = 0;
            Bytes f;
            // Testing the count first ends the loop without a one-second wait after the last
            // fragment; a lost one ends it by time-out and fails the count below.
            while (count < 188 && board.Receive(f, 1s)) {
                last = static_cast<unsigned>(f.size());
                ++count;
            }
            EXPECT_EQ(count, 188u);
            EXPECT_EQ(last, 343u);
        } else {
            EXPECT_EQ(got.size(), c.datagrams[0]);
            // A fragment count of zero means that the data is already in the header datagram.
            EXPECT_EQ(fragments, c.datagrams.size() == 1 ? 0u : 1u);
            if (c.datagrams.size() == 2) {
                Bytes f;
                ASSERT_TRUE(board.Receive(f, 1s));
                EXPECT_EQ(f.size(), 1241u);
            }
        }
    }
    // The limits from both sides: 262,144 is one byte over the largest message, and a user header
    // may have 127 bytes but not 128. Empty data, a null pointer and an object without Init are
    // refused too.
    const Bytes big(262144, 1);
    EXPECT_FALSE(pc.Send(1, reinterpret_cast<const char*>(big.data()), 262144));
    EXPECT_FALSE(pc.Send(1, reinterpret_cast<const char*>(big.data()), 0));
    EXPECT_FALSE(pc.Send(1, nullptr, 5));
    const Bytes user(128, 1);
    EXPECT_FALSE(pc.Send(1, reinterpret_cast<const char*>(big.data()), 5, user.data(), 128));
    EXPECT_TRUE(pc.Send(1, reinterpret_cast<const char*>(big.data()), 5, user.data(), 127));
    UdpDataExchange none;
    EXPECT_FALSE(none.Send(1, "x", 1));
}

TEST(UdpDataExchange, TwoWayRoundTripThroughTheBoard)
{
    DataExchangeBoard board;
    UdpDataExchange pc;
    auto log = std::make_shared<Sim::PeerBoards::RecordingLogger>();
    pc.SetLogger(log);
    // Ports: the pc receives on its own port; the board learns it after both are bound.
    ASSERT_TRUE(pc.Init("127.0.0.1", 0, "127.0.0.1", 1));
    ASSERT_TRUE(board.Start(0, pc.GetLocalPort()));
    // The first Init named port 1 as a mere placeholder destination. This one keeps the local port
    // the board was told and fills in the board's own.
    ASSERT_TRUE(pc.Init("127.0.0.1", pc.GetLocalPort(), "127.0.0.1", board.Port()));
    board.Listen(5, true);
    std::mutex m;
    std::condition_variable cv;
    std::vector<Bytes> echoes;
    pc.RegisterCallback(5, [&](unsigned char* p, unsigned n, void*, unsigned) {
        std::lock_guard lock(m);
        echoes.emplace_back(p, p + n);
        cv.notify_all();
    });
    // The sizes straddle the step from one datagram to fragments, at 1,240 and 1,241, and end at
    // the maximum.
    const unsigned sizes[] = {1, 1240, 1241, 70000, 262143};
    for (unsigned size : sizes) {
        const Bytes payload = Pattern(size);
        ASSERT_TRUE(pc.Send(5, reinterpret_cast<const char*>(payload.data()), size, reinterpret_cast<const unsigned char*>("hdr"), 3));
        // The lock is taken only after Send, and the predicate covers an echo that arrived before
        // the wait began. It is held to the end of the pass, so comparing and clearing cannot meet
        // the callback.
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 3s, [&] { return !echoes.empty(); })) << size;
        EXPECT_EQ(echoes.back(), payload);
        echoes.clear();
    }
    ASSERT_TRUE(board.WaitFor(5, 3s));
    const auto messages = board.Messages();
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].userHeader, Bytes({'h', 'd', 'r'}));
    EXPECT_GE(log->Count("[UdpDataExchange]Sent 5 Size 262143 Fragments 188"), 1);
    EXPECT_GE(log->Count("[UdpDataExchange]Received 5 Size 262143"), 1);
}

TEST(UdpDataExchange, SendsFromTheAddressItListensOn)
{
    // Both ends on a board network other than 127.0.0: the peer filters on our
    // address, so a datagram from the loopback route's 127.0.0.1 would be lost.
    RawUdp board(0, "127.0.83.6");
    UdpDataExchange pc;
    ASSERT_TRUE(pc.Init("127.0.83.1", 0, "127.0.83.6", static_cast<unsigned>(board.Port())));
    // The length is passed explicitly because the data begins with zero bytes.
    ASSERT_TRUE(pc.Send(1, "\0\0\0\x01", 4, nullptr, 0));
    pollfd p{board.Descriptor(), POLLIN, 0};
    // Waiting in poll limits the test to five seconds; recvfrom alone would block if nothing came.
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    unsigned char datagram[2048];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ASSERT_GT(recvfrom(board.Descriptor(), datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &length), 0);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    EXPECT_STREQ(text, "127.0.83.1");
}

TEST(UdpDataExchange, DropsStrangersShortMessagesAndLoneFragments)
{
    UdpDataExchange pc;
    RawUdp peer, stranger(0, "127.0.0.2");
    ASSERT_TRUE(pc.Init("127.0.0.1", 0, "127.0.0.1", peer.Port()));
    std::atomic<int> delivered{0};
    std::atomic<unsigned> lastSize{0};
    pc.RegisterCallback(3, [&](unsigned char*, unsigned n, void*, unsigned) {
        // The size is stored before the count is raised, so whoever sees the delivery also sees
        // its size.
        lastSize = n;
        ++delivered;
    });
    const int port = static_cast<int>(pc.GetLocalPort());
    // size is what the header announces, carried what really follows it; a good datagram has both
    // equal.
    auto single = [](unsigned size, unsigned carried) {
        Bytes d = Header(3, size, 0, 0);
        d.resize(HeaderSize + carried, 7);
        return d;
    };
    ASSERT_TRUE(stranger.SendTo(port, single(10, 10)));       // another host: dropped
    ASSERT_TRUE(peer.SendTo(port, single(10, 9)));            // shorter than announced: dropped
    ASSERT_TRUE(peer.SendTo(port, Bytes(1400, 1)));           // fragment without header: ignored
    ASSERT_TRUE(peer.SendTo(port, Header(3, 0x7FFFFFFF, 5, 0))); // absurd size: dropped
    ASSERT_TRUE(peer.SendTo(port, Header(3, 2000, 2, 200)));  // user header too long: dropped
    ASSERT_TRUE(peer.SendTo(port, Header(3, 2000, 2, 0)));    // a reassembly
    ASSERT_TRUE(peer.SendTo(port, Bytes(1400, 1)));
    // The reassembly expects 2,000 bytes, 1,400 and then 600; a second full fragment would bring
    // it to 2,800.
    ASSERT_TRUE(peer.SendTo(port, Bytes(1400, 1)));           // more than announced: abandoned
    ASSERT_TRUE(peer.SendTo(port, single(10, 10)));           // the only good one
    for (int i = 0; i < 200 && delivered == 0; ++i)
        std::this_thread::sleep_for(5ms);
    // The loop above polls for about a second at most; these extra 50 ms give a wrongly accepted
    // datagram time to raise the count above 1.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(delivered.load(), 1);
    EXPECT_EQ(lastSize.load(), 10u);
}

TEST(UdpDataExchange, CallbacksChangeWhileMessagesArrive)
{
    DataExchangeBoard board;
    UdpDataExchange pc;
    ASSERT_TRUE(board.Start(0, 1));
    ASSERT_TRUE(pc.Init(Receiver, "127.0.0.1", 0));
    UdpDataExchange sender(Sender, "127.0.0.1", pc.GetLocalPort());
    std::atomic<bool> stop{false};
    // No ASSERT may stand between here and the join: it would return early, and destroying a
    // joinable std::thread ends the program.
    std::thread registrar([&] {
        for (int i = 0; i < 200 && !stop; ++i) {
            pc.RegisterCallback(1, [](unsigned char*, unsigned, void*, unsigned) {});
            pc.UnRegisterCallback(1);
        }
    });
    // 3,000 bytes travel as fragments of 1,400, 1,400 and 200, so registration can also change
    // while a message is being put together. Deliveries are not counted, since a message may find
    // no callback.
    const Bytes payload = Pattern(3000);
    for (int i = 0; i < 50; ++i)
        sender.Send(1, reinterpret_cast<const char*>(payload.data()), 3000);
    stop = true;
    registrar.join();
    EXPECT_EQ(pc.SetListenerThreadProperties(0, 1, SCHED_OTHER), 0);
    EXPECT_FALSE(pc.SetListenerThreadPriority(0, SCHED_OTHER));
}

TEST(UdpDataExchange, InitRefusesBadArguments)
{
    UdpDataExchange x;
    EXPECT_FALSE(x.Init("", 1, "127.0.0.1", 1));
    EXPECT_FALSE(x.Init("127.0.0.1", 70000, "127.0.0.1", 1));
    // 65536 is the first value past the 16-bit port range.
    EXPECT_FALSE(x.Init(Receiver, "127.0.0.1", 65536));
    EXPECT_FALSE(x.Init(Receiver, "not an address", 1));
    EXPECT_FALSE(x.Init("127.0.0.1", 0, "300.1.1.1", 1));
    // The call reports 0 even on an object whose Init calls have all failed.
    EXPECT_EQ(x.SetListenerThreadProperties(0, 1, SCHED_OTHER), 0);
}

}  // namespace UdpDataExchangeTestsCases
}  // namespace
