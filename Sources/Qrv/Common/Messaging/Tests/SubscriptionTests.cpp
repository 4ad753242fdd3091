/*
 * Tests publishing and subscribing over ipc end points, with library objects or with a raw ZeroMQ
 * socket in place of one side. Events published before a connection stands are lost, so most tests
 * first call Join, which publishes "sync" events until one gets through, and then read with Next,
 * which skips late ones. An event with a null payload means that nothing arrived in time. The
 * later tests use several threads to check shut-down and Subscribe during a waiting receive, and
 * frames that must stay together under concurrent publishing.
 */
#include "TestSupport.h"

#include "Qrv/Common/Messaging/Client/Subscription.h"
#include "Qrv/Common/Messaging/ObjectShutDownException.h"
#include "Qrv/Common/Messaging/Server/Publisher.h"
#include "Qrv/Common/Messaging/UnknownPublisherException.h"

#include <algorithm>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>

namespace Qrv::Common::Messaging::Testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Event = Client::Subscription::Event;

// Join and Next depend on each other: Next knows a joining event by its payload "sync", whatever
// its topic. A publish function handed to Join must therefore send that payload, and no test may
// use it for an event it wants to read.
class PubSub : public MessagingTest
{
protected:
    // ZeroMQ connects in the background and drops what is published before:
    // publish `topic` until the subscription sees it (at most about 3 s).
    template <typename PublishFn>
    void Join(Client::Subscription& subscription, PublishFn publish)
    {
        const auto deadline = Clock::now() + 3s;
        while (Clock::now() < deadline) {
            publish();
            // A receive that times out returns an event with a null payload, so the loop publishes
            // again about every 20 ms until one comes through.
            if (Event e = subscription.Receive(20ms); e.Payload()) {
                // Drain the other sync events still queued.
                while (subscription.Receive(5ms).Payload()) {
                }
                return;
            }
        }
        // Leaves only this function; the calling test is marked as failed but continues with its
        // next statement.
        FAIL() << "the subscription never joined";
    }

    // The topic must pass the subscription's filter, otherwise no event is ever seen and joining
    // fails after 3 s.
    void Join(Client::Subscription& subscription, Server::Publisher& publisher, const std::string& topic)
    {
        Join(subscription, [&] { publisher.Publish(topic, std::string("sync")); });
    }

    // The next event that is not one of the joining "sync" events (some may
    // still arrive late), waiting at most about `limit`.
    static Event Next(Client::Subscription& subscription, std::chrono::milliseconds limit = 3000ms)
    {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // Once the deadline has passed `left` is zero or negative. It is raised to 1 ms
            // because a limit of 0 makes Receive wait for its whole receive period, about a
            // second, as ReceiveWithTimeout checks.
            Event e = subscription.Receive(std::max(left, 1ms));
            if (!e.Payload() || Text(e.Payload()) != "sync") {
                return e;
            }
        }
    }
};

TEST_F(PubSub, HeaderlessAndHeaderEvents)
{
    Server::Publisher publisher(Ipc("events"));
    Client::Subscription subscription(Ipc("events"));
    // Built without topics, the subscription receives all the topics published below, yet it does
    // not count as subscribed for all. Passing an empty list does, as in
    // AllTopicsRefusesTopicChanges.
    EXPECT_FALSE(subscription.HasSubscribeForAllTopics());
    Join(subscription, publisher, "sync");

    publisher.Publish("commits", std::string("payload"));
    Event plain = Next(subscription, 3000ms);
    EXPECT_EQ("commits", plain.Topic());
    ASSERT_TRUE(plain.Payload());
    EXPECT_EQ("", plain.Payload().GetHeader());
    EXPECT_EQ("payload", Text(plain.Payload()));
    EXPECT_TRUE(plain.Payload().GetOrigin().IsNull());

    publisher.Publish("commits", "H", std::vector<std::uint8_t>{1, 2});
    Event withHeader = Next(subscription);
    EXPECT_EQ("H", withHeader.Payload().GetHeader());
    EXPECT_EQ(Bytes({1, 2}), Text(withHeader.Payload()));

    publisher.Publish("", "", "x", 1); // an empty header is not sent
    Event empty = Next(subscription, 3000ms);
    // An empty topic is a valid topic, so it does not mean that the receive timed out; only the
    // null payload does.
    EXPECT_EQ("", empty.Topic());
    EXPECT_EQ("", empty.Payload().GetHeader());
    EXPECT_EQ("x", Text(empty.Payload()));
}

