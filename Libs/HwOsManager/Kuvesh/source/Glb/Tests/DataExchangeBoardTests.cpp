// The main board's stand-in on the data exchange link: frame requests answered
// per recorder, codec-module information sent now and then.
#include <Sim/PeerBoards/DataExchangeBoard.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DataExchangeBoardTestsCases {

using namespace std::chrono_literals;
using QRV::Communication::UdpExchange::UdpDataExchange;
using Sim::PeerBoards::DataExchangeBoard;

namespace {

using Bytes = std::vector<unsigned char>;

// Reads four bytes, most significant first, so p must have at least four. The bytes are widened to
// 32 bits before the shift because a plain unsigned char would promote to a signed int, which a
// shift by 24 can overflow.
std::uint32_t Be(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Byte i is (i * 7 + seed) modulo 256, so Pattern(10, 9) starts 9, 16, 23. Different seeds give
// buffers that differ at every position, which shows up a mixed-up frame.
Bytes Pattern(std::size_t n, unsigned seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + seed);
    return b;
}

// The control PC's end of the link, keeping what arrives per message id.
struct Pc {
    std::mutex m;
    std::condition_variable cv;
    std::vector<DataExchangeBoard::Message> received;
    UdpDataExchange exchange; // last: its listener stops before the rest goes

    // Each end needs the other's port before it can send. The PC therefore binds first, the board
    // starts with that port, and the PC is set up again once the board's port is known.
    explicit Pc(DataExchangeBoard& board)
    {
        // Local port 0 lets the system pick a free one. Peer port 1 only fills the place until the
        // second Init.
        EXPECT_TRUE(exchange.Init("127.0.0.1", 0, "127.0.0.1", 1));
        EXPECT_TRUE(board.Start(0, exchange.GetLocalPort()));
        // The local port must stay the one the board was just given, or its answers would go
        // elsewhere.
        EXPECT_TRUE(exchange.Init("127.0.0.1", exchange.GetLocalPort(), "127.0.0.1", board.Port()));
        // Id 0 carries the codec information and id 2 the frames. Id 1 is the request, which only
        // goes out.
        for (unsigned id : {0u, 2u})
            exchange.RegisterCallback(id, [this, id](unsigned char* p, unsigned n, void* h, unsigned hn) {
                std::lock_guard lock(m);
                // Payload and header are copied, so a stored message does not depend on the
                // exchange's buffers after the callback returns.
                received.push_back({id, Bytes(p, p + n),
                                    Bytes(static_cast<unsigned char*>(h), static_cast<unsigned char*>(h) + hn)});
                cv.notify_all();
            });
    }
    // The count is the total since construction, not new arrivals. False means that fewer had come
    // after five seconds.
    bool WaitFor(unsigned id, std::size_t count)
    {
        std::unique_lock lock(m);
        return cv.wait_for(lock, 5s, [&] {
            std::size_t k = 0;
            for (const auto& r : received)
                k += r.id == id;
            return k >= count;
        });
    }
    std::vector<DataExchangeBoard::Message> Of(unsigned id)
    {
        std::lock_guard lock(m);
        std::vector<DataExchangeBoard::Message> out;
        for (const auto& r : received)
            if (r.id == id)
                out.push_back(r);
        return out;
    }
    // Bit r of the mask asks for recorder r, and the mask goes out as four big-endian bytes. A
    // failed send marks the test failed but returns only from this function.
    void Request(std::uint32_t mask)
    {
        const unsigned char be[4] = {static_cast<unsigned char>(mask >> 24), static_cast<unsigned char>(mask >> 16),
                                     static_cast<unsigned char>(mask >> 8), static_cast<unsigned char>(mask)};
        ASSERT_TRUE(exchange.Send(1, reinterpret_cast<const char*>(be), 4));
    }
};

} // namespace

TEST(DataExchangeBoard, AnswersAFrameRequestWithTheFrameOfEachRequestedRecorderThatHasOne)
{
    DataExchangeBoard board;
    Pc pc(board);
    board.ServeFrames();
    // 204800 bytes is the largest payload that is sent uncut, so the big frame sits exactly on the
    // limit.
    const Bytes big = Pattern(204800, 3), small = Pattern(10, 9);
    board.SetFrame(0, 0x11, small);
    board.SetFrame(11, 0xABCDEF01, big);
    board.SetFrame(4, 0x44, Pattern(100, 1));
    board.ClearFrame(4);

    pc.Request((1u << 0) | (1u << 4) | (1u << 5) | (1u << 11)); // 4 cleared, 5 never filled
    ASSERT_TRUE(pc.WaitFor(2, 2));
    ASSERT_TRUE(board.WaitForFrameRequests(1, 5s));
    // Bits 0, 4, 5 and 11 give 1 + 16 + 32 + 2048 = 2097, which is 0x831. The board records the
    // mask as asked, including recorders without a frame.
    EXPECT_EQ(board.FrameRequests(), std::vector<std::uint32_t>({0x831u}));

    // Sorted by recorder number, so the test does not depend on which answer arrives first.
    std::map<std::uint32_t, DataExchangeBoard::Message> byRecorder;
    for (const auto& m : pc.Of(2)) {
        // The header is three big-endian words: recorder, frame id and payload length. The size is
        // asserted before Be reads from it.
        ASSERT_EQ(m.userHeader.size(), 12u);
        byRecorder[Be(m.userHeader.data())] = m;
    }
    ASSERT_EQ(byRecorder.size(), 2u);
    const auto& first = byRecorder.at(0);
    EXPECT_EQ(Be(first.userHeader.data() + 4), 0x11u);
    EXPECT_EQ(Be(first.userHeader.data() + 8), 10u);
    EXPECT_EQ(first.payload, small);
    const auto& last = byRecorder.at(11);
    EXPECT_EQ(Be(last.userHeader.data() + 4), 0xABCDEF01u);
    EXPECT_EQ(Be(last.userHeader.data() + 8), 204800u);
    EXPECT_EQ(last.payload, big);
    // The board counts a frame once its send has returned, which may be
    // after the PC has it.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (board.FramesSent() < 2u && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(board.FramesSent(), 2u);
}

