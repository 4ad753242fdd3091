/*
 * Checks a tree of typed parameters held by a Configuration: access by URI, validation, resets,
 * observers, proxies, navigation, copying and comparison. A case typically builds its tree, adds
 * rules or dependencies to it, hands it over to a Configuration and then changes values through
 * the proxies that the typed getters return. Cases share no state, but the steps inside one build
 * on the values left by the steps before, so their order matters. Lookups take URIs without the
 * root's name, such as /channels/outs, whereas observers and proxies report absolute ones, such as
 * /cfg/channels/outs.
 */
#include <gtest/gtest.h>

#include "ListFixture.hpp"
#include "Qrv/Configuration/ConfigurationComparator.hpp"
#include "Qrv/Configuration/NodeClassificator.hpp"
#include "Qrv/Configuration/Permission.hpp"
#include "Qrv/Configuration/ResetDependencyLoopDetector.hpp"
#include "Qrv/Configuration/TreeComponent.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConfigurationTestsCases {

using namespace Fixture;

namespace {

// Builds a fresh tree on each call and gives it to the returned object, so two results can be
// changed and compared without sharing nodes.
Configuration Channels(unsigned int outputs = 2, unsigned int streams = 2)
{
    return Configuration(MakeListTree(outputs, streams));
}

// Renders differences as text, for example "Modified /channels/outs", and keeps the container's
// order, so a comparison with the result also checks that order.
std::vector<std::string> Entries(const Differences& differences)
{
    // Indexed by the numeric value of the nature, so the words must stay in the order of the
    // enumerators Added, Removed and Modified. A new nature needs its word here, or the index runs
    // past the array.
    static const char* const natures[] = {"Added", "Removed", "Modified"};
    std::vector<std::string> entries;
    for (const Difference& difference : differences)
        entries.push_back(std::string(natures[difference.GetNature()]) + " " + difference.GetURI().ToString());
    return entries;
}

} // namespace

TEST(ConfigurationConfiguration, TypedAccessAndKinds)
{
    Configuration configuration = Channels();
    EXPECT_EQ(configuration.Name(), "cfg");
    // A failed lookup doesn't throw: the returned proxy carries the error, and the message tells a
    // path that leads nowhere from a parameter of another kind. Reading GetError with a dot asks
    // the proxy itself, while the arrow goes on to the parameter.
    EXPECT_EQ(configuration.GetIntegerParameter(URI("/a/b")).GetError(), "Invalid parameter uri /a/b");
    EXPECT_EQ(configuration.GetIntegerParameter(URI("/multiviewers/enabled")).GetError(),
              "Invalid parameter type /multiviewers/enabled");
    EXPECT_EQ(configuration.GetIntegerParameter(URI("/multiviewers/layout"))->GetValue(), 4);
    EXPECT_EQ(configuration.GetListParameter(URI("/channels/outs"))->GetValue(), 2u);
    EXPECT_EQ(configuration.GetUnionParameter(URI("/channels/outs/1/video"))->GetValue(),
              std::vector<std::string>{"sdi"});

    // Pairs a URI with the number expected for its kind. Zero covers two situations, a node
    // without a parameter (/channels) and a path that doesn't exist (/no/such), so Exists is
    // needed to tell them apart.
    const std::vector<std::pair<const char*, int>> kinds{
        {"/multiviewers/layout", 1}, {"/multiviewers/enabled", 2}, {"/channels/outs/1/name", 3},
        {"/channels/outs", 4},       {"/liveip/transport", 5},     {"/channels/outs/2/video", 6},
        {"/channels", 0},            {"/no/such", 0}};
    for (const auto& [uri, kind] : kinds)
        EXPECT_EQ(configuration.GetParameterType(URI(uri)), kind) << uri;
    // The empty URI names the root.
    EXPECT_TRUE(configuration.Exists(URI()));
    EXPECT_FALSE(configuration.Exists(URI("/nothing")));

    // A const Configuration still hands out proxies that can change values: constness stops at the
    // object and doesn't reach its parameters.
    const Configuration& constant = configuration;
    ASSERT_TRUE(constant.GetIntegerParameter(URI("/multiviewers/layout"))->SetValue(5).IsValid());
    EXPECT_EQ(configuration.GetIntegerParameter(URI("/multiviewers/layout"))->GetValue(), 5);

    // The first entry is the list and not /cfg or /cfg/channels, because nodes that hold no
    // parameter are left out.
    EXPECT_EQ(configuration.ParamaterURIs().front(), URI("/cfg/channels/outs"));
}

