/*
 * These cases pin down a list node whose value is the number of its items, each item named by its
 * position from "1" up and filled by a template callback. A count reaches the list by one of two
 * roads: SetValue and ResetValue check permissions, bounds and rules, while ForceValue and
 * ForceResetValue skip part of that. Growing builds items and resets their parameters, shrinking
 * destroys items, and callbacks on a node above report both. Small cases use a lone list or one
 * below a root, and the cases about metadata, rules and resets use a deeper tree with lists nested
 * in lists.
 */
#include <gtest/gtest.h>

#include "ListFixture.hpp"
#include "Qrv/Configuration/NodeClassificator.hpp"
#include "Qrv/Configuration/Permission.hpp"

#include <charconv>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ListParameterTestsCases {

using namespace Fixture;

namespace {

// The names come back in child order, so comparing the result with a literal vector checks the
// order of the items as well as their presence.
std::vector<std::string> Names(const Node& node)
{
    std::vector<std::string> names;
    for (const URI::NodeID& name : node.ChildrenName())
        names.push_back(name.ToString());
    return names;
}

// A lone list has no root above it, so callers that need reports or absolute URIs hand the result
// to Rooted. The defaults give the bounds [0;4] that the error texts below quote.
std::unique_ptr<ListParameterNode> Streams(unsigned int count, unsigned int minimum = 0, unsigned int maximum = 4)
{
    return std::make_unique<ListParameterNode>(URI::NodeID("streams"), count, minimum, maximum, &ComposeStream);
}

// The growth as it was once made, the reference a growth is compared with:
// the count set as SetValue sets it, then the new items' parameters reset
// (without their cascades) in the list's reset order, each looked up by its
// URI in its turn, so that a node an earlier reset removed is not found.
SetValueResult GrowLookingEachUp(ListParameterNode& list, unsigned int count)
{
    // The old count must be read before SetValue, because it is the border between kept and new
    // items: growing from 1 to 3 makes 2 and 3 the new ones.
    const unsigned int oldCount = list.GetValue();
    SetValueResult result = list.SetValue(count, list.GetMetadata());
    // A shrink, an unchanged count and a refused one all end here, since none of them leaves a new
    // item to reset.
    if (list.GetValue() <= oldCount)
        return result;
    const URI self = list.AbsoluteURI();
    // The order is computed once, after the growth, so it already contains the parameters of the
    // new items. Resets made inside the loop don't change it, which is why it can still name nodes
    // that are gone by then.
    for (const URI& uri : NodeClassificator(&list).OrderParameterForReset()) {
        // The size test drops the list itself and anything above it, which also keeps the iterator
        // arithmetic below inside the URI. The root test drops parameters elsewhere in the tree.
        if (uri.Size() <= self.Size() || !uri.IsRoot(self))
            continue;
        // Cutting off the list's own segments leaves a path that starts with the item's name, so
        // "/cfg/channels/outs/3/name" becomes "3/name" for the list at "/cfg/channels/outs".
        const SubURI relative(uri.cbegin() + static_cast<std::ptrdiff_t>(self.Size()), uri.cend());
        const std::string item = relative.Root().ToString();
        unsigned int number = 0;
        const auto [last, error] = std::from_chars(item.data(), item.data() + item.size(), number);
        // The whole segment has to be a number, and it has to name an item added by this growth.
        // With an old count of 1 and a new count of 3, items "2" and "3" pass and "1" is skipped,
        // which keeps the values already set in it.
        if (error != std::errc() || last != item.data() + item.size() || number <= oldCount || number > list.GetValue())
            continue;
        if (ParameterNode* parameter = Node::ParameterOf(list.GetChild(relative)))
            parameter->ForceResetValue(false);
    }
    return result;
}

// Root "r" with the list below it and callbacks that record the reports.
struct Rooted {
    Node root{URI::NodeID("r")};
    // Not owned: the root holds the node once the constructor has run, so the pointer is valid as
    // long as this object.
    ListParameterNode* list;
    std::vector<std::vector<std::string>> added;
    std::vector<std::vector<std::string>> removed;
    // Weak pointers let a case check that removed items are really destroyed. A shared pointer
    // kept here would hold them alive.
    std::vector<std::weak_ptr<Node>> removedNodes;

