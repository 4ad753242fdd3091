#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ConfigurationFixture.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TopologicalDependenciesTestsCases {

using namespace Fixture;

namespace {

// A reset dependency stands in for any dependency kind: its instances are
// what this expansion produces.
const TopologicalDependencies& Instances(Node& anchor)
{
    return anchor.GetDependencies().GetResetDependencies().back()->GetTopologicalDependencies();
}

std::vector<std::string> Values(const TopologicalDependencies& dependencies, const std::string& name)
{
    std::vector<std::string> values;
    for (const TopologicalDependency& instance : dependencies)
        values.push_back(instance.InstantiatedTemplatedNodeValue(name));
    return values;
}

} // namespace

// The expansion as it was first written: each level's maps copied for each
// child with the placeholder bound, every map made by inserting its URIs one
// by one, and the values copied for each child.
namespace Former {

using Aliased = TopologicalDependencies::TemplatedAliases;
using Values = TopologicalDependencies::Values;

// An instance as text: its dependents, its dependors (URI and alias), its values.
using Texts = std::vector<std::pair<std::string, std::string>>;
struct Made {
    Texts dependents;
    Texts dependors;
    Texts values;
    bool operator==(const Made&) const = default;
};

std::size_t FirstPlaceholder(const TemplatedURI& uri)
{
    const auto& names = uri.Names();
    return static_cast<std::size_t>(std::find_if(names.begin(), names.end(), TemplatedURI::IsPlaceholder) -
                                    names.begin());
}

bool ExpandableFirst(const TemplatedURI& uri)
{
    const std::size_t first = FirstPlaceholder(uri);
    return first != uri.Names().size() && uri.Names()[first].ToString().front() == '[';
}

const Node* HolderOfFirst(Node* root, const TemplatedURI& uri)
{
    const auto& names = uri.Names();
    return root->GetChild(SubURI(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(FirstPlaceholder(uri))));
}

bool Resolve(Node* root, Aliased& dependents, Aliased& dependors)
{
    bool expanded = false;
    auto resolve = [&](const Aliased& side, Aliased& out) {
        for (const auto& [uri, alias] : side) {
            if (!ExpandableFirst(uri)) {
                out[uri] = alias;
                continue;
            }
            const Node* holder = HolderOfFirst(root, uri);
            if (holder == nullptr)
                return false;
            for (const URI::NodeID& child : holder->ChildrenName())
                out[uri.InstantiateAs(uri.GetFirstTemplatedNode(), child)] = alias;
            expanded = true;
        }
        return true;
    };
    Aliased newDependents;
    Aliased newDependors;
    if (!resolve(dependents, newDependents) || !resolve(dependors, newDependors))
        return false;
    dependents = newDependents;
    dependors = newDependors;
    return expanded ? Resolve(root, dependents, dependors) : true;
}

Aliased Bound(const Aliased& map, const std::string& name, const URI::NodeID& value)
{
    Aliased bound;
    for (const auto& [uri, alias] : map)
        bound[uri.HasGenericTemplatedNode(name) ? uri.InstantiateAs(name, value) : uri] = alias;
    return bound;
}

// Appends the URIs as text; false when one names no parameter.
bool Concrete(Node* root, const Aliased& side, Texts& out)
{
    for (const auto& [uri, alias] : side) {
        const URI concrete = uri.Instantiate();
        if (Node::ParameterOf(root->GetChild(SubURI(concrete))) == nullptr)
            return false;
        out.emplace_back(concrete.ToString(), alias);
    }
    return true;
}

void Build(Node* root, Aliased dependents, Aliased dependors, const Values& values, std::vector<Made>& made)
{
    if (!Resolve(root, dependents, dependors))
        return;
    const TemplatedURI* templated = nullptr;
    for (const Aliased* side : {&dependents, &dependors})
        for (const auto& entry : *side)
            if (templated == nullptr && entry.first.HasTemplatedNode())
                templated = &entry.first;
    if (templated == nullptr) {
        Made instance;
        if (!Concrete(root, dependents, instance.dependents) || !Concrete(root, dependors, instance.dependors))
            return;
        instance.values.assign(values.begin(), values.end());
        made.push_back(std::move(instance));
        return;
    }
    const std::string name = templated->GetFirstTemplatedNode();
    const Node* holder = ExpandableFirst(*templated) ? nullptr : HolderOfFirst(root, *templated);
    if (holder == nullptr)
        return;
    for (const URI::NodeID& child : holder->ChildrenName()) {
        Values childValues(values);
        childValues[name] = child.ToString();
        Build(root, Bound(dependents, name, child), Bound(dependors, name, child), childValues, made);
    }
}

std::vector<Made> Of(const TopologicalDependencies& dependencies)
{
    std::vector<Made> made;
    for (const TopologicalDependency& instance : dependencies) {
        Made text;
        for (const auto& [uri, alias] : instance.GetDependentURIs())
            text.dependents.emplace_back(uri.ToString(), alias);
        for (const auto& [uri, alias] : instance.GetDependorURIs())
            text.dependors.emplace_back(uri.ToString(), alias);
        text.values.assign(instance.GetValues().begin(), instance.GetValues().end());
        made.push_back(std::move(text));
    }
    return made;
}

} // namespace Former

