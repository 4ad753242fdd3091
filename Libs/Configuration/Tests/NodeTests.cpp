/*
 * Checks the configuration tree itself: how nodes are added, found, removed, compared, copied,
 * reset and validated. A parent owns its children, keeps them sorted by name and refuses any
 * addition that would break the tree. Lookup paths are relative to the node asked and leave out
 * its own name, while absolute URIs start with the name of the root. Added and removed nodes are
 * reported through callbacks set on the root, whatever the depth of the change. Validation gathers
 * failures from the whole subtree, ordered by priority.
 */
#include <gtest/gtest.h>

#include "ConfigurationFixture.hpp"
#include "Qrv/Configuration/ListParameterNode.hpp"
#include "Qrv/Configuration/NodeBuilder.hpp"
#include "Qrv/Configuration/UnionParameterNode.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NodeTestsCases {

using namespace Fixture;

namespace {

std::unique_ptr<Node> Plain(const char* name)
{
    return std::make_unique<Node>(URI::NodeID(name));
}

// Gives the names in the order the node lists them, so comparisons also check the order of the
// children.
std::vector<std::string> Names(const Node& node)
{
    std::vector<std::string> names;
    for (const URI::NodeID& name : node.ChildrenName())
        names.push_back(name.ToString());
    return names;
}

} // namespace

// AsParameterNode stands for dynamic_cast<ParameterNode*> on the reset
// paths: the same answer for every kind of node, const or not.
TEST(ConfigurationNode, AsParameterNodeIsTheCastToAParameter)
{
    std::vector<std::unique_ptr<Node>> nodes;
    nodes.push_back(Plain("plain"));
    nodes.push_back(MakeTree(1, 1));
    nodes.push_back(std::make_unique<BooleanParameterNode>(URI::NodeID("flag"), true));
    nodes.push_back(std::make_unique<IntegerParameterNode>(URI::NodeID("count"), 2, 1, 16));
    nodes.push_back(std::make_unique<StringParameterNode>(URI::NodeID("name"), "out", 8));
    nodes.push_back(std::make_unique<EnumerationParameterNode>(
        URI::NodeID("codec"), std::vector<std::string>{"PCM", "AAC"}, std::string("PCM")));
    // Lists and unions build their content through callbacks, so their children are created by the
    // nodes themselves and are also visited by the walk below.
    nodes.push_back(std::make_unique<ListParameterNode>(
        URI::NodeID("items"), 2, 0, 4, [](NodeBuilder& item) { item.CreateBooleanParameter(URI::NodeID("on"), false); }));
    std::map<std::string, UnionParameterNode::Builder> alternatives;
    alternatives["a"] = [](NodeBuilder& a) { a.CreateIntegerParameter(URI::NodeID("n"), 1, 0, 9); };
    alternatives["b"] = [](NodeBuilder&) {};
    nodes.push_back(std::make_unique<UnionParameterNode>(URI::NodeID("kind"), std::move(alternatives),
                                                         UnionParameterNode::Names{"a"}));
    int parameters = 0;
    int others = 0;
    // A std::function is needed because the lambda calls itself for the children. It captures
    // itself by reference, so check must stay in scope while it runs.
    std::function<void(Node&)> check = [&](Node& node) {
        const Node& constant = node;
        EXPECT_EQ(node.AsParameterNode(), dynamic_cast<ParameterNode*>(&node)) << node.GetName().ToString();
        EXPECT_EQ(constant.AsParameterNode(), dynamic_cast<const ParameterNode*>(&constant));
        // The conditional picks one of the two counters, and the increment applies to the one
        // picked.
        ++(node.AsParameterNode() != nullptr ? parameters : others);
        for (const auto& child : node.GetChildren())
            check(*child.second);
    };
    for (const auto& node : nodes)
        check(*node);
    // The totals guard against a walk that skips nodes. The tree from MakeTree(1, 1) has 8
    // parameters and 9 inner nodes; with the plain node and the four single parameters that makes
    // 12 and 10, and the list and the union bring the remaining 5 and 3.
    EXPECT_EQ(parameters, 17);
    EXPECT_EQ(others, 13);
}

TEST(ConfigurationNode, ChildrenComeInNameOrder)
{
    Node root(URI::NodeID("r"));
    for (const char* name : {"b", "a", "C"})
        EXPECT_TRUE(root.AddChild(Plain(name), false));
    // Names sort by character code, so the capital C comes before a and b, whatever the order of
    // insertion.
    EXPECT_EQ(Names(root), (std::vector<std::string>{"C", "a", "b"}));
    EXPECT_EQ(root.ChildCount(), 3u);
    EXPECT_EQ(root.ChildrenRelativeURI().front(), URI("/C"));
}