    // The raw pointer is taken in the initialiser list, before the body moves the owner into the
    // tree. Callbacks are installed after AddChild, so the records start empty and hold just what
    // a case does itself. They capture this, so a Rooted must stay where it was built.
    explicit Rooted(std::unique_ptr<ListParameterNode> made) : list(made.get())
    {
        root.AddChild(std::move(made), false);
        root.SetOnNodeAddedCallBack([this](std::vector<Node*> nodes) {
            added.emplace_back();
            for (Node* node : nodes)
                added.back().push_back(node->AbsoluteURI().ToString());
        });
        // The URIs are read during the report, while the removed nodes still give their full path
        // from the root.
        root.SetOnNodeRemovedCallBack([this](const std::vector<std::shared_ptr<Node>>& nodes) {
            removed.emplace_back();
            for (const auto& node : nodes) {
                removed.back().push_back(node->AbsoluteURI().ToString());
                removedNodes.push_back(node);
            }
        });
    }
};

} // namespace

TEST(ConfigurationListParameter, ConstructionBuildsTheDefaultItems)
{
    auto list = Streams(2);
    EXPECT_EQ(list->GetValue(), 2u);
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"1", "2"}));
    EXPECT_NE(list->GetChild(SubURI(URI("/2/channelcount"))), nullptr) << "items are filled by the template";
    EXPECT_TRUE(list->IsList());
    // AsList has to return the node's own ListParameter part and not a copy, hence the comparison
    // of addresses.
    EXPECT_EQ(&list->AsList(), static_cast<const ListParameter*>(list.get()));
    const ListValueMetadata metadata = list->GetMetadata().GetValueMetadata();
    EXPECT_EQ(metadata.defaultCount, 2u);
    EXPECT_EQ(metadata.minimum, 0u);
    EXPECT_EQ(metadata.maximum, 4u);

    EXPECT_EQ(Streams(0)->ChildCount(), 0u);
    EXPECT_EQ(Streams(3, 3, 3)->GetValue(), 3u) << "a fixed length";
    // With a minimum of 3 above a maximum of 1, a count of 2 breaks the bounds too, so this also
    // fixes which error comes first. The next two lines miss valid bounds on either side: 5 is
    // above 4, and 0 is below 1.
    EXPECT_EQ(ErrorOf([] { Streams(2, 3, 1); }), "Invalid minimum/maximum counts");
    EXPECT_EQ(ErrorOf([] { Streams(5, 0, 4); }), "Default count not in bounds");
    EXPECT_EQ(ErrorOf([] { Streams(0, 1, 4); }), "Default count not in bounds");
    // A null template is an empty std::function, and calling one throws. The constructor builds
    // its default items at once, so one item is enough to bring the exception out.
    EXPECT_THROW(ListParameterNode(URI::NodeID("l"), 1, 0, 2, nullptr), std::bad_function_call);
    EXPECT_NO_THROW(ListParameterNode(URI::NodeID("l"), 0, 0, 2, nullptr)) << "an empty list never calls it";
}

// One change of the count gives one report, whatever the number of items. Additions are listed
// upwards from the first new item. Removals are listed from the last item down, so going from 3 to
// 1 reports 3 and then 2.
TEST(ConfigurationListParameter, GrowingAndShrinkingAreReportedInOrder)
{
    Rooted tree(Streams(0));
    ASSERT_TRUE(tree.list->SetValue(3u).IsValid());
    EXPECT_EQ(Names(*tree.list), (std::vector<std::string>{"1", "2", "3"}));
    ASSERT_EQ(tree.added.size(), 1u);
    EXPECT_EQ(tree.added[0], (std::vector<std::string>{"/r/streams/1", "/r/streams/2", "/r/streams/3"}));

    ASSERT_TRUE(tree.list->SetValue(1u).IsValid());
    EXPECT_EQ(Names(*tree.list), (std::vector<std::string>{"1"}));
    ASSERT_EQ(tree.removed.size(), 1u);
    EXPECT_EQ(tree.removed[0], (std::vector<std::string>{"/r/streams/3", "/r/streams/2"}));
    for (const auto& node : tree.removedNodes)
        EXPECT_TRUE(node.expired()) << "removed items are destroyed after the report";
}