// The expansion binds each level's placeholder in place and makes its maps
// without searching them: it makes what the former one made, instance for
// instance, on a tree whose lists differ in length (one empty) and whose
// names do not sort as numbers.
// A tree whose outputs have 2, 0 and 3 streams and are named 1, 2 and 10.
std::unique_ptr<Node> OutputsTree()
{
    auto tree = MakeTree(0, 0);
    Node& outs = At<Node>(*tree, "/channels/outs");
    outs.AddChild(MakeOutput("1", 2), false);
    outs.AddChild(MakeOutput("2", 0), false);
    outs.AddChild(MakeOutput("10", 3), false);
    return tree;
}

struct ExpansionCase {
    Aliases dependents;
    Aliases dependors;
};

// Dependencies over OutputsTree that exercise every step of the expansion.
std::vector<ExpansionCase> ExpansionCases()
{
    return {
        {{{"/channels/outs/{l}/audio/streams/{n}/startaudiotrack", "single"}},
         {{"/channels/outs/{l}/audio/streams/{n}/enabled", "enabled"}}},
        {{{"/multiviewers/layout", "single"}}, {{"/channels/outs/[l]/audio/streams/[c]/channelcount", "counts"}}},
        {{{"/channels/outs/{l}/name", "single"}}, {{"/channels/outs/{l}/audio/streams/[n]/enabled", "all"}}},
        {{{"/channels/outs/{l}/name", "single"}}, {{"/channels/outs/[l]/name", "names"}}},
        // Bound, one dependor becomes another (the later alias stays), or
        // sorts before one that had no placeholder.
        {{{"/channels/outs/{l}/audio/streams/{n}/codec", "single"}},
         {{"/channels/outs/{l}/audio/streams/1/enabled", "a"},
          {"/channels/outs/{l}/audio/streams/{n}/enabled", "b"},
          {"/channels/outs/{l}/audio/streams/3/enabled", "c"}}},
        // A placeholder bound below some outputs' streams only: an output
        // with no stream binds none.
        {{{"/channels/outs/{l}/name", "single"}}, {{"/channels/outs/{l}/audio/streams/[s]/{p}", "parameters"}}},
        // One name for two placeholders: the inner binding, then the outer again.
        {{{"/channels/outs/{l}/audio/streams/{l}/enabled", "single"}}, {}},
        {{{"/channels/outs/{l}/name", "name"}, {"/liveip/transport", "transport"}}, {{"/multiviewers/enabled", "on"}}},
        {{{"/channels/outs/{l}/audio/streams/{n}/channelcount", "count"}},
         {{"/channels/outs/{m}/name", "other"}, {"/channels/outs/{l}/name", "own"}}},
    };
}

