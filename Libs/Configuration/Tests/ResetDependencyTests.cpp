#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <random>
#include <set>
#include <span>

#include "ConfigurationFixture.hpp"
#include "ListFixture.hpp"
#include "Qrv/Configuration/MetadataDependency.hpp"
#include "Qrv/Configuration/NodeClassificator.hpp"
#include "Qrv/Configuration/NodeDependencies.hpp"
#include "Qrv/Configuration/ResetDependency.hpp"
#include "Qrv/Configuration/ResetDependencyLoopDetector.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ResetDependencyTestsCases {

using namespace Fixture;

namespace {

// A flat tree /cfg/<name> of integers 0 in [0;100].
std::unique_ptr<Node> Flat(const std::vector<std::string>& names)
{
    auto root = std::make_unique<Node>(URI::NodeID("cfg"));
    for (const std::string& name : names)
        root->AddChild(std::make_unique<IntegerParameterNode>(URI::NodeID(name), 0, 0, 100), false);
    return root;
}

// dependent depends on each dependor.
void Depends(Node& tree, const std::string& dependent, const std::vector<std::string>& dependors)
{
    Aliases aliases;
    for (std::size_t i = 0; i < dependors.size(); ++i)
        aliases.emplace_back("/" + dependors[i], "d" + std::to_string(i));
    AddReset(tree, "/" + dependent, aliases, ResetDependency::Always);
}

void CascadeInFull(const ParameterNode& changed);

// A reset dependent reset and, when that changed it (a list's count: always,
// as a forced count cascades whatever it was), cascaded in full.
void ForceResetInFull(ParameterNode& dependent)
{
    const std::uint64_t before = Node::ChangeCount();
    dependent.ForceResetValue(false);
    if (dependent.IsList() || Node::ChangeCount() != before)
        CascadeInFull(dependent);
}

// The reference a forced value's cascade is compared with: the cascade of a
// set value (ApplyDependencies) at every level, as a forced value's once ran,
// written out here. From the changed parameter up to the root, each level
// with dependencies reports its metadata dependents, runs its reset
// dependencies in order (each one's instances by position, asked for again
// after every reset, as a reset that adds or removes subtrees rebuilds them;
// a reset when invalid only where the dependent does not validate) and
// reports its visibility dependents; what it reports is dropped.
void CascadeInFull(const ParameterNode& changed)
{
    const std::vector<URI::NodeID> names = changed.GetNodeNames();
    std::size_t depth = 0;
    for (const Node* node = &changed; node != nullptr; node = node->GetParent())
        ++depth;
    std::vector<const ParameterNode*> reported;
    for (const Node* node = &changed; node != nullptr; node = node->GetParent(), --depth) {
        const NodeDependencies& dependencies = node->GetDependencies();
        if (dependencies.Empty())
            continue;
        const URI relative(std::vector<URI::NodeID>(names.begin() + static_cast<std::ptrdiff_t>(depth), names.end()));
        const std::size_t hash = TopologicalDependencies::HashOf(relative);
        auto report = [&](const TopologicalDependencies& instances) {
            for (const std::size_t position : instances.DependingOn(relative, hash))
                reported.push_back((instances.begin() + static_cast<std::ptrdiff_t>(position))->DependentParameter());
        };
        for (const auto& dependency : dependencies.GetMetadataDependencies())
            report(dependency->GetTopologicalDependencies());
        for (std::size_t i = 0; i < dependencies.GetResetDependencies().size(); ++i) {
            ResetDependency& reset = *dependencies.GetResetDependencies()[i];
            TopologicalDependencies& instances = reset.GetTopologicalDependencies();
            for (std::size_t next = 0;;) {
                const std::span<const std::size_t> depending = instances.DependingOn(relative, hash);
                const auto position = std::lower_bound(depending.begin(), depending.end(), next);
                if (position == depending.end())
                    break;
                next = *position + 1;
                ParameterNode* dependent = (instances.begin() + static_cast<std::ptrdiff_t>(*position))->DependentParameter();
                const bool resets = reset.GetType() == ResetDependency::Always ||
                                    (reset.GetType() == ResetDependency::WhenInvalid && !dependent->Validate().IsValid());
                if (resets)
                    ForceResetInFull(*dependent);
            }
        }
        for (const auto& dependency : dependencies.GetVisibilityDependencies())
            report(dependency->GetTopologicalDependencies());
    }
}

} // namespace

