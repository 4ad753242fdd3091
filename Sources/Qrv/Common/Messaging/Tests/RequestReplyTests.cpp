/*
 * Drives request and reply through real sockets, with library objects on both ends or a raw ZeroMQ
 * socket on one end where the exact frames matter. A client's Send blocks until its reply comes
 * and a server must alternate Receive and Reply, so one side usually runs in std::async while the
 * test thread plays the other. The futures are then waited for with a limit before their results
 * are read. Later tests cover malformed requests, several end points, shut-down during a blocked
 * call and a server that restarts.
 */
#include "TestSupport.h"

#include "Qrv/Common/Messaging/Client/Messenger.h"
#include "Qrv/Common/Messaging/ObjectShutDownException.h"
#include "Qrv/Common/Messaging/Server/Messenger.h"

#include <algorithm>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace Qrv::Common::Messaging::Testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The number 666 as four bytes, lowest first: 0x9A is 154 and 0x02 counts 256 each, so 154 + 2 *
// 256 = 666.
const std::string kTicket666 = Bytes({0x9A, 0x02, 0x00, 0x00});

class RequestReply : public MessagingTest
{
};

// Serves `count` requests on its own thread, answering each with a header
// "re" and the request text reversed.
std::future<void> Serve(Server::Messenger& server, int count)
{
    // The server is captured by reference and must outlive the future. The loop blocks until
    // `count` requests have come, so `count` must match the number of sends. An exception stays in
    // the future and surfaces only through get().
    return std::async(std::launch::async, [&server, count] {
        for (int i = 0; i < count; ++i) {
            const Message request = server.Receive();
            std::string text = Text(request);
            std::reverse(text.begin(), text.end());
            server.Reply(std::string("re"), text);
        }
    });
}

TEST_F(RequestReply, RoundTrip)
{
    Server::Messenger server(Ipc("rr"));
    Client::Messenger client(Ipc("rr"));
    // Four matches the four sends below. The future is declared after the server, so it is
    // destroyed first, and its destructor waits for the task that still uses the server.
    auto serving = Serve(server, 4);
    const Message a = client.Send(std::string("hello"));
    EXPECT_EQ("olleh", Text(a));
    EXPECT_EQ("re", a.GetHeader());
    EXPECT_TRUE(a.GetOrigin().IsNull());
    EXPECT_EQ("cba", Text(client.Send("H", "abc", 3)));
    EXPECT_EQ(Bytes({2, 1}), Text(client.Send(std::vector<std::uint8_t>{1, 2})));
    // An empty request reversed is an empty reply, yet its payload frame does arrive, so the
    // message is not null.
    const Message empty = client.Send(std::string());
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(0u, empty.DataSize());
    ASSERT_EQ(std::future_status::ready, serving.wait_for(5s));
}

TEST_F(RequestReply, ReplyOutlivesTheEndpointObjects)
{
    // The size is far beyond what ZeroMQ stores inside the message object itself, while "ab" below
    // is small enough for that; both kinds must survive their sockets. Only the first byte is 'a',
    // so after reversal it must be the last one, at index 199999.
    std::string big(200000, 'b');
    big.front() = 'a';
    // Declared outside the inner block so that both replies are read after client, server and
    // their sockets are gone.
    Message kept;
    Message small;
    {
        Server::Messenger server(Ipc("rr"));
        Client::Messenger client(Ipc("rr"));
        auto serving = Serve(server, 2);
        kept = client.Send(big);
        small = client.Send(std::string("ab"));
        ASSERT_EQ(std::future_status::ready, serving.wait_for(5s));
    }
    ASSERT_EQ(big.size(), kept.DataSize());
    EXPECT_EQ('a', kept.Data()[big.size() - 1]);
    EXPECT_EQ("ba", Text(small));
}