TEST(ConfigurationTopologicalDependencies, ExpansionMakesWhatTheFormerOneMade)
{
    auto tree = OutputsTree();
    for (const ExpansionCase& c : ExpansionCases()) {
        Anchored anchored = Anchor(*tree, c.dependents, c.dependors);
        std::vector<Former::Made> former;
        Former::Build(anchored.root, anchored.dependents, anchored.dependors, {}, former);
        const TopologicalDependencies made(anchored.root, std::move(anchored.dependents),
                                           std::move(anchored.dependors), nullptr);
        EXPECT_FALSE(former.empty()) << c.dependents.front().first;
        EXPECT_TRUE(Former::Of(made) == former) << c.dependents.front().first;
    }
}

// An instance's parameters by alias, each alias's in the order of the
// URIs, as looking every URI up from the dependency's root finds them.
TopologicalDependency::AliasParameters LookedUp(Node* root, const TopologicalDependency::URIAliases& uris)
{
    TopologicalDependency::AliasParameters parameters;
    for (const auto& [uri, alias] : uris)
        parameters[alias].push_back(Node::ParameterOf(root->GetChild(SubURI(uri))));
    return parameters;
}

// The nodes an instance is made with, found URI after URI from the ones
// before, are those a look-up of each URI from the root finds: in an
// expansion and in a copy of its instances over a copy of the tree.
TEST(ConfigurationTopologicalDependencies, InstancesResolveToTheNodesOfTheirURIs)
{
    auto tree = OutputsTree();
    std::vector<ExpansionCase> cases = ExpansionCases();
    // URIs of one instance at several depths, sharing more or fewer names
    // with the one before, some of them siblings.
    cases.push_back({{{"/channels/outs/{l}/audio/streams/{n}/enabled", "single"}},
                     {{"/channels/outs/{l}/name", "name"},
                      {"/channels/outs/{l}/audio/streams/{n}/codec", "codec"},
                      {"/channels/outs/{l}/audio/streams/{n}/channelcount", "count"},
                      {"/channels/outs/{l}/audio/streams/1/channelcount", "first"},
                      {"/multiviewers/layout", "layout"},
                      {"/liveip/transport", "transport"}}});
    // A dependor missing under output 2 (no stream) and output 1 (no third).
    cases.push_back({{{"/channels/outs/{l}/name", "single"}}, {{"/channels/outs/{l}/audio/streams/3/codec", "third"}}});
    auto copy = tree->clone(nullptr);
    std::size_t instances = 0;
    for (const ExpansionCase& c : cases) {
        SCOPED_TRACE(c.dependents.front().first + " " + (c.dependors.empty() ? "" : c.dependors.back().first));
        Anchored anchored = Anchor(*tree, c.dependents, c.dependors);
        const TopologicalDependencies made(anchored.root, std::move(anchored.dependents),
                                           std::move(anchored.dependors), nullptr);
        Node* copyRoot = copy->GetChild(SubURI::BelowRoot(made.Root()->AbsoluteURI()));
        ASSERT_NE(copyRoot, nullptr);
        const TopologicalDependencies copied = made.clone(copyRoot, TopologicalDependencies::CloneInstances::Copy);
        ASSERT_EQ(copied.Size(), made.Size());
        for (const TopologicalDependencies* side : {&made, &copied}) {
            for (const TopologicalDependency& instance : *side) {
                EXPECT_TRUE(instance.IsValid());
                EXPECT_TRUE(instance.GetDependents() == LookedUp(side->Root(), instance.GetDependentURIs()));
                EXPECT_TRUE(instance.GetDependors() == LookedUp(side->Root(), instance.GetDependorURIs()));
                ++instances;
            }
        }
    }
    EXPECT_EQ(instances, 2u * 53u);
}

