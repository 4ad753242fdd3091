/*
 * Checks how a store derives embedded audio indexes, mono counts, codec modes and mix permissions
 * from its codec layout. Each case describes a layout in a few numbers, and Layout::Build turns it
 * into a fresh CConfigControl, which is then queried. Codec type 1 is the older codec and type 2
 * the newer one, and most expectations differ between them. Since Build returns a new store each
 * time, a case that sets a further parameter has to keep the store in a variable and query that
 * same one.
 */
#include <gtest/gtest.h>

#include "ParameterStore/ConfigControl.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace EmbeddedAudioTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using namespace Qrv::Tavrolix::Hardware;
using SH = ServerHardware;

namespace {

// All bits set stands for "no index". Zero could not serve, because it is the valid index of the
// first input.
constexpr unsigned NoIndex = 0xFFFFFFFFu;

// Only the chassis varies between cases; the other hardware properties stay fixed, so a differing
// result comes from the layout or the chassis.
SH Hardware(SH::Chassis chassis)
{
    return SH(SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, SH::KJ3P, chassis, SH::REDUNDANT,
              MultiviewerBoard{0, MultiviewerBoard::NONE}, false, false, false, SH::GBE_ZGN, std::make_shared<GV3>(),
              SH::QP873, SH::USB, 171, true, SH::ZGN_10GB, SH::STRV, SH::RAM_1GB, 0, true);
}

// A store with the codec layout given and no super-slow-motion recorder.
struct Layout
{
    // The cases fill these by position, so their order matters: {2, 4, 0, 2, 3} means type 2, four
    // codecs, no recorder, two players and video mode 3. Values left out keep the defaults given
    // here.
    unsigned type, codecs, recorders, players, mode = 2, dualMode = 0, transfers = 192, monoCount = 4;
    SH::Chassis chassis = SH::WZ3_6U;

    // Uses EXPECT because a gtest ASSERT returns without a value and so cannot stand in a function
    // that returns a store. A refused write therefore marks the test as failed but the store is
    // still returned.
    CConfigControl Build() const
    {
        CConfigControl s(Hardware(chassis), Features());
        std::uint8_t infos[212] = {};
        // The codec type lies at byte 4 of the 212-byte raw value, as a little-endian 32-bit
        // number; the remaining bytes stay zero.
        Data::StoreLe32(infos + 4, type);
        EXPECT_EQ(s.Set(CFG_PARAM_VIDEO_CODEC_INFOS, infos, sizeof infos), CFG_RC_OK);
        for (auto [id, value] : std::initializer_list<std::pair<CONFIGPARAM, unsigned>>{
                 {CFG_PARAM_NB_PHYSICAL_CODEC, codecs},
                 {CFG_PARAM_NB_RECORDER, recorders},
                 {CFG_PARAM_NB_PLAYER, players},
                 {CFG_PARAM_VIDEO_MODE, mode},
                 {CFG_PARAM_VIDEO_3G_DUAL_MODE, dualMode},
                 {CFG_PARAM_NB_AUDIO_XFER_CODA, transfers},
                 {CFG_PARAM_AUDIO_MONO_COUNT, monoCount},
                 {CFG_PARAM_KJX_REVISION, 2},
                 {CFG_PARAM_SPYV_REC_PRIVATE, 0},
                 {CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0},
                 {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 0},
             })
            EXPECT_EQ(s.Set(id, value), CFG_RC_OK) << id;
        return s;
    }
};

} // namespace

TEST(EmbeddedAudio, FirstInputOfARecorder)
{
    struct Case
    {
        const char* name;
        Layout layout;
        unsigned recorder, index;
    };
    Layout plain{1, 8, 3, 0};
    // Each variant copies a base layout and changes one field, so the pair of results shows the
    // effect of that field alone.
    Layout plain96 = plain;
    plain96.transfers = 96;
    // Six codecs, eight recorders two per codec: recorder 0 on bit 10, and
    // recorder 4, first of the wrapped pass, on bit 11.
    Layout dual{1, 6, 8, 2};
    Layout gv4{2, 4, 2, 0};
    Layout gv4At96 = gv4;
    gv4At96.transfers = 96;
    Layout gv4Go = gv4;
    gv4Go.chassis = SH::WZ_GO;
    Layout gv4GoAt96 = gv4At96;
    gv4GoAt96.chassis = SH::WZ_GO;
    // Recorder 2 starts at 64 with 192 transfers and at 32 with 96, so the index scales with the
    // transfer count. Recorder 3 is refused because three recorders are numbered 0 to 2. On the
    // newer codec 96 transfers give no index on either chassis, while chassis 13 moves recorder 1
    // from 16 to 80.
    Case const cases[] = {
        {"older, plain, X 192", plain, 2, 64},
        {"older, plain, X 96", plain96, 2, 32},
        {"older, no such recorder", plain, 3, NoIndex},
        {"older, dual, even bit", dual, 0, 0},
        {"older, dual, odd bit alone", dual, 4, 16},
        {"newer, channel 0 of the top module", gv4, 0, 0},
        {"newer, channel 1 of the top module", gv4, 1, 16},
        {"newer, X 96", gv4At96, 0, NoIndex},
        {"newer, chassis 13", gv4Go, 1, 80},
        {"newer, chassis 13, X 96", gv4GoAt96, 0, NoIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.layout.Build().GetIdxFirstEmbInputForRecorder(c.recorder), c.index);
    }
}