TEST(ConfigurationConfiguration, EditabilityAndValidValues)
{
    auto tree = MakeListTree(1, 1);
    // The strings "layout" and "on" are the names under which the callback finds the involved
    // parameters. The layout is visible only while the boolean is true, and the boolean starts as
    // false, so the layout starts hidden.
    AddVisibility(*tree, {{"/multiviewers/layout", "layout"}}, {{"/multiviewers/enabled", "on"}},
                  [](const InvolvedParameters& involved) {
                      return Visibility(involved.GetDependorParameter("on").AsBoolean().GetValue());
                  });
    AddRule<std::string>(*tree, "/liveip/transport", {}, [](const InvolvedParameters&, const std::string& value) {
        return value == "rtp" ? ValidationResult("rtp is not licensed") : ValidationResult();
    }, 0);
    Configuration configuration(std::move(tree));
    // A hidden parameter counts as not editable, even though nothing else forbids changing it. The
    // boolean that hides it stays editable.
    EXPECT_FALSE(configuration.IsEditable(URI("/multiviewers/layout"))) << "editable but hidden";
    EXPECT_TRUE(configuration.IsEditable(URI("/multiviewers/enabled")));
    // A missing path and a node without a parameter both give false instead of an error.
    EXPECT_FALSE(configuration.IsEditable(URI("/missing")));
    EXPECT_FALSE(configuration.IsEditable(URI("/channels")));
    // The rule's verdict on a candidate value filters the list: rtp is rejected and drops out,
    // while the other two keep their order. A parameter that isn't an enumeration gives an empty
    // list.
    EXPECT_EQ(configuration.GetEnumerationParameterValidValues(URI("/liveip/transport")),
              (std::vector<std::string>{"udp", "srt"}));
    EXPECT_TRUE(configuration.GetEnumerationParameterValidValues(URI("/channels/outs/1/name")).empty());
}

// Two stages of validation are told apart here: a rule on one parameter's value, and a rule across
// parameters that is held back while a parameter is invalid by itself.
TEST(ConfigurationConfiguration, InterParameterRulesWaitForValidParameters)
{
    auto tree = MakeListTree(1, 1);
    AddRule<int>(*tree, "/multiviewers/layout", {}, [](const InvolvedParameters&, const int& layout) {
        return layout > 8 ? ValidationResult("Layout too large") : ValidationResult();
    }, 0);
    // This rule fails whenever it runs, so its message in the results shows whether it was run at
    // all.
    AddInterRule(*tree, {{"/multiviewers/enabled", "on"}}, {{"/liveip/transport", "transport"}},
                 [](const InvolvedParameters&) { return ValidationResult("Never valid"); }, 1);
    Configuration configuration(std::move(tree));
    // The layout is 4 and passes its own rule (4 is not above 8), so the rule across parameters
    // gets its turn and fails.
    EXPECT_EQ(configuration.Validate().HighestPriorityValidationResult().GetMessage(), "Never valid");
    // SetValue accepts 9 although the rule refuses values above 8: rules added to the tree take
    // effect in Validate, not when the value is set.
    ASSERT_TRUE(configuration.GetIntegerParameter(URI("/multiviewers/layout"))->SetValue(9).IsValid());
    ValidationResults results = configuration.Validate();
    EXPECT_EQ(results.HighestPriorityValidationResult().GetMessage(), "Layout too large");
    // One result means that the rule across parameters didn't run, even though the invalid layout
    // is not among the parameters it involves.
    EXPECT_EQ(std::distance(results.begin(), results.end()), 1);
}

TEST(ConfigurationConfiguration, ObserversFollowTheConfigurationObject)
{
    Configuration first = Channels(3, 1);
    Recorder recorder;
    // The contract has to be kept in a variable, since its destruction ends the registration. The
    // recorder is declared before it and so outlives it.
    ObservationContract contract = first.RegisterObserver(&recorder);
    // Going from 3 items to 2 removes the last one and reports just the item's own node, not the
    // nodes below it.
    ASSERT_TRUE(first.GetListParameter(URI("/channels/outs"))->SetValue(2u).IsValid());
    EXPECT_EQ(recorder.removed, std::vector<std::string>{"/cfg/channels/outs/3"});
    ASSERT_TRUE(first.GetListParameter(URI("/channels/outs"))->SetValue(3u).IsValid());
    EXPECT_EQ(recorder.added, std::vector<std::string>{"/cfg/channels/outs/3"});

    // Moving takes the tree and the registrations along. The source is left with a null root and
    // an empty name, and both can still be asked for.
    Configuration second(std::move(first));
    EXPECT_EQ(first.GetRoot(), nullptr);
    EXPECT_EQ(first.Name(), "");
    recorder.removed.clear();
    ASSERT_TRUE(second.GetListParameter(URI("/channels/outs"))->SetValue(1u).IsValid());
    // Shrinking from 3 to 1 removes items from the end, so 3 is reported before 2.
    EXPECT_EQ(recorder.removed, (std::vector<std::string>{"/cfg/channels/outs/3", "/cfg/channels/outs/2"}));

    Configuration third = Channels();
    // Move assignment replaces the two-item tree that third was built with. The list that arrives
    // has one item, so setting it to 0 reports item 1 alone.
    third = std::move(second);
    recorder.removed.clear();
    ASSERT_TRUE(third.GetListParameter(URI("/channels/outs"))->SetValue(0u).IsValid());
    EXPECT_EQ(recorder.removed, std::vector<std::string>{"/cfg/channels/outs/1"});
}