TEST_F(PubSub, PublisherFramesOnTheWire)
{
    Server::Publisher publisher(Ipc("events"));
    zmq::socket_t sub = RawSocket(zmq::socket_type::sub);
    // A raw SUB socket receives nothing until it subscribes; the empty prefix matches every topic.
    sub.set(zmq::sockopt::subscribe, "");
    sub.connect(Ipc("events").GetConnectionString());
    Frames frames;
    // ReceiveFrames gives an empty list when nothing comes within 10 ms, so this publishes up to
    // 300 times, about 3 s, until the connection stands.
    for (int i = 0; i < 300 && frames.empty(); ++i) {
        publisher.Publish("t", "H", std::string("P"));
        frames = ReceiveFrames(sub, 10ms);
    }
    EXPECT_EQ((Frames{"t", "H", "P"}), frames);
    // Several copies of the first event may be queued; they are read off so that the next read
    // returns the event without a header.
    while (!ReceiveFrames(sub, 20ms).empty()) {
    }
    publisher.Publish("t", std::string("P"));
    // With no header given the frame is left out altogether, so the event has two frames, not
    // three with an empty one in the middle.
    EXPECT_EQ((Frames{"t", "P"}), ReceiveFrames(sub));
}

TEST_F(PubSub, TopicPrefixFilter)
{
    Server::Publisher publisher(Ipc("events"));
    Client::Subscription subscription(Ipc("events"), std::string("commits"));
    Join(subscription, publisher, "commits");
    // The filter matches by prefix: "commitsX" and "commits" begin with "commits" and pass, while
    // "", "other" and the shorter "commit" do not.
    for (const char* topic : {"", "other", "commitsX", "commit", "commits"}) {
        publisher.Publish(topic, std::string(topic));
    }
    EXPECT_EQ("commitsX", Next(subscription, 3000ms).Topic());
    EXPECT_EQ("commits", Next(subscription, 3000ms).Topic());
    EXPECT_FALSE(Next(subscription, 100ms).Payload());

    subscription.AddTopics({"other"});
    subscription.RemoveTopics({"commits"});
    // A changed filter takes time to reach the publisher, so the subscription has to join again
    // under its new topic.
    Join(subscription, publisher, "other");
    // Published first, so it would also arrive first if the old topic were still subscribed.
    publisher.Publish("commits", std::string("x"));
    publisher.Publish("other", std::string("y"));
    EXPECT_EQ("other", Next(subscription, 3000ms).Topic());
}

TEST_F(PubSub, AllTopicsRefusesTopicChanges)
{
    Server::Publisher publisher(Ipc("events"));
    Client::Subscription subscription(Ipc("events"), std::vector<std::string>{});
    EXPECT_TRUE(subscription.HasSubscribeForAllTopics());
    try {
        subscription.AddTopics({"a"});
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("Cannot add topics when subscribed for all topics", e.what());
    }
    try {
        subscription.RemoveTopics({"a"});
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("Cannot remove topics when subscribed for all topics", e.what());
    }
    // The refused changes must leave the subscription working, still open to a topic it never
    // named.
    Join(subscription, publisher, "anything");
}

TEST_F(PubSub, PublisherOnTwoEndpoints)
{
    Server::Publisher publisher(std::vector<EndPoint>{Ipc("one"), Ipc("two")});
    Client::Subscription first(Ipc("one"));
    Client::Subscription second(std::vector<EndPoint>{Ipc("two")}, std::string("e"));
    Join(first, publisher, "e");
    // While the second subscription joins, the first one receives these "sync" events too. Next
    // skips them below, so "both" is the first event either of them reports.
    Join(second, publisher, "e");
    publisher.Publish("e", std::string("both"));
    EXPECT_EQ("both", Text(Next(first, 3000ms).Payload()));
    EXPECT_EQ("both", Text(Next(second, 3000ms).Payload()));
}

