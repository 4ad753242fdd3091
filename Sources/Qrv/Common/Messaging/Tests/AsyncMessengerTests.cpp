/*
 * Tests the asynchronous client and server messengers, both against each other and against raw
 * ZeroMQ sockets that show or forge the exact frames. The client tests talk to a raw ROUTER
 * socket, while the server tests use real clients or a raw DEALER socket. Since delivery happens
 * in the background, most tests poll with a deadline rather than expect a message at once. They
 * cover framing, refusal of malformed messages, overflow, shut-down, and use from several threads.
 */
#include "TestSupport.h"

#include "Qrv/Common/Messaging/Client/AsyncMessenger.h"
#include "Qrv/Common/Messaging/CommunicationOverflowException.h"
#include "Qrv/Common/Messaging/HostNotReachableException.h"
#include "Qrv/Common/Messaging/ObjectShutDownException.h"
#include "Qrv/Common/Messaging/Server/AsyncMessenger.h"

#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>

namespace Qrv::Common::Messaging::Testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Polls Receive() until a message comes, for at most `limit`.
template <typename Endpoint>
Message Await(Endpoint& endpoint, std::chrono::milliseconds limit = 3000ms)
{
    // A steady clock keeps the limit right even if the system time is changed.
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        Message message = endpoint.Receive();
        if (message) {
            return message;
        }
        std::this_thread::sleep_for(1ms);
    }
    // Running out of time gives a null message, so callers test the result before they use it.
    return Message();
}

// Tickets travel as four bytes, lowest first: 7 becomes 07 00 00 00.
const std::string kTicket7 = Bytes({0x07, 0x00, 0x00, 0x00});
const std::string kTicket5 = Bytes({0x05, 0x00, 0x00, 0x00});

class AsyncClient : public MessagingTest
{
protected:
    // A raw ROUTER peer and a client connected to it; the first request
    // tells the router the client's identity.
    void Connect(const Options& options = Options())
    {
        router.emplace(RawSocket(zmq::socket_type::router));
        router->bind(Ipc("router").GetConnectionString());
        client.emplace(Ipc("router"), options);
        // Without a set identity nothing is sent here, and the test cannot address the client by a
        // known name.
        if (options.IsIdentitySet()) {
            // The router routes to the client once it has heard from it.
            client->Send(0, std::string("hello"));
            // Reading the greeting also takes it off the queue, so the next frames a test reads
            // are its own.
            ASSERT_FALSE(ReceiveFrames(*router).empty());
        }
    }

    // Declared before client, so the client is destroyed first.
    std::optional<zmq::socket_t> router;
    std::optional<Client::AsyncMessenger> client;
};

TEST_F(AsyncClient, IdleReceiveReturnsNullAtOnce)
{
    Connect();
    // The one-second bound is loose on purpose: it tells an immediate return from a blocking one
    // without failing on a slow machine.
    const auto start = Clock::now();
    const Message m = client->Receive();
    EXPECT_TRUE(m.IsNull());
    EXPECT_FALSE(static_cast<bool>(m));
    EXPECT_LT(Clock::now() - start, 1000ms);
}

TEST_F(AsyncClient, RequestFramesOnTheWire)
{
    Options identified;
    identified.SetIdentity("client-1");
    Connect(identified);
    // An empty header still makes a frame of its own, unlike the overload without a header in the
    // next send.
    client->Send(7, std::string(), std::string("abc"));
    // The router puts the sender's identity in front; the empty delimiter and the ticket come from
    // the client.
    EXPECT_EQ((Frames{"client-1", "", kTicket7, "", "abc"}), ReceiveFrames(*router));
    client->Send(7, std::string("abc"));
    EXPECT_EQ((Frames{"client-1", "", kTicket7, "abc"}), ReceiveFrames(*router));
    client->Send(-2, "H", "xy", 2);
    // -2 is sent in two's complement, lowest byte first: FE FF FF FF.
    EXPECT_EQ((Frames{"client-1", "", Bytes({0xFE, 0xFF, 0xFF, 0xFF}), "H", "xy"}), ReceiveFrames(*router));
    client->Send(1, std::vector<std::uint8_t>{});
    EXPECT_EQ((Frames{"client-1", "", Bytes({1, 0, 0, 0}), ""}), ReceiveFrames(*router));
}

