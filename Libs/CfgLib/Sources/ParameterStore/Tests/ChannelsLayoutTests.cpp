/*
 * Checks how recorders and players are spread over the codecs. The ChannelsSnapshot cases fill a
 * CConfigControl and look at the ChannelsConfiguration it creates; the ChannelsAssignment cases
 * build that configuration directly with Config and Group and pass it to the functions in
 * Assignment. Those functions answer through output arguments, so many cases preset the outputs
 * with values that would show up if a call failed to write them, or wrote where it should not.
 */
#include <gtest/gtest.h>

#include "Dependencies/SPYVConfigurations.h"
#include "ParameterStore/ChannelsConfiguration.h"
#include "ParameterStore/Tests/ChannelsFixtures.h"
#include "ParameterStore/ConfigControl.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ChannelsLayoutTestsCases {

using namespace Qrv::Tavrolix::Channels;
using namespace Qrv::Tavrolix::Channels::Testing;
using namespace Qrv::Tavrolix::Configuration;
using SH = Qrv::Tavrolix::Hardware::ServerHardware;
namespace A = Qrv::Tavrolix::Channels::Assignment;

namespace {

// Has two uses here: as the codec argument it asks about the whole layout, and as an answer it
// says that no codec has that role.
constexpr std::uint32_t None = A::None;


// Type 1 in the store is read back as Gv3 and type 2 as Gv4. A failing ASSERT leaves only this
// helper, not the test that called it.
void SetCodecType(CConfigControl& s, std::uint32_t type)
{
    std::uint8_t infos[212] = {};
    Data::StoreLe32(infos + 4, type);
    ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_CODEC_INFOS, infos, sizeof infos), CFG_RC_OK);
}

// The member order matters, because the expected answers in CodecLayouts are written as plain
// brace lists in this order.
struct LayoutAnswer
{
    bool ok, dualRec, dual3G, dualPlay;
    std::uint32_t firstRec, first3G, lastPlay;
};

LayoutAnswer Layout(const ChannelsConfiguration& cfg, std::uint32_t codec = None)
{
    // Zero would name codec 0 in the last three members. The rows that fail expect None there, so
    // the call has to write its outputs even when it returns false.
    LayoutAnswer a{};
    a.ok = A::GetCodecCfgDualRecOrPlay(codec, &a.dualRec, &a.dual3G, &a.dualPlay, &a.firstRec, &a.first3G,
                                       &a.lastPlay, cfg);
    return a;
}

} // namespace