TEST(ConfigurationConfiguration, ContractsUnregisterOnce)
{
    Configuration configuration = Channels();
    Recorder recorder;
    {
        ObservationContract contract = ObservationContract::Register(configuration, &recorder);
        EXPECT_EQ(configuration.ObserverCount(), 1u);
        {
            // The registration passes to the new contract, which ends with this inner block and
            // brings the count to 0. The emptied contract ends one block later and must not
            // unregister a second time, hence the repeated check.
            ObservationContract moved(std::move(contract));
        }
        EXPECT_EQ(configuration.ObserverCount(), 0u);
    }
    EXPECT_EQ(configuration.ObserverCount(), 0u);
}

TEST(ConfigurationConfiguration, CopyAssignmentCopiesValuesAndKeepsObservers)
{
    // The two sides differ in size, so the assignment has to grow the target's lists as well as
    // copy plain values.
    Configuration target = Channels(1, 1);
    Configuration source = Channels(3, 2);
    ASSERT_TRUE(source.GetIntegerParameter(URI("/multiviewers/layout"))->SetValue(9).IsValid());
    ASSERT_TRUE(source.GetUnionParameter(URI("/channels/outs/1/video"))->SetValue({"ip"}).IsValid());
    Recorder recorder;
    ObservationContract contract = target.RegisterObserver(&recorder);

    // Copying works on the target's existing tree. Output 1 switches its video from sdi to ip, so
    // the observer hears that the sdi node is removed, while outputs 2 and 3 are only added. The
    // target keeps its own observer.
    target = source;
    EXPECT_EQ(target.GetIntegerParameter(URI("/multiviewers/layout"))->GetValue(), 9);
    EXPECT_EQ(target.GetListParameter(URI("/channels/outs"))->GetValue(), 3u);
    EXPECT_EQ(target.GetUnionParameter(URI("/channels/outs/1/video"))->GetValue(), std::vector<std::string>{"ip"});
    EXPECT_EQ(recorder.removed, std::vector<std::string>{"/cfg/channels/outs/1/video/sdi"});
    EXPECT_EQ(target.ObserverCount(), 1u);

    const Configuration& self = target;
    // Self-assignment must leave the values as they are and the callbacks connected, which the
    // layout of 9 and the next list change confirm.
    target = self;
    EXPECT_EQ(target.GetIntegerParameter(URI("/multiviewers/layout"))->GetValue(), 9);
    ASSERT_TRUE(target.GetListParameter(URI("/channels/outs"))->SetValue(2u).IsValid());
    // The recorder still holds the sdi entry from the first assignment, so only the last entry is
    // looked at.
    EXPECT_EQ(recorder.removed.back(), "/cfg/channels/outs/3") << "the callbacks still reach the observers";
}

TEST(ConfigurationConfiguration, ResetsInDependencyOrder)
{
    auto tree = MakeListTree(2, 1);
    // The placeholders {l} and {n} stand for the items of the two lists. With two outputs of one
    // stream, this one call covers two parameters.
    AddReset(*tree, "/channels/outs/{l}/audio/streams/{n}/channelcount", {{"/multiviewers/layout", "layout"}},
             ResetDependency::Always);
    AddMetadata<IntegerValueMetadata>(*tree, "/channels/outs/{l}/audio/streams/{n}/channelcount",
                                      {{"/multiviewers/layout", "layout"}}, [](const InvolvedParameters& involved) {
                                          const int layout = involved.GetDependorParameter("layout").AsInteger().GetValue();
                                          // The first field is the default, taken from the current
                                          // layout: with a layout of 6, a reset count becomes 6.
                                          return IntegerValueMetadata{layout, 1, 16, 1};
                                      });
    Configuration configuration(std::move(tree));
    const URI count1("/channels/outs/1/audio/streams/1/channelcount");
    const URI count2("/channels/outs/2/audio/streams/1/channelcount");
    // The layout has to be set before the counts. Changing it resets the counts that depend on it,
    // so a 9 set earlier would be lost.
    ASSERT_TRUE(configuration.GetIntegerParameter(URI("/multiviewers/layout"))->SetValue(6).IsValid());
    ASSERT_TRUE(configuration.GetIntegerParameter(count1)->SetValue(9).IsValid());
    ASSERT_TRUE(configuration.GetIntegerParameter(count2)->SetValue(9).IsValid());

    // A reset of a subtree touches the parameters below that node: count1 takes its default of 6,
    // while count2, under the other output, keeps its 9.
    SetValueResult subtree = configuration.Reset(URI("/channels/outs/1"));
    ASSERT_TRUE(subtree.IsValid());
    EXPECT_EQ(configuration.GetIntegerParameter(count1)->GetValue(), 6);
    EXPECT_EQ(configuration.GetIntegerParameter(count2)->GetValue(), 9);
    EXPECT_EQ(configuration.Reset(URI("/nothing")).ErrorMessage(), "Invalid URI");

    // A full reset brings the layout back to 4. The counts read their default from it, so a count
    // reset ahead of the layout would still see 6.
    configuration.Reset();
    EXPECT_EQ(configuration.GetIntegerParameter(URI("/multiviewers/layout"))->GetValue(), 4);
    EXPECT_EQ(configuration.GetIntegerParameter(count2)->GetValue(), 4) << "after the layout it depends on";

    // ResetParameter works on one parameter and has two errors, one for a missing path and one for
    // a node without a parameter. Reset accepts such a node, as /channels/outs/1 shows above.
    EXPECT_EQ(configuration.ResetParameter(URI("/nothing")).ErrorMessage(), "Invalid URI");
    EXPECT_EQ(configuration.ResetParameter(URI("/channels")).ErrorMessage(), "Invalid parameter URI");
    EXPECT_TRUE(configuration.ResetParameter(count1).IsValid());

    ResetDependencyLoopDetector detector(&configuration);
    // One dependency for each of the two channel counts. Both lead to the layout, and nothing
    // leads back from it, so no loop is found.
    EXPECT_EQ(detector.GetDependencies().size(), 2u);
    EXPECT_NO_THROW(detector.Detect());
}

