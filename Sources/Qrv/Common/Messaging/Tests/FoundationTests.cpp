/*
 * Checks the parts the rest of the messaging library is built on, mostly without a message passing
 * between two peers. Plain values come first: connection strings, option defaults, exception
 * texts, and the Origin and Message types with their move rules. The context test shows when two
 * callers get the same ZeroMQ context and when that context goes away. The Construction tests then
 * create real clients, servers and publishers to check which exception a bad or occupied address
 * gives and what moving and shutting down do to the socket underneath.
 */
#include "TestSupport.h"

#include "Qrv/Common/Messaging/Client/AsyncMessenger.h"
#include "Qrv/Common/Messaging/Client/Messenger.h"
#include "Qrv/Common/Messaging/Client/Subscription.h"
#include "Qrv/Common/Messaging/CommunicationOverflowException.h"
#include "Qrv/Common/Messaging/Context.h"
#include "Qrv/Common/Messaging/ContextFactory.h"
#include "Qrv/Common/Messaging/EndPointFactory.h"
#include "Qrv/Common/Messaging/HostNotReachableException.h"
#include "Qrv/Common/Messaging/ObjectShutDownException.h"
#include "Qrv/Common/Messaging/Options.h"
#include "Qrv/Common/Messaging/ResourcePools.h"
#include "Qrv/Common/Messaging/Server/AsyncMessenger.h"
#include "Qrv/Common/Messaging/Server/Messenger.h"
#include "Qrv/Common/Messaging/Server/Publisher.h"
#include "Qrv/Common/Messaging/TransportException.h"
#include "Qrv/Common/Messaging/UnknownPublisherException.h"

#include <functional>
#include <stdexcept>
#include <thread>