TEST_F(RequestReply, ClientFramesOnTheWire)
{
    struct Case
    {
        bool tickets;
        // Whether Send is given a header argument. The header is "" with tickets and "H" without,
        // so the second case shows that an empty header passed explicitly is still sent as a
        // frame.
        bool header;
        Frames request;
    };
    const Case cases[] = {
        {true, false, {kTicket666, "abc"}},
        {true, true, {kTicket666, "", "abc"}},
        {false, false, {"abc"}},
        {false, true, {"H", "abc"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The cases use wire0 to wire3, so none of them meets a socket left from the one before.
        const EndPoint endpoint = Ipc("wire" + std::to_string(n++));
        zmq::socket_t rep = RawSocket(zmq::socket_type::rep);
        rep.bind(endpoint.GetConnectionString());
        Options options;
        options.TicketManagement(c.tickets);
        options.SetIdentity("ignored"); // REQ keeps ZeroMQ's own identity
        Client::Messenger client(endpoint, options);
        // Send does not return before the reply arrives, so it runs apart while this thread acts
        // as the server.
        auto reply = std::async(std::launch::async, [&] {
            return c.header ? client.Send(c.tickets ? std::string() : std::string("H"), std::string("abc"))
                            : client.Send(std::string("abc"));
        });
        EXPECT_EQ(c.request, ReceiveFrames(rep));
        // Both replies have two frames, but the client reads them by its own setting: with tickets
        // as ticket and payload, without as header and payload. The ticket sent back is not the
        // 666 of the request, and the client accepts it all the same.
        if (c.tickets) {
            SendFrames(rep, {Bytes({1, 2, 3, 4}), "P"});
        } else {
            SendFrames(rep, {"Hr", "P"});
        }
        ASSERT_EQ(std::future_status::ready, reply.wait_for(5s));
        const Message m = reply.get();
        EXPECT_EQ("P", Text(m));
        EXPECT_EQ(c.tickets ? "" : "Hr", m.GetHeader());
    }
}

TEST_F(RequestReply, ServerEchoesTheTicket)
{
    Server::Messenger server(Ipc("rr"));
    zmq::socket_t req = RawSocket(zmq::socket_type::req);
    req.connect(Ipc("rr").GetConnectionString());
    // The ticket differs from 666 to show that the server returns the bytes it was given and not a
    // constant. It is not part of the header or payload seen by the caller.
    SendFrames(req, {Bytes({4, 3, 2, 1}), "H", "x"});
    const Message request = server.Receive();
    EXPECT_EQ("H", request.GetHeader());
    EXPECT_EQ("x", Text(request));
    server.Reply(std::string("y"));
    EXPECT_EQ((Frames{Bytes({4, 3, 2, 1}), "y"}), ReceiveFrames(req));

    // The 666 of our own client comes back to it.
    Client::Messenger client(Ipc("rr"));
    auto reply = std::async(std::launch::async, [&] { return client.Send(std::string("q")); });
    server.Receive();
    server.Reply("h", "a", 1);
    ASSERT_EQ(std::future_status::ready, reply.wait_for(5s));
    EXPECT_EQ("a", Text(reply.get()));
}

TEST_F(RequestReply, ServerOrderOfCalls)
{
    Server::Messenger server(Ipc("rr"));
    try {
        // Refused at once, since there is no request whose sender could be answered.
        server.Reply(std::string("x"));
        ADD_FAILURE();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("Must receive before next call to Reply", e.what());
    }
    Client::Messenger client(Ipc("rr"));
    auto reply = std::async(std::launch::async, [&] { return client.Send(std::string("q")); });
    server.Receive();
    try {
        server.Receive();
        ADD_FAILURE();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("Must reply before next call to Receive", e.what());
    }
    // The refused Receive left the pending request intact, so it can still be answered. Without
    // this answer the client's Send would go on blocking.
    server.Reply(std::string("a"));
    ASSERT_EQ(std::future_status::ready, reply.wait_for(5s));
}

TEST_F(RequestReply, MalformedRequestDoesNotStallTheServer)
{
    Server::Messenger server(Ipc("rr"));
    // Three ways to break the format the server expects with tickets on: a lone short frame, a
    // four-byte ticket with no payload after it, and an empty first frame where the ticket
    // belongs.
    for (const Frames& bad : {Frames{Bytes({1, 2})}, Frames{Bytes({1, 2, 3, 4})}, Frames{"", "x"}}) {
        zmq::socket_t req = RawSocket(zmq::socket_type::req);
        req.connect(Ipc("rr").GetConnectionString());
        SendFrames(req, bad);
        try {
            server.Receive();
            ADD_FAILURE() << "malformed request accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ("Bad message format", e.what());
        }
        // The bad peer gets an empty answer and the server serves the next one.
        EXPECT_EQ((Frames{""}), ReceiveFrames(req));
        // Receive has answered the bad peer by itself, so it may be called again without a Reply.
        // The proof is that a proper client gets "ok" back as "ko".
        Client::Messenger client(Ipc("rr"));
        auto serving = Serve(server, 1);
        EXPECT_EQ("ko", Text(client.Send(std::string("ok"))));
        ASSERT_EQ(std::future_status::ready, serving.wait_for(5s));
    }
}

TEST_F(RequestReply, ServerOnTwoEndpointsServesTheFirstFirst)
{
    const EndPoint tcp = FreeTcpEndpoint(rawContext);
    Server::Messenger server = BindWhenFree([&] { return Server::Messenger(std::vector<EndPoint>{Ipc("a"), tcp}); });
    zmq::socket_t first = RawSocket(zmq::socket_type::req);
    zmq::socket_t second = RawSocket(zmq::socket_type::req);
    first.connect(Ipc("a").GetConnectionString());
    second.connect(tcp.GetConnectionString());
    // The request for the second end point is sent first on purpose: if the server went by
    // arrival, "second" would come out first.
    SendFrames(second, {kTicket666, "second"});
    SendFrames(first, {kTicket666, "first"});
    std::this_thread::sleep_for(500ms); // both requests reach the server
    for (const char* expected : {"first", "second"}) {
        const Message m = server.Receive();
        EXPECT_EQ(expected, Text(m));
        server.Reply(std::string("to-") + expected);
    }
    // Each answer goes back on the end point its request came from, so neither peer sees the
    // other's.
    EXPECT_EQ((Frames{kTicket666, "to-first"}), ReceiveFrames(first));
    EXPECT_EQ((Frames{kTicket666, "to-second"}), ReceiveFrames(second));
}

TEST_F(RequestReply, ShutDownEndsWaitingCalls)
{
    // The second round puts all three objects on one shared context, so waiting calls must end
    // both with a context of their own and with a common one.
    for (const bool pooled : {false, true}) {
        Options options;
        if (pooled) {
            options.EnableResourceMutualization("request-reply-shutdown-pool");
        }
        Server::Messenger server(std::vector<EndPoint>{Ipc("rr")}, options);
        Client::Messenger client(Ipc("rr"), options);
        // The server waits for a request that never comes.
        Server::Messenger idle(std::vector<EndPoint>{Ipc("idle")}, options);
        auto receiving = std::async(std::launch::async, [&] { (void)idle.Receive(); });
        // The client waits for a reply that never comes.
        auto sending = std::async(std::launch::async, [&] { (void)client.Send(std::string("no answer")); });
        (void)server.Receive();
        // Gives the idle thread time to block in Receive. Should it start later, its call throws
        // the same exception, so the result does not hang on this pause.
        std::this_thread::sleep_for(20ms);
        idle.ShutDown();
        client.ShutDown();
        ASSERT_EQ(std::future_status::ready, receiving.wait_for(3s)) << pooled;
        ASSERT_EQ(std::future_status::ready, sending.wait_for(3s)) << pooled;
        EXPECT_THROW(receiving.get(), ObjectShutDownException);
        EXPECT_THROW(sending.get(), ObjectShutDownException);
        EXPECT_THROW(client.Send(std::string("x")), ObjectShutDownException);
        EXPECT_THROW(idle.Receive(), ObjectShutDownException);
        server.ShutDown();
        // The client's request is still unanswered, so the order of calls is right and the
        // exception can come only from the shut-down.
        EXPECT_THROW(server.Reply(std::string("late")), ObjectShutDownException);
    }
}

TEST_F(RequestReply, ClientReachesARestartedServer)
{
    // A request sent before the client has seen the old server go can be
    // written to the dead connection and lost, and a waiting client then waits
    // until it is shut down. Such a client is shut down and replaced, as a
    // caller with a time-out does, and the server restarted once more: some
    // client must reach a server that started after its first answer within a
    // few restarts, and nothing waits without bound.
    auto client = std::make_unique<Client::Messenger>(Ipc("restart"));
    // True while the current client has had an answer from an earlier server; only then does the
    // next answer prove a reconnection.
    bool answered = false;
    int reachedRestarted = 0;
    for (int round = 0; round < 6 && reachedRestarted == 0; ++round) {
        // Lives for one round only, so going round the loop is what restarts the server.
        Server::Messenger server(Ipc("restart"));
        auto serving = Serve(server, 1);
        auto sent = std::async(std::launch::async, [&client] { return Text(client->Send(std::string("ping"))); });
        if (sent.wait_for(10s) == std::future_status::ready) {
            EXPECT_EQ("gnip", sent.get()) << round;
            ASSERT_EQ(std::future_status::ready, serving.wait_for(5s)) << round;
            // With no loss, round 0 adds 0 and sets `answered`, round 1 adds 1, and the loop ends
            // after two of its six rounds.
            reachedRestarted += answered ? 1 : 0;
            answered = true;
            continue;
        }
        client->ShutDown();
        EXPECT_THROW(sent.get(), ObjectShutDownException) << round;
        // Ends the Receive that Serve may still be blocked in. The exception it throws stays in
        // the future, and the wait below checks only that the thread has finished.
        server.ShutDown();
        ASSERT_EQ(std::future_status::ready, serving.wait_for(5s)) << round;
        // Replaced only after sent.get() has returned, because the sending thread uses this same
        // pointer. The new client has met no server yet, so `answered` starts over.
        client = std::make_unique<Client::Messenger>(Ipc("restart"));
        answered = false;
    }
    EXPECT_EQ(1, reachedRestarted);
}

} // namespace
} // namespace Qrv::Common::Messaging::Testing