// The reset of a leaf with no reset instance of its own takes a short way
// (no order of its subtree worked out, no second look-up): the same values,
// impacted parameters and errors as resetting its subtree's order one
// parameter after the other, on a table of leaves and subtrees.
TEST(ConfigurationConfiguration, LeafResetIsTheResetOfItsOrder)
{
    // Called twice below to get two equal but separate configurations, one for each way of
    // resetting.
    auto make = [] {
        auto tree = MakeListTree(2, 2);
        CountsFollowTheLayout(*tree);
        // Anchored at the leaf itself: its order is a loop.
        AddReset(*tree, "/multiviewers/enabled", {{"/multiviewers/enabled", "self"}}, ResetDependency::Always);
        Configuration configuration(std::move(tree));
        // Values are moved off their defaults so that the resets have something to change. The
        // layout comes first, because the counts follow it and would otherwise lose their 3.
        EXPECT_TRUE(configuration.GetIntegerParameter(URI("/multiviewers/layout"))->SetValue(9).IsValid());
        for (const char* stream : {"/channels/outs/1/audio/streams/1", "/channels/outs/2/audio/streams/2"})
            EXPECT_TRUE(configuration.GetIntegerParameter(URI(stream).Append(URI("channelcount")))->SetValue(3).IsValid());
        EXPECT_TRUE(configuration.GetStringParameter(URI("/channels/outs/2/name"))->SetValue("x").IsValid());
        EXPECT_TRUE(configuration.GetEnumerationParameter(URI("/liveip/transport"))->SetValue("srt").IsValid());
        return configuration;
    };
    // What Reset did before the short way, written out.
    auto resetInOrder = [](Configuration& configuration, const URI& uri) {
        Node* node = configuration.GetRoot()->GetChild(SubURI(uri));
        if (node == nullptr)
            return SetValueResult(ValidationResult("Invalid URI"));
        ImpactedParameters impacted;
        // The order holds absolute URIs, but the lookup starts below the root, so the root's name
        // is cut off first: /cfg/liveip/transport becomes /liveip/transport.
        for (const URI& parameterURI : NodeClassificator(node).OrderParameterForReset()) {
            const URI below = parameterURI.WithoutPrefix();
            // The lookup waits until the parameter's turn comes, because the reset of a list
            // earlier in the order may have added or removed nodes.
            auto* parameter = Node::ParameterOf(configuration.GetRoot()->GetChild(SubURI(below)));
            if (parameter == nullptr)
                return SetValueResult(ValidationResult("Invalid parameter URI"));
            impacted.Merge(parameter->ResetValue().GetImpactedParameters());
        }
        return SetValueResult(std::move(impacted));
    };
    // Turns a reset into one comparable text: "valid" or the error, followed by the impacted
    // parameters, or "throws" with the message. A case that ends in an exception can thus be
    // compared like the others.
    auto outcome = [](const std::function<SetValueResult()>& reset) {
        std::string text;
        const std::string error = ErrorOf([&] {
            const SetValueResult result = reset();
            text = result.IsValid() ? "valid" : result.ErrorMessage();
            for (const std::string& impacted : Texts(result.GetImpactedParameters()))
                text += " " + impacted;
        });
        return error.empty() ? text : "throws " + error;
    };
    Configuration shortWay = make();
    Configuration reference = make();
    const char* const cases[] = {
        "/multiviewers/layout",                              // its reset resets the counts
        "/channels/outs/2/audio/streams/2/channelcount",     // a default from metadata
        "/channels/outs/2/name",                             // a string
        "/liveip/transport",                                 // an enumeration, nothing depends on it
        "/channels/outs/2/audio/streams/2/channelcount",     // already at its default
        "/multiviewers/enabled",                             // its own reset instance: a loop
        "/channels/outs/1/audio/streams/1",                  // a subtree
        "/channels/outs",                                    // a list
        "/nothing",
    };
    // Both configurations are carried from one case to the next, so a case starts from what the
    // earlier ones left, and reordering the table changes what is tested.
    for (const char* text : cases) {
        const URI uri(text);
        const std::string got = outcome([&] { return shortWay.Reset(uri); });
        const std::string expected = outcome([&] { return resetInOrder(reference, uri); });
        EXPECT_EQ(got, expected) << text;
        // Comparing the whole configurations also catches a side effect on a parameter that the
        // result doesn't mention.
        EXPECT_TRUE(shortWay == reference) << "values after " << text;
    }
}