// Add finds its place from the end of the sorted list; the place is the one
// a search from the front finds (before the first entry not less than the
// new one), for additions in any order, duplicates included, and merges.
// The second half of the parameters are a twin tree's: the same URIs on
// other nodes (as after a union's alternative is made again), so the order
// of equal entries shows. A merge of nothing leaves each URI once, as a
// merge of entries does.
TEST(ConfigurationImpactedParameters, AddPlacesAsASearchFromTheFront)
{
    auto tree = MakeTree(2, 2);
    auto twin = MakeTree(2, 2);
    std::vector<const ParameterNode*> parameters;
    for (Node* root : {tree.get(), twin.get()})
        for (const URI& uri : root->ParamaterURIs())
            parameters.push_back(&At<ParameterNode>(*root, uri.WithoutPrefix().ToString()));
    ASSERT_GE(parameters.size(), 16u);
    const std::size_t n = parameters.size() / 2;
    using Entries = std::list<std::pair<URI, const Parameter*>>;
    auto add = [](Entries& reference, const ParameterNode* parameter) {
        const URI uri = parameter->AbsoluteURI();
        auto position =
            std::find_if(reference.begin(), reference.end(), [&](const auto& e) { return !(e.first < uri); });
        reference.insert(position, {uri, parameter});
    };
    auto same = [](const ImpactedParameters& impacted, const Entries& reference) {
        Entries got;
        for (const ImpactedParameter& entry : impacted)
            got.emplace_back(entry.GetURI(), &entry.GetParameter());
        return got == reference;
    };
    const std::vector<std::vector<std::size_t>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7},
        {7, 6, 5, 4, 3, 2, 1, 0},
        {3, 0, 7, 1, 6, 2, 5, 4},
        {2, 2, 0, 2, 7, 7, 0},
        {2, n + 2, 0, n + 2, 2, n, n + 7, 7},
        {n - 1, 0, 2 * n - 1, n, n / 2, n + n / 2},
        {5},
    };
    for (std::size_t o = 0; o < orders.size(); ++o) {
        ImpactedParameters impacted;
        Entries reference;
        for (std::size_t i : orders[o]) {
            impacted.Add(parameters[i]);
            add(reference, parameters[i]);
            EXPECT_TRUE(same(impacted, reference)) << "order " << o << " at " << i;
        }
        // Nothing merged in, either way: every URI once, as merging and
        // removing duplicates leaves it.
        const auto sameURI = [](const auto& a, const auto& b) { return a.first == b.first; };
        Entries once = reference;
        once.unique(sameURI);
        {
            ImpactedParameters merged(impacted);
            merged.Merge(ImpactedParameters());
            EXPECT_TRUE(same(merged, once)) << "order " << o << " merged with nothing";
            ImpactedParameters into;
            into.Merge(impacted);
            EXPECT_TRUE(same(into, once)) << "order " << o << " merged into nothing";
            // Added again after a merge, then nothing merged in.
            merged.Add(parameters[orders[o].front()]);
            merged.Merge(ImpactedParameters());
            add(once, parameters[orders[o].front()]);
            once.unique(sameURI);
            EXPECT_TRUE(same(merged, once)) << "order " << o << " added again";
        }
        // Merged with the next order's additions, then without duplicates.
        ImpactedParameters other;
        Entries otherReference;
        for (std::size_t i : orders[(o + 1) % orders.size()]) {
            other.Add(parameters[i]);
            add(otherReference, parameters[i]);
        }
        impacted.Merge(std::move(other));
        reference.merge(otherReference, [](const auto& a, const auto& b) { return a.first < b.first; });
        reference.unique([](const auto& a, const auto& b) { return a.first == b.first; });
        EXPECT_TRUE(same(impacted, reference)) << "order " << o << " merged";
    }
}

TEST(ConfigurationResetDependency, AlwaysResetsOnEveryChange)
{
    auto tree = MakeTree(1, 1);
    AddReset(*tree, "/multiviewers/layout", {{"/liveip/transport", "transport"}}, ResetDependency::Always);
    auto& layout = At<IntegerParameterNode>(*tree, "/multiviewers/layout");
    auto& transport = At<EnumerationParameterNode>(*tree, "/liveip/transport");
    for (const char* value : {"rtp", "srt", "udp"}) {
        layout.SetValue(9);
        SetValueResult result = transport.SetValue(value);
        EXPECT_EQ(layout.GetValue(), 4) << value;
        EXPECT_EQ(Texts(result.GetImpactedParameters()), std::vector<std::string>{"/cfg/multiviewers/layout"});
    }
    // A change of the dependent itself resets nothing.
    SetValueResult own = layout.SetValue(7);
    EXPECT_TRUE(own.GetImpactedParameters().Empty());
    EXPECT_EQ(layout.GetValue(), 7);
}

TEST(ConfigurationResetDependency, WhenInvalidKeepsAValidValue)
{
    auto tree = MakeTree(1, 1);
    AddMetadata<IntegerValueMetadata>(*tree, "/multiviewers/layout", {{"/channels/outs/1/audio/streams/1/channelcount", "count"}},
                                      [](const InvolvedParameters& involved) {
                                          const int count = involved.GetDependorParameter("count").AsInteger().GetValue();
                                          return IntegerValueMetadata{1, 1, count, 1};
                                      });
    AddReset(*tree, "/multiviewers/layout", {{"/channels/outs/1/audio/streams/1/channelcount", "count"}},
             ResetDependency::WhenInvalid);
    auto& layout = At<IntegerParameterNode>(*tree, "/multiviewers/layout");
    auto& count = At<IntegerParameterNode>(*tree, "/channels/outs/1/audio/streams/1/channelcount");
    count.SetValue(10);
    layout.SetValue(6);
    SetValueResult kept = count.SetValue(8);
    EXPECT_EQ(layout.GetValue(), 6);
    EXPECT_EQ(Texts(kept.GetImpactedParameters()), std::vector<std::string>{"/cfg/multiviewers/layout"})
        << "the metadata dependent is still reported";
    count.SetValue(5);
    EXPECT_EQ(layout.GetValue(), 1);

    // Any other type does nothing.
    auto other = MakeTree(1, 1);
    AddReset(*other, "/multiviewers/layout", {{"/liveip/transport", "t"}}, static_cast<ResetDependency::Type>(3));
    At<IntegerParameterNode>(*other, "/multiviewers/layout").SetValue(9);
    EXPECT_TRUE(At<EnumerationParameterNode>(*other, "/liveip/transport").SetValue("rtp").GetImpactedParameters().Empty());
    EXPECT_EQ(At<IntegerParameterNode>(*other, "/multiviewers/layout").GetValue(), 9);
}