TEST(ConfigurationNode, AddChildRefusals)
{
    Node root(URI::NodeID("r"));
    ASSERT_TRUE(root.AddChild(Plain("a"), false));

    auto duplicate = Plain("a");
    // AddChild must take the pointer by reference: if it took it by value, std::move would empty
    // duplicate even when the node is refused.
    EXPECT_FALSE(root.AddChild(std::move(duplicate), false));
    EXPECT_NE(duplicate, nullptr) << "a refused node stays with the caller";

    // A node that already has a parent.
    Node other(URI::NodeID("o"));
    auto owned = Plain("x");
    Node* x = owned.get();
    ASSERT_TRUE(other.AddChild(std::move(owned), false));
    // A second owner of a node that already belongs to other. The refusal must leave it untouched,
    // and it has to be released afterwards, or the node would be deleted twice.
    std::unique_ptr<Node> alias(x);
    EXPECT_FALSE(root.AddChild(std::move(alias), false));
    (void)alias.release();

    // An ancestor of the target.
    auto top = Plain("top");
    Node* topNode = top.get();
    topNode->AddChild(Plain("mid"), false);
    Node* mid = topNode->GetChild(SubURI(URI("/mid")));
    // Accepting this would make top a descendant of itself: a cycle in which the nodes own each
    // other and nothing outside owns them.
    EXPECT_FALSE(mid->AddChild(std::move(top), false));
    EXPECT_NE(top, nullptr);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"a"}));
}

TEST(ConfigurationNode, AddChildByURINotifies)
{
    Node root(URI::NodeID("r"));
    root.AddChild(Plain("a"), false);
    int added = 0;
    root.SetOnNodeAddedCallBack([&](std::vector<Node*> nodes) {
        // ASSERT_EQ leaves only the callback when it fails, not the test; the check of added at
        // the end then catches the missed increment.
        ASSERT_EQ(nodes.size(), 1u);
        // The full path is already right inside the callback, so the node is attached before it is
        // reported.
        EXPECT_EQ(nodes.front()->AbsoluteURI(), URI("/r/a/b"));
        ++added;
    });
    EXPECT_TRUE(root.AddChild(Plain("b"), URI("/a")));
    // The parent path does not exist, so nothing is added and the callback must not run; added
    // stays at 1.
    EXPECT_FALSE(root.AddChild(Plain("c"), URI("/missing")));
    EXPECT_EQ(added, 1);
}

TEST(ConfigurationNode, Lookup)
{
    auto tree = MakeTree();
    // An empty path finds the node itself.
    EXPECT_EQ(tree->GetChild(SubURI(URI())), tree.get());
    EXPECT_EQ(tree->GetChild(SubURI(URI("/nothing"))), nullptr);
    EXPECT_EQ(tree->GetChild(SubURI(URI("/channels/outs/3"))), nullptr);
    const Node& leaf = At<Node>(*tree, "/channels/outs/2/audio/streams/1/codec");
    EXPECT_EQ(leaf.AbsoluteURI(), URI("/cfg/channels/outs/2/audio/streams/1/codec"));
    EXPECT_EQ(&leaf.Root(), tree.get());
    EXPECT_TRUE(leaf.HasCommonRoot(*tree));
    // IsParent asks whether the argument is an ancestor of this node, at any distance. It is true
    // from the leaf to the root, false the other way round, and false for a node and itself.
    EXPECT_TRUE(leaf.IsParent(*tree));
    EXPECT_FALSE(tree->IsParent(leaf));
    EXPECT_FALSE(leaf.IsParent(leaf));

    Node r(URI::NodeID("r"));
    r.AddChild(Plain("c"), false);
    // The path used for the lookup is /c, while the absolute URI also has the name of the root in
    // front.
    EXPECT_EQ(r.GetChild(SubURI(URI("/c")))->AbsoluteURI().ToString(), "/r/c");
}