TEST_F(AsyncClient, WithoutTicketsNoTicketFrameAndTicketZero)
{
    Options options;
    options.SetIdentity("c");
    options.TicketManagement(false);
    Connect(options);
    client->Send(7, std::string("abc"));
    // The delimiter stays even without tickets; only the ticket frame is gone.
    EXPECT_EQ((Frames{"c", "", "abc"}), ReceiveFrames(*router));
    SendFrames(*router, {"c", "", "reply"});
    const Message m = Await(*client);
    ASSERT_TRUE(m);
    EXPECT_EQ("reply", Text(m));
    EXPECT_EQ(0, m.GetOrigin().GetTicket());
    // Ticket 0 alone does not make an origin null, so a reply without a ticket can still be told
    // from no reply.
    EXPECT_FALSE(m.GetOrigin().IsNull());
}

// One reply as the router sends it, and what the client must make of it. When wellFormed is false,
// header, payload and ticket are not looked at.
struct ReplyCase
{
    const char* name;
    Frames frames; // after the identity
    bool wellFormed;
    std::string header;
    std::string payload;
    Ticket ticket;
};

// GoogleTest calls this to show the parameter, which keeps failure output down to the case name.
void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class AsyncClientReplies : public AsyncClient, public ::testing::WithParamInterface<ReplyCase>
{
};

TEST_P(AsyncClientReplies, ReadsOrRefusesThenStaysUsable)
{
    const ReplyCase& c = GetParam();
    Options options;
    options.SetIdentity("c");
    Connect(options);
    // The router uses this first frame to choose the peer and removes it, so the client does not
    // see it.
    Frames frames{"c"};
    frames.insert(frames.end(), c.frames.begin(), c.frames.end());
    SendFrames(*router, frames);
    // A well-formed reply follows, and must be read as the next message.
    SendFrames(*router, {"c", "", kTicket5, "next"});

    if (c.wellFormed) {
        const Message m = Await(*client);
        ASSERT_TRUE(m);
        EXPECT_EQ(c.header, m.GetHeader());
        EXPECT_EQ(c.payload, Text(m));
        EXPECT_EQ(c.ticket, m.GetOrigin().GetTicket());
        // On the client side an origin carries only the ticket; socket and id stay empty, while
        // the server fills both in.
        EXPECT_EQ(0, m.GetOrigin().Socket());
        EXPECT_EQ("", m.GetOrigin().Id());
    } else {
        // Await does not fit here, because the refusal arrives as an exception. A null result only
        // means that the reply has not come yet.
        const auto deadline = Clock::now() + 3s;
        bool refused = false;
        while (!refused && Clock::now() < deadline) {
            try {
                if (client->Receive()) {
                    FAIL() << "a malformed reply was accepted";
                }
                std::this_thread::sleep_for(1ms);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ("Bad message format", e.what());
                refused = true;
            }
        }
        ASSERT_TRUE(refused);
    }
    // This proves that the bad or overlong reply was consumed to its last frame; a leftover frame
    // would be taken for the start of this one.
    const Message next = Await(*client);
    ASSERT_TRUE(next);
    EXPECT_EQ("next", Text(next));
    EXPECT_EQ("", next.GetHeader());
    EXPECT_EQ(5, next.GetOrigin().GetTicket());
}

