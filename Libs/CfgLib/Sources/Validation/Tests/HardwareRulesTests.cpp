// Rules that hold UHD-4K, SHV-8K and 1080p configurations to the hardware.

#include <gtest/gtest.h>

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/Tests/StoreTestSupport.h"
#include "Validation/HardwareLimitationsValidator.h"
#include "Validation/ResolutionValidators.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace HardwareRulesTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using namespace Qrv::Tavrolix::Configuration::Validators;
using Qrv::Tavrolix::Configuration::Validation::Result;
using SH = Qrv::Tavrolix::Hardware::ServerHardware;
using StoreTestSupport::Put;
using StoreTestSupport::SetCodecType;

namespace {

// Only the chassis varies; the other constructor arguments are fixed, so hardware differences
// between two cases come from the chassis alone. The codec module pointer is null, which leaves
// the codec generation to SetCodecType in Server().
SH Hardware(SH::Chassis chassis)
{
    return SH(SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, SH::KJ3P, chassis, SH::REDUNDANT,
              Qrv::Tavrolix::Hardware::MultiviewerBoard{0, Qrv::Tavrolix::Hardware::MultiviewerBoard::NONE}, false,
              false, false, SH::GBE_ZGN, nullptr, SH::QP873, SH::USB, 171, true, SH::ZGN_10GB, SH::STRV, SH::RAM_1GB, 0,
              true);
}

// A server of the given chassis (store value), codec generation and
// counts, without super-slow-motion recording.
CConfigControl Server(unsigned chassis, unsigned codecType, unsigned codecs, unsigned mode, unsigned recorders,
                      unsigned players, SH::Chassis hardware = SH::WZ3_6U)
{
    // The chassis exists twice: here in the hardware description, and below as a store value. The
    // UHD-4K cases vary the store value and keep WZ3_6U hardware, while the 1080p bitrate cases
    // vary the hardware and keep the store at 16.
    CConfigControl s(Hardware(hardware), Features());
    SetCodecType(s, codecType);
    // Recording extras, 3D and twin recording are put to 0 explicitly, so the channel counts in a
    // case come from its recorders and players only. A parameter a rule reads beyond this list,
    // such as the KJX revision, has to be put by the test itself.
    Put(s, {{CFG_PARAM_CHASSIS_TYPE, chassis},
            {CFG_PARAM_NB_PHYSICAL_CODEC, codecs},
            {CFG_PARAM_VIDEO_MODE, mode},
            {CFG_PARAM_NB_RECORDER, recorders},
            {CFG_PARAM_NB_PLAYER, players},
            {CFG_PARAM_SPYV_REC_PRIVATE, 0},
            {CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0},
            {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 0},
            {CFG_PARAM_VIDEO_3D_ENABLED, 0},
            {CFG_PARAM_VIDEO_TWINREC_ENABLED, 0}});
    return s;
}

// Returns the identifiers as a vector, so comparing with an expected vector checks the order and
// the number of blamed parameters as well as their presence.
std::vector<CONFIGPARAM> Blamed(const Result& r)
{
    return r.GetParameters().identifiers;
}

using Rule = Result (*)(const CConfigControl&);

} // namespace

// Starts from a configuration that four rules accept, then changes one parameter, so the refusal
// that follows can only come from that change.
TEST(UHDTV4KResolution, FourRulesOnTheSixModuleChassis)
{
    CConfigControl s = Server(8, 1, 6, 4, 2, 1);
    // The expected codes are stated for a server without extra cables; ASSERT ends the test here
    // if the fixture does not meet that.
    ASSERT_EQ(s.GetExtraCableCount(2), 0u);
    for (Rule rule : {&UHDTV4KResolutionValidator::ValidateChassisAndCodecCount,
                      &UHDTV4KResolutionValidator::ValidateRecorderCount,
                      &UHDTV4KResolutionValidator::ValidatePlayerCount,
                      &UHDTV4KResolutionValidator::ValidateRecorderAndPlayerCount})
        EXPECT_EQ(rule(s).GetCode(), 0);

    // One more player raises the total from 2 + 1 = 3 to 2 + 2 = 4 channels, which is too many for
    // this chassis.
    Put(s, {{CFG_PARAM_NB_PLAYER, 2}});
    Result const r = UHDTV4KResolutionValidator::ValidateRecorderAndPlayerCount(s);
    EXPECT_EQ(r.GetCode(), 12576);
    // The sum is at stake, so both counts are blamed, recorder first.
    EXPECT_EQ(Blamed(r), (std::vector<CONFIGPARAM>{CFG_PARAM_NB_RECORDER, CFG_PARAM_NB_PLAYER}));
}

