// What a codec channel carries, the embedded audio groups and transfer
// slots of a module, and the phases of a recorder.

#include <gtest/gtest.h>

#include <array>

#include "ParameterStore/ChannelsAssignmentHelpers.h"
#include "ParameterStore/Config.h"
#include "StoreTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConfigCodecChannelsTestsCases {

using StoreTestSupport::Put;
using StoreTestSupport::SetCodecType;

namespace {

struct Carried
{
    int code;
    unsigned kind, index, stream;
};

Carried Ask(const CConfig& c, unsigned channel)
{
    unsigned char kind = 9, index = 9, stream = 9;
    int const code = c.GetRecPlayInfosForCodecChnl(channel, &kind, &index, &stream, nullptr, nullptr);
    return {code, kind, index, stream};
}

// A 1080i server with the given codec generation, codec count, recorders and
// players, and no super-slow-motion.
CConfig Server(unsigned type, unsigned codecs, unsigned recorders, unsigned players)
{
    CConfig c;
    SetCodecType(c, type);
    Put(c, {{CFG_PARAM_VIDEO_MODE, 2}, {CFG_PARAM_NB_PHYSICAL_CODEC, codecs}, {CFG_PARAM_NB_RECORDER, recorders},
            {CFG_PARAM_NB_PLAYER, players}});
    return c;
}

} // namespace