TEST(EmbeddedAudio, FirstOutputs)
{
    // An output index is the recorder's bit times 16 at 192 transfers and times 8 at 96: bit 10
    // gives 160, then 80.
    Layout six{1, 6, 3, 0};
    EXPECT_EQ(six.Build().GetIdxFirstEmbOutputForRecorder(0), 160u);  // bit 10
    six.transfers = 96;
    EXPECT_EQ(six.Build().GetIdxFirstEmbOutputForRecorder(0), 80u);
    Layout dual{1, 6, 8, 2};
    EXPECT_EQ(dual.Build().GetIdxFirstEmbOutputForRecorder(4), 176u);  // bit 11 alone
    EXPECT_EQ(dual.Build().GetIdxFirstEmbOutputForRecorder(8), NoIndex);
    Layout gv4{2, 4, 2, 0};
    EXPECT_EQ(gv4.Build().GetIdxFirstEmbOutputForRecorder(1), 112u);  // bit 13: (6 + 1) x 16

    // Players at 1080p on the newer codec: twice the room when upscaled.
    for (auto [resolution, step] : {std::pair{0u, 32u}, std::pair{1u, 16u}}) {
        // With two players, player 1 starts exactly one step in, so its index equals the room
        // taken by player 0, and player 2 does not exist.
        Layout players{2, 4, 0, 2, 3};
        players.chassis = SH::WZ_ZUB;
        CConfigControl s = players.Build();
        ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_PLAYER_RESOLUTION, resolution), CFG_RC_OK);
        EXPECT_EQ(s.GetIdxFirstEmbOutputForPlayer(1), step);
        EXPECT_EQ(s.GetIdxFirstEmbOutputForPlayer(2), NoIndex);
    }
    Layout older{1, 8, 0, 3};
    EXPECT_EQ(older.Build().GetIdxFirstEmbOutputForPlayer(2), 64u);
}

// Six monos are stored throughout. For essence 2 the older codec gives 4, or 3 in mode 3 with dual
// mode 2, while the newer codec gives all 6. Essence 1 keeps the stored count even on the older
// codec.
TEST(EmbeddedAudio, MonoCount)
{
    Layout plain{1, 8, 2, 2};
    plain.monoCount = 6;
    EXPECT_EQ(plain.Build().GetAudioMonoCount(static_cast<ESSENCEID>(2)), 4u);
    EXPECT_EQ(plain.Build().GetAudioMonoCount(static_cast<ESSENCEID>(1)), 6u);
    Layout dual = plain;
    dual.mode = 3;
    dual.dualMode = 2;
    EXPECT_EQ(dual.Build().GetAudioMonoCount(static_cast<ESSENCEID>(2)), 3u);
    Layout gv4 = plain;
    gv4.type = 2;
    EXPECT_EQ(gv4.Build().GetAudioMonoCount(static_cast<ESSENCEID>(2)), 6u);
}

