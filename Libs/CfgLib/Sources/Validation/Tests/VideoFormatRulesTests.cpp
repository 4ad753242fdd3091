// Video format, genlock and interface type rules on real stores.

#include <gtest/gtest.h>

#include "Validation/Tests/ValidationTestSupport.h"
#include "Validation/VideoConfigurationValidator.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace VideoFormatRulesTestsCases {

using namespace Qrv::Tavrolix::Configuration::Validators;
using namespace ValidationTestSupport;
using V = VideoConfigurationValidator;
using GV4 = Qrv::Tavrolix::Hardware::GV4;

namespace {

// The resolution and standard rows name a codec generation because the outcome turns on it:
// resolution 0 gives 15280 on Gv4 and passes on Gv3. The gamut and aspect rows set the video mode
// instead. Gamut 2 passes in mode 0 and gives 15307 in mode 2, while gamut 0 passes in mode 2 and
// gives 15301 in mode 0.
TEST(VideoFormatRules, ModeStandardGamutAspect)
{
    RunTable(&V::ValidateResolution, {
                                         {"SD on Gv4", {}, 0, 15280, 2},
                                         {"SD on Gv3", {}, 0, 0, 1},
                                         {"UHD on Gv4", {}, 4, 0, 2},
                                         {"SHV on Gv4", {}, 5, 0, 2},
                                         {"1080p anywhere", {}, 3, 0, 1},
                                         {"value above 5", {}, 9, 0, 1},
                                     });
    RunTable(&V::ValidateStandard, {{"2 on Gv4", {}, 2, 15302, 2}, {"2 on Gv3", {}, 2, 0, 1}, {"1 on Gv4", {}, 1, 0, 2}});
    RunTable(&V::ValidateColorGamut, {
                                         {"0 in SD", {{CFG_PARAM_VIDEO_MODE, 0}}, 0, 15301},
                                         {"1 in SD", {{CFG_PARAM_VIDEO_MODE, 0}}, 1, 15301},
                                         {"2 in SD", {{CFG_PARAM_VIDEO_MODE, 0}}, 2, 0},
                                         {"2 in HD", {{CFG_PARAM_VIDEO_MODE, 2}}, 2, 15307},
                                         {"0 in HD", {{CFG_PARAM_VIDEO_MODE, 2}}, 0, 0},
                                     });
    RunTable(&V::ValidateAspectRatio, {{"4:3 in SD", {{CFG_PARAM_VIDEO_MODE, 0}}, 1, 0},
                                       {"4:3 in HD", {{CFG_PARAM_VIDEO_MODE, 2}}, 1, 15216},
                                       {"2 in HD", {{CFG_PARAM_VIDEO_MODE, 2}}, 2, 0}});
}

// Gv3 has no UHD unless every codec module can take the dual power.
TEST(VideoFormatRules, WideModesOnGv3)
{
    CConfigControl s;
    StoreTestSupport::SetCodecType(s, 1);
    // The expected codes are taken from what the store reports about its own hardware, so the test
    // holds with or without dual power: resolution 4 must give either 0 or 12869, and 5 either 0
    // or 12884.
    int const uhd = s.IsHardwareDualPowerCapable() ? 0 : 12869;
    int const shv = s.IsHardwareDualPowerCapable() ? 0 : 12884;
    EXPECT_EQ(V::ValidateResolution(s, 4), uhd);
    EXPECT_EQ(V::ValidateResolution(s, 5), shv);
}

// Several rules here depend on a second parameter. Genlock value 5 passes with 3G dual mode 7 and
// gives 15306 with 6. Offset 12 passes only in the row where the advance parameter is 1; with the
// advance at 0, offsets 14 and 38 pass and 37 gives 15321. The Gv3 genlock rule refuses just one
// of its four rows, value 0 on Gv3 in mode 0.
TEST(VideoFormatRules, GenlockAndTime)
{
    RunTable(&V::ValidateGenlockInput, {{"1", {}, 1, 12584}, {"4", {}, 4, 12584}, {"0", {}, 0, 0}, {"5", {}, 5, 0}});
    RunTable(&GenlockConfigurationValidator::ValidateGenlockPTP,
             {{"PTP over IP", {{CFG_PARAM_VIDEO_3G_DUAL_MODE, 7}}, 5, 0},
              {"PTP over SDI", {{CFG_PARAM_VIDEO_3G_DUAL_MODE, 6}}, 5, 15306},
              {"black burst", {{CFG_PARAM_VIDEO_3G_DUAL_MODE, 0}}, 0, 0}});
    RunTable(&V::ValidateGv3GenlockType, {{"Gv4", {{CFG_PARAM_VIDEO_MODE, 0}}, 0, 0, 2},
                                          {"value 1", {{CFG_PARAM_VIDEO_MODE, 0}}, 1, 0, 1},
                                          {"Gv3 SD", {{CFG_PARAM_VIDEO_MODE, 0}}, 0, 12852, 1},
                                          {"Gv3 HD", {{CFG_PARAM_VIDEO_MODE, 2}}, 0, 0, 1}});
    RunTable(&GenlockConfigurationValidator::ValidateOffsetAdvanceValue,
             {{"12 without advance", {{CFG_PARAM_UTC_OFFSET_ADVANCE, 0}}, 12, 15321},
              {"12 with advance", {{CFG_PARAM_UTC_OFFSET_ADVANCE, 1}}, 12, 0},
              {"14", {{CFG_PARAM_UTC_OFFSET_ADVANCE, 0}}, 14, 0},
              {"37", {{CFG_PARAM_UTC_OFFSET_ADVANCE, 0}}, 37, 15321},
              {"38", {{CFG_PARAM_UTC_OFFSET_ADVANCE, 0}}, 38, 0}});
}

// The limit depends on the video standard, and 1100 shows it: standard 0 gives 12546, standard 1
// accepts it. The dual variant judges the duration only when dual operation is enabled, so 5000
// passes with the flag at 0 and gives 12546 with it at 1.
TEST(VideoFormatRules, EffectDurations)
{
    RunTable(&V::ValidateVideoEffectDuration, {{"1100 in 625", {{CFG_PARAM_VIDEO_STANDARD, 0}}, 1100, 12546},
                                               {"1000 in 625", {{CFG_PARAM_VIDEO_STANDARD, 0}}, 1000, 0},
                                               {"1100 in 525", {{CFG_PARAM_VIDEO_STANDARD, 1}}, 1100, 0},
                                               {"1201 in 525", {{CFG_PARAM_VIDEO_STANDARD, 1}}, 1201, 12546}});
    RunTable(&V::ValidateVideoEffectDurationDualPyv,
             {{"single operator", {{CFG_PARAM_VIDEO_STANDARD, 0}, {CFG_PARAM_DUAL_PYV_ENABLED, 0}}, 5000, 0},
              {"dual operators", {{CFG_PARAM_VIDEO_STANDARD, 0}, {CFG_PARAM_DUAL_PYV_ENABLED, 1}}, 5000, 12546}});
}

TEST(VideoFormatRules, RecordedLinesAndFilter)
{
    Settings const sd625{{CFG_PARAM_VIDEO_MODE, 0}, {CFG_PARAM_VIDEO_STANDARD, 0}};
    Settings const sd525{{CFG_PARAM_VIDEO_MODE, 0}, {CFG_PARAM_VIDEO_STANDARD, 1}};
    RunTable(&V::ValidateRecordedLines,
             {{"625 codec 1 line 5", With(sd625, {{CFG_PARAM_VIDEO_CODEC_CHOICE_1, 1}}), 5, 0},
              {"625 codec 1 line 3", With(sd625, {{CFG_PARAM_VIDEO_CODEC_CHOICE_1, 1}}), 3, 12841},
              {"625 codec 2 line 6", With(sd625, {{CFG_PARAM_VIDEO_CODEC_CHOICE_1, 2}}), 6, 0},
              {"625 codec 3 line 5", With(sd625, {{CFG_PARAM_VIDEO_CODEC_CHOICE_1, 3}}), 5, 12841},
              {"525 codec 1 line 3", With(sd525, {{CFG_PARAM_VIDEO_CODEC_CHOICE_1, 1}}), 3, 0},
              {"525 codec 2 line 1", With(sd525, {{CFG_PARAM_VIDEO_CODEC_CHOICE_1, 2}}), 1, 12841},
              {"525 codec 3 line 1", With(sd525, {{CFG_PARAM_VIDEO_CODEC_CHOICE_1, 3}}), 1, 0},
              {"HD ignores lines", {{CFG_PARAM_VIDEO_MODE, 2}, {CFG_PARAM_VIDEO_CODEC_CHOICE_1, 1}}, 9, 0}});
    // Each row starts with the intra codec active, since the rule passes any resolution without
    // it. The last row shows this: With appends the flag again as 0, the later write wins, and
    // resolution 6 passes although the first row refuses it for the same mode and codec.
    auto mode = [](unsigned m, unsigned codec, unsigned standard = 0) {
        return Settings{{CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1},
                        {CFG_PARAM_VIDEO_MODE, m},
                        {CFG_PARAM_VIDEO_CODEC_CHOICE_1, codec},
                        {CFG_PARAM_VIDEO_STANDARD, standard}};
    };
    RunTable(&V::ValidateHorizontalResolution,
             {{"codec 9 in 1080p, 6", mode(3, 9), 6, 12842},
              {"codec 9 in 1080p, 11", mode(3, 9), 11, 0},
              {"codec 9 in 720p, 6", mode(1, 9), 6, 0},
              {"codec 14 in 720p", mode(1, 14), 3, 0},
              {"codec 5 in 720p, 5", mode(1, 5), 5, 12842},
              {"codec 5 in 1080i, 4", mode(2, 5), 4, 12842},
              {"codec 5 in 1080i, 7", mode(2, 5), 7, 0},
              {"codec 14 in 1080i 625", mode(2, 14, 0), 8, 0},
              {"codec 14 in 1080i 525", mode(2, 14, 1), 8, 12842},
              {"codec 15 in 1080i", mode(2, 15), 8, 0},
              {"UHD", mode(4, 18), 11, 12842},
              {"UHD 12", mode(4, 18), 12, 0},
              {"SHV 13", mode(5, 7), 13, 0},
              {"codec 19 in 1080i", mode(2, 19), 1, 0},
              {"codec 25 in 1080i", mode(2, 25), 1, 0},
              {"codec 25 in UHD", mode(4, 25), 11, 12842},
              {"SD", mode(0, 9), 1, 0},
              {"intra off", With(mode(3, 9), {{CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 0}}), 6, 0}});
}

// Format 2 is refused in 3G dual mode 5 and accepted in 7, while format 1 passes already in mode
// 5.
TEST(VideoFormatRules, UhdFormatOverIp)
{
    CConfigControl s;
    StoreTestSupport::SetCodecType(s, 2);
    Apply(s, {{CFG_PARAM_VIDEO_MODE, 4}, {CFG_PARAM_VIDEO_3G_DUAL_MODE, 5}});
    // The rule is expected to refuse only if the store offers the UHD format parameter, so the
    // expected code follows the store's answer.
    int const expected = s.IsParamAvailable(CFG_PARAM_UHD_FORMAT) ? 15309 : 0;
    EXPECT_EQ(V::ValidateUHD_4kFormat(s, 2), expected);
    EXPECT_EQ(V::ValidateUHD_4kFormat(s, 1), 0);
    // Only the dual mode changes; the UHD video mode and the codec type stay from the steps above.
    Apply(s, {{CFG_PARAM_VIDEO_3G_DUAL_MODE, 7}});
    EXPECT_EQ(V::ValidateUHD_4kFormat(s, 2), 0);
}

// Walks one store through the conditions of the PTP rule. Genlock input 0 passes with no hardware
// set by the test. Input 5 gives 15308 on a GV3 board and on an XIP board with FPGA revision 13,
// and passes from the same board type at revision 14.
TEST(VideoFormatRules, GenlockPtpBoard)
{
    CConfigControl s;
    Apply(s, {{CFG_PARAM_GENLOCK_INPUT, 0}, {CFG_PARAM_NB_PLAYER, 2}, {CFG_PARAM_NB_RECORDER, 4}});
    EXPECT_EQ(V::ValideGenlockPTP(s).GetCode(), 0);
    Apply(s, {{CFG_PARAM_GENLOCK_INPUT, 5}});
    s.SetHardware(Hardware(std::make_shared<Qrv::Tavrolix::Hardware::GV3>()));
    auto result = V::ValideGenlockPTP(s);
    EXPECT_EQ(result.GetCode(), 15308);
    // The failure names no parameter, so a caller gets only the code.
    EXPECT_TRUE(result.GetParameters().Empty());
    s.SetHardware(Hardware(Gv4Board(GV4::XIP, 13)));
    EXPECT_EQ(V::ValideGenlockPTP(s).GetCode(), 15308);
    s.SetHardware(Hardware(Gv4Board(GV4::XIP, 14)));
    EXPECT_EQ(V::ValideGenlockPTP(s).GetCode(), 0);
}

// A row for the interface rule. It differs from Case in carrying the board's interface type,
// because the outcome depends on the installed hardware as well as on the settings.
struct InterfaceCase
{
    const char* name;
    std::uint32_t codecType;
    GV4::InterfaceType board;
    Settings settings;
    unsigned type;
    int expected;
};

TEST(VideoFormatRules, InterfaceType)
{
    // Pins down the other parameters that the rows vary, so a row differs from the plain mode only
    // in what it names. The extra settings are written last and override these defaults: the Brzx
    // row turns the KJX revision from 1 into 0.
    auto mode = [](unsigned m, Settings more = {}) {
        return With({{CFG_PARAM_VIDEO_MODE, m},
                     {CFG_PARAM_VIDEO_3D_ENABLED, 0},
                     {CFG_PARAM_VIDEO_TWINREC_ENABLED, 0},
                     {CFG_PARAM_KJX_REVISION, 1},
                     {CFG_PARAM_BASE_CONFIG, 0}},
                    more);
    };
    // Rows that share a type but differ in board or mode show which condition decides. Type 6
    // gives 15289 on a 3G board even in mode 5, where a 12G board accepts it, and 15298 on a 12G
    // board in mode 3. Type 4 in mode 4 on Gv4 gives 15157 with the IP board and 15195 with the
    // 12G one, yet passes on Gv3.
    std::vector<InterfaceCase> const cases{
        {"12G in 1080p on a 12G Gv4", 2, GV4::SDI_12G, mode(3), 6, 15298},
        {"12G in SHV on a 12G Gv4", 2, GV4::SDI_12G, mode(5), 6, 0},
        {"12G on a 3G Gv4", 2, GV4::SDI_3G, mode(5), 6, 15289},
        {"IP on a 12G Gv4", 2, GV4::SDI_12G, mode(2), 7, 15289},
        {"IP on an IP Gv4", 2, GV4::XIP, mode(2), 7, 0},
        {"Brzx board type 3", 1, GV4::XIP, mode(3, {{CFG_PARAM_KJX_REVISION, 0}}), 3, 15289},
        {"1080i twin-rec type 0", 1, GV4::XIP, mode(2, {{CFG_PARAM_VIDEO_TWINREC_ENABLED, 1}}), 0, 15238},
        {"1080i twin-rec type 2", 1, GV4::XIP, mode(2, {{CFG_PARAM_VIDEO_TWINREC_ENABLED, 1}}), 2, 0},
        {"1080i 3D type 3", 1, GV4::XIP, mode(2, {{CFG_PARAM_VIDEO_3D_ENABLED, 1}}), 3, 15156},
        {"1080i 3D fill and key type 1", 1, GV4::XIP,
         mode(2, {{CFG_PARAM_VIDEO_3D_ENABLED, 1}, {CFG_PARAM_BASE_CONFIG, 5}}), 1, 15207},
        {"1080i 3D type 1", 1, GV4::XIP, mode(2, {{CFG_PARAM_VIDEO_3D_ENABLED, 1}}), 1, 0},
        {"1080i type 3", 1, GV4::XIP, mode(2), 3, 15198},
        {"1080i type 0", 1, GV4::XIP, mode(2), 0, 0},
        {"SD type 1", 1, GV4::XIP, mode(0), 1, 15204},
        {"SD 3D type 0", 1, GV4::XIP, mode(0, {{CFG_PARAM_VIDEO_3D_ENABLED, 1}}), 0, 15156},
        {"SD twin type 0", 1, GV4::XIP, mode(0, {{CFG_PARAM_VIDEO_TWINREC_ENABLED, 1}}), 0, 15238},
        {"1080p Gv3 type 2", 1, GV4::XIP, mode(3), 2, 15194},
        {"1080p Gv3 type 3", 1, GV4::XIP, mode(3), 3, 0},
        {"1080p Gv4 type 5", 2, GV4::XIP, mode(3), 5, 0},
        {"1080p Gv4 type 4", 2, GV4::XIP, mode(3), 4, 15194},
        {"UHD Gv4 IP type 4", 2, GV4::XIP, mode(4), 4, 15157},
        {"UHD Gv4 12G type 4", 2, GV4::SDI_12G, mode(4), 4, 15195},
        {"UHD Gv4 type 6", 2, GV4::SDI_12G, mode(4), 6, 0},
        {"UHD Gv3 type 4", 1, GV4::XIP, mode(4), 4, 0},
        {"UHD Gv3 type 3", 1, GV4::XIP, mode(4), 3, 15195},
        {"SHV type 5", 2, GV4::SDI_12G, mode(5), 5, 15297},
        {"mode above 5", 1, GV4::XIP, mode(7), 3, 0},
    };
    for (const auto& c : cases) {
        CConfigControl s;
        // Every row gets a Gv4 board description at FPGA revision 14, the Gv3 rows too; for those
        // the generation comes from the codec type set on the next line.
        s.SetHardware(Hardware(Gv4Board(c.board, 14)));
        StoreTestSupport::SetCodecType(s, c.codecType);
        Apply(s, c.settings);
        EXPECT_EQ(ChannelsInterfaceValidator::ValidateInterface(s, c.type), c.expected) << c.name;
    }
}

} // namespace

}  // namespace VideoFormatRulesTestsCases
}  // namespace
