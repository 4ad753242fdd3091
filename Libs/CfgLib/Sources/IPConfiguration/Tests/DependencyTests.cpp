#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "IPConfiguration/Families.h"
#include "IPConfiguration/Helpers.h"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"
#include "Qrv/Configuration/Deserializer.hpp"
#include "Qrv/Configuration/DependencyBuilder.hpp"
#include "Qrv/Configuration/InterParameterValidationRule.hpp"
#include "Qrv/Configuration/ListParameterNode.hpp"
#include "Qrv/Configuration/MetadataDependency.hpp"
#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Configuration/ParameterValidationRule.hpp"
#include "Qrv/Configuration/ResetDependency.hpp"
#include "Qrv/Configuration/Serializer.hpp"
#include "Qrv/Configuration/TopologicalDependencies.hpp"
#include "TreeFixture.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DependencyTestsCases {

using namespace Tree;
namespace Families = ::Qrv::Tavrolix::Configuration::Families;
namespace C = ::Qrv::Configuration;

namespace {

bool DefaultOf(const Cfg& c, const std::string& uri)
{
    return c.GetBooleanParameter(URI(uri))->GetMetadata().GetValueMetadata().defaultValue;
}

// Every dependency and rule anchored in the tree, in the order of the tree
// and of each node's lists.
std::vector<const C::TopologicalDependencies*> AllDependencies(const C::Node& node)
{
    std::vector<const C::TopologicalDependencies*> all;
    const C::NodeDependencies& own = node.GetDependencies();
    for (const auto& dependency : own.GetResetDependencies())
        all.push_back(&dependency->GetTopologicalDependencies());
    for (const auto& dependency : own.GetMetadataDependencies())
        all.push_back(&dependency->GetTopologicalDependencies());
    for (const auto& dependency : own.GetVisibilityDependencies())
        all.push_back(&dependency->GetTopologicalDependencies());
    for (const auto& rule : own.GetInterParameterValidationRules())
        all.push_back(&rule->GetTopologicalDependencies());
    for (const auto& rule : own.GetParameterValidationRules())
        all.push_back(&rule->GetTopologicalDependencies());
    for (const auto& child : node.GetChildren()) {
        auto below = AllDependencies(*child.second);
        all.insert(all.end(), below.begin(), below.end());
    }
    return all;
}

// What the dependencies of a tree answer: their instances (validity, URIs,
// resolved parameters) and, for every URI an instance depends on, which
// instances depend on it, asked through the index and by asking each
// instance.
std::vector<std::string> Answers(const Cfg& c)
{
    std::vector<std::string> answers;
    for (const C::TopologicalDependencies* dependencies : AllDependencies(*c.GetRoot())) {
        const std::string base = dependencies->Root()->AbsoluteURI().ToString();
        std::set<URI> dependors;
        for (const C::TopologicalDependency& instance : *dependencies) {
            std::string text = base + (instance.IsValid() ? " [" : " ![");
            for (const auto& [uri, alias] : instance.GetDependentURIs())
                text += uri.ToString() + "=" + alias + " ";
            text += "<-";
            for (const auto& [uri, alias] : instance.GetDependorURIs()) {
                text += " " + uri.ToString() + "=" + alias;
                dependors.insert(uri);
            }
            for (const auto& [alias, parameters] : instance.GetDependents())
                for (const auto* parameter : parameters)
                    text += " @" + parameter->AbsoluteURI().ToString();
            answers.push_back(text + "]");
        }
        for (const URI& relative : dependors) {
            std::string indexed;
            for (std::size_t position : dependencies->DependingOn(relative))
                indexed += " " + std::to_string(position);
            std::string asked;
            std::size_t position = 0;
            for (const C::TopologicalDependency& instance : *dependencies) {
                if (instance.IsValid() && instance.DependsOn(relative))
                    asked += " " + std::to_string(position);
                ++position;
            }
            EXPECT_EQ(indexed, asked) << base << " " << relative.ToString();
            answers.push_back(base + " " + relative.ToString() + ":" + indexed);
        }
    }
    return answers;
}

// The users whose trees the rebuild comparisons go over.
const char* const kUsers[] = {"tvqsetup_converter", "configuration_updater", "tvqsetup_launcher",
                              "tvqsetup_importer",  "legacy_shared_configuration", "admin_tests",
                              "command_line_option", "tavrolix", "watcher", "console_ui", "tests", "cfgweb",
                              "nmos", "vga_validation", "tvqboot"};

// The same answers as a rebuilt tree's, one by one, then the same count.
void ExpectAnswersAsRebuilt(const std::vector<std::string>& answers, const std::vector<std::string>& rebuilt)
{
    for (std::size_t i = 0; i < std::min(rebuilt.size(), answers.size()); ++i)
        ASSERT_EQ(answers[i], rebuilt[i]) << i;
    ASSERT_EQ(answers.size(), rebuilt.size());
}

C::ListParameterNode& ListAt(Cfg& c, const std::string& uri)
{
    auto* list = dynamic_cast<C::ListParameterNode*>(c.GetRoot()->GetChild(C::SubURI(URI(uri))));
    if (list == nullptr)
        throw std::logic_error("no list at " + uri);
    return *list;
}

} // namespace

