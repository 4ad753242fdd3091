/*
 * Tests the way from a described tree to a working configuration: node builders make the nodes,
 * dependency builders attach resets, metadata and validation rules, and factories run both for a
 * named user. The early cases drive one builder at a time; the later ones go through a factory,
 * whose three hooks supply the tree, the dependencies and the rules. Most failures are compared as
 * exact message texts, so a reworded message breaks these cases. URIs passed in leave out the
 * root's name, while impacted parameters are reported with it.
 */
#include <gtest/gtest.h>

#include "ListFixture.hpp"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"
#include "Qrv/Configuration/ConfigurationFactory.hpp"
#include "Qrv/Configuration/DependencyBuilder.hpp"
#include "Qrv/Configuration/Permission.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BuilderTestsCases {

using namespace Fixture;

namespace {

// The channel tree of ListFixture.hpp, built by a factory under a user.
class ChannelsFactory : public ConfigurationFactory {
public:
    using Compose = std::function<void(ConfigurationBuilder&)>;

    // Either callback may be left out. A std::function made from nullptr is empty, which the hooks
    // test before calling.
    explicit ChannelsFactory(const std::string& user, Compose dependencies = nullptr, Compose rules = nullptr)
        : ConfigurationFactory(user), dependencies_(std::move(dependencies)), rules_(std::move(rules))
    {
    }

    void ComposeConfigurationTree(ConfigurationBuilder& builder) const override
    {
        ++calls.tree;
        // Puts "tester" in a group, which makes the name a known user. A factory made for
        // "stranger" uses the same groups and fails with "Unknown user".
        builder.SetUserGroups({{"admin", {"tester"}}});
        NodeBuilder root(builder.CreateRoot("cfg"));
        // The forced-reset case below needs outputs 1 and 2, each with a stream 1, to exist in
        // this tree.
        ComposeListTree(root, 2, 1);
    }
    void ComposeParameterDependencies(ConfigurationBuilder& builder) const override
    {
        ++calls.dependencies;
        // Calling an empty std::function would throw std::bad_function_call, so a factory without
        // this callback just counts the visit.
        if (dependencies_)
            dependencies_(builder);
    }
    void ComposeParameterValidationRules(ConfigurationBuilder& builder) const override
    {
        ++calls.rules;
        if (rules_)
            rules_(builder);
    }

    // Mutable because the hooks are const overrides and still have to count. The numbers add up
    // over the whole life of the factory, so expectations in the tests are running totals, not
    // counts per created configuration.
    mutable struct {
        int tree = 0;
        int dependencies = 0;
        int rules = 0;
    } calls;

private:
    Compose dependencies_;
    Compose rules_;
};

// Makes the current layout the default while the range stays 1 to 16: a layout of 4 gives {4, 1,
// 16, 1}. The name "layout" is the alias of the dependor, so each registration that uses this
// function must declare a dependor under that alias.
IntegerValueMetadata LayoutDefault(const InvolvedParameters& involved)
{
    const int layout = involved.GetDependorParameter("layout").AsInteger().GetValue();
    return IntegerValueMetadata{layout, 1, 16, 1};
}

} // namespace

