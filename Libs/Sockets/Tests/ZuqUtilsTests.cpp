/*
 * Tests the command sender against a scripted UDP board, then the typed UDP transport between two
 * sockets and the serializer on plain buffers. In a command exchange both directions share one
 * CmdBuffers: Send takes the command, payload and length from it, and WaitResp puts the reply
 * there as a status byte and data, with length set to the data's size. A request must therefore
 * set length anew before each Send. Replies follow the script pushed to the board; without one it
 * echoes the payload after a zero status.
 */
#include <Sim/PeerBoards/ScriptedUdpResponder.h>
#include <ZuqUtils/CmdSender.h>
#include <ZuqUtils/Serializer.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <system_error>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ZuqUtilsTestsCases {

using namespace ZuqUtils;
using namespace std::chrono_literals;
using Sim::PeerBoards::Bytes;
using Sim::PeerBoards::ScriptedUdpResponder;

namespace {
// The order of the members matters: sender takes its port from board, which must exist first.
// sender also keeps the address of buffers, so a Round must not be copied or moved.
struct Round {
    ScriptedUdpResponder board;
    CmdBuffers buffers;
    CmdSender sender{"127.0.0.1", static_cast<unsigned short>(board.Port())};
    Round()
    {
        sender.buffers = &buffers;
        // ASSERT macros return from the function and so cannot be used in a constructor; hence
        // EXPECT.
        EXPECT_EQ(sender.setRecvTimeout(0, 200), 0);
    }
    // Returns the size of the datagram sent, 4 bytes more than the payload. The payload is not
    // measured here, so callers must keep it within CmdBuffers::MaxPayload.
    int Request(std::uint16_t command, const Bytes& payload)
    {
        buffers.SetCommand(command);
        std::copy(payload.begin(), payload.end(), buffers.payload);
        buffers.length = static_cast<std::uint32_t>(payload.size());
        return sender.Send();
    }
};
} // namespace

TEST(CmdSender, RoundTripsAndReplyLengths)
{
    Round r;
    EXPECT_EQ(r.Request(0x0102, {}), 4); // an empty payload is a 4-byte datagram
    EXPECT_EQ(r.sender.WaitResp(), 1);
    EXPECT_EQ(r.buffers.length, 0u);
    EXPECT_EQ(r.Request(7, {1, 2, 3}), 7);
    // The result includes the status byte, 1 + 3 echoed bytes, whereas length covers the 3 data
    // bytes only.
    EXPECT_EQ(r.sender.WaitResp(), 4);
    EXPECT_EQ(r.buffers.reply[0], 0);
    EXPECT_EQ(r.buffers.length, 3u);
    unsigned char two[2];
    // The caller's size limits the copy, here to 2 of the 3 bytes.
    EXPECT_EQ(r.sender.RespData(two, 2), 2);
    EXPECT_EQ(two[1], 2);
    EXPECT_EQ(r.sender.RespData(nullptr, 2), 0);
    const auto requests = r.board.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The command leads with its high byte first: 0x0102 becomes 01 02.
    EXPECT_EQ(requests[0], (Bytes{0x01, 0x02, 0, 0}));
    // A refusal code from the board.
    r.board.Push({Bytes{0x21, 9}, 0ms, 1, false});
    r.Request(3, {});
    // A refusal is still a received reply, so WaitResp returns its size and the code is found in
    // reply[0].
    EXPECT_EQ(r.sender.WaitResp(), 2);
    EXPECT_EQ(r.buffers.reply[0], 0x21);
    // No reply: -1 (time-out) and length 0.
    r.board.Push({Bytes{0}, 0ms, 0, false});
    r.Request(3, {});
    EXPECT_EQ(r.sender.WaitResp(), -1);
    EXPECT_EQ(r.buffers.length, 0u);
    // Too long a payload is refused rather than read past the frame.
    r.buffers.length = CmdBuffers::MaxPayload + 1;
    EXPECT_EQ(r.sender.Send(), -1);
    CmdSender lone("127.0.0.1", 1);
    // -10 marks a sender whose buffers were never set, apart from the -1 of a refused send or a
    // time-out.
    EXPECT_EQ(lone.Send(), -10);
    EXPECT_EQ(lone.WaitResp(), -10);
    EXPECT_EQ(lone.RespData(two, 2), -10);
}