// Layout changes rebuild only the dependencies that go through the changed
// lists, and through those changed unreported before (an unreported change
// followed by a report at a sibling list): the dependencies then answer as
// those of the same tree rebuilt whole.
TEST(IPConfigurationDependencies, ALayoutChangeAnswersAsAFullRebuild)
{
    struct Step {
        const char* list;
        unsigned count;
        enum { Reported, Unreported, AsAUserSetsIt } how;
    };
    const Step steps[] = {
        {"/channels/ins", 4, Step::Reported},
        {"/channels/outs", 3, Step::Reported},
        {"/multiviewers/ins", 1, Step::Unreported},
        {"/multiviewers/outs", 2, Step::Reported},
        {"/channels/ins", 2, Step::Reported},
        {"/livetotape/outs", 2, Step::Unreported},
        {"/channels/outs", 1, Step::AsAUserSetsIt},
        {"/channels/ins", 3, Step::AsAUserSetsIt},
    };
    for (const char* user : kUsers) {
        SCOPED_TRACE(user);
        Cfg c = Build(user);
        for (const Step& step : steps) {
            C::ListParameterNode& list = ListAt(c, step.list);
            switch (step.how) {
            case Step::Reported:
                list.SetChildCount(step.count, true);
                list.ApplyDependencies(list);
                break;
            case Step::Unreported:
                ASSERT_TRUE(list.ForceValue(step.count, true).IsValid()) << step.list;
                break;
            case Step::AsAUserSetsIt:
                if (!list.SetValue(step.count).IsValid()) {
                    // A user without the right: the same change, reported.
                    list.SetChildCount(step.count, true);
                    list.ApplyDependencies(list);
                }
                break;
            }
            ASSERT_EQ(list.GetValue(), step.count) << step.list;
        }
        // An unreported change leaves the dependencies anchored on its way up
        // as they were until a report passes there: a report at each such
        // list brings them up to date.
        for (const Step& step : steps)
            if (step.how == Step::Unreported)
                ListAt(c, step.list).OnNodeAdded({});
        const std::vector<std::string> incremental = Answers(c);
        c.BuildDependenciesAndValidations();
        ASSERT_NO_FATAL_FAILURE(ExpectAnswersAsRebuilt(incremental, Answers(c)));
    }
}

// A copy of a tree answers as the same copy rebuilt whole: up to date, its
// source's instances are copied; a layout change still waiting for its report
// makes the dependencies anchored on its way up expand over the copy.
TEST(IPConfigurationDependencies, ACopyAnswersAsAFullRebuild)
{
    auto answersAsRebuilt = [](const Cfg& source, const char* state) {
        SCOPED_TRACE(state);
        Cfg copy = source.clone();
        const std::vector<std::string> copied = Answers(copy);
        copy.BuildDependenciesAndValidations();
        ASSERT_NO_FATAL_FAILURE(ExpectAnswersAsRebuilt(copied, Answers(copy)));
    };
    for (const char* user : kUsers) {
        SCOPED_TRACE(user);
        Cfg c = Build(user);
        answersAsRebuilt(c, "as built");
        C::ListParameterNode& ins = ListAt(c, "/channels/ins");
        ins.SetChildCount(3, true);
        ins.ApplyDependencies(ins);
        answersAsRebuilt(c, "after a reported change");
        ASSERT_TRUE(ListAt(c, "/livetotape/outs").ForceValue(2, true).IsValid());
        answersAsRebuilt(c, "with an unreported change");
    }
}

TEST(IPConfigurationDependencies, RegistrationCountsPerFamily)
{
    struct Case {
        const char* family;
        std::function<void(C::ConfigurationBuilder&)> compose;
        int metadata;
        int resets;
        int rules;
    };
    const Case cases[] = {
        {"audio tracks", Families::AudioTrackDependencies, 8, 8, 0},
        {"SFP ports", Families::DefaultSFPDependencies, 49, 19, 0},
        {"stream names", Families::StreamNamingDependencies, 31, 31, 0},
        {"live-to-tape names", Families::LiveToTapeDependencies, 2, 2, 0},
        {"redundancies", Families::RedundanciesDependencies, 47, 46, 0},
        {"make-before-break", [](C::ConfigurationBuilder& b) { Families::MBBDependencies(b, 3); }, 1, 1, 0},
        {"validation rules", Families::TreeValidationRules, 0, 0, 32},
        {"ST 2022-7 rules", Families::Replication2022_7Validation, 0, 0, 17},
        {"player bandwidth rules", Families::PlayerBandwidthValidation, 0, 0, 3},
    };
    for (const Case& test : cases) {
        C::ConfigurationBuilder builder("tavrolix");
        test.compose(builder);
        int metadata = 0;
        int resets = 0;
        int rules = 0;
        for (const auto& dependency : builder.GetDependencyBuilders()) {
            if (dynamic_cast<const C::ResetDependencyBuilder*>(dependency.get()))
                ++resets;
            else if (dynamic_cast<const C::InterParameterValidationRuleBuilder*>(dependency.get()))
                ++rules;
            else
                ++metadata;
        }
        EXPECT_EQ(metadata, test.metadata) << test.family;
        EXPECT_EQ(resets, test.resets) << test.family;
        EXPECT_EQ(rules, test.rules) << test.family;
    }
}