// A ticket frame needs at least four bytes, and further bytes are ignored: 09 00 00 00 01 02 reads
// as 9. The client does not compare tickets with those it sent, so 0x63, which is 99, is accepted.
// After header and payload, further frames such as X and Y are dropped. A reply must have a
// payload frame, though that frame may be empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, AsyncClientReplies,
    ::testing::Values(
        ReplyCase{"TicketAndPayload", {"", kTicket5, "P"}, true, "", "P", 5},
        ReplyCase{"TicketHeaderPayload", {"", kTicket5, "H", "P"}, true, "H", "P", 5},
        ReplyCase{"EmptyPayload", {"", kTicket5, ""}, true, "", "", 5},
        ReplyCase{"UnknownTicket", {"", Bytes({0x63, 0, 0, 0}), "P"}, true, "", "P", 99},
        ReplyCase{"LongTicketFrameUsesFirstFourBytes", {"", Bytes({9, 0, 0, 0, 1, 2}), "P"}, true, "", "P", 9},
        ReplyCase{"ExtraFramesAreDropped", {"", kTicket5, "H", "P", "X", "Y"}, true, "H", "P", 5},
        ReplyCase{"ShortTicketFrame", {"", Bytes({1, 2}), "H", "P"}, false, "", "", 0},
        ReplyCase{"EmptyTicketFrame", {"", "", "P"}, false, "", "", 0},
        ReplyCase{"NoPayload", {"", kTicket5}, false, "", "", 0},
        ReplyCase{"DelimiterOnly", {""}, false, "", "", 0}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST_F(AsyncClient, OverflowRaisedAndNoMessageLosesItsEnvelope)
{
    Options options;
    // The smallest real limit, since 0 means no limit in ZeroMQ; it makes the queue fill after few
    // sends.
    options.SetOutboundHighWaterMark(1);
    options.SetIdentity("c");
    // ZeroMQ lets a socket connect before the other side is bound, so sends go to a queue that
    // nothing drains.
    client.emplace(Ipc("later"), options); // nobody listens yet
    int sent = 0;
    bool overflowed = false;
    // The cap ends the loop if no overflow is ever raised, and the assertion after it then fails.
    for (int i = 0; i < 1000 && !overflowed; ++i) {
        try {
            client->Send(i, std::string("H"), std::string("payload"));
            ++sent;
        } catch (const CommunicationOverflowException& e) {
            EXPECT_STREQ("Communication overflow", e.what());
            overflowed = true;
        }
    }
    ASSERT_TRUE(overflowed);
    ASSERT_GT(sent, 0);
    // The queued messages arrive whole once a server listens.
    router.emplace(RawSocket(zmq::socket_type::router));
    router->bind(Ipc("later").GetConnectionString());
    // Only the sends that returned normally are counted, so each of them must arrive, in order and
    // with all five frames.
    for (int i = 0; i < sent; ++i) {
        const Frames frames = ReceiveFrames(*router);
        ASSERT_EQ(5u, frames.size()) << i;
        EXPECT_EQ("c", frames[0]);
        EXPECT_EQ("", frames[1]);
        // The loop index was the ticket, so message 2 carries 02 00 00 00. Writing it as one byte
        // holds only up to 255.
        EXPECT_EQ(Bytes({static_cast<unsigned char>(i), 0, 0, 0}), frames[2]);
        EXPECT_EQ("H", frames[3]);
        EXPECT_EQ("payload", frames[4]);
    }
}

TEST_F(AsyncClient, ShutDownRefusesSendAndReceive)
{
    Connect();
    client->ShutDown();
    EXPECT_TRUE(client->IsShutDown());
    EXPECT_THROW(client->Send(1, std::string("x")), ObjectShutDownException);
    EXPECT_THROW(client->Receive(), ObjectShutDownException);
    // A second shut-down must do nothing and must not throw.
    client->ShutDown();
}

TEST_F(AsyncClient, ShutDownFromAnotherThreadWhileInUse)
{
    // Run once with a context of the client's own and once with a shared one, since shut-down
    // reaches a busy thread differently in the two cases.
    for (const bool pooled : {false, true}) {
        Options options;
        if (pooled) {
            options.EnableResourceMutualization("async-shutdown-pool");
        }
        Connect(options);
        std::atomic<bool> stopped{false};
        std::thread user([&] {
            // The bound lets the thread end even if shut-down is never noticed; stopped then stays
            // false and the test fails.
            for (int i = 0; i < 100000; ++i) {
                try {
                    client->Send(i, std::string("x"));
                    (void)client->Receive();
                } catch (const ObjectShutDownException&) {
                    stopped = true;
                    return;
                } catch (const CommunicationOverflowException&) {
                }
            }
        });
        // Gives the other thread time to be in the middle of its calls. The router never reads, so
        // overflows may occur meanwhile and are ignored.
        std::this_thread::sleep_for(20ms);
        client->ShutDown();
        user.join();
        EXPECT_TRUE(stopped) << pooled;
        // Both ends are closed before the next round binds the same address again.
        client.reset();
        router.reset();
    }
}

class AsyncServerTest : public MessagingTest
{
};

TEST_F(AsyncServerTest, TicketsComeBackOutOfOrder)
{
    Server::AsyncMessenger server(Ipc("async"));
    Client::AsyncMessenger client(Ipc("async"));
    // With no request waiting the server returns a null message instead of blocking.
    EXPECT_TRUE(server.Receive().IsNull());
    for (Ticket t = 1; t <= 3; ++t) {
        client.Send(t, std::string("request-") + std::to_string(t));
    }
    std::vector<Message> requests;
    for (int i = 0; i < 3; ++i) {
        Message m = Await(server);
        ASSERT_TRUE(m);
        // Text and ticket are compared with each other, which shows that each request kept its own
        // ticket.
        EXPECT_EQ("request-" + std::to_string(m.GetOrigin().GetTicket()), Text(m));
        EXPECT_NE(0, m.GetOrigin().Socket());
        EXPECT_FALSE(m.GetOrigin().Id().empty());
        requests.push_back(std::move(m));
    }
    // Answer 3, 1, 2; the client sees them in that order, each with its ticket.
    for (const int index : {2, 0, 1}) {
        // The origin holds all that Reply needs to find the client, so it must be kept until the
        // answer is sent.
        const Origin& origin = requests[index].GetOrigin();
        server.Reply(origin, "H" + std::to_string(origin.GetTicket()),
                     "reply-" + std::to_string(origin.GetTicket()));
    }
    for (const Ticket expected : {3, 1, 2}) {
        const Message m = Await(client);
        ASSERT_TRUE(m);
        EXPECT_EQ(expected, m.GetOrigin().GetTicket());
        EXPECT_EQ("reply-" + std::to_string(expected), Text(m));
        EXPECT_EQ("H" + std::to_string(expected), m.GetHeader());
    }
}

// The bounded waits of both sides: a message that comes while one waits is
// what it returns; with nothing sent, a null message once the wait is over.
TEST_F(AsyncServerTest, BoundedWaitsReturnWhatComesAndNullWhenNothingDoes)
{
    Server::AsyncMessenger server(Ipc("async"));
    Client::AsyncMessenger client(Ipc("async"));
    EXPECT_TRUE(server.Receive(5ms).IsNull());
    EXPECT_TRUE(client.Receive(5ms).IsNull());
    // Sends while the main thread is already waiting, to show that a message ends the wait.
    std::thread sender([&] {
        std::this_thread::sleep_for(20ms);
        client.Send(4, std::string("request"));
    });
    Message request;
    // At most 30 waits of 100 ms, about 3 s in all, so a lost message fails the test rather than
    // hanging it.
    for (int i = 0; i < 30 && !request; ++i) {
        request = server.Receive(100ms);
    }
    // Joined before the assertion, because an early return with a joinable thread would end the
    // program.
    sender.join();
    ASSERT_TRUE(request);
    EXPECT_EQ("request", Text(request));
    server.Reply(request.GetOrigin(), std::string("reply"));
    Message reply;
    for (int i = 0; i < 30 && !reply; ++i) {
        reply = client.Receive(100ms);
    }
    ASSERT_TRUE(reply);
    EXPECT_EQ(4, reply.GetOrigin().GetTicket());
    EXPECT_EQ("reply", Text(reply));
    client.ShutDown();
    // The bounded wait must refuse after shut-down just as the plain Receive does.
    EXPECT_THROW(client.Receive(5ms), ObjectShutDownException);
}

TEST_F(AsyncServerTest, OneThreadReceivesWhileOthersSend)
{
    Server::AsyncMessenger server(Ipc("async"));
    Client::AsyncMessenger client(Ipc("async"));
    constexpr int kSenders = 3;
    constexpr int kEach = 200;
    std::atomic<bool> serverDone{false};
    std::thread echo([&] {
        int answered = 0;
        // The deadline keeps a lost message from leaving this thread in its loop for good.
        const auto deadline = Clock::now() + 20s;
        while (answered < kSenders * kEach && Clock::now() < deadline) {
            const Message request = server.Receive();
            if (!request) {
                std::this_thread::sleep_for(100us);
                continue;
            }
            server.Reply(request.GetOrigin(), "echo-" + Text(request));
            ++answered;
        }
        serverDone = true;
    });
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&client, s] {
            for (int i = 0; i < kEach; ++i) {
                // Gives each message its own number: sender 0 uses 0 to 199, sender 1 uses 200 to
                // 399 and sender 2 uses 400 to 599.
                const Ticket ticket = s * kEach + i;
                // All senders share one client, whose Receive is called by the main thread in the
                // same period.
                client.Send(ticket, std::to_string(ticket));
            }
        });
    }
    // Touched by the main thread alone, so it needs no lock.
    std::vector<bool> seen(kSenders * kEach, false);
    int replies = 0;
    const auto deadline = Clock::now() + 20s;
    while (replies < kSenders * kEach && Clock::now() < deadline) {
        const Message reply = client.Receive();
        if (!reply) {
            std::this_thread::sleep_for(100us);
            continue;
        }
        const Ticket ticket = reply.GetOrigin().GetTicket();
        // The range is asserted before the ticket is used as an index into seen.
        ASSERT_GE(ticket, 0);
        ASSERT_LT(ticket, kSenders * kEach);
        EXPECT_EQ("echo-" + std::to_string(ticket), Text(reply));
        // A ticket seen twice means that a reply was duplicated or got the wrong ticket.
        EXPECT_FALSE(seen[ticket]);
        seen[ticket] = true;
        ++replies;
    }
    for (std::thread& t : senders) {
        t.join();
    }
    echo.join();
    EXPECT_EQ(kSenders * kEach, replies);
}