TEST(ChannelsSnapshot, BuiltFromTheStore)
{
    const SPYVConfigurations* tables = Configurations::GetSPYVConfigurations();
    std::uint32_t twoAtFourOn3G = 0;
    // The first group is stored as a single private number, so the table has to supply it. The
    // second group below is stored as separate count and speed parameters.
    ASSERT_TRUE(tables->SPYVConfigurationToPrivateEnum(false, 2, 2, 0, true, twoAtFourOn3G));

    CConfigControl s;
    SetCodecType(s, 1);
    for (auto [id, value] : std::initializer_list<std::pair<CONFIGPARAM, unsigned>>{
             {CFG_PARAM_NB_PHYSICAL_CODEC, 6},
             {CFG_PARAM_NB_RECORDER, 5},
             {CFG_PARAM_NB_PLAYER, 3},
             {CFG_PARAM_VIDEO_MODE, 3},
             {CFG_PARAM_VIDEO_3G_DUAL_MODE, 9},
             {CFG_PARAM_SPYV_REC_PRIVATE, twoAtFourOn3G},
             {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 0x101},
             {CFG_PARAM_SECOND_SPYV_REC_SPEED, 7},
         })
        ASSERT_EQ(s.Set(id, value), CFG_RC_OK) << id;

    ChannelsConfiguration const cfg = s.CreateChannelsConfiguration();
    EXPECT_FALSE(cfg.playersUpscaledToUhd);  // no player resolution on this chassis
    EXPECT_EQ(cfg.codecCount, 6u);
    EXPECT_EQ(cfg.recorderCount, 5u);
    EXPECT_EQ(cfg.playerCount, 3u);
    EXPECT_EQ(cfg.codecType, CodecType::Gv3);
    EXPECT_EQ(cfg.resolution, Resolution::Hd1080p);
    EXPECT_EQ(cfg.dualMode, 0u);  // 9 is no 3G/dual mode
    EXPECT_EQ(cfg.chassis, static_cast<std::uint32_t>(SH().GetChassis()));
    EXPECT_EQ(cfg.firstSpyv.cameraCount, 2);
    EXPECT_EQ(cfg.firstSpyv.speedFactor, 4);
    EXPECT_TRUE(cfg.firstSpyv.on3GSdi);
    EXPECT_FALSE(cfg.firstSpyv.standardDefinition);
    EXPECT_EQ(cfg.firstSpyv.extraInputCount, 2u);  // (3 x 2) - 4
    // Low byte of the camera count; a speed above 6 has no factor and no extra input.
    EXPECT_EQ(cfg.secondSpyv.cameraCount, 1);
    EXPECT_EQ(cfg.secondSpyv.speedFactor, 0);
    EXPECT_EQ(cfg.secondSpyv.extraInputCount, 0u);
    EXPECT_FALSE(cfg.secondSpyv.standardDefinition);

    // The store accepts a mode it has no resolution for, and the snapshot then falls back to
    // Hd1080i. The earlier snapshot is a separate object, so a new one has to be created to see
    // the change.
    ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_MODE, 9u), CFG_RC_OK);
    SetCodecType(s, 2);
    ChannelsConfiguration const other = s.CreateChannelsConfiguration();
    EXPECT_EQ(other.resolution, Resolution::Hd1080i);
    EXPECT_EQ(other.codecType, CodecType::Gv4);
}

TEST(ChannelsSnapshot, PlayersUpscaledOnlyWhereTheResolutionApplies)
{
    struct Case
    {
        SH::Chassis chassis;
        unsigned mode, playerResolution;
        bool upscaled;
    };
    // Upscaling needs three things together: chassis WZ_ZUB, mode 3 and player resolution 0. Each
    // of the last three rows changes one of them and gets false.
    Case const cases[] = {
        {SH::WZ_ZUB, 3, 0, true}, {SH::WZ_ZUB, 3, 1, false}, {SH::WZ_ZUB, 2, 0, false}, {SH::JQ_4K, 3, 0, false}};
    for (const Case& c : cases) {
        // Only the chassis varies between the cases; the other arguments are the same each time.
        SH const h(SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, SH::KJ3P, c.chassis, SH::REDUNDANT,
                   Qrv::Tavrolix::Hardware::MultiviewerBoard{0, Qrv::Tavrolix::Hardware::MultiviewerBoard::NONE},
                   false, false, false, SH::GBE_ZGN, std::make_shared<Qrv::Tavrolix::Hardware::GV3>(), SH::QP873,
                   SH::USB, 171, true, SH::ZGN_10GB, SH::STRV, SH::RAM_1GB, 0, true);
        CConfigControl s(h, Features());
        ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_MODE, c.mode), CFG_RC_OK);
        ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_PLAYER_RESOLUTION, c.playerResolution), CFG_RC_OK);
        EXPECT_EQ(s.CreateChannelsConfiguration().playersUpscaledToUhd, c.upscaled) << c.chassis << "/" << c.mode;
    }
}

