// Channel set-up rules on real stores.

#include <gtest/gtest.h>

#include "ParameterStore/Tests/StoreTestSupport.h"
#include "Validation/ChannelsConfigurationValidator.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ChannelConfigurationRulesTestsCases {

using Qrv::Tavrolix::Configuration::Validators::ChannelsConfigurationValidator;
using StoreTestSupport::Put;
using V = ChannelsConfigurationValidator;

namespace {

using Setting = std::pair<CONFIGPARAM, unsigned>;

// One row of a rule table: the settings stored first, the value proposed to the rule, and the code
// it must return, 0 meaning accepted.
struct ParameterCase
{
    const char* name;
    std::vector<Setting> settings;
    unsigned value;
    int expected;
};

// Settings are stored in list order, so a later entry for the same parameter replaces an earlier
// one; the helpers that append changes to a base list depend on that. A refused setting ends only
// this function, and the caller still runs its rule.
void Apply(CConfigControl& s, const std::vector<Setting>& settings)
{
    for (const auto& [id, value] : settings)
        ASSERT_EQ(s.Set(id, value), CFG_RC_OK) << id;
}

// Every row gets its own store, so rows can be added or moved freely, and a parameter that a row
// does not list keeps the default of a new store.
void RunTable(V::RuleCode (*rule)(const CConfigControl&, unsigned), const std::vector<ParameterCase>& cases)
{
    for (const auto& c : cases) {
        CConfigControl s;
        Apply(s, c.settings);
        EXPECT_EQ(rule(s, c.value), c.expected) << c.name;
    }
}

// Relies on the recorder shares having consecutive identifiers. The recorder is zero-based, so
// Share(8) is the share of the ninth.
CONFIGPARAM Share(unsigned r) { return static_cast<CONFIGPARAM>(CFG_PARAM_REC_DISKUSE_1 + r); }

TEST(ChannelConfigurationRules, ThreeDimensional)
{
    // The value is checked in both directions: leaving 3D off is refused for bases 5 and 6, and
    // switching it on is refused for some video modes. The long-GOP row sets all three chips so
    // that only the second is active, while the last row passes with the first chip on.
    RunTable(&V::Validate3DEnabled,
             {
                 {"off, Pyv base", {{CFG_PARAM_BASE_CONFIG, 0}}, 0, 0},
                 {"off, fill and key base 5", {{CFG_PARAM_BASE_CONFIG, 5}}, 0, 15185},
                 {"off, fill and key base 6", {{CFG_PARAM_BASE_CONFIG, 6}}, 0, 15185},
                 {"on in UHD", {{CFG_PARAM_VIDEO_MODE, 4}}, 1, 15191},
                 {"on in 1080p", {{CFG_PARAM_VIDEO_MODE, 3}}, 1, 15196},
                 {"on, long-GOP only",
                  {{CFG_PARAM_VIDEO_MODE, 2},
                   {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 0},
                   {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 1},
                   {CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1, 0}},
                  1,
                  15260},
                 {"on in 1080i with intra",
                  {{CFG_PARAM_VIDEO_MODE, 2}, {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1}},
                  1,
                  0},
             });
}

TEST(ChannelConfigurationRules, TwinRecording)
{
    // A complete set of accepted settings. Each refused row changes just one of them, so its code
    // can be traced to that single change.
    std::vector<Setting> const good{{CFG_PARAM_CHASSIS_TYPE, 8},
                                    {CFG_PARAM_NB_PHYSICAL_CODEC, 4},
                                    {CFG_PARAM_BASE_CONFIG, 4},
                                    {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 0},
                                    {CFG_PARAM_VIDEO_3D_ENABLED, 0},
                                    {CFG_PARAM_VIDEO_MODE, 2}};
    // The change is added behind the base list, so it is stored last and wins over the base value
    // of the same parameter.
    auto with = [&](Setting change) {
        auto copy = good;
        copy.push_back(change);
        return copy;
    };
    // Four and six codecs pass, five do not. The first row uses the same chassis type 3 that is
    // refused further down, and passes because twin recording is off.
    RunTable(&V::ValidateTwinrecEnabled,
             {
                 {"off", {{CFG_PARAM_CHASSIS_TYPE, 3}}, 0, 0},
                 {"all good", good, 1, 0},
                 {"six codecs", with({CFG_PARAM_NB_PHYSICAL_CODEC, 6}), 1, 0},
                 {"Jq-5U chassis", with({CFG_PARAM_CHASSIS_TYPE, 3}), 1, 12873},
                 {"five codecs", with({CFG_PARAM_NB_PHYSICAL_CODEC, 5}), 1, 15247},
                 {"Pyv base", with({CFG_PARAM_BASE_CONFIG, 0}), 1, 15237},
                 {"long-GOP on", with({CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 1}), 1, 15231},
                 {"3D on", with({CFG_PARAM_VIDEO_3D_ENABLED, 1}), 1, 15235},
                 {"720p", with({CFG_PARAM_VIDEO_MODE, 1}), 1, 0},
                 {"1080p", with({CFG_PARAM_VIDEO_MODE, 3}), 1, 15236},
             });
}

TEST(ChannelConfigurationRules, PyvModeSwitches)
{
    std::vector<Setting> const pyv{{CFG_PARAM_BASE_CONFIG, 0}};
    std::vector<Setting> const trundel{{CFG_PARAM_BASE_CONFIG, 4}};
    // With base 0 it is the value 0 that is refused, since this switch has to stay on there. Base
    // 4 accepts it off.
    RunTable(&V::ValidateLoopRecordingEnabled,
             {{"Pyv on", pyv, 1, 0}, {"Pyv off", pyv, 0, 15148}, {"Trundel off", trundel, 0, 0}});
    RunTable(&V::ValidateRecordAutostartEnabled,
             {{"Pyv on", pyv, 1, 0}, {"Pyv off", pyv, 0, 15149}, {"Trundel off", trundel, 0, 0}});
    // Here base 0 accepts the value 0 and refuses 2, the reverse of the two switches above.
    RunTable(&V::ValidateClipCapacity,
             {{"Pyv 0", pyv, 0, 0}, {"Pyv 2", pyv, 2, 15158}, {"Trundel 2", trundel, 2, 0}});
    RunTable(&V::ValidateBaseConfig, {{"any", {}, 6, 0}});
}

TEST(ChannelConfigurationRules, SdAutosense)
{
    // The common settings go in front of the extra ones, so an extra entry for the same parameter
    // is stored later and wins. The list is taken by value, so the caller's own list is not
    // changed.
    auto gv3 = [](std::vector<Setting> extra) {
        extra.insert(extra.begin(), {{CFG_PARAM_KJX_REVISION, 1}, {CFG_PARAM_CHASSIS_TYPE, 8}, {CFG_PARAM_VIDEO_MODE, 2}});
        return extra;
    };
    struct Case
    {
        const char* name;
        std::uint32_t codecType;
        std::vector<Setting> settings;
        unsigned value;
        int expected;
    };
    // Revisions 1 and 2 pass on Gv3, and revision 3 gets the same code as Gv4. The two nano
    // chassis share a code of their own, and 1080p has another. The first row passes on Gv4
    // because nothing is being enabled.
    for (const Case& c : std::vector<Case>{
             {"off", 2, {}, 0, 0},
             {"Gv4", 2, gv3({}), 1, 12874},
             {"Gv3 Kj3", 1, gv3({}), 1, 0},
             {"Gv3 Kj3p", 1, gv3({{CFG_PARAM_KJX_REVISION, 2}}), 1, 0},
             {"Gv3 Kj4", 1, gv3({{CFG_PARAM_KJX_REVISION, 3}}), 1, 12874},
             {"Wznano", 1, gv3({{CFG_PARAM_CHASSIS_TYPE, 5}}), 1, 12875},
             {"Jqnano", 1, gv3({{CFG_PARAM_CHASSIS_TYPE, 10}}), 1, 12875},
             {"1080p", 1, gv3({{CFG_PARAM_VIDEO_MODE, 3}}), 1, 15244},
         }) {
        CConfigControl s;
        // The codec type is set apart from the row's settings, through its own helper, and has to
        // be in the store before the rule runs.
        StoreTestSupport::SetCodecType(s, c.codecType);
        Apply(s, c.settings);
        EXPECT_EQ(V::ValidateSDAutosenseEnabled(s, c.value), c.expected) << c.name;
    }
}

TEST(ChannelConfigurationRules, MadiAndFormats)
{
    // The feature value must reach 4 once a MADI input is requested: 3 is refused. Asking for none
    // passes even with 0.
    RunTable(&V::ValidateAudioMadiInputCount,
             {{"none", {{CFG_PARAM_ACODEC_BOARD_FEATURES, 0}}, 0, 0},
              {"old audio board", {{CFG_PARAM_ACODEC_BOARD_FEATURES, 3}}, 1, 15133},
              {"Nf3 board", {{CFG_PARAM_ACODEC_BOARD_FEATURES, 4}}, 1, 0}});
    RunTable(&V::ValidateSHVFormat, {{"value 1 always passes", {{CFG_PARAM_VIDEO_MODE, 5}}, 1, 0}});
    RunTable(&V::ValidateUHDFormat, {{"value 0 always passes", {{CFG_PARAM_VIDEO_MODE, 4}}, 0, 0}});
}

TEST(ChannelConfigurationRules, UhdFormatOn12GSdi)
{
    CConfigControl s;
    StoreTestSupport::SetCodecType(s, 2);
    Put(s, {{CFG_PARAM_VIDEO_MODE, 4}, {CFG_PARAM_VIDEO_3G_DUAL_MODE, 6}});
    // The refusal depends on whether the store offers this parameter in the present set-up, so the
    // expected code is taken from the store and not fixed.
    int const expected = s.IsParamAvailable(CFG_PARAM_UHD_FORMAT) ? 15112 : 0;
    EXPECT_EQ(V::ValidateUHDFormat(s, 2), expected);
    // Only the 3G mode changes, so the same format value 2 is now accepted whether or not the
    // parameter is available.
    Put(s, {{CFG_PARAM_VIDEO_3G_DUAL_MODE, 0}});
    EXPECT_EQ(V::ValidateUHDFormat(s, 2), 0);
}

TEST(ChannelConfigurationRules, PortSettings)
{
    CConfigControl s;
    // The middle argument is the port index and the last one the proposed use: 10 is refused on
    // the first port, while 9 is accepted on the sixth.
    EXPECT_EQ(V::ValidatePortSettings(s, 0, 10), 15136);
    EXPECT_EQ(V::ValidatePortSettings(s, 5, 9), 0);
}

// The controller's port value 0 or 1 names no RS-422 port, 7 is the network:
// nothing is refused then. Values 2 to 6 reserve port index 1 to 5.
TEST(ChannelConfigurationRules, PortSettingsWithArkuvane)
{
    struct Case
    {
        unsigned hxqPort;
        int refusedIndex;  // -1: none
    };
    // For values 2 to 6 the refused index is the value less one, so a controller on 3 blocks index
    // 2. The two ends of that range are tried along with their neighbours 1 and 7.
    for (const Case& c : std::vector<Case>{{0, -1}, {1, -1}, {2, 1}, {3, 2}, {6, 5}, {7, -1}}) {
        CConfigControl s;
        Put(s, {{CFG_PARAM_HXQ_ONOFF, 1}, {CFG_PARAM_HXQ_PORT, c.hxqPort}});
        for (unsigned index = 0; index < 6; ++index) {
            // Only the reserved index refuses the use 4. The use 0 leaves a port free, so it
            // passes even on the reserved one.
            int const expected = static_cast<int>(index) == c.refusedIndex ? 13096 : 0;
            EXPECT_EQ(V::ValidatePortSettingsWithArkuvane(s, index, 4), expected) << c.hxqPort << " " << index;
            EXPECT_EQ(V::ValidatePortSettingsWithArkuvane(s, index, 0), 0);
        }
        // The port value stays stored while the controller is switched off, so this shows that the
        // reservation ends with the controller.
        Put(s, {{CFG_PARAM_HXQ_ONOFF, 0}});
        for (unsigned index = 0; index < 6; ++index)
            EXPECT_EQ(V::ValidatePortSettingsWithArkuvane(s, index, 4), 0);
    }
    // An unknown port value gives id 0, not a number derived from it.
    EXPECT_EQ(V::GetPortId(static_cast<CFG_VALUE_HXQ_PORT>(0xFFFFFFFFu)), 0u);
}

TEST(ChannelConfigurationRules, RecorderStorage)
{
    CConfigControl s;
    // Ten recorders have the indexes 0 to 9. An existing one must have a share above 0, so 0 is
    // refused for index 0, and one beyond the count must have none, so index 11 passes with 0 and
    // fails with 5.
    Put(s, {{CFG_PARAM_NB_RECORDER, 10}});
    EXPECT_EQ(V::ValidateRecorderStorageAllocation(s, 11, 0), 0);
    EXPECT_EQ(V::ValidateRecorderStorageAllocation(s, 11, 5), 12546);
    EXPECT_EQ(V::ValidateRecorderStorageAllocation(s, 0, 0), 12546);
    EXPECT_EQ(V::ValidateRecorderStorageAllocation(s, 9, 10), 0);

    Put(s, {{CFG_PARAM_NB_RECORDER, 4}});
    // All twelve shares are written, four of 25 and the rest 0, so the total is exactly 100
    // whatever a new store holds.
    for (unsigned r = 0; r < 12; ++r)
        Put(s, {{Share(r), r < 4 ? 25u : 0u}});
    EXPECT_EQ(V::ValidateTotalRecorderStorageAllocation(s).GetCode(), 0);
    // The total becomes 4 x 25 + 10 = 110: shares beyond the recorder count are added in as well.
    Put(s, {{Share(8), 10}});  // stale share of a recorder that no longer exists
    auto const result = V::ValidateTotalRecorderStorageAllocation(s);
    EXPECT_EQ(result.GetCode(), 15147);
    // Only the shares of the four existing recorders are named, although the surplus comes from
    // index 8.
    EXPECT_EQ(result.GetParameters().identifiers,
              (std::vector<CONFIGPARAM>{Share(0), Share(1), Share(2), Share(3)}));
    // Without recorders the total is not checked, even though the stored shares still add up to
    // 110.
    Put(s, {{CFG_PARAM_NB_RECORDER, 0}});
    EXPECT_EQ(V::ValidateTotalRecorderStorageAllocation(s).GetCode(), 0);
    EXPECT_TRUE(V::GetRecorderAllocationsParameters(0).Empty());
}

struct AudioCase
{
    const char* name;
    std::vector<Setting> settings;
    unsigned value;
    int expected;
};

TEST(ChannelConfigurationRules, AudioTrackCount)
{
    // 12 channels with both codec chips on; a Kj3 codec board, an Nf3
    // audio board, a 6U chassis and a wide transfer capacity.
    std::vector<Setting> const base{{CFG_PARAM_NB_PLAYER, 6},
                                    {CFG_PARAM_NB_RECORDER, 6},
                                    {CFG_PARAM_NB_AUDIO_XFER_CODA, 512},
                                    {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1},
                                    {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 1},
                                    {CFG_PARAM_CHASSIS_TYPE, 8},
                                    {CFG_PARAM_KJX_REVISION, 1},
                                    {CFG_PARAM_ACODEC_BOARD_FEATURES, 4},
                                    {CFG_PARAM_VIDEO_MODE, 2}};
    // Changes are appended and therefore stored after the base values, so a row needs to list only
    // what differs.
    auto with = [&](std::vector<Setting> changes) {
        auto copy = base;
        copy.insert(copy.end(), changes.begin(), changes.end());
        return copy;
    };
    // Four tracks on 12 channels need 4 x 12 = 48 transfers, so 48 is enough and 47 is not. Eight
    // tracks on 12 channels make 96, the last total that skips the hardware test; a 13th channel
    // makes 104, and then chassis, codec board and audio board each matter. For 16 tracks the
    // transfer need is (6 + 12) x 4 = 72, which is refused with both chips on and accepted with
    // one.
    std::vector<AudioCase> const cases{
        {"value 5 names no track count", base, 5, 15106},
        {"4 tracks", base, 2, 0},
        {"4 tracks, 48 transfers", with({{CFG_PARAM_NB_AUDIO_XFER_CODA, 48}}), 2, 0},
        {"4 tracks, 47 transfers", with({{CFG_PARAM_NB_AUDIO_XFER_CODA, 47}}), 2, 15106},
        // 96 tracks skip the hardware test even on a 5U chassis.
        {"8 tracks, 12 channels, old chassis", with({{CFG_PARAM_CHASSIS_TYPE, 3}}), 3, 0},
        {"8 tracks, 13 channels, old chassis",
         with({{CFG_PARAM_CHASSIS_TYPE, 3}, {CFG_PARAM_NB_RECORDER, 7}}),
         3,
         15256},
        {"8 tracks, 13 channels, 6U chassis", with({{CFG_PARAM_NB_RECORDER, 7}}), 3, 0},
        {"16 tracks, 12 channels: (6 + 12) x 4 transfers", base, 4, 15262},
        {"16 tracks, 12 channels, one chip", with({{CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 0}}), 4, 0},
        {"8 tracks, 13 channels, Brzx board",
         with({{CFG_PARAM_NB_RECORDER, 7}, {CFG_PARAM_KJX_REVISION, 0}}),
         3,
         15256},
        {"8 tracks, 13 channels, old audio board",
         with({{CFG_PARAM_NB_RECORDER, 7}, {CFG_PARAM_ACODEC_BOARD_FEATURES, 2}}),
         3,
         15256},
        {"32 tracks on Wz-Zub in SHV", with({{CFG_PARAM_CHASSIS_TYPE, 16}, {CFG_PARAM_VIDEO_MODE, 5}}), 6, 15262},
        {"32 tracks on Wz-Zub in 1080p", with({{CFG_PARAM_CHASSIS_TYPE, 16}, {CFG_PARAM_VIDEO_MODE, 3}}), 6, 15150},
        {"32 tracks on Wz-4K", with({{CFG_PARAM_CHASSIS_TYPE, 14}}), 6, 15150},
        {"32 tracks on Wz-Zub in SHV, old audio board",
         with({{CFG_PARAM_CHASSIS_TYPE, 16}, {CFG_PARAM_VIDEO_MODE, 5}, {CFG_PARAM_ACODEC_BOARD_FEATURES, 2}}),
         6,
         15106},
        {"32 tracks, two channels", with({{CFG_PARAM_NB_PLAYER, 1}, {CFG_PARAM_NB_RECORDER, 1}}), 6, 0},
    };
    for (const auto& c : cases) {
        CConfigControl s;
        Apply(s, c.settings);
        // The codes differ by cause, so the table also fixes which check reports first when a
        // configuration breaks several.
        EXPECT_EQ(V::ValidateAudioTrackCount(s, c.value), c.expected) << c.name;
    }
}

TEST(ChannelConfigurationRules, AudioTrackSupportTests)
{
    CConfigControl s;
    // An old chassis, codec board and audio board together, so that the separate tests can be
    // called directly on hardware that fails beyond 96 tracks.
    Put(s, {{CFG_PARAM_CHASSIS_TYPE, 3}, {CFG_PARAM_KJX_REVISION, 0}, {CFG_PARAM_ACODEC_BOARD_FEATURES, 0}});
    // The arguments are tracks per channel and total tracks. A total of 96 passes even on this
    // chassis.
    EXPECT_TRUE(V::ValidateAudioTrackCountChassisConstraint(s, 16, 96));
    // Here 32 tracks per channel are refused although the total is only 64, so a low total does
    // not excuse a high count per channel.
    EXPECT_FALSE(V::ValidateAudioTrackCountChassisConstraint(s, 32, 64));
    // The total of 104 is 8 tracks on 13 channels, the first step beyond 96 at this track count.
    EXPECT_FALSE(V::ValidateAudioTrackCountKjxRevisionConstraint(s, 8, 104));
    EXPECT_FALSE(V::ValidateAudioTrackCountAudioRevisionConstraint(s, 8, 104));
    Put(s, {{CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1}, {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 1}});
    // The last argument counts twice: 6 + 2 x 5 = 16, and 16 x 4 = 64 still passes. Raising the
    // other one to 7 gives 17 x 4 = 68, which is too many.
    EXPECT_TRUE(V::ValidateAudioTrackCountTransfersConstraint(s, 16, 6, 5));   // 16 x 4 = 64
    EXPECT_FALSE(V::ValidateAudioTrackCountTransfersConstraint(s, 16, 7, 5));  // 17 x 4
}

TEST(ChannelConfigurationRules, ChannelCounts)
{
    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
        int expected;
    };
    // Base 0 needs at least one player, while base 4 accepts recorders alone. Having neither
    // players nor recorders has its own code.
    for (const Case& c : std::vector<Case>{
             {"nothing", {{CFG_PARAM_NB_PLAYER, 0}, {CFG_PARAM_NB_RECORDER, 0}, {CFG_PARAM_BASE_CONFIG, 4}}, 12563},
             {"Pyv without players", {{CFG_PARAM_NB_PLAYER, 0}, {CFG_PARAM_NB_RECORDER, 4}, {CFG_PARAM_BASE_CONFIG, 0}}, 15105},
             {"Trundel without players", {{CFG_PARAM_NB_PLAYER, 0}, {CFG_PARAM_NB_RECORDER, 4}, {CFG_PARAM_BASE_CONFIG, 4}}, 0},
             {"Pyv both", {{CFG_PARAM_NB_PLAYER, 2}, {CFG_PARAM_NB_RECORDER, 4}, {CFG_PARAM_BASE_CONFIG, 0}}, 0},
         }) {
        CConfigControl s;
        Apply(s, c.settings);
        auto const result = V::ValidateChannelCount(s);
        EXPECT_EQ(result.GetCode(), c.expected) << c.name;
        // Both counts are named whichever of them is 0, since changing either can solve the
        // problem. An accepted result must name nothing.
        std::vector<CONFIGPARAM> const blamed =
            c.expected != 0 ? std::vector<CONFIGPARAM>{CFG_PARAM_NB_PLAYER, CFG_PARAM_NB_RECORDER}
                            : std::vector<CONFIGPARAM>{};
        EXPECT_EQ(result.GetParameters().identifiers, blamed) << c.name;
    }
}

