/*
 * Exercises a parameter whose value is a list of selected alternatives and whose children are the
 * subtrees built for them. Most cases start from a small tree whose callbacks log added and
 * removed nodes, change the selection, then compare the value, the children and the log. The value
 * and the children have to stay in step through refused, repeated, forced and failing selections.
 * Selection goes either through a validating call that returns a result or through a forced one,
 * and the cases set out where the two differ.
 */
#include <gtest/gtest.h>

#include "ListFixture.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace UnionParameterTestsCases {

using namespace Fixture;

namespace {

using Names = std::vector<std::string>;

// Keeps the order in which the node lists its children. That can differ from the order of the
// selected value, so tests compare the two separately.
Names ChildNames(const Node& node)
{
    Names names;
    for (const URI::NodeID& name : node.ChildrenName())
        names.push_back(name.ToString());
    return names;
}

// /cfg/channels/outs/1/video with the reports of the root recorded in order.
struct Video {
    // Must stay declared before the reference below: members are initialised in declaration order,
    // and the reference is looked up inside this tree.
    std::unique_ptr<Node> tree = MakeListTree(1, 1);
    UnionParameterNode& video = At<UnionParameterNode>(*tree, "/channels/outs/1/video");
    std::vector<std::string> reports;

    Video()
    {
        // The callbacks are installed after the tree is built, so the initial "sdi" child is not
        // in the log. They capture this, so a Video has to stay where it was constructed; the
        // tests keep it as a local variable.
        tree->SetOnNodeAddedCallBack([this](std::vector<Node*> nodes) {
            for (Node* node : nodes)
                reports.push_back("added " + node->AbsoluteURI().ToString());
        });
        tree->SetOnNodeRemovedCallBack([this](const std::vector<std::shared_ptr<Node>>& nodes) {
            for (const auto& node : nodes)
                reports.push_back("removed " + node->AbsoluteURI().ToString());
        });
    }
    // Looks the port up again on each call rather than keeping a reference, because a change of
    // selection removes and rebuilds the alternatives' subtrees.
    IntegerParameterNode& Port(const char* alternative)
    {
        return At<IntegerParameterNode>(video, std::string("/") + alternative + "/port");
    }
};

} // namespace

TEST(ConfigurationUnionParameter, ConstructionBuildsTheDefaultAlternatives)
{
    Video v;
    EXPECT_EQ(v.video.GetValue(), Names{"sdi"});
    EXPECT_EQ(ChildNames(v.video), Names{"sdi"});
    EXPECT_EQ(v.Port("sdi").GetValue(), 1);
    const UnionValueMetadata metadata = v.video.GetMetadata().GetValueMetadata();
    EXPECT_EQ(metadata.GetValues(), (Names{"ip", "sdi"})) << "in the sorted order of the alternatives";
    EXPECT_EQ(metadata.GetDefaultValues(), Names{"sdi"});
    EXPECT_TRUE(v.video.IsUnion());
    // "ip" is not selected and so is not among the children listed above, yet it counts as
    // existing: the question covers the known alternatives, and "x" is not one of them.
    EXPECT_TRUE(v.video.DoesChildExist("ip"));
    EXPECT_FALSE(v.video.DoesChildExist("x"));

    EXPECT_EQ(ErrorOf([] { UnionParameterNode(URI::NodeID("u"), VideoAlternatives(), {"x"}); }),
              "Default value is not valid");
    EXPECT_EQ(ErrorOf([] { UnionValueMetadata({"a", "b"}, {"c"}); }), "Default value shall be a known value");
    EXPECT_EQ(ErrorOf([] { UnionValueMetadata({"a", "b", "a"}, {"a"}); }), "Values shall not contain duplicates");
    // Calling an empty std::function throws bad_function_call, so this also shows that the
    // constructor runs the builder of a default alternative at once.
    EXPECT_THROW(UnionParameterNode(URI::NodeID("u"), {{"a", nullptr}}, {"a"}), std::bad_function_call);
}

