/*
 * Checks the command client and server over loopback connections, down to the bytes of their
 * frames. Client cases talk either to a CommandBoard, which answers through registered handlers,
 * or to an EvilPeer, which lets the test write arbitrary bytes as the other end. Server cases turn
 * this round and send hand-made requests from an EvilPeer. Tickets, which tie a reply to its
 * request, and the log text are checked along with the data.
 */
#include <QRV/SockApi/Cmd.h>
#include <QRV/SockApi/Tcp.h>
#include <Sim/PeerBoards/CommandBoard.h>
#include <Sim/PeerBoards/EvilPeer.h>
#include <Sim/PeerBoards/RecordingLogger.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CmdTestsCases {

using namespace QRV::SockApi;
using namespace std::chrono_literals;
using Sim::PeerBoards::Bytes;
using Sim::PeerBoards::CommandBoard;
using Sim::PeerBoards::EvilListener;
using Sim::PeerBoards::EvilPeer;
using Sim::PeerBoards::RecordingLogger;
namespace Mem = QRV::Generic::Memory;

namespace {
Endpoint Tcp(int port) { return make_endpoint("tcp", "127.0.0.1", port); }
std::string Text(const Mem::Descriptor& d) { return std::string(reinterpret_cast<const char*>(d.GetPointer()), d.GetSize()); }
Mem::SgList<1> Data(const char* text)
{
    Mem::SgList<1> l;
    l.Add({text, static_cast<std::uint32_t>(std::strlen(text))});
    return l;
}
} // namespace

TEST(CmdClient, RequestsOnTheWireAndTicketSequence)
{
    EvilListener listener;
    CmdClient client;
    ASSERT_TRUE(client.Connect(Tcp(listener.Port())));
    auto peer = listener.Accept(1s);
    ASSERT_TRUE(peer);
    // After 0xFFFFFFFE the sequence goes on at 1, so neither 0xFFFFFFFF nor 0 is used as a ticket
    // here.
    const std::uint32_t expected[] = {0xFFFFFFFEu, 1, 2, 3};
    for (std::uint32_t want : expected) {
        unsigned ticket = 0;
        EXPECT_TRUE(client.SendAsynchronous(0x0102, Data("ab"), ticket));
        EXPECT_EQ(ticket, want);
        const Bytes frame = peer->Read(16, 1s);
        ASSERT_EQ(frame.size(), 16u);
        // A frame is 0x3C, a 4-byte length, the content and 0x3E. The content is command, ticket
        // and data, so the length is 4 + 4 + 2 = 10 and the whole frame 1 + 4 + 10 + 1 = 16 bytes.
        EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 9), (Bytes{0x3C, 0, 0, 0, 10, 0, 0, 1, 2}));
        EXPECT_EQ(frame[9] << 24 | frame[10] << 16 | frame[11] << 8 | frame[12], static_cast<int>(want));
        EXPECT_EQ(Bytes(frame.begin() + 13, frame.end()), (Bytes{0x61, 0x62, 0x3E}));
    }
}

TEST(CmdClient, RepliesSuccessFailureAndUnknownCommands)
{
    CommandBoard board;
    board.Register(1, [](const unsigned char*, unsigned, Mem::IWritable& reply) { return reply.Add("ok", 2); });
    board.Register(2, [](const unsigned char*, unsigned, Mem::IWritable&) { return false; });
    board.Register(3, [](const unsigned char* d, unsigned n, Mem::IWritable& reply) {
        reply.Add(d, n);
        return true;
    });
    const int port = board.Start();
    ASSERT_GT(port, 0);
    auto log = std::make_shared<RecordingLogger>();
    CmdClient client;
    client.SetLogger(log);
    ASSERT_TRUE(client.Connect(Tcp(port)));
    EXPECT_EQ(Text(client.SendSynchronous(1, Data(""), 2s)), "ok");
    EXPECT_EQ(client.SendSynchronous(2, Data(""), 2s).GetPointer(), nullptr);
    EXPECT_EQ(log->Count("Read failed with status 0xFF [Cmd 0x00000002"), 1);
    // No handler is registered for 99; the caller sees the same null result as for a command that
    // failed.
    EXPECT_EQ(client.SendSynchronous(99, Data(""), 2s).GetPointer(), nullptr);
    // Many fragments are joined rather than cut.
    std::string text(200, 'q');
    // 200 fragments of one byte each; the echo of command 3 shows whether all of them reached the
    // board in order.
    Mem::SgList<200> many;
    for (char& c : text)
        many.Add({&c, 1});
    EXPECT_EQ(Text(client.SendSynchronous(3, many, 2s)), text);
    // The same over UDP.
    CommandBoard udpBoard;
    udpBoard.Register(1, [](const unsigned char*, unsigned, Mem::IWritable& reply) { return reply.Add("ok", 2); });
    // Port 0 lets the system choose a free port, and Start returns the chosen one.
    const int udpPort = udpBoard.Start("udp://127.0.0.1:0");
    ASSERT_GT(udpPort, 0);
    CmdClient udp;
    ASSERT_TRUE(udp.Connect(make_endpoint("udp", "127.0.0.1", udpPort)));
    EXPECT_EQ(Text(udp.SendSynchronous(1, Data(""), 2s)), "ok");
}