TEST(CmdSender, BadAddressesForeignAndLateRepliesAreRefused)
{
    // A malformed address is an error, never a broadcast.
    EXPECT_THROW(CmdSender("169.254.0.x", 1979), std::invalid_argument);
    EXPECT_THROW(CmdSender(nullptr, 1979), std::invalid_argument);
    CTransportUdp t(0, 4096);
    // The transport reports a bad address by -1, where the constructor of CmdSender throws.
    EXPECT_EQ(t.setAddrByIp("256.1.1.1", 1), -1);
    EXPECT_EQ(t.setAddrByIp(nullptr, 1), -1);
    Round r;
    // A reply from another host is dropped; the board's own is taken.
    r.board.Push({Bytes{0, 'o', 'k'}, 20ms, 1, true});
    r.Request(1, {});
    EXPECT_EQ(r.sender.WaitResp(), 3);
    EXPECT_EQ(r.buffers.data[0], 'o');
    // The foreign datagram must not have changed the peer either, or the next request would go to
    // the wrong host.
    EXPECT_EQ(r.sender.getPeer().sin_port, htons(static_cast<std::uint16_t>(r.board.Port())));
    // A late reply of a timed-out request is not taken for the next one.
    r.board.Push({Bytes{0, 'l', 'a', 't', 'e'}, 300ms, 1, false});
    r.Request(1, {});
    EXPECT_EQ(r.sender.WaitResp(), -1);
    // The wait gave up after 200 ms; 200 ms more pass the 300 ms mark, so the late reply already
    // lies in the socket when the next request goes out. Taking it would give 5 instead of 4.
    std::this_thread::sleep_for(200ms);
    r.board.Push({Bytes{0, 'n', 'e', 'w'}, 0ms, 1, false});
    r.Request(1, {});
    EXPECT_EQ(r.sender.WaitResp(), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.buffers.data), 3), "new");
}

TEST(CTransportUdp, TypedWritesAndReadsAreBigEndian)
{
    CTransportUdp a(200000, 65536), b(200000, 65536);
    a.setAddrByIp("127.0.0.1", 0);
    ASSERT_EQ(a.bind(), 0);
    // b can be aimed only after the bind, when getPort knows which port the system chose for 0.
    b.setAddrByIp("127.0.0.1", static_cast<unsigned short>(a.getPort()));
    a.setAnyAddr(0); // a answers whoever writes
    // The casts choose the overload and with it the number of bytes sent.
    EXPECT_EQ(b.write(static_cast<unsigned short>(258)), 2);
    EXPECT_EQ(b.write(static_cast<long long>(-2)), 8);
    // Three bytes: the two letters and a closing zero.
    EXPECT_EQ(b.write(std::string("hi")), 3);
    EXPECT_EQ(b.write(static_cast<const char*>(nullptr)), -1);
    unsigned short us = 0;
    long long ll = 0;
    char text[8] = {};
    EXPECT_EQ(a.read(&us), 2);
    EXPECT_EQ(us, 258);
    EXPECT_EQ(a.read(&ll), 8);
    EXPECT_EQ(ll, -2);
    EXPECT_EQ(a.read(text, sizeof text), 3);
    EXPECT_STREQ(text, "hi");
    EXPECT_EQ(a.write(static_cast<unsigned int>(1)), 4); // back to b, the last sender
    unsigned int ui = 0;
    EXPECT_EQ(b.read(&ui), 4);
    EXPECT_EQ(ui, 1u);
    EXPECT_EQ(a.read(&ui), -1); // nothing within 200 ms
    EXPECT_NE(CTransport::getMaxRecvBufferSize(), 0u);
    a.close();
    EXPECT_THROW(a.getPort(), std::system_error);
}