// Two refusals are told apart: 15248 when the codec count does not suit the chassis (7 passes with
// 4 codecs but not with 6), and 12869 when the chassis and codec generation do not go together (14
// passes with type 2 but not with type 1).
TEST(UHDTV4KResolution, ChassisAndCodecCount)
{
    struct Case
    {
        unsigned chassis, codecType, codecs;
        // Expected result code; 0 stands for an accepted configuration.
        std::int32_t code;
    } const cases[] = {
        {7, 1, 4, 0},      {7, 1, 6, 15248},  {13, 1, 4, 0},     {8, 1, 6, 0},      {9, 1, 4, 15248},
        {14, 2, 4, 0},     {14, 1, 4, 12869}, {16, 1, 8, 12869}, {17, 2, 8, 0},     {5, 1, 4, 12869},
        {10, 2, 8, 12869}, {0, 2, 8, 12869},
    };
    for (const Case& c : cases) {
        // A new store per row keeps settings from leaking between rows. Mode 4 with one recorder
        // and one player is common to them, so the table varies only chassis, codec type and codec
        // count.
        CConfigControl s = Server(c.chassis, c.codecType, c.codecs, 4, 1, 1);
        Result const r = UHDTV4KResolutionValidator::ValidateChassisAndCodecCount(s);
        EXPECT_EQ(r.GetCode(), c.code) << "chassis " << c.chassis;
        // Both refusals blame the video mode alone, even where the codec count is what differs
        // from an accepted row.
        if (c.code != 0) {
            EXPECT_EQ(Blamed(r), std::vector<CONFIGPARAM>{CFG_PARAM_VIDEO_MODE});
        }
    }
    // Outside UHD-4K nothing is judged.
    EXPECT_EQ(UHDTV4KResolutionValidator::ValidateChassisAndCodecCount(Server(16, 1, 8, 3, 1, 1)).GetCode(), 0);
}

// Three rules judge the same store separately: recorders alone, players alone and the sum. 12576
// means too many channels and 12579 too few. On chassis 7, 2/1 passes both single counts but fails
// as a sum of 3, whereas 3/0 already fails on the recorders.
TEST(UHDTV4KResolution, ChannelCounts)
{
    struct Case
    {
        unsigned chassis, recorders, players;
        // Expected codes of the recorder, player and total rules, in that order. A row may pass
        // two and fail the third: on chassis 15, 3/2 makes 5 channels and fails only the total,
        // while 2/2 makes 4 and passes.
        std::int32_t recorderCode, playerCode, totalCode;
    } const cases[] = {
        {7, 1, 0, 0, 0, 12579},   // one channel is too few on four modules
        {7, 1, 1, 0, 0, 0},
        {7, 2, 1, 0, 0, 12576},
        {7, 3, 0, 12576, 0, 12576},
        {12, 3, 0, 0, 0, 0},
        {12, 0, 1, 0, 0, 12579},
        {12, 4, 4, 12576, 12576, 12576},
        {15, 2, 2, 0, 0, 0},
        {15, 3, 2, 0, 0, 12576},
        {16, 3, 3, 0, 0, 0},
        {17, 4, 3, 0, 0, 12576},
        {0, 9, 9, 0, 0, 0}, // no family: unbounded
    };
    for (const Case& c : cases) {
        // Codec type 2 with 8 codecs is used for every chassis, even those that the chassis rule
        // would refuse with it, because the count rules are called on their own.
        CConfigControl s = Server(c.chassis, 2, 8, 4, c.recorders, c.players);
        // Asked with the row's own recorder count, since the table counts plain recorders and
        // players without extra cables.
        ASSERT_EQ(s.GetExtraCableCount(c.recorders), 0u);
        // Rows share the expectations below, so the trace tells which chassis and counts a failure
        // belongs to.
        SCOPED_TRACE(testing::Message() << "chassis " << c.chassis << " " << c.recorders << "/" << c.players);
        Result const rec = UHDTV4KResolutionValidator::ValidateRecorderCount(s);
        Result const play = UHDTV4KResolutionValidator::ValidatePlayerCount(s);
        Result const total = UHDTV4KResolutionValidator::ValidateRecorderAndPlayerCount(s);
        EXPECT_EQ(rec.GetCode(), c.recorderCode);
        EXPECT_EQ(play.GetCode(), c.playerCode);
        EXPECT_EQ(total.GetCode(), c.totalCode);
        if (c.recorderCode) {
            EXPECT_EQ(Blamed(rec), std::vector<CONFIGPARAM>{CFG_PARAM_NB_RECORDER});
        }
        if (c.playerCode) {
            EXPECT_EQ(Blamed(play), std::vector<CONFIGPARAM>{CFG_PARAM_NB_PLAYER});
        }
        // The total rule blames both counts even when one of them is 0, as in the 3/0 row on
        // chassis 7.
        if (c.totalCode) {
            EXPECT_EQ(Blamed(total), (std::vector<CONFIGPARAM>{CFG_PARAM_NB_RECORDER, CFG_PARAM_NB_PLAYER}));
        }
    }
}

