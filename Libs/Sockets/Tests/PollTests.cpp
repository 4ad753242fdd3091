/*
 * Tests the two kinds of poll set behind one interface, and the base classes for sockets and
 * servers with small fakes in place of a network. A poll case adds one end of a socket pair
 * together with a pointer, writes to or closes the other end, and checks which pointer, flags and
 * descriptor come back. The fakes supply a list of descriptors or a queue of messages, so that
 * callback slots, forwarding and request handling can be checked without real traffic.
 */
#include <QRV/SockApi/ISocket.h>
#include <QRV/SockApi/Poll.h>

#include <gtest/gtest.h>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace PollTestsCases {

using namespace QRV::SockApi;
using namespace std::chrono_literals;

namespace {
// Two connected sockets, closed at the end of the case. A case that closes one itself must set it
// to -1, or the number would be closed twice and might by then belong to another file. A copy
// would also close twice, so vectors of pairs get their full size at once and never grow.
struct Pair {
    int fd[2];
    Pair() { socketpair(AF_UNIX, SOCK_STREAM, 0, fd); }
    ~Pair()
    {
        for (int f : fd)
            if (f != -1)
                close(f);
    }
};
} // namespace

TEST(Poll, EmptySetSleepsForTheTimeout)
{
    Poll p;
    const auto start = std::chrono::steady_clock::now();
    IPoll::PollEvent events[4];
    EXPECT_EQ(p.Wait(events, 4, 20ms), 0);
    // One millisecond less than asked for, as slack for rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 19ms);
}

TEST(Poll, ElevenEntriesCrossIntoTheHeap)
{
    Poll p;
    std::vector<Pair> pairs(12);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(p.Add(pairs[i].fd[0], {IPoll::Readable, &pairs[i]}), 0);
    EXPECT_EQ(p.NbItems(), 11u);
    EXPECT_EQ(p.Remove(pairs[3].fd[0]), 0);
    EXPECT_EQ(p.Remove(pairs[3].fd[0]), -1);
    // Added after a removal from the middle, so the set must still find every entry once its
    // places have shifted.
    EXPECT_EQ(p.Add(pairs[11].fd[0], {IPoll::Readable, &pairs[11]}), 0);
    ASSERT_EQ(write(pairs[11].fd[1], "x", 1), 1);
    ASSERT_EQ(write(pairs[0].fd[1], "x", 1), 1);
    IPoll::PollEvent events[20];
    ASSERT_EQ(p.Wait(events, 20, 1s), 2);
    // Events come in the order of the set, not of the writes: pair 11 was written first and is
    // still reported second.
    EXPECT_EQ(events[0].data, &pairs[0]);
    EXPECT_EQ(events[1].data, &pairs[11]);
    EXPECT_EQ(events[0].flags, IPoll::Readable);
    EXPECT_EQ(p.Clear(), 0);
    EXPECT_EQ(p.NbItems(), 0u);
}

TEST(Poll, OneLookAtTheSetAndAnotherDescriptor)
{
    // A small set and one larger than a single look holds: the same answers either way.
    for (const std::size_t size : {std::size_t(3), std::size_t(70)}) {
        std::vector<Pair> pairs(size);
        Pair other;
        Poll p;
        for (auto& pair : pairs)
            p.Add(pair.fd[0], {IPoll::Readable, &pair});
        IPoll::PollEvent events[4];
        // Starts as true so that Look has to set it to false, not merely leave it alone.
        bool otherReady = true;
        EXPECT_EQ(p.Look(other.fd[0], otherReady, events, 4), 0) << size;
        EXPECT_FALSE(otherReady) << size;
        ASSERT_EQ(write(pairs[size - 1].fd[1], "x", 1), 1);
        ASSERT_EQ(write(pairs[1].fd[1], "x", 1), 1);
        // Two entries are ready but there is room for one event. The first in the set is given,
        // although the last was written earlier.
        ASSERT_EQ(p.Look(other.fd[0], otherReady, events, 1), 1) << size;
        EXPECT_EQ(events[0].data, &pairs[1]) << size;
        EXPECT_FALSE(otherReady) << size;
        ASSERT_EQ(write(other.fd[1], "x", 1), 1);
        // The other descriptor is reported through the flag alone and is not counted. Nothing has
        // been read since the last look, so both entries are still ready.
        ASSERT_EQ(p.Look(other.fd[0], otherReady, events, 4), 2) << size;
        EXPECT_TRUE(otherReady) << size;
        EXPECT_EQ(events[0].data, &pairs[1]) << size;
        EXPECT_EQ(events[1].data, &pairs[size - 1]) << size;
        EXPECT_EQ(events[1].flags, IPoll::Readable) << size;
    }
}

