// Operation, protocol, GPI, timecode and monitoring rules on real stores.

#include <gtest/gtest.h>

#include "Validation/OperationConfigurationValidator.h"
#include "Validation/Tests/ValidationTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace OperationRulesTestsCases {

using namespace Qrv::Tavrolix::Configuration::Validators;
using namespace ValidationTestSupport;
using O = OperationConfigurationValidator;
using M = MonitoringConfigurationValidator;

namespace {

// The rules on copy and push targets take a revision of 1 as a fitted board and all ones as an
// absent one. Both revisions change together, so a row built on either set differs from its
// neighbours just in the net type and the value tried.
Settings const gbe{{CFG_PARAM_GBE1_REVISION, 1}, {CFG_PARAM_GBE2_REVISION, 1}};
Settings const noGbe{{CFG_PARAM_GBE1_REVISION, 0xFFFFFFFFu}, {CFG_PARAM_GBE2_REVISION, 0xFFFFFFFFu}};

TEST(OperationRules, LoopButton)
{
    // Both stores keep chassis type 16, so a changed answer between them can only come from the
    // dual flag.
    Settings const dual{{CFG_PARAM_CHASSIS_TYPE, 16}, {CFG_PARAM_DUAL_PYV_ENABLED, 1}};
    Settings const single{{CFG_PARAM_CHASSIS_TYPE, 16}, {CFG_PARAM_DUAL_PYV_ENABLED, 0}};
    // On chassis 16 a value of 1 is refused by exactly one rule of this pair: this one answers
    // 15155 with the flag at 0, its dual operator counterpart with the flag at 1. Chassis 8 shows
    // that the refusal also depends on the chassis.
    RunTable(&O::ValidateNoInternalLoopForLoopButtonWithWz4K,
             {{"single", single, 1, 15155}, {"dual", dual, 1, 0}, {"6U", {{CFG_PARAM_CHASSIS_TYPE, 8}}, 1, 0}});
    RunTable(&O::ValidateNoInternalLoopForLoopButtonWithWz4K_ForDualPyvOperators,
             {{"single", single, 1, 0}, {"dual", dual, 1, 15155}, {"dual value 0", dual, 0, 0}});
    // Operator 2 has its own code: the dual store that gives 15155 above gives 15138 here.
    RunTable(&O::ValidateNoInternalLoopForLoopButtonForOperator2, {{"single", single, 1, 0}, {"dual", dual, 1, 15138}});
}

// Each table pairs a refused value with a store or value that differs in as little as possible, so
// a failing row points at the condition that moved.
TEST(OperationRules, Settings)
{
    RunTable(&O::ValidateDoramMode, {{"off", {{CFG_PARAM_VIDEO_MODE, 0}}, 0, 0},
                                     {"2 in SD", {{CFG_PARAM_VIDEO_MODE, 0}}, 2, 15250},
                                     {"2 in HD", {{CFG_PARAM_VIDEO_MODE, 2}}, 2, 0}});
    // The audio count is stored as a code, not as a number of tracks: 2 means 4 tracks, 3 means 8
    // and 4 means 16. Value 0 is therefore accepted at code 2 and refused at 3 and 4, while value
    // 1 passes at 3.
    RunTable(&O::ValidatePlaylistAudioSwap, {{"0 with 8 tracks", {{CFG_PARAM_AUDIO_MONO_COUNT, 3}}, 0, 12546},
                                             {"0 with 16 tracks", {{CFG_PARAM_AUDIO_MONO_COUNT, 4}}, 0, 12546},
                                             {"0 with 4 tracks", {{CFG_PARAM_AUDIO_MONO_COUNT, 2}}, 0, 0},
                                             {"1 with 8 tracks", {{CFG_PARAM_AUDIO_MONO_COUNT, 3}}, 1, 0}});
    // The two values have different needs. Value 1 without a board gives 12820; value 0 with net
    // type 0 gives 15223 even though the board is there, and passes once the net type is 2.
    RunTable(&O::ValidateDefaultCopyMove, {{"1 without board", With(noGbe, {{CFG_PARAM_NET_TYPE, 0}}), 1, 12820},
                                           {"0 with board, no SDTI", With(gbe, {{CFG_PARAM_NET_TYPE, 0}}), 0, 15223},
                                           {"0 with board and SDTI", With(gbe, {{CFG_PARAM_NET_TYPE, 2}}), 0, 0}});
    // Value 2 needs both net type 2 and a board, and each missing half has its own code: 15223 for
    // the net type, 12820 for the board. The rows with 0 and 1 lack one or both and still pass.
    RunTable(&O::ValidatePushTarget, {{"1, no SDTI, no board", With(noGbe, {{CFG_PARAM_NET_TYPE, 0}}), 1, 0},
                                      {"2, no SDTI, board", With(gbe, {{CFG_PARAM_NET_TYPE, 0}}), 2, 15223},
                                      {"1, no SDTI, board", With(gbe, {{CFG_PARAM_NET_TYPE, 0}}), 1, 0},
                                      {"2, SDTI, no board", With(noGbe, {{CFG_PARAM_NET_TYPE, 2}}), 2, 12820},
                                      {"0, SDTI, no board", With(noGbe, {{CFG_PARAM_NET_TYPE, 2}}), 0, 0},
                                      {"2, SDTI, board", With(gbe, {{CFG_PARAM_NET_TYPE, 2}}), 2, 0}});
    RunTable(&O::ValidatePaintTargetOSDMonitoring,
             {{"0 in SD", {{CFG_PARAM_VIDEO_MODE, 0}}, 0, 15168}, {"0 in HD", {{CFG_PARAM_VIDEO_MODE, 2}}, 0, 0}});
    // Video modes 3 and 4 sit on either side of the limit: the line may be on in 3 but not in 4.
    RunTable(&O::ValidateInternalOffsideLineEnabled,
             {{"on in UHD", {{CFG_PARAM_VIDEO_MODE, 4}}, 1, 15192}, {"on in 1080p", {{CFG_PARAM_VIDEO_MODE, 3}}, 1, 0}});
    RunTable(&O::ValidateTimelineMonoPerGroup, {{"4 with 8 tracks", {{CFG_PARAM_AUDIO_MONO_COUNT, 3}}, 4, 15159},
                                                {"4 with 16 tracks", {{CFG_PARAM_AUDIO_MONO_COUNT, 4}}, 4, 0}});
    // Starting point for the audio editing rows: first chip codec active and 16 tracks. Some rows
    // give the same parameters again through With, and their expected codes hold only if the added
    // entries win over these.
    Settings const intra{{CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1}, {CFG_PARAM_AUDIO_MONO_COUNT, 4}};
    // Long-GOP playout is expressed as first chip codec 0 and second chip codec 1. That row stays
    // at 16 tracks, so its 15285 can't be confused with the 15284 of the 32-track limit (code 6).
    // With dual operators even 32 tracks pass here, because the next rule judges that case.
    RunTable(&O::ValidateAdvancedAudioEditingEnabled,
             {{"16 tracks", With(intra, {{CFG_PARAM_DUAL_PYV_ENABLED, 0}}), 1, 0},
              {"32 tracks", With(intra, {{CFG_PARAM_DUAL_PYV_ENABLED, 0}, {CFG_PARAM_AUDIO_MONO_COUNT, 6}}), 1, 15284},
              {"long-GOP playout",
               With(intra, {{CFG_PARAM_DUAL_PYV_ENABLED, 0}, {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 0},
                            {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 1}}),
               1,
               15285},
              {"dual operators", With(intra, {{CFG_PARAM_DUAL_PYV_ENABLED, 1}, {CFG_PARAM_AUDIO_MONO_COUNT, 6}}), 1, 0}});
    RunTable(&O::ValidateAdvancedAudioEditingEnabled_ForDualPyvOperators,
             {{"dual 32 tracks", With(intra, {{CFG_PARAM_DUAL_PYV_ENABLED, 1}, {CFG_PARAM_AUDIO_MONO_COUNT, 6}}), 1, 15284},
              {"single 32 tracks", With(intra, {{CFG_PARAM_DUAL_PYV_ENABLED, 0}, {CFG_PARAM_AUDIO_MONO_COUNT, 6}}), 1, 0}});
    // These rules accept even an all-ones value with no settings applied. The braced list deduces
    // one type for its elements, so a rule with a different signature can't be added to it and
    // needs a table of its own.
    for (auto rule : {&O::ValidateAudioLockedToVideo, &O::ValidateAudioLockedToVideo_ForDualPyvOperators,
                      &O::ValidateBrowseButtonFunction, &O::ValidateVGAAndRemoteSynchronized,
                      &O::ValidateSetColorForParameter, &O::ValidateKeywordInfoDisplayEnabled,
                      &O::ValidateCallChannelVGAEnabled})
        RunTable(rule, {{"any", {}, 0xFFFFFFFFu, 0}});
}

TEST(GpiRules, InputsAndDevices)
{
    // One store serves the whole test, so every step builds on the settings applied before it and
    // the order of the blocks matters.
    CConfigControl s;
    // Clearing all six port resources first means that the device checks below see only the
    // resource they set themselves.
    for (unsigned k = 0; k < 6; ++k)
        Apply(s, {{At(CFG_PARAM_RS422_RESOURCE_1, k), 0}});
    Apply(s, {{At(CFG_PARAM_FUNCTION_GPI_IN_1, 2), 7}, {At(CFG_PARAM_DEVICE_GPI_IN_1, 3), 14}});
    // Input indexes count from 0. Input 2 has function 7, with which a delay of 5 is refused and a
    // delay of 0 is accepted.
    EXPECT_EQ(GPIConfigurationValidator::ValidateDelay(s, 2, 5), 15193);
    EXPECT_EQ(GPIConfigurationValidator::ValidateDelay(s, 2, 0), 0);
    EXPECT_EQ(GPIConfigurationValidator::ValidateGPIFunction(s, 3, 12), 0);
    EXPECT_EQ(GPIConfigurationValidator::ValidateGPIFunction(s, 2, 13), 15141);
    EXPECT_EQ(GPIConfigurationValidator::ValidateGPIFunction(s, 2, 11), 0);

    // Device 13 needs resource kind 6 on its port, and is refused even then.
    Apply(s, {{At(CFG_PARAM_PORT_GPI_IN_1, 0), 2}, {At(CFG_PARAM_RS422_RESOURCE_1, 1), 6}});
    // Ports count from 1 and resources from 0, so port 2 reads the resource at index 1, which is
    // 6. Device 13 then gets 12575 instead of the 15140 given to device 10, whose resource isn't
    // on that port.
    EXPECT_EQ(GPIConfigurationValidator::ValidateGPIDevice(s, 0, 13), 12575);
    EXPECT_EQ(GPIConfigurationValidator::ValidateGPIDevice(s, 0, 10), 15140);
    EXPECT_EQ(GPIConfigurationValidator::ValidateGPIDevice(s, 0, 9), 0);
    // With the resource changed to 5, device 13 falls back to 15140 and device 15 is the one that
    // passes.
    Apply(s, {{At(CFG_PARAM_RS422_RESOURCE_1, 1), 5}});
    EXPECT_EQ(GPIConfigurationValidator::ValidateGPIDevice(s, 0, 13), 15140);
    EXPECT_EQ(GPIConfigurationValidator::ValidateGPIDevice(s, 0, 15), 0);
    // Port values outside 1 to 6 carry no resource; nothing past the six
    // resources is read.
    for (unsigned port : {0u, 7u, 255u, 0xFFFFFFFFu}) {
        // Port 0 less one would wrap to a huge index, and port 7 would land just past the sixth
        // resource. Device 15 passed on port 2 and is refused here, although the resource at index
        // 1 is still 5.
        Apply(s, {{At(CFG_PARAM_PORT_GPI_IN_1, 0), port}});
        for (unsigned device = 10; device <= 16; ++device)
            EXPECT_EQ(GPIConfigurationValidator::ValidateGPIDevice(s, 0, device), 15140) << port << " " << device;
    }
}

TEST(TimecodeRules, RecordersAndPlayers)
{
    CConfigControl s;
    Apply(s, {{CFG_PARAM_NB_RECORDER, 2}, {CFG_PARAM_NB_PLAYER, 1}, {CFG_PARAM_VIDEO_MODE, 0}});
    // Recorder indexes count from 0: with two recorders, index 1 is the second and is judged,
    // while index 2 is beyond the count and passes.
    EXPECT_EQ(TimecodeConfigurationValidator::ValidateUserDefinedTC(s, 1, 1), 15137);
    EXPECT_EQ(TimecodeConfigurationValidator::ValidateUserDefinedTC(s, 2, 1), 0);
    EXPECT_EQ(TimecodeConfigurationValidator::ValidateSDVITCCleanVBI(s, 0, 1), 0);
    // Moving from video mode 0 to 2 turns both answers round: the user timecode is now accepted
    // and the clean VBI setting refused. Player index 1 still passes, as there is just one player.
    Apply(s, {{CFG_PARAM_VIDEO_MODE, 2}});
    EXPECT_EQ(TimecodeConfigurationValidator::ValidateUserDefinedTC(s, 1, 1), 0);
    EXPECT_EQ(TimecodeConfigurationValidator::ValidateSDVITCCleanVBI(s, 0, 1), 12822);
    EXPECT_EQ(TimecodeConfigurationValidator::ValidateSDVITCCleanVBI(s, 1, 1), 0);
}

TEST(MonitoringRules, JConnectors)
{
    for (std::uint32_t codec : {1u, 2u}) {
        // A new store for each codec type keeps settings of the first pass out of the second.
        CConfigControl s;
        StoreTestSupport::SetCodecType(s, codec);
        bool const gv3 = codec == 1;
        EXPECT_EQ(M::ValidateJ1(s, 1), gv3 ? 15160 : 0);
        // The permitted values come from the store itself, so the test checks that rule and store
        // agree and needs no fixed list. With codec type 2 every expectation is 0, whatever the
        // store reports.
        bool one = false, zero = false;
        s.GetJ3PlayerCharOUTValidValues(one, zero);
        EXPECT_EQ(M::ValidateJ3PlayerCharOut(s, 1), gv3 && !one ? 15222 : 0);
        EXPECT_EQ(M::ValidateJ3PlayerCharOut(s, 0), gv3 && !zero ? 15222 : 0);
        EXPECT_EQ(M::ValidateJ3PlayerCharOut(s, 5), 0);
        unsigned int const format = s.GetJ3RecorderFormatValidValue();
        // Each format has its own refusal code, found by its value. If the store permits format 1,
        // codec type 1 gives 15151 for 0, nothing for 1 and 15221 for 2.
        int const codes[] = {15151, 15152, 15221};
        for (unsigned v = 0; v < 3; ++v)
            EXPECT_EQ(M::ValidateJ3RecorderFormat(s, v), gv3 && v != format ? codes[v] : 0);
        EXPECT_EQ(M::ValidateJ3RecorderFormat(s, 3), 0);
        bool f0 = false, f1 = false, f2 = false;
        s.GetJ4ValidValues(f0, f1, f2);
        EXPECT_EQ(M::ValidateJ4(s, 2), gv3 && !f2 ? 15203 : 0);
        EXPECT_EQ(M::ValidateJ4(s, 0), gv3 && !f0 ? 15220 : 0);
        EXPECT_EQ(M::ValidateJ4(s, 3), 0);
    }
    RunTable(&M::ValidateAudioSlowMotion, {{"2", {}, 2, 15292}, {"1", {}, 1, 0}});
}

TEST(ProtocolRules, TallyAndZub)
{
    CConfigControl s;
    Apply(s, {{CFG_PARAM_TALLY_PROTOCOL, 1}, {CFG_PARAM_GPI_TTL_IN_OUT, 1}});
    // All eight inputs are written, so no default function can add an input to the blamed list.
    for (unsigned i = 0; i < 8; ++i)
        Apply(s, {{At(CFG_PARAM_FUNCTION_GPI_IN_1, i), i == 3 || i == 6 ? 7u : 0u}});
    auto result = ProtocolsConfigurationValidator::ValidateNoTallyProtocolAndTallyGpiAtTheSameTime(s);
    EXPECT_EQ(result.GetCode(), 15277);
    EXPECT_EQ(result.GetParameters().identifiers,
              (std::vector<CONFIGPARAM>{At(CFG_PARAM_FUNCTION_GPI_IN_1, 3), At(CFG_PARAM_FUNCTION_GPI_IN_1, 6)}));
    // Input 6 still has function 7 but is no longer blamed once this parameter is 0; input 3 is
    // blamed either way.
    Apply(s, {{CFG_PARAM_GPI_TTL_IN_OUT, 0}});
    result = ProtocolsConfigurationValidator::ValidateNoTallyProtocolAndTallyGpiAtTheSameTime(s);
    EXPECT_EQ(result.GetParameters().identifiers, (std::vector<CONFIGPARAM>{At(CFG_PARAM_FUNCTION_GPI_IN_1, 3)}));
    Apply(s, {{CFG_PARAM_TALLY_PROTOCOL, 0}});
    EXPECT_EQ(ProtocolsConfigurationValidator::ValidateNoTallyProtocolAndTallyGpiAtTheSameTime(s).GetCode(), 0);

    Apply(s, {{CFG_PARAM_BASE_CONFIG, 4}, {CFG_PARAM_CTRL_PYV_ZUB, 1}});
    result = ProtocolsConfigurationValidator::ValidateZubControl(s);
    EXPECT_EQ(result.GetCode(), 15318);
    EXPECT_EQ(result.GetParameters()[0], CFG_PARAM_BASE_CONFIG);
    Apply(s, {{CFG_PARAM_BASE_CONFIG, 0}});
    EXPECT_EQ(ProtocolsConfigurationValidator::ValidateZubControl(s).GetCode(), 0);
}

TEST(ProtocolRules, TallyFirstDisplayIndex)
{
    CConfigControl s;
    // The display index stays at 20 throughout, so only the source counts move the answer: two
    // players alone are refused, and one added recorder makes it pass.
    Apply(s, {{CFG_PARAM_NB_PLAYER, 2}, {CFG_PARAM_NB_RECORDER, 0}, {CFG_PARAM_TALLY_PROTOCOL, 1},
              {CFG_PARAM_TALLY_FIRST_DISPLAY_INDEX, 20}});
    auto result = ProtocolsConfigurationValidator::ValidateTallyFirstDisplayIndex(s);
    EXPECT_EQ(result.GetCode(), 12546);
    EXPECT_EQ(result.GetParameters()[0], CFG_PARAM_TALLY_FIRST_DISPLAY_INDEX);
    Apply(s, {{CFG_PARAM_NB_RECORDER, 1}});
    EXPECT_EQ(ProtocolsConfigurationValidator::ValidateTallyFirstDisplayIndex(s).GetCode(), 0);
    Apply(s, {{CFG_PARAM_NB_PLAYER, 0}, {CFG_PARAM_NB_RECORDER, 1}});  // one source only
    EXPECT_EQ(ProtocolsConfigurationValidator::ValidateTallyFirstDisplayIndex(s).GetCode(), 0);
}

TEST(OperationRules, OffsideLineWithAutosense)
{
    CConfigControl s;
    Apply(s, {{CFG_PARAM_INTERNAL_OFFSIDE_LINE_ENABLED, 1}, {CFG_PARAM_SD_AUTOSENSE_ENABLED, 1}});
    auto const result = O::ValidateNoInternalOffsideLineWithSDAutoSense(s);
    // The expectation follows the store's own getter, since writing 1 to the parameter need not
    // make the store report the line as enabled. If it reports false, the rule has to pass.
    EXPECT_EQ(result.GetCode(), s.IsInternalOffsideLineEnabled() ? 15245 : 0);
    Apply(s, {{CFG_PARAM_SD_AUTOSENSE_ENABLED, 0}});
    EXPECT_EQ(O::ValidateNoInternalOffsideLineWithSDAutoSense(s).GetCode(), 0);
}

} // namespace

}  // namespace OperationRulesTestsCases
}  // namespace