TEST(ConfigurationResetDependency, ResetsCascade)
{
    auto tree = Flat({"a", "b", "c"});
    Depends(*tree, "b", {"a"});
    Depends(*tree, "c", {"b"});
    At<IntegerParameterNode>(*tree, "/b").ForceValue(5, false);
    At<IntegerParameterNode>(*tree, "/c").ForceValue(6, false);
    SetValueResult result = At<IntegerParameterNode>(*tree, "/a").SetValue(1);
    EXPECT_EQ(At<IntegerParameterNode>(*tree, "/b").GetValue(), 0);
    EXPECT_EQ(At<IntegerParameterNode>(*tree, "/c").GetValue(), 0);
    EXPECT_EQ(Texts(result.GetImpactedParameters()), std::vector<std::string>{"/cfg/b"});
}

// The walk up from a changed parameter hands each ancestor's dependencies
// the parameter's path below it; it must apply the same dependencies to the
// same nodes as asking each level with the parameter itself.
TEST(ConfigurationResetDependency, WalkUpMatchesAskingEachLevel)
{
    auto make = [] {
        auto tree = MakeTree(2, 2);
        // Anchored at the root, at the outputs, at one output's stream list and at one stream.
        AddReset(*tree, "/multiviewers/layout", {{"/liveip/transport", "t"}}, ResetDependency::Always);
        AddReset(*tree, "/channels/outs/2/audio/streams/1/channelcount", {{"/channels/outs/1/audio/streams/1/codec", "c"}},
                 ResetDependency::Always);
        AddReset(*tree, "/channels/outs/1/audio/streams/2/startaudiotrack",
                 {{"/channels/outs/1/audio/streams/1/channelcount", "n"}}, ResetDependency::Always);
        AddReset(*tree, "/channels/outs/1/audio/streams/1/channelcount", {{"/channels/outs/1/audio/streams/1/enabled", "e"}},
                 ResetDependency::Always);
        // A cascade climbing to the root: the layout resets when a stream's count does.
        AddReset(*tree, "/multiviewers/layout", {{"/channels/outs/2/audio/streams/1/channelcount", "n"}},
                 ResetDependency::Always);
        AddMetadata<IntegerValueMetadata>(*tree, "/channels/outs/1/audio/streams/2/startaudiotrack",
                                          {{"/channels/outs/1/audio/streams/1/enabled", "e"}},
                                          [](const InvolvedParameters&) { return IntegerValueMetadata{1, 1, 64, 1}; });
        AddVisibility(*tree, {{"/multiviewers/layout", "l"}}, {{"/multiviewers/enabled", "e"}},
                      [](const InvolvedParameters&) { return Visibility(); });
        for (const char* uri : {"/channels/outs/1/audio/streams/1/channelcount", "/channels/outs/2/audio/streams/1/channelcount",
                                "/channels/outs/1/audio/streams/2/startaudiotrack"})
            At<IntegerParameterNode>(*tree, uri).ForceValue(3, false);
        At<IntegerParameterNode>(*tree, "/multiviewers/layout").ForceValue(9, false);
        return tree;
    };
    struct Case {
        const char* changed;
        const char* from; // the node the walk starts at ("" for the parameter)
    };
    const Case cases[] = {
        {"/liveip/transport", ""},
        {"/channels/outs/1/audio/streams/1/codec", ""},
        {"/channels/outs/1/audio/streams/1/enabled", ""},
        {"/channels/outs/1/audio/streams/1/channelcount", ""},
        {"/channels/outs/1/audio/streams/1/enabled", "/channels/outs/1"},
        {"/multiviewers/enabled", ""},
        {"/multiviewers/layout", ""},
        // Starting beside the parameter, not above it.
        {"/channels/outs/1/audio/streams/1/codec", "/liveip"},
        {"/channels/outs/1/audio/streams/1/enabled", "/channels/outs/2/audio"},
    };
    for (const Case& c : cases) {
        auto walked = make();
        auto asked = make();
        const auto& changedWalked = At<ParameterNode>(*walked, c.changed);
        const auto& changedAsked = At<ParameterNode>(*asked, c.changed);
        const std::string from = c.from;
        const Node& start = from.empty() ? static_cast<const Node&>(changedWalked) : At<Node>(*walked, from);
        ImpactedParameters viaWalk = start.ApplyDependencies(changedWalked);
        ImpactedParameters viaLevels;
        for (const Node* node = from.empty() ? static_cast<const Node*>(&changedAsked) : &At<Node>(*asked, from); node != nullptr;
             node = node->GetParent())
            viaLevels.Merge(node->GetDependencies().ApplyDependencies(&changedAsked));
        EXPECT_EQ(Texts(viaWalk), Texts(viaLevels)) << c.changed << " from " << c.from;
        EXPECT_TRUE(walked->AreChildrenEqual(asked.get())) << c.changed << " from " << c.from;
    }
}