// Each builder adds below its own node. The first one stays at the root after making "a", so the
// later parameters become children of "cfg", and a second builder is needed to go deeper.
TEST(ConfigurationNodeBuilder, AddsBelowTheCurrentNode)
{
    NodeBuilder builder;
    Node* root = builder.CreateNode("cfg");
    EXPECT_EQ(builder.GetNode(), root) << "an empty builder makes its first node the root";
    NodeBuilder below(builder.CreateNode("a"));
    below.CreateNode("b");
    // A sibling name can be used once. The refused second "b" leaves the child count of "a" at 1.
    EXPECT_EQ(ErrorOf([&] { below.CreateNode("b"); }), "Could node add [b] to [/cfg/a]");
    EXPECT_EQ(root->GetChild(SubURI(URI("/a")))->ChildCount(), 1u);

    EXPECT_NE(builder.CreateIntegerParameter("ok", 29, 25, 30), nullptr);
    // 31 lies above the maximum of 30. The lookup that follows checks that a refused parameter is
    // not left in the tree half made.
    EXPECT_EQ(ErrorOf([&] { builder.CreateIntegerParameter("bad", 31, 25, 30); }), "Default value not in bounds");
    EXPECT_EQ(root->GetChild(SubURI(URI("/bad"))), nullptr);
    // A parameter made without a permission has none at all, and one made with a permission keeps
    // that same shared object.
    EXPECT_EQ(builder.CreateBooleanParameter("flag", true)->GetPermission(), nullptr);
    auto permission = std::make_shared<Permission>();
    EXPECT_EQ(builder.CreateStringParameter("text", "x", 4, permission)->GetPermission(), permission);
    // Display texts may cover just some of the values: here "a" has one and "b" has none.
    EXPECT_EQ(builder.CreateEnumerationParameter("mode", {"a", "b"}, "b", {{"a", "Alpha"}})
                  ->GetMetadata()
                  .GetValueMetadata()
                  .DisplayText("a"),
              "Alpha");
    // The value of a list parameter is its number of elements, so a default of 1 in the range 0 to
    // 2 reads back as 1.
    EXPECT_EQ(builder.CreateListParameter("list", 1, 0, 2, &ComposeStream)->GetValue(), 1u);
    EXPECT_EQ(builder.CreateUnionParameter("video", {"ip"}, VideoAlternatives())->GetValue(),
              std::vector<std::string>{"ip"});
    // The predicate is applied to the default as well as to later values. "1" has an odd length
    // and lets the node be made; "22" has an even length and is refused.
    EXPECT_FALSE(builder.CreateFormatedStringParameter("odd", "1", 4, [](const std::string& text) {
                            return text.size() % 2 == 1;
                        })->SetValue("22").IsValid());

    // GetTree is called on an rvalue because it hands over ownership. The nodes stay at the same
    // address, so the raw root pointer remains good as long as "tree" lives, while the emptied
    // builder no longer has a current node.
    std::unique_ptr<Node> tree = std::move(builder).GetTree();
    EXPECT_EQ(tree.get(), root);
    EXPECT_EQ(builder.GetNode(), nullptr);
    EXPECT_EQ(std::move(below).GetTree(), nullptr) << "a builder on a node it did not make owns nothing";
}

TEST(ConfigurationNodeBuilder, IPv4CheckIsLenient)
{
    // The accepted rows fix what the check tolerates: a trailing dot, an empty part between dots,
    // letters after the digits, a leading space or a plus sign. The refused rows fix its limits:
    // four numbers are needed, each from 0 to 255, and a part that starts with a letter is no
    // number. The row with eleven nines expects a plain false for a number too large for a 32-bit
    // int, not an exception.
    const std::vector<std::pair<const char*, bool>> cases{
        {"192.168.0.1", true}, {"1.2.3.4.", true}, {"1..2.3.4", true}, {"1x.2.3.4", true},
        {" 1.2.3.+4", true},   {"0.0.0.0", true},  {"256.1.1.1", false}, {"-1.1.1.1", false},
        {"1.2.3", false},      {"1.2.3.4.5", false}, {"a.b.c.d", false}, {"", false},
        {"99999999999.1.1.1", false}, {"1.2.3.x", false}};
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ(NodeBuilder::IsIPv4Address(text), accepted) << text;

    NodeBuilder builder;
    builder.CreateNode("cfg");
    StringParameterNode* address = builder.CreateIPv4StringParameter("address", "10.0.0.1");
    EXPECT_EQ(address->GetMetadata().GetValueMetadata().maximumLength, 15u);
    EXPECT_FALSE(address->SetValue("300.0.0.1").IsValid());
    EXPECT_TRUE(address->SetValue("192.168.100.200").IsValid());
    EXPECT_FALSE(address->SetValue("192.168.100.2000").IsValid()) << "sixteen bytes";
    // "10.0.0" has three parts. As with a number out of bounds, the default is checked and a
    // refused node is not left in the tree.
    EXPECT_EQ(ErrorOf([&] { builder.CreateIPv4StringParameter("bad", "10.0.0"); }), "Default value is not valid");
    EXPECT_EQ(builder.GetNode()->GetChild(SubURI(URI("/bad"))), nullptr);
}