TEST_F(PubSub, SubscribeAndUnsubscribePublishers)
{
    Server::Publisher one(Ipc("one"));
    Server::Publisher two(Ipc("two"));
    Client::Subscription subscription(Ipc("one"));
    subscription.Subscribe(Ipc("two"));
    // Only publisher two sends here, so joining proves that the end point added after construction
    // is really connected.
    Join(subscription, two, "from-two");
    subscription.Unsubscribe(Ipc("two"));
    // Removing an end point that was never added is an error, not a silent no-op.
    EXPECT_THROW(subscription.Unsubscribe(Ipc("never")), UnknownPublisherException);
    try {
        subscription.Subscribe(EndPoint("tcp://"));
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("Invalid source", e.what());
    }
}

TEST_F(PubSub, OneFrameEventIsBadMessageFormat)
{
    // A raw socket is used because the test needs frame counts that Publisher does not produce.
    zmq::socket_t pub = RawSocket(zmq::socket_type::pub);
    pub.bind(Ipc("raw").GetConnectionString());
    Client::Subscription subscription(Ipc("raw"));
    // The first "sync" is the topic and the second the payload, which is the one Next looks at.
    Join(subscription, [&] { SendFrames(pub, {"sync", "sync"}); });
    SendFrames(pub, {"lonely"});
    SendFrames(pub, {"t", "H", "P", "extra"});
    SendFrames(pub, {"t", "after"});
    // The exception uses up the bad event only. The four-frame event after it is read as topic,
    // header and payload with the last frame ignored, and the event behind that follows
    // undisturbed.
    try {
        Next(subscription, 3000ms);
        ADD_FAILURE() << "one-frame event accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Bad message format", e.what());
    }
    Event extra = Next(subscription, 3000ms);
    EXPECT_EQ("H", extra.Payload().GetHeader());
    EXPECT_EQ("P", Text(extra.Payload()));
    EXPECT_EQ("after", Text(Next(subscription, 3000ms).Payload()));
}

TEST_F(PubSub, ReceiveWithTimeout)
{
    // No publisher is bound here, so each receive has to run out its limit.
    Client::Subscription subscription(Ipc("nobody"));
    for (const auto limit : {50ms, 0ms}) {
        const auto start = Clock::now();
        Event e = subscription.Receive(limit);
        const auto elapsed = Clock::now() - start;
        EXPECT_FALSE(e.Payload());
        EXPECT_EQ("", e.Topic());
        if (limit == 50ms) {
            // The bound lies a little under 50 ms to allow for timer rounding.
            EXPECT_GE(elapsed, 45ms);
            EXPECT_LT(elapsed, 1000ms);
        } else {
            // One waiting receive of the socket's receive period.
            EXPECT_GE(elapsed, 900ms);
            EXPECT_LT(elapsed, 3000ms);
        }
    }
}

TEST_F(PubSub, ShutDownFromAnotherThreadEndsAWaitingReceive)
{
    for (const bool pooled : {false, true}) {
        Options options;
        if (pooled) {
            options.EnableResourceMutualization("subscription-shutdown-pool");
        }
        // The receive must be waiting when the shut-down comes: on a loaded
        // machine its thread may start after it (the receive then refuses at
        // once), so that attempt is made again, a bounded number of times.
        bool waited = false;
        for (int attempt = 0; attempt < 10 && !waited; ++attempt) {
            Client::Subscription subscription(std::vector<EndPoint>{Ipc("quiet")}, std::vector<std::string>{"t"},
                                              options);
            // Tells the two outcomes apart: a receive that was already waiting returns an event
            // with a null payload, while one that starts after the shut-down throws and becomes an
            // empty optional.
            auto waiting = std::async(std::launch::async, [&] {
                try {
                    return std::optional<Event>(subscription.Receive());
                } catch (const ObjectShutDownException&) {
                    return std::optional<Event>();
                }
            });
            std::this_thread::sleep_for(50ms);
            const auto start = Clock::now();
            subscription.ShutDown();
            ASSERT_EQ(std::future_status::ready, waiting.wait_for(3s)) << pooled;
            EXPECT_LT(Clock::now() - start, 2500ms);
            const std::optional<Event> e = waiting.get();
            // An empty optional means that the thread came too late, and the next attempt builds a
            // fresh subscription, since one that is shut down cannot receive again.
            waited = e.has_value();
            if (waited) {
                EXPECT_FALSE(e->Payload());
            }
            EXPECT_TRUE(subscription.IsShutDown());
            EXPECT_THROW(subscription.Receive(), ObjectShutDownException);
            EXPECT_THROW(subscription.Receive(10ms), ObjectShutDownException);
        }
        EXPECT_TRUE(waited) << "no receive was waiting when the shut-down came, in 10 attempts";
    }
}