TEST(CodecChannels, OlderModulesPlayersLowRecordersFromTheTop)
{
    CConfig c = Server(1, 8, 4, 2);
    ASSERT_TRUE(c.IsGv3());
    ASSERT_FALSE(c.IsCodecCfgDualChannel(nullptr));
    const Carried expected[16] = {
        {0, 2, 0, 0}, {0, 2, 0, 0}, {0, 2, 1, 0}, {0, 2, 1, 0},  // players
        {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},  // nothing
        {0, 1, 3, 0}, {0, 0, 0, 0}, {0, 1, 2, 0}, {0, 0, 0, 0},  // recorders on the even channels
        {0, 1, 1, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0},
    };
    for (unsigned ch = 0; ch < 16; ++ch) {
        Carried const got = Ask(c, ch);
        EXPECT_EQ(got.code, expected[ch].code) << ch;
        EXPECT_EQ(got.kind, expected[ch].kind) << ch;
        EXPECT_EQ(got.index, expected[ch].index) << ch;
        EXPECT_EQ(got.stream, expected[ch].stream) << ch;
    }
    EXPECT_EQ(Ask(c, 16).code, -3);
    EXPECT_EQ(Ask(c, 0xFFFFFFFFu).code, -3);
    // A missing output is refused before anything is written.
    unsigned char kind = 9, index = 9;
    EXPECT_EQ(c.GetRecPlayInfosForCodecChnl(0, &kind, &index, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(kind, 9);
    EXPECT_EQ(index, 9);

    EXPECT_EQ(c.GetChannelToSetOnJ3(0), 1u);  // players
    EXPECT_EQ(c.GetChannelToSetOnJ3(2), 0u);  // carries nothing
    EXPECT_EQ(c.GetChannelToSetOnJ3(7), 1u);  // recorder 0
    EXPECT_EQ(c.GetChannelToSetOnJ3(8), 0u);  // no such module
}

TEST(CodecChannels, NewerModulesAndModuleTypes)
{
    CConfig c = Server(2, 8, 4, 2);
    ASSERT_TRUE(c.IsGv4());
    Carried const sixteen = Ask(c, 16);
    EXPECT_EQ(sixteen.code, 0);
    EXPECT_EQ(Ask(c, 32).code, -3);
    // Players take channels 0 and 1 of their modules.
    EXPECT_EQ(Ask(c, 0).kind, 2u);
    EXPECT_EQ(Ask(c, 1).kind, 2u);
    EXPECT_EQ(Ask(c, 1).index, 1u);
    EXPECT_EQ(Ask(c, 2).kind, 0u);
    // Recorders from the top module down.
    Carried const top = Ask(c, 28);
    EXPECT_EQ(top.kind, 1u);
    EXPECT_EQ(top.index, 0u);
    EXPECT_EQ(c.GetChannelToSetOnJ3(7), 1u);

    CConfig none = Server(0, 8, 4, 2);
    EXPECT_EQ(Ask(none, 0).code, -2);
}

TEST(CodecChannels, RecorderWalk)
{
    CConfig c = Server(2, 4, 12, 0);
    std::array<unsigned, 12> streams{};
    unsigned char recorder = 99, stream = 99;
    bool flag = false;

    SEARCH_CODEC_CHNL_PARAMS refused;
    refused.lowestChannel = 9;
    refused.highestChannel = 8;
    EXPECT_FALSE(c.SearchRecInfosForCodecChnl(8, refused, streams.data(), &recorder, &stream, &flag));
    refused.lowestChannel = -1;
    EXPECT_FALSE(c.SearchRecInfosForCodecChnl(8, refused, streams.data(), &recorder, &stream, &flag));
    EXPECT_FALSE(c.SearchRecInfosForCodecChnl(8, refused, nullptr, &recorder, &stream, &flag));
    EXPECT_EQ(recorder, 99);
    EXPECT_EQ(stream, 99);

    // Ordinary recorders take channels 0 and 1 of each module from the top
    // down, then with the wrap channels 2 and 3.
    struct Case
    {
        unsigned channel;
        bool found;
        unsigned recorder;
        std::int32_t lowestAfter;
    };
    const Case cases[] = {
        {12, true, 0, 0}, {13, true, 1, 0}, {8, true, 2, 0}, {1, true, 7, 0},
        {14, true, 8, 8}, {15, true, 9, 8}, {10, true, 10, 8}, {11, true, 11, 8},
        {6, false, 0, 8},
    };
    for (const Case& k : cases) {
        SEARCH_CODEC_CHNL_PARAMS params;
        params.recorderCount = 12;
        params.wrapAround = true;
        params.lowestChannel = 0;
        params.highestChannel = 15;
        recorder = stream = 99;
        flag = false;
        EXPECT_EQ(c.SearchRecInfosForCodecChnl(k.channel, params, streams.data(), &recorder, &stream, &flag),
                  k.found)
            << k.channel;
        if (k.found) {
            EXPECT_EQ(recorder, k.recorder) << k.channel;
            EXPECT_EQ(stream, 0) << k.channel;
            EXPECT_TRUE(flag);
        }
        EXPECT_EQ(params.lowestChannel, k.lowestAfter) << k.channel;
    }

    // A damaged recorder count never reads beyond the 12 stream counts.
    SEARCH_CODEC_CHNL_PARAMS damaged;
    damaged.recorderCount = 0xFFFFFFFFu;
    damaged.spyvRecorderCount = 0xFFFFFFFFu;
    damaged.highestChannel = 15;
    EXPECT_FALSE(c.SearchRecInfosForCodecChnl(3, damaged, streams.data(), &recorder, &stream, &flag));
}

TEST(CodecChannels, TransferSlots)
{
    struct Case
    {
        unsigned transfers, monoCount, recorders, module;
        bool in;
        int result;
        std::array<unsigned char, 4> slots;
    };
    const Case cases[] = {
        {96, 2, 4, 0, true, 1, {23}},
        {96, 4, 4, 0, true, 4, {20, 21, 22, 23}},
        {96, 4, 4, 1, true, 4, {16, 17, 18, 19}},
        {96, 4, 4, 4, true, -1, {}},
        {64, 4, 4, 0, true, -1, {}},
        {96, 4, 4, 1, false, 4, {4, 5, 6, 7}},
        {96, 4, 5, 1, false, -1, {}},
        {192, 4, 5, 1, false, 4, {4, 5, 6, 7}},
        {0, 4, 0, 0, false, -1, {}},
    };
    for (const Case& k : cases) {
        CConfig c = Server(2, 8, k.recorders, 2);
        Put(c, {{CFG_PARAM_NB_AUDIO_XFER_CODA, k.transfers}, {CFG_PARAM_AUDIO_MONO_COUNT, k.monoCount}});
        std::array<unsigned char, 8> slots{};
        int const got = k.in ? c.GetXferForModuleIn(k.module, slots.data()) : c.GetXferForModuleOut(k.module, slots.data());
        EXPECT_EQ(got, k.result) << k.transfers << " " << k.module;
        for (int i = 0; i < got; ++i)
            EXPECT_EQ(slots[i], k.slots[i]) << k.transfers << " " << k.module << " " << i;
        EXPECT_EQ(k.in ? c.GetXferForModuleIn(k.module, nullptr) : c.GetXferForModuleOut(k.module, nullptr), k.result);
    }
}

TEST(CodecChannels, EmbeddedGroupsOfAModule)
{
    CConfig c = Server(2, 4, 2, 2);
    Put(c, {{CFG_PARAM_NB_AUDIO_XFER_CODA, 96}, {CFG_PARAM_AUDIO_MONO_COUNT, 3}});
    unsigned input[4] = {}, output[4] = {};
    EXPECT_FALSE(c.GetEmbeddedGroupToActivateForCodecModuleIn(0, input, nullptr));
    EXPECT_FALSE(c.GetEmbeddedGroupToActivateForCodecModuleIn(0, nullptr, output));
    EXPECT_FALSE(c.GetEmbeddedGroupToActivateForCodecModuleIn(4, input, output));
    unsigned active = 0;
    for (unsigned m = 0; m < 4; ++m) {
        if (!c.GetEmbeddedGroupToActivateForCodecModuleIn(m, input, output))
            continue;
        for (unsigned j = 0; j < 4; ++j) {
            EXPECT_EQ(output[j], input[j] == 15 ? 3u : 0u) << m << " " << j;
            active += input[j] == 15;
        }
    }
    EXPECT_EQ(active, 2u);  // one channel per recorder

    // Player side: no player, nothing to pass.
    unsigned first = 9, second = 9;
    CConfig noPlayers = Server(2, 4, 2, 0);
    EXPECT_FALSE(noPlayers.GetEmbeddedGroupToActivateForCodecModuleOut(0, first, second));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    // With gains on the first output channels of module 0.
    Put(c, {{CFG_PARAM_NB_AUDIO_XFER_CODA, 192}, {CFG_PARAM_AUDIO_MONO_COUNT, 4}});
    std::uint8_t gains[348] = {};
    gains[0] = gains[5] = gains[16] = 1;
    ASSERT_EQ(c.Set(CFG_PARAM_SOM_GAIN, gains, sizeof gains), CFG_RC_OK);
    EXPECT_TRUE(c.GetEmbeddedGroupToActivateForCodecModuleOut(0, first, second));
    EXPECT_EQ(first, 0x3u);
    EXPECT_EQ(second, 0x1u);
    // A module far beyond the server passes nothing and reads nothing beyond
    // the gain table.
    EXPECT_FALSE(c.GetEmbeddedGroupToActivateForCodecModuleOut(200, first, second));
}

TEST(CodecChannels, PhasesAndQuadrants)
{
    CConfig c = Server(2, 4, 2, 2);
    EXPECT_EQ(c.GetNbPhasesOfRecorder(0), 1u);
    EXPECT_EQ(c.GetNbPhasesOfRecorder(200), 1u);
    // Outside the pictures split over four streams there is no quadrant.
    EXPECT_EQ(c.Get4KTLQuadrantChnlIdOfPlayer(0), 0u);
    EXPECT_EQ(c.Get4KTLQuadrantChnlIdOfRecorder(0), 0u);
}

}  // namespace ConfigCodecChannelsTestsCases
}  // namespace