TEST(ConfigurationConfiguration, CloneComparisonImportAndReport)
{
    Configuration configuration = Channels(1, 1);
    EXPECT_EQ(configuration.DependencyReport(), "");
    // The clone has its own nodes: renaming the output in the copy leaves "out" in the original.
    Configuration copy = configuration.clone();
    EXPECT_TRUE(configuration == copy);
    ASSERT_TRUE(copy.GetStringParameter(URI("/channels/outs/1/name"))->SetValue("cam").IsValid());
    EXPECT_TRUE(configuration != copy);
    EXPECT_EQ(configuration.GetStringParameter(URI("/channels/outs/1/name"))->GetValue(), "out");
    EXPECT_FALSE(configuration.IsParameterValueEqual(copy, URI("/channels/outs/1/name")));
    // False also comes back for a node without a parameter, although both sides have it, so false
    // alone doesn't prove that two values differ.
    EXPECT_FALSE(configuration.IsParameterValueEqual(copy, URI("/channels")));
    // Copies this one value from the other configuration. It was the only difference, so the two
    // are equal again.
    configuration.ImportParameterValue(URI("/channels/outs/1/name"), copy);
    EXPECT_TRUE(configuration.IsParameterValueEqual(copy, URI("/channels/outs/1/name")));
    EXPECT_TRUE(configuration == copy);
    // A default-constructed Configuration can be compared with one that has a tree, and the two
    // are unequal.
    Configuration empty;
    EXPECT_FALSE(configuration == empty);
    EXPECT_TRUE(configuration != empty);

    // Here the dependency is added to a tree already in use. The report places it at
    // /cfg/multiviewers, the nearest node above both the layout and the boolean.
    AddReset(*configuration.GetRoot(), "/multiviewers/layout", {{"/multiviewers/enabled", "on"}},
             ResetDependency::Always);
    EXPECT_EQ(configuration.DependencyReport(),
              "*******************************\n"
              "Node: /cfg/multiviewers\n"
              "\tReset:\n"
              "\t\tDependents:\n"
              "\t\t\t/cfg/multiviewers/layout\n"
              "\t\tDependors:\n"
              "\t\t\t/cfg/multiviewers/enabled\n"
              "\t\tValid: true\n"
              "\t\tLocation: /cfg/multiviewers\n"
              "\n\n");
}

TEST(ConfigurationProxy, RemovedSubtreesNullTheirProxies)
{
    Configuration configuration = Channels(2, 1);
    auto inSecond = configuration.GetIntegerParameter(URI("/channels/outs/2/audio/streams/1/channelcount"));
    auto inFirst = configuration.GetIntegerParameter(URI("/channels/outs/1/audio/streams/1/channelcount"));
    auto list = configuration.GetListParameter(URI("/channels/outs"));
    ASSERT_TRUE(list->SetValue(1u).IsValid());
    // The parentheses hold the error of the lookup. This lookup succeeded and its node went away
    // later, so they are empty.
    EXPECT_EQ(ErrorOf([&] { inSecond->GetValue(); }), "Parameter is null ()");
    EXPECT_EQ(inFirst->GetValue(), 2);
    // Growing the list again creates a new node at the same URI. The old proxy stays null, and a
    // new lookup is needed to reach the new node.
    ASSERT_TRUE(list->SetValue(2u).IsValid());
    EXPECT_EQ(inSecond.GetParameter(), nullptr) << "a proxy is never revived";
    EXPECT_EQ(configuration.GetIntegerParameter(URI("/channels/outs/2/audio/streams/1/channelcount"))->GetValue(), 2);

    // The forced road (a document read, a copy of values) reports too.
    auto port = configuration.GetIntegerParameter(URI("/channels/outs/2/video/sdi/port"));
    At<ListParameterNode>(*configuration.GetRoot(), "/channels/outs").ForceValue(1, false);
    EXPECT_EQ(port.GetParameter(), nullptr);
    auto sdi = configuration.GetIntegerParameter(URI("/channels/outs/1/video/sdi/port"));
    // Output 1 stays, but replacing its alternatives with ip removes the sdi node, which must null
    // the proxy to the port below it.
    At<UnionParameterNode>(*configuration.GetRoot(), "/channels/outs/1/video").ForceValue({"ip"}, false);
    EXPECT_EQ(sdi.GetParameter(), nullptr);
}