// Create runs all three hooks, the read-only kind leaves out the rules, and the data-only kind
// runs just the tree hook. With the running totals this gives 3 trees, 2 dependency passes and 1
// rule pass after the three calls.
TEST(ConfigurationFactory, ThreeKindsOfConfiguration)
{
    ChannelsFactory factory("tester");
    Configuration full = factory.Create();
    EXPECT_EQ(factory.calls.tree, 1);
    EXPECT_EQ(factory.calls.dependencies, 1);
    EXPECT_EQ(factory.calls.rules, 1);
    factory.CreateReadOnlyConfiguration();
    EXPECT_EQ(factory.calls.dependencies, 2);
    EXPECT_EQ(factory.calls.rules, 1);
    Configuration data = factory.CreateDataOnlyConfiguration();
    EXPECT_EQ(factory.calls.tree, 3);
    EXPECT_EQ(factory.calls.dependencies, 2);
    EXPECT_EQ(full.Name(), "cfg");
    // The factory has no callbacks, so the hooks only count and the two configurations hold the
    // same tree with the same values.
    EXPECT_TRUE(full == data);

    EXPECT_EQ(ErrorOf([] { ChannelsFactory("stranger").Create(); }), "Unknown user");
}

// The dependent lies under "multiviewers" and the dependor under "liveip". They share no segment,
// so the dependency is stored at the root node, where the test looks for it.
TEST(ConfigurationBuilder, ResetDependencyAnchoredAtTheRoot)
{
    ChannelsFactory factory("tester", [](ConfigurationBuilder& builder) {
        builder.AddResetDependency("/multiviewers/enabled", {{"/liveip/transport", "transport"}},
                                   ResetDependency::Always);
    });
    Configuration configuration = factory.Create();
    EXPECT_EQ(configuration.GetRoot()->GetDependencies().GetResetDependencies().size(), 1u);
    // Moves the flag away from the value that the reset brings back. Without this step, reading
    // false afterwards would not show that the reset ran.
    ASSERT_TRUE(configuration.GetBooleanParameter(URI("/multiviewers/enabled"))->SetValue(true).IsValid());
    SetValueResult result = configuration.GetEnumerationParameter(URI("/liveip/transport"))->SetValue("rtp");
    EXPECT_FALSE(configuration.GetBooleanParameter(URI("/multiviewers/enabled"))->GetValue());
    EXPECT_EQ(Texts(result.GetImpactedParameters()), std::vector<std::string>{"/cfg/multiviewers/enabled"});
}

// Covers what can be seen of the dependency builders without creating a configuration: the
// numbering of rules, the choice of the anchor, the relative URIs and the handling of aliases.
TEST(ConfigurationBuilder, RulePrioritiesAndAnchors)
{
    ConfigurationBuilder builder("tester");
    auto rule = [](const InvolvedParameters&) { return ValidationResult(); };
    // Both kinds of rule draw on one counter, in the order of the calls. The metadata and reset
    // dependencies added in between take no number, so the three rules get 0, 1 and 2.
    builder.AddInterParameterValidationRule({{"/multiviewers/enabled", "on"}}, {}, rule);
    builder.AddIntegerValueMetadataDependency("/multiviewers/layout", {{"/multiviewers/enabled", "on"}},
                                              [](const InvolvedParameters&) { return IntegerValueMetadata{4, 1, 16, 1}; });
    builder.AddResetDependency("/multiviewers/layout", {{"/multiviewers/enabled", "on"}}, ResetDependency::Always);
    builder.AddIntegerParameterValidationRule("/multiviewers/layout", {},
                                              [](const InvolvedParameters&, const int&) { return ValidationResult(); });
    builder.AddInterParameterValidationRule("/multiviewers/layout", {{"/liveip/transport", "t"}}, rule);
    std::vector<int> priorities;
    // The list holds base pointers to mixed kinds. A dynamic_cast gives null for the other kinds,
    // so resets and metadata dependencies are passed over.
    for (const auto& dependency : builder.GetDependencyBuilders()) {
        if (const auto* inter = dynamic_cast<const InterParameterValidationRuleBuilder*>(dependency.get()))
            priorities.push_back(inter->GetPriority());
        if (const auto* single = dynamic_cast<const ParameterValidationRuleBuilder<int>*>(dependency.get()))
            priorities.push_back(single->GetPriority());
    }
    EXPECT_EQ(priorities, (std::vector<int>{0, 1, 2}));

    // The anchor stops before the first placeholder, even where both sides share it: the two URIs
    // have "/channels/outs/{l}" in common, but "{l}" names no single node, so "/channels/outs" is
    // the root.
    ResetDependencyBuilder nested({{"/channels/outs/{l}/audio/streams/{n}/channelcount", "count"}},
                                  {{"/channels/outs/{l}/name", "name"}}, ResetDependency::Always);
    EXPECT_EQ(nested.GetDependencyRootURI(), URI("/channels/outs"));
    const auto relative = nested.CreateRelativeDependentTemplatedURIAliases(URI("/channels/outs"));
    EXPECT_EQ(relative.begin()->first, TemplatedURI("/{l}/audio/streams/{n}/channelcount"));

    // Leading and doubled slashes make no difference once a URI is parsed. Both texts become the
    // same key, so one entry is left and its alias is replaced.
    ResetDependencyBuilder aliases({{"/a/b", "first"}, {"a//b", "second"}}, {}, ResetDependency::Always);
    const auto kept = aliases.CreateRelativeDependentTemplatedURIAliases(URI("/a"));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.begin()->second, "second") << "the later alias wins";

    // With a single dependent and no dependors nothing shortens the common path, so the rule is
    // anchored at the parameter itself and the dependent's relative URI is empty.
    ParameterValidationRuleBuilder<int> own("/multiviewers/layout", {},
                                            [](const InvolvedParameters&, const int&) { return ValidationResult(); }, 0);
    EXPECT_EQ(own.GetDependencyRootURI(), URI("/multiviewers/layout"));
    auto tree = MakeListTree(1, 1);
    own.Build(tree.get());
    const Node& layout = At<Node>(*tree, "/multiviewers/layout");
    // Has to stop the test on failure, because the next statement calls front() on this container.
    ASSERT_EQ(layout.GetDependencies().GetParameterValidationRules().size(), 1u);
    const TopologicalDependency& instance =
        *layout.GetDependencies().GetParameterValidationRules().front()->GetTopologicalDependencies().begin();
    EXPECT_EQ(instance.GetDependentURIs().begin()->first, URI());

    // A dependor alone is not enough, as there would be nothing to act on. The constructor itself
    // throws, before any tree is involved.
    EXPECT_EQ(ErrorOf([] { ResetDependencyBuilder(DependencyBuilder::Pairs{}, {{"/a", "a"}}, ResetDependency::Always); }),
              "A dependency needs at least one dependent");
}