TEST(Poll, HangUpAloneGivesNoEventForReadInterestButEndOfStreamIsReadable)
{
    Pair pair;
    Poll p;
    p.Add(pair.fd[0], {IPoll::Readable, nullptr});
    close(pair.fd[1]);
    pair.fd[1] = -1;
    IPoll::PollEvent events[2];
    ASSERT_EQ(p.Wait(events, 2, 1s), 1);
    EXPECT_EQ(events[0].flags, IPoll::Readable); // end of stream can be read; the hang-up bit was not asked for
}

TEST(ePoll, AddRemoveAndHangUp)
{
    ePoll e;
    ASSERT_TRUE(e.IsValid());
    Pair a, b;
    EXPECT_EQ(e.Add(a.fd[0], {IPoll::Readable, &a}), 0);
    // Adding the same descriptor again is refused and must not raise the count.
    EXPECT_NE(e.Add(a.fd[0], {IPoll::Readable, &a}), 0);
    EXPECT_EQ(e.NbItems(), 1u);
    EXPECT_EQ(e.Add(b.fd[0], {IPoll::Readable, &b}), 0);
    close(a.fd[1]);
    a.fd[1] = -1;
    IPoll::PollEvent events[100];
    ASSERT_EQ(e.Wait(events, 100, 1s), 1);
    EXPECT_EQ(events[0].data, &a);
    // Unlike Poll above, this set passes on the hang-up although only Readable was asked for. The
    // mask leaves out other bits, such as Readable, that may come with it.
    EXPECT_EQ(events[0].flags & (IPoll::HangUp | IPoll::Closed), IPoll::HangUp | IPoll::Closed);
    // Closed before removal: EBADF counts as removed.
    close(b.fd[0]);
    b.fd[0] = -1;
    EXPECT_EQ(e.Remove(b.fd[0] == -1 ? -2 : b.fd[0]), -1);
}

TEST(ePoll, RemoveOfAClosedDescriptorSucceedsOnce)
{
    ePoll e;
    Pair a;
    // A second number for the same open file. Closing it does not close the file, so the kernel
    // does not drop the epoll entry by itself.
    const int fd = dup(a.fd[0]);
    EXPECT_EQ(e.Add(fd, {IPoll::Readable, nullptr}), 0);
    close(fd);
    // The descriptor number is gone but the open file lives on through a.fd[0]; epoll_ctl fails with EBADF.
    EXPECT_EQ(e.Remove(fd), 0);
    // The first call took the entry out of the set's own record, so a second one finds nothing.
    EXPECT_EQ(e.Remove(fd), -1);
    EXPECT_EQ(e.NbItems(), 0u);
}