namespace Qrv::Common::Messaging::Testing {
namespace {

TEST(EndPointFactory, ConnectionStrings)
{
    EXPECT_EQ("tcp://*:5000", EndPointFactory::CreateTCPAnyEndpoint(5000).GetConnectionString());
    EXPECT_EQ("tcp://localhost:5000", EndPointFactory::CreateTCPSelfEndpoint(5000).GetConnectionString());
    // Port 0 and the host text go into the string as given; nothing is resolved or replaced here.
    EXPECT_EQ("tcp://10.0.0.1:0", EndPointFactory::CreateTCPEndpoint(0, "10.0.0.1").GetConnectionString());
    EXPECT_EQ("ipc:///tmp/configuration.ipc",
              EndPointFactory::CreateIPCEndPoint("/tmp/configuration.ipc").GetConnectionString());
    EXPECT_EQ(EndPoint("ipc://a"), EndPointFactory::CreateIPCEndPoint("a"));
    // End points compare by exact text, so a difference in case alone makes two different end
    // points.
    EXPECT_NE(EndPoint("ipc://a"), EndPoint("ipc://A"));
}

TEST(Options, DefaultsAndSetters)
{
    Options o;
    EXPECT_FALSE(o.IsOutboundHighWaterMarkSet());
    // An unset mark still reads as 1000, so only the matching Is...Set call tells a default from a
    // value somebody chose.
    EXPECT_EQ(1000, o.OutboundHighWaterMark());
    EXPECT_FALSE(o.IsInboundHighWaterMarkSet());
    EXPECT_EQ(1000, o.InboundHighWaterMark());
    EXPECT_FALSE(o.IsIdentitySet());
    EXPECT_FALSE(o.IsResourceMutualizationEnabled());
    // Tickets are on unless switched off, which adds a leading frame to each request a client
    // sends.
    EXPECT_TRUE(o.IsTicketEnabled());
    o.SetOutboundHighWaterMark(5);
    o.SetInboundHighWaterMark(6);
    o.SetIdentity("me");
    o.EnableResourceMutualization("pool");
    o.TicketManagement(false);
    EXPECT_TRUE(o.IsOutboundHighWaterMarkSet());
    EXPECT_EQ(5, o.OutboundHighWaterMark());
    EXPECT_TRUE(o.IsInboundHighWaterMarkSet());
    EXPECT_EQ(6, o.InboundHighWaterMark());
    EXPECT_EQ("me", o.Identity());
    EXPECT_EQ("pool", o.GetResourcePoolId());
    EXPECT_FALSE(o.IsTicketEnabled());
}

TEST(Exceptions, Texts)
{
    EXPECT_STREQ("Object has been shut down", ObjectShutDownException().what());
    EXPECT_STREQ("Host not reachable", HostNotReachableException().what());
    EXPECT_STREQ("Communication overflow", CommunicationOverflowException().what());
    EXPECT_STREQ("Unknown publisher", UnknownPublisherException().what());
    const TransportException t("Address already in use");
    // what() keeps one fixed text for all transport errors; the particular cause is kept apart and
    // read through UnderlyingError.
    EXPECT_STREQ("Exception thrown by underlying transport implementation", t.what());
    EXPECT_EQ("Address already in use", t.UnderlyingError());
    const Exception& base = t;
    // The pointer form of dynamic_cast gives null instead of throwing, so this fails cleanly if
    // the library's exceptions stop deriving from std::exception. Callers who catch only
    // std::exception depend on that.
    EXPECT_NE(nullptr, dynamic_cast<const std::exception*>(&base));
}

// Asks ZeroMQ itself for the thread count of the context, so the tests see what was really applied
// and not what ResourcePools has stored.
int IoThreads(Context& context)
{
    return static_cast<zmq::context_t&>(context).get(zmq::ctxopt::io_threads);
}

TEST(ContextFactory, PoolsShareOneContextWhileHeld)
{
    Options pooled;
    pooled.EnableResourceMutualization("foundation-test-pool");
    ResourcePools::SetIOThreadsCount("foundation-test-pool", 2);
    auto& factory = ContextFactory::GetInstance();

    // A weak pointer watches the context without keeping it alive, which lets the test see the
    // moment the last user lets go.
    std::weak_ptr<Context> first;
    {
        auto a = factory.DeduceContext(pooled);
        auto b = factory.DeduceContext(pooled);
        // Shared pointers compare by address, so equality here means one and the same context, not
        // two alike.
        EXPECT_EQ(a, b);
        EXPECT_EQ(2, IoThreads(*a));
        // A count set while the context lives changes nothing until it is
        // created again.
        ResourcePools::SetIOThreadsCount("foundation-test-pool", 3);
        EXPECT_EQ(2, IoThreads(*factory.DeduceContext(pooled)));
        first = a;
    }
    // With a and b gone nothing holds the context, which proves that the factory keeps no owning
    // reference of its own. The next call therefore creates a context and picks up the count of 3.
    EXPECT_TRUE(first.expired());
    auto c = factory.DeduceContext(pooled);
    EXPECT_EQ(3, IoThreads(*c));

    Options unpooledA;
    auto x = factory.DeduceContext(unpooledA);
    auto y = factory.DeduceContext(unpooledA);
    // Without a pool each call yields a separate context, even for the very same Options object.
    EXPECT_NE(x, y);
    EXPECT_EQ(1, IoThreads(*x));
    EXPECT_NE(x, c);

    Options otherPool;
    otherPool.EnableResourceMutualization("foundation-test-pool-without-count");
    // A pool whose count was never set falls back to one thread, the same as an unpooled context.
    EXPECT_EQ(1, IoThreads(*factory.DeduceContext(otherPool)));
}

TEST(Origin, ValuesAndMoves)
{
    const Origin none;
    EXPECT_TRUE(none.IsNull());
    EXPECT_FALSE(static_cast<bool>(none));
    // A ticket alone is enough to make an origin non-null, although its socket is 0 and its id is
    // empty.
    const Origin ticketOnly(5);
    EXPECT_FALSE(ticketOnly.IsNull());
    EXPECT_EQ(0, ticketOnly.Socket());
    EXPECT_EQ("", ticketOnly.Id());
    EXPECT_EQ(5, ticketOnly.GetTicket());

    Origin full(42, std::string("peer"), 9);
    Origin copy = full;
    EXPECT_EQ("peer", copy.Id());
    Origin moved = std::move(full);
    EXPECT_EQ(42, moved.Socket());
    EXPECT_EQ("peer", moved.Id());
    EXPECT_EQ(9, moved.GetTicket());
    // A moved-from origin must return to the null state with socket and ticket at 0; moving just
    // the id string would leave 42 and 9 behind in two objects.
    EXPECT_TRUE(full.IsNull()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(0, full.Socket());
    EXPECT_EQ(0, full.GetTicket());
}

// Puts the bytes in a heap-allocated ZeroMQ message and returns its address as an integer, the
// form the Message constructor takes. The Message becomes the owner and frees it, so each result
// must go to exactly one Message.
std::intptr_t NewZmqMessage(const std::string& bytes)
{
    return reinterpret_cast<std::intptr_t>(new zmq::message_t(bytes.data(), bytes.size()));
}

TEST(Message, NullAndPayload)
{
    const Message none;
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(nullptr, none.Data());
    EXPECT_EQ(0u, none.DataSize());
    // Equal iterators on a null message mean that a loop over it runs zero times and needs no
    // check first.
    EXPECT_TRUE(none.Begin() == none.End());

    // A zero-length payload is still a payload: IsNull is false although DataSize is 0. Callers
    // must use IsNull, not the size, to tell whether a message is there.
    const Message empty(NewZmqMessage(""), "h");
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(0u, empty.DataSize());
    EXPECT_EQ("h", empty.GetHeader());
    EXPECT_TRUE(empty.GetOrigin().IsNull());

    const Message abc(NewZmqMessage("abc"), "", Origin(7));
    std::string visited;
    for (auto it = abc.Begin(); it != abc.End(); ++it) {
        visited.push_back(static_cast<char>(*it));
    }
    EXPECT_EQ("abc", visited);
    EXPECT_EQ(7, abc.GetOrigin().GetTicket());
}

TEST(Message, MovesTransferOwnership)
{
    Message a(NewZmqMessage("payload"), "hdr", Origin(3));
    Message b = std::move(a);
    EXPECT_TRUE(a.IsNull()); // NOLINT(bugprone-use-after-move)
    // The source gives up its pointer, so only b frees the payload; otherwise both destructors
    // would free the same message.
    EXPECT_EQ(nullptr, a.Data());
    EXPECT_EQ("payload", Text(b));

    Message c(NewZmqMessage("old"), "");
    c = std::move(b); // frees "old" (ASan reports a leak otherwise)
    EXPECT_EQ("payload", Text(c));
    EXPECT_EQ("hdr", c.GetHeader());
    EXPECT_EQ(3, c.GetOrigin().GetTicket());
    EXPECT_TRUE(b.IsNull()); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(b.GetOrigin().IsNull());
}

class Construction : public MessagingTest
{
};

TEST_F(Construction, MalformedConnectionStringIsInvalidSource)
{
    const EndPoint bad("tcp://");
    // Each constructor call is wrapped in a function so that it runs inside the try block below,
    // one type at a time, with its name at hand for the failure text.
    const std::vector<std::pair<const char*, std::function<void()>>> builders = {
        {"Client::Messenger", [&] { Client::Messenger m(bad); }},
        {"Client::AsyncMessenger", [&] { Client::AsyncMessenger m(bad); }},
        {"Client::Subscription", [&] { Client::Subscription s(bad); }},
        {"Server::Messenger", [&] { Server::Messenger m(bad); }},
        {"Server::AsyncMessenger", [&] { Server::AsyncMessenger m(bad); }},
        {"Server::Publisher", [&] { Server::Publisher p(bad); }},
    };
    for (const auto& [name, build] : builders) {
        try {
            build();
            ADD_FAILURE() << name << " accepted tcp://";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ("Invalid source", e.what()) << name;
        }
    }
}

TEST_F(Construction, AddressInUseIsTransportException)
{
    zmq::socket_t holder = RawSocket(zmq::socket_type::rep);
    // The wildcard lets the system choose a free port, and LastEndpoint reads back the real
    // address. The holder must stay alive until the end, or the port would be free again.
    holder.bind("tcp://127.0.0.1:*");
    const EndPoint taken(LastEndpoint(holder));
    EXPECT_THROW(Server::Messenger m(taken), TransportException);
    EXPECT_THROW(Server::AsyncMessenger m(taken), TransportException);
    EXPECT_THROW(Server::Publisher p(taken), TransportException);
    // A server bound to two endpoints, the second in use, releases the first.
    EXPECT_THROW(Server::Messenger m(std::vector<EndPoint>{Ipc("first"), taken}), TransportException);
    EXPECT_NO_THROW(Server::Messenger m(Ipc("first")));
}

TEST_F(Construction, MoveAssignmentDestroysTheOldImplementation)
{
    const EndPoint a = FreeTcpEndpoint(rawContext);
    const EndPoint b = FreeTcpEndpoint(rawContext);
    Server::Messenger holder = BindWhenFree([&] { return Server::Messenger(a); });
    Server::Messenger other = BindWhenFree([&] { return Server::Messenger(b); });
    holder = std::move(other); // the socket bound to a is closed
    EXPECT_NO_THROW(BindWhenFree([&] { return Server::Messenger(a); }));
    // The socket bound to b moved into holder and is still open, so b stays occupied even though
    // the variable it came from was moved from.
    EXPECT_THROW(Server::Messenger again(b), TransportException);
    Server::Messenger moved(std::move(holder));
    EXPECT_FALSE(moved.IsShutDown());
}

TEST_F(Construction, ShutDownIsIdempotent)
{
    // Nothing is bound at "x"; a client can be built and shut down without a server ever being
    // there.
    Client::AsyncMessenger client(Ipc("x"));
    Server::Publisher publisher(Ipc("y"));
    EXPECT_FALSE(client.IsShutDown());
    client.ShutDown();
    client.ShutDown();
    publisher.ShutDown();
    publisher.ShutDown();
    EXPECT_TRUE(client.IsShutDown());
    EXPECT_TRUE(publisher.IsShutDown());
    // Publishing after shut-down is reported to the caller instead of being dropped silently.
    EXPECT_THROW(publisher.Publish("t", "x"), ObjectShutDownException);
}

} // namespace
} // namespace Qrv::Common::Messaging::Testing
