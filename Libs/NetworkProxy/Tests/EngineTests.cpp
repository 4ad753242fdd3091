// The node table: order, notifications, master, subscriptions and threads.
#include <QRV/Tevo/Discovery/Engine.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace EngineTestsCases {

using namespace QRV::Tevo;
using namespace QRV::Tevo::Discovery;

namespace {
// The table engine with a do-nothing Process (the discovery client supplies it).
class Table : public IEngineImpl {
public:
    void Process() override {}
};

// A serviceTag of 0 gives a node without services. Any other tag becomes the port of one service,
// so two nodes with the same id and net number still differ when their tags differ. The port has
// 16 bits, so keep tags at 65535 or below.
Node N(const char* id, std::uint16_t net, std::uint32_t serviceTag = 0)
{
    Node n(id, NetNumber(net), Node::Allowed);
    if (serviceTag)
        n.AddService(Service("svc", "", "10.0.0.1", Port(static_cast<std::uint16_t>(serviceTag)), "tcp"));
    return n;
}

// Records every notification as "event:id".
struct Recorder {
    // Kept in the order of arrival, so one comparison checks both which events came and their
    // sequence.
    std::vector<std::string> events;
    // The four callbacks hold this, so the recorder must stay at the same address for as long as
    // the engine can notify. Changes made before Attach leave no entry.
    void Attach(IEngine& e)
    {
        e.RegisterOnNodeAdded([this](const Node& n) { events.push_back("added:" + n.GetId().str()); });
        e.RegisterOnNodeRemoved([this](const Node& n) { events.push_back("removed:" + n.GetId().str()); });
        e.RegisterOnNodeUpdated([this](const Node& n) { events.push_back("updated:" + n.GetId().str()); });
        e.RegisterOnMasterChanged([this](const Node& n) { events.push_back("master:" + n.GetId().str()); });
    }
};

// Returns the ids in table order, as plain strings that compare directly with a literal list.
std::vector<std::string> Ids(IEngine& e)
{
    std::vector<std::string> ids;
    for (const NodeId& id : e.GetNodeIds())
        ids.push_back(id.str());
    return ids;
}
} // namespace

TEST(NodeTable, EventTexts)
{
    EXPECT_EQ(EventNotifToStr(NodeAdded), "added");
    EXPECT_EQ(EventNotifToStr(NodeRemoved), "removed");
    EXPECT_EQ(EventNotifToStr(NodeUpdated), "updated");
    EXPECT_EQ(EventNotifToStr(MasterChanged), "is the new master");
    // A value outside the named events still yields a text, with the number in it.
    EXPECT_EQ(EventNotifToStr(eNotifEvent(9)), "Unknown (9)");
}

