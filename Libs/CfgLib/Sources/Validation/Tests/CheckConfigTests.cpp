// The whole check of a configuration, as saving and applying run it: every
// value, then every configuration rule.

#include <gtest/gtest.h>

#include "Sim/ServerConfiguration.h"
#include "Qrv/Sim/NetworkConfigurationDaemonRoot.hpp"
#include "Validation/ConfigurationValidatorBuilder.h"
#include "Validation/Tests/ValidationTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CheckConfigTestsCases {

using namespace ValidationTestSupport;

namespace {

// The default configuration, no hardware detected: chassis type 8 with a
// codec generation read as 0. Its audio track count (0) is below the
// parameter's minimum, which the value check meets first; past the values,
// the channel layout rule refuses a chassis whose codecs it cannot carry.
TEST(CheckConfig, DefaultConfiguration)
{
    Qrv::Sim::NetworkConfigurationDaemonRoot daemon("50");
    CConfigControl s;
    CONFIGPARAM offending = CFG_PARAM_NONE;
    EXPECT_EQ(s.CheckConfig(offending), 12546);
    EXPECT_EQ(offending, CFG_PARAM_AUDIO_MONO_COUNT);

    CConfigControl().Init();
    ASSERT_NE(CConfigControl::configurationValidator, nullptr);
    auto const whole = CConfigControl::configurationValidator->Validate(s);
    EXPECT_EQ(whole.GetCode(), 15282);
    EXPECT_EQ(whole.GetParameters().identifiers, (std::vector<CONFIGPARAM>{CFG_PARAM_NB_PLAYER, CFG_PARAM_NB_RECORDER}));
}

TEST(CheckConfig, ARealServerPasses)
{
    Qrv::Sim::NetworkConfigurationDaemonRoot daemon("50");
    CConfigControl s;
    ASSERT_TRUE(Sim::ServerFixtures::MakeWzZubServer(s));
    CONFIGPARAM offending = CFG_PARAM_NONE;
    EXPECT_LT(s.CheckConfig(offending), 12544) << offending;
    EXPECT_LT(s.Validate().GetCode(), 12544);

    // Each change below is refused by one rule, which names its parameters.
    struct Case
    {
        const char* name;
        Settings changes;
        int expected;
        CONFIGPARAM first;
    };
    for (const Case& c : std::vector<Case>{
             // The values are checked first: twelve recorders outgrow the audio tracks.
             {"twelve recorders", {{CFG_PARAM_NB_RECORDER, 12}}, 15256, CFG_PARAM_AUDIO_MONO_COUNT},
             {"disk shares short of the whole", {{CFG_PARAM_REC_DISKUSE_1, 10}}, 15147, CFG_PARAM_REC_DISKUSE_1},
             {"no recording codec", {{CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 0}}, 15178,
              CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1},
         }) {
        CConfigControl t(s);
        Apply(t, c.changes);
        auto const result = t.Validate();
        EXPECT_EQ(result.GetCode(), c.expected) << c.name;
        ASSERT_FALSE(result.GetParameters().Empty()) << c.name;
        EXPECT_EQ(result.GetParameters()[0], c.first) << c.name;
    }
}

} // namespace

}  // namespace CheckConfigTestsCases
}  // namespace
