#include <gtest/gtest.h>

#include <vector>

#include "ParameterStore/ChannelsAssignmentHelpers.h"
#include "ParameterStore/ChannelsConfiguration.h"
#include "ParameterStore/Tests/ChannelsFixtures.h"
#include "ParameterStore/ConfigControl.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ChannelsSearchTestsCases {

using namespace Qrv::Tavrolix::Channels;
using namespace Qrv::Tavrolix::Channels::Testing;
using namespace Qrv::Tavrolix::Configuration;
namespace A = Qrv::Tavrolix::Channels::Assignment;
using Qrv::Tavrolix::Configuration::Helpers::ChannelsAssignment;
using Qrv::Tavrolix::Configuration::Helpers::CodecInput;

namespace {


std::vector<std::uint32_t> Bitmaps(const ChannelsConfiguration& cfg, std::uint32_t recorder, std::uint32_t& streams)
{
    std::uint32_t bitmaps[16];
    std::fill(bitmaps, bitmaps + 16, 0xDEADu);
    streams = A::GetCodecChnlForRecorder(recorder, bitmaps, nullptr, nullptr, nullptr, nullptr, cfg);
    std::vector<std::uint32_t> used(bitmaps, bitmaps + 16);
    while (!used.empty() && used.back() == 0)
        used.pop_back();
    return used;
}

} // namespace

