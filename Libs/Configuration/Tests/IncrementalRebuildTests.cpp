#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <span>
#include <sstream>

#include "ListFixture.hpp"

// The instances a layout change keeps or makes again must be what a whole
// expansion over the changed tree makes: same instances, same order, same
// nodes, the same owner marks set, the same index answers.
namespace {
namespace IncrementalRebuildTestsCases {

using namespace Fixture;

namespace {

// /cfg with lists long enough that their names sort apart from their
// counts ("10" between "1" and "2"):
//   channels/outs                    list in [0;12] of outputs:
//     <l>/name                       string
//     <l>/audio/streams              list in [0;12] of streams (enabled, channelcount, codec)
//     <l>/video                      union of "sdi" (port) and "ip" (address, port)
//   liveip/transport, multiviewers/enabled, multiviewers/layout
std::unique_ptr<Node> MakeLongListTree(unsigned int outputs, unsigned int streams)
{
    NodeBuilder builder;
    builder.CreateNode("cfg");
    NodeBuilder channels(builder.CreateNode("channels"));
    channels.CreateListParameter("outs", outputs, 0, 12, [streams](NodeBuilder& output) {
        output.CreateStringParameter("name", "out", 8);
        NodeBuilder audio(output.CreateNode("audio"));
        audio.CreateListParameter("streams", streams, 0, 12, &ComposeStream);
        output.CreateUnionParameter("video", {"sdi"}, VideoAlternatives());
    });
    NodeBuilder liveip(builder.CreateNode("liveip"));
    liveip.CreateEnumerationParameter("transport", {"udp", "rtp", "srt"}, "udp");
    NodeBuilder multiviewers(builder.CreateNode("multiviewers"));
    multiviewers.CreateBooleanParameter("enabled", false);
    multiviewers.CreateIntegerParameter("layout", 4, 1, 16);
    return std::move(builder).GetTree();
}

// Every kind of dependency, over nested lists, a union, expandable
// placeholders, and none.
void AddDependencies(Node& tree)
{
    // Nested generic placeholders, anchored at the outer list.
    AddReset(tree, "/channels/outs/{l}/audio/streams/{n}/channelcount",
             {{"/channels/outs/{l}/audio/streams/{n}/enabled", "enabled"}}, ResetDependency::Always);
    // Through the union, anchored at the root, with a dependor outside the lists.
    AddReset(tree, "/channels/outs/{l}/video/ip/port", {{"/liveip/transport", "transport"}},
             ResetDependency::Always);
    // Both alternatives at once: instances only where both are chosen.
    AddMetadata<IntegerValueMetadata>(tree, "/channels/outs/{l}/video/ip/port",
                                      {{"/channels/outs/{l}/video/sdi/port", "sdi"}},
                                      [](const InvolvedParameters&) { return IntegerValueMetadata{1, 1, 4, 1}; });
    // An expandable placeholder under a generic one.
    AddInterRule(tree, {{"/channels/outs/{l}/audio/streams/[n]/channelcount", "counts"}},
                 {{"/channels/outs/{l}/name", "name"}},
                 [](const InvolvedParameters&) { return ValidationResult(); }, 1);
    // An expandable placeholder over the outer list.
    AddVisibility(tree, {{"/multiviewers/layout", "layout"}}, {{"/channels/outs/[l]/name", "names"}},
                  [](const InvolvedParameters&) { return Visibility(); });
    // An expandable placeholder resolved before a generic one over the same
    // list: each instance names every output.
    AddVisibility(tree, {{"/channels/outs/{l}/video/sdi/port", "port"}}, {{"/channels/outs/[m]/name", "names"}},
                  [](const InvolvedParameters&) { return Visibility(); });
    // A per-parameter rule below the union.
    AddRule<int>(tree, "/channels/outs/{l}/video/sdi/port", {{"/multiviewers/layout", "layout"}},
                 [](const InvolvedParameters&, const int&) { return ValidationResult(); }, 2);
    // Nothing below any list.
    AddReset(tree, "/multiviewers/layout", {{"/multiviewers/enabled", "enabled"}}, ResetDependency::Always);
}

void ForEachNode(Node& node, const std::function<void(Node&)>& visit)
{
    visit(node);
    for (const auto& child : node.GetChildren())
        ForEachNode(*child.second, visit);
}

std::vector<TopologicalDependencies*> AllDependencies(Node& tree)
{
    std::vector<TopologicalDependencies*> all;
    ForEachNode(tree, [&all](Node& node) {
        NodeDependencies& dependencies = node.GetDependencies();
        for (const auto& d : dependencies.GetResetDependencies())
            all.push_back(&d->GetTopologicalDependencies());
        for (const auto& d : dependencies.GetMetadataDependencies())
            all.push_back(&d->GetTopologicalDependencies());
        for (const auto& d : dependencies.GetVisibilityDependencies())
            all.push_back(&d->GetTopologicalDependencies());
        for (const auto& d : dependencies.GetInterParameterValidationRules())
            all.push_back(&d->GetTopologicalDependencies());
        for (const auto& d : dependencies.GetParameterValidationRules())
            all.push_back(&d->GetTopologicalDependencies());
    });
    return all;
}

// Notes the nodes a whole expansion marks, by the kind of mark.
struct MarkRecorder : DependencyOwnerModifier {
    std::shared_ptr<DependencyOwnerModifier> kind;
    std::vector<Node*> marked;
    void SetDependencyOwner(Node& node) override { marked.push_back(&node); }
    void ClearDependencyOwner(Node&) override {}
};

bool HasMark(const DependencyOwnerModifier& kind, const Node& node)
{
    if (dynamic_cast<const ResetDependencyOwnerModifier*>(&kind))
        return node.IsResetDependencyOwner();
    if (dynamic_cast<const DynamicMetadataDependencyOwnerModifier*>(&kind))
        return node.IsDynamicMetadataDependencyOwner();
    if (dynamic_cast<const InterParameterDependencyOwnerModifier*>(&kind))
        return node.IsInterParameterDependencyOwner();
    if (dynamic_cast<const ParameterDependencyOwnerModifier*>(&kind))
        return node.IsParameterDependencyOwner();
    return node.IsCommonMetadataDependencyOwner();
}

std::string Describe(const TopologicalDependency& instance)
{
    std::ostringstream text;
    text << (instance.IsValid() ? "valid" : "invalid") << " root " << instance.Root();
    for (const auto& [uri, alias] : instance.GetDependentURIs())
        text << " dependent " << alias << "=" << uri.ToString();
    for (const auto& [uri, alias] : instance.GetDependorURIs())
        text << " dependor " << alias << "=" << uri.ToString();
    for (const auto& [name, value] : instance.GetValues())
        text << " " << name << ":" << value;
    for (const auto* side : {&instance.GetDependents(), &instance.GetDependors()})
        for (const auto& [alias, parameters] : *side) {
            text << " " << alias << "->";
            for (const ParameterNode* parameter : parameters)
                text << " " << parameter << " " << parameter->AbsoluteURI().ToString();
        }
    return text.str();
}

std::vector<std::string> Describe(const TopologicalDependencies& dependencies)
{
    std::vector<std::string> lines;
    for (const TopologicalDependency& instance : dependencies)
        lines.push_back(Describe(instance));
    return lines;
}

// The index answers for every parameter and every dependor URI of either side.
std::vector<std::string> IndexAnswers(const TopologicalDependencies& dependencies, Node& tree,
                                      const std::set<URI>& dependors)
{
    std::vector<std::string> answers;
    auto position = [&dependencies](const TopologicalDependency* instance) {
        return std::to_string(instance - &*dependencies.begin());
    };
    ForEachNode(tree, [&](Node& node) {
        auto* parameter = dynamic_cast<const ParameterNode*>(&node);
        if (parameter == nullptr)
            return;
        std::string line = node.AbsoluteURI().ToString() + " single:";
        for (const TopologicalDependency* instance : dependencies.WithSingleDependent(parameter))
            line += " " + position(instance);
        line += " dependent:";
        for (std::size_t at : dependencies.WithDependent(parameter))
            line += " " + std::to_string(at);
        answers.push_back(line);
    });
    for (const URI& uri : dependors) {
        std::string line = uri.ToString() + " depending:";
        for (std::size_t at : dependencies.DependingOn(uri))
            line += " " + std::to_string(at);
        answers.push_back(line);
    }
    return answers;
}

std::vector<std::size_t> Positions(std::span<const std::size_t> positions)
{
    return std::vector<std::size_t>(positions.begin(), positions.end());
}

// What DependingOn gives by definition: the valid instances depending on
// the URI, by a scan of them all.
std::vector<std::size_t> ScanDependingOn(const TopologicalDependencies& dependencies, const URI& relative)
{
    std::vector<std::size_t> positions;
    std::size_t at = 0;
    for (const TopologicalDependency& instance : dependencies) {
        if (instance.IsValid() && instance.DependsOn(relative))
            positions.push_back(at);
        ++at;
    }
    return positions;
}

// What WithSingleDependent gives by definition: the valid instances whose
// one dependent is the parameter, by a scan of them all.
std::vector<const TopologicalDependency*> ScanWithSingleDependent(const TopologicalDependencies& dependencies,
                                                                  const ParameterNode* parameter)
{
    std::vector<const TopologicalDependency*> instances;
    for (const TopologicalDependency& instance : dependencies) {
        const auto& dependents = instance.GetDependents();
        if (instance.IsValid() && dependents.size() == 1 && dependents.begin()->second.size() == 1 &&
            dependents.begin()->second.front() == parameter)
            instances.push_back(&instance);
    }
    return instances;
}

// Compares every dependency of the tree, as its layout changes left it, with
// a whole expansion of the same templated URIs over the tree as it is.
void ExpectSameAsWholeExpansion(Node& tree, const std::string& step)
{
    SCOPED_TRACE(step);
    for (TopologicalDependencies* kept : AllDependencies(tree)) {
        auto recorder = std::make_shared<MarkRecorder>();
        TopologicalDependencies::TemplatedAliases dependents(kept->GetDependentTemplatedURIs());
        TopologicalDependencies::TemplatedAliases dependors(kept->GetDependorTemplatedURIs());
        TopologicalDependencies whole(kept->Root(), std::move(dependents), std::move(dependors), recorder);
        const std::vector<std::string> expected = Describe(whole);
        EXPECT_EQ(Describe(*kept), expected) << "templated dependent "
                                             << kept->GetDependentTemplatedURIs().begin()->first.ToString();
        for (Node* node : recorder->marked)
            EXPECT_TRUE(HasMark(*kept->GetOwnerModifier(), *node)) << node->AbsoluteURI().ToString() << " unmarked";
        std::set<URI> uris{URI("/nothing/here")};
        for (const auto* side : {&whole, kept})
            for (const TopologicalDependency& instance : *side)
                for (const auto& entry : instance.GetDependorURIs())
                    uris.insert(entry.first);
        EXPECT_EQ(IndexAnswers(*kept, tree, uris), IndexAnswers(whole, tree, uris));
        // Asked about any URI, the dependors' index (and the filter in front
        // of it) gives what its definition gives: the dependors' URIs, every
        // node's URI from the root (most of them in no instance), and the
        // parts of both.
        const URI root = kept->Root()->AbsoluteURI();
        ForEachNode(*kept->Root(), [&](Node& node) { uris.insert(node.AbsoluteURI().RelativeURIFrom(root)); });
        for (std::set<URI> more = uris; const URI& uri : more)
            for (URI part = uri; !part.Empty(); part = part.Parent())
                uris.insert(part);
        for (const URI& uri : uris)
            EXPECT_EQ(Positions(kept->DependingOn(uri)), ScanDependingOn(*kept, uri)) << uri.ToString();
        // So does the single dependents' index, for every parameter.
        ForEachNode(tree, [&](Node& node) {
            if (auto* parameter = dynamic_cast<const ParameterNode*>(&node)) {
                const auto found = kept->WithSingleDependent(parameter);
                EXPECT_EQ(std::vector<const TopologicalDependency*>(found.begin(), found.end()),
                          ScanWithSingleDependent(*kept, parameter))
                    << node.AbsoluteURI().ToString();
            }
        });
    }
}

struct Step {
    const char* name;
    std::function<void(Node&)> change;
};

ListParameterNode& Outs(Node& tree) { return At<ListParameterNode>(tree, "/channels/outs"); }
ListParameterNode& Streams(Node& tree, const std::string& output)
{
    return At<ListParameterNode>(tree, "/channels/outs/" + output + "/audio/streams");
}
UnionParameterNode& Video(Node& tree, const std::string& output)
{
    return At<UnionParameterNode>(tree, "/channels/outs/" + output + "/video");
}

void Expect(const SetValueResult& result) { ASSERT_TRUE(result.IsValid()) << result.ErrorMessage(); }

} // namespace

TEST(ConfigurationIncrementalRebuild, LayoutChangesMakeWhatAWholeExpansionMakes)
{
    // Each step starts where the one before left the tree: the instances are
    // only ever kept or made again by the layout changes, never expanded whole.
    const std::vector<Step> steps = {
        {"outer list grows by one", [](Node& t) { Expect(Outs(t).SetValue(3u)); }},
        {"outer list grows past 9 (names interleave)", [](Node& t) { Expect(Outs(t).SetValue(11u)); }},
        {"inner list grows", [](Node& t) { Expect(Streams(t, "1").SetValue(10u)); }},
        {"inner list of another output grows", [](Node& t) { Expect(Streams(t, "10").SetValue(3u)); }},
        {"inner list shrinks", [](Node& t) { Expect(Streams(t, "1").SetValue(1u)); }},
        {"union switches", [](Node& t) { Expect(Video(t, "2").SetValue({"ip"})); }},
        {"union takes both", [](Node& t) { Expect(Video(t, "11").SetValue({"ip", "sdi"})); }},
        {"union switches back", [](Node& t) { Expect(Video(t, "2").SetValue({"sdi"})); }},
        {"union leaves one of both", [](Node& t) { Expect(Video(t, "11").SetValue({"ip"})); }},
        {"inner list empties", [](Node& t) { Expect(Streams(t, "3").SetValue(0u)); }},
        {"silent growth, then a reported one elsewhere",
         [](Node& t) {
             Streams(t, "2").SetChildCount(6, false);
             Video(t, "4").SetChildren({"ip", "sdi"}, false);
             Expect(Streams(t, "5").SetValue(4u));
         }},
        {"many silent growths, then a report",
         [](Node& t) {
             for (const char* output : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"})
                 Streams(t, output).SetChildCount(7, false);
             for (const char* output : {"1", "3", "5", "7", "9", "11"})
                 Video(t, output).SetChildren({"ip", "sdi"}, false);
             Expect(Outs(t).SetValue(12u));
         }},
        {"outer list shrinks below 10", [](Node& t) { Expect(Outs(t).SetValue(4u)); }},
        {"a node added at the root", [](Node& t) { t.AddChild(std::make_unique<Node>(URI::NodeID("extra")), true); }},
        {"a dependor's holder removed at the root", [](Node& t) { t.RemoveChild(URI("/liveip")); }},
        {"and made again",
         [](Node& t) {
             auto made = MakeLongListTree(0, 0);
             std::shared_ptr<Node> taken = made->RemoveChild(URI("/liveip"));
             std::unique_ptr<Node> copy = taken->clone(nullptr);
             t.AddChild(std::move(copy), true);
         }},
        {"a change with no dependency below",
         [](Node& t) {
             At<Node>(t, "/multiviewers").AddChild(std::make_unique<Node>(URI::NodeID("spare")), true);
         }},
        {"outer list empties", [](Node& t) { Expect(Outs(t).SetValue(0u)); }},
        {"outer list grows from nothing", [](Node& t) { Expect(Outs(t).SetValue(12u)); }},
    };
    // Once on the tree as built, once on a copy taken midway (its instances
    // copied from the original's, not expanded).
    for (const std::size_t copyAt : {steps.size(), std::size_t{3}}) {
        SCOPED_TRACE(copyAt == steps.size() ? "the tree as built" : "a copy taken after three steps");
        std::unique_ptr<Node> tree = MakeLongListTree(2, 2);
        AddDependencies(*tree);
        ExpectSameAsWholeExpansion(*tree, "as built");
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (i == copyAt) {
                tree = tree->clone(nullptr);
                ExpectSameAsWholeExpansion(*tree, "copied");
            }
            steps[i].change(*tree);
            ExpectSameAsWholeExpansion(*tree, steps[i].name);
            if (HasFailure())
                return;
        }
    }
}

// Counts the marks asked for: one per dependent of each instance made.
struct MarkCounter : ResetDependencyOwnerModifier {
    int count = 0;
    void SetDependencyOwner(Node& node) override
    {
        ++count;
        ResetDependencyOwnerModifier::SetDependencyOwner(node);
    }
};

TEST(ConfigurationIncrementalRebuild, AGrowthMakesOnlyTheNewItemsInstances)
{
    auto tree = MakeLongListTree(3, 2);
    auto counter = std::make_shared<MarkCounter>();
    Anchored anchored = Anchor(*tree, {{"/channels/outs/{l}/audio/streams/{n}/channelcount", "single"}},
                               {{"/channels/outs/{l}/audio/streams/{n}/enabled", "enabled"}});
    anchored.root->GetDependencies().AddDependency(
        std::make_unique<ResetDependency>(Expand(anchored, counter), ResetDependency::Always));
    TopologicalDependencies& instances =
        anchored.root->GetDependencies().GetResetDependencies().back()->GetTopologicalDependencies();
    ASSERT_EQ(instances.Size(), 6u);
    ASSERT_EQ(counter->count, 6);

    Expect(Streams(*tree, "2").SetValue(4u));
    EXPECT_EQ(instances.Size(), 8u);
    EXPECT_EQ(counter->count, 8) << "only the two new streams' instances are made";
    Expect(Video(*tree, "1").SetValue({"ip"}));
    EXPECT_EQ(counter->count, 8) << "nothing goes through the union";
    Expect(Outs(*tree).SetValue(4u));
    EXPECT_EQ(counter->count, 10);

    // The whole expansion, the reference, makes the same instances.
    const std::vector<std::string> kept = Describe(instances);
    instances.ReBuild();
    EXPECT_EQ(Describe(instances), kept);
    EXPECT_EQ(counter->count, 20);
}

} // namespace IncrementalRebuildTestsCases
} // namespace
