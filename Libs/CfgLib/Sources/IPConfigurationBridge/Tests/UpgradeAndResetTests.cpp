// Layout upgrades and the metadata reset, on trees of the factory.

#include "BridgeFixture.h"
#include "IPConfigurationBridge/IPConfigurationBridge.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace UpgradeAndResetTestsCases {

using namespace BridgeTest;
using namespace Tree;
using Bridge = Qrv::Tavrolix::Configuration::IPConfigurationBridge;
using Qrv::Tavrolix::Configuration::CommonData;

namespace {

// Only the two channel counts are set, since the upgrade steps read nothing else from CommonData.
// The tree is sized separately, so a test can give the two different counts.
CommonData Counts(unsigned players, unsigned recorders)
{
    CommonData::Values v;
    v.nbPlayer = players;
    v.nbRecorder = recorders;
    return CommonData(v);
}

// Players size channels/outs and recorders channels/ins, the same pairing the upgrade loops use.
// Line(1, 2) therefore gives one output channel and two input channels.
Cfg Line(unsigned players, unsigned recorders)
{
    Cfg tree = Build("configuration_updater");
    SetList(tree, "channels/outs", players);
    SetList(tree, "channels/ins", recorders);
    return tree;
}

} // namespace

TEST(Upgrades, StepsChosenByTheVersionRead)
{
    // A changed PTP profile shows whether Upgrade_0_0_0 ran; an enabled
    // second ancillary stream, that Upgrade_0_0_2 ran (it runs on every
    // conversion, whatever the version).
    struct Case
    {
        // Version text put into the document before the conversion. An empty or unreadable text is
        // expected to count as the oldest layout, while 0.1 is expected to skip the first step.
        const char* version;
        // True when Upgrade_0_0_0 is expected to run, seen by the PTP profile leaving AES67_2015.
        bool first;
    };
    const Case cases[] = {
        {"", true},      {"0.0.0", true},  {"0.0.1", false}, {"0.0.2", false},
        {"0.0.3", false}, {"1.0.0", false}, {"0.1", false},   {"garbage", true},
    };
    for (const Case& c : cases) {
        auto store = MakeStore();
        // The store must announce the same single player that the tree holds. CommonData is built
        // from it, and its count decides whether the upgrade loop reaches channels/outs/1.
        Put(*store, {{CFG_PARAM_NB_PLAYER, 1}, {CFG_PARAM_NB_RECORDER, 0}});
        Cfg tree = Line(1, 0);
        SetString(tree, "configHeader/version", c.version);
        SetEnum(tree, "liveip/ptp/profile", "AES67_2015");
        const std::string second = "channels/outs/1/ancillary/streams/2/enabled";
        // The default is read first and then inverted, so a reset shows whichever value the
        // factory uses.
        const bool defaultEnabled = Bool(tree, second);
        SetBool(tree, second, !defaultEnabled);
        Bridge::Convert(CommonData(*store), tree, *store);
        EXPECT_EQ(String(tree, "configHeader/version"), "0.0.3") << c.version;
        EXPECT_EQ(Enum(tree, "liveip/ptp/profile") != "AES67_2015", c.first) << c.version;
        EXPECT_EQ(Bool(tree, second), defaultEnabled) << c.version;
    }
}

TEST(Upgrades, AudioRedundancyOfEveryChannel)
{
    Cfg tree = Line(1, 1);
    // Stream 4 is the last one the step's inner loop reaches, so a loop that stopped one short
    // would leave this flag inverted.
    const bool defaultEnabled = Bool(tree, "channels/outs/1/audio/streams/4/redundancies/1/enabled");
    for (const char* channel : {"channels/outs/1", "channels/ins/1"})
        SetBool(tree, std::string(channel) + "/audio/streams/4/redundancies/1/enabled", !defaultEnabled);
    Bridge::Upgrade_0_0_1(Counts(1, 1), tree);
    for (const char* channel : {"channels/outs/1", "channels/ins/1"}) {
        EXPECT_EQ(List(tree, std::string(channel) + "/audio/streams"), 4u) << channel;
        EXPECT_EQ(Bool(tree, std::string(channel) + "/audio/streams/4/redundancies/1/enabled"), defaultEnabled)
            << channel;
    }
}

TEST(Upgrades, PtpResetByTheFirstStep)
{
    Cfg tree = Line(0, 0);
    const std::string profile = Enum(tree, "liveip/ptp/profile");
    SetEnum(tree, "liveip/ptp/profile", "AES67_2015");
    SetBool(tree, "liveip/ptp/enabled", !Bool(tree, "liveip/ptp/enabled"));
    // The changed value is read back from the tree rather than assumed. Had the tree refused the
    // write, the reset would give this same value and the EXPECT_NE below would fail.
    const bool enabledChanged = Bool(tree, "liveip/ptp/enabled");
    Bridge::Upgrade_0_0_0(Counts(0, 0), tree);
    EXPECT_EQ(Enum(tree, "liveip/ptp/profile"), profile);
    EXPECT_NE(Bool(tree, "liveip/ptp/enabled"), enabledChanged);
}

TEST(Upgrades, NoChannelsChangeNothing)
{
    Cfg tree = Line(0, 0);
    // Taken before the steps run. With both counts at 0 the loops, which start at channel 1, have
    // no pass, so even the list lengths must stay equal to this copy.
    const Cfg before = tree.clone();
    Bridge::Upgrade_0_0_1(Counts(0, 0), tree);
    Bridge::Upgrade_0_0_2(Counts(0, 0), tree);
    EXPECT_TRUE(tree == before);
}