// A forced value's cascade (ApplyResetDependencies) resets what the full
// cascade (ApplyDependencies, its result dropped) resets, in the same order:
// chained resets at several levels, a reset when invalid, resets of lists
// and of a union that change the tree's shape in the middle of the walk, and
// metadata and visibility dependents that only the full cascade reports. On
// a table of changes, two identical trees must stay identical: the walk
// started at the parameter, above it and beside it, and whole cascades of
// forced values against the full way at every level (CascadeInFull).
TEST(ConfigurationResetDependency, ForcedCascadeResetsWhatTheFullOneResets)
{
    auto make = [] {
        auto tree = MakeListTree(3, 3);
        // The layout allows 16 with the multiviewers on, 4 without.
        AddMetadata<IntegerValueMetadata>(*tree, "/multiviewers/layout", {{"/multiviewers/enabled", "on"}},
                                          [](const InvolvedParameters& involved) {
                                              const bool on = involved.GetDependorParameter("on").AsBoolean().GetValue();
                                              return IntegerValueMetadata{1, 1, on ? 16 : 4, 1};
                                          });
        AddReset(*tree, "/multiviewers/layout", {{"/multiviewers/enabled", "on"}}, ResetDependency::WhenInvalid);
        // A new layout resets every stream list (items go) and every count (to the layout).
        AddReset(*tree, "/channels/outs/{l}/audio/streams", {{"/multiviewers/layout", "layout"}},
                 ResetDependency::Always);
        CountsFollowTheLayout(*tree);
        // Another output count resets the transport, a transport resets every video (alternatives go).
        AddReset(*tree, "/liveip/transport", {{"/channels/outs", "outs"}}, ResetDependency::Always);
        AddReset(*tree, "/channels/outs/{l}/video", {{"/liveip/transport", "transport"}}, ResetDependency::Always);
        // Inside one output: its first codec resets its name and its SDI port.
        AddReset(*tree, "/channels/outs/{l}/name", {{"/channels/outs/{l}/audio/streams/1/codec", "codec"}},
                 ResetDependency::Always);
        AddReset(*tree, "/channels/outs/{l}/video/sdi/port", {{"/channels/outs/{l}/audio/streams/1/codec", "codec"}},
                 ResetDependency::Always);
        // Reported by the full cascade only.
        AddVisibility(*tree, {{"/channels/outs/{l}/name", "name"}}, {{"/liveip/transport", "transport"}},
                      [](const InvolvedParameters&) { return Visibility(); });
        AddMetadata<IntegerValueMetadata>(*tree, "/channels/outs/{l}/video/sdi/port",
                                          {{"/channels/outs/{l}/audio/streams/1/enabled", "enabled"}},
                                          [](const InvolvedParameters&) { return IntegerValueMetadata{1, 1, 4, 1}; });
        // Away from every default.
        At<BooleanParameterNode>(*tree, "/multiviewers/enabled").ForceValue(true, false);
        At<IntegerParameterNode>(*tree, "/multiviewers/layout").ForceValue(9, false);
        At<EnumerationParameterNode>(*tree, "/liveip/transport").ForceValue("srt", false);
        At<UnionParameterNode>(*tree, "/channels/outs/1/video").ForceValue({"ip"}, false);
        for (const char* output : {"/channels/outs/2", "/channels/outs/3"}) {
            At<StringParameterNode>(*tree, std::string(output) + "/name").ForceValue("x", false);
            At<IntegerParameterNode>(*tree, std::string(output) + "/video/sdi/port").ForceValue(3, false);
            for (const char* stream : {"/audio/streams/1", "/audio/streams/3"})
                At<IntegerParameterNode>(*tree, std::string(output) + stream + "/channelcount").ForceValue(7, false);
        }
        return tree;
    };
    struct Case {
        const char* changed;
        const char* value;
        const char* from; // the node the walk starts at ("" for the parameter)
    };
    auto force = [](Node& tree, const Case& c, bool cascade) {
        Node& node = At<Node>(tree, c.changed);
        const std::string value = c.value;
        if (auto* boolean = dynamic_cast<BooleanParameterNode*>(&node))
            boolean->ForceValue(value == "true", cascade);
        else if (auto* integer = dynamic_cast<IntegerParameterNode*>(&node))
            integer->ForceValue(std::stoi(value), cascade);
        else if (auto* enumeration = dynamic_cast<EnumerationParameterNode*>(&node))
            enumeration->ForceValue(value, cascade);
        else if (auto* list = dynamic_cast<ListParameterNode*>(&node))
            (void)list->ForceValue(std::stoi(value), cascade);
        else if (auto* alternatives = dynamic_cast<UnionParameterNode*>(&node))
            alternatives->ForceValue({value}, cascade);
        else
            throw std::logic_error("fixture: not a kind of this test " + std::string(c.changed));
    };
    const Case cases[] = {
        {"/multiviewers/enabled", "false", ""},       // the layout invalid: every list and count after it
        {"/multiviewers/enabled", "false", "/multiviewers"},
        {"/multiviewers/layout", "5", ""},
        {"/multiviewers/layout", "9", ""},            // no change: nothing at all
        {"/liveip/transport", "rtp", ""},             // every video back to "sdi"
        {"/channels/outs", "4", ""},                  // a new output, then the transport and the videos
        {"/channels/outs", "1", ""},                  // outputs gone
        {"/channels/outs/2/audio/streams/1/codec", "AAC", ""},
        {"/channels/outs/2/audio/streams/1/codec", "AAC", "/channels/outs/2/audio"},
        {"/channels/outs/3/audio/streams", "1", ""},  // nothing depends on a stream count
        {"/channels/outs/1/video", "sdi", ""},
        // Starting beside the parameter, not above it.
        {"/multiviewers/layout", "5", "/liveip"},
        {"/channels/outs/2/audio/streams/1/codec", "AAC", "/channels/outs/3"},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.changed) + " = " + c.value + " from " + c.from;
        auto forced = make();
        auto full = make();
        // The walk alone, from the given node.
        force(*forced, c, false);
        force(*full, c, false);
        const std::string from = c.from;
        const auto& changedForced = At<ParameterNode>(*forced, c.changed);
        const auto& changedFull = At<ParameterNode>(*full, c.changed);
        (from.empty() ? static_cast<const Node&>(changedForced) : At<Node>(*forced, from))
            .ApplyResetDependencies(changedForced);
        (void)(from.empty() ? static_cast<const Node&>(changedFull) : At<Node>(*full, from))
            .ApplyDependencies(changedFull);
        EXPECT_TRUE(forced->AreChildrenEqual(full.get())) << "walk of " << label;
        if (!from.empty())
            continue;
        // Whole cascades of forced values: every level of resets below the first too.
        auto forcedCascade = make();
        auto fullCascade = make();
        force(*forcedCascade, c, true);
        const std::uint64_t before = Node::ChangeCount();
        force(*fullCascade, c, false);
        auto& changedInFull = At<ParameterNode>(*fullCascade, c.changed);
        if (changedInFull.IsList() || Node::ChangeCount() != before)
            CascadeInFull(changedInFull);
        EXPECT_TRUE(forcedCascade->AreChildrenEqual(fullCascade.get())) << "cascade of " << label;
        EXPECT_FALSE(forcedCascade->AreChildrenEqual(make().get()) && std::string(c.value) != "9")
            << "the change and its cascade happened: " << label;
    }
}