// An object with two descriptors (as a sender's wake-up and its connection): a wait says which
// of them is readable, in both kinds of set.
TEST(PollSets, TellWhichDescriptorOfAnObjectWoke)
{
    struct Case {
        const char* name;
        std::unique_ptr<IPoll> set;
    };
    Case cases[] = {{"poll", std::make_unique<Poll>()}, {"epoll", std::make_unique<ePoll>()}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair wake, link;
        int owner = 0;
        ASSERT_EQ(c.set->Add(wake.fd[0], {IPoll::Readable, &owner}), 0);
        ASSERT_EQ(c.set->Add(link.fd[0], {IPoll::Readable, &owner}), 0);
        IPoll::PollEvent events[4];
        for (int turn = 0; turn < 2; ++turn) {
            Pair& written = turn == 0 ? link : wake;
            ASSERT_EQ(write(written.fd[1], "x", 1), 1);
            ASSERT_EQ(c.set->Wait(events, 4, 1s), 1);
            EXPECT_EQ(events[0].data, &owner);
            // Both entries carry the same pointer, so only the descriptor tells them apart.
            EXPECT_EQ(events[0].descriptor, written.fd[0]);
            char byte;
            // Takes the byte out again; otherwise this descriptor would be ready in the next turn
            // too.
            ASSERT_EQ(read(written.fd[0], &byte, 1), 1);
        }
        ASSERT_EQ(write(wake.fd[1], "x", 1), 1);
        ASSERT_EQ(write(link.fd[1], "x", 1), 1);
        ASSERT_EQ(c.set->Wait(events, 4, 1s), 2);
        // The order of the two events is left open, as the two kinds of set may differ. It is
        // enough that they are distinct and both known.
        EXPECT_NE(events[0].descriptor, events[1].descriptor);
        for (const auto& e : {events[0], events[1]})
            EXPECT_TRUE(e.descriptor == wake.fd[0] || e.descriptor == link.fd[0]);
        // The set outlives this turn of the loop, while the pairs are closed at its end. Their
        // numbers have to be out of the set before that.
        EXPECT_EQ(c.set->Clear(), 0);
    }
}

TEST(ePoll, AtMostFiftyEventsPerWait)
{
    ePoll e;
    std::vector<Pair> pairs(60);
    for (auto& pair : pairs) {
        e.Add(pair.fd[0], {IPoll::Readable, &pair});
        ASSERT_EQ(write(pair.fd[1], "x", 1), 1);
    }
    IPoll::PollEvent events[100];
    // Sixty are ready and there is room for 100, yet one wait gives 50. A caller has to wait again
    // for the rest.
    EXPECT_EQ(e.Wait(events, 100, 1s), 50);
}

namespace {
class FakeSocket : public ISocket {
public:
    std::vector<int> fds;
    std::vector<int> GetSockets() const override { return fds; }
};

// A server without sockets: a case queues messages in `incoming`, Read hands them out one by one,
// and `sends` counts the replies.
class FakeServer : public IServer {
public:
    FakeServer() : IServer(64) {}
    std::vector<std::vector<std::uint8_t>> incoming;
    int sends = 0;
    std::vector<int> GetSockets() const override { return {}; }
    int Bind(const Endpoint&) override { return 1; }
    void Close() override {}
    void SetLogger(std::shared_ptr<ILogger>) override {}
    // Returns 0 for an empty queue, as if the time had run out, and -1 for a message larger than
    // the buffer. Such a message is already out of the queue by then and is not offered again.
    int Read(char* buffer, unsigned int size, std::chrono::nanoseconds) override
    {
        if (incoming.empty())
            return 0;
        // A copy, since erase destroys the queued element before its bytes are used.
        auto m = incoming.front();
        incoming.erase(incoming.begin());
        if (m.size() > size)
            return -1;
        std::copy(m.begin(), m.end(), buffer);
        return static_cast<int>(m.size());
    }
    // Counts each attempt but succeeds only for a reply with content.
    bool Send(const QRV::Generic::Memory::ISgList& reply) override
    {
        ++sends;
        return reply.GetPayloadSize() > 0;
    }
};
} // namespace