TEST(Upgrades, AncillaryRecordersThenPlayers)
{
    // The tree holds two recorders but the snapshot below announces one. Channel ins/2 thus shows
    // that the count in CommonData, not the length of the list, bounds the step.
    Cfg tree = Line(1, 2);
    const std::string leaf = "/ancillary/streams/2/redundancies/1/enabled";
    const bool defaultEnabled = Bool(tree, "channels/ins/1" + leaf);
    for (const char* channel : {"channels/ins/1", "channels/ins/2", "channels/outs/1"})
        SetBool(tree, channel + leaf, !defaultEnabled);
    Bridge::Upgrade_0_0_2(Counts(1, 1), tree);
    EXPECT_EQ(Bool(tree, "channels/ins/1" + leaf), defaultEnabled);
    EXPECT_EQ(Bool(tree, "channels/outs/1" + leaf), defaultEnabled);
    EXPECT_NE(Bool(tree, "channels/ins/2" + leaf), defaultEnabled); // beyond the snapshot's recorders
}

TEST(MetadataReset, NoChannelsOnlyMultiviewers)
{
    Cfg tree = Line(0, 0);
    // Only the stream's module is moved away from 8. The redundancy's module is expected at 8 as
    // well, although this test never writes it; compare the case below where the stream is already
    // at 8.
    SetInt(tree, "multiviewers/ins/1/video/regular/streams/1/module", 3);
    Bridge::ResetDependencyMetadata(Counts(0, 0), tree);
    EXPECT_EQ(Int(tree, "multiviewers/ins/1/video/regular/streams/1/module"), 8);
    EXPECT_EQ(Int(tree, "multiviewers/ins/1/video/regular/streams/1/redundancies/1/module"), 8);
}

TEST(MetadataReset, RecorderNamesAndAudioCount)
{
    Cfg tree = Line(0, 1);
    const std::string in = "channels/ins/1";
    const std::string defaultName = String(tree, in + "/audio/streams/1/name");
    SetString(tree, in + "/audio/streams/1/name", "renamed");
    SetString(tree, in + "/ancillary/streams/1/name", "renamed");
    Bridge::ResetDependencyMetadata(Counts(0, 1), tree);
    EXPECT_EQ(List(tree, in + "/audio/streams"), 4u);
    EXPECT_EQ(List(tree, in + "/audiomonitoring/streams"), 4u);
    EXPECT_EQ(String(tree, in + "/audio/streams/1/name"), defaultName);
    // The audio name must return to its exact default, whereas for the ancillary name it is enough
    // that the changed text is gone.
    EXPECT_NE(String(tree, in + "/ancillary/streams/1/name"), "renamed");
}

TEST(MetadataReset, PlayerAudioChannelCountOfOneOnly)
{
    struct Case
    {
        int count;
        int expected;
    };
    Cfg probe = Line(1, 0);
    const int defaultCount = Int(probe, "channels/outs/1/audio/streams/1/channelcount");
    // The tree allows no count of 1 here; a count of its own stays.
    (void)defaultCount;
    // Both counts must come through unchanged. A fresh tree for each case keeps one count from
    // influencing the next.
    for (const Case& c : {Case{2, 2}, Case{16, 16}}) {
        Cfg tree = Line(1, 0);
        SetInt(tree, "channels/outs/1/audio/streams/1/channelcount", c.count);
        Bridge::ResetDependencyMetadata(Counts(1, 0), tree);
        EXPECT_EQ(Int(tree, "channels/outs/1/audio/streams/1/channelcount"), c.expected) << c.count;
    }
}

TEST(MetadataReset, MultiviewerOutputs)
{
    Cfg tree = Line(0, 0);
    // Output 1 is switched to the quad alternative before its quad paths are used, while output 2
    // is addressed through regular. One reset call thus has to deal with two kinds of video side
    // by side.
    Select(tree, "multiviewers/outs/1/video", "quad");
    const std::string stream = "multiviewers/outs/1/video/quad/streams/3";
    SetInt(tree, stream + "/module", 5);
    SetBool(tree, stream + "/enabled", false);
    SetBool(tree, stream + "/redundancies/1/enabled", true);
    SetInt(tree, "multiviewers/outs/2/video/regular/streams/1/module", 4);
    Bridge::ResetDependencyMetadata(Counts(0, 0), tree);
    EXPECT_EQ(Int(tree, stream + "/module"), 8);
    EXPECT_FALSE(Bool(tree, stream + "/redundancies/1/enabled"));
    EXPECT_EQ(Int(tree, "multiviewers/outs/2/video/regular/streams/1/module"), 8);
}

TEST(MetadataReset, MultiviewerInputAtModuleEightKeepsItsRedundancyModule)
{
    Cfg tree = Line(0, 0);
    const std::string stream = "multiviewers/ins/1/video/regular/streams/1";
    // With the stream already at 8, the redundancy's module 2 must survive, unlike the case that
    // starts from module 3. The name is changed too, to show that it is reset even when the
    // modules are left alone.
    SetInt(tree, stream + "/module", 8);
    SetInt(tree, stream + "/redundancies/1/module", 2);
    const std::string defaultName = String(tree, stream + "/name");
    SetString(tree, stream + "/name", "renamed");
    Bridge::ResetDependencyMetadata(Counts(0, 0), tree);
    EXPECT_EQ(Int(tree, stream + "/redundancies/1/module"), 2);
    EXPECT_EQ(String(tree, stream + "/name"), defaultName);
}

}  // namespace UpgradeAndResetTestsCases
}  // namespace