TEST(CmdClient, LateReplyOfAnEarlierRequestIsSkippedByTicket)
{
    CommandBoard board;
    board.Register(5, [](const unsigned char* d, unsigned n, Mem::IWritable& reply) { return reply.Add(d, n); });
    const int port = board.Start();
    auto log = std::make_shared<RecordingLogger>();
    CmdClient client;
    client.SetLogger(log);
    ASSERT_TRUE(client.Connect(Tcp(port)));
    // The delay of 150 ms outlasts the 20 ms wait, so the first call gives up and its reply
    // arrives while the second call is waiting. That reply carries the older ticket and must be
    // passed over, with one log entry, before "second" is returned.
    board.SetReplyDelay(150ms);
    EXPECT_EQ(client.SendSynchronous(5, Data("first"), 20ms).GetPointer(), nullptr);
    board.SetReplyDelay(0ms);
    EXPECT_EQ(Text(client.SendSynchronous(5, Data("second"), 2s)), "second");
    EXPECT_EQ(log->Count("is not the expected one"), 1);
}

TEST(CmdClient, RepliesThatCameTogetherAreReadOneByOneAndShowAsReady)
{
    // A failed reply and a good one in one write: the failed one reads as nothing, and the
    // good one is kept, shown ready, and read without the connection.
    EvilListener listener;
    CmdClient client;
    ASSERT_TRUE(client.Connect(Tcp(listener.Port())));
    auto peer = listener.Accept(1s);
    ASSERT_TRUE(peer);
    EXPECT_FALSE(client.HasFrameReady());
    // The reply content is a 4-byte command, a 4-byte ticket, a status byte and data. This one is
    // command 7, ticket 1, status 0xFF; the next has ticket 2, status 0 and the data "ok".
    Bytes both = EvilPeer::Frame({0, 0, 0, 7, 0, 0, 0, 1, 0xFF});
    const Bytes good = EvilPeer::Frame({0, 0, 0, 7, 0, 0, 0, 2, 0, 'o', 'k'});
    both.insert(both.end(), good.begin(), good.end());
    ASSERT_TRUE(peer->Write(both));
    unsigned ticket = 0;
    EXPECT_EQ(client.ReadAsynchronous(ticket, 2s, false).GetPointer(), nullptr);
    EXPECT_EQ(ticket, 1u);
    EXPECT_TRUE(client.HasFrameReady());
    // A wait of zero is enough because the frame was already taken in by the read before.
    EXPECT_EQ(Text(client.ReadAsynchronous(ticket, 0ns, false)), "ok");
    EXPECT_EQ(ticket, 2u);
    EXPECT_FALSE(client.HasFrameReady());
    // What is kept goes with the connection.
    ASSERT_TRUE(peer->Write(both));
    // Only the failed reply is consumed, so the good one is still held when Close is called.
    EXPECT_EQ(client.ReadAsynchronous(ticket, 2s, false).GetPointer(), nullptr);
    EXPECT_TRUE(client.HasFrameReady());
    client.Close();
    EXPECT_FALSE(client.HasFrameReady());
}