TEST_F(PubSub, SubscribeWhileAnotherThreadReceives)
{
    Server::Publisher late(Ipc("late"));
    Client::Subscription subscription(Ipc("early"));
    // Nothing publishes on "early", so this receive stays blocked until the end point "late" is
    // added from the test thread.
    auto waiting = std::async(std::launch::async, [&] { return subscription.Receive(); });
    std::this_thread::sleep_for(20ms);
    const auto start = Clock::now();
    subscription.Subscribe(Ipc("late")); // waits for the receive to let go of the socket
    EXPECT_LT(Clock::now() - start, 2500ms);
    Event e;
    // The wait of 10 ms is also the pause between two publishes, so this tries for about 3 s.
    // Publishing once would not do, as events sent before the new connection stands are dropped.
    for (int i = 0; i < 300 && waiting.wait_for(10ms) != std::future_status::ready; ++i) {
        late.Publish("t", std::string("hello"));
    }
    ASSERT_EQ(std::future_status::ready, waiting.wait_for(0s));
    e = waiting.get();
    EXPECT_EQ("hello", Text(e.Payload()));
}

TEST_F(PubSub, ConcurrentPublishersNeverInterleaveFrames)
{
    Options unlimited;
    // In ZeroMQ a mark of 0 means no limit. With the default of 1000 events could be dropped when
    // a queue fills, and the count of 4000 at the end would not be reached.
    unlimited.SetOutboundHighWaterMark(0);
    unlimited.SetInboundHighWaterMark(0);
    Server::Publisher publisher(std::vector<EndPoint>{Ipc("events")}, unlimited);
    Client::Subscription subscription(std::vector<EndPoint>{Ipc("events")}, std::vector<std::string>{"a", "b"},
                                      unlimited);
    Join(subscription, publisher, "a");
    constexpr int kEach = 2000;
    auto publish = [&](const std::string& topic) {
        for (int i = 0; i < kEach; ++i) {
            // Header and payload both repeat the topic, so frames mixed between the two threads
            // show up as a mismatch, such as topic "a" with "header-b".
            publisher.Publish(topic, "header-" + topic, "payload-" + topic);
        }
    };
    std::thread a(publish, "a");
    std::thread b(publish, "b");
    a.join();
    b.join();
    int received = 0;
    while (received < 2 * kEach) {
        Event e = Next(subscription, 2000ms);
        // Nothing came for 2 s, so the loop gives up and the count below reports how many events
        // are missing.
        if (!e.Payload()) {
            break;
        }
        ++received;
        ASSERT_EQ("header-" + e.Topic(), e.Payload().GetHeader());
        ASSERT_EQ("payload-" + e.Topic(), Text(e.Payload()));
    }
    EXPECT_EQ(2 * kEach, received);
}

TEST_F(PubSub, SubscriberReachesARestartedPublisher)
{
    // Connects before any publisher exists and is kept through both rounds; ZeroMQ renews the
    // connection by itself when the address is bound again.
    Client::Subscription subscription(Ipc("restart"));
    for (int round = 0; round < 2; ++round) {
        Server::Publisher publisher(Ipc("restart"));
        Join(subscription, publisher, "round");
        // The payload is "0" and then "1", so an event left over from the first publisher cannot
        // pass for one from the second.
        publisher.Publish("round", std::to_string(round));
        EXPECT_EQ(std::to_string(round), Text(Next(subscription, 3000ms).Payload()));
    }
}

} // namespace
} // namespace Qrv::Common::Messaging::Testing