TEST(CSerializer, PushAndPop)
{
    unsigned char buffer[32] = {};
    CSerializer s(buffer, sizeof buffer, 0);
    s.push(static_cast<unsigned short>(258));
    s.push(static_cast<unsigned int>(1));
    s.push(1.0f);
    s.push(true);
    s.push(std::string("abc"));
    // The layout is 2 + 4 + 4 + 1 bytes, then a 4-byte length before the 3 letters, 18 in all.
    // Integers go high byte first but the float low byte first: 1.0f is 0x3F800000, stored as 00
    // 00 80 3F.
    EXPECT_EQ(Bytes(buffer, buffer + 18),
              (Bytes{1, 2, 0, 0, 0, 1, 0, 0, 0x80, 0x3F, 1, 0, 0, 0, 3, 'a', 'b', 'c'}));
    EXPECT_EQ(s.count(), 18u);
    // Goes back to the start with 18 bytes to read; the pops must then follow the order of the
    // pushes.
    s.rewind(18);
    unsigned short us = 0;
    unsigned int ui = 0;
    float f = 0;
    bool b = false;
    std::string text;
    s.pop(us);
    s.pop(ui);
    s.pop(f);
    s.pop(b);
    s.pop(text);
    EXPECT_EQ(us, 258);
    EXPECT_EQ(ui, 1u);
    EXPECT_EQ(f, 1.0f);
    EXPECT_TRUE(b);
    EXPECT_EQ(text, "abc");
    // Reading ends with the 18 bytes of data, not with the 32 of the buffer.
    EXPECT_THROW(s.pop(b), std::runtime_error);
}

TEST(CSerializer, LimitsTable)
{
    unsigned char buffer[2047];
    EXPECT_THROW(CSerializer(buffer, 10, 11), std::invalid_argument);
    EXPECT_THROW(CSerializer(nullptr, 10, 0), std::invalid_argument);
    CSerializer s(buffer, sizeof buffer, 0);
    // A value beyond the buffer is cut to its size rather than refused.
    s.rewind(5000);
    EXPECT_EQ(s.count(), 2047u);
    unsigned char small[12];
    CSerializer t(small, sizeof small, 0);
    EXPECT_EQ(t.forward(2), 0);
    EXPECT_THROW(t.push(std::string(10, 'x')), std::runtime_error); // 10 + 4 > 10 left
    // The failed push has moved nothing.
    EXPECT_EQ(t.count(), 2u);
    // A step that does not fit is refused whole: 2 + 11 passes 12, 2 + 8 = 10 fits, and 3 more
    // would not.
    EXPECT_EQ(t.forward(11), -1);
    EXPECT_EQ(t.forward(8), 0);
    EXPECT_EQ(t.forward(3), -1);
    // A length prefix that claims more than is there.
    unsigned char lying[8] = {0xFF, 0xFF, 0xFF, 0xF0, 'a', 'b', 'c', 'd'};
    CSerializer u(lying, sizeof lying, sizeof lying);
    std::string text;
    // The prefix claims 0xFFFFFFF0 bytes where 4 follow. The failure leaves count at 8, so the
    // prefix is not used up.
    EXPECT_THROW(u.pop(text), std::runtime_error);
    EXPECT_EQ(u.count(), 8u);
    // This form takes the length from the caller and reads no prefix; 4 of the 8 bytes leave too
    // few for the 5 asked next.
    u.pop(4, text);
    EXPECT_EQ(text.size(), 4u);
    EXPECT_THROW(u.pop(5, text), std::runtime_error);
}

}  // namespace ZuqUtilsTestsCases
}  // namespace