TEST(CodecModes, ModesOfTheModules)
{
    struct Case
    {
        const char* name;
        Layout layout;
        unsigned module;
        int mode;
        unsigned allowed, factor;
        bool pingPong, dual, uhd;
    };
    Layout older1080pDual{1, 8, 2, 2, 3, 2};
    Layout older1080pPingPong{1, 8, 2, 2, 3, 3};
    Layout olderUhd{1, 8, 1, 1, 4, 5};
    Layout older1080i{1, 8, 2, 2};
    Layout olderUnknown{1, 8, 2, 2, 3, 9};
    Layout newerPacked{2, 4, 6, 4};
    Layout newerUhd{2, 4, 1, 1, 4};
    Layout newer1080p{2, 4, 2, 2, 3, 5};
    // Module 8 lies just past the eight codecs, numbered 0 to 7. It and the unknown dual mode must
    // both give mode -1 with a zero allowance, a zero factor and all flags false.
    Case const cases[] = {
        {"module P", older1080i, 8, -1, 0, 0, false, false, false},
        {"older 1080p, dual mode 2", older1080pDual, 0, 0, 1, 2, false, false, false},
        {"older 1080p, dual mode 3", older1080pPingPong, 0, 1, 3, 2, true, false, false},
        {"older UHD, dual mode 5", olderUhd, 0, 2, 2, 2, false, true, false},
        {"older 1080i", older1080i, 3, 0, 1, 2, false, false, false},
        {"older 1080p, unknown dual mode", olderUnknown, 0, -1, 0, 0, false, false, false},
        {"newer, player codec", newerPacked, 0, 14, 2, 4, false, false, false},
        {"newer, plain recorder codec", newerPacked, 2, 10, 2, 2, false, false, false},
        {"newer, dual recorder codec", newerPacked, 3, 14, 2, 4, false, false, false},
        {"newer UHD", newerUhd, 0, 9, 3, 1, false, false, true},
        {"newer 1080p, recorder codec", newer1080p, 3, 11, 2, 2, false, false, false},
        {"newer 1080p, player codec", newer1080p, 0, 15, 2, 4, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConfigControl s = c.layout.Build();
        // The outputs start at values that a missing write would expose: no case expects 9, and
        // most expect the flags to be false.
        AV_CODEC_MODES_MIX_MODULE_ALLOWED allowed = static_cast<AV_CODEC_MODES_MIX_MODULE_ALLOWED>(9);
        unsigned factor = 9;
        bool pingPong = true, dual = true, uhd = true;
        EXPECT_EQ(s.GetCodecMode(c.module, allowed, factor, pingPong, dual, uhd), c.mode);
        EXPECT_EQ(static_cast<unsigned>(allowed), c.allowed);
        EXPECT_EQ(factor, c.factor);
        EXPECT_EQ(pingPong, c.pingPong);
        EXPECT_EQ(dual, c.dual);
        EXPECT_EQ(uhd, c.uhd);
    }
    EXPECT_TRUE(older1080pPingPong.Build().IsPlayerCodecModePingPong());
    // The layout alone is not enough: with the same dual mode but no player, the answer turns
    // false.
    Layout noPlayer = older1080pPingPong;
    noPlayer.players = 0;
    EXPECT_FALSE(noPlayer.Build().IsPlayerCodecModePingPong());
}

TEST(CodecModes, Mixes)
{
    // Older codec at 1080i: mode 0, mixes within and across modules.
    Layout one{1, 8, 2, 1};
    CConfigControl s = one.Build();
    // Starts at a value that is never expected, so the refusal below must actually write 0.
    AV_PLAY_MIX_IMPACTS_ON_PLAYOUT impact = static_cast<AV_PLAY_MIX_IMPACTS_ON_PLAYOUT>(7);
    EXPECT_FALSE(s.CheckMixAllowedForPlayer(0, impact));
    EXPECT_EQ(static_cast<unsigned>(impact), 0u);
    // Parameter names count channels from 1 and the methods count players from 0, so channel 1
    // here is player 0.
    ASSERT_EQ(s.Set(CFG_PARAM_MIX_ON_ONE_CHANNEL_1, 1u), CFG_RC_OK);
    EXPECT_TRUE(s.CheckMixAllowedForPlayer(0, impact));
    EXPECT_EQ(static_cast<unsigned>(impact), 1u);
    EXPECT_FALSE(s.CheckMixAllowedForPlayer(1, impact));
    bool within = false, across = false;
    EXPECT_TRUE(s.CheckMixAllowedByPlayerCodecMode(within, across));
    EXPECT_TRUE(within && across);

    // Two players on the same channel of successive modules share across modules.
    Layout two{1, 8, 2, 2};
    CConfigControl t = two.Build();
    EXPECT_FALSE(t.CheckPlayersCodecSharing(0, 1, 0));
    EXPECT_TRUE(t.CheckPlayersCodecSharing(0, 1, 1));  // bits 0 and 2: channel 0 of modules 0 and 1
    // The mix takes the next player's codec channel.
    EXPECT_TRUE(t.CheckMixAllowedForPlayer(0, impact));
    EXPECT_EQ(static_cast<unsigned>(impact), 2u);
    // A reversible next player in direction 0 leaves only the own-channel mix.
    ASSERT_EQ(t.Set(CFG_PARAM_REVERSIBILITY_CHANNEL_2, 1u), CFG_RC_OK);
    ASSERT_EQ(t.Set(CFG_PARAM_REVERSIBLE_CHANNEL_DIRECTION_2, 0u), CFG_RC_OK);
    // The own-channel mix was not enabled in this store, so with the next player's channel ruled
    // out nothing is left and the impact returns to 0.
    EXPECT_FALSE(t.CheckMixAllowedForPlayer(0, impact));
    EXPECT_EQ(static_cast<unsigned>(impact), 0u);
    // Players without channels (beyond the count) have the same count: sharing holds.
    EXPECT_TRUE(t.CheckPlayersCodecSharing(5, 6, 0));

    // Newer codec: players of a module pair within it.
    Layout gv4{2, 4, 2, 2};
    CConfigControl u = gv4.Build();
    EXPECT_TRUE(u.CheckPlayersCodecSharing(0, 1, 7));  // no test for other kinds
    EXPECT_EQ(u.GetNumberOfActivePlayerChannelsForGv4Module(0), 2u);
    EXPECT_EQ(u.GetNumberOfActivePlayerChannelsForGv4Module(1), 0u);
    // A module number beyond the four codecs yields 0 instead of an error.
    EXPECT_EQ(u.GetNumberOfActivePlayerChannelsForGv4Module(9), 0u);
}

}  // namespace EmbeddedAudioTestsCases
}  // namespace