TEST(IPConfigurationDependencies, RedundantCopiesFollowTheirPrimaries)
{
    struct Case {
        const char* primary;
        const char* copy;
        std::function<void(Cfg&, const char*)> set;
        std::function<std::string(const Cfg&, const char*)> read;
    };
    auto setInt = [](int v) { return [v](Cfg& c, const char* uri) { SetInt(c, uri, v); }; };
    auto readInt = [](const Cfg& c, const char* uri) { return std::to_string(Int(c, uri)); };
    auto setTrue = [](Cfg& c, const char* uri) { SetBool(c, uri, true); };
    auto readBool = [](const Cfg& c, const char* uri) { return std::string(Bool(c, uri) ? "true" : "false"); };
    auto setEnum = [](const char* v) { return [v](Cfg& c, const char* uri) { SetEnum(c, uri, v); }; };
    auto readEnum = [](const Cfg& c, const char* uri) { return Enum(c, uri); };
    auto setText = [](Cfg& c, const char* uri) { SetString(c, uri, "ST"); };
    auto readText = [](const Cfg& c, const char* uri) { return String(c, uri); };
    const Case cases[] = {
        {"/channels/ins/1/video/regular/streams/1/module", "/channels/ins/1/video/regular/streams/1/redundancies/1/module",
         setInt(3), readInt},
        {"/channels/outs/1/audio/streams/2/channelcount", "/channels/outs/1/audio/streams/2/redundancies/1/channelcount",
         setInt(4), readInt},
        {"/channels/ins/1/audio/streams/2/channelcount", "/channels/ins/1/audiomonitoring/streams/2/channelcount",
         setInt(6), readInt},
        {"/channels/ins/1/audio/streams/3/module", "/channels/ins/1/audiomonitoring/streams/3/module", setInt(5),
         readInt},
        {"/channels/ins/1/audio/streams/1/sourceportfilterenabled",
         "/channels/ins/1/audio/streams/1/redundancies/1/sourceportfilterenabled", setTrue, readBool},
        {"/channels/ins/1/audio/streams/4/enabled", "/channels/ins/1/audiomonitoring/streams/4/status", setTrue,
         readBool},
        {"/channels/ins/1/audio/streams/4/enabled", "/channels/ins/1/audiomonitoring/streams/4/redundancies/1/status",
         setTrue, readBool},
        {"/channels/outs/1/ancillary/streams/1/content",
         "/channels/outs/1/ancillary/streams/1/redundancies/1/content", setEnum("timecode"), readEnum},
        {"/channels/ins/1/audio/streams/2/audiotype", "/channels/ins/1/audiomonitoring/streams/2/audiotype",
         setEnum("31"), readEnum},
        {"/channels/ins/1/audio/streams/3/channelgroups", "/channels/ins/1/audiomonitoring/streams/3/channelgroups",
         setText, readText},
        {"/channels/outs/1/audio/streams/3/channelgroups",
         "/channels/outs/1/audio/streams/3/redundancies/1/channelgroups", setText, readText},
        {"/multiviewers/outs/2/video/regular/streams/1/module",
         "/multiviewers/outs/2/video/regular/streams/1/redundancies/1/module", setInt(7), readInt},
    };
    for (const Case& test : cases) {
        Cfg c = Build();
        test.set(c, test.primary);
        EXPECT_EQ(test.read(c, test.copy), test.read(c, test.primary)) << test.copy;
    }
}