// In mode 5 the accepted base is chassis 16 with codec type 2, 8 codecs, revision 3 and one
// recorder plus one player.
TEST(SHV8KResolution, ModulesAndChannels)
{
    CConfigControl s = Server(16, 2, 8, 5, 1, 1);
    Put(s, {{CFG_PARAM_KJX_REVISION, 3}});
    EXPECT_EQ(SHV8KResolutionValidator::ValidateChassisAndCodecCount(s).GetCode(), 0);
    EXPECT_EQ(SHV8KResolutionValidator::ValidateRecorderAndPlayerCount(s).GetCode(), 0);

    // 1 + 2 = 3 channels exceed what 8K allows; the 1 + 1 above passed.
    Put(s, {{CFG_PARAM_NB_PLAYER, 2}});
    Result const r = SHV8KResolutionValidator::ValidateRecorderAndPlayerCount(s);
    EXPECT_EQ(r.GetCode(), 12582);
    EXPECT_EQ(Blamed(r), (std::vector<CONFIGPARAM>{CFG_PARAM_NB_RECORDER, CFG_PARAM_NB_PLAYER}));

    // Each pair breaks one condition and keeps the other: revision 2 with the right 8 codecs, then
    // revision 3 with only 6 codecs.
    for (auto [revision, codecs] : {std::pair{2u, 8u}, std::pair{3u, 6u}}) {
        Put(s, {{CFG_PARAM_KJX_REVISION, revision}, {CFG_PARAM_NB_PHYSICAL_CODEC, codecs}});
        Result const c = SHV8KResolutionValidator::ValidateChassisAndCodecCount(s);
        EXPECT_EQ(c.GetCode(), 12884);
        // Unlike the UHD-4K chassis rule, which blames the video mode, this refusal names no
        // parameter.
        EXPECT_TRUE(c.GetParameters().Empty());
    }
    // The store still holds 6 codecs and 2 players, both refused in mode 5, so the two zeros below
    // show that the 8K rules do not judge mode 4.
    Put(s, {{CFG_PARAM_VIDEO_MODE, 4}});
    EXPECT_EQ(SHV8KResolutionValidator::ValidateChassisAndCodecCount(s).GetCode(), 0);
    EXPECT_EQ(SHV8KResolutionValidator::ValidateRecorderAndPlayerCount(s).GetCode(), 0);
}