TEST(ChannelsSnapshot, ExtraInputsOfAGroup)
{
    struct Case
    {
        std::uint32_t cameras, factor;
        bool on3G;
        std::uint32_t extra;
    };
    // Off 3G a camera adds factor - 1 inputs, so 255 x 15 = 3825, which no longer fits in a byte.
    // On 3G half of the factor's streams are taken off again: 1 camera at 16 gives 15 - 8 = 7.
    // Factor 0 has to give 0, since factor - 1 would wrap in unsigned arithmetic.
    Case const cases[] = {{2, 4, true, 2}, {2, 4, false, 6}, {1, 2, true, 0}, {3, 0, false, 0},
                          {3, 0, true, 0}, {0, 16, true, 0}, {1, 16, true, 7}, {255, 16, false, 3825}};
    for (const Case& c : cases)
        EXPECT_EQ(ExtraInputCountOf(c.cameras, c.factor, c.on3G), c.extra) << c.cameras << "x" << c.factor;
    // 6 is the last speed value with a factor. Beyond it the factor is 0, which the rows above
    // turn into no extra input.
    EXPECT_EQ(SpeedFactorOf(6), 16);
    EXPECT_EQ(SpeedFactorOf(7), 0);
}

TEST(ChannelsHelpers, ClassifyAndDecodeBitmaps)
{
    // The same resolution can need a different number of streams per codec type: 4K takes four on
    // Gv3 but not on Gv4, while 8K takes four on Gv4.
    EXPECT_TRUE(Qrv::Tavrolix::Channels::Helpers::IsUHDTV4KOn4Streams(Resolution::UhdTv4K, CodecType::Gv3));
    EXPECT_FALSE(Qrv::Tavrolix::Channels::Helpers::IsUHDTV4KOn4Streams(Resolution::UhdTv4K, CodecType::Gv4));
    EXPECT_TRUE(Qrv::Tavrolix::Channels::Helpers::IsSHV8KOn4Streams(Resolution::Shv8K, CodecType::Gv4));
    // A value outside the named resolutions must not pass for any of these three classes.
    Resolution const six = static_cast<Resolution>(6);
    EXPECT_FALSE(Qrv::Tavrolix::Channels::Helpers::IsUHdTv4K(six) || Qrv::Tavrolix::Channels::Helpers::IsShv8K(six) || Qrv::Tavrolix::Channels::Helpers::Is1080p(six));

    struct Case
    {
        std::uint32_t bitmap;
        bool two;
        PhysicalInput in;
        PhysicalOutput out;
    };
    // The lowest set bit decides. With two channels per codec bit 14 gives 14 / 2 = codec 7,
    // channel 0; with four, 0x0C00 starts at bit 10 and gives codec 2, channel 2. An empty bitmap
    // gives codec 0, channel 0.
    Case const cases[] = {
        {0, true, {0, 0}, {0, 0}},          {0x4000, true, {7, 0}, {7, 0}},
        {0x8000, true, {7, 1}, {7, 1}},     {0x10000, true, {0, 0}, {8, 0}},  // inputs ignore bits 16 and above
        {0x10000, false, {4, 0}, {4, 0}},   {0x0C00, false, {2, 2}, {2, 2}},
        {0x80000000, false, {7, 3}, {7, 3}}, {0x30, true, {2, 0}, {2, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(A::GetInputVideoCodec(c.bitmap, c.two), c.in) << std::hex << c.bitmap;
        EXPECT_EQ(A::GetOutputVideoCodec(c.bitmap, c.two), c.out) << std::hex << c.bitmap;
    }
    // Gv3 has two bits per module and Gv4 has four, so bits 11 and 23 both land in module 5. One
    // bit further would be module 6, and the answer is -1.
    EXPECT_EQ(A::GetModuleGV3FromBitmap(0x800), 5);
    EXPECT_EQ(A::GetModuleGV3FromBitmap(0x1000), -1);
    EXPECT_EQ(A::GetModuleGV4FromBitmap(0x800000), 5);
    EXPECT_EQ(A::GetModuleGV4FromBitmap(0x1000000), -1);
}

TEST(ChannelsAssignment, RecorderInfos)
{
    // Two cameras at factor 4 and one at factor 3 take the first three of the 6 recorders; the
    // other three record one stream each.
    ChannelsConfiguration cfg = Config(CodecType::Gv4, Resolution::Hd1080i, 8, 6, 2);
    cfg.firstSpyv = Group(2, 4, true);
    cfg.secondSpyv = Group(1, 3, false);
    std::uint32_t spyv = 0, streams[12], extra = 0;
    bool hd = false;
    std::uint8_t factor = 0;
    // 4 + 4 + 3 + 1 + 1 + 1
    EXPECT_EQ(A::GetRecInfos(6, cfg, spyv, streams, extra, hd, factor), 14u);
    EXPECT_EQ(spyv, 3u);
    // The factor reported is that of the first group, although the second group has 3.
    EXPECT_EQ(factor, 4);
    EXPECT_TRUE(hd);
    EXPECT_EQ(extra, 4u);  // (6 - 4) + 2 from the second group
    std::uint32_t const expected[12] = {4, 4, 3, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(streams, streams + 12, expected));

    // 13 recorders: nothing is touched.
    std::fill(streams, streams + 12, 77u);
    spyv = extra = 55;
    EXPECT_EQ(A::GetRecInfos(13, cfg, spyv, streams, extra, hd, factor), 0u);
    EXPECT_EQ(streams[0], 77u);
    EXPECT_EQ(spyv, 55u);
    EXPECT_EQ(A::GetRecInfos(2, cfg, spyv, nullptr, extra, hd, factor), 0u);

    // Camera counts beyond the table stay within its 12 entries.
    cfg.firstSpyv = Group(200, 16, false);
    // The first group alone fills the 12 entries with 16 streams each, so the second group adds
    // nothing to the sum. The camera total still counts both groups, 200 + 200.
    cfg.secondSpyv = Group(200, 2, true);
    EXPECT_EQ(A::GetRecInfos(12, cfg, spyv, streams, extra, hd, factor), 12u * 16u);
    EXPECT_EQ(spyv, 400u);
}

TEST(ChannelsAssignment, DualChannelOfTheOlderCodec)
{
    struct Case
    {
        CodecType type;
        Resolution res;
        std::uint32_t dualMode, codecs, recorders, players;
        bool dual, is1080p;
    };
    // Modes 2 and 3 pass with 8 recorders and 8 players on just 2 codecs. Mode 1 passes with 4 + 4
    // on 8 codecs but not at UHD, mode 4 fails with 5 + 4, and Gv4 is refused in mode 2, which Gv3
    // accepts.
    Case const cases[] = {
        {CodecType::Gv3, Resolution::Hd1080p, 2, 2, 8, 8, true, true},
        {CodecType::Gv3, Resolution::Hd1080i, 3, 2, 8, 8, true, false},
        {CodecType::Gv3, Resolution::UhdTv4K, 1, 8, 1, 1, false, false},
        {CodecType::Gv3, Resolution::Hd1080p, 1, 8, 4, 4, true, true},
        {CodecType::Gv3, Resolution::Hd1080p, 4, 8, 5, 4, false, false},
        {CodecType::Gv3, Resolution::Hd1080p, 6, 8, 1, 1, false, false},
        {CodecType::Gv4, Resolution::Hd1080p, 2, 8, 1, 1, false, false},
    };
    for (const Case& c : cases) {
        ChannelsConfiguration cfg = Config(c.type, c.res, c.codecs, c.recorders, c.players);
        cfg.dualMode = c.dualMode;
        // Starts as the opposite of the expected value, so a call that leaves the flag alone fails
        // the case.
        bool is1080p = !c.is1080p;
        EXPECT_EQ(A::IsCodecCfgDualChannel(&is1080p, cfg), c.dual) << c.dualMode;
        EXPECT_EQ(is1080p, c.is1080p) << c.dualMode;
    }
}

TEST(ChannelsAssignment, StreamsInUse)
{
    struct Case
    {
        ChannelsConfiguration cfg;
        std::uint32_t rec, s3g, play, recLoad, playLoad;
    };
    // One of the 5 recorders is the 3G camera. Its factor 8 makes 8 / 2 = 4 streams on 3G beside
    // the 4 plain recorders, while the load counts the full factor: 4 + 8 = 12.
    ChannelsConfiguration second3G = Config(CodecType::Gv3, Resolution::Hd1080i, 7, 5, 5);
    second3G.secondSpyv = Group(1, 8, true);
    // In dual mode a recorder or player takes two streams but counts once in the load, so 3
    // recorders give 6 streams and load 3. The UHD configuration below counts four in both.
    ChannelsConfiguration dual1080p = Config(CodecType::Gv3, Resolution::Hd1080p, 8, 3, 1);
    dual1080p.dualMode = 2;
    ChannelsConfiguration uhd = Config(CodecType::Gv3, Resolution::UhdTv4K, 8, 1, 1);
    ChannelsConfiguration notOn3G = Config(CodecType::Gv4, Resolution::Hd1080i, 8, 3, 2);
    notOn3G.firstSpyv = Group(1, 4, false);
    // Two cameras do not fit on one recorder. The group is then left out altogether, and the
    // recorder counts as a plain one.
    ChannelsConfiguration tooFew3G = Config(CodecType::Gv4, Resolution::Hd1080i, 8, 1, 2);
    tooFew3G.firstSpyv = Group(2, 2, true);
    Case const cases[] = {
        {second3G, 4, 4, 5, 12, 5},
        {dual1080p, 6, 0, 2, 3, 1},
        {uhd, 4, 0, 4, 4, 4},
        {notOn3G, 6, 0, 2, 6, 2},
        {tooFew3G, 1, 0, 2, 1, 2},
    };
    for (const Case& c : cases) {
        std::uint32_t rec = 0, s3g = 0, play = 0, recLoad = 0, playLoad = 0;
        A::GetNbVideoStreamInUse(&rec, &s3g, &play, &recLoad, &playLoad, c.cfg);
        EXPECT_EQ(rec, c.rec);
        EXPECT_EQ(s3g, c.s3g);
        EXPECT_EQ(play, c.play);
        EXPECT_EQ(recLoad, c.recLoad);
        EXPECT_EQ(playLoad, c.playLoad);
        // Each output is optional, so passing null for all five must be harmless.
        A::GetNbVideoStreamInUse(nullptr, nullptr, nullptr, nullptr, nullptr, c.cfg);
    }
}

TEST(ChannelsAssignment, CodecLayouts)
{
    struct Case
    {
        const char* name;
        ChannelsConfiguration cfg;
        std::uint32_t codec;
        LayoutAnswer expected;
    };
    ChannelsConfiguration gv3Plain = Config(CodecType::Gv3, Resolution::Hd1080i, 8, 4, 2);
    // Fills the 7 codecs exactly with two streams each: 5 players on codecs 0 to 2, 4 recorder
    // streams on 3 and 4, and 4 streams on 3G on 5 and 6. Asked about one codec, the call sets
    // only the flag for the role of that codec.
    ChannelsConfiguration gv3AllDual = Config(CodecType::Gv3, Resolution::Hd1080i, 7, 5, 5);
    gv3AllDual.secondSpyv = Group(1, 8, true);
    ChannelsConfiguration gv3DualChannel = Config(CodecType::Gv3, Resolution::Hd1080p, 6, 4, 2);
    ChannelsConfiguration gv3DualChannelFull = Config(CodecType::Gv3, Resolution::Hd1080p, 4, 4, 2);
    gv3DualChannelFull.dualMode = 2;
    gv3DualChannel.dualMode = 2;
    ChannelsConfiguration gv3Recorders = Config(CodecType::Gv3, Resolution::Hd1080i, 4, 6, 0);
    ChannelsConfiguration gv4Uhd = Config(CodecType::Gv4, Resolution::UhdTv4K, 4, 3, 1);
    ChannelsConfiguration gv4UhdFull = Config(CodecType::Gv4, Resolution::UhdTv4K, 4, 3, 2);
    // 4 players fill codecs 0 and 1, which leaves codecs 2 and 3 for the 6 recorders. The rows for
    // single codecs show that only codec 3 is in dual mode.
    ChannelsConfiguration gv4Packed = Config(CodecType::Gv4, Resolution::Hd1080i, 4, 6, 4);
    ChannelsConfiguration gv4Roomy = Config(CodecType::Gv4, Resolution::Hd1080i, 6, 2, 2);
    ChannelsConfiguration gv4Spyv3G = Config(CodecType::Gv4, Resolution::Hd1080i, 6, 3, 2);
    gv4Spyv3G.firstSpyv = Group(1, 4, true);
    // Players start at codec 0, and where both kinds are present the recorders sit at the upper
    // end: in the plain row 4 recorders on 8 codecs start at 8 - 4 = 4. Streams on 3G come after
    // the recorders. A layout that does not fit, or a codec index not below the count, fails with
    // None in each position.
    Case const cases[] = {
        {"older, plain", gv3Plain, None, {true, false, false, false, 4, None, 1}},
        {"older, all three dual", gv3AllDual, None, {true, true, true, true, 3, 5, 2}},
        {"older, all dual, codec 1", gv3AllDual, 1, {true, false, false, true, 3, 5, 2}},
        {"older, all dual, codec 4", gv3AllDual, 4, {true, true, false, false, 3, 5, 2}},
        {"older, all dual, codec 6", gv3AllDual, 6, {true, false, true, false, 3, 5, 2}},
        // Every stream on two channels: 8 recorder and 4 player streams.
        {"older, dual channel", gv3DualChannel, None, {true, false, false, false, 2, None, 1}},
        {"older, dual channel, too many", gv3DualChannelFull, None, {false, false, false, false, None, None, None}},
        // The first recorder codec is counted in recorders, not codecs: 6 do not fit under 4.
        {"older, dual recorders", gv3Recorders, None, {true, true, false, false, 0, None, None}},
        {"older, codec N", gv3Plain, 8, {false, false, false, false, None, None, None}},
        {"newer UHD", gv4Uhd, None, {true, false, false, false, 1, None, 0}},
        {"newer UHD, too many", gv4UhdFull, None, {false, false, false, false, None, None, None}},
        {"newer, packed", gv4Packed, None, {true, true, false, false, 2, None, 1}},
        {"newer, packed, codec 2", gv4Packed, 2, {true, false, false, false, 2, None, 1}},
        {"newer, packed, codec 3", gv4Packed, 3, {true, true, false, false, 2, None, 1}},
        {"newer, roomy", gv4Roomy, None, {true, false, false, false, 5, None, 0}},
        // 3 recorders of which one camera on 3G: 2 recorder streams, 2 3G streams.
        {"newer, 3G", gv4Spyv3G, None, {true, false, false, false, 4, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutAnswer const a = Layout(c.cfg, c.codec);
        EXPECT_EQ(a.ok, c.expected.ok);
        EXPECT_EQ(a.dualRec, c.expected.dualRec);
        EXPECT_EQ(a.dual3G, c.expected.dual3G);
        EXPECT_EQ(a.dualPlay, c.expected.dualPlay);
        EXPECT_EQ(a.firstRec, c.expected.firstRec);
        EXPECT_EQ(a.first3G, c.expected.first3G);
        EXPECT_EQ(a.lastPlay, c.expected.lastPlay);
    }
}

TEST(ChannelsAssignment, PlayerOutputs)
{
    struct Case
    {
        const char* name;
        ChannelsConfiguration cfg;
        std::uint32_t output;
        int channels;
        std::uint32_t bitmap;
        bool quad;
    };
    // Each player owns two outputs, so 2 players have outputs 0 to 3. On Gv4 the middle two are
    // swapped: output 1 is bit 2 and output 2 is bit 1.
    ChannelsConfiguration gv4 = Config(CodecType::Gv4, Resolution::Hd1080i, 4, 2, 2);
    ChannelsConfiguration gv4Uhd = Config(CodecType::Gv4, Resolution::UhdTv4K, 4, 1, 2);
    // One 8K player needs four codecs at once. A Gv4 codec has four bits, so 0x1111 is the first
    // channel of codecs 0 to 3.
    ChannelsConfiguration gv4Shv = Config(CodecType::Gv4, Resolution::Shv8K, 4, 1, 1);
    ChannelsConfiguration gv3Dual = Config(CodecType::Gv3, Resolution::Hd1080p, 4, 2, 2);
    gv3Dual.dualMode = 2;
    ChannelsConfiguration gv3Plain = Config(CodecType::Gv3, Resolution::Hd1080i, 8, 4, 2);
    // Player 3 (output 6) gets bit 1, the second channel of codec 0, and player 4 (output 8) gets
    // bit 3, that of codec 1. The second output of a player has no channel of its own here, so
    // output 1 reports one channel and an empty bitmap.
    ChannelsConfiguration gv3Packed = Config(CodecType::Gv3, Resolution::Hd1080i, 7, 5, 5);
    gv3Packed.secondSpyv = Group(1, 8, true);
    ChannelsConfiguration uhd4 = Config(CodecType::Gv3, Resolution::UhdTv4K, 4, 0, 2);
    // Three UHD players share the 12 channels of 6 codecs. Player 1 gets 0x50A, the second
    // channels of codecs 0 and 1 and the first of 4 and 5; player 2 gets 0xAA0, the second
    // channels of codecs 2 to 5. The two masks must not overlap.
    ChannelsConfiguration uhd6 = Config(CodecType::Gv3, Resolution::UhdTv4K, 6, 0, 3);
    ChannelsConfiguration uhd6Single = Config(CodecType::Gv3, Resolution::UhdTv4K, 6, 1, 1);
    ChannelsConfiguration uhd6Spyv = Config(CodecType::Gv3, Resolution::UhdTv4K, 6, 1, 1);
    // The camera group moves the single player together: 0x0F is both channels of codecs 0 and 1,
    // where without the group its second output uses 0xAA across codecs 0 to 3.
    uhd6Spyv.firstSpyv = Group(1, 2, false);
    Case const cases[] = {
        {"newer 1080i o0", gv4, 0, 1, 0x1, false},
        {"newer 1080i o1", gv4, 1, 1, 0x4, false},
        {"newer 1080i o2", gv4, 2, 1, 0x2, false},
        {"newer 1080i o3", gv4, 3, 1, 0x8, false},
        {"newer UHD even", gv4Uhd, 2, 1, 0x10, false},
        {"newer UHD odd", gv4Uhd, 1, -1, 0, false},
        {"newer 8K", gv4Shv, 0, 4, 0x1111, false},
        {"older dual channel", gv3Dual, 2, 2, 0xC, false},
        {"older dual channel odd", gv3Dual, 3, -1, 0, false},
        {"older plain", gv3Plain, 3, 1, 0x8, false},
        // Five players on codecs 0 to 2: the first three alone, then two sharing.
        {"older packed o0", gv3Packed, 0, 1, 0x1, true},
        {"older packed o1", gv3Packed, 1, 1, 0x0, true},
        {"older packed o6", gv3Packed, 6, 1, 0x2, true},
        {"older packed o8", gv3Packed, 8, 1, 0x8, true},
        {"older UHD N4 o2", uhd4, 2, 4, 0xAA, true},
        {"older UHD N6 o2", uhd6, 2, 4, 0x50A, true},
        {"older UHD N6 o4", uhd6, 4, 4, 0xAA0, true},
        {"older UHD N6 single o1", uhd6Single, 1, 4, 0xAA, false},
        {"older UHD N6 camera", uhd6Spyv, 0, 4, 0x0F, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An odd output in a mode that uses only even ones also returns -1, but there the bitmap
        // is cleared to 0. For a player that does not exist, checked after the loop, it stays
        // untouched.
        std::uint32_t bitmap = 0xDEAD;
        bool quad = !c.quad;
        EXPECT_EQ(A::GetCodecChnlForPlayerModuleOut(c.output, &bitmap, &quad, c.cfg), c.channels);
        EXPECT_EQ(bitmap, c.bitmap);
        EXPECT_EQ(quad, c.quad);
    }
    // An output of a player that does not exist leaves the bitmap alone.
    std::uint32_t bitmap = 0xDEAD;
    EXPECT_EQ(A::GetCodecChnlForPlayerModuleOut(4, &bitmap, nullptr, gv4), -1);
    EXPECT_EQ(bitmap, 0xDEADu);
    // Output 0 is valid for this configuration, so the -1 comes from the missing bitmap alone.
    EXPECT_EQ(A::GetCodecChnlForPlayerModuleOut(0, nullptr, nullptr, gv4), -1);
}

TEST(ChannelsAssignment, PlayerLookups)
{
    ChannelsConfiguration gv4 = Config(CodecType::Gv4, Resolution::Hd1080i, 4, 2, 4);
    EXPECT_EQ(A::GetModuleOfPlayer(gv4, 3), 1);
    // Bit 5 with four bits per codec is 5 / 4 = codec 1, channel 1. The audio answer below fits
    // four channels per video channel: 1 x 4 + 2 = 6.
    EXPECT_EQ(A::GetVideoCodecPlayer(gv4, 3), PhysicalOutput(1, 1));  // output 6 maps to bit 5
    EXPECT_EQ(A::GetAudioCodecPlayer(gv4, 3, 2), PhysicalOutput(1, 6));
    EXPECT_EQ(A::GetVideoCodecQuadPlayer(gv4, 3, 3), PhysicalOutput(1, 3));
    // Players count from 0, so 4 is the first one missing. The largest unsigned value has to be
    // refused too, not wrap round to an existing player.
    EXPECT_EQ(A::GetModuleOfPlayer(gv4, 4), -1);
    EXPECT_EQ(A::GetModuleOfPlayer(gv4, 0xFFFFFFFF), -1);
    // On Gv3 with codecs to spare each player has a codec to itself, so player 1 is on codec 1,
    // channel 0.
    ChannelsConfiguration gv3 = Config(CodecType::Gv3, Resolution::Hd1080i, 8, 4, 2);
    EXPECT_EQ(A::GetModuleOfPlayer(gv3, 1), 1);
    EXPECT_EQ(A::GetVideoCodecPlayer(gv3, 1), PhysicalOutput(1, 0));
}

// Has no expectations: it passes if the calls return, and a bad access shows as a crash or under a
// memory checker. The 3 types, 8 resolutions and 6 counts make 144 runs.
TEST(ChannelsAssignment, CountsAtTheEdgesStayInRange)
{
    // Counts a damaged store could hold: no table or bitmap is read out of range.
    for (CodecType type : {CodecType::Gv3, CodecType::Gv4, static_cast<CodecType>(7)}) {
        // Runs past the named resolutions on purpose. The same number also sets the dual mode, the
        // 3G flag of the second group and the upscaling flag, so these vary without further loops.
        for (std::uint32_t res = 0; res <= 7; ++res) {
            for (std::uint32_t count : {0u, 1u, 13u, 255u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
                ChannelsConfiguration cfg = Config(type, static_cast<Resolution>(res), count, count, count);
                cfg.firstSpyv = Group(255, 16, true);
                cfg.secondSpyv = Group(255, 3, res % 2 == 0);
                cfg.dualMode = res;
                cfg.playersUpscaledToUhd = res == 3;
                // For count 0 the subtraction wraps to 0xFFFFFFFF, the largest index a caller
                // could pass; for the others it is the last index below the count.
                LayoutAnswer const a = Layout(cfg, count - 1);
                (void)a;
                std::uint32_t bitmap = 0;
                A::GetCodecChnlForPlayerModuleOut(count - 1, &bitmap, nullptr, cfg);
                A::GetAudioCodecPlayer(cfg, count / 2, 255);
                bool p = false;
                A::IsCodecCfgDualChannel(&p, cfg);
            }
        }
    }
}

}  // namespace ChannelsLayoutTestsCases
}  // namespace