TEST(IPConfigurationDependencies, AHandSetCopySurvivesUntilItsPrimaryOrTheSwitchChanges)
{
    Cfg c = Build();
    Select(c, "/channels/ins/1/video", "quad");
    const std::string stream = "/channels/ins/1/video/quad/streams/";
    SetInt(c, stream + "2/module", 3);
    EXPECT_EQ(Int(c, stream + "2/redundancies/1/module"), 3);
    EXPECT_EQ(IntMetadata(c, stream + "2/redundancies/1/module").defaultValue, 3);
    EXPECT_EQ(Int(c, stream + "1/redundancies/1/module"), 1) << "another stream's copy is left alone";

    SetInt(c, stream + "2/redundancies/1/module", 5);
    SetInt(c, stream + "1/module", 2);
    EXPECT_EQ(Int(c, stream + "2/redundancies/1/module"), 5);
    SetBool(c, "/liveip/redundancies", true);
    EXPECT_EQ(Int(c, stream + "2/redundancies/1/module"), 3);

    SetString(c, "/channels/ins/1/audio/streams/1/redundancies/1/channelgroups", "hand set");
    SetInt(c, stream + "2/redundancies/1/module", 6);
    SetBool(c, "/liveip/redundancies", false);
    EXPECT_EQ(String(c, "/channels/ins/1/audio/streams/1/redundancies/1/channelgroups"), "Unknown");
    EXPECT_EQ(Int(c, stream + "2/redundancies/1/module"), 3);
}

TEST(IPConfigurationDependencies, AudioTracksFollowTheChannelCounts)
{
    Cfg c = Build();
    const int counts[] = {2, 2, 4, 8};
    for (int j = 0; j < 4; ++j)
        SetInt(c, "/channels/ins/1/audio/streams/" + std::to_string(j + 1) + "/channelcount", counts[j]);
    auto tracks = [&](const std::string& stream) {
        return std::to_string(Int(c, stream + "/startaudiotrack")) + "-" + std::to_string(Int(c, stream + "/endaudiotrack"));
    };
    const std::vector<std::string> expected = {"1-2", "3-4", "5-8", "9-16"};
    for (int j = 1; j <= 4; ++j) {
        const std::string n = std::to_string(j);
        EXPECT_EQ(tracks("/channels/ins/1/audio/streams/" + n), expected[j - 1]) << j;
        EXPECT_EQ(tracks("/channels/ins/1/audiomonitoring/streams/" + n), expected[j - 1]) << j;
        EXPECT_EQ(tracks("/channels/ins/1/audio/streams/" + n + "/redundancies/1"), expected[j - 1]) << j;
    }
    EXPECT_EQ(IntMetadata(c, "/channels/ins/1/audio/streams/3/startaudiotrack").minimum, 5);
    EXPECT_EQ(IntMetadata(c, "/channels/ins/1/audio/streams/3/startaudiotrack").maximum, 5);

    SetInt(c, "/channels/ins/1/audio/streams/2/channelcount", 6);
    const std::vector<std::string> moved = {"1-2", "3-8", "9-12", "13-20"};
    for (int j = 1; j <= 4; ++j)
        EXPECT_EQ(tracks("/channels/ins/1/audio/streams/" + std::to_string(j)), moved[j - 1]) << j;

    // Output copies count their own channel counts (which mirror the
    // primaries until set by hand).
    SetInt(c, "/channels/outs/1/audio/streams/1/redundancies/1/channelcount", 2);
    EXPECT_EQ(tracks("/channels/outs/1/audio/streams/2/redundancies/1"), "3-10");
    EXPECT_EQ(tracks("/channels/outs/1/audio/streams/2"), "9-16");
}

