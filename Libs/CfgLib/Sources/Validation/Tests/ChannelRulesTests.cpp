// The channel rules that the store also calls directly for its defaults.

#include <gtest/gtest.h>

#include "ParameterStore/ConfigControl.h"
#include "Validation/ChannelsConfigurationValidator.h"
#include "Validation/ChannelsControllersValidator.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ChannelRulesTestsCases {

using Qrv::Tavrolix::Configuration::Validators::ChannelsConfigurationValidator;
using Qrv::Tavrolix::Configuration::Validators::ChannelsControllersValidator;

namespace {

void Put(CConfigControl& s, std::initializer_list<std::pair<CONFIGPARAM, unsigned>> values)
{
    for (const auto& [id, value] : values)
        ASSERT_EQ(s.Set(id, value), CFG_RC_OK) << id;
}

CONFIGPARAM Port(unsigned k) { return static_cast<CONFIGPARAM>(CFG_PARAM_RS422_RESOURCE_1 + k); }
CONFIGPARAM Player(unsigned n) { return static_cast<CONFIGPARAM>(CFG_PARAM_PLAY_CTRL_1 + n); }

// Pyv mode, six players and four recorders, the remote on port 1 and an
// RS-422 controller (type 2, resource 6) on port 2.
struct Controllers : ::testing::Test
{
    void SetUp() override
    {
        Put(s, {{CFG_PARAM_BASE_CONFIG, 0}, {CFG_PARAM_NB_PLAYER, 6}, {CFG_PARAM_NB_RECORDER, 4}});
        for (unsigned k = 0; k < 6; ++k)
            Put(s, {{Port(k), 0}});
        Put(s, {{Port(0), 1}, {Port(1), 6}});
        for (unsigned n = 0; n < 6; ++n)
            Put(s, {{Player(n), 1}});
    }
    CConfigControl s;
};

TEST_F(Controllers, PlayerController)
{
    auto const rule = &ChannelsControllersValidator::ValidatePlayerController;
    EXPECT_EQ(rule(s, 6, 9), 0);     // beyond the players
    EXPECT_EQ(rule(s, 0, 0), 0);     // no controller
    EXPECT_EQ(rule(s, 0, 3), 15107); // no port carries its resource
    EXPECT_EQ(rule(s, 0, 2), 0);
    EXPECT_EQ(rule(s, 1, 1), 0);
    Put(s, {{Player(0), 2}});
    EXPECT_EQ(rule(s, 1, 1), 13070); // the remote must chain from the previous player
    EXPECT_EQ(rule(s, 3, 1), 13097); // a fourth player needs a second remote port
    Put(s, {{Port(2), 1}});
    EXPECT_EQ(rule(s, 3, 1), 0);
    Put(s, {{CFG_PARAM_BASE_CONFIG, 4}});
    EXPECT_EQ(rule(s, 0, 1), 13069);
    Put(s, {{CFG_PARAM_BASE_CONFIG, 5}, {Port(3), 4}});
    EXPECT_EQ(rule(s, 0, 8), 13058); // fill and key
}

TEST_F(Controllers, RecorderController)
{
    auto const rule = &ChannelsControllersValidator::ValidateRecorderController;
    EXPECT_EQ(rule(s, 4, 0), 0);
    EXPECT_EQ(rule(s, 0, 0), 13067); // Pyv mode wants the remote
    EXPECT_EQ(rule(s, 0, 1), 0);
    EXPECT_EQ(rule(s, 0, 2), 13067);
    EXPECT_EQ(rule(s, 0, 3), 15107);
    Put(s, {{CFG_PARAM_BASE_CONFIG, 4}});
    EXPECT_EQ(rule(s, 0, 0), 0);
    EXPECT_EQ(rule(s, 0, 1), 13069);
    EXPECT_EQ(rule(s, 0, 2), 0);
}

TEST(ChannelRules, MixOnOneChannel)
{
    CConfigControl s;
    Put(s, {{CFG_PARAM_NB_PLAYER, 2}, {CFG_PARAM_VIDEO_MODE, 2}, {CFG_PARAM_VIDEO_3D_ENABLED, 1}});
    auto const rule = &ChannelsConfigurationValidator::ValidateMixOnOneChannel;
    EXPECT_EQ(rule(s, 2, 1), 0); // beyond the players
    EXPECT_EQ(rule(s, 0, 0), 0); // only the value 1 is judged
    EXPECT_EQ(rule(s, 0, 1), 15209);
}

} // namespace

}  // namespace ChannelRulesTestsCases
}  // namespace
