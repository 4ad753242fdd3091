/*
 * Runs the file exchange over loopback TCP from both ends: a client against a simulated board, the
 * exchange itself as a server with handlers given by the case, and raw commands whose reply words
 * are compared exactly. A transfer goes through open, then read or write, then close, and the
 * bytes that arrive are compared with a generated pattern. Synchronous calls give their final
 * result at once; asynchronous ones return a pending code that has to be polled away before the
 * next step. Most servers bind port 0 and the case then asks for the port they got, so no fixed
 * port has to be free.
 */
#include <QRV/Communication/FileXfer.h>
#include <QRV/SockApi/Cmd.h>
#include <Sim/PeerBoards/EvilPeer.h>
#include <Sim/PeerBoards/FileServerBoard.h>
#include <Sim/PeerBoards/RecordingLogger.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FileXferTestsCases {

using namespace QRV::Communication::FileXfer;
using namespace std::chrono_literals;
using Sim::PeerBoards::FileServerBoard;
using Sim::PeerBoards::RecordingLogger;
namespace Mem = QRV::Generic::Memory;
using Bytes = std::vector<unsigned char>;

namespace {
std::string Endpoint(int port) { return "tcp://127.0.0.1:" + std::to_string(port); }

// Gives bytes that also tell blocks apart: i * 7 alone would repeat every 256 bytes, and adding i
// >> 8 shifts each block by one. Index 0 gives 0, index 256 gives 1793, which is 1 as a byte. A
// chunk stored at the wrong multiple of 256 therefore shows up in files below 65536 bytes.
Bytes Pattern(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
    return b;
}

// Polls the exchange's state until it leaves `busy` (bounded).
ErrorCode WaitWhile(FileExchange& x, ErrorCode busy, std::chrono::milliseconds limit = 5s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (x.LastError() == busy && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(2ms);
    // Reads the state afresh. After the limit this is still `busy`, so the caller's comparison
    // with the finished code fails and the case does not hang.
    return x.LastError();
}

// Raw command requests to a file server, to play a misbehaving peer.
struct RawPeer {
    QRV::SockApi::CmdClient client{0x10000};
    // EXPECT, since the fatal ASSERT form returns from the function and cannot be used in a
    // constructor. A case therefore goes on after a failed connect and fails again in its first
    // Send.
    explicit RawPeer(int port) { EXPECT_TRUE(client.Connect(Endpoint(port).c_str())); }
    // Sends one command and waits up to two seconds for the answer. Without a reply it returns the
    // single byte 0xEE, which cannot be mistaken for a reply built by Words, whose length is a
    // multiple of four.
    Bytes Send(unsigned command, const Bytes& payload)
    {
        Mem::SgList<1> list;
        list.Add(Mem::Descriptor(payload.data(), static_cast<std::uint32_t>(payload.size())));
        const auto reply = client.SendSynchronous(command, list, 2s);
        if (!reply.GetPointer())
            return {0xEE};
        return Bytes(reply.GetPointer(), reply.GetPointer() + reply.GetSize());
    }
    // Writes each word with its highest byte first, the order the protocol uses: 4096 becomes 0,
    // 0, 16, 0. The cast keeps the low eight bits of each shifted value.
    static Bytes Words(std::initializer_list<std::uint32_t> words)
    {
        Bytes out;
        for (auto w : words)
            for (int s = 24; s >= 0; s -= 8)
                out.push_back(static_cast<unsigned char>(w >> s));
        return out;
    }
};
} // namespace

TEST(FileExchange, HandlersAndPorts)
{
    FileExchange client;
    EXPECT_EQ(client.GetPort(), 0);
    // Handler numbers end at 99: 100 is the first one refused.
    EXPECT_FALSE(client.RegisterHandler(100, [](FileInfo&) { return 0u; }));
    EXPECT_TRUE(client.RegisterHandler(99, [](FileInfo&) { return 0u; }));
    EXPECT_EQ(client.SetTimeOut(0), DefaultTimeoutMs);
    // SetTimeOut gives back the timeout in force before the call. Getting the default a second
    // time shows that the 0 just passed was not stored.
    EXPECT_EQ(client.SetTimeOut(50), DefaultTimeoutMs);
    EXPECT_EQ(client.Open(1, WriteAccess, Synchronous), NotConnectedForOpen);
    // The refused Open leaves no lasting error behind, so Write still answers for itself. Only the
    // failed Connect below changes its answer.
    EXPECT_EQ(client.Write("x", 1, 0), FileNotOpen);
    EXPECT_EQ(client.Connect(""), NotConnected);
    // Further operations report the failed connection.
    EXPECT_EQ(client.Write("x", 1, 0), NotConnected);
    FileExchange unbound("tcp://127.0.0.1:99999");
    EXPECT_EQ(unbound.LastError(), BindFailed);
    // A failed bind stays the answer of later calls: Connect reports it instead of trying the
    // address.
    EXPECT_EQ(unbound.Connect("tcp://127.0.0.1:1"), BindFailed);
    // Zeros pad this endpoint until it is too long to be held. That is reported by an exception,
    // unlike the port above, which leaves an error state.
    EXPECT_THROW(FileExchange("tcp://127.000.000.001:00000000000000001"), std::length_error);
}

TEST(FileExchange, SynchronousUploadAndDownload)
{
    FileServerBoard board("tcp://127.0.0.1:0", 4096);
    ASSERT_GT(board.Port(), 0);
    FileExchange client("tcp://127.0.0.1:0", 4096, 1000, 0);
    // Larger than the 4096 bytes the board grants, so the transfer has to go on over at least 13
    // chunks (12 * 4096 = 49152, and 848 are left).
    const Bytes file = Pattern(50000);
    ASSERT_EQ(client.Connect(Endpoint(board.Port())), Success);
    ASSERT_EQ(client.Open(12, WriteAccess, Synchronous), Success);
    // Writing nothing succeeds and must not move the position or end the file; the full write
    // after it still has to arrive whole.
    EXPECT_EQ(client.Write(file.data(), 0, 0), Success);
    EXPECT_EQ(client.Write(file.data(), static_cast<unsigned>(file.size()), 0), Success);
    // Close ends the file but not the connection: the same client opens the file again below
    // without another Connect.
    client.Close();
    EXPECT_EQ(client.LastError(), Success);
    EXPECT_EQ(board.Get(12), file);
    EXPECT_EQ(board.Closed(12), 1u);
    ASSERT_EQ(client.Open(12, ReadAccess, Synchronous), Success);
    // The size is known before the first Read, because the reply to a read open carries it.
    EXPECT_EQ(client.GetFileSize(), file.size());
    Bytes back(file.size());
    EXPECT_EQ(client.Read(back.data(), static_cast<unsigned>(back.size()), 0), Success);
    EXPECT_EQ(back, file);
    EXPECT_EQ(client.GetLastNumberOfBytesRead(), file.size());
    client.Close();
    // With context.
    const char context[] = "ctx";
    // The array holds four bytes with its closing zero. The length 3 leaves the zero out, and the
    // board must get just those three.
    ASSERT_EQ(client.Open(3, context, 3, WriteAccess, Synchronous), Success);
    EXPECT_EQ(Bytes(board.LastContext()), Bytes(context, context + 3));
    client.Disconnect();
}

TEST(FileExchange, AsynchronousUploadAndDownloadPastTheEnd)
{
    FileServerBoard board("tcp://127.0.0.1:0", 4096);
    FileExchange client(1000);
    const Bytes file = Pattern(20000);
    ASSERT_EQ(client.Connect(Endpoint(board.Port())), Success);
    // The return value only says that the request is under way. The file may be used once the
    // state has become AsyncOpenDone.
    ASSERT_EQ(client.Open(7, WriteAccess, Asynchronous), AsyncOpenPending);
    ASSERT_EQ(WaitWhile(client, AsyncOpenPending), AsyncOpenDone);
    ASSERT_EQ(client.Write(file.data(), static_cast<unsigned>(file.size()), 0), AsyncInProgress);
    // The caller polls while the listener continues the transfer.
    std::thread poller([&] {
        // The results are dropped because they depend on how far the transfer has come. What
        // matters is that these calls run beside the transfer and the main thread's own polling.
        for (int i = 0; i < 200; ++i) {
            (void)client.GetFileSize();
            (void)client.LastError();
        }
    });
    // EXPECT on purpose: a fatal check would leave the case with `poller` still joinable, and
    // destroying a joinable std::thread ends the process.
    EXPECT_EQ(WaitWhile(client, AsyncInProgress), AsyncFinished);
    poller.join();
    // A repeated Write after the end only reports that the transfer has finished. The board
    // holding exactly `file` after Close shows that nothing was sent twice.
    EXPECT_EQ(client.Write(file.data(), static_cast<unsigned>(file.size()), 0), AsyncFinished);
    client.Close();
    EXPECT_EQ(board.Get(7), file);

    ASSERT_EQ(client.Open(7, ReadAccess, Asynchronous), AsyncOpenPending);
    ASSERT_EQ(WaitWhile(client, AsyncOpenPending), AsyncOpenDone);
    EXPECT_EQ(client.GetFileSize(), file.size());
    // Asking for more than the file holds ends at the end of the file.
    Bytes back(file.size() + 5000, 0);
    // `back` is filled after Read has returned, so it has to stay alive and untouched until the
    // state leaves AsyncInProgress.
    ASSERT_EQ(client.Read(back.data(), static_cast<unsigned>(back.size()), 0), AsyncInProgress);
    EXPECT_EQ(WaitWhile(client, AsyncInProgress), AsyncFinished);
    EXPECT_EQ(client.GetLastNumberOfBytesRead(), file.size());
    EXPECT_EQ(Bytes(back.begin(), back.begin() + static_cast<long>(file.size())), file);
    client.Close();
}

TEST(FileExchange, ServerWithoutHandlers)
{
    auto log = std::make_shared<RecordingLogger>(0);
    FileExchange server("tcp://127.0.0.1:0");
    server.SetLogger(log);
    RawPeer peer(server.GetPort());
    EXPECT_EQ(peer.Send(CmdConnect, RawPeer::Words({0})), RawPeer::Words({0}));
    // Without a handler an upload is still accepted and its data acknowledged. Only the read open
    // further down is answered with 1 and size 0, as there is nothing to serve.
    EXPECT_EQ(peer.Send(CmdOpenConnection, RawPeer::Words({4, 1})), RawPeer::Words({0, DefaultBufferSize}));
    Bytes chunk = RawPeer::Words({4, 3, 0, 0, 3});
    chunk.insert(chunk.end(), {'a', 'b', 'c'});
    EXPECT_EQ(peer.Send(CmdReceivedData, chunk), RawPeer::Words({0}));
    EXPECT_EQ(peer.Send(CmdRequestOpen, RawPeer::Words({4, 1})), RawPeer::Words({1, 0, DefaultBufferSize}));
    EXPECT_EQ(log->Count("On RequestOpen : No callback defined"), 1);
    EXPECT_EQ(peer.Send(42, RawPeer::Words({0})), RawPeer::Words({UnknownCommand}));
}

TEST(FileExchange, ServerChecksSequenceAndLengths)
{
    FileServerBoard board("tcp://127.0.0.1:0", 4096);
    RawPeer peer(board.Port());
    // Opens file 9 for the whole table below, whose rows are judged against this one open file.
    ASSERT_EQ(peer.Send(CmdOpenConnection, RawPeer::Words({9, 1})), RawPeer::Words({0, 4096}));
    // Builds a chunk request: five header words, then the data. `claimed` is the length in the
    // header and `real` the number of bytes that follow, kept apart so that a header can disagree
    // with its data.
    auto chunk = [](std::uint32_t id, std::uint32_t chunkId, std::uint32_t pos, std::uint32_t claimed, std::size_t real) {
        Bytes b = RawPeer::Words({id, 100, chunkId, pos, claimed});
        b.insert(b.end(), real, 'x');
        return b;
    };
    // The short rows stay below the size of their header: a chunk needs five words (20 bytes, 19
    // are sent), both opens two words, a read request one. A refusal keeps the number of words of
    // its command's normal reply and fills up with zeros after the error code.
    struct Case {
        const char* name;
        unsigned command;
        Bytes payload;
        Bytes reply;
    } cases[] = {
        {"wrong chunk id", CmdReceivedData, chunk(9, 1, 0, 4, 4), RawPeer::Words({OutOfSequence})},
        {"wrong position", CmdReceivedData, chunk(9, 0, 8, 4, 4), RawPeer::Words({OutOfSequence})},
        {"wrong file id", CmdReceivedData, chunk(8, 0, 0, 4, 4), RawPeer::Words({OutOfSequence})},
        // Lengths are checked against the bytes that came.
        {"short chunk header", CmdReceivedData, Bytes(19, 0), RawPeer::Words({UnexpectedReply})},
        {"claimed length past the data", CmdReceivedData, chunk(9, 0, 0, 4000, 4), RawPeer::Words({UnexpectedReply})},
        {"claimed length short of the data", CmdReceivedData, chunk(9, 0, 0, 1, 4), RawPeer::Words({UnexpectedReply})},
        {"good chunk", CmdReceivedData, chunk(9, 0, 0, 4, 4), RawPeer::Words({0})},
        {"next chunk", CmdReceivedData, chunk(9, 1, 4, 2, 2), RawPeer::Words({0})},
        {"short open", CmdOpenConnection, Bytes(4, 0), RawPeer::Words({UnexpectedReply, 0})},
        {"short read open", CmdRequestOpen, Bytes(7, 0), RawPeer::Words({UnexpectedReply, 0, 0})},
        {"short read request", CmdRequestRead, Bytes(3, 0), RawPeer::Words({UnexpectedReply, 0})},
        {"empty request", CmdConnect, Bytes(), Bytes{0xEE}},
    };
    // The order of the rows matters, as they share one connection and one open file. Refused
    // chunks must not move the expected number or position: "good chunk" still starts at 0, 0, and
    // "next chunk" then needs number 1 at position 4.
    for (const auto& c : cases)
        EXPECT_EQ(peer.Send(c.command, c.payload), c.reply) << c.name;
    EXPECT_EQ(peer.Send(CmdCloseConnection, RawPeer::Words({0})), RawPeer::Words({0}));
    // Only the 4 + 2 bytes of the two accepted chunks were stored.
    EXPECT_EQ(board.Get(9), Bytes({'x', 'x', 'x', 'x', 'x', 'x'}));
}

TEST(FileExchange, ReadRequestsNeverPassTheEnd)
{
    FileServerBoard board;
    board.Put(5, Pattern(10));
    RawPeer peer(board.Port());
    ASSERT_EQ(peer.Send(CmdRequestOpen, RawPeer::Words({5, 1})), RawPeer::Words({0, 10, DefaultBufferSize}));
    Bytes reply = peer.Send(CmdRequestRead, RawPeer::Words({4}));
    // Two reply words, status and length, take 8 bytes; the 4 bytes asked for follow.
    ASSERT_EQ(reply.size(), 12u);
    // A length that would wrap past the end serves only what remains.
    reply = peer.Send(CmdRequestRead, RawPeer::Words({0xFFFFFFFF}));
    ASSERT_EQ(reply.size(), 8u + 6u);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 8), RawPeer::Words({0, 6}));
    const Bytes file = Pattern(10);
    EXPECT_EQ(Bytes(reply.begin() + 8, reply.end()), Bytes(file.begin() + 4, file.end()));
    // At the end of the file the answer is success with length 0, not an error.
    EXPECT_EQ(peer.Send(CmdRequestRead, RawPeer::Words({0})), RawPeer::Words({0, 0}));
    // A fresh open and a read of 0 bytes serves everything.
    peer.Send(CmdRequestOpen, RawPeer::Words({5, 1}));
    // 8 bytes of reply words and the 10 bytes of the file.
    EXPECT_EQ(peer.Send(CmdRequestRead, RawPeer::Words({0})).size(), 18u);
    // Command 5 accepts an empty file, command 6 refuses one without data.
    board.Put(6, {});
    // File 77 was never put on the board. The refusal still carries all three words, with size 0.
    EXPECT_EQ(peer.Send(CmdRequestOpen, RawPeer::Words({77, 1})), RawPeer::Words({OpenRefused, 0, DefaultBufferSize}));
}

