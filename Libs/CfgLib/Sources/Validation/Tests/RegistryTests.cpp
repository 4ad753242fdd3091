// The parameter rule registry: its tables, the selection by area and the
// validators the store uses.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "Validation/ChannelsControllersValidator.h"
#include "Validation/ParameterValidatorBuilder.h"
#include "Validation/Tests/ValidationTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace RegistryTestsCases {

using namespace Qrv::Tavrolix::Configuration::Validation;
using namespace ValidationTestSupport;

namespace {

std::set<int> Rows(int first, int last)
{
    std::set<int> rows;
    for (int r = first; r <= last; ++r)
        rows.insert(r);
    return rows;
}

// The rows (from 1) of each table that a selection keeps.
struct Selected
{
    std::set<int> rules, arrays;
};

Selected Select(const ParameterValidatorBuilder& builder, const Uri* uri, bool inScope)
{
    Selected selected;
    for (std::size_t i = 0; i < ParameterValidatorBuilder::rules.size(); ++i)
        if (builder.IsRuleInSet(ParameterValidatorBuilder::rules[i], uri, inScope))
            selected.rules.insert(static_cast<int>(i) + 1);
    for (std::size_t i = 0; i < ParameterValidatorBuilder::arrayRules.size(); ++i)
        if (builder.IsRuleInSet(ParameterValidatorBuilder::arrayRules[i], uri, inScope))
            selected.arrays.insert(static_cast<int>(i) + 1);
    return selected;
}

TEST(ParameterRegistry, Figures)
{
    ParameterValidatorBuilder const builder;
    ASSERT_EQ(ParameterValidatorBuilder::rules.size(), 96u);
    std::set<int> parameters;
    for (const auto& entry : ParameterValidatorBuilder::rules)
        parameters.insert(static_cast<int>(entry.rule.parameter));
    EXPECT_EQ(parameters.size(), 92u);

    ASSERT_EQ(ParameterValidatorBuilder::arrayRules.size(), 26u);
    std::size_t covered = 0;
    std::set<int> arrayIds;
    for (const auto& entry : ParameterValidatorBuilder::arrayRules) {
        covered += entry.rule.parameters.Size();
        for (CONFIGPARAM id : entry.rule.parameters)
            arrayIds.insert(static_cast<int>(id));
    }
    EXPECT_EQ(covered, 258u);  // runs of rows 2 and 3, 5 and 9, ... are the same
    EXPECT_EQ(arrayIds.size(), 216u);
    // No parameter rule sits on an id an array rule covers.
    for (int id : parameters)
        EXPECT_EQ(arrayIds.count(id), 0u) << id;

    // First and last rows, and the four parameters with two rules in order.
    EXPECT_EQ(ParameterValidatorBuilder::rules.front().rule.parameter, CFG_PARAM_VIDEO_MODE);
    EXPECT_EQ(ParameterValidatorBuilder::rules.back().rule.parameter, CFG_PARAM_SECOND_SPYV_REC_SPEED);
    EXPECT_EQ(ParameterValidatorBuilder::rules[4].rule.parameter, CFG_PARAM_GENLOCK_INPUT);
    EXPECT_EQ(ParameterValidatorBuilder::rules[90].rule.parameter, CFG_PARAM_GENLOCK_INPUT);
    EXPECT_EQ(ParameterValidatorBuilder::rules[28].rule.parameter, CFG_PARAM_QS2_GRIDLAYOUT);
    EXPECT_EQ(ParameterValidatorBuilder::rules[31].rule.parameter, CFG_PARAM_QS2_GRIDLAYOUT);
    EXPECT_EQ(ParameterValidatorBuilder::arrayRules.front().rule.first, CFG_PARAM_MIX_ON_ONE_CHANNEL_1);
    EXPECT_EQ(ParameterValidatorBuilder::arrayRules.back().rule.last, CFG_PARAM_SD_VITC_CLEANVBI_PGM_6);

    // A second builder registers nothing more.
    ParameterValidatorBuilder const second;
    EXPECT_EQ(ParameterValidatorBuilder::rules.size(), 96u);
    EXPECT_EQ(ParameterValidatorBuilder::arrayRules.size(), 26u);
}

TEST(ParameterRegistry, SelectionByArea)
{
    ParameterValidatorBuilder const builder;
    Selected const all = Select(builder, nullptr, true);
    EXPECT_EQ(all.rules, Rows(1, 96));
    EXPECT_EQ(all.arrays, Rows(1, 26));

    Uri const video("/production/video");
    Selected const inVideo = Select(builder, &video, true);
    EXPECT_EQ(inVideo.rules, (std::set<int>{3, 4, 7, 10, 11, 15, 16, 17, 18, 91, 92, 94}));
    EXPECT_TRUE(inVideo.arrays.empty());

    Uri const multiviewer("/production/monitoring/multiviewer");
    Selected const outside = Select(builder, &multiviewer, false);
    std::set<int> expected = Rows(1, 96);
    for (int r : Rows(28, 42))
        expected.erase(r);
    for (int r : Rows(61, 66))
        expected.erase(r);
    EXPECT_EQ(outside.rules, expected);
    EXPECT_EQ(outside.arrays, Rows(2, 26));  // the root-scoped rule goes with any segment

    Uri const channels("/production/channels");
    Selected const inChannels = Select(builder, &channels, true);
    EXPECT_EQ(inChannels.rules, (std::set<int>{24, 25, 74, 75, 76, 95, 96}));
    EXPECT_EQ(inChannels.arrays, (std::set<int>{4, 5, 6, 7, 8, 13, 14, 15, 16, 17}));
    // The two selections are not complements: the SPYV camera count
    // (scoped below the channels) is in both.
    Selected const outsideChannels = Select(builder, &channels, false);
    EXPECT_EQ(outsideChannels.rules.count(25), 1u);
    EXPECT_EQ(outsideChannels.rules.count(74), 0u);
    EXPECT_EQ(outsideChannels.rules.count(1), 1u);

    Uri const root("/");
    EXPECT_EQ(Select(builder, &root, true).arrays.count(1), 1u);
}

TEST(ParameterRegistry, ValidatorsRunTheRules)
{
    ParameterValidatorBuilder const builder;
    std::unique_ptr<ParameterValidator> const all(builder.CreateParameterValidator());
    CConfigControl s;
    Apply(s, {{CFG_PARAM_NB_PLAYER, 4}, {CFG_PARAM_VIDEO_MODE, 2}, {CFG_PARAM_VIDEO_3D_ENABLED, 1}});
    // The array rule is called with the position in its run: player 4.
    auto result = all->Validate(s, CFG_PARAM_MIX_ON_ONE_CHANNEL_4, 1);
    EXPECT_EQ(result.GetCode(), 15209);
    EXPECT_EQ(result.GetParameters().identifiers, std::vector<CONFIGPARAM>{CFG_PARAM_MIX_ON_ONE_CHANNEL_4});
    Apply(s, {{CFG_PARAM_NB_PLAYER, 3}});
    EXPECT_EQ(all->Validate(s, CFG_PARAM_MIX_ON_ONE_CHANNEL_4, 1).GetCode(), 0);
    EXPECT_EQ(all->Validate(s, CFG_PARAM_MIX_ON_ONE_CHANNEL_3, 1).GetCode(), 15209);

    // Two rules on one parameter: the first non-zero code wins.
    Apply(s, {{CFG_PARAM_VIDEO_3G_DUAL_MODE, 0}});
    EXPECT_EQ(all->Validate(s, CFG_PARAM_GENLOCK_INPUT, 2).GetCode(), 12584);
    EXPECT_EQ(all->Validate(s, CFG_PARAM_GENLOCK_INPUT, 5).GetCode(), 15306);
    EXPECT_EQ(all->Validate(s, CFG_PARAM_CONFIG_NAME, 0xFFFFFFFFu).GetCode(), 0);

    // Controller then UHD rule on every player controller.
    Apply(s, {{CFG_PARAM_VIDEO_MODE, 4}, {CFG_PARAM_NB_PLAYER, 0}});
    EXPECT_EQ(all->Validate(s, CFG_PARAM_PLAY_CTRL_2, 12).GetCode(), 15213);

    Uri const video("/production/video");
    std::unique_ptr<ParameterValidator> const inVideo(builder.CreateParameterValidatorInScope(video));
    EXPECT_EQ(inVideo->Validate(s, CFG_PARAM_MIX_ON_ONE_CHANNEL_4, 1).GetCode(), 0);
    EXPECT_EQ(inVideo->Validate(s, CFG_PARAM_COLOR_GAMUT, 2).GetCode(), 15307);
    EXPECT_EQ(inVideo->Validate(s, CFG_PARAM_GENLOCK_INPUT, 2).GetCode(), 0);  // row 5 also scoped to /hardware
}

TEST(ParameterRegistry, StoreUsesTheRegistry)
{
    // A controller that fails its own rule leaves its port unjudged.
    {
        CConfigControl t;
        Apply(t, {{CFG_PARAM_BASE_CONFIG, 4}, {CFG_PARAM_NB_PLAYER, 1}, {CFG_PARAM_RS422_RESOURCE_1, 6}});
        for (unsigned k = 1; k < 6; ++k)
            Apply(t, {{At(CFG_PARAM_RS422_RESOURCE_1, k), 0}});
        Apply(t, {{CFG_PARAM_PLAY_CTRL_1, 2}});
        using Qrv::Tavrolix::Configuration::Validators::ChannelsControllersValidator;
        EXPECT_EQ(ChannelsControllersValidator::ValidatePlayerControllerPortNumber(t, 0, 1), 15107);
        Apply(t, {{CFG_PARAM_PLAY_CTRL_1, 4}});  // no port carries its resource
        EXPECT_EQ(ChannelsControllersValidator::ValidatePlayerControllerPortNumber(t, 0, 1), 0);
    }

    CConfigControl s;
    Apply(s, {{CFG_PARAM_VIDEO_MODE, 2}});
    auto const refused = s.ValidateParameterValue(CFG_PARAM_COLOR_GAMUT, 2);
    EXPECT_EQ(refused.GetCode(), 15307);
    EXPECT_EQ(refused.GetParameters()[0], CFG_PARAM_COLOR_GAMUT);
    EXPECT_EQ(s.GetParamValueAvailability(CFG_PARAM_COLOR_GAMUT, 2), 15307);
    EXPECT_EQ(s.GetParamValueAvailability(CFG_PARAM_COLOR_GAMUT, 1), 0);
}

// The default configuration as the store resets it. Its audio track count
// reads 0, below the parameter's minimum; and four defaults fail their own
// rules in the default Pyv base configuration with an HD video mode: loop
// recording and record autostart off, recorder 1 without a controller, and
// the 4:3 aspect ratio.
TEST(ParameterRegistry, DefaultConfiguration)
{
    CConfigControl const s;
    auto const result = s.ValidateParameterValues();
    EXPECT_EQ(result.GetCode(), 12546);
    EXPECT_EQ(result.GetParameters().identifiers, std::vector<CONFIGPARAM>{CFG_PARAM_AUDIO_MONO_COUNT});

    std::vector<std::pair<CONFIGPARAM, int>> refused;
    for (std::uint32_t id = 0; id <= CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI; ++id) {
        auto const code = s.ValidateParameterValue(static_cast<CONFIGPARAM>(id)).GetCode();
        if (code > 12546)
            refused.emplace_back(static_cast<CONFIGPARAM>(id), code);
    }
    EXPECT_EQ(refused, (std::vector<std::pair<CONFIGPARAM, int>>{{CFG_PARAM_GLOBAL_LOOP_REC, 15148},
                                                                  {CFG_PARAM_REC_AUTOSTART, 15149},
                                                                  {CFG_PARAM_REC_CTRL_1, 13067},
                                                                  {CFG_PARAM_VIDEO_ASPECT_RATIO, 15216}}));
}

} // namespace

}  // namespace RegistryTestsCases
}  // namespace