TEST(ChannelsSearch, RecorderChannels)
{
    struct Case
    {
        const char* name;
        ChannelsConfiguration cfg;
        std::uint32_t recorder, streams;
        std::vector<std::uint32_t> bitmaps;
    };
    // Older codec, one stream per codec: from channel 14 down in steps of 2.
    ChannelsConfiguration gv3 = Config(CodecType::Gv3, Resolution::Hd1080i, 8, 4, 2);
    // Older codec with the codec layout taken: a camera of two phases and
    // four recorders share codecs 1 to 3; the walk wraps to the odd channels.
    ChannelsConfiguration gv3Shared = Config(CodecType::Gv3, Resolution::Hd1080i, 4, 4, 2);
    gv3Shared.firstSpyv = Group(1, 2, false);
    // Newer codec at 1080i: channels 0 and 1 of each module from the top.
    ChannelsConfiguration gv4 = Config(CodecType::Gv4, Resolution::Hd1080i, 4, 4, 2);
    // Newer codec at UHD: channel 0 of one module per stream.
    ChannelsConfiguration gv4Uhd = Config(CodecType::Gv4, Resolution::UhdTv4K, 4, 3, 1);
    ChannelsConfiguration gv4UhdCamera = Config(CodecType::Gv4, Resolution::UhdTv4K, 4, 2, 1);
    gv4UhdCamera.firstSpyv = Group(1, 16, true);
    // Older codec at UHD: each stream on four channels.
    ChannelsConfiguration gv3Uhd = Config(CodecType::Gv3, Resolution::UhdTv4K, 8, 1, 1);
    // Newer codec, a camera on 3G-SDI: phases on channels 0, 2, 1, 3 of the top module.
    ChannelsConfiguration gv4Camera3G = Config(CodecType::Gv4, Resolution::Hd1080i, 4, 2, 1);
    gv4Camera3G.firstSpyv = Group(1, 4, true);
    Case const cases[] = {
        {"older r0", gv3, 0, 1, {1u << 14}},
        {"older r1", gv3, 1, 1, {1u << 12}},
        {"older r3", gv3, 3, 1, {1u << 8}},
        {"older shared camera", gv3Shared, 0, 2, {1u << 6, 1u << 4}},
        {"older shared r1", gv3Shared, 1, 1, {1u << 2}},
        {"older shared r2", gv3Shared, 2, 1, {1u << 7}},
        {"older shared r3", gv3Shared, 3, 1, {1u << 5}},
        {"newer r0", gv4, 0, 1, {1u << 12}},
        {"newer r1", gv4, 1, 1, {1u << 13}},
        {"newer r2", gv4, 2, 1, {1u << 8}},
        {"newer r3", gv4, 3, 1, {1u << 9}},
        {"newer UHD r0", gv4Uhd, 0, 1, {1u << 12}},
        {"newer UHD r1", gv4Uhd, 1, 1, {1u << 8}},
        {"newer UHD r2", gv4Uhd, 2, 1, {1u << 4}},
        {"newer UHD camera", gv4UhdCamera, 0, 16, {1u << 12, 1u << 8, 1u << 4, 1u << 0}},
        {"newer UHD after camera", gv4UhdCamera, 1, 1, {}},
        {"older UHD", gv3Uhd, 0, 1, {(1u << 14) | (1u << 12) | (1u << 10) | (1u << 8)}},
        {"newer camera on 3G", gv4Camera3G, 0, 4, {1u << 12, 1u << 14, 1u << 13, 1u << 15}},
        {"newer after 3G camera", gv4Camera3G, 1, 1, {1u << 8}},
        {"recorder out of range", gv3, 4, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t streams = 0;
        EXPECT_EQ(Bitmaps(c.cfg, c.recorder, streams), c.bitmaps);
        EXPECT_EQ(streams, c.streams);
    }
}

TEST(ChannelsSearch, WalkBoundsAndTheCallersRecord)
{
    ChannelsConfiguration const gv4 = Config(CodecType::Gv4, Resolution::Hd1080i, 4, 3, 0);
    std::uint32_t const counts[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

    // Only module 3 to start with: the third recorder wraps to channels 2
    // and 3, and the caller's record keeps the lowered bound.
    SearchCodecChnlParams p;
    p.wrapAround = true;
    p.lowestChannel = 12;
    p.highestChannel = 15;
    std::uint32_t bitmaps[16] = {};
    EXPECT_TRUE(A::SearchCodecCnlBmpForRec(2, p, counts, bitmaps, nullptr, gv4));
    EXPECT_EQ(bitmaps[0], 1u << 14);
    EXPECT_EQ(p.lowestChannel, 8);

    // Bounds the wrong way round, negative, or no table: nothing written.
    for (auto [low, high] : {std::pair{9, 8}, std::pair{-1, 8}, std::pair{0, -4}}) {
        SearchCodecChnlParams q;
        q.lowestChannel = low;
        q.highestChannel = high;
        std::uint32_t untouched[16] = {};
        EXPECT_FALSE(A::SearchCodecCnlBmpForRec(0, q, counts, untouched, nullptr, gv4));
        EXPECT_EQ(untouched[0], 0u);
    }
    SearchCodecChnlParams q;
    q.highestChannel = 15;
    EXPECT_FALSE(A::SearchCodecCnlBmpForRec(0, q, nullptr, bitmaps, nullptr, gv4));
    EXPECT_FALSE(A::SearchCodecCnlBmpForRec(0, q, counts, nullptr, nullptr, gv4));
    // A target beyond the 12 recorders of the count table.
    EXPECT_FALSE(A::SearchCodecCnlBmpForRec(12, q, counts, bitmaps, nullptr, gv4));
}

TEST(ChannelsSearch, CamerasOn3GOfTheOlderCodecTakeTwoBitmapsPerStream)
{
    // Older codec, 6 codecs, one camera of 4 phases on 3G: 2 streams, each
    // written to two bitmaps, and the 3G factor reported.
    ChannelsConfiguration cfg = Config(CodecType::Gv3, Resolution::Hd1080i, 6, 2, 1);
    cfg.firstSpyv = Group(1, 4, true);
    std::uint32_t bitmaps[16] = {};
    std::uint8_t factor = 0;
    bool dualRec = true, dual3G = true, dualPlay = true;
    std::uint32_t const streams = A::GetCodecChnlForRecorder(0, bitmaps, &dualRec, &dual3G, &dualPlay, &factor, cfg);
    EXPECT_EQ(streams, 4u);
    EXPECT_EQ(factor, 4);
    EXPECT_EQ(bitmaps[0], bitmaps[1]);
    EXPECT_EQ(bitmaps[2], bitmaps[3]);
    EXPECT_NE(bitmaps[0], 0u);
    EXPECT_NE(bitmaps[0], bitmaps[2]);
    EXPECT_FALSE(dualRec || dual3G || dualPlay);
}

TEST(ChannelsSearch, RecorderLookups)
{
    ChannelsConfiguration const gv3 = Config(CodecType::Gv3, Resolution::Hd1080i, 8, 4, 2);
    EXPECT_EQ(A::GetModuleOfRecorder(gv3, 3), 4);
    EXPECT_EQ(A::GetVideoCodecRecorder(gv3, 3), PhysicalInput(4, 0));
    EXPECT_EQ(A::GetAudioCodecRecorder(gv3, 3, 2), PhysicalInput(4, 2));
    EXPECT_EQ(A::GetVideoCodecQuadRecorder(gv3, 3, 3), PhysicalInput(4, 3));
    EXPECT_EQ(A::GetVideoCodecQuadRecorder(gv3, 3, 4), PhysicalInput(0, 0));
    EXPECT_EQ(A::GetVideoCodecSPYVRecorder(gv3, 3, 16), PhysicalInput(0, 0));
    EXPECT_EQ(A::GetVideoCodecSPYVQuadRecorder(gv3, 3, 0, -1), PhysicalInput(0, 0));
    EXPECT_EQ(A::GetVideoCodecSPYVQuadRecorder(gv3, 3, 1, 0), PhysicalInput(4, 1));
    EXPECT_EQ(A::GetModuleOfRecorder(gv3, 9), -1);
}

TEST(ChannelsSearch, StoreSideAnswersFromTheCurrentParameters)
{
    CConfigControl s;
    std::uint8_t infos[212] = {};
    Data::StoreLe32(infos + 4, 2);
    ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_CODEC_INFOS, infos, sizeof infos), CFG_RC_OK);
    for (auto [id, value] : std::initializer_list<std::pair<CONFIGPARAM, unsigned>>{
             {CFG_PARAM_NB_PHYSICAL_CODEC, 4},
             {CFG_PARAM_NB_RECORDER, 4},
             {CFG_PARAM_NB_PLAYER, 2},
             {CFG_PARAM_VIDEO_MODE, 2},
             {CFG_PARAM_SPYV_REC_PRIVATE, 0},
             {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 0},
         })
        ASSERT_EQ(s.Set(id, value), CFG_RC_OK) << id;
    EXPECT_EQ(ChannelsAssignment::GetVideoCodecRecorder(s, 3), (CodecInput{2, 1}));
    EXPECT_EQ(ChannelsAssignment::GetAncillaryCodecRecorder(s, 2), (CodecInput{2, 0}));
    EXPECT_EQ(ChannelsAssignment::GetModuleOfRecorder(s, 1), 3);
    EXPECT_EQ(ChannelsAssignment::GetModuleOfPlayer(s, 1), 0);
    EXPECT_EQ(ChannelsAssignment::GetVideoCodecPlayer(s, 1).output, 1);
    ASSERT_EQ(s.Set(CFG_PARAM_NB_PHYSICAL_CODEC, 2u), CFG_RC_OK);
    EXPECT_EQ(ChannelsAssignment::GetModuleOfRecorder(s, 1), 1);

    SEARCH_CODEC_CHNL_PARAMS p;
    p.wrapAround = true;
    p.lowestChannel = 12;
    p.highestChannel = 15;
    std::uint32_t const counts[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::uint32_t bitmaps[16] = {};
    ASSERT_EQ(s.Set(CFG_PARAM_NB_PHYSICAL_CODEC, 4u), CFG_RC_OK);
    EXPECT_TRUE(s.SearchCodecCnlBmpForRec(2, p, counts, bitmaps, nullptr));
    EXPECT_EQ(bitmaps[0], 1u << 14);
    EXPECT_EQ(p.lowestChannel, 8);
}

}  // namespace ChannelsSearchTestsCases
}  // namespace