TEST(DataExchangeBoard, IgnoresARequestThatIsNotOneMaskAndCutsAnOversizedFrame)
{
    DataExchangeBoard board;
    Pc pc(board);
    board.ServeFrames();
    board.SetFrame(1, 5, Pattern(204801, 0));
    ASSERT_TRUE(pc.exchange.Send(1, "\0\0\0", 3)); // three bytes: not a request
    pc.Request(0);                                // a request for nobody
    pc.Request(2);
    // Only the last message gets an answer, so waiting for its frame also leaves time for the two
    // before it.
    ASSERT_TRUE(pc.WaitFor(2, 1));
    EXPECT_EQ(board.FrameRequests(), std::vector<std::uint32_t>({0u, 2u}));
    const auto frames = pc.Of(2);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload.size(), 204800u);
    // The length word gives the cut size, not the 204801 bytes that were set.
    EXPECT_EQ(Be(frames[0].userHeader.data() + 8), 204800u);
}

TEST(DataExchangeBoard, ACycledRecorderAnswersEachRequestWithTheNextFrameUnderANewId)
{
    DataExchangeBoard board;
    Pc pc(board);
    board.ServeFrames();
    const Bytes a = Pattern(20, 1), b = Pattern(30, 2);
    board.SetFrame(3, 0x77, Pattern(5, 5)); // replaced by the cycle
    board.CycleFrames(3, {a, b});
    // The wait uses the running total n, so each frame has arrived before the next is requested
    // and arrival order equals request order.
    for (unsigned n = 1; n <= 3; ++n) {
        pc.Request(1u << 3);
        ASSERT_TRUE(pc.WaitFor(2, n));
    }
    const auto frames = pc.Of(2);
    ASSERT_EQ(frames.size(), 3u);
    // Two frames in the cycle, so the third request wraps round to the first while the id goes on
    // to 3.
    const Bytes expected[] = {a, b, a};
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Be(frames[i].userHeader.data() + 4), i + 1);
        EXPECT_EQ(frames[i].payload, expected[i]);
    }
}

TEST(DataExchangeBoard, SendsTheCodecInformationBigEndianNowAndThenUntilStopped)
{
    DataExchangeBoard board;
    Pc pc(board);
    std::array<std::uint32_t, 128> words{};
    // All four bytes of the first word differ, so a wrong byte order cannot go unnoticed. The
    // largest value, at k = 127, is 0x81018200, so nothing wraps.
    for (unsigned k = 0; k < words.size(); ++k)
        words[k] = 0x01020304u * (k + 1);
    board.SetCodecInfo(words);
    board.SendCodecInfoEvery(10ms);
    // Three blocks need the repetition to work, as one immediate send would give only one.
    ASSERT_TRUE(pc.WaitFor(0, 3));
    board.StopCodecInfo();
    const unsigned sent = board.CodecInfoSent();
    EXPECT_GE(sent, 3u);
    const auto blocks = pc.Of(0);
    ASSERT_FALSE(blocks.empty());
    ASSERT_EQ(blocks[0].payload.size(), 512u);
    EXPECT_TRUE(blocks[0].userHeader.empty());
    for (unsigned k = 0; k < words.size(); ++k)
        ASSERT_EQ(Be(blocks[0].payload.data() + 4 * k), words[k]) << k;
    EXPECT_EQ(board.CodecInfoSent(), sent); // stopped: nothing more goes out
}

TEST(DataExchangeBoard, StartsWithRecordNumbersAsCodecInformation)
{
    DataExchangeBoard board;
    Pc pc(board);
    ASSERT_TRUE(board.SendCodecInfo());
    ASSERT_TRUE(pc.WaitFor(0, 1));
    // The payload is copied out because the vector returned by Of is gone after this statement.
    const auto block = pc.Of(0).at(0).payload;
    // The 512-byte block is read as 32 records of four words. Record 5 starts at byte 80 and holds
    // 5 in its first word and 0 in its second.
    for (unsigned record = 0; record < 32; ++record) {
        EXPECT_EQ(Be(block.data() + 16 * record), record);
        EXPECT_EQ(Be(block.data() + 16 * record + 4), 0u);
    }
}

}  // namespace DataExchangeBoardTestsCases
}  // namespace