// The ticket counter belongs to the client and not to the connection: it must neither advance on a
// failed send nor start again on a new Connect.
TEST(CmdClient, FailedSendDoesNotUseUpATicket)
{
    auto listener = std::make_unique<EvilListener>();
    CmdClient client;
    ASSERT_TRUE(client.Connect(Tcp(listener->Port())));
    auto peer = listener->Accept(1s);
    unsigned ticket = 0;
    ASSERT_TRUE(client.SendAsynchronous(1, Data("x"), ticket));
    EXPECT_EQ(ticket, 0xFFFFFFFEu);
    peer.reset();
    // The listener has to go as well, because a send on a broken connection reconnects by itself
    // and would succeed if the port still accepted.
    listener.reset();
    bool failed = false;
    for (int i = 0; i < 5 && !failed; ++i) // the first send after the close may still be taken by the kernel
        failed = !client.SendAsynchronous(1, Data("x"), ticket);
    ASSERT_TRUE(failed);
    // Taken after the failure, this is the ticket that the first successful send on the new
    // connection has to carry.
    const unsigned next = client.GetNextTicket();
    CommandBoard board;
    board.Register(1, [](const unsigned char*, unsigned, Mem::IWritable&) { return true; });
    ASSERT_TRUE(client.Connect(Tcp(board.Start())));
    ASSERT_TRUE(client.SendAsynchronous(1, Data("x"), ticket));
    EXPECT_EQ(ticket, next);
}

TEST(CmdClient, MalformedAndGarbageRepliesAreNeverSuccess)
{
    EvilListener listener;
    auto log = std::make_shared<RecordingLogger>();
    CmdClient client;
    client.SetLogger(log);
    ASSERT_TRUE(client.Connect(Tcp(listener.Port())));
    auto peer = listener.Accept(1s);
    // A reply needs at least 9 bytes: command, ticket and status. The sizes stop at 8, one byte
    // short, and the frames themselves are well formed, so the connection survives all three.
    for (std::size_t size : {1u, 5u, 8u}) {
        ASSERT_TRUE(peer->Write(EvilPeer::Frame(Bytes(size, 0))));
        // The 77 shows that the client really sets the ticket to 0 instead of leaving it alone.
        unsigned ticket = 77;
        EXPECT_EQ(client.ReadAsynchronous(ticket, 1s).GetPointer(), nullptr) << size;
        EXPECT_EQ(ticket, 0u);
    }
    EXPECT_EQ(log->Count("Malformed reply"), 3);
    // Garbage is a transport error: the connection is closed.
    ASSERT_TRUE(peer->Write(std::string("garbage")));
    unsigned ticket = 0;
    EXPECT_EQ(client.ReadAsynchronous(ticket, 1s).GetPointer(), nullptr);
    EXPECT_TRUE(client.GetSockets().empty());
    // Nothing at all with report-missing-reply off: silent empty result.
    log->Clear();
    // The garbage closed the former connection, so a new one is needed for the silent case.
    ASSERT_TRUE(client.Connect(Tcp(listener.Port())));
    auto second = listener.Accept(1s);
    EXPECT_EQ(client.ReadAsynchronous(ticket, 10ms, false).GetPointer(), nullptr);
    EXPECT_EQ(log->Count("Read failed"), 0);
    EXPECT_EQ(client.ReadAsynchronous(ticket, 10ms, true).GetPointer(), nullptr);
    EXPECT_EQ(log->Count("Command was probably not sent"), 1);
}

