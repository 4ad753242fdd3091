/*
 * Checks how a change to one parameter of a configuration tree reaches the parameters that depend
 * on it. Dependencies are declared with URI templates such as {l} and {n}, are held by a node
 * above all the parameters they involve, and are expanded into one instance per matching branch.
 * SetValue on a parameter finds the instances it feeds, applies resets, and returns the affected
 * parameters as a sorted list without repeats. The tests also cover what must happen to these
 * instances when nodes are added, when the tree is cloned and when it is rebuilt.
 */
#include <gtest/gtest.h>

#include "ConfigurationFixture.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NodeDependenciesTestsCases {

using namespace Fixture;

TEST(ConfigurationImpactedParameters, SortedMergeWithoutDuplicates)
{
    auto tree = MakeTree(1, 1);
    auto* a = &At<ParameterNode>(*tree, "/channels/outs/1/name");
    auto* b = &At<ParameterNode>(*tree, "/liveip/transport");
    auto* c = &At<ParameterNode>(*tree, "/multiviewers/layout");
    ImpactedParameters left;
    // Both lists are filled out of order and share c, so the merge has to sort by URI and drop the
    // repeat: {c, a} with {c, b} becomes a, b, c.
    left.Add(c);
    left.Add(a);
    ImpactedParameters right;
    right.Add(c);
    right.Add(b);
    left.Merge(std::move(right));
    EXPECT_EQ(Texts(left), (std::vector<std::string>{"/cfg/channels/outs/1/name", "/cfg/liveip/transport",
                                                     "/cfg/multiviewers/layout"}));
    ImpactedParameters added;
    added.Add(a);
    added.Add(c);
    added.Add(b);
    // A null pointer is ignored: after this line and one more b the size is 4, from a, c, b and b.
    added.Add(nullptr);
    EXPECT_EQ(Texts(added), Texts(left));
    added.Add(b);
    EXPECT_EQ(added.Size(), 4u) << "Add keeps duplicates";
    added.RemoveDuplicates();
    EXPECT_EQ(added.Size(), 3u);
    // GetParameter refers to the Parameter base, so a is converted to that type before the
    // addresses are compared.
    EXPECT_EQ(&added.begin()->GetParameter(), static_cast<const Parameter*>(a));
    const ImpactedParameters copy(added);
    ImpactedParameters target;
    // Merging from a const list goes through the copying form, unlike the moved merge above, and
    // must also work on an empty target.
    target.Merge(copy);
    EXPECT_EQ(target.Size(), 3u);
}

TEST(ConfigurationSetValueResult, Forms)
{
    SetValueResult accepted{ImpactedParameters()};
    EXPECT_TRUE(accepted);
    EXPECT_EQ(accepted.ErrorMessage(), "");
    SetValueResult refused{ValidationResult("refused")};
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.ErrorMessage(), "refused");
    // The smaller number is the more important one: priority 1 wins over 4 although it was added
    // later, so its message becomes the error text.
    ValidationResults results(PrioritizedValidationResult(ValidationResult("late"), 4));
    results.Add(PrioritizedValidationResult(ValidationResult("early"), 1));
    SetValueResult fromSet{std::move(results)};
    EXPECT_EQ(fromSet.ErrorMessage(), "early");
}

TEST(ConfigurationNodeDependencies, NothingDependsOnTheChangedParameter)
{
    auto tree = MakeTree(1, 1);
    // The only dependency listens to /liveip/transport, so changing /multiviewers/enabled must
    // succeed and report nothing.
    AddReset(*tree, "/multiviewers/layout", {{"/liveip/transport", "t"}}, ResetDependency::Always);
    SetValueResult result = At<BooleanParameterNode>(*tree, "/multiviewers/enabled").SetValue(true);
    EXPECT_TRUE(result);
    EXPECT_TRUE(result.GetImpactedParameters().Empty());
    EXPECT_EQ(result.ErrorMessage(), "");
}

TEST(ConfigurationNodeDependencies, OneDependentReportedOnceAcrossAncestors)
{
    auto tree = MakeTree(1, 1);
    // Metadata anchored at /multiviewers, visibility at the root.
    AddMetadata<IntegerValueMetadata>(*tree, "/multiviewers/layout", {{"/multiviewers/enabled", "e"}},
                                      [](const InvolvedParameters&) { return IntegerValueMetadata{4, 1, 16, 1}; });
    Node* visibilityAnchor =
        AddVisibility(*tree, {{"/multiviewers/layout", "layout"}},
                      {{"/multiviewers/enabled", "e"}, {"/liveip/transport", "t"}},
                      [](const InvolvedParameters&) { return Visibility(true); });
    // The anchor is the closest node above all the parameters involved. Transport lies under
    // /liveip and the other two under /multiviewers, which leaves only the root.
    EXPECT_EQ(visibilityAnchor, tree.get());
    // This parameter feeds both dependencies, one found at /multiviewers and one at the root, and
    // both name layout as dependent. The result must list it once.
    SetValueResult result = At<BooleanParameterNode>(*tree, "/multiviewers/enabled").SetValue(true);
    EXPECT_EQ(Texts(result.GetImpactedParameters()), std::vector<std::string>{"/cfg/multiviewers/layout"});
}