TEST(ConfigurationUnionParameter, SelectionRemovesFirstAddsThenResetsEverythingBelow)
{
    Video v;
    // Gives a parameter below the old selection a value of its own, so the switch to "ip" starts
    // from a changed subtree.
    ASSERT_TRUE(v.Port("sdi").SetValue(3).IsValid());
    SetValueResult result = v.video.SetValue({"ip"});
    ASSERT_TRUE(result.IsValid());
    EXPECT_EQ(v.reports, (Names{"removed /cfg/channels/outs/1/video/sdi", "added /cfg/channels/outs/1/video/ip"}));
    EXPECT_EQ(v.video.GetValue(), Names{"ip"});
    EXPECT_EQ(ChildNames(v.video), Names{"ip"});

    // Both selected: only "sdi" is built, and the parameters of "ip", which
    // stayed selected, are reset too.
    ASSERT_TRUE(v.Port("ip").SetValue(6000).IsValid());
    v.reports.clear();
    ASSERT_TRUE(v.video.SetValue({"ip", "sdi"}).IsValid());
    EXPECT_EQ(v.reports, Names{"added /cfg/channels/outs/1/video/sdi"});
    // The port was set to 6000 above. Selecting {"ip", "sdi"} puts it back to its default of 5000
    // although "ip" was never removed.
    EXPECT_EQ(v.Port("ip").GetValue(), 5000);

    // The same set in another order changes nothing, not even the order.
    v.reports.clear();
    SetValueResult same = v.video.SetValue({"sdi", "ip"});
    EXPECT_TRUE(same.IsValid());
    // An unchanged set is a valid request that impacts no parameter, so callers must not read an
    // empty impact list as a failure.
    EXPECT_TRUE(same.GetImpactedParameters().Empty());
    EXPECT_EQ(v.video.GetValue(), (Names{"ip", "sdi"}));
    EXPECT_TRUE(v.reports.empty());

    // An empty selection is allowed and leaves the node without children.
    ASSERT_TRUE(v.video.SetValue({}).IsValid());
    EXPECT_EQ(v.video.ChildCount(), 0u);
    EXPECT_TRUE(v.video.GetValue().empty());
}

TEST(ConfigurationUnionParameter, UnknownAndRepeatedNames)
{
    Video v;
    // One unknown name refuses the whole list: "ip" is known, but it is not selected either and
    // "sdi" stays.
    SetValueResult unknown = v.video.SetValue({"ip", "x"});
    EXPECT_EQ(unknown.ErrorMessage(), "The child name (x) is out of the accessible set name");
    EXPECT_EQ(v.video.GetValue(), Names{"sdi"});
    EXPECT_EQ(v.video.Validate({"x"}).HighestPriorityValidationResult().GetMessage(),
              UnionParameterNode::GetUnknownValueErrorMessage("x"));

    // The forced call gives no result to check here, so the value and the empty log are the
    // evidence that nothing was applied.
    v.video.ForceValue({"ip", "x"}, true);
    EXPECT_EQ(v.video.GetValue(), Names{"sdi"}) << "the forced road ignores a selection it cannot build";
    EXPECT_TRUE(v.reports.empty());

    // A repeated name builds one child and is stored once.
    ASSERT_TRUE(v.video.SetValue({"ip", "ip"}).IsValid());
    EXPECT_EQ(v.video.GetValue(), Names{"ip"});
    EXPECT_EQ(ChildNames(v.video), Names{"ip"});
    // The value keeps the order of first appearance, so {"sdi", "sdi", "ip"} becomes {"sdi",
    // "ip"}, while the children are listed in sorted order as "ip", "sdi".
    v.video.ForceValue({"sdi", "sdi", "ip"}, false);
    EXPECT_EQ(v.video.GetValue(), (Names{"sdi", "ip"}));
    EXPECT_EQ(ChildNames(v.video), (Names{"ip", "sdi"}));
}

TEST(ConfigurationUnionParameter, AThrowingBuilderLeavesTheValueInStepWithTheChildren)
{
    // "b" is a known alternative, so it passes the name check and fails later, while its subtree
    // is being built.
    std::map<std::string, NodeBuilder::ChildBuilder> alternatives{
        {"a", [](NodeBuilder& a) { a.CreateBooleanParameter("on", true); }},
        {"b", [](NodeBuilder&) { throw std::runtime_error("broken"); }},
        {"c", [](NodeBuilder& c) { c.CreateBooleanParameter("on", true); }}};
    UnionParameterNode selection(URI::NodeID("u"), std::move(alternatives), {"a"});
    // "c" is named before "b" on purpose: it is already built when "b" throws. Starting from
    // {"a"}, the selection ends as {"c"}, neither the old value nor the requested one, and the
    // exception reaches the caller.
    EXPECT_EQ(ErrorOf([&] { selection.SetValue({"c", "b"}); }), "broken");
    EXPECT_EQ(selection.GetValue(), Names{"c"});
    EXPECT_EQ(ChildNames(selection), Names{"c"});
}