TEST(ConfigurationTopologicalDependencies, GenericSegmentsMultiplyAndFollowTheTree)
{
    auto tree = MakeTree(2, 2);
    Node* anchor = AddReset(*tree, "/channels/outs/{l}/audio/streams/{n}/startaudiotrack",
                            {{"/channels/outs/{l}/audio/streams/{n}/enabled", "enabled"}}, ResetDependency::Always);
    EXPECT_EQ(anchor, &At<Node>(*tree, "/channels/outs"));
    const TopologicalDependencies& dependencies = Instances(*anchor);
    ASSERT_EQ(dependencies.Size(), 4u);
    for (const TopologicalDependency& instance : dependencies)
        EXPECT_TRUE(instance.IsValid());
    EXPECT_EQ(Values(dependencies, "l"), (std::vector<std::string>{"1", "1", "2", "2"}));
    EXPECT_EQ(Values(dependencies, "n"), (std::vector<std::string>{"1", "2", "1", "2"}));
    const TopologicalDependency& first = *dependencies.begin();
    EXPECT_EQ(first.GetDependorURIs().begin()->first, URI("/1/audio/streams/1/enabled"));
    EXPECT_EQ(first.DependentParameter()->AbsoluteURI(), URI("/cfg/channels/outs/1/audio/streams/1/startaudiotrack"));
    EXPECT_EQ(first.InstantiatedTemplatedNodeValue("x"), "");

    // A third stream under output 1: the node's add rebuilds the instances.
    At<Node>(*tree, "/channels/outs/1/audio/streams").AddChild(MakeStream("3"), true);
    EXPECT_EQ(Instances(*anchor).Size(), 5u);
    // Removing an output rebuilds them as well.
    tree->RemoveChild(URI("/channels/outs/2"));
    EXPECT_EQ(Instances(*anchor).Size(), 3u);
}

TEST(ConfigurationTopologicalDependencies, SharedSegmentNamesBindTogether)
{
    // dependent /a/{x}/p, dependor /b/{x}/q; /b/2 is missing.
    Node root(URI::NodeID("r"));
    for (const char* side : {"a", "b"}) {
        auto holder = std::make_unique<Node>(URI::NodeID(side));
        for (const char* x : {"1", "2"}) {
            if (std::string(side) == "b" && std::string(x) == "2")
                continue;
            auto item = std::make_unique<Node>(URI::NodeID(x));
            item->AddChild(std::make_unique<BooleanParameterNode>(URI::NodeID(side == std::string("a") ? "p" : "q"), false),
                           false);
            holder->AddChild(std::move(item), false);
        }
        root.AddChild(std::move(holder), false);
    }
    Node* anchor = AddReset(root, "/a/{x}/p", {{"/b/{x}/q", "q"}}, ResetDependency::Always);
    const TopologicalDependencies& dependencies = Instances(*anchor);
    ASSERT_EQ(dependencies.Size(), 1u);
    const TopologicalDependency& instance = *dependencies.begin();
    EXPECT_EQ(instance.DependentParameter()->AbsoluteURI(), URI("/r/a/1/p"));
    EXPECT_EQ(instance.DependorParameter("q")->AbsoluteURI(), URI("/r/b/1/q"));
}

TEST(ConfigurationTopologicalDependencies, ExpandableSegmentsAggregate)
{
    auto tree = MakeTree(2, 1);
    AddReset(*tree, "/multiviewers/layout",
             {{"/channels/outs/[l]/audio/streams/[c]/channelcount", "counts"}}, ResetDependency::Always);
    const TopologicalDependencies& dependencies = Instances(*tree);
    ASSERT_EQ(dependencies.Size(), 1u);
    const TopologicalDependency& instance = *dependencies.begin();
    EXPECT_TRUE(instance.IsAggregatedDependorParameterAlias("counts"));
    EXPECT_FALSE(instance.IsAggregatedDependentParameterAlias("single"));
    EXPECT_EQ(ErrorOf([&] { instance.DependorParameter("counts"); }), "Aggregated alias");
    std::vector<URI> nodes;
    for (auto it = instance.DependorsParameterCBegin("counts"); it != instance.DependorsParameterCEnd("counts"); ++it)
        nodes.push_back((*it)->AbsoluteURI());
    EXPECT_EQ(Texts(nodes), (std::vector<std::string>{"/cfg/channels/outs/1/audio/streams/1/channelcount",
                                                      "/cfg/channels/outs/2/audio/streams/1/channelcount"}));
    EXPECT_EQ(instance.DependorsParameterSize(), 1u);
    EXPECT_TRUE(instance.DependsOn(URI("/channels/outs/2/audio/streams/1/channelcount")));
}