TEST(ConfigurationNode, RemoveChildFollowsTheWholePath)
{
    Node root(URI::NodeID("r"));
    // Both w and x get a child called y, so a removal that looked only at the last part of the
    // path could take the wrong one.
    for (const char* name : {"w", "x"}) {
        auto child = Plain(name);
        child->AddChild(Plain("y"), false);
        root.AddChild(std::move(child), false);
    }
    std::vector<URI> removedURIs;
    root.SetOnNodeRemovedCallBack([&](const std::vector<std::shared_ptr<Node>>& nodes) {
        for (const auto& node : nodes)
            removedURIs.push_back(node->AbsoluteURI());
    });
    // The callback runs before the node is detached, so it still sees /r/x/y; by the time
    // RemoveChild returns, the parent is null. The caller shares ownership and can go on using the
    // node.
    std::shared_ptr<Node> removed = root.RemoveChild(URI("/x/y"));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->GetParent(), nullptr);
    EXPECT_EQ(root.GetChild(SubURI(URI("/x/y"))), nullptr);
    EXPECT_NE(root.GetChild(SubURI(URI("/w/y"))), nullptr);
    EXPECT_EQ(removedURIs, std::vector<URI>{URI("/r/x/y")})
        << "reported while it still knows its place, so observers of the subtree can forget it";
    // An empty path means the node itself, which cannot remove itself, so the answer is null, as
    // for an unknown path.
    EXPECT_EQ(root.RemoveChild(URI()), nullptr);
    EXPECT_EQ(root.RemoveChild(URI("/nothing")), nullptr);
}

TEST(ConfigurationNode, NotificationsClimbToTheRoot)
{
    auto tree = MakeTree(1, 1);
    std::vector<std::vector<Node*>> seen;
    tree->SetOnNodeAddedCallBack([&](std::vector<Node*> nodes) { seen.push_back(nodes); });
    Node& streams = At<Node>(*tree, "/channels/outs/1/audio/streams");
    auto stream = MakeStream("2");
    // The raw pointer is taken before ownership moves into the tree, to compare with what the
    // callback receives.
    Node* added = stream.get();
    ASSERT_TRUE(streams.AddChild(std::move(stream), true));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front(), std::vector<Node*>{added});

    Node lonely(URI::NodeID("l"));
    // A null callback becomes an empty std::function, and calling that throws bad_function_call. A
    // root that is going to notify must not have its callback set to null.
    lonely.SetOnNodeAddedCallBack(nullptr);
    EXPECT_THROW(lonely.AddChild(Plain("a"), true), std::bad_function_call);
}

TEST(ConfigurationNode, ParameterURIsInPreOrder)
{
    auto tree = MakeTree(1, 1);
    // Only parameters are listed, with absolute URIs. Each branch is finished before the next
    // sibling, and siblings come in name order: audio before name, channels before liveip.
    EXPECT_EQ(Texts(tree->ParamaterURIs()),
              (std::vector<std::string>{"/cfg/channels/outs/1/audio/streams/1/channelcount",
                                        "/cfg/channels/outs/1/audio/streams/1/codec",
                                        "/cfg/channels/outs/1/audio/streams/1/enabled",
                                        "/cfg/channels/outs/1/audio/streams/1/startaudiotrack",
                                        "/cfg/channels/outs/1/name", "/cfg/liveip/transport",
                                        "/cfg/multiviewers/enabled", "/cfg/multiviewers/layout"}));
    EXPECT_TRUE(Node(URI::NodeID("empty")).ParamaterURIs().empty());
}

TEST(ConfigurationNode, DefaultsEqualityAndCopy)
{
    auto tree = MakeTree();
    auto other = MakeTree();
    EXPECT_TRUE(tree->IsDefaultValue());
    EXPECT_TRUE(Node(URI::NodeID("e")).IsDefaultValue());
    EXPECT_TRUE(tree->AreChildrenEqual(other.get()));
    // The names e and f differ, but only children are compared, and neither node has any. The
    // temporary node lives until the comparison is done.
    EXPECT_TRUE(Node(URI::NodeID("e")).AreChildrenEqual(std::make_unique<Node>(URI::NodeID("f")).get()));

    ASSERT_TRUE(At<IntegerParameterNode>(*other, "/channels/outs/2/audio/streams/2/channelcount").SetValue(5));
    EXPECT_FALSE(other->IsDefaultValue());
    EXPECT_FALSE(tree->AreChildrenEqual(other.get()));

    // Values flow from the argument into the node called, so the 5 set in other arrives in tree.
    tree->CopyParameterValues(other.get());
    EXPECT_EQ(At<IntegerParameterNode>(*tree, "/channels/outs/2/audio/streams/2/channelcount").GetValue(), 5);
    EXPECT_TRUE(tree->AreChildrenEqual(other.get()));

    // Different child counts: nothing is copied.
    auto small = MakeTree(1, 1);
    At<StringParameterNode>(*small, "/channels/outs/1/name").SetValue("small");
    // Tree has two outputs and small has one. Output 1 exists in both, yet its name stays "out",
    // because differing child counts stop the copy before any value is taken.
    At<Node>(*tree, "/channels/outs").CopyParameterValues(&At<Node>(*small, "/channels/outs"));
    EXPECT_EQ(At<StringParameterNode>(*tree, "/channels/outs/1/name").GetValue(), "out");
}