TEST(IPConfigurationDependencies, StreamNamesComposedFromTheirPlace)
{
    Cfg c = Build();
    SetList(c, "/channels/ins", 12);
    SetList(c, "/channels/outs", 3);
    SetList(c, "/livetotape/outs", 3);
    Select(c, "/channels/ins/2/video", "quadspyv");
    SetList(c, "/channels/ins/2/video/quadspyv/streams", 24);
    Select(c, "/channels/ins/12/video", "regularspyv");
    SetList(c, "/channels/ins/12/video/regularspyv/streams", 16);
    Select(c, "/channels/outs/1/video", "quad");
    Select(c, "/multiviewers/ins/2/video", "quad");

    const std::pair<const char*, const char*> names[] = {
        {"/channels/outs/2/video/regular/streams/1/name", "OUT2 Video"},
        {"/channels/outs/2/video/regular/streams/1/redundancies/1/name", "OUT2 Video"},
        {"/channels/outs/1/video/quad/streams/3/name", "OUT1 2SI-C"},
        {"/channels/outs/1/video/quad/streams/3/redundancies/1/name", "OUT1 2SI-C"},
        {"/channels/ins/2/video/quadspyv/streams/1/name", "IN2 PHASE-1 2SI-A"},
        {"/channels/ins/2/video/quadspyv/streams/5/name", "IN2 PHASE-2 2SI-A"},
        {"/channels/ins/2/video/quadspyv/streams/8/name", "IN2 PHASE-2 2SI-D"},
        {"/channels/ins/2/video/quadspyv/streams/9/name", "IN2 PHASE-3 2SI-A"},
        {"/channels/ins/2/video/quadspyv/streams/24/name", "IN2 PHASE-6 2SI-D"},
        {"/channels/ins/2/video/quadspyv/streams/24/redundancies/1/name", "IN2 PHASE-6 2SI-D"},
        {"/channels/ins/12/video/regularspyv/streams/16/name", "IN12 PHASE-16"},
        {"/channels/ins/3/audiomonitoring/streams/4/name", "MON IN3 Audio-4"},
        {"/channels/ins/3/audio/streams/2/redundancies/1/name", "IN3 Audio-2"},
        {"/channels/outs/2/ancillary/streams/2/name", "OUT2 Anc-2"},
        {"/channels/outs/2/audio/streams/1/name", "OUT2 Audio-1"},
        {"/channels/ins/1/monitoring/regular/streams/1/name", "MON IN1 Video"},
        {"/channels/outs/3/monitoring/regular/streams/1/redundancies/1/name", "MON OUT3 Video"},
        {"/channels/ins/10/video/regular/streams/1/name", "IN10 Video"},
        {"/multiviewers/ins/1/video/regular/streams/1/name", "MV IN1 Video"},
        {"/multiviewers/ins/2/video/quad/streams/1/name", "MV IN2 2SI-A"},
        {"/multiviewers/outs/4/video/regular/streams/1/name", "MV OUT4 Video"},
        {"/livetotape/outs/3/video/regular/streams/1/name", "OUT3 Ext Input Video"},
        {"/livetotape/outs/3/audio/streams/1/name", "OUT3 Ext Input AES67"},
        {"/livetotape/outs/3/audio/streams/4/name", "OUT3 Ext Input AES67"},
    };
    for (const auto& [uri, name] : names)
        EXPECT_EQ(String(c, uri), name) << uri;

    SetEnum(c, "/video/uhdformat", "SDQS");
    EXPECT_EQ(String(c, "/channels/outs/1/video/quad/streams/3/name"), "OUT1 SDQS-C");
    EXPECT_EQ(String(c, "/multiviewers/ins/2/video/quad/streams/1/name"), "MV IN2 SDQS-A");
    EXPECT_EQ(String(c, "/channels/ins/2/video/quadspyv/streams/8/name"), "IN2 PHASE-2 SDQS-D");
}

TEST(IPConfigurationDependencies, NamesSetByHandLastUntilTheirPlaceChanges)
{
    Cfg c = Build();
    const char* audio = "/channels/outs/1/audio/streams/2/name";
    SetString(c, audio, "commentary");
    SetEnum(c, "/video/uhdformat", "SDQS");
    EXPECT_EQ(String(c, audio), "commentary") << "the UHD format does not name audio";
    SetList(c, "/channels/outs", 2);
    EXPECT_EQ(String(c, audio), "OUT1 Audio-2");

    const char* monitoringCopy = "/channels/ins/1/monitoring/regular/streams/1/redundancies/1/name";
    const char* viewerCopy = "/multiviewers/ins/1/video/regular/streams/1/redundancies/1/name";
    SetString(c, monitoringCopy, "x");
    SetString(c, viewerCopy, "y");
    SetBool(c, "/liveip/redundancies", true);
    EXPECT_EQ(String(c, monitoringCopy), "MON IN1 Video");
    EXPECT_EQ(String(c, viewerCopy), "y") << "the multiviewer copy is not reset by the switch";

    SetString(c, "/livetotape/outs/1/audio/streams/3/name", "z");
    SetBool(c, "/livetotape/enabled", true);
    EXPECT_EQ(String(c, "/livetotape/outs/1/audio/streams/3/name"), "OUT1 Ext Input AES67");
}