// Exposes a builder's expansion.
struct ExpandingBuilder : ResetDependencyBuilder {
    ExpandingBuilder(Pairs dependents, Pairs dependors)
        : ResetDependencyBuilder(std::move(dependents), std::move(dependors), ResetDependency::Always)
    {
    }
    // The anchor comes back through a reference, so it can still be compared when the expansion
    // throws and returns nothing.
    TopologicalDependencies Made(Node* root, Node*& anchor) const { return Expand(root, nullptr, anchor); }
};

// A builder's expansion parses each URI once: it anchors and takes the same
// templated URIs as the root URI and the two relative maps it gives, or
// fails with the same message. The texts are expanded twice, by the same
// builder and by a new one (as every new tree makes them): the second time
// their parsed names are taken again.
TEST(ConfigurationBuilder, ExpansionTakesTheRootAndRelativeURIsTheBuilderGives)
{
    // Two outputs with two streams each, as the cases name stream 2 of output 1 directly.
    auto tree = MakeListTree(2, 2);
    using Pairs = DependencyBuilder::Pairs;
    struct Case {
        Pairs dependents;
        Pairs dependors;
    };
    // The first rows vary the anchor. A lone parameter is its own anchor, two streams of one
    // output meet at "/channels/outs/1/audio/streams", and "/{x}/transport" starts with a
    // placeholder, so nothing above it but the root can serve. The row with "channels//outs" holds
    // one URI in two spellings, which must merge into one entry on both sides of the comparison.
    // Square brackets gather the matching nodes under one alias, where braces give one dependency
    // per match.
    const std::vector<Case> cases = {
        {{{"/channels/outs/{l}/audio/streams/{n}/channelcount", "count"}}, {{"/channels/outs/{l}/name", "name"}}},
        {{{"/multiviewers/layout", "single"}}, {}},
        {{{"/multiviewers/layout", "single"}}, {{"/channels/outs/[l]/audio/streams/[c]/channelcount", "counts"}}},
        {{{"/channels/outs/{l}/name", "n"}, {"channels//outs/{l}/name", "m"}},
         {{"/channels/outs/1/audio/streams/{n}/enabled", "e"}}},
        {{{"/channels/outs/{l}/audio/streams/{n}/codec", "c"}},
         {{"/channels/outs/{l}/audio/streams/{n}/enabled", "e"}, {"/liveip/transport", "t"}}},
        {{{"/channels/outs/1/name", "single"}}, {{"/channels/outs/1/audio/streams/1/enabled", "e"}}},
        {{{"/channels/outs/1/audio/streams/2/enabled", "single"}}, {{"/channels/outs/1/audio/streams/1/enabled", "e"}}},
        {{{"/{x}/transport", "single"}}, {{"/liveip/transport", "t"}}},
        // Failures: no node at the root, a placeholder written wrong.
        {{{"/a/b", "first"}, {"a//b", "second"}}, {}},
        {{{"/channels/outs/{l/name", "single"}}, {}},
        {{{"/channels/outs/{l}/name", "single"}}, {{"/channels/outs/[l/name", "names"}}},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            // Made outside ErrorOf on purpose: the constructor accepts even the malformed URIs,
            // and the error is expected when they are used.
            const ExpandingBuilder builder(c.dependents, c.dependors);
            std::string former;
            // Declared outside the lambda so that whatever was found before an exception is kept.
            // If the very first step throws, the anchor stays null, and the expansion is expected
            // to leave its own anchor null too.
            Node* formerAnchor = nullptr;
            TopologicalDependencies::TemplatedAliases dependents;
            TopologicalDependencies::TemplatedAliases dependors;
            // Takes the separate steps in order, since each of the later ones needs the root URI
            // from the first. An empty result means that the expansion must succeed as well.
            former = ErrorOf([&] {
                const URI root = builder.GetDependencyRootURI();
                formerAnchor = builder.GetDependencyRoot(tree.get(), root);
                dependents = builder.CreateRelativeDependentTemplatedURIAliases(root);
                dependors = builder.CreateRelativeDependorTemplatedURIAliases(root);
            });
            for (int again = 0; again < 2; ++again) {
                // Cleared for each pass, so that an anchor left from the pass before cannot
                // satisfy the comparison.
                Node* anchor = nullptr;
                // The comparisons inside run only when the expansion returns. For the failing rows
                // the checks after the lambda, on message and anchor, are the ones that count.
                const std::string error = ErrorOf([&] {
                    const TopologicalDependencies made = builder.Made(tree.get(), anchor);
                    EXPECT_EQ(made.Root(), formerAnchor) << c.dependents.front().first;
                    EXPECT_TRUE(made.GetDependentTemplatedURIs() == dependents) << c.dependents.front().first;
                    EXPECT_TRUE(made.GetDependorTemplatedURIs() == dependors) << c.dependents.front().first;
                });
                EXPECT_EQ(error, former) << c.dependents.front().first;
                EXPECT_EQ(anchor, formerAnchor) << c.dependents.front().first;
            }
        }
    }
}

