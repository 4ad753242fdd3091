/*
 * Checks the mode, hardware, audio and streaming queries of CConfigControl against tables of
 * expected answers. Put and SetCodecType write parameters into a store, and the queries are then
 * asked of that store; hardware facts go in through the constructor instead, in an SH assembled by
 * Hardware. Several tests keep one store from step to step, so a parameter that a step does not
 * write still holds its earlier value, and the order of the writes matters. The final test has no
 * expected answers and runs the queries over randomly filled stores.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "StoreTestSupport.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/Fuzz/StoreQueries.h"
#include "Qrv/Tavrolix/Data/Servers/ProxyStreamingInfo.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ModeQueriesTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using namespace Qrv::Tavrolix::Hardware;
using SH = ServerHardware;

namespace {

// Collects the four hardware properties that the tests vary; Build fills in the rest with
// constants. A test changes only the fields it cares about, so the defaults decide the outcome of
// the others: no multiviewer, no vp4z, and a GV3 video board.
struct Hardware
{
    MultiviewerBoard multiviewer{0, MultiviewerBoard::NONE};
    bool vp4z = false;
    SH::Chassis chassis = SH::WZ3_6U;
    std::shared_ptr<VideoBoard> video = std::make_shared<GV3>();

    SH Build() const
    {
        // The arguments are positional and several neighbours are plain bools or integers, so a
        // swapped pair could still compile. Keep vp4z directly after multiviewer when this call
        // changes.
        return SH(SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, SH::KJ3P, chassis, SH::REDUNDANT, multiviewer, vp4z, false,
                  false, SH::GBE_ZGN, video, SH::QP873, SH::USB, 171, true, SH::ZGN_10GB, SH::STRV, SH::RAM_1GB, 0,
                  true);
    }
};

// Varies only the interface type; the remaining constructor arguments stay zero or empty.
std::shared_ptr<VideoBoard> Gv4(GV4::InterfaceType type)
{
    return std::make_shared<GV4>(type, 0, GV4::Slots{}, 0);
}

// The codec type travels inside a 212-byte block, as a little-endian 32-bit value at byte offset
// 4. The whole block is replaced, so a call also zeroes whatever the other bytes held.
void SetCodecType(CConfigControl& s, std::uint32_t type)
{
    std::uint8_t infos[212] = {};
    Data::StoreLe32(infos + 4, type);
    ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_CODEC_INFOS, infos, sizeof infos), CFG_RC_OK);
}

// Writes the pairs in list order and stops at the first one refused, naming its id. A failed
// ASSERT leaves only this helper, not the calling test, so the test carries on with the remaining
// values unwritten.
void Put(CConfigControl& s, std::initializer_list<std::pair<CONFIGPARAM, unsigned>> values)
{
    for (const auto& [id, value] : values)
        ASSERT_EQ(s.Set(id, value), CFG_RC_OK) << id;
}

} // namespace

TEST(ModeQueries, VideoModes)
{
    struct Case
    {
        unsigned mode, codecType, uhdFormat;
        std::vector<bool> expected;  // Sd Hd 720 1080 1080I 1080P 4K 8K 4KOn4 4K2SI 8KOn4
    };
    // Mode alone settles the first eight answers; the last three also need the codec type and, for
    // 2SI, the UHD format. In mode 4, codec type 1 gives 4KOn4, type 2 with format 0 gives 4K2SI,
    // and type 2 with format 1 or type 0 gives neither. In mode 5 only the row with codec type 2
    // gives 8KOn4. Mode 6 is HD without belonging to a narrower group.
    Case const cases[] = {
        {0, 1, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, {1, 1, 0, {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {2, 1, 0, {0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0}}, {3, 2, 0, {0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0}},
        {4, 1, 0, {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0}}, {4, 2, 0, {0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0}},
        {4, 2, 1, {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}}, {4, 0, 0, {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {5, 2, 0, {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1}}, {5, 1, 0, {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {6, 2, 0, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.codecType << "/" << c.uhdFormat);
        // A new store for each row keeps the codec block and modes of the previous row from
        // leaking into this one.
        CConfigControl s;
        Put(s, {{CFG_PARAM_VIDEO_MODE, c.mode}, {CFG_PARAM_UHD_FORMAT, c.uhdFormat}});
        SetCodecType(s, c.codecType);
        std::vector<bool> const got{s.IsCurrentModeSd(), s.IsCurrentModeHd(),    s.IsHdMode720P(),
                                    s.IsHdMode1080(),    s.IsHdMode1080I(),      s.IsHdMode1080P(),
                                    s.IsUHdTv4K(),       s.IsShv8K(),            s.IsUHdTv4KOn4Stream(),
                                    s.IsUHdTv4K2SI(),    s.IsSHV8KOn4Stream()};
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(s.GetCodecType(), c.codecType);
        // Codec type 0, used by one of the rows, must answer no to both of these.
        EXPECT_EQ(s.IsGv3(), c.codecType == 1);
        EXPECT_EQ(s.IsGv4(), c.codecType == 2);
    }
}

TEST(ModeQueries, DualModes)
{
    // 3G, level A, level B, dual, dual file
    std::vector<std::vector<bool>> const expected = {
        {0, 0, 0, 0, 0}, {1, 0, 1, 0, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 1, 0},
        {1, 0, 1, 0, 0}, {1, 1, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0},
    };
    // One store is enough here, since each pass overwrites the single parameter that changes. The
    // mode is also the row index into the table; modes 1 and 4 differ only in the dual file
    // column.
    CConfigControl s;
    for (unsigned mode = 0; mode < expected.size(); ++mode) {
        SCOPED_TRACE(mode);
        Put(s, {{CFG_PARAM_VIDEO_3G_DUAL_MODE, mode}});
        std::vector<bool> const got{s.Is3GDualMode3G(), s.Is3GDualMode3GLevelA(), s.Is3GDualMode3GLevelB(),
                                    s.Is3GDualModeDual(), s.IsCodecCfgDualFile()};
        EXPECT_EQ(got, expected[mode]);
        // The overload with an argument judges the mode passed in, while the one without takes the
        // stored mode. Both must agree with the same table row.
        EXPECT_EQ(s.Is3GDualMode3G(mode), expected[mode][0]);
        EXPECT_EQ(s.Is3GDualModeDual(mode), expected[mode][3]);
    }
}

TEST(ModeQueries, BoardsAndDetectedHardware)
{
    CConfigControl s;
    // Only bit 1 of the ZGN capabilities is set. That makes capability 33 supported and 32
    // unsupported, which fits a position counted from 32: 33 - 32 = 1. An all-ones GBE2 revision
    // together with a GBE1 revision of 1 must not count as a detected board.
    Put(s, {{CFG_PARAM_KJX_REVISION, 3}, {CFG_PARAM_ACODEC_BOARD_FEATURES, 5}, {CFG_PARAM_NB_PHYSICAL_CODEC, 3},
            {CFG_PARAM_XDCAM_MODULE_PRESENT, 0x80000101u}, {CFG_PARAM_DUALPOWER_MODULES, 0x3},
            {CFG_PARAM_GBE1_REVISION, 1}, {CFG_PARAM_GBE2_REVISION, 0xFFFFFFFFu}, {CFG_PARAM_IS_ZGN_BOARD_DETECTED, 1},
            {CFG_PARAM_ZGN_CAPABILITIES, 0x2}});
    EXPECT_TRUE(s.IsKj4());
    EXPECT_FALSE(s.IsKj3p() || s.IsKj3() || s.IsBrzx());
    EXPECT_TRUE(s.IsNf3());
    EXPECT_EQ(s.GetPhysicalCodecCount(), 3u);
    EXPECT_TRUE(s.IsHardwareXDCamCapable());
    EXPECT_FALSE(s.IsHardwareDualPowerCapable());
    EXPECT_FALSE(s.IsGbeBoardDetected());
    EXPECT_FALSE(s.IsZgn1GbeCapable());
    EXPECT_TRUE(s.IsZgn10GbeCapable());
    EXPECT_TRUE(s.IsZgnCapabilitySupported(33));
    EXPECT_FALSE(s.IsZgnCapabilitySupported(32));
    // The capability word still holds 0x2, so the 10GbE answer turns false because the board is no
    // longer detected. GBE1 also keeps its revision of 1 while GBE2 moves from all ones to 7, and
    // the board now counts as detected.
    Put(s, {{CFG_PARAM_IS_ZGN_BOARD_DETECTED, 0}, {CFG_PARAM_GBE2_REVISION, 7}, {CFG_PARAM_ACODEC_BOARD_FEATURES, 6}});
    EXPECT_FALSE(s.IsZgn10GbeCapable());
    EXPECT_TRUE(s.IsGbeBoardDetected());
    EXPECT_FALSE(s.IsNf3());

    std::uint8_t board[16] = {};
    board[2] = 0xF2;
    ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_BOARD_INFOS, board, sizeof board), CFG_RC_OK);
    EXPECT_TRUE(s.UseCustomGLKSyncDetector());

    struct Case
    {
        std::shared_ptr<VideoBoard> video;
        bool xip, sdi12g;
    };
    // The XIP interface answers yes to both questions, so it also counts as 12G SDI. The reverse
    // does not hold: SDI_12G has no XIP, and SDI_3G has neither.
    Case const boards[] = {{std::make_shared<GV3>(), false, false},
                           {std::make_shared<DORV>(), false, false},
                           {Gv4(GV4::XIP), true, true},
                           {Gv4(GV4::SDI_12G), false, true},
                           {Gv4(GV4::SDI_3G), false, false}};
    for (const Case& c : boards) {
        Hardware h;
        h.video = c.video;
        // Nothing is written to this store, so the two answers come from the hardware handed to
        // the constructor.
        CConfigControl const b(h.Build(), Features());
        EXPECT_EQ(b.HasXIPInterface(), c.xip);
        EXPECT_EQ(b.Has12GSDIInterface(), c.sdi12g);
    }
}

TEST(ModeQueries, CodecChipsAndSettings)
{
    CConfigControl s;
    // The chips become bits in order, the first chip being bit 0. With the first off and the other
    // two on, the bitmap is 2 + 4 = 6.
    Put(s, {{CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 0}, {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 1},
            {CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1, 1}});
    EXPECT_EQ(s.GetBitmapCodec(), 6u);
    EXPECT_TRUE(s.IsPlayoutLongGop());
    EXPECT_FALSE(s.IsLongGopOnly());
    // Leaves the second chip as the only active one of the three, and this is the state that
    // counts as long GOP only.
    Put(s, {{CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1, 0}});
    EXPECT_TRUE(s.IsLongGopOnly());
    SetCodecType(s, 2);
    Put(s, {{CFG_PARAM_KJX_REVISION, 1}});
    EXPECT_TRUE(s.IsLowResAvailable());
    // The two calls bracket the boundary: codec choice 4 is HD and 3 is not. The function is
    // static, so no stored value takes part.
    EXPECT_TRUE(CConfigControl::IsAnHDCodec(static_cast<CFG_VALUE_VIDEO_CODEC_CHOICE>(4)));
    EXPECT_FALSE(CConfigControl::IsAnHDCodec(static_cast<CFG_VALUE_VIDEO_CODEC_CHOICE>(3)));

    // The codec type 2 written earlier is still in the store, and this query relies on it. The
    // limit is strict: 251 is above it, 250 is not.
    Put(s, {{CFG_PARAM_VIDEO_MODE, 3}, {CFG_PARAM_REQUESTED_VIDEO_BITRATE_1, 251}});
    EXPECT_TRUE(s.IsGV41080pAndBitrateAbove250Mbps());
    Put(s, {{CFG_PARAM_REQUESTED_VIDEO_BITRATE_1, 250}});
    EXPECT_FALSE(s.IsGV41080pAndBitrateAbove250Mbps());
}

TEST(ModeQueries, TenBitEncoding)
{
    CConfigControl s;
    // Runs past the highest ten-bit type, 25, and tries both subtypes, because types 4 and 24 are
    // ten-bit only with subtype 2. Type 4 must answer no for subtype 0 and yes for subtype 2,
    // while type 5 answers yes for both.
    for (unsigned type = 0; type <= 27; ++type) {
        for (unsigned subtype : {0u, 2u}) {
            // Channels are numbered from zero, so 11 is the last of the twelve, and its parameters
            // lie 11 past those of the first channel.
            Put(s, {{static_cast<CONFIGPARAM>(CFG_PARAM_VIDEO_CODEC_TYPE_1 + 11), type},
                    {static_cast<CONFIGPARAM>(CFG_PARAM_VIDEO_CODEC_SUBTYPE_1 + 11), subtype}});
            bool const expected = type == 5 || (type >= 9 && type <= 17) || type == 22 || type == 23 || type == 25 ||
                                  ((type == 4 || type == 24) && subtype == 2);
            EXPECT_EQ(s.Is10BitEncoding(11), expected) << type << "/" << subtype;
        }
    }
    // Beyond the twelve codec channels there is nothing to ask: channel 12
    // would read the first codec subtype.
    Put(s, {{CFG_PARAM_VIDEO_CODEC_SUBTYPE_1, 5}});
    // Pins the layout that gives the next check its force. Channel 100 without a bound would land
    // on the first subtype, which now holds 5, and 5 read as a type is ten-bit. The answer can
    // therefore be false only if the channel number is checked first.
    ASSERT_EQ(CFG_PARAM_VIDEO_CODEC_TYPE_1 + 100, CFG_PARAM_VIDEO_CODEC_SUBTYPE_1);
    EXPECT_FALSE(s.Is10BitEncoding(100));
    EXPECT_FALSE(s.Is10BitEncoding(12));
    // The largest unsigned value: added to a parameter id in 32-bit arithmetic it wraps round to
    // the id just before the first type, so a check made after the addition could miss it.
    EXPECT_FALSE(s.Is10BitEncoding(0xFFFFFFFFu));
}

TEST(ModeQueries, Multiviewer)
{
    struct Case
    {
        MultiviewerBoard::MultiviewerType type;
        std::int32_t version;
        bool vp4z;
        unsigned mode, chassisParameter;
        unsigned multiviewer, count, inputs;
        bool vp4Mode, isoMode;
    };
    // Version 1280 gives VP4 mode, while 1279 and -1 give the iso-functional mode. The chassis
    // parameter changes the counts: on a 1280 board in mode 2, values 3, 7 and 8 give 2, 3 and 4
    // multiviewers with 0, 1 and 2 external inputs. Without a board, vp4z yields kind 3 in mode 2
    // but nothing in mode 5. In the last row a VP4 board is present as well, and its kind 2 wins.
    Case const cases[] = {
        {MultiviewerBoard::NONE, 0, false, 2, 0, 0, 0, 0, false, false},
        {MultiviewerBoard::ZOLT_QUAD_SPLIT, 0, false, 2, 0, 1, 2, 0, false, false},
        {MultiviewerBoard::ZOLT_VP4, 1280, false, 2, 3, 2, 2, 0, true, false},
        {MultiviewerBoard::ZOLT_VP4, 1280, false, 2, 7, 2, 3, 1, true, false},
        {MultiviewerBoard::ZOLT_VP4, 1280, false, 2, 8, 2, 4, 2, true, false},
        {MultiviewerBoard::ZOLT_VP4, 1279, false, 2, 8, 2, 2, 2, false, true},
        {MultiviewerBoard::ZOLT_VP4, -1, false, 2, 8, 2, 4, 2, false, true},
        {MultiviewerBoard::ZOLT_VP4, 1280, false, 2, 20, 2, 4, 0, true, false},
        {MultiviewerBoard::NONE, 0, true, 2, 0, 3, 4, 2, true, false},
        {MultiviewerBoard::NONE, 0, true, 5, 0, 0, 0, 0, false, false},
        {MultiviewerBoard::ZOLT_VP4, 1280, true, 5, 13, 2, 3, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.version << "/" << c.vp4z << "/" << c.mode << "/"
                                        << c.chassisParameter);
        Hardware h;
        // The board takes the version first and the type second, the opposite of the order in the
        // case table.
        h.multiviewer = {c.version, c.type};
        h.vp4z = c.vp4z;
        CConfigControl s(h.Build(), Features());
        Put(s, {{CFG_PARAM_VIDEO_MODE, c.mode}, {CFG_PARAM_CHASSIS_TYPE, c.chassisParameter}});
        EXPECT_EQ(s.GetMultiviewer(), c.multiviewer);
        EXPECT_EQ(s.HasMultiviewerHardware(), c.multiviewer != 0);
        // Kinds 2 and 3 both count as VP4: the first comes from the board, the second from the
        // vp4z flag.
        EXPECT_EQ(s.IsVP4Multiviewer(), c.multiviewer >= 2);
        EXPECT_EQ(s.GetMultiviewerCount(), c.count);
        EXPECT_EQ(s.GetMultiviewerExternalInputCount(), c.inputs);
        EXPECT_EQ(s.IsMultiviewerVp4Mode(), c.vp4Mode);
        EXPECT_EQ(s.IsMultiviewerIsoFunctionalVp4Mode(), c.isoMode);
    }

    // UHD on four streams takes the external inputs of the VP4 board.
    Hardware h;
    // The same board and chassis parameter gave 2 external inputs in mode 2 in the table above.
    // Mode 4 with codec type 1 is the four-stream case, so the count must drop to 0.
    h.multiviewer = {1280, MultiviewerBoard::ZOLT_VP4};
    CConfigControl s(h.Build(), Features());
    Put(s, {{CFG_PARAM_VIDEO_MODE, 4}, {CFG_PARAM_CHASSIS_TYPE, 8}});
    SetCodecType(s, 1);
    EXPECT_EQ(s.GetMultiviewerExternalInputCount(), 0u);
}

TEST(ModeQueries, ChassisAndColour)
{
    struct Case
    {
        SH::Chassis chassis;
        unsigned mode, resolution, gamut, hdr;
        bool older, playerResolution, upscaling, sdr;
    };
    // The first two rows differ only in the chassis, and that flips all four answers. Upscaling
    // needs more than the player resolution being available: with WZ_ZUB in mode 3 it holds for
    // resolution 0 but not for 1. SDR conversion is offered for gamut 1 without HDR and for HDR
    // profile 1 with gamut 0, but not when both are 0 or for gamut 3 with profile 1.
    Case const cases[] = {
        {SH::JQ_4K, 3, 0, 1, 0, true, false, false, false},
        {SH::WZ_ZUB, 3, 0, 1, 0, false, true, true, true},
        {SH::WZ_ZUB, 3, 1, 3, 1, false, true, false, false},
        {SH::WZ_ZUB, 2, 0, 0, 0, false, false, false, false},
        {SH::WZ_GO, 2, 0, 0, 1, false, false, false, true},
    };
    for (const Case& c : cases) {
        Hardware h;
        // The chassis is set in the hardware here, unlike the multiviewer test, which varies the
        // CFG_PARAM_CHASSIS_TYPE parameter.
        h.chassis = c.chassis;
        CConfigControl s(h.Build(), Features());
        Put(s, {{CFG_PARAM_VIDEO_MODE, c.mode}, {CFG_PARAM_VIDEO_PLAYER_RESOLUTION, c.resolution},
                {CFG_PARAM_COLOR_GAMUT, c.gamut}, {CFG_PARAM_HDR_PROFILE, c.hdr}});
        EXPECT_EQ(s.IsWZ4KOrOlder(), c.older);
        EXPECT_EQ(s.UsingVideoPlayerResolutionAvailable(), c.playerResolution);
        EXPECT_EQ(s.IsUpscalingPlayerUHD4KOn1080PConfig(), c.upscaling);
        EXPECT_EQ(s.MultiviewerSDRConversionAvailable(), c.sdr);
    }
}

TEST(ModeQueries, BaseConfigurationGraphicsAndServer)
{
    CConfigControl s;
    // Goes one past the last base that belongs to either group, so 7 must be neither. Base 3 shows
    // that the clip rule is narrower than the first query: it answers yes to IsModePyv, yet has no
    // automake clips.
    for (unsigned base = 0; base <= 7; ++base) {
        Put(s, {{CFG_PARAM_BASE_CONFIG, base}});
        EXPECT_EQ(s.IsModePyv(), base < 4 || base == 5) << base;
        EXPECT_EQ(s.IsBaseConfigTrundel(), base == 4 || base == 6) << base;
        EXPECT_EQ(CConfigControl::IsAutomakeClipsAvailable(static_cast<CFG_VALUE_BASE_CONFIG>(base)),
                  base <= 2 || base == 5);
    }
    for (unsigned mode = 0; mode <= 4; ++mode) {
        // Three separate parameters receive the same number to share one loop; each query below is
        // still judged against its own. Value 4 matches none of the three named Doram modes but is
        // nonzero, so some mode still counts as enabled. An eligible server is anything except 2,
        // whereas at startup only 1 qualifies.
        Put(s, {{CFG_PARAM_DORAM_MODE, mode}, {CFG_PARAM_TEVO_SERVER, mode}, {CFG_PARAM_TEVO_VISIBILITY, mode}});
        EXPECT_EQ(s.IsDoramLiveModeEnabled(), mode == 1);
        EXPECT_EQ(s.IsDoramZoomModeEnabled(), mode == 2);
        EXPECT_EQ(s.IsDoramProtocolModeEnabled(), mode == 3);
        EXPECT_EQ(s.IsAnDoramModeEnabled(), mode != 0);
        EXPECT_EQ(s.IsEligibleServer(), mode != 2);
        EXPECT_EQ(s.IsEligibleServerAtStartUp(), mode == 1);
        EXPECT_EQ(s.HasTevoVisibility(), mode == 0);
    }
    // Writes 2 rather than 1 to show that the offside switch accepts a nonzero value other than
    // one.
    Put(s, {{CFG_PARAM_INTERNAL_OFFSIDE_LINE_ENABLED, 2}, {CFG_PARAM_UTC_OFFSET_ENABLED, 1}});
    EXPECT_TRUE(s.IsInternalOffsideLineEnabled());
    EXPECT_TRUE(s.HasCustomOffset());
}

TEST(ModeQueries, FeatureSwitchesForward)
{
    // With neither hardware nor features passed in, all three switches are expected to be on.
    CConfigControl const on;
    EXPECT_TRUE(on.IsBitrateConfigurationExtended() && on.AreNewCodecsAvailable() && on.HasLiveToTape());
    // The first, fourth and fifth features are on here and must not turn on any of the three
    // queries. The case below reverses those three and enables the second and sixth, so reading a
    // neighbouring feature by mistake would show up.
    CConfigControl const off(SH(), Features(true, false, false, true, true, false));
    EXPECT_FALSE(off.IsBitrateConfigurationExtended() || off.AreNewCodecsAvailable() || off.HasLiveToTape());
    CConfigControl const some(SH(), Features(false, true, false, false, false, true));
    EXPECT_TRUE(some.IsBitrateConfigurationExtended());
    EXPECT_FALSE(some.AreNewCodecsAvailable());
    EXPECT_TRUE(some.HasLiveToTape());
}

TEST(ModeQueries, TimeOffset)
{
    struct Case
    {
        unsigned zone, leap;
        int seconds;
    };
    // The result is the zone's offset in seconds minus the leap seconds: zone 15 with 37 gives
    // 3600 - 37 = 3563. The zone is a table position, not an hour, so zone 4 is -9.5 hours and
    // zone 35 is 12.75 hours, or 45900 - 1 = 45899. Zone 38 and the all-ones value contribute no
    // offset. An all-ones leap count acts as -1, hence 0 + 1 = 1.
    Case const cases[] = {{15, 37, 3563},     {14, 0, 0},         {38, 37, -37},      {0, 0, -43200},
                          {4, 0, -34200},     {11, 0, -12600},    {37, 0, 50400},     {35, 1, 45899},
                          {0xFFFFFFFFu, 0, 0}, {14, 0xFFFFFFFFu, 1}};
    CConfigControl s;
    // Must stay ahead of the first Put, since it reads a store that has not been written to yet.
    EXPECT_EQ(s.GetCurrentOffsetToSecond(), 3563);  // the defaults
    for (const Case& c : cases) {
        Put(s, {{CFG_PARAM_UTC_OFFSET_TIME, c.zone}, {CFG_PARAM_UTC_OFFSET_LEAP_SECOND, c.leap}});
        EXPECT_EQ(s.GetCurrentOffsetToSecond(), c.seconds) << c.zone << "/" << c.leap;
    }
}

TEST(ModeQueries, AudioLayout)
{
    struct Case
    {
        unsigned count, mono, xfer;
    };
    // The stored count is a code: 2 to 6 stand for 4, 8, 16, 24 and 32 mono tracks, and codes 0
    // and 7 fall back to 4. Transfers follow as tracks divided by four, for example 24 / 4 = 6.
    Case const cases[] = {{2, 4, 1}, {3, 8, 2}, {4, 16, 4}, {5, 24, 6}, {6, 32, 8}, {7, 4, 1}, {0, 4, 1}};
    CConfigControl s;
    for (const Case& c : cases) {
        Put(s, {{CFG_PARAM_AUDIO_MONO_COUNT, c.count}});
        EXPECT_EQ(s.GetNbAudioMono(), c.mono) << c.count;
        EXPECT_EQ(s.GetNbXferPerChannel(), c.xfer) << c.count;
    }
    // These values are codes too, each with its own scale: 1 gives 128 MADI inputs, 2 gives 16
    // digital ones, and 3 gives no analog ones.
    Put(s, {{CFG_PARAM_AUDIO_MADI_INPUT_COUNT, 1}, {CFG_PARAM_AUDIO_DIGITAL_INPUT_COUNT, 2},
            {CFG_PARAM_AUDIO_ANALOG_INPUT_COUNT, 3}});
    AudioInputsConfiguration const inputs = s.GetAudioInputsConfiguration();
    EXPECT_EQ(inputs.madi, 128u);
    EXPECT_EQ(inputs.digital, 16u);
    EXPECT_EQ(inputs.analog, 0u);
    // Only 1 and 2 carry over unchanged; 0, 3 and 4 all become 0.
    for (unsigned v = 0; v <= 4; ++v)
        EXPECT_EQ(CConfigControl::GetSameJ3FormatValueAsJ4(static_cast<CFG_VALUE_MONITORING_J4>(v)),
                  v == 1 ? 1u : v == 2 ? 2u : 0u);
}

TEST(ModeQueries, HorizontalFilterAndBitrate)
{
    struct Case
    {
        unsigned mode, filter, width;
    };
    // A filter code counts only in a mode that supports it, otherwise the width is 0. Code 13
    // gives 7680 in mode 5 but 0 in mode 4, and code 12 gives 3840 in mode 4 but 0 in modes 0 and
    // 6.
    Case const cases[] = {{1, 1, 640},  {1, 6, 1280}, {1, 5, 0},     {2, 7, 1372},  {3, 11, 1920}, {3, 4, 0},
                          {4, 13, 0},   {4, 12, 3840}, {5, 13, 7680}, {0, 3, 0},     {0, 12, 0},   {6, 12, 0}};
    CConfigControl s;
    for (const Case& c : cases) {
        Put(s, {{CFG_PARAM_VIDEO_MODE, c.mode}, {CFG_PARAM_HORIZONTAL_FILTER_1, c.filter}});
        EXPECT_EQ(s.GetHorizontalFilter(), c.width) << c.mode << "/" << c.filter;
    }
    // 100 megabits are 12,500,000 bytes per second, and a fiftieth of that is 250,000. With flag 1
    // the divisor is 60000/1001, about 59.94, which gives 208,541.67 and is cut down to 208,541.
    EXPECT_EQ(CConfigControl::BitrateToBytes(100, 0), 250000u);
    EXPECT_EQ(CConfigControl::BitrateToBytes(100, 1), 208541u);
    EXPECT_EQ(CConfigControl::BitrateToBytes(0, 1), 0u);
    // 2^32 - 1 megabits: the low 32 bits of the 64-bit byte count.
    EXPECT_EQ(CConfigControl::BitrateToBytes(0xFFFFFFFFu, 0), static_cast<unsigned>(10737418237500ull & 0xFFFFFFFFu));
}

TEST(ModeQueries, DolbyRecorderTracks)
{
    CConfigControl s;
    // Recorder blocks lie 100 ids apart and tracks 1 apart, so the offset 100 + 31 from recorder 7
    // is track 32 of recorder 8. Audio code 6 means 32 tracks, so the two marked tracks are the
    // first and last of the configured range, and a loop ending early would miss the second.
    Put(s, {{CFG_PARAM_AUDIO_MONO_COUNT, 6}, {CFG_PARAM_NB_RECORDER, 8}, {CFG_PARAM_SAMPLE_RATE_CONVERTER, 1},
            {CFG_PARAM_AUDIO_RECORDER1_TYPE_MONO_1, 5}, {CFG_PARAM_AUDIO_RECORDER1_MONO_1, 9},
            {static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_RECORDER7_TYPE_MONO_1 + 100 + 31), 5},
            {static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_RECORDER7_MONO_1 + 100 + 31), 4}});
    unsigned pairs = 0, converters = 0;
    EXPECT_TRUE(s.GetDolbyRecStatus(pairs, converters));
    EXPECT_EQ(pairs, (1u << 1) | (1u << 4));
    // With the converter parameter on, the pairs that carry no Dolby fill the rest of the eight
    // bits: pairs is 2 + 16 = 18, so converters is 255 - 18 = 237.
    EXPECT_EQ(converters, 255u & ~pairs);

    // A source of 16 or more, or kind 6, makes the answer true without a bit.
    Put(s, {{CFG_PARAM_AUDIO_RECORDER1_MONO_1, 16},
            {static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_RECORDER7_TYPE_MONO_1 + 100 + 31), 6},
            {CFG_PARAM_SAMPLE_RATE_CONVERTER, 0}});
    EXPECT_TRUE(s.GetDolbyRecStatus(pairs, converters));
    // The variable still held 18 from the previous call, so a zero here also shows that the query
    // resets its outputs instead of adding to them.
    EXPECT_EQ(pairs, 0u);
    EXPECT_EQ(converters, 0u);

    // Recorder 9 lies beyond the 8 recorders configured.
    Put(s, {{CFG_PARAM_AUDIO_RECORDER1_TYPE_MONO_1, 0},
            {static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_RECORDER7_TYPE_MONO_1 + 100 + 31), 0},
            {static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_RECORDER7_TYPE_MONO_1 + 200), 7}});
    EXPECT_FALSE(s.GetDolbyRecStatus(pairs, converters));
    // Nothing but the count changes, which brings recorder 9 and its track of kind 7 into range.
    // That track stays marked for the two checks that follow, so their false answers come from the
    // counts 13 and 0 alone.
    Put(s, {{CFG_PARAM_NB_RECORDER, 9}});
    EXPECT_TRUE(s.GetDolbyRecStatus(pairs, converters));
    // A count beyond the twelve recorders the store has describes none.
    Put(s, {{CFG_PARAM_NB_RECORDER, 13}});
    EXPECT_FALSE(s.GetDolbyRecStatus(pairs, converters));
    Put(s, {{CFG_PARAM_NB_RECORDER, 0}});
    EXPECT_FALSE(s.GetDolbyRecStatus(pairs, converters));
}

TEST(ModeQueries, DolbyPlayerTracks)
{
    CConfigControl s;
    Put(s, {{CFG_PARAM_AUDIO_MONO_COUNT, 6}, {CFG_PARAM_NB_PLAYER, 6}});
    // Track 2 of every player on output 4; track 1 of player 1 on output 2.
    for (unsigned p = 0; p < 6; ++p)
        Put(s, {{static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT4_MONO_1 + 100 * p + 1), 2}});
    Put(s, {{CFG_PARAM_AUDIO_PLAYER1_TYPE_OUT2_MONO_1, 2}});

    // The nines show that old contents are cleared rather than merged. The fourth word is a guard,
    // because the length passed below is 12 bytes, or three words.
    unsigned bits[4] = {9, 9, 9, 0xDEADBEEF};
    s.GetDolbyPlayStatus(bits, 12);
    // With 32 tracks per player, each word holds one player, so 12 bytes cover players 1 to 3.
    // Player 1 has tracks 1 and 2 marked, bits 0 and 1, which makes 3; the other two have only
    // track 2, which makes 2.
    EXPECT_EQ(bits[0], 0x3u);
    EXPECT_EQ(bits[1], 0x2u);
    EXPECT_EQ(bits[2], 0x2u);
    EXPECT_EQ(bits[3], 0xDEADBEEFu);  // beyond the buffer

    Put(s, {{CFG_PARAM_AUDIO_MONO_COUNT, 4}});
    s.GetDolbyPlayStatus(bits, 12);
    // 16 tracks per channel: player p's track 2 is bit 16 (p - 1) + 1.
    EXPECT_EQ(bits[0], 0x3u | 1u << 17);
    // Two players now share a word, so all six fit in the three words. Player 3's track 2 is bit
    // 16 * 2 + 1 = 33, which is bit 1 of this word, and player 4's is bit 49, which is bit 17.
    EXPECT_EQ(bits[1], 0x2u | 1u << 17);
    EXPECT_EQ(bits[2], 0x2u | 1u << 17);

    // A zero length must leave the word alone, and the null pointer below must be tolerated even
    // with a nonzero length.
    unsigned untouched = 7;
    s.GetDolbyPlayStatus(&untouched, 0);
    EXPECT_EQ(untouched, 7u);
    s.GetDolbyPlayStatus(nullptr, 12);

    // Seven players are more than the query accepts, so no track is reported. The words held bits
    // from the previous call, so the zero shows that they are cleared even then.
    Put(s, {{CFG_PARAM_NB_PLAYER, 7}});
    s.GetDolbyPlayStatus(bits, 12);
    EXPECT_EQ(bits[0] | bits[1] | bits[2], 0u);
}

TEST(ModeQueries, ProxyStreamingFeed)
{
    using Qrv::Tavrolix::Data::Channels::Guid;
    using Qrv::Tavrolix::Data::Servers::IpAddress;
    using Qrv::Tavrolix::Data::Servers::ProxyStreamingInfoChannels;
    CConfigControl s;
    // Codec choice 0 on the third chip switches the proxy feed off, so both lists stay empty
    // although recorders and a player are configured.
    Put(s, {{CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1, 0}, {CFG_PARAM_NB_RECORDER, 2}, {CFG_PARAM_NB_PLAYER, 1},
            {CFG_PARAM_SERIAL_NUMBER, 1234},
            {DEPRECATED_CFG_PARAM_EDIT_ZOLT_IP_ADDRESS, Helpers::IpConverter::MakeIpAddress(192, 168, 10, 10)}});
    ProxyStreamingInfoChannels recorders, players;
    s.FeedProxyStreamingData(recorders, players);
    EXPECT_EQ(recorders.Size() + players.Size(), 0u);

    Put(s, {{CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1, 1}});
    s.FeedProxyStreamingData(recorders, players);
    ASSERT_EQ(recorders.Size(), 2u);
    ASSERT_EQ(players.Size(), 1u);
    const auto& second = recorders.entries[1];
    // The identifier counts channels from zero, so the second recorder is 1, and its last part is
    // the serial number times ten: 1234 becomes 12340.
    EXPECT_EQ(second.GetGuidChannel(), Guid(Guid::Type::Recorder, 1, 12340));
    // The last address field is the channel number counted from one. The third field tells the
    // streams apart: 25, 35 and 45 for a recorder's video, audio and ancillary data, and one more
    // for a player, as in 26 and 46 below.
    EXPECT_EQ(second.VideoProxyStreamingInfo().DstAddress(), IpAddress(239, 10, 25, 2));
    EXPECT_EQ(second.AudioProxyStreamingInfo().DstAddress(), IpAddress(239, 10, 35, 2));
    EXPECT_EQ(second.AncDataProxyStreamingInfo().DstAddress(), IpAddress(239, 10, 45, 2));
    EXPECT_EQ(second.VideoProxyStreamingInfo().SrcPort(), 12700u);
    EXPECT_EQ(second.AncDataProxyStreamingInfo().DstPort(), 12700u);
    const auto& player = players.entries[0];
    EXPECT_EQ(player.GetGuidChannel(), Guid(Guid::Type::Player, 0, 12340));
    EXPECT_EQ(player.VideoProxyStreamingInfo().DstAddress(), IpAddress(239, 10, 26, 1));
    EXPECT_EQ(player.AncDataProxyStreamingInfo().DstAddress(), IpAddress(239, 10, 46, 1));

    // Counts beyond the channels the server has describe no channel (and
    // never build an address field above 255).
    Put(s, {{CFG_PARAM_NB_RECORDER, 300}, {CFG_PARAM_NB_PLAYER, 0xFFFFFFFFu}});
    // The earlier lists already hold three entries, so new ones are needed for a total of zero to
    // mean that nothing was added.
    ProxyStreamingInfoChannels moreRecorders, morePlayers;
    EXPECT_NO_THROW(s.FeedProxyStreamingData(moreRecorders, morePlayers));
    EXPECT_EQ(moreRecorders.Size() + morePlayers.Size(), 0u);
}

TEST(ModeQueries, SuperSlowMotionDefault)
{
    struct Case
    {
        unsigned mode, cameras, speed, parity, on3G, value;
    };
    // The fourth and fifth rows differ only in the 3G flag, which moves the value from 33 to 38.
    // With no cameras the answer is 0 even at speed 6, and mode 4 gives 0 even with nine cameras.
    Case const cases[] = {
        {0, 1, 1, 1, 0, 2}, {0, 1, 0, 0, 0, 0}, {0, 2, 1, 0, 1, 3},  {2, 1, 6, 0, 1, 33},
        {2, 1, 6, 0, 0, 38}, {3, 3, 2, 0, 1, 39}, {2, 1, 0, 1, 0, 5}, {2, 0, 6, 1, 1, 0},
        {2, 1, 0, 0, 2, 5}, {4, 9, 0, 0, 0, 0},
    };
    CConfigControl s;
    for (const Case& c : cases) {
        // Writes all five inputs for every row, so the shared store carries nothing over between
        // cases.
        Put(s, {{CFG_PARAM_VIDEO_MODE, c.mode}, {CFG_PARAM_SPYV_REC_CAMERA_COUNT, c.cameras},
                {CFG_PARAM_SPYV_REC_SPEED, c.speed}, {CFG_PARAM_SPYV_REC_PARITY, c.parity},
                {CFG_PARAM_SPYV_REC_ON_3G_SDI, c.on3G}});
        EXPECT_EQ(s.GetSPYVRecDefaultValue(), c.value)
            << c.mode << " " << c.cameras << " " << c.speed << " " << c.parity << " " << c.on3G;
    }
}

// Random values in every slot of a live-style store, as a damaged line file
// or shared configuration could present them: every query must answer
// without reading or writing outside its tables (ASan and UBSan watch).
TEST(ModeQueries, RandomBlobsNeverBreakAQuery)
{
    // A fixed seed makes a failing round repeatable. The board versions and the blobs draw from
    // this one generator in turn, so an extra draw changes all the data after it.
    std::mt19937 random(2024);
    std::vector<SH> hardware;
    for (const auto& video : {std::shared_ptr<VideoBoard>(std::make_shared<GV3>()), Gv4(GV4::XIP)}) {
        Hardware h;
        h.video = video;
        // The unsigned draw is converted to a signed version, so negative versions can turn up as
        // well.
        h.multiviewer = {static_cast<std::int32_t>(random()), MultiviewerBoard::ZOLT_VP4};
        h.vp4z = video->GetType() == VideoBoard::GV4_BOARD;
        h.chassis = SH::WZ_GO;
        hardware.push_back(h.Build());
    }
    for (int round = 0; round < 40; ++round) {
        // Half the rounds with small counts.
        CConfigControl store(StoreTestSupport::RandomBlob(random, round % 2 == 0), hardware[round % hardware.size()],
                             Features());
        // No answers are compared here, because random contents have no expected result; the round
        // passes if the queries run through.
        Testing::RunStoreQueries(store);
    }
}

}  // namespace ModeQueriesTestsCases
}  // namespace