// A forced reset takes its default from the value metadata alone, without
// the visibility: the default GetMetadata() gives, for each kind, from a
// metadata dependency or the static metadata, shown or hidden, changing the
// value or not, its cascade applied or not.
TEST(ConfigurationResetDependency, ForcedResetTakesTheEffectiveDefault)
{
    auto make = [] {
        auto tree = MakeListTree(2, 2);
        const Aliases layout{{"/multiviewers/layout", "layout"}};
        auto layoutOf = [](const InvolvedParameters& involved) {
            return involved.GetDependorParameter("layout").AsInteger().GetValue();
        };
        AddMetadata<IntegerValueMetadata>(*tree, "/channels/outs/{l}/audio/streams/{n}/channelcount", layout,
                                          [layoutOf](const InvolvedParameters& involved) {
                                              return IntegerValueMetadata{layoutOf(involved), 1, 16, 1};
                                          });
        AddMetadata<EnumerationValueMetadata>(*tree, "/channels/outs/{l}/audio/streams/{n}/codec", layout,
                                              [layoutOf](const InvolvedParameters& involved) {
                                                  const bool aac = layoutOf(involved) > 4;
                                                  return EnumerationValueMetadata({"PCM", "AAC"}, aac ? "AAC" : "PCM",
                                                                                  {{"PCM", "pcm"}, {"AAC", "aac"}});
                                              });
        AddMetadata<StringValueMetadata>(*tree, "/channels/outs/{l}/name", layout,
                                         [layoutOf](const InvolvedParameters& involved) {
                                             return StringValueMetadata("l" + std::to_string(layoutOf(involved)), 8);
                                         });
        AddMetadata<BooleanValueMetadata>(*tree, "/channels/outs/{l}/audio/streams/{n}/enabled", layout,
                                          [layoutOf](const InvolvedParameters& involved) {
                                              return BooleanValueMetadata{layoutOf(involved) % 2 == 0};
                                          });
        // The second output's parameters hidden.
        AddVisibility(*tree,
                      {{"/channels/outs/2/name", "name"},
                       {"/channels/outs/2/audio/streams/{n}/channelcount", "count"},
                       {"/channels/outs/2/audio/streams/{n}/codec", "codec"}},
                      layout, [](const InvolvedParameters&) { return Visibility(false); });
        AddReset(*tree, "/multiviewers/enabled", {{"/channels/outs/1/audio/streams/1/codec", "codec"}},
                 ResetDependency::Always);
        At<IntegerParameterNode>(*tree, "/multiviewers/layout").ForceValue(7, false);
        At<BooleanParameterNode>(*tree, "/multiviewers/enabled").ForceValue(true, false);
        At<UnionParameterNode>(*tree, "/channels/outs/2/video").ForceValue({"ip"}, false);
        At<IntegerParameterNode>(*tree, "/channels/outs/2/audio/streams/1/channelcount").ForceValue(3, false);
        At<IntegerParameterNode>(*tree, "/channels/outs/1/audio/streams/2/channelcount").ForceValue(7, false);
        At<StringParameterNode>(*tree, "/channels/outs/2/name").ForceValue("x", false);
        return tree;
    };
    // What a forced reset did before: the default of the whole metadata.
    auto formerReset = [](ParameterNode& parameter, bool cascade) {
        if (auto* boolean = dynamic_cast<BooleanParameterNode*>(&parameter))
            boolean->ForceValue(boolean->GetMetadata().GetValueMetadata().defaultValue, cascade);
        else if (auto* integer = dynamic_cast<IntegerParameterNode*>(&parameter))
            integer->ForceValue(integer->GetMetadata().GetValueMetadata().defaultValue, cascade);
        else if (auto* text = dynamic_cast<StringParameterNode*>(&parameter))
            text->ForceValue(text->GetMetadata().GetValueMetadata().defaultValue, cascade);
        else if (auto* enumeration = dynamic_cast<EnumerationParameterNode*>(&parameter))
            enumeration->ForceValue(enumeration->GetMetadata().GetValueMetadata().GetDefaultValue(), cascade);
        else if (auto* alternatives = dynamic_cast<UnionParameterNode*>(&parameter))
            alternatives->ForceValue(alternatives->GetMetadata().GetValueMetadata().GetDefaultValues(), cascade);
        else
            throw std::logic_error("fixture: not a kind of this test");
    };
    const char* const cases[] = {
        "/channels/outs/2/audio/streams/1/channelcount", // from metadata, hidden
        "/channels/outs/1/audio/streams/2/channelcount", // from metadata, already there
        "/channels/outs/1/audio/streams/2/codec",        // an enumeration from metadata
        "/channels/outs/1/audio/streams/1/codec",        // the same, its reset cascading
        "/channels/outs/2/name",                         // a string from metadata, hidden
        "/channels/outs/1/audio/streams/1/enabled",      // a boolean from metadata
        "/multiviewers/enabled",                         // a boolean, static
        "/multiviewers/layout",                          // an integer, static
        "/liveip/transport",                             // an enumeration, static, already there
        "/channels/outs/2/video",                        // a union, static
    };
    for (const bool cascade : {false, true})
        for (const char* uri : cases) {
            auto forced = make();
            auto former = make();
            At<ParameterNode>(*forced, uri).ForceResetValue(cascade);
            formerReset(At<ParameterNode>(*former, uri), cascade);
            EXPECT_TRUE(forced->AreChildrenEqual(former.get())) << uri << (cascade ? " with" : " without")
                                                                << " its cascade";
        }
    // Not the same tree as before each reset, where one was due.
    auto once = make();
    At<ParameterNode>(*once, "/channels/outs/1/audio/streams/2/codec").ForceResetValue(false);
    EXPECT_EQ(At<EnumerationParameterNode>(*once, "/channels/outs/1/audio/streams/2/codec").GetValue(), "AAC");
    At<ParameterNode>(*once, "/channels/outs/2/name").ForceResetValue(false);
    EXPECT_EQ(At<StringParameterNode>(*once, "/channels/outs/2/name").GetValue(), "l7");
}

