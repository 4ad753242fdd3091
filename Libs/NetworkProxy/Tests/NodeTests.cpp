// Nodes and services: weight arithmetic, orders, address helpers and KLV forms.
#include "KlvFixture.h"

#include <QRV/Tevo/Node.h>

#include <gtest/gtest.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NodeTestsCases {

using namespace QRV::Tevo;
using namespace KlvTest;

namespace {
// The defaults let two services differ in just the name or the port, which the comparison and
// update cases build on.
Service MakeService(const char* name, std::uint16_t port = 15000, const char* address = "169.254.0.6")
{
    return Service(name, "a service", address, Port(port), "tcp");
}
} // namespace

TEST(NodeWeight, ConstructionAndSetters)
{
    const Node plain("A");
    // The weight's low 16 bits hold 65535 minus the net number, so the default net number 65535
    // together with the role Forbidden gives a weight of 0.
    EXPECT_EQ(plain.GetNetNumber().Get(), 65535u);
    EXPECT_EQ(plain.GetRole(), Node::Forbidden);
    EXPECT_EQ(plain.GetWeight().Get(), 0u);
    EXPECT_FALSE(plain.IsServer());
    EXPECT_EQ(Node::RoleToStr(plain.GetRole()), "Forbidden");
    EXPECT_EQ(Node().GetWeight().Get(), 0u);
    EXPECT_EQ(Node().GetNetNumber().Get(), 65535u);

    // Each step: the operation, its result, then the weight, net number and role after it.
    Node n("A", NetNumber(3), Node::Preferred);
    // Preferred is 2 in the bits from 16 up, and 0xFFFF - 3 = 0xFFFC fills the low half:
    // 0x0002FFFC. A server also has the top bit, 0x80000000.
    EXPECT_EQ(n.GetWeight().Get(), 0x0002FFFCu);
    struct Step {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        bool (*apply)(Node&);
        bool result;
        std::uint32_t weight;
        std::uint16_t net;
        Node::Role role;
    };
    // The steps run on one node, so each starts from the weight the previous one left and their
    // order matters. A raw weight is stored as given, but the next setter rebuilds it from server
    // bit, role and net number: after 0x7F01FFFF, net number 5 gives 0x0001FFFA and the extra bits
    // are gone. Class 7 is no known role and reads as Forbidden, so the last step writes 0 there
    // and keeps just the server bit. A refused step leaves the weight as it was.
    const Step steps[] = {
        {"server", [](Node& x) { return x.SetAsServer(true); }, true, 0x8002FFFC, 3, Node::Preferred},
        {"allowed", [](Node& x) { return x.SetRole(Node::Allowed); }, true, 0x8001FFFC, 3, Node::Allowed},
        {"role 3", [](Node& x) { return x.SetRole(Node::Role(3)); }, false, 0x8001FFFC, 3, Node::Allowed},
        {"not server", [](Node& x) { return x.SetAsServer(false); }, true, 0x0001FFFC, 3, Node::Allowed},
        {"raw", [](Node& x) { x.SetWeight(Weight(0x7F01FFFF)); return true; }, true, 0x7F01FFFF, 0, Node::Allowed},
        {"net 5", [](Node& x) { return x.SetNetNumber(NetNumber(5)); }, true, 0x0001FFFA, 5, Node::Allowed},
        {"forbidden", [](Node& x) { return x.SetRole(Node::Forbidden); }, true, 0x0000FFFA, 5, Node::Forbidden},
        {"server refused", [](Node& x) { return x.SetAsServer(true); }, false, 0x0000FFFA, 5, Node::Forbidden},
        {"not server ok", [](Node& x) { return x.SetAsServer(false); }, true, 0x0000FFFA, 5, Node::Forbidden},
        {"class 7", [](Node& x) { x.SetWeight(Weight(0x8007FFFF)); return true; }, true, 0x8007FFFF, 0, Node::Forbidden},
        {"net keeps no class", [](Node& x) { return x.SetNetNumber(NetNumber(1)); }, true, 0x8000FFFE, 1, Node::Forbidden},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.apply(n), s.result) << s.what;
        EXPECT_EQ(n.GetWeight().Get(), s.weight) << s.what;
        EXPECT_EQ(n.GetNetNumber().Get(), s.net) << s.what;
        EXPECT_EQ(n.GetRole(), s.role) << s.what;
    }
    EXPECT_EQ(Node::RoleToStr(Node::Preferred), "Preferred");
    EXPECT_EQ(Node::RoleToStr(Node::Allowed), "Allowed");
    // A role value outside the known ones gets the text of Forbidden.
    EXPECT_EQ(Node::RoleToStr(Node::Role(9)), "Forbidden");
}