TEST(ConfigurationTopologicalDependencies, ExpandableSegmentsInAscendingNameOrder)
{
    auto tree = MakeTree(0, 0);
    Node& outs = At<Node>(*tree, "/channels/outs");
    for (const char* l : {"2", "10", "1"})
        outs.AddChild(MakeOutput(l, 1), false);
    AddReset(*tree, "/multiviewers/layout", {{"/channels/outs/[l]/name", "names"}}, ResetDependency::Always);
    const TopologicalDependency& instance = *Instances(*tree).begin();
    std::vector<URI> nodes;
    for (auto it = instance.DependorsParameterCBegin("names"); it != instance.DependorsParameterCEnd("names"); ++it)
        nodes.push_back((*it)->AbsoluteURI());
    EXPECT_EQ(Texts(nodes), (std::vector<std::string>{"/cfg/channels/outs/1/name", "/cfg/channels/outs/10/name",
                                                      "/cfg/channels/outs/2/name"}));
}

TEST(ConfigurationTopologicalDependencies, MissingInstancesYieldNothing)
{
    auto tree = MakeTree(1, 0);
    // The holder of the expandable segment does not exist: no instance.
    TopologicalDependencies missing(tree.get(), TemplatedURI("/multiviewers/layout"),
                                    {std::map<TemplatedURI, std::string>{{TemplatedURI("/nowhere/[x]/p"), "p"}}},
                                    nullptr);
    EXPECT_EQ(missing.Size(), 0u);
    // The holder exists without children: the alias disappears.
    TopologicalDependencies empty(
        tree.get(), TemplatedURI("/multiviewers/layout"),
        {std::map<TemplatedURI, std::string>{{TemplatedURI("/channels/outs/1/audio/streams/[n]/enabled"), "e"},
                                             {TemplatedURI("/liveip/transport"), "t"}}},
        nullptr);
    ASSERT_EQ(empty.Size(), 1u);
    EXPECT_EQ(empty.begin()->DependorParameter("e"), nullptr);
    EXPECT_NE(empty.begin()->DependorParameter("t"), nullptr);
    // A generic segment without children: no instance.
    TopologicalDependencies generic(tree.get(), TemplatedURI("/channels/outs/1/audio/streams/{n}/enabled"), {},
                                    nullptr);
    EXPECT_EQ(generic.Size(), 0u);
}