TEST(ChannelConfigurationRules, WholeConfigurationSwitches)
{
    CConfigControl s;
    Put(s, {{CFG_PARAM_VIDEO_3D_ENABLED, 1}, {CFG_PARAM_VIDEO_MODE, 0}});
    // Called without a value, the rule judges the 3D switch already in the store and returns a
    // full result, not just a code.
    EXPECT_EQ(V::Validate3DEnabled(s).GetCode(), 15132);
    Put(s, {{CFG_PARAM_VIDEO_MODE, 2}});
    EXPECT_EQ(V::Validate3DEnabled(s).GetCode(), 0);

    // Loop recording and autostart are both off, so two things are wrong at once; the result names
    // only loop recording.
    Put(s, {{CFG_PARAM_BASE_CONFIG, 0}, {CFG_PARAM_GLOBAL_LOOP_REC, 0}, {CFG_PARAM_REC_AUTOSTART, 0}});
    auto result = V::ValidateLoopRecordingAndRecordAutostartEnabledWithPyv(s);
    EXPECT_EQ(result.GetCode(), 15148);
    EXPECT_EQ(result.GetParameters()[0], CFG_PARAM_GLOBAL_LOOP_REC);
    // With loop recording on, the autostart error that it hid comes to light. A user would
    // therefore see the two one after the other.
    Put(s, {{CFG_PARAM_GLOBAL_LOOP_REC, 1}});
    result = V::ValidateLoopRecordingAndRecordAutostartEnabledWithPyv(s);
    EXPECT_EQ(result.GetCode(), 15149);
    EXPECT_EQ(result.GetParameters()[0], CFG_PARAM_REC_AUTOSTART);
    // Autostart is still 0, and that is accepted once the base is no longer 0.
    Put(s, {{CFG_PARAM_BASE_CONFIG, 4}});
    EXPECT_EQ(V::ValidateLoopRecordingAndRecordAutostartEnabledWithPyv(s).GetCode(), 0);
}