TEST(FileExchange, SmallGrantedChunkAndRefusals)
{
    FileServerBoard small("tcp://127.0.0.1:0", 4096, 99);
    FileExchange client;
    ASSERT_EQ(client.Connect(Endpoint(small.Port())), Success);
    // The board grants only 99 bytes for a chunk, and the client turns the open down by itself.
    EXPECT_EQ(client.Open(1, WriteAccess, Synchronous), ChunkSizeTooSmall);
    FileServerBoard board;
    board.FailWith(2, 0x55);
    FileExchange other;
    ASSERT_EQ(other.Connect(Endpoint(board.Port())), Success);
    // A write open hands the server's own code through unchanged, while a read open of the same
    // file turns it into OpenRefused.
    EXPECT_EQ(other.Open(2, WriteAccess, Synchronous), static_cast<ErrorCode>(0x55));
    EXPECT_EQ(other.Open(2, ReadAccess, Synchronous), OpenRefused);
    EXPECT_EQ(other.Open(3, ReadAccess, Synchronous), OpenRefused); // no such file
}

TEST(FileExchange, RetryingOpenGivesUpAfterItsBudgetAndRestoresTheTimeout)
{
    FileExchange client(300);
    Sim::PeerBoards::EvilListener silent; // accepts but never answers
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Open(Endpoint(silent.Port()), 1, WriteAccess, Synchronous, 10), NotConnected);
    const auto spent = std::chrono::steady_clock::now() - start;
    // Even the small budget of 10 takes at least a second; the upper bound catches retries that do
    // not stop.
    EXPECT_GE(spent, 1000ms);
    EXPECT_LT(spent, 5s);
    // The value given back is the one in force until now, so 300 means that the retries left the
    // constructor's timeout in place.
    EXPECT_EQ(client.SetTimeOut(300), 300u);
    // And succeeds at once against a board.
    FileServerBoard board;
    FileExchangeClient easy(Endpoint(board.Port()));
    EXPECT_EQ(easy.Open(1, WriteAccess, Synchronous, 0), Success);
    EXPECT_EQ(easy.Write("abc", 3), Success);
    easy.Close();
    EXPECT_EQ(board.Get(1), Bytes({'a', 'b', 'c'}));
}