TEST(ConfigurationProxy, FailedProxiesAndRegistrations)
{
    Configuration configuration = Channels(1, 1);
    auto missing = configuration.GetBooleanParameter(URI("/a/b"));
    // In contrast to a proxy whose node was removed, a failed lookup leaves its reason between the
    // parentheses.
    EXPECT_EQ(ErrorOf([&] { missing->GetValue(); }), "Parameter is null (Invalid parameter uri /a/b)");
    EXPECT_EQ(missing.GetConfiguration(), nullptr);
    auto wrong = configuration.GetIntegerParameter(URI("/multiviewers/enabled"));
    EXPECT_EQ(ErrorOf([&] { wrong->GetValue(); }), "Parameter is null (Invalid parameter type /multiviewers/enabled)");
    EXPECT_EQ(configuration.ObserverCount(), 0u) << "failed proxies register nothing";
    // Removing nodes must not disturb a failed proxy, which keeps its original message.
    ASSERT_TRUE(configuration.GetListParameter(URI("/channels/outs"))->SetValue(0u).IsValid());
    EXPECT_EQ(missing.GetError(), "Invalid parameter uri /a/b");

    {
        auto valid = configuration.GetIntegerParameter(URI("/multiviewers/layout"));
        EXPECT_EQ(configuration.ObserverCount(), 1u);
        // A valid proxy is registered as an observer of its configuration. The move hands that
        // registration over, so the count stays at 1 instead of reaching 2.
        ParameterProxy<IntegerParameter> moved(std::move(valid));
        EXPECT_EQ(configuration.ObserverCount(), 1u);
        EXPECT_EQ(moved->GetValue(), 4);
        EXPECT_EQ(moved.GetURI(), URI("/cfg/multiviewers/layout"));
    }
    EXPECT_EQ(configuration.ObserverCount(), 0u) << "a destroyed proxy unregisters";
}

// The original object is still alive when the item is removed, so a notice that reached only that
// object would leave the moved proxy with a node that is gone.
TEST(ConfigurationProxy, AMovedProxyIsStillTold)
{
    Configuration configuration = Channels(2, 1);
    auto original = configuration.GetStringParameter(URI("/channels/outs/2/name"));
    ParameterProxy<StringParameter> moved(std::move(original));
    ASSERT_TRUE(configuration.GetListParameter(URI("/channels/outs"))->SetValue(1u).IsValid());
    EXPECT_EQ(moved.GetParameter(), nullptr);
}

TEST(ConfigurationTreeComponent, Navigation)
{
    Configuration configuration = Channels(3, 1);
    auto outs = configuration.GetNavigationTree(URI("/channels/outs"));
    ASSERT_NE(outs, nullptr);
    EXPECT_EQ(outs->GetChildrenCount(), 3u);
    std::vector<std::string> names;
    for (const URI::NodeID& name : outs->GetChildNames())
        names.push_back(name.ToString());
    EXPECT_EQ(names, (std::vector<std::string>{"1", "2", "3"}));
    // Indexes start at 0 and item names at 1, so index 2 is item "3". An index or name without a
    // child gives null instead of an exception.
    EXPECT_EQ((*outs)[2u]->Name().ToString(), "3");
    EXPECT_EQ((*outs)[3u], nullptr);
    EXPECT_EQ((*outs)["/9"], nullptr);

    // Three routes to the same node: a path as text, a URI, and an index followed by a name. The
    // leading slash may be left out of the text.
    auto byText = (*outs)["1/name"];
    auto byURI = (*outs)[URI("/1/name")];
    auto byIndex = (*(*outs)[0u])["name"];
    EXPECT_EQ(byText->AbsoluteURI(), URI("/cfg/channels/outs/1/name"));
    EXPECT_EQ(byURI->AbsoluteURI(), byText->AbsoluteURI());
    EXPECT_EQ(byIndex->AbsoluteURI(), byText->AbsoluteURI());
    EXPECT_TRUE(byText->IsStringParameter());
    EXPECT_EQ(byText->AsStringParameter()->GetValue(), "out");

    EXPECT_TRUE(outs->IsListParameter());
    auto item = (*outs)[0u];
    EXPECT_FALSE(item->IsListParameter());
    // The component of a node without a parameter is valid, but asking it for a typed parameter
    // throws at once. The matching Is call is the way to test beforehand.
    EXPECT_EQ(ErrorOf([&] { item->AsListParameter(); }), "Invalid parameter type /channels/outs/1");
    // The component obtained before the change then lists six names, so its children are read from
    // the tree at the time of the call.
    ASSERT_TRUE(outs->AsListParameter()->SetValue(6u).IsValid());
    names.clear();
    for (const URI::NodeID& name : outs->GetChildNames())
        names.push_back(name.ToString());
    EXPECT_EQ(names, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));

    const Configuration& constant = configuration;
    auto root = constant.GetConstNavigationTree(URI());
    EXPECT_EQ(root->Name().ToString(), "cfg");
    EXPECT_TRUE((*root)["multiviewers/layout"]->IsIntegerParameter());
    EXPECT_EQ((*root)["multiviewers/layout"]->AsIntegerParameter()->GetValue(), 4);
    EXPECT_EQ(constant.GetConstNavigationTree(URI("/none")), nullptr);
}