TEST(IPConfigurationDependencies, PortsByModuleStreamAndRedundancy)
{
    Cfg c = Build();
    SetList(c, "/channels/ins", 3);
    SetList(c, "/channels/outs", 2);
    const std::pair<const char*, const char*> defaults[] = {
        {"/channels/ins/1/video/regular/streams/1/physicalports", "1"},
        {"/channels/ins/2/video/regular/streams/1/physicalports", "2"},
        {"/channels/ins/3/video/regular/streams/1/physicalports", "1"},
        {"/channels/ins/1/monitoring/regular/streams/1/physicalports", "2"},
        {"/channels/ins/2/monitoring/regular/streams/1/physicalports", "1"},
        {"/channels/outs/1/monitoring/regular/streams/1/physicalports", "2"},
        {"/channels/outs/2/monitoring/regular/streams/1/physicalports", "1"},
        {"/channels/ins/2/audio/streams/3/physicalports", "2"},
        {"/channels/ins/2/ancillary/streams/1/physicalports", "2"},
        {"/channels/ins/1/audiomonitoring/streams/2/physicalports", "2"},
        {"/channels/ins/2/audiomonitoring/streams/1/physicalports", "1"},
        {"/channels/ins/2/video/regular/streams/1/redundancies/1/physicalports", "1"},
        {"/livetotape/outs/1/video/regular/streams/1/physicalports", "1"},
    };
    for (const auto& [uri, port] : defaults)
        EXPECT_EQ(Enum(c, uri), port) << uri;
    EXPECT_EQ(PortLabel(c, "/channels/ins/1/video/regular/streams/1/physicalports", "1"), "1-C");
    EXPECT_EQ(PortLabel(c, "/channels/ins/1/video/regular/streams/1/physicalports", "2"), "1-D");

    Select(c, "/channels/ins/2/video", "quad");
    const char* quad[] = {"1", "2", "1", "2"};
    for (int j = 1; j <= 4; ++j)
        EXPECT_EQ(Enum(c, "/channels/ins/2/video/quad/streams/" + std::to_string(j) + "/physicalports"), quad[j - 1]);
    // Ports that stay get the new default, not a reset.
    EXPECT_EQ(EnumMetadata(c, "/channels/ins/2/monitoring/regular/streams/1/physicalports").GetDefaultValue(), "2");
    EXPECT_EQ(EnumMetadata(c, "/channels/ins/2/audio/streams/1/physicalports").GetDefaultValue(), "1");
    EXPECT_EQ(EnumMetadata(c, "/channels/ins/2/ancillary/streams/2/physicalports").GetDefaultValue(), "1");

    SetInt(c, "/channels/ins/1/video/regular/streams/1/module", 3);
    EXPECT_EQ(PortLabel(c, "/channels/ins/1/video/regular/streams/1/physicalports", "2"), "3-D");
    EXPECT_EQ(PortLabel(c, "/channels/ins/1/audio/streams/1/physicalports", "1"), "3-C");
    EXPECT_EQ(PortLabel(c, "/channels/ins/1/video/regular/streams/1/redundancies/1/physicalports", "1"), "3-C");
    SetBool(c, "/hardware/yondzub/enabled", true);
    EXPECT_EQ(PortLabel(c, "/channels/ins/1/video/regular/streams/1/physicalports", "1"), "29 (3-C)");
    EXPECT_EQ(PortLabel(c, "/channels/ins/1/video/regular/streams/1/physicalports", "2"), "30 (3-D)");
    SetBool(c, "/hardware/yondzub/enabled", false);
    EXPECT_EQ(PortLabel(c, "/channels/ins/1/video/regular/streams/1/physicalports", "1"), "3-C");

    SetBool(c, "/liveip/redundancies", true);
    const char* primary = "/channels/ins/3/video/regular/streams/1/physicalports";
    const char* copy = "/channels/ins/3/video/regular/streams/1/redundancies/1/physicalports";
    EXPECT_EQ(EnumMetadata(c, primary).GetDefaultValue(), "1");
    EXPECT_EQ(Enum(c, copy), "2");
    SetEnum(c, primary, "2");
    EXPECT_EQ(Enum(c, copy), "1");
    // The switch resets copies, not primaries: output 2 keeps port "2", so
    // its copy goes to "1".
    EXPECT_EQ(EnumMetadata(c, "/channels/outs/2/video/regular/streams/1/physicalports").GetDefaultValue(), "1");
    EXPECT_EQ(Enum(c, "/channels/outs/2/video/regular/streams/1/physicalports"), "2");
    EXPECT_EQ(Enum(c, "/channels/outs/2/video/regular/streams/1/redundancies/1/physicalports"), "1");
}

TEST(IPConfigurationDependencies, LiveToTapePortsFollowTheOutputChannel)
{
    Cfg c = Build();
    SetList(c, "/channels/outs", 2);
    SetList(c, "/livetotape/outs", 2);
    EXPECT_EQ(Enum(c, "/livetotape/outs/2/video/regular/streams/1/physicalports"), "2");
    EXPECT_EQ(Enum(c, "/livetotape/outs/2/audio/streams/3/physicalports"), "2");
    SetEnum(c, "/livetotape/outs/2/video/regular/streams/1/physicalports", "1");
    SetBool(c, "/livetotape/enabled", true);
    EXPECT_EQ(Enum(c, "/livetotape/outs/2/video/regular/streams/1/physicalports"), "2");
}