TEST(NodeServices, AddRemoveUpdate)
{
    Node n("A");
    EXPECT_TRUE(n.AddService(MakeService("disc")));
    EXPECT_TRUE(n.AddService(MakeService("msg")));
    // A name already in the list is refused and the first entry stays, which is why the port below
    // is still 15000 and not 1.
    EXPECT_FALSE(n.AddService(MakeService("disc", 1)));
    ASSERT_EQ(n.GetServices().size(), 2u);
    EXPECT_EQ(n.GetService("disc").GetPort().Get(), 15000u);
    // A miss gives back a service that is not valid, so callers have to ask IsValid before using
    // it.
    EXPECT_FALSE(n.GetService("none").IsValid());

    EXPECT_TRUE(n.UpdateService(MakeService("disc", 2)));
    ASSERT_EQ(n.GetServices().size(), 2u);
    EXPECT_EQ(n.GetServices()[1].GetName(), "disc"); // moved to the end
    EXPECT_EQ(n.GetServices()[1].GetPort().Get(), 2u);

    // Takes the old address first and the new one second; the services are found by the address
    // they carry.
    EXPECT_TRUE(n.UpdateIpAddress("169.254.0.6", "10.0.0.1"));
    EXPECT_EQ(n.GetService("msg").GetAddress(), "10.0.0.1");
    EXPECT_TRUE(n.RemoveService("msg"));
    EXPECT_FALSE(n.RemoveService("msg"));

    // A record from the network may carry the same name twice.
    Klv s(QRV::Generic::Endianness::little);
    s.Append(Encode(MakeService("dup"), QRV::Generic::Endianness::little));
    Node fromWire;
    // The record has no weight item, and decoding still succeeds because the others were read.
    ASSERT_TRUE(Decode(fromWire, Klv().Text(Keys::Id, "B").Count(Keys::Services, 2).Entry(Keys::Services, 1, s)
                                     .Entry(Keys::Services, 2, s).Get(),
                       QRV::Generic::Endianness::little));
    ASSERT_EQ(fromWire.GetServices().size(), 2u);
    // False does not mean that the list is unchanged: two services went in and one is left.
    EXPECT_FALSE(fromWire.UpdateService(MakeService("dup", 9)));
    EXPECT_EQ(fromWire.GetServices().size(), 1u);
}

TEST(NodeServices, Endpoints)
{
    EXPECT_EQ(Service("s", "", "169.254.0.6", Port(15001), "tcp").GetEndpoint(), "tcp://169.254.0.6:15001");
    // Port 0 is written as "*", the wildcard port of an endpoint.
    EXPECT_EQ(Service("s", "", "169.254.0.6", Port(0), "udp").GetEndpoint(), "udp://169.254.0.6:*");
    // The listening form puts "*" in place of the address and keeps protocol and port.
    EXPECT_EQ(Service("s", "", "169.254.0.6", Port(15001), "tcp").GetListenEndpoint(), "tcp://*:15001");
}