TEST(NodeTable, AddKeepsDescendingOrderAndNotifies)
{
    Table t;
    Recorder r;
    r.Attach(t);
    EXPECT_TRUE(t.AddNode(N("b", 5)));
    EXPECT_TRUE(t.AddNode(N("a", 9))); // a larger net number is a smaller node
    EXPECT_TRUE(t.AddNode(N("c", 1)));
    // The front holds the greatest node: net numbers 1, 5 and 9 give c, b, a, whatever the order
    // of insertion.
    EXPECT_EQ(Ids(t), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_TRUE(t.AddNode(N("b", 5)));          // equal: nothing
    EXPECT_TRUE(t.AddNode(N("b", 5, 1234)));    // changed: updated, same place
    EXPECT_EQ(Ids(t), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(t.GetNode("b").GetServices().size(), 1u);
    // An unknown id is refused without a notification, which the event list below confirms.
    EXPECT_FALSE(t.RemoveNode("zz"));
    EXPECT_TRUE(t.RemoveNode("c"));
    // Seven calls leave five events: the equal add of b and the failed removal of zz are absent.
    EXPECT_EQ(r.events, (std::vector<std::string>{"added:b", "added:a", "added:c", "updated:b", "removed:c"}));

    EXPECT_EQ(t.GetNbNodes(), 2u);
    EXPECT_EQ(t.GetNodeAt(0).GetId(), "b");
    // With two nodes left, index 2 is one past the end. The answer is an invalid node, not a
    // failure.
    EXPECT_FALSE(t.GetNodeAt(2).IsValid());
    EXPECT_FALSE(t.GetNode("c").IsValid());
    EXPECT_TRUE(t.IsNodePresent("a"));
    EXPECT_FALSE(t.IsNodePresent("c"));
    EXPECT_FALSE(t.HasNodeChanged(N("a", 9)));
    // The comparison is with the stored node of the same id: net 8 against the stored 9 counts as
    // a change, and so does an id the table lacks.
    EXPECT_TRUE(t.HasNodeChanged(N("a", 8)));
    EXPECT_TRUE(t.HasNodeChanged(N("new", 8)));

    // A node with an empty id (the proxy may send one) can be removed like any other.
    Table u;
    Recorder ru;
    ru.Attach(u);
    u.AddNode(Node());
    EXPECT_TRUE(u.RemoveNode(""));
    EXPECT_FALSE(u.RemoveNode(""));
    EXPECT_EQ(ru.events, (std::vector<std::string>{"added:", "removed:"}));
}

TEST(NodeTable, UpdateNodesSequence)
{
    Table t;
    t.AddNode(N("C", 3));
    t.AddNode(N("B", 2));
    // Attached after C and B went in, so the recorder sees just what UpdateNodes does.
    Recorder r;
    r.Attach(t);
    // The list stands for the whole table: A is new, B differs by its service, and C is missing
    // and therefore removed. The removal is notified after the additions and updates.
    t.UpdateNodes({N("A", 1), N("B", 2, 99)});
    EXPECT_EQ(r.events, (std::vector<std::string>{"added:A", "updated:B", "removed:C"}));
    EXPECT_EQ(t.GetNbNodes(), 2u);
    // The same list again finds no difference, so the count stays at 3.
    t.UpdateNodes({N("A", 1), N("B", 2, 99)});
    EXPECT_EQ(r.events.size(), 3u);
}

TEST(NodeTable, MasterAndOwnNode)
{
    Table t;
    Recorder r;
    r.Attach(t);
    EXPECT_FALSE(t.IsMaster());
    EXPECT_TRUE(t.IsSlave());
    // Registering the own node also puts it in the table, hence the "added:me" event below.
    EXPECT_TRUE(t.RegisterMyNode(N("me", 1)));
    EXPECT_EQ(t.GetMyNodeId(), "me");
    EXPECT_EQ(t.GetMyNode().GetId(), "me");
    t.AddNode(N("other", 2));
    EXPECT_EQ(t.GetOthersNodeIds(), std::vector<NodeId>{NodeId("other")});

    EXPECT_TRUE(t.SetMasterId("me"));
    EXPECT_TRUE(t.SetMasterId("me")); // the same master twice: one notification
    EXPECT_TRUE(t.IsMaster());
    EXPECT_TRUE(t.SetMasterId("ghost")); // not in the table: an empty node
    EXPECT_FALSE(t.IsMaster());
    EXPECT_EQ(t.GetMasterId(), "ghost");
    // The last entry has no id because the notification for "ghost" carries an empty node,
    // although GetMasterId returns "ghost".
    EXPECT_EQ(r.events, (std::vector<std::string>{"added:me", "added:other", "master:me", "master:"}));

    // The ids stay when their node leaves the table.
    t.RemoveNode("me");
    EXPECT_EQ(t.GetMyNodeId(), "me");
    EXPECT_FALSE(t.GetMyNode().IsValid());
    // The own id may name a node outside the table. IsMaster compares the two ids alone, so
    // "ghost" against "ghost" makes this engine the master.
    EXPECT_TRUE(t.SetMyNodeId("ghost"));
    EXPECT_TRUE(t.IsMaster());
    EXPECT_TRUE(t.SetMyNodeId("ghos"));
    EXPECT_FALSE(t.IsMaster()); // a prefix is another id
}

TEST(NodeTable, HighestAndLowestWeights)
{
    Table t;
    EXPECT_TRUE(t.GetHighestNodeId().empty());
    EXPECT_TRUE(t.GetLowestNodeId().empty());
    Node zero("zero");
    zero.SetWeight(Weight(0));
    t.AddNode(zero);
    EXPECT_TRUE(t.GetHighestNodeId().empty()); // every node weighs 0
    // Unlike the search for the highest, the search for the lowest accepts a node of weight 0.
    EXPECT_EQ(t.GetLowestNodeId(), "zero");

    Table u;
    Node a("a"), b("b"), c("c");
    // These weights have the top bit set, so they must be compared as unsigned. Read as signed
    // numbers they would fall below 0.
    a.SetWeight(Weight(0x80000001));
    b.SetWeight(Weight(0x80000001));
    c.SetWeight(Weight(0xFFFFFFFF));
    u.AddNode(a);
    u.AddNode(b);
    u.AddNode(c);
    // Ties go to the first node in table order.
    const NodeId first = u.GetNodeAt(0).GetId() == "c" ? u.GetNodeAt(1).GetId() : u.GetNodeAt(0).GetId();
    // a and b share the lowest weight and c is heavier, so the expected id is the first entry that
    // is not c.
    EXPECT_EQ(u.GetLowestNodeId(), first);
    EXPECT_EQ(u.GetHighestNodeId(), "c");
    c.SetWeight(Weight(0x80000001));
    // Adding c again replaces its stored weight. All three now tie, and the highest becomes the
    // first entry of the table.
    u.AddNode(c);
    EXPECT_EQ(u.GetHighestNodeId(), u.GetNodeAt(0).GetId());
}

TEST(NodeTable, Subscriptions)
{
    Table t;
    std::vector<std::string> seen;
    // Declared before the registration because the callback captures it by reference and reads it
    // when a notification runs, after the assignment.
    CallbackId self{};
    self = t.RegisterOnNodeAdded([&](const Node& n) {
        seen.push_back("self:" + n.GetId().str());
        t.UnsubscribeCallback(self); // still called for the notification in hand
    });
    // A subscriber that calls back into the engine (no lock is held while it runs).
    t.RegisterOnNodeAdded([&](const Node& n) {
        seen.push_back("nested:" + n.GetId().str() + ":" + std::to_string(t.GetNbNodes()));
        // The test on "a" ends the recursion: the notification for b comes back here and adds
        // nothing.
        if (n.GetId() == "a")
            t.AddNode(N("b", 2));
    });
    t.AddNode(N("a", 1));
    // Adding a calls both subscribers. The first removes itself, the second sees 1 node and adds
    // b, whose notification reaches just the second, now with 2 nodes.
    EXPECT_EQ(seen, (std::vector<std::string>{"self:a", "nested:a:1", "nested:b:2"}));

    EXPECT_FALSE(t.UnsubscribeCallback(self));
    EXPECT_FALSE(t.UnsubscribeCallback(CallbackId(0xFFFFFFFF)));

    // Ids are unique across engines and kinds; discovery subscriptions can be removed.
    Table other;
    std::set<std::uint32_t> ids;
    for (int i = 0; i < 5; ++i) {
        ids.insert(t.RegisterOnNodeRemoved([](const Node&) {}).Get());
        ids.insert(other.RegisterOnNodeRemoved([](const Node&) {}).Get());
        ids.insert(other.RegisterOnDiscoveryEvent([](bool) {}).Get());
    }
    // Five rounds of three registrations over two engines must give 15 different ids, and none of
    // them may be 0.
    EXPECT_EQ(ids.size(), 15u);
    EXPECT_EQ(ids.count(0), 0u);
    const CallbackId d = other.RegisterOnDiscoveryEvent([](bool) {});
    EXPECT_TRUE(other.UnsubscribeCallback(d));
    EXPECT_FALSE(other.UnsubscribeCallback(d));
    // The id belongs to the other engine, so this one refuses it.
    EXPECT_FALSE(t.UnsubscribeCallback(d));
}

TEST(NodeTable, DiscoveryService)
{
    struct Service : IDiscoveryService {
        bool active = false;
        bool accept = true;
        bool Start() override { if (accept) active = true; return accept; }
        bool Stop() override { if (accept) active = false; return accept; }
        bool IsActive() override { return active; }
    };
    Table t;
    // Without a service, starting and stopping fail and discovery counts as inactive.
    EXPECT_FALSE(t.StartDiscovery());
    EXPECT_FALSE(t.StopDiscovery());
    EXPECT_FALSE(t.IsDiscoveryActive());
    auto s = std::make_shared<Service>();
    t.SetDiscoveryService(s);
    std::vector<bool> events;
    t.RegisterOnDiscoveryEvent([&](bool a) { events.push_back(a); });
    EXPECT_TRUE(t.StartDiscovery());
    EXPECT_TRUE(t.StartDiscovery()); // already active: no second event
    EXPECT_TRUE(t.IsDiscoveryActive());
    s->accept = false;
    EXPECT_FALSE(t.StopDiscovery());
    s->accept = true;
    EXPECT_TRUE(t.StopDiscovery());
    EXPECT_TRUE(t.StopDiscovery());
    // The refused stop and the repeated start and stop raise no event, so one true and one false
    // remain.
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
}

TEST(NodeTable, ConcurrentChangesAndQueries)
{
    Table t;
    // Atomic because the callbacks run on the writer threads.
    std::atomic<int> added{0}, removed{0};
    t.RegisterOnNodeAdded([&](const Node&) { ++added; });
    t.RegisterOnNodeRemoved([&](const Node&) { ++removed; });
    // Queries the engine from inside a notification, which could hang if the engine held its lock
    // during the call.
    t.RegisterOnMasterChanged([&](const Node&) { (void)t.GetNbNodes(); });

    constexpr int Writers = 3, Readers = 3, Rounds = 200;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < Writers; ++w) {
        threads.emplace_back([&t, w] {
            for (int i = 0; i < Rounds; ++i) {
                // The writer's number is part of the id, so no two writers touch the same node.
                // Each add therefore finds the id absent, and each removal finds it present.
                const std::string id = "w" + std::to_string(w) + "-" + std::to_string(i % 10);
                // Cycles of 7 and 10 give one id changing net numbers: id 0 has net 0 in round 0
                // and net 3 in round 10, so its place in the table varies.
                t.AddNode(N(id.c_str(), static_cast<std::uint16_t>(i % 7)));
                t.SetMyNodeId(id.c_str());
                t.SetMasterId(i % 2 ? id.c_str() : "m");
                t.RemoveNode(id.c_str());
            }
        });
    }
    for (int r = 0; r < Readers; ++r) {
        threads.emplace_back([&t, &stop] {
            for (int i = 0; i < 100000 && !stop.load(); ++i) {
                // A copy of the table, checked while the writers go on. A failed ASSERT returns
                // from the lambda and ends this reader alone, so the joins below still complete.
                const auto nodes = t.GetNodes();
                for (std::size_t k = 1; k < nodes.size(); ++k)
                    ASSERT_FALSE(nodes[k - 1] < nodes[k]); // always descending
                (void)t.GetOthersNodeIds();
                (void)t.IsMaster();
                (void)t.GetHighestNodeId();
                const NodeId mine = t.GetMyNodeId();
                // The own id must be unset or begin like one of the ids used here, not be a
                // half-written mix.
                ASSERT_TRUE(mine.empty() || mine == "m" || mine.str()[0] == 'w');
            }
        });
    }
    // The writers finish first and the readers are stopped afterwards, so queries overlap the
    // changes. The totals are read when no thread is left.
    for (int w = 0; w < Writers; ++w)
        threads[w].join();
    stop = true;
    for (std::size_t i = Writers; i < threads.size(); ++i)
        threads[i].join();
    EXPECT_EQ(t.GetNbNodes(), 0u);
    EXPECT_EQ(added.load(), removed.load());
    // 3 writers times 200 rounds make 600 additions, each matched by one removal.
    EXPECT_EQ(added.load(), Writers * Rounds);
}

}  // namespace EngineTestsCases
}  // namespace