TEST(FileExchange, ServerSurvivesGarbageAndCutFrames)
{
    FileServerBoard board;
    board.Put(1, Pattern(100));
    auto evil = Sim::PeerBoards::EvilPeer::Connect(board.Port());
    ASSERT_TRUE(evil->Write(std::string("not a frame at all")));
    auto cut = Sim::PeerBoards::EvilPeer::Connect(board.Port());
    ASSERT_TRUE(cut->Write(Sim::PeerBoards::Bytes{0x3C, 0, 0, 0, 40, 0, 0, 0, 4}));
    cut->Close();
    // The case keeps this connection open, so it is the board that has to close it after the
    // garbage.
    EXPECT_TRUE(evil->WaitClosed(3s));
    // An ordinary client afterwards shows that neither broken connection stopped the board from
    // serving others.
    FileExchange client;
    ASSERT_EQ(client.Connect(Endpoint(board.Port())), Success);
    ASSERT_EQ(client.Open(1, ReadAccess, Synchronous), Success);
    Bytes back(100);
    EXPECT_EQ(client.Read(back.data(), 100, 0), Success);
    EXPECT_EQ(back, Pattern(100));
}

TEST(RemoteFileHandler, BeforeAndAfterInit)
{
    RemoteFileHandler handler;
    unsigned char buffer[4];
    // Before Init each call has a harmless answer: NoExchange, 0 or false, and Close simply
    // returns.
    EXPECT_EQ(handler.Open("tcp://127.0.0.1:1", 1, WriteAccess, Synchronous, 0), NoExchange);
    EXPECT_EQ(handler.Write(buffer, 4, 0), NoExchange);
    EXPECT_EQ(handler.Read(buffer, 4, 0), NoExchange);
    EXPECT_EQ(handler.LastError(), NoExchange);
    EXPECT_EQ(handler.GetPort(), 0);
    EXPECT_EQ(handler.SetTimeOut(5), 0u);
    EXPECT_FALSE(handler.RegisterHandler(1, [](FileInfo&) { return 0u; }));
    handler.Close();
    EXPECT_FALSE(handler.Init("", 0, 0, 0));
    // A failed Init does not block a later one.
    ASSERT_TRUE(handler.Init("tcp://127.0.0.1:0", 0x500000, 0, 0));
    EXPECT_GT(handler.GetPort(), 0);
    // Init was given 0 for its last two arguments, yet the timeout in force is 1000.
    EXPECT_EQ(handler.SetTimeOut(5), 1000u);
    EXPECT_TRUE(handler.RegisterHandler(27, [](FileInfo&) { return 0u; }));
    handler.Shutdown();
    EXPECT_EQ(handler.LastError(), NoExchange);
}