TEST(ConfigurationBuilder, BuildFailures)
{
    // The common path is "/nothing", which the tree does not have. Adding the dependency needs no
    // tree, so the error comes up when the configuration is created.
    ChannelsFactory missing("tester", [](ConfigurationBuilder& builder) {
        builder.AddResetDependency("/nothing/here", {{"/nothing/there", "x"}}, ResetDependency::Always);
    });
    EXPECT_EQ(ErrorOf([&] { missing.Create(); }), "Cannot compute dependency root");

    // The placeholder lacks its closing brace. The text is taken as it is when added and is
    // refused when the build parses it.
    ChannelsFactory malformed("tester", [](ConfigurationBuilder& builder) {
        builder.AddResetDependency("/channels/outs/{l/name", {}, ResetDependency::Always);
    });
    EXPECT_EQ(ErrorOf([&] { malformed.Create(); }), "Invalid templated node syntax");

    // The dependencies and the forced reset run before the user is looked up.
    int computed = 0;
    // The callback holds a reference to the counter, so the counter has to be declared before the
    // factory and outlive each configuration made from it.
    ChannelsFactory stranger("stranger", [&computed](ConfigurationBuilder& builder) {
        builder.AddIntegerValueMetadataDependency("/multiviewers/layout", {{"/multiviewers/enabled", "on"}},
                                                  [&computed](const InvolvedParameters&) {
                                                      ++computed;
                                                      return IntegerValueMetadata{4, 1, 16, 1};
                                                  });
    });
    EXPECT_EQ(ErrorOf([&] { stranger.Create(); }), "Unknown user");
    // Asks only that the function ran. How often it runs during a build is left open.
    EXPECT_GT(computed, 0);

    // This builder has no user groups either, so the test also fixes the order of the checks: the
    // missing root is reported before the unknown user.
    ConfigurationBuilder empty("tester");
    EXPECT_EQ(ErrorOf([&] { empty.Build(); }), "Cannot build a configuration without a root");
}