// SetValue answers with a result and doesn't throw. Setting the present count is valid but does
// nothing: no impacted parameters and no report. A refused count leaves the list as it was, and
// the result names the list's absolute URI.
TEST(ConfigurationListParameter, UserRoadRefusals)
{
    Rooted tree(Streams(2));
    SetValueResult same = tree.list->SetValue(2u);
    EXPECT_TRUE(same.IsValid());
    EXPECT_TRUE(same.GetImpactedParameters().Empty());
    EXPECT_TRUE(tree.added.empty() && tree.removed.empty());

    SetValueResult high = tree.list->SetValue(5u);
    EXPECT_FALSE(high.IsValid());
    EXPECT_EQ(high.ErrorMessage(), "Count (5) is out of range [0;4]");
    EXPECT_EQ(high.GetValidationResults().HighestPriorityValidationResult().GetParameters(),
              std::vector<URI>{URI("/r/streams")});
    EXPECT_EQ(tree.list->GetValue(), 2u);

    // The permission is checked when the value is edited, not on construction: the locked list
    // still builds its one default item, then refuses a set and a reset with the same message.
    auto refused = std::make_shared<Permission>();
    refused->SetGranted(false);
    ListParameterNode locked(URI::NodeID("l"), 1, 0, 4, &ComposeStream, refused);
    EXPECT_EQ(locked.SetValue(2u).ErrorMessage(), "Parameter value is not editable");
    EXPECT_EQ(locked.ResetValue().ErrorMessage(), "Parameter value is not editable");
    EXPECT_EQ(locked.GetValue(), 1u);
}

// Three numbers tell the cases apart: 7 was set by hand in the first stream and must survive, 4 is
// the layout and so the default computed by the metadata, and 2 is the channel count a stream
// falls back to without that metadata. New streams must show 4.
TEST(ConfigurationListParameter, GrowthResetsOnlyTheNewItemsToTheirEffectiveDefaults)
{
    auto tree = MakeListTree(1, 1);
    // The channel count of every stream defaults to the multiviewer layout.
    AddMetadata<IntegerValueMetadata>(*tree, "/channels/outs/{l}/audio/streams/{n}/channelcount",
                                      {{"/multiviewers/layout", "layout"}}, [](const InvolvedParameters& involved) {
                                          const int layout = involved.GetDependorParameter("layout").AsInteger().GetValue();
                                          return IntegerValueMetadata{layout, 1, 16, 1};
                                      });
    auto& streams = At<ListParameterNode>(*tree, "/channels/outs/1/audio/streams");
    auto& first = At<IntegerParameterNode>(*tree, "/channels/outs/1/audio/streams/1/channelcount");
    ASSERT_TRUE(first.SetValue(7).IsValid());

    ASSERT_TRUE(streams.SetValue(3u).IsValid());
    EXPECT_EQ(first.GetValue(), 7);
    for (const char* uri : {"/channels/outs/1/audio/streams/2/channelcount", "/channels/outs/1/audio/streams/3/channelcount"})
        EXPECT_EQ(At<IntegerParameterNode>(*tree, uri).GetValue(), 4) << uri;
}

