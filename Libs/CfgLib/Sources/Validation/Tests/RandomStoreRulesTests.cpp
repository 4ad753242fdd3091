// The audio, mix, resolution, hardware and channel layout rules on stores
// read from damaged or hostile blobs: no crash, no read beyond a table, and
// every answer is a clean code with the parameters its rule blames.

#include <gtest/gtest.h>

#include <random>

#include "ParameterStore/Config.h"
#include "ParameterStore/Tests/StoreTestSupport.h"
#include "Validation/AudioConfigurationValidator.h"
#include "Validation/ChannelsConfigurationValidator.h"
#include "Validation/HardwareLimitationsValidator.h"
#include "Validation/MixOnOneChannelValidator.h"
#include "Validation/ResolutionValidators.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace RandomStoreRulesTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using namespace Qrv::Tavrolix::Configuration::Validators;
using Qrv::Tavrolix::Configuration::Validation::Result;

TEST(RandomStoreRules, AnswerCleanlyOnAnyBlob)
{
    using Rule = Result (*)(const CConfigControl&);
    Rule const rules[] = {
        &AudioConfigurationValidator::ValidatePlayerCountAndMixOnOneChannelConstraint,
        &AudioConfigurationValidator::ValidatePlayerCount,
        &AudioConfigurationValidator::ValidateRecordersAudioTracks,
        &AudioConfigurationValidator::ValidateSlomoConstraint,
        &AudioConfigurationValidator::ValidateAudioGainsOnReplicatedOutputs,
        &MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithSomeUhdtv4KOn4StreamsConfigurations,
        &MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithDualPlayConfiguration,
        &MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithSHV8K,
        &MixOnOneChannelValidator::ValidateMixOnOneChannelEnabledWithLongGopPlayout,
        &MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithDoramLive,
        &MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithGv41080pAndBitrateAbove250Mbps,
        &UHDTV4KResolutionValidator::ValidateChassisAndCodecCount,
        &UHDTV4KResolutionValidator::ValidateRecorderCount,
        &UHDTV4KResolutionValidator::ValidatePlayerCount,
        &UHDTV4KResolutionValidator::ValidateRecorderAndPlayerCount,
        &SHV8KResolutionValidator::ValidateChassisAndCodecCount,
        &SHV8KResolutionValidator::ValidateRecorderAndPlayerCount,
        &HardwareLimitationsValidator::ValidateNoDualRecStd1080pWithoutDualPower,
        &HardwareLimitationsValidator::ValidateNoDualPlay1080pWithoutDualPower,
        &HardwareLimitationsValidator::ValidateHardwareForLongGOPPlusLoResConfiguration,
        &HardwareLimitationsValidator::ValidateIntraBitrateUpTo250MbpsForGv4_1080pConfigsAbove8Channels,
        &HardwareLimitationsValidator::ValidateIntraBitrateForGv4_1080pConfigsOnZubAndGoChassis,
        &HardwareLimitationsValidator::ValidateBitrate,
    };
    std::vector<CONFIGPARAM> const counts{CFG_PARAM_NB_PLAYER, CFG_PARAM_NB_RECORDER};
    std::vector<CONFIGPARAM> const base{CFG_PARAM_BASE_CONFIG};
    std::mt19937 random(3030);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Half the rounds with small values, which reach deeper into loops.
        CConfig c(StoreTestSupport::RandomBlob(random, round % 2 == 0), CConfig::ServerHardware(), Features());
        StoreTestSupport::SetCodecType(c, static_cast<std::uint32_t>(round % 3));
        for (Rule rule : rules) {
            Result const r = rule(c);
            if (r.GetCode() == 0) {
                EXPECT_TRUE(r.GetParameters().Empty());
            } else {
                EXPECT_GE(r.GetCode(), 12544);
            }
        }
        Result const layout = ChannelsConfigurationValidator::ValidateChannelsConfiguration(c);
        const std::vector<CONFIGPARAM>& blamed = layout.GetParameters().identifiers;
        if (layout.GetCode() == 0) {
            EXPECT_TRUE(blamed.empty());
        } else {
            EXPECT_TRUE(blamed == (layout.GetCode() == 15104 ? base : counts)) << layout.GetCode();
        }
    }
}

TEST(RandomStoreRules, ChannelCountsBeyondTheServerAskOnlyItsChannels)
{
    // Counts far beyond 12 recorders and 6 players (a damaged blob) must not
    // walk billions of channels.
    CConfigControl s;
    StoreTestSupport::SetCodecType(s, 1);
    StoreTestSupport::Put(s, {{CFG_PARAM_NB_PHYSICAL_CODEC, 6},
                              {CFG_PARAM_VIDEO_MODE, 3},
                              {CFG_PARAM_DUALPOWER_MODULES, 0},
                              {CFG_PARAM_NB_RECORDER, 0xFFFFFFFFu},
                              {CFG_PARAM_NB_PLAYER, 0xFFFFFFFFu}});
    // What the layout makes of such counts is the store's; the rules answer.
    for (std::int32_t code : {MixOnOneChannelValidator::ValidateNoMixOnOneChannelWithDualPlayConfiguration(s).GetCode(),
                              HardwareLimitationsValidator::ValidateNoDualRecStd1080pWithoutDualPower(s).GetCode(),
                              HardwareLimitationsValidator::ValidateNoDualPlay1080pWithoutDualPower(s).GetCode()})
        EXPECT_TRUE(code == 0 || code == 15252 || code == 15259) << code;
    EXPECT_EQ(ChannelsConfigurationValidator::ValidateChannelsConfiguration(s).GetCode(), 15162);
}

}  // namespace RandomStoreRulesTestsCases
}  // namespace
