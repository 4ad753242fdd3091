// Payloads of the discovery commands and of their replies.
#include "KlvFixture.h"

#include <QRV/Tevo/Discovery/Protocol.h>

#include <gtest/gtest.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DiscoveryProtocolTestsCases {

using QRV::Tevo::Node; using QRV::Tevo::NetNumber; using QRV::Tevo::Service; using QRV::Tevo::Port;
using namespace QRV::Tevo::Discovery::Internal::Protocol;
using namespace KlvTest;

namespace {
Node SampleNode(const char* id, std::uint16_t net)
{
    Node n(id, NetNumber(net), Node::Preferred);
    n.AddService(Service("disc", "discovery", "169.254.0.6", Port(15000), "tcp"));
    return n;
}
} // namespace

TEST(DiscoveryMessages, StartCommandImage)
{
    const auto bytes = Encode(StartStopDiscoveryCmd(true), QRV::Generic::Endianness::little);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x8B, 0x7A, 0xB8, 0x5E, 1, 0, 0, 0, 1}));
}

TEST(DiscoveryMessages, NotificationTexts)
{
    const std::pair<int, const char*> cases[] = {
        {0, "added"}, {1, "removed"}, {2, "updated"}, {3, "is the new master"}, {4, "heartbeat"},
        {-1, "Unknown (-1)"}, {7, "Unknown (7)"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(EventNotifToStr(eNotif(value)), text);
}

TEST(DiscoveryMessages, RoundTrips)
{
    CheckRoundTrip(RegisterEngineCmd("tcp://169.254.0.1:15000"), RegisterEngineCmd("tcp://x:1"));
    CheckRoundTrip(PublishServiceCmd(Service("svc", "d", "1.2.3.4", Port(5), "udp")),
                   PublishServiceCmd(Service("other", "e", "4.3.2.1", Port(6), "tcp")));
    CheckRoundTrip(PublishResponse(true, SampleNode("me", 3)), PublishResponse(false, SampleNode("you", 4)));
    CheckRoundTrip(StartStopDiscoveryCmd(true), StartStopDiscoveryCmd(false));
    CheckRoundTrip(StartStopDiscoveryResponse(true, false), StartStopDiscoveryResponse(false, true));
    CheckRoundTrip(GetNodesResponse({SampleNode("a", 1), SampleNode("b", 2)}, "a", "b"),
                   GetNodesResponse({SampleNode("c", 3)}, "c", "c"));
}

TEST(DiscoveryMessages, Orderings)
{
    EXPECT_LT(StartStopDiscoveryResponse(false, true), StartStopDiscoveryResponse(true, false));
    EXPECT_LT(StartStopDiscoveryCmd(false), StartStopDiscoveryCmd(true));
    EXPECT_LT(PublishResponse(false, SampleNode("z", 1)), PublishResponse(true, SampleNode("a", 1)));
    EXPECT_LT(RegisterEngineCmd("a"), RegisterEngineCmd("ab"));
    EXPECT_LT(GetNodesResponse({SampleNode("a", 1)}, "z", "z"), GetNodesResponse({SampleNode("a", 1), SampleNode("b", 1)}, "a", "a"));
    EXPECT_EQ(GetNodesResponse({SampleNode("a", 1)}, "a", "b"), GetNodesResponse({SampleNode("a", 1)}, "a", "b"));
}

TEST(DiscoveryMessages, MalformedInput)
{
    const std::string longText(33, 'x');
    for (endian order : Orders) {
        SCOPED_TRACE(OrderName(order));
        Klv node(order);
        node.Append(Encode(SampleNode("me", 3), order));

        // "Status" of length 4: false, but the node is read.
        PublishResponse p;
        EXPECT_FALSE(Decode(p, Klv(order).Scalar(Keys::Status, std::uint32_t(1)).Nested(Keys::MyNode, node).Get(), order));
        EXPECT_EQ(p.GetMyNode(), SampleNode("me", 3));
        // Without "MyNode": false, the previous node kept.
        EXPECT_FALSE(Decode(p, Klv(order).Scalar(Keys::Status, std::uint8_t(1)).Get(), order));
        EXPECT_TRUE(p.GetStatus());
        EXPECT_EQ(p.GetMyNode(), SampleNode("me", 3));
        // A nested node that runs past the enclosing bytes.
        PublishResponse cut;
        EXPECT_FALSE(Decode(cut, Klv(order).Scalar(Keys::Status, std::uint8_t(1)).Header(Keys::MyNode, 900).Append(node.Get()).Get(), order));
        EXPECT_EQ(cut.GetMyNode(), Node());

        // Any non-zero byte reads as true.
        StartStopDiscoveryResponse r;
        EXPECT_TRUE(Decode(r, Klv(order).Scalar(Keys::Active, std::uint8_t(7)).Scalar(Keys::Status, std::uint8_t(1)).Get(), order));
        EXPECT_EQ(r, StartStopDiscoveryResponse(true, true));

        // No "MasterId": false, with the nodes and my id read.
        GetNodesResponse g;
        EXPECT_FALSE(Decode(g, Klv(order).Count(Keys::Nodes, 1).Entry(Keys::Nodes, 1, node).Text(Keys::MyId, "me").Get(), order));
        ASSERT_EQ(g.GetNodes().size(), 1u);
        EXPECT_EQ(g.GetMyId(), "me");
        // Count 0 with both ids: true, no nodes.
        EXPECT_TRUE(Decode(g, Klv(order).Count(Keys::Nodes, 0).Text(Keys::MyId, "me").Text(Keys::MasterId, "m").Get(), order));
        EXPECT_TRUE(g.GetNodes().empty());
        // No count item: false and no nodes.
        EXPECT_FALSE(Decode(g, Klv(order).Text(Keys::MyId, "me").Text(Keys::MasterId, "m").Get(), order));
        EXPECT_TRUE(g.GetNodes().empty());
        // A count far beyond the bytes: false, nothing reserved.
        EXPECT_FALSE(Decode(g, Klv(order).Count(Keys::Nodes, 0x40000000).Text(Keys::MyId, "me").Text(Keys::MasterId, "m").Get(), order));
        EXPECT_TRUE(g.GetNodes().empty());
        // "2 with only item 2": a default first node is appended and the read is false.
        EXPECT_FALSE(Decode(g, Klv(order).Count(Keys::Nodes, 2).Entry(Keys::Nodes, 2, node).Text(Keys::MyId, "me").Text(Keys::MasterId, "m").Get(), order));
        ASSERT_EQ(g.GetNodes().size(), 2u);
        EXPECT_EQ(g.GetNodes()[0], Node());
        EXPECT_EQ(g.GetNodes()[1], SampleNode("me", 3));
        // An id over 16 bytes inside the record: the item fails and the id is empty.
        EXPECT_FALSE(Decode(g, Klv(order).Count(Keys::Nodes, 0).Text(Keys::MyId, std::string(17, 'i')).Text(Keys::MasterId, "m").Get(), order));
        EXPECT_TRUE(g.GetMyId().empty());
        EXPECT_EQ(g.GetMasterId(), "m");

        // Endpoint: 33 bytes inside the record fail (empty), 0 bytes read as empty and true.
        RegisterEngineCmd e("before");
        EXPECT_FALSE(Decode(e, Klv(order).Text(Keys::Endpoint, longText).Get(), order));
        EXPECT_TRUE(e.GetEndpoint().empty());
        e = RegisterEngineCmd("before");
        EXPECT_TRUE(Decode(e, Klv(order).Text(Keys::Endpoint, "").Get(), order));
        EXPECT_TRUE(e.GetEndpoint().empty());
        // A length past the end: not read, kept.
        e = RegisterEngineCmd("before");
        EXPECT_FALSE(Decode(e, Klv(order).Header(Keys::Endpoint, 5).Raw(std::uint16_t(0)).Get(), order));
        EXPECT_EQ(e.GetEndpoint(), "before");

        StartStopDiscoveryCmd c(true);
        EXPECT_FALSE(Decode(c, Klv(order).Scalar(Keys::Start, std::uint16_t(0)).Get(), order));
        EXPECT_TRUE(c.IsStart());
    }
}

}  // namespace DiscoveryProtocolTestsCases
}  // namespace