// A growth resets its new items' parameters taking each by its node, where
// it once looked each one up by its URI in the list's reset order
// (GrowLookingEachUp): the same results and trees after each growth of a
// table, with resets inside the
// items ordering them, unions whose default comes from metadata (their reset
// makes another alternative: the former one's parameters, later in the
// order, are gone) and nested lists an observer set away from their default
// (their reset removes or adds items).
TEST(ConfigurationListParameter, GrowthResetsItsNewItemsAsLookingEachUp)
{
    // Each call builds a fresh tree with the same dependencies, so two trees made for the same
    // layout start equal and can be grown in different ways.
    auto make = [](int layout) {
        auto tree = MakeListTree(1, 2);
        CountsFollowTheLayout(*tree);
        // Name and port inside an output both hang on its first stream, by its codec and its
        // channel count. This ties the reset order of one part of a new item to another part of
        // it.
        const Aliases firstCount{{"/channels/outs/{l}/audio/streams/1/channelcount", "count"}};
        AddReset(*tree, "/channels/outs/{l}/name", {{"/channels/outs/{l}/audio/streams/1/codec", "codec"}},
                 ResetDependency::Always);
        AddReset(*tree, "/channels/outs/{l}/video/sdi/port", firstCount, ResetDependency::Always);
        AddMetadata<IntegerValueMetadata>(*tree, "/channels/outs/{l}/video/sdi/port", firstCount,
                                          [](const InvolvedParameters& involved) {
                                              const int count =
                                                  involved.GetDependorParameter("count").AsInteger().GetValue();
                                              // The cap keeps the default within the port's own
                                              // range of 1 to 4 when the channel count is larger,
                                              // such as 9 with layout 9.
                                              return IntegerValueMetadata{std::min(count, 4), 1, 4, 1};
                                          });
        const Aliases layoutAlias{{"/multiviewers/layout", "layout"}};
        AddMetadata<UnionValueMetadata>(*tree, "/channels/outs/{l}/video", layoutAlias,
                                        [](const InvolvedParameters& involved) {
                                            // The layout picks the alternative: 4 keeps "sdi",
                                            // while 7 and 9 make "ip" the default, so resetting a
                                            // new output's union then replaces the parameters
                                            // below it.
                                            const bool ip = involved.GetDependorParameter("layout").AsInteger().GetValue() > 4;
                                            return UnionValueMetadata({"sdi", "ip"}, {ip ? "ip" : "sdi"});
                                        });
        At<IntegerParameterNode>(*tree, "/multiviewers/layout").ForceValue(layout, false);
        // Every new output's stream list away from its default, as an observer might set it.
        At<ListParameterNode>(*tree, "/channels/outs").SetOnNodeAddedCallBack([](std::vector<Node*> added) {
            for (Node* output : added)
                if (auto* streams = dynamic_cast<ListParameterNode*>(output->GetChild(SubURI(URI("audio/streams")))))
                    (void)streams->ForceValue(std::stoi(output->GetName().ToString()) % 2 != 0 ? 3 : 1, false);
        });
        return tree;
    };
    struct Case {
        int layout;
        std::vector<unsigned int> counts;
    };
    // The counts of a row are applied one after the other to the same pair of trees, which start
    // with one output. So {1} changes nothing, {2, 1, 4} grows, shrinks and grows again, and {0,
    // 5} rebuilds the list from empty.
    const Case cases[] = {
        {4, {3}}, {9, {3}}, {9, {6}}, {4, {2, 1, 4}}, {9, {2, 1, 4}}, {9, {1}}, {9, {0, 5}}, {7, {4, 6}},
    };
    for (const Case& c : cases) {
        auto byNode = make(c.layout);
        auto byURI = make(c.layout);
        for (unsigned int count : c.counts) {
            const std::string label = "layout " + std::to_string(c.layout) + ", count " + std::to_string(count);
            const SetValueResult got = At<ListParameterNode>(*byNode, "/channels/outs").SetValue(count);
            const SetValueResult expected = GrowLookingEachUp(At<ListParameterNode>(*byURI, "/channels/outs"), count);
            // Comparing after each step, and not just at the end of a row, shows the first count
            // at which the two ways part.
            EXPECT_EQ(got.IsValid(), expected.IsValid()) << label;
            EXPECT_EQ(Texts(got.GetImpactedParameters()), Texts(expected.GetImpactedParameters())) << label;
            EXPECT_TRUE(byNode->AreChildrenEqual(byURI.get())) << label;
        }
    }
    // The table reaches both reshaping resets: a union made another
    // alternative, a nested list shrunk back to its default.
    auto grown = make(9);
    ASSERT_TRUE(At<ListParameterNode>(*grown, "/channels/outs").SetValue(3u).IsValid());
    // Layout 9 is above 4, so the union ends as "ip". Output 3 is odd, so the observer gave it 3
    // streams and the reset brought it back to 2.
    EXPECT_EQ(At<UnionParameterNode>(*grown, "/channels/outs/3/video").GetValue(), std::vector<std::string>{"ip"});
    EXPECT_EQ(At<ListParameterNode>(*grown, "/channels/outs/3/audio/streams").GetValue(), 2u);
    EXPECT_EQ(At<IntegerParameterNode>(*grown, "/channels/outs/3/audio/streams/2/channelcount").GetValue(), 9);
}