TEST(NodeOrder, Comparisons)
{
    Node net9("Z", NetNumber(9), Node::Allowed);
    Node net2("A", NetNumber(2), Node::Allowed);
    // The net numbers decide before the ids are looked at; by id alone "A" would come before "Z".
    EXPECT_LT(net9, net2); // the larger net number is the smaller node
    EXPECT_GT(net2, net9);

    // The cast is needed because 0xE9 does not fit a signed char inside braces. As a signed byte
    // it is -23, below 'A' with 65; as an unsigned one it would be 233 and sort after it.
    const char e9[] = {static_cast<char>(0xE9), 0};
    EXPECT_LT(Node(e9), Node("A")); // signed bytes
    EXPECT_LT(Node("A"), Node("AB"));

    Node a("A"), b("A");
    a.AddService(MakeService("a"));
    b.AddService(MakeService("a"));
    b.AddService(MakeService("b"));
    // Net numbers and ids are equal here, so the comparison gets as far as the services.
    EXPECT_LT(a, b); // a service list that is a prefix of the other
    EXPECT_NE(a, b);

    Node w1("A"), w2("A");
    // Just the server bit is set. The low 16 bits are 0, which is net number 65535 as in the
    // default node, so the two differ in nothing that is compared earlier.
    w2.SetWeight(Weight(0x80000000));
    EXPECT_LT(w1, w2); // the whole weight last
    EXPECT_LE(w1, w1);
    EXPECT_GE(w1, w1);

    EXPECT_LT(MakeService("s", 80), MakeService("s", 8080));
    EXPECT_LT(MakeService("a"), MakeService("ab"));
    EXPECT_EQ(MakeService("a"), MakeService("a"));
}