TEST(CmdServer, ReplyFormatTicketPlusOneAndShortRequests)
{
    // The board can answer with the request's ticket or with that ticket plus one; both forms are
    // checked with the same requests.
    for (bool plusOne : {false, true}) {
        CommandBoard board(64, plusOne);
        board.Register(0x0102, [](const unsigned char*, unsigned, Mem::IWritable& reply) { return reply.Add("\x6F\x6B", 2); });
        board.Register(7, [](const unsigned char*, unsigned, Mem::IWritable&) { return false; });
        const int port = board.Start();
        auto peer = EvilPeer::Connect(port);
        ASSERT_TRUE(peer);
        // Ticket 0xFF is chosen for its carry: plus one gives 0x100, so two bytes of the reply
        // change, 00 FF to 01 00.
        ASSERT_TRUE(peer->Write(EvilPeer::Frame({0, 0, 1, 2, 0, 0, 0, 0xFF, 0x61, 0x62})));
        EXPECT_EQ(peer->Read(17, 2s),
                  EvilPeer::Frame({0, 0, 1, 2, 0, 0, static_cast<std::uint8_t>(plusOne ? 1 : 0),
                                   static_cast<std::uint8_t>(plusOne ? 0 : 0xFF), 0, 0x6F, 0x6B}));
        ASSERT_TRUE(peer->Write(EvilPeer::Frame({0, 0, 0, 7, 0, 0, 0, 1})));
        const Bytes failed = peer->Read(15, 2s);
        ASSERT_EQ(failed.size(), 15u);
        // The status follows the 5 bytes of frame start and length and the 8 of command and
        // ticket, which puts it at index 13. A failed reply has no data, hence 15 bytes in all.
        EXPECT_EQ(failed[13], 0xFF);
        // A 7-byte request gets no reply; the connection stays usable.
        ASSERT_TRUE(peer->Write(EvilPeer::Frame({0, 0, 0, 7, 0, 0, 0})));
        EXPECT_TRUE(peer->Read(1, 100ms).empty());
        // Eight bytes, command and ticket without data, are the shortest request that is answered.
        ASSERT_TRUE(peer->Write(EvilPeer::Frame({0, 0, 1, 2, 0, 0, 0, 5})));
        EXPECT_EQ(peer->Read(17, 2s).size(), 17u);
    }
}

// A failed command is logged through the logger the server has when the
// command runs, also one given after the handler was registered.
TEST(CmdServer, FailedCommandReachesALoggerGivenAfterTheHandler)
{
    CmdServer server;
    ASSERT_TRUE(server.RegisterHandler([](int, const unsigned char*, unsigned, Mem::IWritable&) { return false; }));
    auto log = std::make_shared<RecordingLogger>();
    server.SetLogger(log);
    const int port = server.Bind(Tcp(0));
    ASSERT_GT(port, 0);
    std::atomic<bool> stop{false};
    std::thread serving([&] {
        // Process gets a short wait so that the loop looks at stop again soon and join does not
        // hang.
        while (!stop.load())
            server.Process(10ms);
    });
    Bytes failed;
    // No ASSERT while the thread runs: it would return from the test before join, and destroying a
    // joinable std::thread ends the whole program. The result is kept in failed and checked after
    // the join.
    if (auto peer = EvilPeer::Connect(port); peer && peer->Write(EvilPeer::Frame({0, 0, 0, 7, 0, 0, 0, 1})))
        failed = peer->Read(15, 2s);
    stop.store(true);
    serving.join();
    ASSERT_EQ(failed.size(), 15u);
    EXPECT_EQ(failed[13], 0xFF);
    EXPECT_EQ(log->Count("Command 7 failed with status 0xFF"), 1);
}

TEST(CmdClient, PeerThatDisconnectsMidReply)
{
    // The delay is a static setting shared with other tests, so the destructor puts 2 s back even
    // when an ASSERT leaves the test early.
    struct Delay {
        Delay() { TcpCommon::SetTcpInterPacketMaxDelay(100ms); }
        ~Delay() { TcpCommon::SetTcpInterPacketMaxDelay(2s); }
    } delay;
    EvilListener listener;
    CmdClient client;
    ASSERT_TRUE(client.Connect(Tcp(listener.Port())));
    auto peer = listener.Accept(1s);
    unsigned ticket = 0;
    ASSERT_TRUE(client.SendAsynchronous(1, Data("x"), ticket));
    // The length announces 20 bytes of content, but only 5 follow before the peer closes.
    ASSERT_TRUE(peer->Write(Bytes{0x3C, 0, 0, 0, 20, 0, 0, 0, 1, 0xFF}));
    peer->Close();
    EXPECT_EQ(client.ReadAsynchronous(ticket, 1s).GetPointer(), nullptr);
    EXPECT_TRUE(client.GetSockets().empty()); // a transport error closes the connection
    // The next request reconnects by itself.
    EXPECT_TRUE(client.SendAsynchronous(1, Data("x"), ticket));
    // The listener is still open, so a second accepted connection proves that the send above made
    // a new one.
    EXPECT_TRUE(listener.Accept(1s) != nullptr);
}

}  // namespace CmdTestsCases
}  // namespace