TEST(ConfigurationNodeDependencies, NewInstancesAreFoundAfterAnAdd)
{
    auto tree = MakeTree(1, 1);
    AddReset(*tree, "/channels/outs/{l}/audio/streams/{n}/startaudiotrack",
             {{"/channels/outs/{l}/audio/streams/{n}/channelcount", "count"}}, ResetDependency::Always);
    // Passing true notifies the tree of the new output, and that is what creates dependency
    // instances for its streams. With false they would be missing until a rebuild, as the last
    // test shows.
    At<Node>(*tree, "/channels/outs").AddChild(MakeOutput("2", 2), true);
    auto& start = At<IntegerParameterNode>(*tree, "/channels/outs/2/audio/streams/2/startaudiotrack");
    // Any value other than the default 1 would do; it makes the reset visible when channelcount
    // changes.
    start.SetValue(9);
    SetValueResult result =
        At<IntegerParameterNode>(*tree, "/channels/outs/2/audio/streams/2/channelcount").SetValue(4);
    EXPECT_EQ(Texts(result.GetImpactedParameters()),
              std::vector<std::string>{"/cfg/channels/outs/2/audio/streams/2/startaudiotrack"});
    EXPECT_EQ(start.GetValue(), 1);
}

TEST(ConfigurationNodeDependencies, MultipleDependentsInAReportedInstanceThrow)
{
    auto tree = MakeTree(1, 1);
    using Map = std::map<TemplatedURI, std::string>;
    // The first list of maps names the dependents and the second the parameters they depend on.
    // Both dependents sit in one map, so they belong to the same instance, which the report of
    // impacted parameters does not support.
    tree->GetDependencies().AddDependency(std::make_unique<MetadataDependency<Visibility>>(
        TopologicalDependencies(tree.get(),
                                {Map{{TemplatedURI("/multiviewers/layout"), "a"},
                                     {TemplatedURI("/channels/outs/1/name"), "b"}}},
                                {Map{{TemplatedURI("/liveip/transport"), "t"}}}, nullptr),
        [](const InvolvedParameters&) { return Visibility(true); }));
    // The dependency can be added without an error; the exception comes only when a change to
    // transport makes the tree collect the impacted parameters.
    EXPECT_EQ(ErrorOf([&] { At<EnumerationParameterNode>(*tree, "/liveip/transport").SetValue("rtp"); }),
              "Available only with only one dependent parameter");
}