// Nothing is set after the build, so the values read here come from the reset that the build
// forces. The layout of 4 goes through LayoutDefault and becomes the default of each channel
// count, and the reset then writes that default as the value.
TEST(ConfigurationBuilder, ForcedResetGivesDefaultsComputedFromDependors)
{
    ChannelsFactory factory("tester", [](ConfigurationBuilder& builder) {
        builder.AddResetDependency({{"/channels/outs/{l}/audio/streams/{n}/channelcount", "count"}},
                                   {{"/multiviewers/layout", "layout"}}, ResetDependency::Always);
        builder.AddIntegerValueMetadataDependency({{"/channels/outs/{l}/audio/streams/{n}/channelcount", "single"}},
                                                  {{"/multiviewers/layout", "layout"}}, &LayoutDefault);
        // Replaces the range of the stream lists by 0 to 3 with a default of 1. The refused count
        // of 4 below shows that the computed range is the one in force.
        builder.AddListValueMetadataDependency("/channels/outs/{l}/audio/streams", {{"/multiviewers/layout", "layout"}},
                                               [](const InvolvedParameters&) { return ListValueMetadata{1, 0, 3}; });
    });
    Configuration configuration = factory.Create();
    for (const char* uri : {"/channels/outs/1/audio/streams/1/channelcount", "/channels/outs/2/audio/streams/1/channelcount"})
        EXPECT_EQ(configuration.GetIntegerParameter(URI(uri))->GetValue(), 4) << uri;
    EXPECT_EQ(configuration.Validate().IsValid(), true);
    EXPECT_EQ(configuration.GetListParameter(URI("/channels/outs/1/audio/streams"))->SetValue(4u).ErrorMessage(),
              "Count (4) is out of range [0;3]");
}

// A miniature of an IP configuration: user groups, a setup permission that
// guards lists and the unions of their elements, dependencies and rules.
namespace {

// The dependency and rule hooks address nodes of the tree hook by text. Renaming a node there
// means changing those URIs too, since a dependency without an anchor node makes the build fail.
class MiniatureIPFactory : public ConfigurationFactory {
public:
    using ConfigurationFactory::ConfigurationFactory;

    void ComposeConfigurationTree(ConfigurationBuilder& builder) const override
    {
        builder.SetUserGroups({{"admin", {"tavrolix", "configuration_updater"}},
                               {"watchers", {"watcher"}},
                               {"uis", {"console_ui"}}});
        // Only the admin group gets this permission; the other two groups are known users without
        // it. The element functions capture the pointer by value, so they keep their own share and
        // do not rely on this local after the hook has returned.
        std::shared_ptr<const Permission> setup = builder.CreatePermission(PermissionDefinition::Allow, {"admin"});
        NodeBuilder root(builder.CreateRoot("production"));
        NodeBuilder channels(root.CreateNode("channels"));
        // Each new input starts with the label "in", so growing the list produces duplicate
        // labels, which the test uses. The label has no permission of its own, while the video
        // union and the list itself are guarded.
        channels.CreateListParameter("ins", 1, 0, 12, [setup](NodeBuilder& channel) {
            channel.CreateStringParameter("label", "in", 16);
            channel.CreateUnionParameter("video", {"sdi"}, VideoAlternatives(), setup);
        }, setup);
        NodeBuilder video(root.CreateNode("video"));
        video.CreateEnumerationParameter("rate", {"50", "59.94"}, "50", setup);
        // Minimum and maximum are both 2, so the list has a fixed size and any other count is
        // refused.
        video.CreateListParameter("spyv", 2, 2, 2, [setup](NodeBuilder& element) {
            element.CreateIntegerParameter("count", 0, 0, 8, setup);
            element.CreateIntegerParameter("speed", 2, 2, 16, setup);
        }, setup);
        NodeBuilder liveip(root.CreateNode("liveip"));
        liveip.CreateEnumerationParameter("transport", {"2022-6", "2110-50", "2110-20"}, "2110-20",
                                          {{"2022-6", "ST 2022-6"}, {"2110-50", "ST 2022-8"}, {"2110-20", "ST 2110"}});
        NodeBuilder ptp(liveip.CreateNode("ptp"));
        ptp.CreateIntegerParameter("domain", 0, 0, 255);
        NodeBuilder yondzub(root.CreateNode("hardware"));
        // Has no permission, so users outside the admin group can edit it; the test relies on this
        // to tell a refused right from a refused value.
        yondzub.CreateIntegerParameter("qsfpPrimaryModule", 29, 25, 30);
    }