TEST(ConfigurationTopologicalDependencies, AliasesAndParameterAccess)
{
    auto tree = MakeTree(1, 1);
    Node* root = tree.get();
    using Map = std::map<TemplatedURI, std::string>;
    EXPECT_EQ(ErrorOf([&] {
                  TopologicalDependencies(root, TemplatedURI("/multiviewers/layout"),
                                          {Map{{TemplatedURI("/multiviewers/enabled"), "x"},
                                               {TemplatedURI("/liveip/transport"), "x"}}},
                                          nullptr);
              }),
              "The same alias could not represent different TemplatedURIs");
    // One alias on both sides is accepted.
    TopologicalDependencies both(root, {Map{{TemplatedURI("/multiviewers/layout"), "x"}}},
                                 {Map{{TemplatedURI("/multiviewers/enabled"), "x"}}}, nullptr);
    ASSERT_EQ(both.Size(), 1u);

    TopologicalDependencies two(root,
                                {Map{{TemplatedURI("/multiviewers/layout"), "layout"},
                                     {TemplatedURI("/multiviewers/enabled"), "enabled"}}},
                                {Map{{TemplatedURI("/liveip/transport"), "transport"}}}, nullptr);
    const TopologicalDependency& instance = *two.begin();
    EXPECT_EQ(ErrorOf([&] { instance.DependentParameter(); }), "Available only with only one dependent parameter");
    EXPECT_EQ(instance.DependentsParameterSize(), 2u);
    EXPECT_FALSE(instance.DependsOn(URI("/multiviewers/layout")));
    EXPECT_TRUE(instance.DependsOn(URI("/liveip/transport")));
    EXPECT_EQ(instance.DependorParameter("unknown"), nullptr);
    EXPECT_FALSE(instance.IsAggregatedDependorParameterAlias("unknown"));
    EXPECT_EQ(instance.DependorsParameterCBegin("unknown"), instance.DependorsParameterCEnd("unknown"));

    // A URI that names a plain node is no dependency.
    EXPECT_EQ(ErrorOf([&] { TopologicalDependencies(root, TemplatedURI("/multiviewers"), {}, nullptr); }),
              "Invalid dependency");
    EXPECT_EQ(ErrorOf([] { TopologicalDependency(nullptr, URI("/a"), {}, nullptr); }), "Dependency root is null");
    EXPECT_EQ(ErrorOf([] { TopologicalDependencies(nullptr, TemplatedURI("/a"), {}, nullptr); }),
              "Dependency root is null");
}

// The instances' parameter test answers as the cast does, for every kind
// of node of a tree, asked first and again.
TEST(ConfigurationTopologicalDependencies, ParametersAreToldAsTheCastTellsThem)
{
    auto tree = MakeTree(2, 2);
    std::vector<Node*> nodes{nullptr};
    std::function<void(Node&)> collect = [&](Node& node) {
        nodes.push_back(&node);
        for (const auto& child : node.GetChildren())
            collect(*child.second);
    };
    collect(*tree);
    std::size_t parameters = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (Node* node : nodes) {
            ParameterNode* parameter = Node::ParameterOf(node);
            EXPECT_EQ(parameter, dynamic_cast<ParameterNode*>(node))
                << (node != nullptr ? node->AbsoluteURI().ToString() : "null") << " pass " << pass;
            parameters += parameter != nullptr ? 1 : 0;
        }
    EXPECT_GT(parameters, 0u);
    EXPECT_LT(parameters, 2 * nodes.size() - 2);
}

TEST(ConfigurationTopologicalDependencies, ValidityFollowsTheTree)
{
    auto tree = MakeTree(1, 1);
    TopologicalDependencies dependencies(tree.get(), TemplatedURI("/multiviewers/layout"),
                                         {std::map<TemplatedURI, std::string>{{TemplatedURI("/liveip/transport"), "t"}}},
                                         std::make_shared<ResetDependencyOwnerModifier>());
    EXPECT_TRUE(At<Node>(*tree, "/multiviewers/layout").IsResetDependencyOwner());
    EXPECT_FALSE(At<Node>(*tree, "/liveip/transport").IsResetDependencyOwner());
    std::shared_ptr<Node> removed = tree->RemoveChild(URI("/liveip/transport"));
    dependencies.UpdateValidity();
    EXPECT_FALSE(dependencies.begin()->IsValid());
    dependencies.ReBuild();
    EXPECT_EQ(dependencies.Size(), 0u);

    std::unique_ptr<Node> copy = tree->clone(nullptr);
    TopologicalDependencies cloned = dependencies.clone(copy.get());
    EXPECT_EQ(cloned.Root(), copy.get());
    EXPECT_EQ(cloned.GetOwnerModifier(), dependencies.GetOwnerModifier());
}

}  // namespace TopologicalDependenciesTestsCases
}  // namespace