TEST(ConfigurationNodeClassificator, DependorsComeFirstTiesByURI)
{
    auto tree = Flat({"a", "b", "c", "d", "e"});
    Depends(*tree, "a", {"e"});
    Depends(*tree, "c", {"a"});
    EXPECT_EQ(Texts(NodeClassificator(tree.get()).OrderParameterForReset()),
              (std::vector<std::string>{"/cfg/b", "/cfg/d", "/cfg/e", "/cfg/a", "/cfg/c"}));

    auto chain = Flat({"C", "B", "A", "D"});
    Depends(*chain, "C", {"B"});
    Depends(*chain, "B", {"A"});
    EXPECT_EQ(Texts(NodeClassificator(chain.get()).OrderParameterForReset()),
              (std::vector<std::string>{"/cfg/A", "/cfg/B", "/cfg/C", "/cfg/D"}));

    Node empty(URI::NodeID("empty"));
    empty.AddChild(std::make_unique<Node>(URI::NodeID("plain")), false);
    EXPECT_TRUE(NodeClassificator(&empty).OrderParameterForReset().empty());

    // A subtree: only its parameters, with the dependencies anchored inside it.
    auto fixture = MakeTree(2, 2);
    AddReset(*fixture, "/channels/outs/{l}/audio/streams/{n}/startaudiotrack",
             {{"/channels/outs/{l}/audio/streams/{n}/channelcount", "count"}}, ResetDependency::Always);
    std::vector<URI> order = NodeClassificator(&At<Node>(*fixture, "/channels/outs/2")).OrderParameterForReset();
    EXPECT_EQ(order.size(), 9u);
    EXPECT_EQ(order.front(), URI("/cfg/channels/outs/2/audio/streams/1/channelcount"));
}

TEST(ConfigurationNodeClassificator, DependenciesAnchoredAboveOrderTheSubtree)
{
    // Anchored at /cfg/channels/outs, one instance per stream: 6 of them. A
    // subtree with fewer parameters than that finds its instances through
    // the dependents' index, one with more looks at each instance; both give
    // the same order.
    auto tree = MakeTree(3, 2);
    AddReset(*tree, "/channels/outs/{l}/audio/streams/{n}/channelcount",
             {{"/channels/outs/{l}/audio/streams/{n}/startaudiotrack", "start"}}, ResetDependency::Always);
    auto order = [&tree](const std::string& subtree) {
        return Texts(NodeClassificator(&At<Node>(*tree, subtree)).OrderParameterForReset());
    };
    const std::string out = "/cfg/channels/outs/2/audio/streams/";
    EXPECT_EQ(order("/channels/outs/2/audio/streams/1"),
              (std::vector<std::string>{out + "1/codec", out + "1/enabled", out + "1/startaudiotrack",
                                        out + "1/channelcount"}));
    EXPECT_EQ(order("/channels/outs/2"),
              (std::vector<std::string>{out + "1/codec", out + "1/enabled", out + "1/startaudiotrack",
                                        out + "1/channelcount", out + "2/codec", out + "2/enabled",
                                        out + "2/startaudiotrack", out + "2/channelcount", "/cfg/channels/outs/2/name"}));
    EXPECT_EQ(order("/channels/outs/2/audio/streams/1/channelcount"), std::vector<std::string>{out + "1/channelcount"});

    // An output added after the orders above: its streams are ordered by the
    // instances made for it.
    ASSERT_TRUE(At<Node>(*tree, "/channels/outs").AddChild(MakeOutput("4", 2), true));
    const std::string added = "/cfg/channels/outs/4/audio/streams/2/";
    EXPECT_EQ(order("/channels/outs/4/audio/streams/2"),
              (std::vector<std::string>{added + "codec", added + "enabled", added + "startaudiotrack",
                                        added + "channelcount"}));
}