TEST(ConfigurationNode, CloneIsADeepSeparateCopy)
{
    auto tree = MakeTree();
    At<IntegerParameterNode>(*tree, "/multiviewers/layout").SetValue(9);
    // A null parent makes the copy a root of its own. Its inner parent pointers must lead to nodes
    // of the copy, which the check on /channels/outs covers.
    std::unique_ptr<Node> copy = tree->clone(nullptr);
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->ParamaterURIs(), tree->ParamaterURIs());
    EXPECT_TRUE(copy->AreTreesEqual(tree.get()));
    Node& outs = At<Node>(*copy, "/channels/outs");
    EXPECT_EQ(outs.GetParent(), &At<Node>(*copy, "/channels"));
    // Changing the copy to 3 must leave the 9 in the source, so no parameter is shared between the
    // two.
    At<IntegerParameterNode>(*copy, "/multiviewers/layout").SetValue(3);
    EXPECT_EQ(At<IntegerParameterNode>(*tree, "/multiviewers/layout").GetValue(), 9);
}

TEST(ConfigurationNode, ResetParameterValuesWalksTheSubtree)
{
    auto tree = MakeTree(1, 1);
    At<IntegerParameterNode>(*tree, "/multiviewers/layout").SetValue(9);
    At<BooleanParameterNode>(*tree, "/multiviewers/enabled").SetValue(true);
    // Both changed parameters lie under /multiviewers, so resetting that branch is enough to bring
    // the whole tree back to its defaults.
    SetValueResult result = At<Node>(*tree, "/multiviewers").ResetParameterValues();
    EXPECT_TRUE(result);
    EXPECT_TRUE(tree->IsDefaultValue());
}

TEST(ConfigurationNode, SubtreeValidationKeepsTheMostImportantFailurePerChild)
{
    auto tree = MakeTree(1, 2);
    // ForceValue stores a number outside the range [1;16], which gives the later validation
    // something to find.
    At<IntegerParameterNode>(*tree, "/channels/outs/1/audio/streams/1/channelcount").ForceValue(40, false);
    At<IntegerParameterNode>(*tree, "/channels/outs/1/audio/streams/2/channelcount").ForceValue(50, false);
    // This rule fails for any value. Its priority 3 differs from the 0 of the range failures, so
    // it gets its own place in the results, after them.
    AddRule<std::string>(*tree, "/liveip/transport", {},
                         [](const InvolvedParameters&, const std::string&) { return ValidationResult("rule"); }, 3);
    ValidationResults results = tree->ValidateParameterRules();
    ASSERT_FALSE(results);
    std::vector<std::string> messages;
    for (const auto& result : results)
        messages.push_back(result.GetMessage());
    // Both stream failures have priority 0, so the set keeps the first.
    EXPECT_EQ(messages, (std::vector<std::string>{"Value (40) is out of range [1;16]", "rule"}));
}

TEST(ConfigurationNode, InterParameterRulesRunPerInstance)
{
    auto tree = MakeTree(2, 2);
    std::vector<std::string> evaluated;
    AddInterRule(*tree, {{"/channels/outs/{l}/audio/streams/{n}/startaudiotrack", "start"}},
                 {{"/channels/outs/{l}/audio/streams/{n}/channelcount", "count"}},
                 [&](const InvolvedParameters& involved) {
                     // Records which instance is running, as output and stream, for example "2.1".
                     // The list is empty until the first validation, so adding the rule must not
                     // run it.
                     evaluated.push_back(involved.GetInstantiatedTemplatedNode("l") + "." +
                                         involved.GetInstantiatedTemplatedNode("n"));
                     const int start = involved.GetDependentParameter("start").AsInteger().GetValue();
                     return start > 1 ? ValidationResult("too late") : ValidationResult();
                 },
                 4);
    // Start is 1 by default in all four streams, so each instance passes, and they run output by
    // output, then stream by stream.
    EXPECT_TRUE(tree->ValidateInterParameterRules());
    EXPECT_EQ(evaluated, (std::vector<std::string>{"1.1", "1.2", "2.1", "2.2"}));
    // Only instance 2.1 now has a start above 1. One failing instance is enough to fail the whole
    // tree, with the priority 4 given when the rule was added.
    At<IntegerParameterNode>(*tree, "/channels/outs/2/audio/streams/1/startaudiotrack").SetValue(3);
    ValidationResults results = tree->ValidateInterParameterRules();
    ASSERT_FALSE(results);
    EXPECT_EQ(results.HighestPriorityValidationResult().GetMessage(), "too late");
    EXPECT_EQ(results.HighestPriorityValidationResult().GetPriority(), 4);
}

}  // namespace NodeTestsCases
}  // namespace