TEST(HardwareLimitations, LongGopPlusLowResolution)
{
    CConfigControl s = Server(8, 1, 6, 2, 2, 2);
    // The combination under test is first chip off with second and third on. It is refused here
    // because no ZGN board is detected.
    Put(s, {{CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 0},
            {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 1},
            {CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1, 1},
            {CFG_PARAM_KJX_REVISION, 2},
            {CFG_PARAM_IS_ZGN_BOARD_DETECTED, 0}});
    auto const rule = &HardwareLimitationsValidator::ValidateHardwareForLongGOPPlusLoResConfiguration;
    Result const r = rule(s);
    EXPECT_EQ(r.GetCode(), 12578);
    EXPECT_EQ(Blamed(r), std::vector<CONFIGPARAM>{CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1});
    Put(s, {{CFG_PARAM_IS_ZGN_BOARD_DETECTED, 1}});
    EXPECT_EQ(rule(s).GetCode(), 0);
    // The board stays detected, so the codec generation alone turns the result back to 12578.
    SetCodecType(s, 2);
    EXPECT_EQ(rule(s).GetCode(), 12578); // a GV4 server cannot
    Put(s, {{CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1}});
    EXPECT_EQ(rule(s).GetCode(), 0); // intra on: not this combination
}

TEST(HardwareLimitations, IntraBitrateOnGv4In1080p)
{
    // 8 recorders and 4 or 5 players: 12 or 13 streams.
    struct Case
    {
        // Chassis of the hardware description, not of the store. In this table the older rule
        // refuses only on WZ_4K and the newer one only on WZ_ZUB.
        SH::Chassis hardware;
        unsigned players, bitrate;
        // Limits are inclusive: with 12 streams WZ_ZUB takes 1000 and refuses 1001, and WZ_4K
        // takes 250 and refuses 251. At 13 streams WZ_ZUB already refuses 600, with a code of its
        // own.
        std::int32_t olderCode, newerCode;
    } const cases[] = {
        {SH::WZ_ZUB, 4, 1000, 0, 0},     {SH::WZ_ZUB, 4, 1001, 0, 15304}, {SH::WZ_ZUB, 5, 600, 0, 15303},
        {SH::WZ_ZUB, 5, 500, 0, 0},      {SH::WZ_4K, 4, 251, 15291, 0},   {SH::WZ_4K, 4, 250, 0, 0},
        {SH::WZ_4K, 0, 400, 0, 0}, // 8 streams: not above 8
    };
    for (const Case& c : cases) {
        CConfigControl s = Server(16, 2, 8, 3, 8, c.players, c.hardware);
        Put(s, {{CFG_PARAM_REQUESTED_VIDEO_BITRATE_1, c.bitrate}});
        SCOPED_TRACE(testing::Message() << c.hardware << " " << c.players << " " << c.bitrate);
        Result const older = HardwareLimitationsValidator::ValidateIntraBitrateUpTo250MbpsForGv4_1080pConfigsAbove8Channels(s);
        Result const newer = HardwareLimitationsValidator::ValidateIntraBitrateForGv4_1080pConfigsOnZubAndGoChassis(s);
        EXPECT_EQ(older.GetCode(), c.olderCode);
        EXPECT_EQ(newer.GetCode(), c.newerCode);
        // A passing result is skipped, as only a refusal has a parameter to blame.
        for (const Result* r : {&older, &newer}) {
            if (r->GetCode() != 0) {
                EXPECT_EQ(Blamed(*r), std::vector<CONFIGPARAM>{CFG_PARAM_REQUESTED_VIDEO_BITRATE_1});
            }
        }
        // Only 1080p on GV4 is bounded.
        Put(s, {{CFG_PARAM_VIDEO_MODE, 2}});
        // Bitrate and channel counts are unchanged, so a row refused above, such as 1001 on
        // WZ_ZUB, now passes because of the mode alone.
        EXPECT_EQ(HardwareLimitationsValidator::ValidateIntraBitrateForGv4_1080pConfigsOnZubAndGoChassis(s).GetCode(), 0);
        EXPECT_EQ(HardwareLimitationsValidator::ValidateIntraBitrateUpTo250MbpsForGv4_1080pConfigsAbove8Channels(s).GetCode(), 0);
    }
}