TEST(ConfigurationUnionParameter, ForcedRoadComparisonDefaultsAndClone)
{
    Video v;
    v.video.ForceValue({"ip"}, false);
    EXPECT_EQ(v.video.GetValue(), Names{"ip"});
    EXPECT_EQ(v.reports, Names{"removed /cfg/channels/outs/1/video/sdi"})
        << "forced removals are reported, forced additions are not";
    EXPECT_FALSE(v.video.IsDefaultValue());
    v.video.ForceResetValue(false);
    EXPECT_TRUE(v.video.IsDefaultValue());

    UnionParameterNode ab(URI::NodeID("ab"), VideoAlternatives(), {"ip", "sdi"});
    UnionParameterNode ba(URI::NodeID("ba"), VideoAlternatives(), {"sdi", "ip"});
    // Equality looks at the set of names, not their order. Copying, checked below, does take over
    // the order of the source.
    EXPECT_TRUE(ab.IsParameterValueEqual(&ba));
    EXPECT_FALSE(ab.IsParameterValueEqual(&v.video));
    v.video.CopyParameterValue(&ba);
    EXPECT_EQ(v.video.GetValue(), (Names{"sdi", "ip"}));
    EXPECT_FALSE(v.video.IsDefaultValue());

    std::unique_ptr<Node> copy = ab.clone(nullptr);
    // A cast to a reference throws std::bad_cast if the clone has another type, so no null check
    // is needed.
    auto& cloned = dynamic_cast<UnionParameterNode&>(*copy);
    EXPECT_EQ(cloned.GetValue(), (Names{"ip", "sdi"}));
    // Dropping "ip" and selecting it again forces the clone to run that builder itself instead of
    // relying on children it was cloned with.
    ASSERT_TRUE(cloned.SetValue({"sdi"}).IsValid());
    ASSERT_TRUE(cloned.SetValue({"sdi", "ip"}).IsValid()) << "the clone keeps the builders";
    EXPECT_EQ(ab.GetValue(), (Names{"ip", "sdi"}));
}

TEST(ConfigurationUnionParameter, MetadataDependencyAndRules)
{
    Video v;
    AddMetadata<UnionValueMetadata>(*v.tree, "/channels/outs/{l}/video", {{"/liveip/transport", "transport"}},
                                    [](const InvolvedParameters& involved) {
                                        // The default follows another parameter: "udp" gives
                                        // "sdi", and other transports give "ip".
                                        const bool ip = involved.GetDependorParameter("transport").AsEnumeration().GetValue() != "udp";
                                        return UnionValueMetadata({"ip", "sdi"}, {ip ? "ip" : "sdi"});
                                    });
    At<EnumerationParameterNode>(*v.tree, "/liveip/transport").ForceValue("rtp", false);
    // Resetting after the transport became "rtp" has to pick "ip", the computed default, although
    // the node was constructed with "sdi".
    v.video.ForceResetValue(false);
    EXPECT_EQ(v.video.GetValue(), Names{"ip"});
    EXPECT_TRUE(v.video.IsDefaultValue()) << "default against the effective metadata";

    AddRule<std::vector<std::string>>(*v.tree, "/channels/outs/{l}/video", {},
                                      [](const InvolvedParameters&, const std::vector<std::string>& names) {
                                          return names.size() > 1 ? ValidationResult("One video at a time")
                                                                  : ValidationResult();
                                      },
                                      1);
    // The current value is the single name "ip", so the rule passes. The next check tries a
    // two-name candidate, which the rule refuses.
    EXPECT_TRUE(v.video.Validate().IsValid());
    EXPECT_EQ(v.video.ValidateValue({"ip", "sdi"}).HighestPriorityValidationResult().GetMessage(),
              "One video at a time");
}

}  // namespace UnionParameterTestsCases
}  // namespace