TEST(ConfigurationNodeDependencies, CopyKeepsEveryDependencyWorking)
{
    auto tree = MakeTree(2, 1);
    AddReset(*tree, "/channels/outs/{l}/audio/streams/{n}/startaudiotrack",
             {{"/channels/outs/{l}/audio/streams/{n}/channelcount", "count"}}, ResetDependency::WhenInvalid);
    AddMetadata<IntegerValueMetadata>(*tree, "/channels/outs/{l}/audio/streams/{n}/startaudiotrack",
                                      {{"/channels/outs/{l}/audio/streams/{n}/channelcount", "count"}},
                                      [](const InvolvedParameters& involved) {
                                          const int count = involved.GetDependorParameter("count").AsInteger().GetValue();
                                          // The upper limit follows the channel count of the same
                                          // stream: the default count 2 gives 64 - 2 = 62.
                                          return IntegerValueMetadata{1, 1, 64 - count, 1};
                                      });
    AddRule<std::string>(*tree, "/channels/outs/{l}/name", {},
                         [](const InvolvedParameters& involved, const std::string& value) {
                             // The text matched by {l} is the name of the output, so output 2
                             // accepts only "out2". The default name "out" fails for every output.
                             return value == "out" + involved.GetInstantiatedTemplatedNode("l")
                                        ? ValidationResult()
                                        : ValidationResult("name must follow the output");
                         },
                         2);
    AddInterRule(*tree, {{"/multiviewers/layout", "layout"}}, {{"/multiviewers/enabled", "enabled"}},
                 [](const InvolvedParameters& involved) {
                     return involved.GetDependorParameter("enabled").AsBoolean().GetValue()
                                ? ValidationResult()
                                : ValidationResult("multiviewer off");
                 },
                 5);
    AddVisibility(*tree, {{"/multiviewers/layout", "layout"}}, {{"/multiviewers/enabled", "enabled"}},
                  [](const InvolvedParameters& involved) {
                      return Visibility(involved.GetDependorParameter("enabled").AsBoolean().GetValue());
                  });

    std::unique_ptr<Node> copy = tree->clone(nullptr);
    tree.reset(); // the copy must not lean on the source

    const NodeDependencies& outs = At<Node>(*copy, "/channels/outs").GetDependencies();
    ASSERT_EQ(outs.GetResetDependencies().size(), 1u);
    EXPECT_EQ(outs.GetResetDependencies().front()->GetType(), ResetDependency::WhenInvalid);
    // The copied dependency must point to the anchor inside the copy. The source tree is already
    // destroyed here, so a kept pointer to it would dangle.
    EXPECT_EQ(outs.GetResetDependencies().front()->GetTopologicalDependencies().Root(), &At<Node>(*copy, "/channels/outs"));

    // Metadata functions survive the copy.
    auto& start = At<IntegerParameterNode>(*copy, "/channels/outs/2/audio/streams/1/startaudiotrack");
    // 64 - 2 = 62, worked out by the copied function from the copy's own channelcount.
    EXPECT_EQ(start.GetMetadata().GetValueMetadata().maximum, 62);
    // Parameter rules survive with their priority.
    auto& name = At<StringParameterNode>(*copy, "/channels/outs/2/name");
    ValidationResults nameResults = name.Validate();
    ASSERT_FALSE(nameResults);
    EXPECT_EQ(nameResults.HighestPriorityValidationResult().GetMessage(), "name must follow the output");
    EXPECT_EQ(nameResults.HighestPriorityValidationResult().GetPriority(), 2);
    EXPECT_TRUE(name.SetValue("out2"));
    // Inter-parameter rules and visibility survive.
    ValidationResults inter = copy->ValidateInterParameterRules();
    ASSERT_FALSE(inter);
    EXPECT_EQ(inter.HighestPriorityValidationResult().GetPriority(), 5);
    EXPECT_FALSE(At<IntegerParameterNode>(*copy, "/multiviewers/layout").GetMetadata().IsVisible());
    // Reset dependencies act on the copy's nodes.
    ASSERT_TRUE(start.SetValue(60));
    ASSERT_TRUE(At<IntegerParameterNode>(*copy, "/channels/outs/2/audio/streams/1/channelcount").SetValue(3));
    EXPECT_EQ(start.GetValue(), 60) << "60 still fits [1;61]";
    // With WhenInvalid the reset happens only now: the maximum drops to 64 - 10 = 54, so 60 goes
    // back to the default 1 and startaudiotrack is reported as impacted.
    SetValueResult result = At<IntegerParameterNode>(*copy, "/channels/outs/2/audio/streams/1/channelcount").SetValue(10);
    EXPECT_EQ(start.GetValue(), 1) << "60 no longer fits [1;54]";
    EXPECT_EQ(Texts(result.GetImpactedParameters()),
              std::vector<std::string>{"/cfg/channels/outs/2/audio/streams/1/startaudiotrack"});
}

TEST(ConfigurationNodeDependencies, RebuildAndValidityUpdates)
{
    auto tree = MakeTree(1, 1);
    // Name lies under /channels and transport under /liveip, so the anchor is the root, with one
    // instance for the single output.
    Node* anchor = AddReset(*tree, "/channels/outs/{l}/name", {{"/liveip/transport", "t"}}, ResetDependency::Always);
    EXPECT_EQ(anchor, tree.get());
    EXPECT_EQ(tree->GetDependencies().GetTopologicalDependencies().size(), 1u);
    // Added without notification: only a rebuild finds the new output.
    At<Node>(*tree, "/channels/outs").AddChild(MakeOutput("2", 0), false);
    EXPECT_EQ(tree->GetDependencies().GetTopologicalDependencies().size(), 1u);
    tree->ReBuildDependenciesAndValidations();
    // One instance for each output, as {l} now matches 1 and 2. The new output has no streams,
    // which does not matter because the template needs only its name.
    EXPECT_EQ(tree->GetDependencies().GetTopologicalDependencies().size(), 2u);
    // Validity is refreshed in a separate step after the rebuild, and both instances must then be
    // valid.
    tree->UpdateDependenciesAndValidationsValidity();
    for (const TopologicalDependency* instance : tree->GetDependencies().GetTopologicalDependencies())
        EXPECT_TRUE(instance->IsValid());
}

}  // namespace NodeDependenciesTestsCases
}  // namespace