TEST(NodeAddresses, Helpers)
{
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t value;
        int cidr;
    };
    const Case cases[] = {
        {"169.254.0.6", true, 0xA9FE0006, 1},
        {"255.255.255.0", true, 0xFFFFFF00, 24},
        {"255.255.255.255", true, 0xFFFFFFFF, 32},
        {"0.0.0.0", true, 0, 0},
        {"255.0.255.0", true, 0xFF00FF00, 8},
        {"1.2.3", false, 0, 0},
        {"256.1.1.1", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // The output starts at 77 to show that a failed parse also writes it, with 0.
        std::uint32_t v = 77;
        EXPECT_EQ(IpV4ToU32(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(MaskToCidr(c.text), c.cidr) << c.text;
    }
    EXPECT_EQ(U32toIpV4(0xA9FE0006), "169.254.0.6");
    EXPECT_EQ(U32toIpV4(0xFFFFFFFF), "255.255.255.255");
}

TEST(NodeRecords, RoundTrips)
{
    // The two bytes of the port 0xABCD differ, so a swap would give 0xCDAB and be noticed.
    CheckRoundTrip(Service("name", "description", "10.1.2.3", Port(0xABCD), "udp"), Service("x", "y", "1.1.1.1", Port(1), "tcp"));
    // The two nodes differ in id, weight and number of services.
    Node a("node-a", NetNumber(3), Node::Preferred), b("node-b", NetNumber(4), Node::Allowed);
    a.AddService(MakeService("one"));
    a.AddService(MakeService("two", 1));
    b.AddService(MakeService("three", 2));
    CheckRoundTrip(a, b);
}

TEST(NodeRecords, EmptyServiceListImage)
{
    for (endian order : Orders) {
        const auto bytes = Encode(Node("A"), order);
        // "Id" (8 + 1), the count (8 + 4) holding 0, "Weight" (8 + 4).
        const auto expected = Klv(order).Text(Keys::Id, "A").Count(Keys::Services, 0).Scalar(Keys::Weight, std::uint32_t(0)).Get();
        // Compares the bytes themselves, so the order id, services, weight is fixed as well: 9 +
        // 12 + 12 = 33 bytes.
        EXPECT_EQ(bytes, expected);
        Node back("x");
        // The old service has to go: a count of 0 empties the list and does not leave it as it
        // was.
        back.AddService(MakeService("old"));
        EXPECT_TRUE(Decode(back, bytes, order));
        EXPECT_TRUE(back.GetServices().empty());
    }
}

TEST(NodeRecords, MalformedInputCombinesWithOr)
{
    // One character over the limit of 16, the shortest id that is refused.
    const std::string longId(17, 'x');
    for (endian order : Orders) {
        SCOPED_TRACE(OrderName(order));
        Klv service(order);
        service.Append(Encode(MakeService("s1"), order));

        // Only "Weight": true; the id kept, the list emptied (its count is missing).
        Node n("keep");
        n.AddService(MakeService("old"));
        // One readable item is enough for true, so the result does not tell a caller that the
        // record was complete. A missing id leaves the old one, while a missing count clears the
        // list.
        EXPECT_TRUE(Decode(n, Klv(order).Scalar(Keys::Weight, std::uint32_t(0x0002FFFC)).Get(), order));
        EXPECT_EQ(n.GetId(), "keep");
        EXPECT_TRUE(n.GetServices().empty());
        EXPECT_EQ(n.GetWeight().Get(), 0x0002FFFCu);

        // Count 2 with only entry 1: two services, the second default; still true.
        n = Node("x");
        EXPECT_TRUE(Decode(n, Klv(order).Text(Keys::Id, "B").Count(Keys::Services, 2).Entry(Keys::Services, 1, service).Get(), order));
        ASSERT_EQ(n.GetServices().size(), 2u);
        EXPECT_EQ(n.GetServices()[0].GetName(), "s1");
        EXPECT_FALSE(n.GetServices()[1].IsValid());

        // Count 2 with only entry 2: the first is a default one.
        n = Node("x");
        EXPECT_TRUE(Decode(n, Klv(order).Text(Keys::Id, "B").Count(Keys::Services, 2).Entry(Keys::Services, 2, service).Get(), order));
        // The element number picks the place: element 2 goes to index 1 even though nothing was
        // read for index 0.
        ASSERT_EQ(n.GetServices().size(), 2u);
        EXPECT_FALSE(n.GetServices()[0].IsValid());

        // A count the bytes cannot hold: no services, nothing reserved.
        n = Node("x");
        EXPECT_TRUE(Decode(n, Klv(order).Text(Keys::Id, "B").Count(Keys::Services, 0xFFFFFFFF).Get(), order));
        EXPECT_TRUE(n.GetServices().empty());
        EXPECT_EQ(n.GetId(), "B");

        // An id over 16 bytes inside the record: the id empties, no exception, the rest is read.
        n = Node("x");
        EXPECT_TRUE(Decode(n, Klv(order).Text(Keys::Id, longId).Scalar(Keys::Weight, std::uint32_t(5)).Get(), order));
        // An oversized id empties the field, unlike a missing one, which keeps it.
        EXPECT_TRUE(n.GetId().empty());
        EXPECT_EQ(n.GetWeight().Get(), 5u);

        // Nothing readable: false.
        n = Node("x");
        // The weight is a 4-byte item, so a 2-byte one is not read, and there is no other item to
        // make the result true.
        EXPECT_FALSE(Decode(n, Klv(order).Scalar(Keys::Weight, std::uint16_t(5)).Get(), order));
        // Three bytes are too few even for the 8-byte header of an item.
        EXPECT_FALSE(Decode(n, std::vector<std::uint8_t>{1, 2, 3}, order));
        EXPECT_EQ(n.GetId(), "x");

        // A port of length 4 is not read; the other service items are.
        Service s = MakeService("s", 80);
        // A port takes 2 bytes, so the value 81 is ignored and 80 stays; the name alone makes the
        // result true.
        EXPECT_TRUE(Decode(s, Klv(order).Scalar(Keys::Port, std::uint32_t(81)).Text(Keys::Name, "t").Get(), order));
        EXPECT_EQ(s.GetPort().Get(), 80u);
        EXPECT_EQ(s.GetName(), "t");

        // A nested service whose length runs past the enclosing bytes is not read.
        n = Node("x");
        Klv cut(order);
        cut.Text(Keys::Id, "B").Count(Keys::Services, 1)
            .Header(QRV::Generic::Serialization::Detail::CollectionElementKey(Keys::Services, 1), 500)
            .Append(service.Get());
        // True because the id was read. The count still makes room for one service, which stays a
        // default one.
        EXPECT_TRUE(Decode(n, cut.Get(), order));
        ASSERT_EQ(n.GetServices().size(), 1u);
        EXPECT_FALSE(n.GetServices()[0].IsValid());
    }
}

TEST(NodeRecords, WriteFailsOnlyWhenNothingIsPlaced)
{
    Node n("abc");
    // The id item needs an 8-byte header and 3 characters, 11 bytes in all, so a frame of 4 has no
    // room for it.
    QRV::Generic::Memory::ArrayFrame<4> none;
    EXPECT_FALSE(n.ToKLV(none));
    QRV::Generic::Memory::ArrayFrame<11> idOnly; // room for the id item and no more
    // True although services and weight did not fit: the result says that something was written,
    // not that the record is whole.
    EXPECT_TRUE(n.ToKLV(idOnly));
}

}  // namespace NodeTestsCases
}  // namespace