TEST_F(AsyncServerTest, ReplyFramesOnTheWire)
{
    Server::AsyncMessenger server(Ipc("async"));
    zmq::socket_t dealer = RawSocket(zmq::socket_type::dealer);
    dealer.connect(Ipc("async").GetConnectionString());
    // A raw DEALER adds no envelope, so the test writes the empty delimiter itself.
    SendFrames(dealer, {"", Bytes({9, 0, 0, 0}), "req"});
    const Message request = Await(server);
    ASSERT_TRUE(request);
    EXPECT_EQ(9, request.GetOrigin().GetTicket());
    EXPECT_EQ("", request.GetHeader());
    server.Reply(request.GetOrigin(), std::string("ok"));
    EXPECT_EQ((Frames{"", Bytes({9, 0, 0, 0}), "ok"}), ReceiveFrames(dealer));
    // The same origin may be answered more than once. Here the header is given but empty, so it
    // still takes a frame.
    server.Reply(request.GetOrigin(), std::string(""), std::string("ok"));
    EXPECT_EQ((Frames{"", Bytes({9, 0, 0, 0}), "", "ok"}), ReceiveFrames(dealer));
}

TEST_F(AsyncServerTest, InvalidResponseSocket)
{
    Server::AsyncMessenger server(Ipc("one"));
    Server::AsyncMessenger other(Ipc("two"));
    Client::AsyncMessenger client(Ipc("two"));
    client.Send(1, std::string("x"));
    const Message foreign = Await(other);
    ASSERT_TRUE(foreign);
    // Three origins this server cannot serve: a null one, one with only a ticket, and one issued
    // by another server.
    for (const Origin& origin : {Origin(), Origin(4), foreign.GetOrigin()}) {
        try {
            server.Reply(origin, std::string("x"));
            // Records the failure without leaving the test, so the remaining origins are tried
            // too.
            ADD_FAILURE() << "reply accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ("Invalid response socket", e.what());
        }
    }
}

