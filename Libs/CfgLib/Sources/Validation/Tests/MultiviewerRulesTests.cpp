// Multiviewer rules on real stores.

#include <gtest/gtest.h>

#include "Validation/MultiviewerConfigurationValidator.h"
#include "Validation/Tests/ValidationTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MultiviewerRulesTestsCases {

using namespace Qrv::Tavrolix::Configuration::Validators;
using namespace ValidationTestSupport;
using V = MultiviewerConfigurationValidator;
using MB = Qrv::Tavrolix::Hardware::MultiviewerBoard;

namespace {

// A store on a server with the given multiviewer board and codec generation.
struct Server
{
    // Order matters: hardware first, then codec generation, then the case's settings, so a setting
    // given by a case has the last word.
    Server(MB::MultiviewerType type, std::uint32_t codecType, Settings settings = {}, bool vp4z = false)
    {
        // A GV3 module is installed whatever codecType says; the SetCodecType call that follows
        // chooses the generation the rules see.
        s.SetHardware(Hardware(std::make_shared<Qrv::Tavrolix::Hardware::GV3>(), type, vp4z));
        StoreTestSupport::SetCodecType(s, codecType);
        Apply(s, settings);
    }
    // Left public because tests keep changing the store between checks, as with the chassis in
    // GridCells.
    CConfigControl s;
};

// The verdict on a layout depends on board, codec generation and video mode together. Layout 5 on
// a Gv3 quad split passes in mode 4 but not in mode 3, where a VP4 accepts it.
TEST(MultiviewerRules, Layout)
{
    struct Case
    {
        const char* name;
        MB::MultiviewerType type;
        std::uint32_t codec;
        unsigned mode, layout;
        // 15208 and 15295 are the refusals of layout 3 in UHD and in SHV, 15217 that of the other
        // refused rows. Without a multiviewer even layout 19 gives 0.
        int expected;
    };
    for (const Case& c : std::vector<Case>{
             {"no multiviewer, layout 6", MB::NONE, 1, 2, 6, 0},
             {"no multiviewer, layout 19", MB::NONE, 1, 2, 19, 0},
             {"quad split, layout 6", MB::ZOLT_QUAD_SPLIT, 1, 2, 6, 15217},
             {"quad split Gv3, layout 5 in UHD", MB::ZOLT_QUAD_SPLIT, 1, 4, 5, 0},
             {"quad split Gv3, layout 5 in 1080p", MB::ZOLT_QUAD_SPLIT, 1, 3, 5, 15217},
             {"VP4 Gv3, layout 5 in 1080p", MB::ZOLT_VP4, 1, 3, 5, 0},
             {"VP4 Gv3, layout 3 in UHD", MB::ZOLT_VP4, 1, 4, 3, 15208},
             {"VP4 Gv4, layout 3 in SHV", MB::ZOLT_VP4, 2, 5, 3, 15295},
             {"VP4 Gv4, layout 5 in SHV", MB::ZOLT_VP4, 2, 5, 5, 0},
             {"VP4 Gv4, layout 8 in 1080i", MB::ZOLT_VP4, 2, 2, 8, 15217},
             {"VP4 Gv4, layout 2 in 1080i", MB::ZOLT_VP4, 2, 2, 2, 0},
         }) {
        // The layout under test is passed as an argument and not put in the store, so only the
        // mode comes from the settings.
        Server server(c.type, c.codec, {{CFG_PARAM_VIDEO_MODE, c.mode}});
        EXPECT_EQ(V::ValidateLayout(server.s, c.layout), c.expected) << c.name;
    }
}

TEST(MultiviewerRules, GridCells)
{
    Server server(MB::ZOLT_VP4, 2, {{CFG_PARAM_NB_RECORDER, 8}, {CFG_PARAM_NB_PLAYER, 2}, {CFG_PARAM_CHASSIS_TYPE, 7}});
    // The cell values below are stated for exactly one external input; the test stops here if the
    // store counts differently.
    ASSERT_EQ(server.s.GetMultiviewerExternalInputCount(), 1u);
    struct Case
    {
        unsigned value;
        int expected;
    };
    // With 8 recorders and 2 players, the last of each kind is refused (15 and 8) while the one
    // before it passes (14 and 7).
    for (const Case& c : std::vector<Case>{{15, 15145},  // recorder 8 of 8
                                           {14, 0},      // recorder 7
                                           {12, 0},      // neither recorder nor player
                                           {7, 0},       // player 1
                                           {8, 15145},   // player 2 of 2
                                           {19, 0},
                                           {20, 15145}})
        EXPECT_EQ(V::ValidateGridCell(server.s, c.value), c.expected) << c.value;
    // Only the chassis changes, from 7 to 8, and value 20 goes from refused to accepted.
    Apply(server.s, {{CFG_PARAM_CHASSIS_TYPE, 8}});
    EXPECT_EQ(V::ValidateGridCell(server.s, 20), 0);
}

TEST(MultiviewerRules, AudioMonitoring)
{
    // Both calls use values that would matter on a VP4: 20 is refused there, and so is a non-zero
    // track choice with a mono count of 7. Without a board they give 0.
    Server none(MB::NONE, 1, {{CFG_PARAM_NB_RECORDER, 0}, {CFG_PARAM_AUDIO_MONO_COUNT, 7}});
    EXPECT_EQ(V::ValidateAudioMonitoring(none.s, 20), 0);
    EXPECT_EQ(V::ValidateAudioMonitoringLeftRightTracks(none.s, 5), 0);

    Server vp4(MB::ZOLT_VP4, 1, {{CFG_PARAM_NB_RECORDER, 2}, {CFG_PARAM_NB_PLAYER, 1}});
    // Values lie on both sides of the limits for 2 recorders and 1 player: 1 passes and 2 does
    // not, 6 passes and 7 does not.
    for (auto [value, expected] : std::vector<std::pair<unsigned, int>>{{19, 15242}, {20, 15242}, {1, 0}, {2, 15242}, {6, 0}, {7, 15242}})
        EXPECT_EQ(V::ValidateAudioMonitoring(vp4.s, value), expected) << value;

    struct Case
    {
        unsigned monoCount, value;
        int expected;
    };
    // The mono count is not a plain upper bound for the value: 7 passes with a count of 4, yet 1
    // is refused with a count of 7, where 0 passes. Value 3 passes with a count of 3 but not with
    // 2.
    for (const Case& c : std::vector<Case>{{3, 3, 0}, {2, 3, 15146}, {2, 1, 0}, {4, 7, 0}, {6, 8, 15146}, {7, 0, 0}, {7, 1, 15146}}) {
        // Rows share one store, and each overwrites the mono count left by the row before.
        Apply(vp4.s, {{CFG_PARAM_AUDIO_MONO_COUNT, c.monoCount}});
        EXPECT_EQ(V::ValidateAudioMonitoringLeftRightTracks(vp4.s, c.value), c.expected) << c.monoCount << " " << c.value;
    }
}

TEST(MultiviewerRules, OutputsAndSecondScreen)
{
    Server quad(MB::ZOLT_QUAD_SPLIT, 1);
    Server vp4(MB::ZOLT_VP4, 1);
    Server none(MB::NONE, 1);
    // The two boards differ on format 0, which the quad split refuses and the VP4 accepts. Without
    // a board, format 1 passes although the VP4 refuses it.
    EXPECT_EQ(V::ValidateHDOutputFormat(quad.s, 0), 15278);
    EXPECT_EQ(V::ValidateHDOutputFormat(quad.s, 2), 0);
    EXPECT_EQ(V::ValidateHDOutputFormat(vp4.s, 1), 15278);
    EXPECT_EQ(V::ValidateHDOutputFormat(vp4.s, 0), 0);
    EXPECT_EQ(V::ValidateHDOutputFormat(none.s, 1), 0);
    EXPECT_EQ(V::ValidateDB15Output(none.s, 1), 0);
    EXPECT_EQ(V::ValidateDB15Output(vp4.s, 0), 0);
    // The expected code is taken from the store's own answer on availability: output 1 is refused
    // only where the parameter applies, and otherwise the rule gives 0.
    EXPECT_EQ(V::ValidateDB15Output(vp4.s, 1), vp4.s.IsParamAvailable(CFG_PARAM_QS_DB15OUTPUT) ? 15241 : 0);

    Apply(vp4.s, {{CFG_PARAM_QS_GRIDLAYOUT, 4}, {CFG_PARAM_QS2_GRIDLAYOUT, 3}});
    auto const result = V::ValidateCellCount(vp4.s);
    // Layouts 4 and 3 together are fine only in VP4 mode, so the expectation follows what the
    // store reports for this server.
    EXPECT_EQ(result.GetCode(), vp4.s.IsMultiviewerVp4Mode() ? 0 : 15240);
    Apply(quad.s, {{CFG_PARAM_QS_GRIDLAYOUT, 4}, {CFG_PARAM_QS2_GRIDLAYOUT, 2}});
    auto const refused = V::ValidateCellCount(quad.s);
    EXPECT_EQ(refused.GetCode(), 15240);
    // The second screen's layout alone is blamed, although the refusal depends on the pair;
    // lowering it from 2 to 1 below is enough to pass.
    EXPECT_EQ(refused.GetParameters().identifiers, std::vector<CONFIGPARAM>{CFG_PARAM_QS2_GRIDLAYOUT});
    Apply(quad.s, {{CFG_PARAM_QS2_GRIDLAYOUT, 1}});
    EXPECT_EQ(V::ValidateCellCount(quad.s).GetCode(), 0);
}

// The per-screen rules answer 0 without looking at the value when their
// parameter does not apply.
TEST(MultiviewerRules, ScreenGates)
{
    Server none(MB::NONE, 1, {{CFG_PARAM_NB_RECORDER, 0}});
    Server vp4(MB::ZOLT_VP4, 2, {{CFG_PARAM_NB_RECORDER, 0}, {CFG_PARAM_QS_GRIDLAYOUT, 2}});
    using Array = V::RuleCode (*)(const CConfigControl&, unsigned, unsigned);
    // Pairs a rule with the first identifier of its screen's grid values; the others are reached
    // by adding the cell index.
    struct Screen
    {
        Array cell;
        CONFIGPARAM first;
    };
    for (const Screen& screen : {Screen{&V::ValidateGridCellForMultiviewer1, CFG_PARAM_QS_GRIDVALUE_1},
                                 Screen{&V::ValidateGridCellForMultiviewer2, CFG_PARAM_QS2_GRIDVALUE_1},
                                 Screen{&V::ValidateGridCellForMultiviewer3, CFG_PARAM_QS3_GRIDVALUE_1},
                                 Screen{&V::ValidateGridCellForMultiviewer4, CFG_PARAM_QS4_GRIDVALUE_1}}) {
        // Indexes 0 to 17 cover 18 consecutive identifiers per screen, so the grid value
        // parameters have to stay contiguous for V::Add to reach the right one.
        for (unsigned cell = 0; cell < 18; ++cell) {
            // Value 0 is one the rule refuses once it looks at it, so a result of 0 can only mean
            // that the parameter does not apply.
            EXPECT_EQ(screen.cell(none.s, cell, 0), none.s.IsMultiviewerParameterAvailable(V::Add(screen.first, cell)) ? 15145 : 0);
            EXPECT_EQ(screen.cell(vp4.s, cell, 0), vp4.s.IsMultiviewerParameterAvailable(V::Add(screen.first, cell)) ? 15145 : 0);
        }
    }
    // Layout 19 and, below, monitoring value 19 are chosen for the same reason: they are refused
    // if examined, so a 0 shows that the gate was closed.
    EXPECT_EQ(V::ValidateLayout2(vp4.s, 19), vp4.s.IsMultiviewerParameterAvailable(CFG_PARAM_QS2_GRIDLAYOUT) ? 15217 : 0);
    EXPECT_EQ(V::ValidateAudioMonitoring1(vp4.s, 19),
              vp4.s.IsMultiviewerParameterAvailable(CFG_PARAM_QS_AUDIOMONITORINGVALUE) ? 15242 : 0);
    EXPECT_EQ(V::ValidateLayoutForMultiviewer2(vp4.s, 3), 0);
}

} // namespace

}  // namespace MultiviewerRulesTestsCases
}  // namespace
