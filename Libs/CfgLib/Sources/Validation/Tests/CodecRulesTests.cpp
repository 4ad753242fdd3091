// Codec rules on real stores.

#include <gtest/gtest.h>

#include "Dependencies/Features.h"
#include "ParameterStore/BitrateCapabilities.h"
#include "Validation/Tests/ValidationTestSupport.h"
#include "Validation/VideoConfigurationValidator.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CodecRulesTestsCases {

using namespace Qrv::Tavrolix::Configuration::Validators;
using namespace ValidationTestSupport;
using V = VideoConfigurationValidator;

namespace {

// Builds a store setup with the first chip codec active in the given video mode. The extra entries
// are combined after these two, so they can add parameters, as the bit-rate cases do with a stored
// codec choice.
Settings Intra(unsigned mode, Settings more = {})
{
    return With({{CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1}, {CFG_PARAM_VIDEO_MODE, mode}}, more);
}

// The codec under test is the number handed to the rule, not a stored setting; the store only
// supplies the surroundings that decide whether that number is acceptable: codec activity, video
// mode and codec generation.
TEST(CodecRules, IntraCodecChoice)
{
    // Each row reads name, settings, codec number, expected code, codec type; type 1 goes with the
    // Gv3 names and type 2 with Gv4. The same codec can flip with the type: codec 7 in mode 4
    // gives 0 with type 1 and 12867 with type 2, and codec 19 in mode 5 gives 0 with type 1 and
    // 12885 with type 2. An inactive codec is not judged at all, so 13 passes there although it is
    // refused with 15226 once the chip is active.
    RunTable(&V::ValidateIntraCodec,
             {
                 {"intra inactive", With(Intra(2), {{CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 0}}), 13, 0, 2},
                 {"codec 13 in 1080i", Intra(2), 13, 15226, 2},
                 {"codec 13 in 1080p", Intra(3), 13, 15226, 1},
                 {"codec 7 in UHD on Gv3", Intra(4), 7, 0, 1},
                 {"codec 7 in UHD on Gv4", Intra(4), 7, 12867, 2},
                 {"codec 18 in UHD on Gv4", Intra(4), 18, 0, 2},
                 {"codec 25 in UHD on Gv4", Intra(4), 25, 0, 2},
                 {"codec 21 in 1080i on Gv4", Intra(2), 21, 0, 2},
                 {"codec 21 in 1080i on Gv3", Intra(2), 21, 15267, 1},
                 {"codec 14 in 1080i on Gv4", Intra(2), 14, 15267, 2},
                 {"codec 14 in 1080i on Gv3", Intra(2), 14, 0, 1},
                 {"codec 19 in 720p", Intra(1), 19, 15267, 1},
                 {"codec 5 in 1080p", Intra(3), 5, 12855, 1},
                 {"codec 26 in 1080p", Intra(3), 26, 12855, 2},
                 {"codec 9 in 1080p on Gv4", Intra(3), 9, 0, 2},
                 {"codec 18 in SHV on Gv4", Intra(5), 18, 0, 2},
                 {"codec 19 in SHV on Gv4", Intra(5), 19, 12885, 2},
                 {"codec 19 in SHV on Gv3", Intra(5), 19, 0, 1},
                 {"mode above 5", Intra(7), 9, 0, 1},
                 {"SD with HD codec", Intra(0), 9, 12824, 1},
                 {"HD with SD codec 2", Intra(2), 2, 12825, 1},
                 {"SD codec 0", Intra(0), 0, 12826, 1},
                 {"SD codec 2", Intra(0), 2, 0, 1},
             });
}

// Shows that the feature switch is a separate gate from the codec generation: codec 21 in mode 2
// with type 2 is accepted in the table above, and is refused here only because the feature is off.
TEST(CodecRules, NewCodecsSwitchedOff)
{
    // The third flag is the one turned off; the other five stay on so that no other feature can
    // explain the refusal.
    CConfigControl s(Qrv::Tavrolix::Hardware::ServerHardware(), Qrv::Tavrolix::Configuration::Features(true, true, false, true, true, true));
    // Type 2 is needed here. With type 1 codec 21 is already refused with 15267, which would hide
    // the effect of the switch.
    StoreTestSupport::SetCodecType(s, 2);
    Apply(s, Intra(2));
    // The switch has its own code, 12840, distinct from the 15267 given for a codec that does not
    // fit the generation.
    EXPECT_EQ(V::ValidateIntraCodec(s, 21), 12840);
    EXPECT_FALSE(V::CheckCodecsFeature(s));
    // The helper answers true for an accepted codec, not with a result code. The switch closes
    // only part of its list: 22 is refused while 16 still passes.
    EXPECT_FALSE(V::ValidateIntraCodec_WithGv4_And_HDOr1080p(s, 22));
    EXPECT_TRUE(V::ValidateIntraCodec_WithGv4_And_HDOr1080p(s, 16));
}

// For the three activity rules the value column is the new state of the codec, 0 for off and 1 for
// on. Switching off can be refused too: the intra codec may be off in mode 2 but not in mode 4,
// where 15200 comes back.
TEST(CodecRules, CodecActivity)
{
    RunTable(&V::ValidateIntraCodecEnabled,
             {{"off in UHD", {{CFG_PARAM_VIDEO_MODE, 4}}, 0, 15200}, {"off in 1080i", {{CFG_PARAM_VIDEO_MODE, 2}}, 0, 0}});
    // Switching off passes even in mode 4, where switching on is refused. The code also tells the
    // reason apart: 15199 for mode 4, 15182 for mode 3 and 12865 where the mode would do but the
    // hardware does not.
    RunTable(&V::ValidateLongGopCodecEnabled,
             {{"off", {{CFG_PARAM_VIDEO_MODE, 4}}, 0, 0},
              {"UHD", {{CFG_PARAM_VIDEO_MODE, 4}}, 1, 15199},
              {"1080p", {{CFG_PARAM_VIDEO_MODE, 3}}, 1, 15182},
              {"1080i on Gv4", {{CFG_PARAM_VIDEO_MODE, 2}}, 1, 12865, 2},
              {"1080i on a Brzx Gv3", {{CFG_PARAM_VIDEO_MODE, 2}, {CFG_PARAM_KJX_REVISION, 0}}, 1, 12865, 1}});
    // Here the board revision matters as well as the codec type. In mode 2 with type 1, revision 0
    // is refused with 12866 and revision 1 passes; in mode 4, type 2 with revision 3 passes while
    // type 1 gets 15199.
    RunTable(&V::ValidateLoResCodecEnabled,
             {{"off", {{CFG_PARAM_VIDEO_MODE, 5}}, 0, 0},
              {"UHD on Gv3", {{CFG_PARAM_VIDEO_MODE, 4}}, 1, 15199, 1},
              {"UHD on Gv4", {{CFG_PARAM_VIDEO_MODE, 4}, {CFG_PARAM_KJX_REVISION, 3}}, 1, 0, 2},
              {"SHV", {{CFG_PARAM_VIDEO_MODE, 5}}, 1, 15294, 2},
              {"no codec generation", {{CFG_PARAM_VIDEO_MODE, 2}}, 1, 12866, 7},
              {"Brzx", {{CFG_PARAM_VIDEO_MODE, 2}, {CFG_PARAM_KJX_REVISION, 0}}, 1, 12866, 1},
              {"Kj3 Gv3", {{CFG_PARAM_VIDEO_MODE, 2}, {CFG_PARAM_KJX_REVISION, 1}}, 1, 0, 1}});
    // The last column is left out, so these rows keep the table's default codec type and vary only
    // the revision: choice 1 passes with revision 3 but not with revision 1, where choice 0 is
    // still accepted.
    RunTable(&V::ValidateLoResCodec, {{"1 on Kj4", {{CFG_PARAM_KJX_REVISION, 3}}, 1, 0},
                                      {"1 on Kj3", {{CFG_PARAM_KJX_REVISION, 1}}, 1, 12866},
                                      {"0 on Kj3", {{CFG_PARAM_KJX_REVISION, 1}}, 0, 0}});
}

// The bit rate under test is the argument, while the codec it is judged against is read from the
// store, so each case has to set the codec choice first.
TEST(CodecRules, Bitrates)
{
    // For codec 2 in mode 0 the limit lies from 40 up to, but not including, 45.
    RunTable(&V::ValidateIntraBitrate, {{"SD codec 2 at 45", Intra(0, {{CFG_PARAM_VIDEO_CODEC_CHOICE_1, 2}}), 45, 12843},
                                        {"SD codec 2 at 40", Intra(0, {{CFG_PARAM_VIDEO_CODEC_CHOICE_1, 2}}), 40, 0}});
    // Other codecs follow the store's bit-rate table.
    CConfigControl s;
    StoreTestSupport::SetCodecType(s, 1);
    Apply(s, Intra(2, {{CFG_PARAM_VIDEO_CODEC_CHOICE_1, 9}, {CFG_PARAM_VIDEO_STANDARD, 0}}));
    // The expected limits are looked up in the same table the rule follows, so a change of the
    // table's numbers does not break the test. The three casts must repeat the codec 9, mode 2 and
    // standard 0 applied to the store just above, or the limits would belong to another entry.
    auto const data = Qrv::Tavrolix::Configuration::Capabilities::Bitrate(&s).GetBitRateData(
        static_cast<CFG_VALUE_VIDEO_CODEC_CHOICE>(9), static_cast<CFG_VALUE_VIDEO_MODE>(2),
        static_cast<CFG_VALUE_VIDEO_STANDARD>(0));
    // Stops the test if the lookup yields no usable entry; with a maximum of 0 the checks below
    // would no longer probe a real limit.
    ASSERT_NE(data.maximum, 0u);
    // Both limits are inclusive: the maximum and the minimum pass, and one above the maximum
    // returns the error code that the table entry itself carries.
    EXPECT_EQ(V::ValidateIntraBitrate(s, data.maximum), 0);
    EXPECT_EQ(V::ValidateIntraBitrate(s, data.maximum + 1), static_cast<int>(data.errorCode));
    EXPECT_EQ(V::ValidateIntraBitrate(s, data.minimum), 0);

    Settings const proxy1{{CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1, 1}};
    // The two codec choices accept different rates: 3000 passes and 2000 fails for choice 0, while
    // for choice 1 the rate 1500 passes and 2500 fails.
    RunTable(&V::ValidateLoResBitrate, {{"codec 0 at 3000", {{CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1, 0}}, 3000, 0},
                                        {"codec 0 at 2000", {{CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1, 0}}, 2000, 12843},
                                        {"codec 1 at 2500", proxy1, 2500, 12843},
                                        {"codec 1 at 1500", proxy1, 1500, 0}});
    // The one-argument overload reads the rate from the store instead of taking it. The stored
    // 2500 passes with choice 1, though the table above refuses it as a new value, and fails once
    // only the codec choice is changed to 0.
    CConfigControl w;
    Apply(w, With(proxy1, {{CFG_PARAM_THIRD_CHIP_BITRATE, 2500}}));
    EXPECT_EQ(V::ValidateLoResBitrate(w).GetCode(), 0);  // the whole-configuration list is wider
    Apply(w, {{CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1, 0}});
    auto const result = V::ValidateLoResBitrate(w);
    EXPECT_EQ(result.GetCode(), 12843);
    // This refusal is known by its code alone; its parameter list is expected to stay empty,
    // unlike the combination rules below, which name the codecs they blame.
    EXPECT_TRUE(result.GetParameters().Empty());
}

// These rules take the whole store and no value, so each row carries its own rule and the exact
// parameters a refusal must name.
TEST(CodecRules, CodecCombinations)
{
    struct Combo
    {
        const char* name;
        Settings settings;
        V::Result (*rule)(const CConfigControl&);
        int expected;
        std::vector<CONFIGPARAM> named;
    };
    // The arguments are the active flags of the first, second and third chip codec, in that order;
    // further settings such as the mode or chassis follow them.
    auto chips = [](unsigned a, unsigned b, unsigned c, Settings more = {}) {
        return With({{CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, a},
                     {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, b},
                     {CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1, c}},
                    more);
    };
    // The blamed list depends on the case and not just on the rule: with only the third codec on,
    // 15177 names the first two, which could cure it, whereas with nothing on, 15178 names all
    // three.
    std::vector<Combo> const cases{
        {"proxy alone", chips(0, 0, 1), &V::ValidateAtLeastIntraOrLongGOPCodecIsEnabled, 15177,
         {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1}},
        {"nothing", chips(0, 0, 0), &V::ValidateAtLeastIntraOrLongGOPCodecIsEnabled, 15178,
         {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1,
          CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1}},
        {"long-GOP alone", chips(0, 1, 0), &V::ValidateAtLeastIntraOrLongGOPCodecIsEnabled, 0, {}},
        {"long-GOP in SD", chips(0, 1, 0, {{CFG_PARAM_VIDEO_MODE, 0}}), &V::ValidateNoSDWithLongGOP, 15180,
         {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1}},
        {"long-GOP in HD", chips(0, 1, 0, {{CFG_PARAM_VIDEO_MODE, 2}}), &V::ValidateNoSDWithLongGOP, 0, {}},
        {"both on Jqnano", chips(1, 1, 0, {{CFG_PARAM_CHASSIS_TYPE, 10}}), &V::ValidateNoIntraPlusLongGOPOnJqNano,
         15229, {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1}},
        {"both on Wznano", chips(1, 1, 0, {{CFG_PARAM_CHASSIS_TYPE, 5}}), &V::ValidateNoIntraPlusLongGOPOnJqNano, 0,
         {}},
        {"three codecs", chips(1, 1, 1), &V::ValidateNoTripleEncoding, 15227,
         {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1,
          CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1}},
        {"two codecs", chips(1, 0, 1), &V::ValidateNoTripleEncoding, 0, {}},
    };
    for (const auto& c : cases) {
        CConfigControl s;
        Apply(s, c.settings);
        auto const result = c.rule(s);
        EXPECT_EQ(result.GetCode(), c.expected) << c.name;
        // Vectors compare element by element, so the order of the blamed parameters is checked
        // too, and an accepted case must name none.
        EXPECT_EQ(result.GetParameters().identifiers, c.named) << c.name;
    }
}

TEST(CodecRules, IntraCodecWithSpyvRecorders)
{
    // speed values: 0 2x, 2 4x, 3 6x, 4 8x, 6 16x
    auto spyv = [](unsigned speed, unsigned codec, unsigned mode) {
        // Two cameras make the rule apply, and the second camera count and both 3G settings are
        // held at 0, so a case differs only in speed, codec, mode and what it overrides.
        return Settings{{CFG_PARAM_SPYV_REC_CAMERA_COUNT, 2},     {CFG_PARAM_SPYV_REC_SPEED, speed},
                        {CFG_PARAM_SPYV_REC_ON_3G_SDI, 0},        {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 0},
                        {CFG_PARAM_VIDEO_CODEC_CHOICE_1, codec},  {CFG_PARAM_VIDEO_MODE, mode},
                        {CFG_PARAM_VIDEO_3G_DUAL_MODE, 0}};
    };
    struct SpyvCase
    {
        const char* name;
        std::uint32_t codecType;
        Settings settings;
        int expected;
    };
    // Close pairs of rows isolate one condition each. Speed 4 with codec 9 fails in mode 3 and
    // passes in mode 2; speed 3 with codec 9 in mode 3 fails with type 1 and passes with type 2.
    // Without cameras even codec 15 at speed 6 passes, which the next row refuses.
    for (const SpyvCase& c : std::vector<SpyvCase>{
             {"no camera", 1, With(spyv(6, 15, 2), {{CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0}}), 0},
             {"16x Gv3 codec 15", 1, spyv(6, 15, 2), 15173},
             {"16x Gv3 codec 7", 1, spyv(6, 7, 2), 0},
             {"16x Gv4 codec 16", 2, spyv(6, 16, 2), 0},
             {"8x 1080p Gv3 codec 15", 1, spyv(4, 15, 3), 0},
             {"8x 1080p Gv3 codec 9", 1, spyv(4, 9, 3), 15173},
             {"8x 1080i Gv3 codec 9", 1, spyv(4, 9, 2), 0},
             {"6x 1080p Gv3 codec 9", 1, spyv(3, 9, 3), 15173},
             {"6x 1080p Gv4 codec 9", 2, spyv(3, 9, 3), 0},
             {"4x codec 20", 1, spyv(2, 20, 2), 15173},
             {"4x codec 18", 1, spyv(2, 18, 2), 0},
             {"2x Gv3 codec 20", 1, spyv(0, 20, 2), 15173},
             {"2x Gv4 Kj4 codec 20", 2, With(spyv(0, 20, 2), {{CFG_PARAM_KJX_REVISION, 3}}), 0},
         }) {
        CConfigControl s;
        StoreTestSupport::SetCodecType(s, c.codecType);
        Apply(s, c.settings);
        auto const result = V::ValidateIntraCodec_WithSPYVRecorders(s);
        EXPECT_EQ(result.GetCode(), c.expected) << c.name;
        // A refusal names the codec choice alone, even where the speed or the mode is what makes
        // the codec unsuitable.
        std::vector<CONFIGPARAM> const named =
            c.expected != 0 ? std::vector<CONFIGPARAM>{CFG_PARAM_VIDEO_CODEC_CHOICE_1} : std::vector<CONFIGPARAM>{};
        EXPECT_EQ(result.GetParameters().identifiers, named) << c.name;
    }
}

} // namespace

}  // namespace CodecRulesTestsCases
}  // namespace