TEST_F(AsyncServerTest, ReplyToDisconnectedClient)
{
    Server::AsyncMessenger server(Ipc("async"));
    Origin origin;
    {
        Client::AsyncMessenger client(Ipc("async"));
        client.Send(1, std::string("x"));
        const Message m = Await(server);
        ASSERT_TRUE(m);
        // Copied out so that it outlives both the message and the client.
        origin = m.GetOrigin();
    }
    // The router learns of the disconnection in the background.
    const auto deadline = Clock::now() + 3s;
    bool unreachable = false;
    while (!unreachable && Clock::now() < deadline) {
        try {
            // Replies may be accepted for a while after the client has gone; the loop goes on
            // until one is reported as unreachable.
            server.Reply(origin, std::string("late"));
            std::this_thread::sleep_for(5ms);
        } catch (const HostNotReachableException&) {
            unreachable = true;
        }
    }
    EXPECT_TRUE(unreachable);
}

TEST_F(AsyncServerTest, MalformedRequestsAreRefused)
{
    const std::vector<Frames> malformed = {
        {"", Bytes({1, 2})},           // short ticket, no payload
        {"", Bytes({1, 2}), "P"},      // short ticket
        {"", Bytes({1, 0, 0, 0})},     // no payload
        {""},                          // delimiter only
    };
    Server::AsyncMessenger server(Ipc("async"));
    zmq::socket_t dealer = RawSocket(zmq::socket_type::dealer);
    dealer.connect(Ipc("async").GetConnectionString());
    for (const Frames& frames : malformed) {
        SendFrames(dealer, frames);
        // Sent right behind each malformed request to show that refusing one leaves the next
        // intact.
        SendFrames(dealer, {"", Bytes({2, 0, 0, 0}), "good"});
        const auto deadline = Clock::now() + 3s;
        bool refused = false;
        while (!refused && Clock::now() < deadline) {
            try {
                // A null message passes this check and means that nothing has arrived yet; only a
                // delivered message is an error.
                ASSERT_FALSE(server.Receive()) << "malformed request accepted";
                std::this_thread::sleep_for(1ms);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ("Bad message format", e.what());
                refused = true;
            }
        }
        EXPECT_TRUE(refused);
        const Message good = Await(server);
        ASSERT_TRUE(good);
        // The whole malformed request must have been dropped, or its remains would turn up here.
        EXPECT_EQ("good", Text(good));
        EXPECT_EQ(2, good.GetOrigin().GetTicket());
    }
}