TEST(ChannelConfigurationRules, DualChannelCodecCount)
{
    CConfigControl s;
    StoreTestSupport::SetCodecType(s, 1);
    // Two players and four recorders make 6 channels, matched by exactly 6 codecs.
    Put(s, {{CFG_PARAM_VIDEO_3G_DUAL_MODE, 2}, {CFG_PARAM_NB_PLAYER, 2}, {CFG_PARAM_NB_RECORDER, 4},
            {CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0}, {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 0},
            {CFG_PARAM_NB_PHYSICAL_CODEC, 6}});
    // The rule concerns dual-channel codecs only, so this must hold first. Otherwise the
    // acceptance below would pass without testing the count.
    ASSERT_TRUE(s.IsCodecCfgDualChannel(nullptr));
    EXPECT_EQ(V::ValidateChannelCountForDualChannelCodecs(s).GetCode(), 0);
    // Five codecs for six channels is one too few. The result names the two channel counts and not
    // the codec count.
    Put(s, {{CFG_PARAM_NB_PHYSICAL_CODEC, 5}});
    auto const result = V::ValidateChannelCountForDualChannelCodecs(s);
    EXPECT_EQ(result.GetCode(), 15111);
    EXPECT_EQ(result.GetParameters().identifiers,
              (std::vector<CONFIGPARAM>{CFG_PARAM_NB_PLAYER, CFG_PARAM_NB_RECORDER}));
    // The five codecs and six channels stay as they are, so the change of codec type is what lifts
    // the refusal.
    StoreTestSupport::SetCodecType(s, 2);  // Gv4 codecs are never dual channel
    EXPECT_EQ(V::ValidateChannelCountForDualChannelCodecs(s).GetCode(), 0);
}

} // namespace

}  // namespace ChannelConfigurationRulesTestsCases
}  // namespace
