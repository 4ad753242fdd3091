// Super-slow-motion recorder rules on real stores.

#include <gtest/gtest.h>

#include "Validation/SPYVConfigurationValidator.h"
#include "Validation/Tests/ValidationTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SpyvRulesTestsCases {

using namespace Qrv::Tavrolix::Configuration::Validators;
using namespace ValidationTestSupport;
using V = SPYVConfigurationValidator;

namespace {

// Sets five fields and leaves the rest as the struct initialises them. The last argument is the
// second recorder's camera count, so Cfg(0, 4, false, 0, 2) has no first recorder camera and two
// on the second.
V::SPYVConfiguration Cfg(std::uint32_t cameras, std::uint32_t speed, bool on3G = false, std::uint32_t parity = 0,
                         std::uint32_t second = 0)
{
    V::SPYVConfiguration c;
    c.cameraCount = cameras;
    c.speed = speed;
    c.on3GSDI = on3G;
    c.parity = parity;
    c.secondCameraCount = second;
    return c;
}

TEST(SpyvRules, ChassisConstraints)
{
    // Mode and chassis are passed as arguments, so the rows can share one store that none of them
    // writes to.
    CConfigControl s;
    struct Case
    {
        const char* name;
        V::SPYVConfiguration cfg;
        unsigned mode, chassis;
        int expected;
    };
    // The limits depend on mode and chassis together. Two cameras at speed 1 are refused on
    // chassis 5 in mode 2 but pass on 18, and in mode 0 chassis 8 takes three. Parity can decide
    // alone: Cfg(2, 3) on chassis 3 is refused with parity 0 and accepted with 1. Without a first
    // camera the row passes, whatever the second count.
    for (const Case& c : std::vector<Case>{
             {"no first camera", Cfg(0, 4, false, 0, 2), 2, 3, 0},
             {"SD Wznano 1 at 1", Cfg(1, 1), 0, 5, 0},
             {"SD Wznano 2 at 1", Cfg(2, 1), 0, 5, 12856},
             {"SD 6U anything", Cfg(3, 1), 0, 8, 0},
             {"SD 3 at 1 parity 1", Cfg(3, 1, false, 1), 0, 3, 12856},
             {"SD 2 at 3 parity 0", Cfg(2, 3, false, 0), 0, 3, 12856},
             {"SD 2 at 3 parity 1", Cfg(2, 3, false, 1), 0, 3, 0},
             {"SD 4U at 5", Cfg(1, 5), 0, 7, 12856},
             {"HD 3G on a 5U", Cfg(1, 0, true), 2, 3, 12856},
             {"HD 3G on a 4U", Cfg(1, 0, true), 2, 7, 0},
             {"HD Wznano 1 at 2", Cfg(1, 2), 2, 5, 0},
             {"HD Wznano 2 at 1", Cfg(2, 1), 2, 5, 12856},
             {"HD Wz-GO 1 at 1 on 3G", Cfg(1, 1, true), 2, 18, 12856},
             {"HD Wz-GO 2 at 1", Cfg(2, 1), 2, 18, 0},
             {"HD Wz-4K anything", Cfg(4, 0), 2, 14, 0},
             {"HD 3 at 1 off 3G", Cfg(3, 1), 2, 3, 12856},
             {"HD 4 at 0", Cfg(4, 0), 2, 3, 12856},
             {"HD at 8x", Cfg(1, 4), 2, 9, 12856},
             {"HD 4U at 5", Cfg(1, 5), 2, 7, 12856},
             {"HD 1 at 2", Cfg(1, 2), 2, 9, 12856},
             {"HD 1 at 1", Cfg(1, 1), 2, 9, 0},
         })
        EXPECT_EQ(V::ValidateChassisConstraints(s, c.cfg, c.mode, c.chassis), c.expected) << c.name;
}

TEST(SpyvRules, ResolutionConstraints)
{
    // Unlike the chassis rows, these need codec type and chassis in the store; only the mode is
    // passed as an argument.
    struct Case
    {
        const char* name;
        std::uint32_t codecType;
        unsigned chassis;
        V::SPYVConfiguration cfg;
        unsigned mode;
        int expected;
    };
    // Neighbouring rows change one condition at a time. In mode 4, two cameras at speed 0 pass on
    // chassis 16 and fail on 7, and one camera at speed 2 passes on chassis 7 with codec type 2
    // but fails with 1. In mode 3, codec type 1 allows three cameras at speed 0 but not at 1.
    for (const Case& c : std::vector<Case>{
             {"1080p Gv3 3 at 0", 1, 8, Cfg(3, 0), 3, 0},
             {"1080p Gv3 3 at 1", 1, 8, Cfg(3, 1), 3, 15170},
             {"1080p Gv3 1 at 4 on 3G", 1, 8, Cfg(1, 4, true), 3, 15170},
             {"1080p Gv4 anything", 2, 8, Cfg(3, 6), 3, 0},
             {"UHD Gv4 Wz-Zub 2 at 0", 2, 16, Cfg(2, 0), 4, 0},
             {"UHD Gv4 4U 2 at 0", 2, 7, Cfg(2, 0), 4, 15190},
             {"UHD Gv4 4U 1 at 2", 2, 7, Cfg(1, 2), 4, 0},
             {"UHD Gv3 1 at 2", 1, 7, Cfg(1, 2), 4, 15190},
             {"UHD no first camera", 1, 7, Cfg(0, 6, false, 0, 2), 4, 0},
         }) {
        // A new store per row, so that no codec type or chassis carries over from the row before.
        CConfigControl s;
        StoreTestSupport::SetCodecType(s, c.codecType);
        Apply(s, {{CFG_PARAM_CHASSIS_TYPE, c.chassis}});
        EXPECT_EQ(V::ValidateResolutionConstraints(s, c.cfg, c.mode), c.expected) << c.name;
    }
}

TEST(SpyvRules, CountsTwinRecAndDualMode)
{
    CConfigControl s;
    Apply(s, {{CFG_PARAM_NB_RECORDER, 2}, {CFG_PARAM_VIDEO_TWINREC_ENABLED, 1}, {CFG_PARAM_VIDEO_3G_DUAL_MODE, 1}});
    // Cameras of both recorders are added up against the recorder count: 2 + 1 exceeds 2 and is
    // refused, 1 + 1 fills it exactly and passes.
    EXPECT_EQ(V::ValidateInputCount(s, Cfg(2, 0, false, 0, 1)), 15162);
    EXPECT_EQ(V::ValidateInputCount(s, Cfg(1, 0, false, 0, 1)), 0);
    // Only the first recorder's cameras conflict with TwinRec; a camera on the second alone
    // passes.
    EXPECT_EQ(V::ValidateNoSPYVWithTwinRec(s, Cfg(1, 0)), 15234);
    EXPECT_EQ(V::ValidateNoSPYVWithTwinRec(s, Cfg(0, 0, false, 0, 1)), 0);
    // The refusal needs 3G SDI in use and a mode other than 0, on top of the dual mode set above;
    // the next two lines drop one condition each.
    EXPECT_EQ(V::ValidateNoSPYVOn3GSDIIf3GDualEnabled(s, Cfg(1, 0, true), 2), 15165);
    EXPECT_EQ(V::ValidateNoSPYVOn3GSDIIf3GDualEnabled(s, Cfg(1, 0, true), 0), 0);
    EXPECT_EQ(V::ValidateNoSPYVOn3GSDIIf3GDualEnabled(s, Cfg(1, 0, false), 2), 0);
}

TEST(SpyvRules, Existence)
{
    CConfigControl s;
    EXPECT_EQ(V::ValidateSPYVConfigurationExistence(s, Cfg(0, 0), 2), 0);
    // No table entry has 99 cameras, so the lookup fails with 15109, while a count of 0 needs no
    // entry.
    EXPECT_EQ(V::ValidateSPYVConfigurationExistence(s, Cfg(99, 0), 2), 15109);
    // The second recorder is looked up even without a first one.
    EXPECT_EQ(V::ValidateSPYVConfigurationExistence(s, Cfg(0, 0, false, 0, 99), 2), 15109);
    // Every table entry exists (a valid 1-camera HD configuration).
    EXPECT_EQ(V::ValidateSPYVConfigurationExistence(s, Cfg(1, 0), 2), 0);
}

TEST(SpyvRules, ParameterRules)
{
    // The dual mode is checked before the resolution: with mode 3 and dual mode 7 the answer is
    // 15281, not 12546. The other rows with a camera and value 1 therefore set dual mode 0, to
    // reach the later checks. In mode 2 the chassis decides: 5 gives 15109 and 8 passes.
    RunTable(&V::Validate3GSDI,
             {{"off", {{CFG_PARAM_SPYV_REC_CAMERA_COUNT, 1}}, 0, 0},
              {"no first camera", {{CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0}, {CFG_PARAM_VIDEO_MODE, 3}}, 1, 0},
              {"1080p", {{CFG_PARAM_SPYV_REC_CAMERA_COUNT, 1}, {CFG_PARAM_VIDEO_MODE, 3}, {CFG_PARAM_VIDEO_3G_DUAL_MODE, 0}}, 1, 12546},
              {"1080i on Wznano",
               {{CFG_PARAM_SPYV_REC_CAMERA_COUNT, 1}, {CFG_PARAM_VIDEO_MODE, 2}, {CFG_PARAM_CHASSIS_TYPE, 5}, {CFG_PARAM_VIDEO_3G_DUAL_MODE, 0}},
               1,
               15109},
              {"IP interface first",
               {{CFG_PARAM_SPYV_REC_CAMERA_COUNT, 1}, {CFG_PARAM_VIDEO_MODE, 3}, {CFG_PARAM_VIDEO_3G_DUAL_MODE, 7}},
               1,
               15281},
              {"1080i on 6U",
               {{CFG_PARAM_SPYV_REC_CAMERA_COUNT, 1}, {CFG_PARAM_VIDEO_MODE, 2}, {CFG_PARAM_CHASSIS_TYPE, 8}, {CFG_PARAM_VIDEO_3G_DUAL_MODE, 0}},
               1,
               0}});
    // Only a count above 0 can conflict with long-GOP playout, so the last row passes with the
    // same codec flags that refuse a count of 2.
    RunTable(&V::ValidateCameraCount,
             {{"long-GOP playout",
               {{CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 0}, {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 1}},
               2,
               15181},
              {"intra playout", {{CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1}}, 2, 0},
              {"none", {{CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 0}, {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 1}}, 0, 0}});
}

TEST(SpyvRules, WholeConfigurationNamesEverySpyvParameter)
{
    CConfigControl s;
    // One camera on each recorder makes two, against a single recorder. TwinRec is off because a
    // first camera would conflict with it too.
    Apply(s, {{CFG_PARAM_NB_RECORDER, 1},
              {CFG_PARAM_SPYV_REC_CAMERA_COUNT, 1},
              {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 1},
              {CFG_PARAM_VIDEO_TWINREC_ENABLED, 0}});
    auto const result = V::ValidateInputCount(s);
    EXPECT_EQ(result.GetCode(), 15162);
    EXPECT_EQ(result.GetParameters(), V::GetParameters(s));
    // The blamed parameters have a fixed order, first recorder before second, and those the store
    // doesn't offer are left out. The expected list is filtered in the same way, so the comparison
    // holds whichever of them are available.
    std::vector<CONFIGPARAM> const order{CFG_PARAM_SPYV_REC_CAMERA_COUNT, CFG_PARAM_SPYV_REC_SPEED,
                                         CFG_PARAM_SPYV_REC_ON_3G_SDI,    CFG_PARAM_SPYV_REC_PARITY,
                                         CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, CFG_PARAM_SECOND_SPYV_REC_SPEED,
                                         CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI};
    std::vector<CONFIGPARAM> expected;
    for (CONFIGPARAM id : order)
        if (s.IsParamAvailable(id))
            expected.push_back(id);
    EXPECT_EQ(result.GetParameters().identifiers, expected);
    // The combined check reports the same code as the single rule that fails.
    EXPECT_EQ(V::Validate(s).GetCode(), 15162);
    // With both camera counts at 0 the result has to be empty as well as 0: a pass blames no
    // parameter.
    Apply(s, {{CFG_PARAM_NB_RECORDER, 4}, {CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0}, {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 0}});
    auto const pass = V::Validate(s);
    EXPECT_EQ(pass.GetCode(), 0);
    EXPECT_TRUE(pass.GetParameters().Empty());
    // The store still has both camera counts at 0 and has just passed, so the refusal can only
    // come from the values given as arguments.
    EXPECT_EQ(V::Validate(s, 0, 0, 0, 0, 9, 0, 0), 15109);  // candidate not yet written
}

} // namespace

}  // namespace SpyvRulesTestsCases
}  // namespace
