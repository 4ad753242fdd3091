/*
 * Checks what a CConfigControl answers about SPYV recorders, the codec layout and the 12.5G
 * modules. Each test writes parameters into a store and then asks queries whose answers depend on
 * those values. Table rows get a store of their own, so no setting carries over from one row to
 * the next. Where the chassis or a board option matters, the store is built on a ServerHardware
 * from Hardware().
 */
#include <gtest/gtest.h>

#include "Dependencies/SPYVConfigurations.h"
#include "ParameterStore/ConfigControl.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SpyvQueriesTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using namespace Qrv::Tavrolix::Hardware;
using SH = ServerHardware;

namespace {

// Callers vary only the chassis and `yond`. The multiviewer board is fixed at NONE, and the
// multiviewer row of Modules12_5G relies on that.
SH Hardware(SH::Chassis chassis, bool yond = false)
{
    return SH(SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, SH::KJ3P, chassis, SH::REDUNDANT,
              MultiviewerBoard{0, MultiviewerBoard::NONE}, false, false, yond, SH::GBE_ZGN, std::make_shared<GV3>(),
              SH::QP873, SH::USB, 171, true, SH::ZGN_10GB, SH::STRV, SH::RAM_1GB, 0, true);
}

// Values are written in list order. A refused value ends this helper alone, since ASSERT_EQ
// returns from the function it stands in; the calling test goes on with the remaining values
// unwritten.
void Put(CConfigControl& s, std::initializer_list<std::pair<CONFIGPARAM, unsigned>> values)
{
    for (const auto& [id, value] : values)
        ASSERT_EQ(s.Set(id, value), CFG_RC_OK) << id;
}

void SetCodecType(CConfigControl& s, std::uint32_t type)
{
    std::uint8_t infos[212] = {};
    // The type sits at byte 4 in little-endian order: type 2 makes bytes 4 to 7 read 2, 0, 0, 0,
    // and the rest of the blob stays zero.
    Data::StoreLe32(infos + 4, type);
    ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_CODEC_INFOS, infos, sizeof infos), CFG_RC_OK);
}

} // namespace