    void ComposeParameterDependencies(ConfigurationBuilder& builder) const override
    {
        // The SDI port of each input defaults to its channel number.
        builder.AddIntegerValueMetadataDependency("/channels/ins/{i}/video/sdi/port", {},
                                                  [](const InvolvedParameters& involved) {
                                                      // "i" is the placeholder of the URI above, and its
                                                      // instantiated text is the input's number. The list
                                                      // allows 12 inputs but the port range ends at 4, so
                                                      // the number is capped to keep the default in range:
                                                      // input 3 gets 3, input 12 gets 4.
                                                      const int channel = std::stoi(involved.GetInstantiatedTemplatedNode("i"));
                                                      return IntegerValueMetadata{std::min(channel, 4), 1, 4, 1};
                                                  });
        // The transport switch in the test reports just the PTP domain as impacted. Ports whose
        // values are valid are thus not touched by this kind of reset.
        builder.AddResetDependency({{"/channels/ins/{i}/video/sdi/port", "port"}},
                                   {{"/liveip/transport", "transport"}}, ResetDependency::WhenInvalid);
        // Hides the domain while the transport is "2022-6". A hidden parameter also stops being
        // editable, which is how the test observes it.
        builder.AddVisibilityMetadataDependency({{"/liveip/ptp/domain", "domain"}}, {{"/liveip/transport", "transport"}},
                                                [](const InvolvedParameters& involved) {
                                                    return Visibility(involved.GetDependorParameter("transport")
                                                                          .AsEnumeration()
                                                                          .GetValue() != "2022-6");
                                                });
    }

    void ComposeParameterValidationRules(ConfigurationBuilder& builder) const override
    {
        // With "{i}" the rule exists once per input and sees one label at a time. It already acts
        // inside SetValue, which refuses an empty label.
        builder.AddStringParameterValidationRule("/channels/ins/{i}/label", {},
                                                 [](const InvolvedParameters&, const std::string& label) {
                                                     return label.empty() ? ValidationResult("Empty label")
                                                                          : ValidationResult();
                                                 });
        // With "[i]" all labels arrive together under one alias in a single call, which a
        // comparison between inputs needs.
        builder.AddInterParameterValidationRule(
            {{"/channels/ins/[i]/label", "labels"}}, {}, [](const InvolvedParameters& involved) {
                std::vector<std::string> seen;
                for (auto it = involved.GetAggregatedDependentParameterCBegin("labels");
                     it != involved.GetAggregatedDependentParameterCEnd("labels"); ++it) {
                    const std::string& label = it->AsString().GetValue();
                    // Stops at the first repeated label: for "in", "in", "in" the second one is
                    // found and the message is "Duplicate label in". A linear search is enough for
                    // at most 12 inputs, and an empty list passes.
                    if (std::find(seen.begin(), seen.end(), label) != seen.end())
                        return ValidationResult("Duplicate label " + label);
                    seen.push_back(label);
                }
                return ValidationResult();
            });
    }
};

} // namespace