TEST_F(AsyncServerTest, TwoEndpointsAnswerOnTheSocketOfTheRequest)
{
    const EndPoint tcp = FreeTcpEndpoint(rawContext);
    // Binding goes through a retry helper, as the port found a moment ago may not be free at once.
    Server::AsyncMessenger server =
        BindWhenFree([&] { return Server::AsyncMessenger(std::vector<EndPoint>{Ipc("async"), tcp}, Options()); });
    Client::AsyncMessenger viaIpc(Ipc("async"));
    Client::AsyncMessenger viaTcp(tcp);
    viaTcp.Send(2, std::string("tcp"));
    viaIpc.Send(1, std::string("ipc"));
    // The two transports may deliver in either order, so the loop answers whatever comes and the
    // clients check the result.
    for (int i = 0; i < 2; ++i) {
        const Message m = Await(server);
        ASSERT_TRUE(m);
        server.Reply(m.GetOrigin(), "echo-" + Text(m));
    }
    EXPECT_EQ("echo-ipc", Text(Await(viaIpc)));
    EXPECT_EQ("echo-tcp", Text(Await(viaTcp)));
}

TEST_F(AsyncServerTest, ClientReachesARestartedServer)
{
    // Lives through both rounds, while the server is destroyed at the end of each and bound again
    // at the same address.
    Client::AsyncMessenger client(Ipc("restart"));
    for (int round = 0; round < 2; ++round) {
        Server::AsyncMessenger server(Ipc("restart"));
        // A request sent before the client has seen the old server go can be
        // written to the dead connection and lost; the client sends again
        // after a short wait, as a caller with a time-out does.
        Message request;
        // Ten attempts of 300 ms bound the wait to about 3 s.
        for (int attempt = 0; attempt < 10 && !request; ++attempt) {
            client.Send(round, std::string("ping"));
            request = Await(server, 300ms);
        }
        ASSERT_TRUE(request) << round;
        server.Reply(request.GetOrigin(), std::string("pong"));
        const Message reply = Await(client);
        ASSERT_TRUE(reply) << round;
        // The ticket is the round number, so an answer left over from round 0 could not pass for
        // one of round 1.
        EXPECT_EQ(round, reply.GetOrigin().GetTicket());
    }
}

TEST_F(AsyncServerTest, ShutDown)
{
    Server::AsyncMessenger server(Ipc("async"));
    server.ShutDown();
    EXPECT_TRUE(server.IsShutDown());
    EXPECT_THROW(server.Receive(), ObjectShutDownException);
    // A null origin would otherwise be refused as an invalid socket, so this also shows that
    // shut-down is checked first.
    EXPECT_THROW(server.Reply(Origin(), std::string("x")), ObjectShutDownException);
}

} // namespace
} // namespace Qrv::Common::Messaging::Testing