TEST(ConfigurationListParameter, ForcedCountsOutsideTheStaticBoundsAreRefused)
{
    Rooted tree(Streams(2, 1, 4));
    // A stored document holding a huge or negative count must not build
    // millions of items nor wrap around.
    for (int64_t count : {int64_t{7}, int64_t{4000000000}, int64_t{-1}}) {
        SetValueResult result = tree.list->ForceValue(count, false);
        EXPECT_FALSE(result.IsValid()) << count;
        EXPECT_EQ(result.ErrorMessage(), "Count (" + std::to_string(count) + ") is out of range [1;4]");
        EXPECT_EQ(result.GetValidationResults().HighestPriorityValidationResult().GetParameters(),
                  std::vector<URI>{URI("/r/streams")});
        EXPECT_EQ(tree.list->GetValue(), 2u);
        EXPECT_EQ(tree.list->ChildCount(), 2u);
    }

    // Within the static maximum the forced road takes any count, below the
    // minimum too; validation then reports it.
    EXPECT_TRUE(tree.list->ForceValue(4, false).IsValid());
    EXPECT_EQ(tree.list->ChildCount(), 4u);
    EXPECT_TRUE(tree.added.empty()) << "forced additions are silent";
    // Zero is below the minimum of 1, yet it is stored and empties the list. From here the current
    // count is invalid.
    EXPECT_TRUE(tree.list->ForceValue(0, false).IsValid());
    EXPECT_EQ(tree.list->Validate().HighestPriorityValidationResult().GetMessage(), "Count (0) is out of range [1;4]");
    // The argument is judged and not the stored count: 3 is valid although the list holds 0 at
    // this point.
    EXPECT_EQ(tree.list->ValidateValue(3u).IsValid(), true);
    ASSERT_EQ(tree.removed.size(), 1u) << "forced removals are reported like any other";
    EXPECT_EQ(tree.removed[0].size(), 4u);
}

// Two defaults exist side by side. The metadata computes 4 from the layout, and ResetValue goes
// there. ForceResetValue returns to 2, the count the list was built with, without asking the
// metadata.
TEST(ConfigurationListParameter, ForcedResetUsesTheStoredDefaultAndResetTheEffectiveOne)
{
    auto tree = MakeListTree(1, 2);
    AddMetadata<ListValueMetadata>(*tree, "/channels/outs/{l}/audio/streams", {{"/multiviewers/layout", "layout"}},
                                   [](const InvolvedParameters& involved) {
                                       const auto layout = static_cast<uint32_t>(
                                           involved.GetDependorParameter("layout").AsInteger().GetValue());
                                       return ListValueMetadata{layout, 0, 8};
                                   });
    auto& streams = At<ListParameterNode>(*tree, "/channels/outs/1/audio/streams");
    EXPECT_EQ(streams.GetMetadata().GetValueMetadata().defaultCount, 4u);
    ASSERT_TRUE(streams.ResetValue().IsValid());
    EXPECT_EQ(streams.GetValue(), 4u);
    streams.ForceResetValue(false);
    EXPECT_EQ(streams.GetValue(), 2u);
}