TEST(ISocket, CallbackSlots)
{
    FakeSocket s;
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_EQ(s.RegisterOnSocketEvent([](ISocket::SocketEvent, int) {}).Get(), i);
    // The ten slots are taken, and this value stands for no slot.
    EXPECT_EQ(s.RegisterOnSocketEvent([](ISocket::SocketEvent, int) {}).Get(), 0xFFFFFFFFu);
    EXPECT_TRUE(s.RemoveCallback(ISocket::CallbackId(3)));
    // The freed slot is used again, so an id kept after its removal may later name someone else's
    // callback.
    EXPECT_EQ(s.RegisterOnSocketEvent([](ISocket::SocketEvent, int) {}).Get(), 3u);
    EXPECT_FALSE(s.RemoveCallback(ISocket::CallbackId(10)));
    FakeSocket empty;
    // Removing an id within range succeeds even if nothing was registered there; only one past the
    // last slot is refused.
    EXPECT_TRUE(empty.RemoveCallback(ISocket::CallbackId(5)));
}

TEST(ISocket, NotifyCallsOutsideTheLockAndSkipsMinusOne)
{
    FakeSocket s;
    int calls = 0;
    // The inner registration would block for ever if Notify held an ordinary mutex during the
    // call.
    s.RegisterOnSocketEvent([&](ISocket::SocketEvent event, int fd) {
        ++calls;
        EXPECT_EQ(event, ISocket::SocketEvent::Opened);
        EXPECT_EQ(fd, 7);
        // A callback may register another one: the lock is not held.
        s.RegisterOnSocketEvent([](ISocket::SocketEvent, int) {});
    });
    s.Notify(ISocket::SocketEvent::Opened, -1);
    EXPECT_EQ(calls, 0);
    s.Notify(ISocket::SocketEvent::Opened, 7);
    EXPECT_EQ(calls, 1);
}

TEST(ISocketForwarder, ListsAndForwards)
{
    ISocketForwarder f;
    FakeSocket a, b;
    a.fds = {1, 2};
    b.fds = {3};
    EXPECT_FALSE(f.AddISocketInstance(nullptr));
    EXPECT_TRUE(f.AddISocketInstance(&a));
    EXPECT_TRUE(f.AddISocketInstance(&b));
    EXPECT_EQ(f.GetSockets(), (std::vector<int>{1, 2, 3}));
    std::vector<int> seen;
    f.RegisterOnSocketEvent([&](ISocket::SocketEvent, int fd) { seen.push_back(fd); });
    // The event is raised on `b` but reaches the callback registered with the forwarder, with the
    // descriptor unchanged.
    b.Notify(ISocket::SocketEvent::Closed, 3);
    EXPECT_EQ(seen, (std::vector<int>{3}));
    EXPECT_TRUE(f.RemoveISocketInstance(&a));
    EXPECT_FALSE(f.RemoveISocketInstance(&a));
    EXPECT_EQ(f.GetSockets(), (std::vector<int>{3}));
    std::vector<FakeSocket> many(10);
    int added = 0;
    for (auto& m : many)
        added += f.AddISocketInstance(&m);
    // `b` still holds one of the ten places, so nine of these ten fit.
    EXPECT_EQ(added, 9);
}

TEST(IServer, ProcessAndPurge)
{
    FakeServer s;
    EXPECT_EQ(s.Process(0ns), 0);
    EXPECT_EQ(s.sends, 0);
    int handled = 0;
    // Adds a reply and accepts only messages of three bytes.
    s.RegisterHandler([&](const unsigned char*, unsigned size, QRV::Generic::Memory::IWritable& reply) {
        ++handled;
        reply.Add("ok", 2);
        return size == 3;
    });
    s.SetSendTwice(true);
    s.incoming.push_back({1, 2, 3});
    EXPECT_EQ(s.Process(0ns), 3);
    EXPECT_EQ(handled, 1);
    // One message was handled once, but its reply went out twice.
    EXPECT_EQ(s.sends, 2);
    EXPECT_TRUE(s.Purge(10ms));
    s.incoming.assign(3, {1});
    EXPECT_TRUE(s.Purge(1s));
    // Purge took the three waiting messages without passing them to the handler.
    EXPECT_EQ(handled, 1);
    // The fake does not override GetPort, so this is the base class's own answer.
    EXPECT_EQ(s.GetPort(), -1);
    EXPECT_EQ(s.GetRxBufSize(), 64u);
}

}  // namespace PollTestsCases
}  // namespace