// Children are sorted by name as text, so "10" comes before "2". From ten items on, an index can't
// be turned into an item number by adding one.
TEST(ConfigurationTreeComponent, ItemsAreOrderedAsText)
{
    NodeBuilder builder;
    builder.CreateNode("cfg");
    builder.CreateListParameter("items", 10, 0, 12, [](NodeBuilder& item) { item.CreateBooleanParameter("on", true); });
    Configuration configuration(std::move(builder).GetTree());
    auto items = configuration.GetNavigationTree(URI("/items"));
    EXPECT_EQ((*items)[0u]->Name().ToString(), "1");
    EXPECT_EQ((*items)[1u]->Name().ToString(), "10");
    EXPECT_EQ((*items)[2u]->Name().ToString(), "2");
}

TEST(ConfigurationTreeComponent, RemovedNodesAndMoves)
{
    Configuration configuration = Channels(3, 1);
    auto item = configuration.GetNavigationTree(URI("/channels/outs/3"));
    auto below = (*item)["video"];
    ASSERT_TRUE(configuration.GetListParameter(URI("/channels/outs"))->SetValue(1u).IsValid());
    // Both the removed item and a component below it are checked. The Is calls answer false, while
    // the calls that need the node throw, including the index, which gives null on a node that
    // still exists.
    for (const TreeComponent* component : {item.get(), below.get()}) {
        EXPECT_FALSE(component->IsIntegerParameter());
        EXPECT_FALSE(component->IsUnionParameter());
        EXPECT_EQ(ErrorOf([&] { component->Name(); }), "Parameter is null ()");
        EXPECT_EQ(ErrorOf([&] { component->GetChildrenCount(); }), "Parameter is null ()");
        EXPECT_EQ(ErrorOf([&] { (*component)[0u]; }), "Parameter is null ()");
        EXPECT_EQ(ErrorOf([&] { component->AsUnionParameter(); }), "Parameter is null ()");
    }

    auto outs = configuration.GetNavigationTree(URI("/channels/outs"));
    // The moved-from component behaves like one whose node was removed, although the pointer to it
    // is not null.
    TreeComponent moved(std::move(*outs));
    EXPECT_EQ(moved.GetChildrenCount(), 1u);
    EXPECT_FALSE(outs->IsListParameter());
    EXPECT_EQ(ErrorOf([&] { outs->Name(); }), "Parameter is null ()");
}

TEST(ConfigurationComparator, ParametersOnOneSideAndChangedValues)
{
    Configuration first = Channels(2, 1);
    Configuration second = Channels(2, 1);
    Differences none = ConfigurationComparator::Compare(first, second);
    EXPECT_EQ(none.Size(), 0u);
    EXPECT_FALSE(none.HasDifferenceInSubTree(URI()));

    // Each side gets a change of its own: a third output in the second, a new name in the first.
    ASSERT_TRUE(second.GetListParameter(URI("/channels/outs"))->SetValue(3u).IsValid());
    ASSERT_TRUE(first.GetStringParameter(URI("/channels/outs/1/name"))->SetValue("cam").IsValid());
    Differences differences = first.Compare(second);
    // Seen from the first configuration, a parameter found only in the second is Removed. These
    // entries come ahead of the Modified ones. Nodes without a parameter, such as
    // /channels/outs/3, get no entry, and the list itself is Modified because its value went from
    // 2 to 3.
    EXPECT_EQ(Entries(differences),
              (std::vector<std::string>{
                  "Removed /channels/outs/3/audio/streams", "Removed /channels/outs/3/audio/streams/1/channelcount",
                  "Removed /channels/outs/3/audio/streams/1/codec", "Removed /channels/outs/3/audio/streams/1/enabled",
                  "Removed /channels/outs/3/name", "Removed /channels/outs/3/video",
                  "Removed /channels/outs/3/video/sdi/port", "Modified /channels/outs",
                  "Modified /channels/outs/1/name"}));
    // A subtree includes its own top node, so a changed leaf counts. Output 2 has no difference
    // although the list above it has one.
    EXPECT_TRUE(differences.HasDifferenceInSubTree(URI("/channels/outs/1/name")));
    EXPECT_FALSE(differences.HasDifferenceInSubTree(URI("/channels/outs/2")));
    Differences reverse = second.Compare(first);
    EXPECT_EQ(Entries(reverse).front(), "Modified /channels/outs");
    EXPECT_EQ(reverse.Find(URI("/channels/outs/3/name"))->GetNature(), Difference::Added);

    std::vector<URI> uris;
    // Collects nodes and not only parameters, with a parent ahead of its children: the root comes
    // first as the empty URI, then /channels.
    ConfigurationComparator::URIExtractor(first.GetRoot(), uris);
    EXPECT_EQ(uris.front(), URI());
    EXPECT_EQ(uris[1], URI("/channels"));
}