TEST(ConfigurationListParameter, ComparisonCopyAndClone)
{
    int built = 0;
    // The counter is captured by reference, so copies of this template, the one inside a clone
    // included, all count into the same variable.
    auto counting = [&built](NodeBuilder& item) {
        ++built;
        ComposeStream(item);
    };
    ListParameterNode a(URI::NodeID("a"), 2, 0, 4, counting);
    ListParameterNode b(URI::NodeID("b"), 2, 0, 4, counting);
    At<IntegerParameterNode>(a, "/1/channelcount").ForceValue(9, false);
    EXPECT_TRUE(a.IsParameterValueEqual(&b)) << "only the counts are compared";
    BooleanParameterNode flag(URI::NodeID("f"), true);
    EXPECT_FALSE(a.IsParameterValueEqual(&flag));
    // Copying from a parameter of another type leaves the count alone and doesn't throw.
    a.CopyParameterValue(&flag);
    EXPECT_EQ(a.GetValue(), 2u);

    ListParameterNode c(URI::NodeID("c"), 3, 0, 4, counting);
    b.CopyParameterValue(&c);
    EXPECT_EQ(b.GetValue(), 3u);

    // Building the three lists above already ran the template, so the counter has to start again
    // before the clone is made.
    built = 0;
    std::unique_ptr<Node> copy = a.clone(nullptr);
    EXPECT_EQ(built, 0) << "a clone copies the items";
    auto& cloned = dynamic_cast<ListParameterNode&>(*copy);
    EXPECT_EQ(cloned.GetValue(), 2u);
    EXPECT_EQ(At<IntegerParameterNode>(cloned, "/1/channelcount").GetValue(), 9);
    ASSERT_TRUE(cloned.SetValue(3u).IsValid());
    // Going from 2 to 3 runs the template once, for the third item. The copied items, with the 9
    // set in the first, are not rebuilt.
    EXPECT_EQ(built, 1) << "the clone keeps the template";
    EXPECT_EQ(a.GetValue(), 2u);
}

TEST(ConfigurationListParameter, RulesAndNestedInstances)
{
    auto tree = MakeListTree(2, 1);
    AddRule<unsigned int>(*tree, "/channels/outs/{l}/audio/streams", {{"/multiviewers/layout", "layout"}},
                          [](const InvolvedParameters& involved, const unsigned int& count) {
                              // The limit is read from the layout at each validation. With layout
                              // 4, the single stream passes and the 5 asked about below fails,
                              // although 5 is never stored.
                              const int layout = involved.GetDependorParameter("layout").AsInteger().GetValue();
                              return count > static_cast<unsigned int>(layout) ? ValidationResult("Too many streams")
                                                                               : ValidationResult();
                          },
                          3);
    auto& streams = At<ListParameterNode>(*tree, "/channels/outs/2/audio/streams");
    EXPECT_TRUE(streams.Validate().IsValid());
    EXPECT_EQ(streams.ValidateValue(5u).HighestPriorityValidationResult().GetMessage(), "Too many streams");

    // A reset dependency over every stream of every output reaches the
    // streams that a growth of the outer list adds.
    AddReset(*tree, "/channels/outs/{l}/audio/streams/{n}/channelcount", {{"/multiviewers/enabled", "on"}},
             ResetDependency::Always);
    // The third output is created after the dependency was added, so this checks that the {l} and
    // {n} patterns also cover items made later.
    auto& outs = At<ListParameterNode>(*tree, "/channels/outs");
    ASSERT_TRUE(outs.SetValue(3u).IsValid());
    auto& added = At<IntegerParameterNode>(*tree, "/channels/outs/3/audio/streams/1/channelcount");
    ASSERT_TRUE(added.SetValue(9).IsValid());
    SetValueResult result = At<BooleanParameterNode>(*tree, "/multiviewers/enabled").SetValue(true);
    EXPECT_EQ(added.GetValue(), 2);
    // Outputs 1 and 2 are listed although this case never changed their channel counts, so the
    // result tells what was reset and not just what got a new value.
    EXPECT_EQ(Texts(result.GetImpactedParameters()),
              (std::vector<std::string>{"/cfg/channels/outs/1/audio/streams/1/channelcount",
                                        "/cfg/channels/outs/2/audio/streams/1/channelcount",
                                        "/cfg/channels/outs/3/audio/streams/1/channelcount"}));
}

// A forced count of 3 instead of 1 still passes as default, because the test looks at the items'
// own values. One flag changed inside stream 3 is enough to fail it.
TEST(ConfigurationListParameter, DefaultTestIgnoresTheCount)
{
    auto tree = MakeListTree(1, 1);
    auto& streams = At<ListParameterNode>(*tree, "/channels/outs/1/audio/streams");
    streams.ForceValue(3, false);
    EXPECT_TRUE(streams.IsDefaultValue());
    At<BooleanParameterNode>(streams, "/3/enabled").ForceValue(false, false);
    EXPECT_FALSE(streams.IsDefaultValue());
}

}  // namespace ListParameterTestsCases
}  // namespace