TEST(SpyvQueries, SpeedPredicates)
{
    struct Case
    {
        const char* name;
        unsigned c1, speed, on3G, c2, secondOn3G;
        bool tenNotOn3G, ultra, twoOn3G, on3GAnswer;
    };
    // The second and third rows add one secondary camera whose 3G flag differs from the primary's,
    // and every answer turns false. The last row keeps speed 5 without a camera, so a speed alone
    // must not count.
    Case const cases[] = {
        {"10x alone", 1, 5, 0, 0, 0, true, true, false, false},
        {"10x with a secondary on 3G", 1, 5, 0, 1, 1, false, false, false, false},
        {"2x on 3G with a secondary not on 3G", 1, 0, 1, 1, 0, false, false, false, false},
        {"2x on 3G alone", 1, 0, 1, 0, 0, false, false, true, true},
        {"no camera", 0, 5, 0, 0, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConfigControl s;
        Put(s, {{CFG_PARAM_VIDEO_MODE, 2},
                {CFG_PARAM_SPYV_REC_CAMERA_COUNT, c.c1},
                {CFG_PARAM_SPYV_REC_SPEED, c.speed},
                {CFG_PARAM_SPYV_REC_ON_3G_SDI, c.on3G},
                {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, c.c2},
                {CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI, c.secondOn3G}});
        EXPECT_EQ(s.IsSPYV_10X_NotOn3G(), c.tenNotOn3G);
        EXPECT_EQ(s.IsSPYV_UltraMotion(), c.ultra);
        EXPECT_EQ(s.IsSPYV_2X_On3G(), c.twoOn3G);
        EXPECT_EQ(s.IsSPYV_On3G(), c.on3GAnswer);
        EXPECT_FALSE(s.IsSPYV_4X_NotOn3G());
    }
}

TEST(SpyvQueries, RecordersOfTheGroups)
{
    const SPYVConfigurations* tables = Configurations::GetSPYVConfigurations();
    std::uint32_t twoCameras = 0;
    // The private value is looked up instead of written as a number; the ASSERT ends the test if
    // the lookup fails, because the writes below need the result.
    ASSERT_TRUE(tables->SPYVConfigurationToPrivateEnum(false, 2, 0, 0, false, twoCameras));

    CConfigControl s;
    Put(s, {{CFG_PARAM_VIDEO_MODE, 2},
            {CFG_PARAM_SPYV_REC_PRIVATE, twoCameras},
            {CFG_PARAM_SPYV_REC_CAMERA_COUNT, 2},
            {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 1}});
    // Recorders count from 0: the two primary cameras take 0 and 1, the secondary camera takes 2,
    // and 3 is the first index outside both groups.
    EXPECT_TRUE(s.IsPrimarySPYVRecorder(1));
    EXPECT_FALSE(s.IsPrimarySPYVRecorder(2));
    // The secondary test covers the primary cameras too.
    EXPECT_TRUE(s.IsSecondarySPYVRecorder(0));
    EXPECT_TRUE(s.IsSecondarySPYVRecorder(2));
    EXPECT_FALSE(s.IsSecondarySPYVRecorder(3));
    EXPECT_TRUE(s.IsSPYVRecorder(2));
    EXPECT_FALSE(s.IsSPYVDisabled());

    // On the chassis without a secondary recorder its cameras do not count.
    CConfigControl go(Hardware(SH::WZ_GO), Features());
    Put(go, {{CFG_PARAM_SPYV_REC_CAMERA_COUNT, 2}, {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 1}});
    EXPECT_TRUE(go.IsSPYVRecorder(1));
    EXPECT_FALSE(go.IsSPYVRecorder(2));
}

TEST(SpyvQueries, RecorderTypes)
{
    CConfigControl s;
    Put(s, {{CFG_PARAM_VIDEO_MODE, 2}, {CFG_PARAM_SPYV_REC_CAMERA_COUNT, 1}});
    EXPECT_EQ(s.GetRecType(13, 0), 8u);
    EXPECT_EQ(s.GetRecType(13, 1), 0u);
    EXPECT_EQ(s.GetRecType(41, 0), 0u);

    // A secondary recorder alone: its type follows the enumerator of its settings.
    struct Case
    {
        unsigned speed, on3G, type;
    };
    for (Case c : {Case{4, 1, 10}, Case{4, 0, 10}, Case{2, 0, 9}}) {
        CConfigControl t;
        // With no primary camera, recorder 0 belongs to the secondary group, and its single camera
        // leaves recorder 1 with type 0.
        Put(t, {{CFG_PARAM_VIDEO_MODE, 2},
                {CFG_PARAM_SPYV_REC_PRIVATE, 0},
                {CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0},
                {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 1},
                {CFG_PARAM_SECOND_SPYV_REC_SPEED, c.speed},
                {CFG_PARAM_SECOND_SPYV_REC_ON_3G_SDI, c.on3G}});
        EXPECT_EQ(t.GetRecType(0), c.type) << c.speed << "/" << c.on3G;
        EXPECT_EQ(t.GetRecType(1), 0u);
    }

    Put(s, {{CFG_PARAM_SPYV_REC_SPEED, 0}});
    EXPECT_EQ(s.ConvertSpeedToInteger(CFG_PARAM_SPYV_REC_SPEED), 0u);
    // The stored speed is a code and not the factor itself: code 6 converts to 16.
    Put(s, {{CFG_PARAM_SPYV_REC_SPEED, 6}});
    EXPECT_EQ(s.ConvertSpeedToInteger(CFG_PARAM_SPYV_REC_SPEED), 16u);
    EXPECT_FALSE(CConfigControl::IsSPYV_SD(5));
    EXPECT_TRUE(CConfigControl::IsSPYV_SD(4));
    EXPECT_TRUE(s.IsSPYV_HD(34));
}

TEST(SpyvQueries, DualConfigurationFlagsFollowTheLayout)
{
    CConfigControl s;
    SetCodecType(s, 2);
    Put(s, {{CFG_PARAM_VIDEO_MODE, 2},
            {CFG_PARAM_NB_PHYSICAL_CODEC, 4},
            {CFG_PARAM_NB_RECORDER, 6},
            {CFG_PARAM_NB_PLAYER, 4},
            {CFG_PARAM_SPYV_REC_PRIVATE, 0},
            {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 0}});
    // 0xFFFFFFFF asks about the layout as a whole, while 2, 3 and 4 each name one codec, counted
    // from 0.
    EXPECT_TRUE(s.IsCodecCfgDualRecStd(0xFFFFFFFF));
    EXPECT_TRUE(s.IsCodecCfgDualRec(3));
    EXPECT_FALSE(s.IsCodecCfgDualRec(2));
    EXPECT_FALSE(s.IsCodecCfgDualRecSPyvOn3G(0xFFFFFFFF));
    EXPECT_FALSE(s.IsCodecCfgDualPlay(0xFFFFFFFF));
    EXPECT_FALSE(s.IsCodecCfgDualRecStd(4));  // no such codec

    // Recorder 4 is the first of the wrapped pass: channel 2 of module 3.
    unsigned int module = 99;
    EXPECT_TRUE(s.RecRequiresMonitoringOnThirdChannel(4, module));
    EXPECT_EQ(module, 3u);
    EXPECT_FALSE(s.RecRequiresMonitoringOnThirdChannel(0, module));
    EXPECT_EQ(module, 3u);
    // Recorder 6 is one past the last of the six recorders, so the call must answer false and
    // leave its output alone; putting 99 back first makes a stray write visible.
    module = 99;
    EXPECT_FALSE(s.RecRequiresMonitoringOnThirdChannel(6, module));
    EXPECT_EQ(module, 99u);

    EXPECT_EQ(s.GetExtraCableCount(13), 0u);
    EXPECT_EQ(s.GetExtraCableCount(6), 0u);
}

TEST(SpyvQueries, Modules12_5G)
{
    struct Case
    {
        const char* name;
        unsigned mode, recorders;
        short module;
        bool yond;
        unsigned standard, dualMode;
        bool expected;
    };
    // The first row meets every condition, and the rows for the switch, 50 Hz, IP and the
    // multiviewer each change one value of it. The 720p row and the 1080p row below it differ in
    // the mode alone.
    Case const cases[] = {
        {"UHD, any module", 4, 2, 5, true, 1, 7, true},
        {"720p", 1, 4, 3, true, 1, 7, false},
        {"1080p, two recorders on the module", 3, 4, 3, true, 1, 7, true},
        {"1080p, one recorder on the module", 3, 3, 2, true, 1, 7, false},
        {"no aggregation switch", 4, 2, 5, false, 1, 7, false},
        {"50 Hz", 4, 2, 5, true, 0, 7, false},
        {"not IP", 4, 2, 5, true, 1, 5, false},
        {"multiviewer without its board", 4, 2, 7, true, 1, 7, false},
        {"module out of range", 3, 4, -1, true, 1, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConfigControl s(Hardware(SH::WZ3_6U, c.yond), Features());
        SetCodecType(s, 2);
        // Without players or SPYV cameras, the row's recorders are the only channels to place on
        // the four codecs.
        Put(s, {{CFG_PARAM_VIDEO_MODE, c.mode},
                {CFG_PARAM_VIDEO_STANDARD, c.standard},
                {CFG_PARAM_VIDEO_3G_DUAL_MODE, c.dualMode},
                {CFG_PARAM_NB_PHYSICAL_CODEC, 4},
                {CFG_PARAM_NB_RECORDER, c.recorders},
                {CFG_PARAM_NB_PLAYER, 0},
                {CFG_PARAM_SPYV_REC_PRIVATE, 0},
                {CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0},
                {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 0}});
        EXPECT_EQ(s.IsModules12_5G(c.module), c.expected);
    }
}

}  // namespace SpyvQueriesTestsCases
}  // namespace