TEST(IPConfigurationDependencies, MakeBeforeBreakPerChassisAndFormat)
{
    struct Case {
        uint32_t chassis;
        const char* resolution;
        std::function<void(Cfg&)> also;
        bool expected;
    };
    auto none = [](Cfg&) {};
    const Case cases[] = {
        {0, "720p", none, false},
        {2, "1080i", none, false},
        {3, "720p", none, true},
        {5, "1080i", none, true},
        {3, "UHD-4K", none, false},
        {3, "sd", none, false},
        {3, "1080p", none, false},
        {3, "1080p", [](Cfg& c) { SetBool(c, "/hardware/yondzub/enabled", true); }, true},
        {3, "720p", [](Cfg& c) { SetEnum(c, "/liveip/transport", "2022-6"); }, false},
        {3, "720p", [](Cfg& c) { SetBool(c, "/liveip/mbb/forceDisabled", true); }, false},
        // A second enabled stream on the same port.
        {3, "1080i", [](Cfg& c) {
             SetList(c, "/channels/ins", 2);
             SetEnum(c, "/channels/ins/2/video/regular/streams/1/physicalports", "1");
         }, false},
        // An enabled copy on the port, counted while redundancy is on.
        {3, "1080i", [](Cfg& c) {
             SetBool(c, "/liveip/redundancies", true);
             SetEnum(c, "/channels/ins/1/video/regular/streams/1/redundancies/1/physicalports", "1");
         }, false},
        {3, "720p", [](Cfg& c) {
             Select(c, "/channels/ins/1/video", "regularspyv");
             SetInt(c, "/video/spyv/1/speed", 2);
         }, true},
        {3, "1080p", [](Cfg& c) {
             SetBool(c, "/hardware/yondzub/enabled", true);
             Select(c, "/channels/ins/1/video", "regularspyv");
         }, false},
    };
    const char* mbb = "/channels/ins/1/video/regular/streams/1/mbbenabled";
    for (const Case& test : cases) {
        Cfg c = Build("tavrolix", test.chassis);
        SetEnum(c, "/video/resolution", test.resolution);
        test.also(c);
        std::string uri = mbb;
        if (!c.Exists(URI(uri)))
            uri = "/channels/ins/1/video/regularspyv/streams/1/mbbenabled";
        EXPECT_EQ(DefaultOf(c, uri), test.expected) << test.chassis << " " << test.resolution;
    }
}

// Input video streams built after the tree (a new video kind, new inputs)
// take their computed make-before-break default, and a reload of the saved
// document keeps it. The default needs the stream's port and module, reset
// in the same pass: they are reset first.
TEST(IPConfigurationDependencies, NewInputVideoStreamsTakeTheirMakeBeforeBreakDefault)
{
    struct Case {
        const char* what;
        std::function<void(Cfg&)> change;
        std::vector<std::pair<const char*, bool>> flags; // the flags and their computed defaults
    };
    const Case cases[] = {
        {"a union change", [](Cfg& c) { Select(c, "/channels/ins/1/video", "regularspyv"); },
         {{"/channels/ins/1/video/regularspyv/streams/1/mbbenabled", true}}},
        {"a list growth", [](Cfg& c) { SetList(c, "/channels/ins", 2); },
         {{"/channels/ins/2/video/regular/streams/1/mbbenabled", true}}},
        // The third input's stream shares the first one's port.
        {"a growth by two", [](Cfg& c) { SetList(c, "/channels/ins", 3); },
         {{"/channels/ins/2/video/regular/streams/1/mbbenabled", true},
          {"/channels/ins/3/video/regular/streams/1/mbbenabled", false}}},
    };
    for (const Case& test : cases) {
        Cfg c = Build("tavrolix", 3);
        test.change(c);
        const std::string saved = C::Serializer().Serialize(c, C::Serializer::ValuesOnly).text;
        Cfg reloaded = Build("tavrolix", 3);
        const C::Deserializer::Result read = C::Deserializer().Deserialize(saved, reloaded, true);
        ASSERT_TRUE(read.success) << test.what << ": " << read.message;
        for (const auto& [mbb, expected] : test.flags) {
            EXPECT_EQ(DefaultOf(c, mbb), expected) << test.what << " " << mbb;
            EXPECT_EQ(Bool(c, mbb), expected) << test.what << " " << mbb;
            EXPECT_EQ(Bool(reloaded, mbb), expected) << test.what << " " << mbb;
        }
    }
}

TEST(IPConfigurationDependencies, MakeBeforeBreakDefaultMovesWithoutResetOnSpeed)
{
    Cfg c = Build("tavrolix", 4);
    Select(c, "/channels/ins/1/video", "regularspyv");
    const char* mbb = "/channels/ins/1/video/regularspyv/streams/1/mbbenabled";
    SetEnum(c, "/liveip/transport", "2110-50");
    EXPECT_FALSE(Bool(c, mbb));
    SetEnum(c, "/liveip/transport", "2110-20");
    EXPECT_TRUE(Bool(c, mbb)) << "a transport change resets it to its default";
    SetInt(c, "/video/spyv/1/speed", 3);
    EXPECT_FALSE(DefaultOf(c, mbb));
    EXPECT_TRUE(Bool(c, mbb)) << "a speed change does not reset the value";
    SetInt(c, "/video/spyv/1/speed", 2);
    SetBool(c, "/channels/ins/1/video/regularspyv/streams/1/enabled", false);
    EXPECT_FALSE(DefaultOf(c, mbb)) << "a disabled stream defaults to false";
    EXPECT_FALSE(Bool(c, mbb)) << "its flag is among the enabled flags of every input, which reset it";
    SetBool(c, "/channels/ins/1/video/regularspyv/streams/1/enabled", true);
    EXPECT_TRUE(Bool(c, mbb));
    SetEnum(c, "/video/resolution", "1080p");
    EXPECT_FALSE(Bool(c, mbb)) << "a resolution change resets it";
}

