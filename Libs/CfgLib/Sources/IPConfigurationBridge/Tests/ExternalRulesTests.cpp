// The store's own rules and dependencies on trees built with them.

#include <algorithm>

#include "BridgeFixture.h"
#include "IPConfigurationBridge/ExternalCfgValidation.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ExternalRulesTestsCases {

using namespace BridgeTest;
using namespace Tree;
using Qrv::Tavrolix::Configuration::ExternalCfgValidation;
namespace Helpers = Qrv::Tavrolix::Configuration::HelpersExternalCfg;

namespace {

// The trailing space is part of the message. Has compares whole strings, so a constant without it
// would fail the refused cases and let the accepted ones pass without testing anything.
constexpr const char* Bandwidth = "Due to bandwidth limitation, this configuration is not supported with 2022-7 ";
constexpr const char* Uhd = "2022-7 is not supported in UHD-4K";

// Keeps a store and the validation made from it together for one case. The store has to be
// declared first: members are initialised in declaration order, and the validation's initialiser
// dereferences it.
struct RuledLine
{
    explicit RuledLine(SH::Chassis chassis, bool yond = false)
        : store(MakeStore(chassis, yond)), validation(std::make_shared<ExternalCfgValidation>(*store))
    {
    }
    // Each call creates a new tree carrying the validation, then applies the two settings that the
    // 2022-7 rules depend on. Callers put their parameters in the store before building.
    Cfg Build(const std::string& resolution, bool redundancies)
    {
        Cfg tree = Factory("configuration_updater", validation, {0}).Create();
        SetEnum(tree, "video/resolution", resolution);
        SetBool(tree, "liveip/redundancies", redundancies);
        return tree;
    }
    std::unique_ptr<CConfigControl> store;
    std::shared_ptr<ExternalCfgValidation> validation;
};

// Matches a complete message, so a text that only contains the wanted one does not count.
bool Has(const Cfg& tree, const std::string& message)
{
    const auto messages = Messages(tree);
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

} // namespace

// The two conversions agree on indexes 0 to 6 and part on 7 and 8, where ConvertSPYVSpeedToInteger
// gives 0 and GetIntSPYV falls back to 2. Index 1, for example, gives 3 from both.
TEST(ExternalRules, SpeedFactors)
{
    const unsigned toInteger[] = {2, 3, 4, 6, 8, 10, 16, 0, 0};
    const unsigned intSpyv[] = {2, 3, 4, 6, 8, 10, 16, 2, 2};
    for (unsigned speed = 0; speed < 9; ++speed) {
        EXPECT_EQ(Helpers::ConvertSPYVSpeedToInteger(speed), toInteger[speed]) << speed;
        EXPECT_EQ(Helpers::GetIntSPYV(speed), intSpyv[speed]) << speed;
    }
}

TEST(ExternalRules, RedundancyInUhdOnlyOnTheNewestChassis)
{
    struct Case
    {
        SH::Chassis chassis;
        bool refused;
    };
    for (const Case& c : {Case{SH::WZ_ZUB, false}, Case{SH::JQ_ZUB, false}, Case{SH::JQ_4K, true},
                          Case{SH::WZ_GO, true}, Case{SH::WZ3_4U, true}}) {
        RuledLine line(c.chassis);
        EXPECT_EQ(Has(line.Build("UHD-4K", true), Uhd), c.refused) << c.chassis;
        // The same chassis without redundancies must not report the message, which ties the
        // refusal to the pair of settings and not to UHD-4K alone.
        EXPECT_FALSE(Has(line.Build("UHD-4K", false), Uhd)) << c.chassis;
    }
}

// The load is half the recorders, rounded down, plus the players divided by 2.1, rounded up; a sum
// above 4 is refused. The rows sit on both sides of that limit: 6 players with 3 recorders make 1
// + 3 = 4 and pass, while a fourth recorder makes 2 + 3 = 5. The same counts pass at 1080i or with
// the switch.
TEST(ExternalRules, BandwidthOfAnOlderChassisAt1080p)
{
    struct Case
    {
        unsigned players, recorders;
        bool yond;
        const char* resolution;
        bool refused;
    };
    const Case cases[] = {
        {4, 5, false, "1080p", false}, // 2 + ceil(4 / 2.1) = 4
        {4, 6, false, "1080p", true},  // 3 + 2
        {4, 6, true, "1080p", false},  // the aggregation switch carries it
        {4, 6, false, "1080i", false},
        {6, 3, false, "1080p", false}, // 1 + ceil(6 / 2.1) = 4
        {6, 4, false, "1080p", true},  // 2 + 3
        {0, 8, false, "1080p", false}, // 4 + 0
        {0, 9, false, "1080p", false}, // 4 + 0 (halved down)
        {0, 10, false, "1080p", true},
    };
    for (const Case& c : cases) {
        // Every row gets its own store, so no count or switch state carries over from the row
        // before.
        RuledLine line(SH::JQ_4K, c.yond);
        Put(*line.store, {{CFG_PARAM_NB_PLAYER, c.players}, {CFG_PARAM_NB_RECORDER, c.recorders}});
        EXPECT_EQ(Has(line.Build(c.resolution, true), Bandwidth), c.refused)
            << c.players << " players, " << c.recorders << " recorders, switch " << c.yond;
    }
}

// With the 4 added recorders, the rows follow the same sum as the previous test. No player and 4
// recorders make 8 / 2 = 4 and pass; one player adds ceil(1 / 2.1) = 1 and reaches 5; no player
// and 6 recorders make 10 / 2 = 5. The last two are refused.
TEST(ExternalRules, SlowMotionCamerasWeighOnTheOlderChassis)
{
    // Two cameras at speed index 1 (3 streams each) add 4 recorders' worth.
    struct Case
    {
        unsigned players, recorders;
        bool refused;
    };
    for (const Case& c : {Case{0, 4, false}, Case{1, 4, true}, Case{0, 6, true}}) {
        RuledLine line(SH::JQ_4K);
        Put(*line.store, {{CFG_PARAM_NB_PLAYER, c.players}, {CFG_PARAM_NB_RECORDER, c.recorders}});
        // The store must accept both settings and then report the camera count as available;
        // otherwise the added load would be absent and the refused rows would fail for the wrong
        // reason. The skip returns from the whole test, so the remaining rows are not run either.
        if (line.store->Set(CFG_PARAM_SPYV_REC_CAMERA_COUNT, 2) != CFG_RC_OK
            || line.store->Set(CFG_PARAM_SPYV_REC_SPEED, 1) != CFG_RC_OK
            || !line.store->IsParamAvailable(CFG_PARAM_SPYV_REC_CAMERA_COUNT))
            GTEST_SKIP() << "no slow-motion recorders on this store";
        EXPECT_EQ(Has(line.Build("1080p", true), Bandwidth), c.refused) << c.players << " " << c.recorders;
    }
}

TEST(ExternalRules, BandwidthOfANewerChassisFollowsTheFirstSlowMotionGroup)
{
    RuledLine line(SH::WZ_ZUB);
    // On the older chassis at 1080p these counts would make 6 + ceil(6 / 2.1) = 9, far above its
    // limit of 4. Here they must pass.
    Put(*line.store, {{CFG_PARAM_NB_PLAYER, 6}, {CFG_PARAM_NB_RECORDER, 12}});
    EXPECT_FALSE(Has(line.Build("1080p", true), Bandwidth));
    if (!line.store->IsParamAvailable(CFG_PARAM_SPYV_REC_CAMERA_COUNT))
        GTEST_SKIP() << "no slow-motion recorders on this store";
}

// The content of an enabled stream decides which output settings it needs: timecode needs the LTC
// one, 334M the SMPTE one, and both needs the two together. If either is missing for both, the
// combined message is expected, even when only one setting is off. A disabled stream needs
// neither.
TEST(ExternalRules, AncillaryContentNeedsItsOutputSettings)
{
    constexpr const char* Both = "334M packets encoding and Timecode insertion settings for the outputs has to be "
                                 "activated in the Tavrolix configuration";
    constexpr const char* Timecode =
        "Timecode insertion settings for the outputs has to be activated in the Tavrolix configuration";
    constexpr const char* Smpte = "334M packets encoding has to be activated in the Tavrolix configuration";
    struct Case
    {
        const char* content;
        unsigned ltc, smpte;
        bool enabled;
        const char* message; // null: passes
    };
    const Case cases[] = {
        {"both", 0, 0, true, Both},       {"timecode", 0, 0, true, Timecode}, {"334M", 0, 0, true, Smpte},
        {"timecode", 1, 0, true, nullptr}, {"334M", 0, 1, true, nullptr},     {"both", 1, 0, true, Both},
        {"both", 1, 1, true, nullptr},     {"both", 0, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        RuledLine line(SH::WZ_ZUB);
        // These parameters belong to output 2, the output whose stream is configured below, so the
        // numbers in the parameter names and in the tree paths have to change together.
        Put(*line.store, {{CFG_PARAM_NB_PLAYER, 2}, {CFG_PARAM_HD_LTC_TC_PGM_2, c.ltc},
                          {CFG_PARAM_SMPTE334_ENCODING_PGM_2, c.smpte}});
        Cfg tree = line.Build("1080i", false);
        SetList(tree, "channels/outs", 2);
        SetEnum(tree, "channels/outs/2/ancillary/streams/1/content", c.content);
        SetBool(tree, "channels/outs/2/ancillary/streams/1/enabled", c.enabled);
        // Output 1 keeps its settings off but its stream disabled.
        SetBool(tree, "channels/outs/1/ancillary/streams/1/enabled", false);
        const auto messages = Messages(tree);
        // All three texts are counted for every row, so a wrong message beside the right one also
        // fails. Timecode is the tail of Both, which is harmless here because whole strings are
        // compared.
        for (const char* message : {Both, Timecode, Smpte}) {
            const bool expected = c.message != nullptr && std::string(c.message) == message;
            EXPECT_EQ(std::count(messages.begin(), messages.end(), message), expected ? 1 : 0)
                << c.content << " ltc " << c.ltc << " 334M " << c.smpte << ": " << message;
        }
    }
}

TEST(ExternalRules, MultiviewerSwitchFollowsTheTransport)
{
    for (bool vp4z : {true, false}) {
        auto store = MakeStore(SH::WZ_ZUB, false, vp4z);
        auto validation = std::make_shared<ExternalCfgValidation>(*store);
        Cfg tree = Factory("configuration_updater", validation, {0}).Create();
        // Moving to another transport first makes the second call a real change whatever value the
        // tree started with. The multiviewer switch must then follow the vp4z flag the store was
        // made with.
        SetEnum(tree, "liveip/transport", "2110-50");
        SetEnum(tree, "liveip/transport", "2110-20");
        EXPECT_EQ(Bool(tree, "multiviewers/enabled"), vp4z);
    }
}

TEST(ExternalRules, AudioLimitsWhereACodecModuleCarriesMoreThanTwoChannels)
{
    constexpr const char* Sixteen = "16 audio are not supported in this configuration with ST 2022-7. Please reduce "
                                    "the number of audio tracks or deactivate ST 2022-7";
    constexpr const char* TwoStreams =
        "When working in ST 2022-7, the number of AES67 audio streams is limited to 2 for this config.";
    RuledLine line(SH::JQ_4K);
    unsigned recorders = 0;
    // Looks for the smallest recorder count at which the helper returns false, which this test
    // takes as the sign of a module with more than two channels. The loop stops right after that
    // Put, so the store keeps the count that was found; 0 means none was.
    for (unsigned r = 1; r <= 12 && recorders == 0; ++r) {
        Put(*line.store, {{CFG_PARAM_NB_RECORDER, r}});
        if (!Helpers::HasMore2LogicalChannelsByModules(*line.store))
            recorders = r;
    }
    if (recorders == 0)
        GTEST_SKIP() << "no recorder count loads a codec module with three channels";
    // Only the highest-priority failure of a subtree is reported, so each
    // limit is shown on a tree that breaks nothing else.
    Cfg sixteen = line.Build("1080i", true);
    SetEnum(sixteen, "video/monocountperchannel", "16");
    EXPECT_EQ(FirstFailure(sixteen).message, Sixteen);
    // Only the redundancies change on the same tree, so the limit has to go away with them.
    // Another failure may still come first, hence the comparison with this one text.
    SetBool(sixteen, "liveip/redundancies", false);
    EXPECT_NE(FirstFailure(sixteen).message, Sixteen);

    Cfg streams = line.Build("1080i", true);
    SetList(streams, "channels/ins", 1);
    // Three enabled streams on one input are one more than the limit of 2, and the message is
    // expected once, not once per stream.
    for (const char* n : {"1", "2", "3"}) {
        SetInt(streams, std::string("channels/ins/1/audio/streams/") + n + "/channelcount", 2);
        SetBool(streams, std::string("channels/ins/1/audio/streams/") + n + "/enabled", true);
    }
    const auto messages = Messages(streams);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), TwoStreams), 1);
    // Reads the default value held in the parameter's metadata, not its current value. The limit
    // shows there as stream 2 visible and stream 3 hidden.
    const auto visible = [](const Cfg& tree, const std::string& uri) {
        return tree.GetBooleanParameter(URI(uri))->GetMetadata().GetValueMetadata().defaultValue;
    };
    EXPECT_TRUE(visible(streams, "channels/ins/1/audio/streams/2/visibility"));
    EXPECT_FALSE(visible(streams, "channels/ins/1/audio/streams/3/visibility"));

    // The newest chassis has no such limit.
    RuledLine newer(SH::WZ_ZUB);
    // Uses the recorder count found on the older chassis, so the chassis is what differs between
    // the two results.
    Put(*newer.store, {{CFG_PARAM_NB_RECORDER, recorders}});
    Cfg free = newer.Build("1080i", true);
    SetEnum(free, "video/monocountperchannel", "16");
    EXPECT_NE(FirstFailure(free).message, Sixteen);
    EXPECT_TRUE(Bool(free, "channels/outs/1/audio/streams/3/visibility"));
}

TEST(ExternalRules, HelpersOnAPlainStore)
{
    auto store = MakeStore(SH::JQ_4K);
    Put(*store, {{CFG_PARAM_NB_RECORDER, 2}});
    // Maps a codec module to its count. The helper adds to the map it is given, so both calls
    // below share it.
    std::map<unsigned short, unsigned short> modules;
    Helpers::GetVideoCodecInput(*store, 0, 0, modules);
    Helpers::GetVideoCodecInput(*store, 0, 16, modules); // beyond the 16 codec words: nothing
    // Summing over the modules checks that the recorders were found without fixing which module
    // carries them.
    unsigned total = 0;
    for (const auto& [module, count] : modules)
        total += count;
    EXPECT_GE(total, 1u);
    EXPECT_TRUE(Helpers::HasMore2LogicalChannelsByModules(*store));
}

}  // namespace ExternalRulesTestsCases
}  // namespace