// A handler that serves at most a small window in place: each read gets no
// more than the window, the client asks again from where it stopped, and the
// whole file arrives in order.
TEST(FileExchange, HandlerServingLessThanAskedInPlace)
{
    constexpr unsigned Window = 1000;
    const Bytes file = Pattern(5500);
    unsigned char window[Window];
    // The handler holds this, `window` and `asked` by reference. They are declared before the
    // server so that they are destroyed after it.
    std::size_t served = 0;
    std::vector<unsigned> asked;
    FileExchange server("tcp://127.0.0.1:0", 4096, 1000, 0);
    server.RegisterHandler(28, [&](FileInfo& info) -> unsigned {
        if (info.operation == OpOpenRead) {
            info.fileSize = static_cast<std::uint32_t>(file.size());
            info.data = window;
        } else if (info.operation == OpReadRequest) {
            asked.push_back(info.size);
            // Limited by the request, the window and what is left. As long as the client asks for
            // enough, 5500 bytes go out as five times 1000 and a last 500.
            const unsigned n = std::min<unsigned>({info.size, Window, static_cast<unsigned>(file.size() - served)});
            std::memcpy(window, file.data() + served, n);
            served += n;
            info.size = n;
            // Says that the data lies at the address given on open. The next request overwrites
            // the window, so its content holds for one reply only.
            info.operation = OpReadInPlace;
        }
        return 0;
    });
    FileExchange client("tcp://127.0.0.1:0", 4096, 1000, 0);
    // This form of Open connects as well, so no Connect comes before it.
    ASSERT_EQ(client.Open(Endpoint(server.GetPort()), 28, ReadAccess, Synchronous, 1000), Success);
    Bytes back(file.size());
    ASSERT_EQ(client.Read(back.data(), static_cast<unsigned>(back.size()), 0), Success);
    EXPECT_EQ(client.GetLastNumberOfBytesRead(), file.size());
    EXPECT_EQ(back, file);
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(asked.empty());
    EXPECT_GT(asked.front(), Window); // the client asked for more than one window
    client.Close();
}