TEST(HardwareLimitations, DualCodecChannelsNeedDualPowerOnGv3)
{
    // Six recorders and six players on six GV3 modules put two channels of
    // each kind on a codec.
    CConfigControl s = Server(8, 1, 6, 3, 6, 6);
    Put(s, {{CFG_PARAM_DUALPOWER_MODULES, 0}});
    bool dualRec = false, dualPlay = false;
    // Asks the store itself whether some codec carries two channels of a kind. Once one is found,
    // the remaining codecs are not queried, because || stops early.
    for (unsigned c = 0; c < 6; ++c)
        dualRec = dualRec || s.IsCodecCfgDualRecStd(c);
    for (unsigned c = 0; c < 6; ++c)
        dualPlay = dualPlay || s.IsCodecCfgDualPlay(c);
    Result const rec = HardwareLimitationsValidator::ValidateNoDualRecStd1080pWithoutDualPower(s);
    Result const play = HardwareLimitationsValidator::ValidateNoDualPlay1080pWithoutDualPower(s);
    EXPECT_EQ(rec.GetCode(), 15259);
    EXPECT_EQ(play.GetCode(), 15259);
    // Comes after both rules have run, so their codes are reported even if the channel layout is
    // not the intended one.
    ASSERT_TRUE(dualRec && dualPlay) << "the fixture should put two channels on one codec";
    EXPECT_EQ(Blamed(rec), std::vector<CONFIGPARAM>{CFG_PARAM_NB_RECORDER});
    EXPECT_EQ(Blamed(play), std::vector<CONFIGPARAM>{CFG_PARAM_NB_PLAYER});

    // 0x3F has bits 0 to 5 set, one for each of the six modules.
    Put(s, {{CFG_PARAM_DUALPOWER_MODULES, 0x3F}}); // all six modules
    EXPECT_EQ(HardwareLimitationsValidator::ValidateNoDualRecStd1080pWithoutDualPower(s).GetCode(), 0);
    EXPECT_EQ(HardwareLimitationsValidator::ValidateNoDualPlay1080pWithoutDualPower(s).GetCode(), 0);
    // Dual power is taken away again, so the pass below is due to the video mode.
    Put(s, {{CFG_PARAM_DUALPOWER_MODULES, 0}, {CFG_PARAM_VIDEO_MODE, 2}}); // 1080i
    EXPECT_EQ(HardwareLimitationsValidator::ValidateNoDualRecStd1080pWithoutDualPower(s).GetCode(), 0);
    SetCodecType(s, 2);
    Put(s, {{CFG_PARAM_VIDEO_MODE, 3}});
    EXPECT_EQ(HardwareLimitationsValidator::ValidateNoDualPlay1080pWithoutDualPower(s).GetCode(), 0); // not GV3
}

TEST(HardwareLimitations, BitrateWithinTheHardwareDataRate)
{
    CConfigControl s = Server(8, 2, 4, 2, 1, 0);
    // With one recorder at bitrate 100, a RAID bandwidth of 500 suffices and 10 does not; the
    // other values stay as they are between the first two checks.
    Put(s, {{CFG_PARAM_VIDEO_CODEC_TYPE_1, 0},
            {CFG_PARAM_VIDEO_CODEC_SUBTYPE_1, 0},
            {CFG_PARAM_VIDEO_BITRATE_1, 100},
            {CFG_PARAM_RAID_BANDWIDTH, 500},
            {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1},
            {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 0},
            {CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1, 0}});
    EXPECT_EQ(HardwareLimitationsValidator::ValidateBitrate(s).GetCode(), 0);
    Put(s, {{CFG_PARAM_RAID_BANDWIDTH, 10}}); // the disks cannot carry it
    Result const r = HardwareLimitationsValidator::ValidateBitrate(s);
    EXPECT_EQ(r.GetCode(), 15134);
    // The blamed parameter is the requested bitrate, not CFG_PARAM_VIDEO_BITRATE_1 or the RAID
    // bandwidth that the test put.
    EXPECT_EQ(Blamed(r), std::vector<CONFIGPARAM>{CFG_PARAM_REQUESTED_VIDEO_BITRATE_1});
    // Bandwidth goes back to 500, which passed before, so the refusal comes from the codec type. A
    // type the model does not cover is refused, not let through.
    Put(s, {{CFG_PARAM_RAID_BANDWIDTH, 500}, {CFG_PARAM_VIDEO_CODEC_TYPE_1, 26}}); // outside the model
    EXPECT_EQ(HardwareLimitationsValidator::ValidateBitrate(s).GetCode(), 15134);
}

}  // namespace HardwareRulesTestsCases
}  // namespace