// The port labels that the make-before-break defaults and the port rules
// count are worked out once while no tree changes. A tree takes a row of
// changes, and before the first and after each one every port's kept label
// is the label worked out again. The changes are those that move a label (a module, the
// aggregation switch and its modules, redundancy, a port's value), the
// count of streams on a port (enabling, list growth and shrink, a kind's
// streams), and the tree's layout.
TEST(IPConfigurationDependencies, KeptPortLabelsAreTheLabelsWorkedOutAgain)
{
    struct Step {
        const char* what;
        std::function<bool(Cfg&)> change;
    };
    auto set = [](auto& parameter, auto value) { return parameter->SetValue(value).IsValid(); };
    const std::string in1 = "/channels/ins/1/video/regular/streams/1/";
    const std::string in2 = "/channels/ins/2/video/regular/streams/1/";
    const std::string in3 = "/channels/ins/3/video/regular/streams/1/";
    const Step steps[] = {
        {"three inputs", [](Cfg& c) { return c.GetListParameter(URI("/channels/ins"))->SetValue(3).IsValid(); }},
        {"the second input on the first one's module",
         [&](Cfg& c) {
             auto module = c.GetIntegerParameter(URI(in2 + "module"));
             return set(module, Int(c, in1 + "module"));
         }},
        {"its port on the first one's", [&](Cfg& c) {
             auto port = c.GetEnumerationParameter(URI(in2 + "physicalports"));
             return set(port, Enum(c, in1 + "physicalports"));
         }},
        {"the first input's module moved", [&](Cfg& c) {
             auto module = c.GetIntegerParameter(URI(in1 + "module"));
             return set(module, Int(c, in1 + "module") + 1);
         }},
        {"and back", [&](Cfg& c) {
             auto module = c.GetIntegerParameter(URI(in1 + "module"));
             return set(module, Int(c, in1 + "module") - 1);
         }},
        {"the switch on", [](Cfg& c) { return c.GetBooleanParameter(URI("/hardware/yondzub/enabled"))->SetValue(true).IsValid(); }},
        {"its primary module", [](Cfg& c) {
             return c.GetIntegerParameter(URI("/hardware/yondzub/qsfpPrimaryModule"))->SetValue(30).IsValid();
         }},
        {"1080p", [](Cfg& c) { return c.GetEnumerationParameter(URI("/video/resolution"))->SetValue("1080p").IsValid(); }},
        {"the third input's stream disabled", [&](Cfg& c) {
             auto enabled = c.GetBooleanParameter(URI(in3 + "enabled"));
             return set(enabled, false);
         }},
        {"redundancy on", [](Cfg& c) { return c.GetBooleanParameter(URI("/liveip/redundancies"))->SetValue(true).IsValid(); }},
        {"a copy on the first input's port", [&](Cfg& c) {
             auto port = c.GetEnumerationParameter(URI(in1 + "redundancies/1/physicalports"));
             return set(port, Enum(c, in1 + "physicalports"));
         }},
        {"the switch off", [](Cfg& c) { return c.GetBooleanParameter(URI("/hardware/yondzub/enabled"))->SetValue(false).IsValid(); }},
        {"1080i", [](Cfg& c) { return c.GetEnumerationParameter(URI("/video/resolution"))->SetValue("1080i").IsValid(); }},
        {"slow motion on the first input", [](Cfg& c) {
             return c.GetUnionParameter(URI("/channels/ins/1/video"))->SetValue({"regularspyv"}).IsValid();
         }},
        {"its speed", [](Cfg& c) { return c.GetIntegerParameter(URI("/video/spyv/1/speed"))->SetValue(3).IsValid(); }},
        {"six inputs", [](Cfg& c) { return c.GetListParameter(URI("/channels/ins"))->SetValue(6).IsValid(); }},
        {"two inputs", [](Cfg& c) { return c.GetListParameter(URI("/channels/ins"))->SetValue(2).IsValid(); }},
        {"the first input regular again", [](Cfg& c) {
             return c.GetUnionParameter(URI("/channels/ins/1/video"))->SetValue({"regular"}).IsValid();
         }},
        {"the whole tree reset", [](Cfg& c) {
             c.Reset();
             return true;
         }},
    };
    Cfg c = Build("tavrolix", 4);
    ASSERT_EQ(StalePortKeys(c), std::vector<std::string>{});
    for (const Step& step : steps) {
        (void)step.change(c);
        ASSERT_EQ(StalePortKeys(c), std::vector<std::string>{}) << step.what;
    }
}

}  // namespace DependencyTestsCases
}  // namespace