// The order as the classificator's contract states it, computed the long
// way: the subtree's parameters and every link of the reset instances
// anchored in the subtree, plus the links between two of its parameters of
// the instances anchored elsewhere; among the parameters whose dependors are
// all placed, the smallest URI first.
std::vector<std::string> ReferenceOrder(Node& tree, Node& subtree)
{
    std::set<URI> parameters;
    for (const URI& uri : subtree.ParamaterURIs())
        parameters.insert(uri);
    std::set<URI> nodes = parameters;
    std::map<URI, std::set<URI>> dependors;
    std::vector<Node*> pending{&tree};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        for (const auto& child : node->GetChildren())
            pending.push_back(child.second.get());
        const bool inside = node == &subtree || node->IsParent(subtree);
        for (const auto& dependency : node->GetDependencies().GetResetDependencies())
            for (const TopologicalDependency& instance : dependency->GetTopologicalDependencies())
                for (const auto& dependent : instance.GetDependents())
                    for (const ParameterNode* w : dependent.second)
                        for (const auto& dependor : instance.GetDependors())
                            for (const ParameterNode* s : dependor.second) {
                                const URI wURI = w->AbsoluteURI();
                                const URI sURI = s->AbsoluteURI();
                                if (!inside && (w == s || !parameters.count(wURI) || !parameters.count(sURI)))
                                    continue;
                                nodes.insert(wURI);
                                nodes.insert(sURI);
                                dependors[wURI].insert(sURI);
                            }
    }
    std::vector<std::string> order;
    std::set<URI> placed;
    while (placed.size() < nodes.size()) {
        auto next = std::find_if(nodes.begin(), nodes.end(), [&](const URI& uri) {
            if (placed.count(uri))
                return false;
            for (const URI& dependor : dependors[uri])
                if (!placed.count(dependor))
                    return false;
            return true;
        });
        if (next == nodes.end())
            break;
        placed.insert(*next);
        order.push_back(next->ToString());
    }
    return order;
}

TEST(ConfigurationNodeClassificator, OrderIsTheContractsOnATableOfSubtrees)
{
    // Links anchored above a subtree, inside it, across outputs, from a
    // parameter to one outside the subtree, and none at all; the subtrees
    // range from the whole tree to one leaf.
    auto tree = MakeTree(3, 3);
    AddReset(*tree, "/channels/outs/{l}/audio/streams/{n}/channelcount",
             {{"/channels/outs/{l}/audio/streams/{n}/startaudiotrack", "start"}}, ResetDependency::Always);
    AddReset(*tree, "/channels/outs/2/audio/streams/1/enabled", {{"/channels/outs/2/audio/streams/1/codec", "codec"}},
             ResetDependency::Always);
    AddReset(*tree, "/channels/outs/1/name", {{"/liveip/transport", "transport"}}, ResetDependency::Always);
    AddReset(*tree, "/multiviewers/layout", {{"/channels/outs/3/audio/streams/2/channelcount", "count"}},
             ResetDependency::WhenInvalid);
    AddReset(*tree, "/channels/outs/3/name",
             {{"/channels/outs/3/audio/streams/3/codec", "a"}, {"/channels/outs/3/audio/streams/1/enabled", "b"}},
             ResetDependency::Always);
    const std::vector<std::string> subtrees = {
        "",
        "/channels",
        "/channels/outs",
        "/channels/outs/1",
        "/channels/outs/2",
        "/channels/outs/3",
        "/channels/outs/2/audio/streams/1",
        "/channels/outs/3/audio/streams/2",
        "/channels/outs/2/audio/streams/1/codec",
        "/channels/outs/1/name",
        "/multiviewers",
        "/liveip",
        "/liveip/transport",
    };
    auto check = [&](const std::string& when) {
        for (const std::string& subtree : subtrees) {
            Node& node = subtree.empty() ? *tree : At<Node>(*tree, subtree);
            const std::vector<std::string> expected = ReferenceOrder(*tree, node);
            EXPECT_EQ(Texts(NodeClassificator(&node).OrderParameterForReset()), expected)
                << "subtree '" << subtree << "' " << when;
            EXPECT_EQ(expected.size(), node.ParamaterURIs().size()) << "no parameter outside '" << subtree << "'";
        }
    };
    check("as built");
    // A layout change: the instances are made again, the orders follow them.
    ASSERT_TRUE(At<Node>(*tree, "/channels/outs").AddChild(MakeOutput("4", 2), true));
    check("after an output was added");
}