// Replacing the handler of a file being served drops the buffer it gave: the
// next read serves nothing instead of reading freed memory.
TEST(FileExchange, ReplacedHandlerServesNothingMore)
{
    // Held by pointer so that the case can free it while the server is still running.
    auto buffer = std::make_unique<Bytes>(Pattern(3000));
    FileExchange server("tcp://127.0.0.1:0", 4096, 1000, 0);
    server.RegisterHandler(27, [&](FileInfo& info) -> unsigned {
        if (info.operation == OpOpenRead) {
            info.fileSize = static_cast<std::uint32_t>(buffer->size());
            info.data = buffer->data();
        }
        return 0;
    });
    RawPeer peer(server.GetPort());
    ASSERT_EQ(peer.Send(CmdRequestOpen, RawPeer::Words({27, 1})), RawPeer::Words({0, 3000, 4096}));
    EXPECT_EQ(peer.Send(CmdRequestRead, RawPeer::Words({100})).size(), 108u);
    // Must come before the reset: until the handler is replaced, the server may still read from
    // the buffer.
    server.RegisterHandler(27, nullptr);
    buffer.reset();
    // 2900 bytes of the file are unread here, so the empty reply comes from the dropped buffer and
    // not from the end of the file.
    EXPECT_EQ(peer.Send(CmdRequestRead, RawPeer::Words({100})), RawPeer::Words({0, 0}));
}

TEST(RemoteFileHandler, InstanceIsOneForTheProcess)
{
    EXPECT_EQ(&RemoteFileHandler::Instance(), &RemoteFileHandler::Instance());
    EXPECT_STREQ(Constant::UCodeServerAddress, "tcp://169.254.0.6:60000");
}

}  // namespace FileXferTestsCases
}  // namespace