TEST(ConfigurationComparator, KindsMustMatch)
{
    NodeBuilder a;
    a.CreateNode("cfg");
    a.CreateStringParameter("x", "1", 4);
    NodeBuilder b;
    b.CreateNode("cfg");
    b.CreateIntegerParameter("x", 1, 0, 9);
    Configuration left(std::move(a).GetTree());
    Configuration right(std::move(b).GetTree());
    // The string "1" and the integer 1 share the URI /x but not the kind, and such a pair gives no
    // entry. An empty result therefore doesn't prove that two trees have the same structure.
    EXPECT_EQ(left.Compare(right).Size(), 0u);
}

TEST(ConfigurationDifferences, SetOperationsMatchOnURIs)
{
    // The URI /b appears twice on purpose, to show how the operations treat duplicates.
    Differences mine({{URI("/a"), Difference::Added}, {URI("/b"), Difference::Modified}, {URI("/b"), Difference::Removed}});
    Differences theirs({{URI("/b"), Difference::Added}, {URI("/c"), Difference::Modified}});
    // Entries are matched by URI alone. Both /b entries drop out of the difference although the
    // other side has /b with another nature, and the intersection keeps both with the natures they
    // have in mine.
    EXPECT_EQ(Entries(mine - theirs), std::vector<std::string>{"Added /a"});
    EXPECT_EQ(Entries(mine.Intersection(theirs)), (std::vector<std::string>{"Modified /b", "Removed /b"}));
    // With duplicates, Find returns the first entry. Without a match it returns end().
    EXPECT_EQ(mine.Find(URI("/b"))->GetNature(), Difference::Modified);
    EXPECT_EQ(mine.Find(URI("/z")), mine.end());
    EXPECT_TRUE(mine.HasDifferenceInSubTree(URI()));
}

TEST(ConfigurationProxy, AResetDependencyShrinkingAListNullsProxiesIntoRemovedItems)
{
    auto tree = MakeListTree(1, 1);
    // The list and the names inside its items depend on the same parameter, so one change of the
    // transport both removes items and resets names in the items that remain.
    AddReset(*tree, "/channels/outs", {{"/liveip/transport", "transport"}}, ResetDependency::Always);
    AddReset(*tree, "/channels/outs/{l}/name", {{"/liveip/transport", "transport"}}, ResetDependency::Always);
    Configuration configuration(std::move(tree));
    ASSERT_TRUE(configuration.GetListParameter(URI("/channels/outs"))->SetValue(3u).IsValid());
    auto third = configuration.GetStringParameter(URI("/channels/outs/3/name"));
    auto first = configuration.GetStringParameter(URI("/channels/outs/1/name"));
    ASSERT_TRUE(first->SetValue("cam").IsValid());

    // This resets the list to its default of 1, which removes items 2 and 3. Item 1 stays in
    // place, so its proxy remains usable and sees the name return from "cam" to "out".
    SetValueResult result = configuration.GetEnumerationParameter(URI("/liveip/transport"))->SetValue("rtp");
    ASSERT_TRUE(result.IsValid());
    EXPECT_EQ(configuration.GetListParameter(URI("/channels/outs"))->GetValue(), 1u);
    EXPECT_EQ(third.GetParameter(), nullptr);
    EXPECT_EQ(first->GetValue(), "out") << "the remaining item's name is reset through the rebuilt instances";
    // One item is left, so one instance of the name's reset is expected, where three items had
    // needed three.
    EXPECT_EQ(configuration.GetRoot()->GetDependencies().GetResetDependencies()[1]->GetTopologicalDependencies().Size(),
              1u);
}

TEST(ConfigurationProxy, RegistrationsFollowTheConfigurationThroughMoves)
{
    // Declared outside the block so that it outlives the proxy and the contract, which were
    // registered with the other configuration.
    Configuration moved = Channels(2, 1);
    Recorder recorder;
    {
        Configuration original = Channels(2, 1);
        auto proxy = original.GetStringParameter(URI("/channels/outs/2/name"));
        ObservationContract contract = original.RegisterObserver(&recorder);
        moved = std::move(original);
        // The proxy and the recorder's contract make two registrations, and both arrive with the
        // move.
        EXPECT_EQ(moved.ObserverCount(), 2u);
        // The proxy ends here, after the move: its registration must go from
        // the configuration that now holds it.
    }
    EXPECT_EQ(moved.ObserverCount(), 0u);
    // Nobody is registered any more, so the recorder must stay empty although an item is removed.
    ASSERT_TRUE(moved.GetListParameter(URI("/channels/outs"))->SetValue(1u).IsValid());
    EXPECT_TRUE(recorder.removed.empty());

    // A proxy that outlives its configuration ends without touching it.
    auto configuration = std::make_unique<Configuration>(MakeListTree(1, 1));
    auto orphan = configuration->GetIntegerParameter(URI("/multiviewers/layout"));
    configuration.reset();
    // The lookup had succeeded, so the error stays empty even without a configuration. The proxy
    // is destroyed after this line, when there is nothing left to unregister from.
    EXPECT_EQ(orphan.GetError(), "");
}

}  // namespace ConfigurationTestsCases
}  // namespace