TEST(ConfigurationNodeClassificator, LargeGraphOrderIsCompleteConsistentAndReproducible)
{
    // Many independent parameters between dependent ones: the situation in
    // which an address-based order loses or misplaces parameters.
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i)
        names.push_back("p" + std::to_string(i));
    auto tree = Flat(names);
    std::mt19937 random(7);
    std::map<std::string, std::vector<std::string>> edges;
    for (int i = 1; i < 300; i += 3) {
        std::vector<std::string> dependors;
        for (int k = 0; k < 2; ++k)
            dependors.push_back("p" + std::to_string(random() % static_cast<unsigned>(i)));
        std::sort(dependors.begin(), dependors.end());
        dependors.erase(std::unique(dependors.begin(), dependors.end()), dependors.end());
        edges["p" + std::to_string(i)] = dependors;
        Depends(*tree, "p" + std::to_string(i), dependors);
    }
    std::vector<URI> order = NodeClassificator(tree.get()).OrderParameterForReset();
    ASSERT_EQ(order.size(), names.size());
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < order.size(); ++i)
        position[order[i].ToString()] = i;
    EXPECT_EQ(position.size(), names.size()) << "every parameter exactly once";
    for (const auto& [dependent, dependors] : edges)
        for (const std::string& dependor : dependors)
            EXPECT_LT(position["/cfg/" + dependor], position["/cfg/" + dependent]) << dependent << " after " << dependor;

    std::unique_ptr<Node> copy = tree->clone(nullptr);
    EXPECT_EQ(NodeClassificator(copy.get()).OrderParameterForReset(), order) << "independent of node addresses";
}

TEST(ConfigurationNodeClassificator, LoopIsReportedBeforeOrdering)
{
    auto tree = Flat({"a", "b", "c"});
    Depends(*tree, "a", {"b"});
    Depends(*tree, "b", {"a"});
    EXPECT_EQ(ErrorOf([&] { NodeClassificator(tree.get()).OrderParameterForReset(); }),
              "Dependency loop detected : /cfg/a /cfg/b /cfg/a ");

    auto self = Flat({"a"});
    Depends(*self, "a", {"a"});
    EXPECT_EQ(ErrorOf([&] { NodeClassificator(self.get()).OrderParameterForReset(); }),
              "Dependency loop detected : /cfg/a /cfg/a ");
}

TEST(ConfigurationResetDependencyLoopDetector, Loops)
{
    auto pair = Flat({"A", "B"});
    Depends(*pair, "A", {"B"});
    Depends(*pair, "B", {"A"});
    ResetDependencyLoopDetector pairDetector(pair.get());
    EXPECT_EQ(ErrorOf([&] { pairDetector.Detect(); }), "Dependency loop detected : /cfg/A /cfg/B /cfg/A ");

    auto chain = Flat({"A", "B", "C"});
    Depends(*chain, "A", {"B"});
    Depends(*chain, "B", {"C"});
    ResetDependencyLoopDetector chainDetector(chain.get());
    EXPECT_NO_THROW(chainDetector.Detect());
    EXPECT_TRUE(chainDetector.Detect(chainDetector.GetDependencies().front(), {}).empty());

    // Every step of the loop x -> y -> z -> x is a later dependor; the first
    // dependor of each leads to a dead end. A search that follows only the
    // first dependor misses it.
    auto hidden = Flat({"x", "y", "z", "dx", "dy", "dz", "leaf"});
    Depends(*hidden, "x", {"dx", "y"});
    Depends(*hidden, "y", {"dy", "z"});
    Depends(*hidden, "z", {"dz", "x"});
    for (const char* dead : {"dx", "dy", "dz"})
        Depends(*hidden, dead, {"leaf"});
    ResetDependencyLoopDetector hiddenDetector(hidden.get());
    EXPECT_EQ(ErrorOf([&] { hiddenDetector.Detect(); }), "Dependency loop detected : /cfg/x /cfg/y /cfg/z /cfg/x ");
    EXPECT_EQ(ErrorOf([&] { NodeClassificator(hidden.get()).OrderParameterForReset(); }),
              "Dependency loop detected : /cfg/x /cfg/y /cfg/z /cfg/x ");

    // One search step with a path.
    const TopologicalDependency* y = hiddenDetector.DependencyWithDependent(URI("/cfg/y"));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(Texts(hiddenDetector.Detect(y, {URI("/cfg/x")})),
              (std::vector<std::string>{"/cfg/x", "/cfg/y", "/cfg/z", "/cfg/x"}));
    EXPECT_EQ(hiddenDetector.DependencyWithDependent(URI("/cfg/leaf")), nullptr);
}

TEST(ConfigurationResetDependencyLoopDetector, MultipleDependencies)
{
    auto tree = Flat({"a", "b", "c"});
    Depends(*tree, "a", {"b"});
    ResetDependencyLoopDetector single(tree.get());
    EXPECT_NO_THROW(single.MultipleDependencyDetection());
    Depends(*tree, "a", {"c"});
    ResetDependencyLoopDetector twice(tree.get());
    EXPECT_EQ(ErrorOf([&] { twice.MultipleDependencyDetection(); }), "Parameter /cfg/a has multiple dependencies");
}

}  // namespace ResetDependencyTestsCases
}  // namespace