TEST(ConfigurationBuilder, MiniatureIPConfigurationEndToEnd)
{
    // The factory is a temporary and is gone after this statement, while its functions go on
    // running as values change. The lambdas in its hooks must therefore not capture "this".
    Configuration configuration = MiniatureIPFactory("tavrolix").Create();
    EXPECT_EQ(configuration.Name(), "production");
    EXPECT_EQ(configuration.GetListParameter(URI("/channels/ins"))->GetValue(), 1u);
    EXPECT_EQ(configuration.GetListParameter(URI("/video/spyv"))->GetValue(), 2u);
    EXPECT_EQ(configuration.GetListParameter(URI("/video/spyv"))->SetValue(3u).ErrorMessage(),
              "Count (3) is out of range [2;2]");
    EXPECT_TRUE(configuration.IsEditable(URI("/video/rate")));
    EXPECT_TRUE(configuration.Validate().IsValid());

    // Inputs added after the build: permission, defaults and rules follow.
    ASSERT_TRUE(configuration.GetListParameter(URI("/channels/ins"))->SetValue(3u).IsValid());
    EXPECT_TRUE(configuration.IsEditable(URI("/channels/ins/3/video")));
    EXPECT_EQ(configuration.GetIntegerParameter(URI("/channels/ins/3/video/sdi/port"))->GetValue(), 3);
    // The three inputs still share the default label. Growing the list was accepted all the same,
    // so a broken inter-parameter rule shows up in Validate and does not block the change.
    EXPECT_EQ(configuration.Validate().HighestPriorityValidationResult().GetMessage(), "Duplicate label in");
    ASSERT_TRUE(configuration.GetStringParameter(URI("/channels/ins/2/label"))->SetValue("b").IsValid());
    EXPECT_EQ(configuration.GetStringParameter(URI("/channels/ins/3/label"))->SetValue("").ErrorMessage(),
              "Empty label");
    // SetValue has just refused the empty label, so ForceValue is used to bring an invalid value
    // into the tree for Validate to find.
    At<StringParameterNode>(*configuration.GetRoot(), "/channels/ins/3/label").ForceValue("", false);
    EXPECT_EQ(configuration.Validate().HighestPriorityValidationResult().GetMessage(), "Empty label")
        << "inter-parameter rules wait for valid parameters";
    // The labels are now "in", "b" and "c", which satisfies both rules.
    ASSERT_TRUE(configuration.GetStringParameter(URI("/channels/ins/3/label"))->SetValue("c").IsValid());
    EXPECT_TRUE(configuration.Validate().IsValid());

    // Visibility follows the transport.
    EXPECT_TRUE(configuration.IsEditable(URI("/liveip/ptp/domain")));
    SetValueResult result = configuration.GetEnumerationParameter(URI("/liveip/transport"))->SetValue("2022-6");
    EXPECT_FALSE(configuration.IsEditable(URI("/liveip/ptp/domain")));
    EXPECT_EQ(Texts(result.GetImpactedParameters()), std::vector<std::string>{"/production/liveip/ptp/domain"});
    EXPECT_EQ(configuration.GetEnumerationParameter(URI("/liveip/transport"))->GetMetadata().GetValueMetadata().DisplayText("2110-50"),
              "ST 2022-8");

    // A watcher reads the same tree without the setup right.
    Configuration watched = MiniatureIPFactory("watcher").Create();
    EXPECT_FALSE(watched.IsEditable(URI("/video/rate")));
    EXPECT_FALSE(watched.IsEditable(URI("/channels/ins/1/video")));
    EXPECT_TRUE(watched.IsEditable(URI("/hardware/qsfpPrimaryModule")));
    // A count of 2 lies within 0 to 12, so the missing permission is the sole reason for this
    // refusal. The next check is the opposite case: the parameter is editable and the value is out
    // of range.
    EXPECT_EQ(watched.GetListParameter(URI("/channels/ins"))->SetValue(2u).ErrorMessage(),
              "Parameter value is not editable");
    EXPECT_EQ(watched.GetIntegerParameter(URI("/hardware/qsfpPrimaryModule"))->SetValue(31).ErrorMessage(),
              "Value (31) is out of range [25;30]");
    // "production" is the name of the root node, not a user in one of the groups.
    EXPECT_EQ(ErrorOf([] { MiniatureIPFactory("production").Create(); }), "Unknown user");

    // The configuration exchange: a read-only copy, compared and merged back.
    Configuration reference = MiniatureIPFactory("tavrolix").CreateReadOnlyConfiguration();
    // The fresh copy has one input and the edited configuration has three. Seen from the copy, the
    // list count is modified, and a label that exists only in the argument counts as removed.
    Differences differences = reference.Compare(configuration);
    EXPECT_EQ(differences.Find(URI("/channels/ins"))->GetNature(), Difference::Modified);
    EXPECT_EQ(differences.Find(URI("/channels/ins/3/label"))->GetNature(), Difference::Removed);
    // Assignment brings over the added inputs along with the values, so the comparison after it
    // finds nothing.
    reference = configuration;
    EXPECT_EQ(reference.Compare(configuration).Size(), 0u);
    Configuration copy = configuration.clone();
    // Growing the clone makes an input that did not exist when it was copied. Its port of 4 can
    // only come from the dependency running in the clone.
    ASSERT_TRUE(copy.GetListParameter(URI("/channels/ins"))->SetValue(4u).IsValid());
    EXPECT_EQ(copy.GetIntegerParameter(URI("/channels/ins/4/video/sdi/port"))->GetValue(), 4)
        << "a clone keeps its metadata dependencies";
}

}  // namespace BuilderTestsCases
}  // namespace
