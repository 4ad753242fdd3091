// Picture sizes, filters, codec families and choices, bitmap codecs and the
// special effects of the server configuration.

#include <gtest/gtest.h>

#include "ParameterStore/Config.h"
#include "StoreTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConfigVideoFormatsTestsCases {

using StoreTestSupport::Put;
using StoreTestSupport::SetCodecType;

// Each case stores a video mode and a filter, then asks for a width. The mode decides which widths
// are accepted, and a refused call must leave the stored filter as it was.
TEST(VideoFormats, HorizontalFilterAndRecordedLines)
{
    CConfig c;
    struct Case
    {
        unsigned mode, width;
        CONFIGRETURNCODE code;
        unsigned filter;
    };
    // One width can give different results: 640 sets filter 1 in mode 1 but returns 12546 in mode
    // 2, and 1280 sets filter 6 in modes 1 and 2 but is refused in mode 0. The filter column of a
    // refused row is not compared.
    const Case cases[] = {
        {1, 1280, 0, 6},      {1, 640, 0, 1},      {1, 1152, 12546, 0}, {2, 1280, 0, 6},   {3, 1920, 0, 11},
        {2, 640, 12546, 0},   {4, 3840, 0, 12},    {4, 1920, 12546, 0}, {5, 7680, 0, 13},  {0, 720, 12546, 0},
        {0, 1280, 12546, 0},
    };
    for (const Case& k : cases) {
        // The filter goes back to 3 before each call. No accepted row expects 3, so a call that
        // reports success without writing shows up, as does a refused call that writes.
        Put(c, {{CFG_PARAM_VIDEO_MODE, k.mode}, {CFG_PARAM_HORIZONTAL_FILTER_1, 3}});
        EXPECT_EQ(c.SetHorizontalFilter(k.width, 0), k.code) << k.mode << " " << k.width;
        EXPECT_EQ(c.GetIntegerParameterValue(CFG_PARAM_HORIZONTAL_FILTER_1), k.code == 0 ? k.filter : 3u)
            << k.mode << " " << k.width;
    }
    // A channel beyond the eight never reaches another parameter.
    Put(c, {{CFG_PARAM_VIDEO_MODE, 2}});
    // Mode 2 with 1280 was accepted for channel 0 above, so only the channel number can cause this
    // refusal.
    EXPECT_EQ(c.SetHorizontalFilter(1280, 8), CFG_RC_OUT_OF_BOUNDS);

    struct Lines
    {
        unsigned lines, code;
    };
    // The parameter holds a code from 1 to 6, not the line count. The setter turns 576 into 4, and
    // the getter turns 4 back into 576. Channel index 2 lands two identifiers after the first
    // channel's.
    for (const Lines l : {Lines{480, 1}, {496, 2}, {512, 3}, {576, 4}, {592, 5}, {608, 6}}) {
        EXPECT_EQ(c.SetRecordedVideoLines(l.lines, 2), CFG_RC_OK) << l.lines;
        EXPECT_EQ(c.GetIntegerParameterValue(static_cast<CONFIGPARAM>(CFG_PARAM_RECORDED_VIDEO_LINES_1 + 2)), l.code);
        EXPECT_EQ(c.GetRecordedVideoLines(2), l.lines);
    }
    // 600 lies between two accepted counts but is not rounded to either. The 608 from the last
    // pass of the loop must survive.
    EXPECT_EQ(c.SetRecordedVideoLines(600, 2), CFG_RC_OUT_OF_BOUNDS);
    EXPECT_EQ(c.GetRecordedVideoLines(2), 608u);
    EXPECT_EQ(c.SetRecordedVideoLines(480, 8), CFG_RC_OUT_OF_BOUNDS);
    // The getter has no return code, so 0 is its answer both for a channel that does not exist and
    // for a stored code that stands for no line count.
    EXPECT_EQ(c.GetRecordedVideoLines(8), 0u);
    Put(c, {{static_cast<CONFIGPARAM>(CFG_PARAM_RECORDED_VIDEO_LINES_1 + 2), 0}});
    EXPECT_EQ(c.GetRecordedVideoLines(2), 0u);
}

// Picture sizes depend on the mode, the picture index and the channel's codec. Each block builds
// on values left by the one before, so the order of the Put calls matters.
TEST(VideoFormats, PictureSizesAndCodecFamilies)
{
    CConfig c;
    SetCodecType(c, 1);
    Put(c, {{CFG_PARAM_VIDEO_MODE, 3}, {CFG_PARAM_VIDEO_CODEC_TYPE_1, 7}, {CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1, 1}});
    EXPECT_TRUE(c.IsCurrentModeProgressive());
    EXPECT_EQ(c.GetVerticalFrameSize(0, 0), 1080u);
    // Only the codec type changes here, from 7 to 3, and the main picture grows from 1080 to 1088
    // lines in the same mode.
    Put(c, {{CFG_PARAM_VIDEO_CODEC_TYPE_1, 3}});
    EXPECT_EQ(c.GetVerticalFrameSize(0, 0), 1088u);
    EXPECT_EQ(c.GetVerticalFrameSize(0, 1), 1088u);
    // The last argument selects the picture. Index 2 has its own small size, 640 by 360 in these
    // HD modes, and index 3 gives 0 instead of an error.
    EXPECT_EQ(c.GetVerticalFrameSize(0, 2), 360u);
    EXPECT_EQ(c.GetVerticalFrameSize(0, 3), 0u);
    EXPECT_TRUE(c.IsVideoCodecHdIFrame(0));
    EXPECT_TRUE(c.IsVideoCodecIFrame(0));
    EXPECT_TRUE(c.IsSpecificTimingRequestedForVideoCodecHdIFrame());
    EXPECT_FALSE(c.IsVideoCodecHdIFrame(8));  // no such channel

    Put(c, {{CFG_PARAM_VIDEO_MODE, 2}});
    EXPECT_FALSE(c.IsCurrentModeProgressive());
    EXPECT_EQ(c.GetHorizontalFrameSize(1), 1920u);
    EXPECT_EQ(c.GetHorizontalFrameSize(2), 640u);
    EXPECT_EQ(c.GetHorizontalFrameSize(3), 0u);

    // Mode 1 with codec type 9 has the plain 720 lines for pictures 0 and 1, with no extra lines
    // like the 1088 seen in mode 3.
    Put(c, {{CFG_PARAM_VIDEO_MODE, 1}, {CFG_PARAM_VIDEO_CODEC_TYPE_1, 9}});
    EXPECT_EQ(c.GetHorizontalFrameSize(1), 1280u);
    EXPECT_EQ(c.GetVerticalFrameSize(0, 0), 720u);
    EXPECT_EQ(c.GetVerticalFrameSize(0, 1), 720u);
    EXPECT_TRUE(c.IsVideoCodecHdIField720P(0));
    EXPECT_TRUE(c.IsSpecificTimingRequestedForVideoCodecHdIField720P());

    // SD: main picture 720 wide, the channel's recorded lines high.
    Put(c, {{CFG_PARAM_VIDEO_MODE, 0}, {CFG_PARAM_VIDEO_CODEC_TYPE_1, 8}, {CFG_PARAM_RECORDED_VIDEO_LINES_1, 4},
            {CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1, 0}, {CFG_PARAM_VIDEO_STANDARD, 1}});
    EXPECT_EQ(c.GetHorizontalFrameSize(0), 720u);
    EXPECT_EQ(c.GetHorizontalFrameSize(2), 352u);
    // Recorded-lines code 4 stands for 576 lines, so the main picture follows the channel's
    // setting. Picture 2 ignores it and stays at 240.
    EXPECT_EQ(c.GetVerticalFrameSize(0, 0), 576u);
    EXPECT_EQ(c.GetVerticalFrameSize(0, 2), 240u);
    // The family questions do not exclude each other: codec type 8 answers yes to both of these.
    EXPECT_TRUE(c.IsVideoCodecSdIFrame(0));
    EXPECT_TRUE(c.IsVideoCodecSdDvcPro50(0));
    EXPECT_TRUE(c.IsSpecificTimingRequestedForVideoCodecSdDvcPro50());
    // Nothing but this helper call separates the two timing checks, so the answer depends on what
    // it sets as well as on the channel's codec type.
    SetCodecType(c, 2);
    EXPECT_FALSE(c.IsSpecificTimingRequestedForVideoCodecSdDvcPro50());

    // Codec type 3 adds lines in mode 3, yet in mode 5 it gives exactly 4320.
    Put(c, {{CFG_PARAM_VIDEO_MODE, 5}, {CFG_PARAM_VIDEO_CODEC_TYPE_1, 3}});
    EXPECT_EQ(c.GetVerticalFrameSize(0, 0), 4320u);
}

// The second chip is chosen only when it is active alone. With both active, or neither, the result
// is the first chip's parameter.
TEST(VideoFormats, DiffusionCodecChoosesTheFirstChipWhenBothAreActive)
{
    CConfig c;
    // The two choices differ, so the returned value alone shows which chip was read.
    Put(c, {{CFG_PARAM_VIDEO_CODEC_CHOICE_1, 4}, {CFG_PARAM_SECOND_CHIP_CODEC_CHOICE_1, 6}});
    struct Case
    {
        unsigned first, second;
        CONFIGPARAM id;
        // The bitmap is the single bit at the index: index 0 gives 1 and index 1 gives 2.
        unsigned value, index, bitmap;
    };
    const Case cases[] = {
        {1, 1, CFG_PARAM_VIDEO_CODEC_CHOICE_1, 4, 0, 1},
        {0, 1, CFG_PARAM_SECOND_CHIP_CODEC_CHOICE_1, 6, 1, 2},
        {0, 0, CFG_PARAM_VIDEO_CODEC_CHOICE_1, 4, 0, 1},
    };
    for (const Case& k : cases) {
        Put(c, {{CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, k.first}, {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, k.second}});
        // Both outputs start with values that no row expects, so the call has to fill them in.
        CONFIGPARAM id = CFG_PARAM_NONE;
        unsigned value = 0;
        EXPECT_EQ(c.GetDiffusionCodec(id, value), 0);
        EXPECT_EQ(id, k.id);
        EXPECT_EQ(value, k.value);
        EXPECT_EQ(c.GetDiffusionCodecIndex(), k.index);
        EXPECT_EQ(c.GetDiffusionCodecBitmap(), k.bitmap);
    }
}

// The result depends on the source and destination codecs, the target and the forced flag. For
// example, pushing 7 to 7 gives 7 with target 1 but 5 with target 0.
TEST(VideoFormats, BitmapCodecsOfPushAndCopy)
{
    CConfig c;
    auto const target = [](unsigned t) { return static_cast<CFG_VALUE_TARGET_CODEC>(t); };
    struct Case
    {
        bool push;
        unsigned from, to, target;
        bool forced;
        CONFIGRETURNCODE code;
        unsigned char codec;
    };
    // Refusals come in two forms with the same code 15179. Pairs such as 2 to 1 set the codec to
    // 0, while the refused pairs containing codec 4 leave it untouched at 99. Copying 4 to 4
    // succeeds with the forced flag and gives 7.
    const Case cases[] = {
        {true, 7, 7, 1, false, 0, 7},     {true, 7, 7, 0, false, 0, 5},   {true, 3, 3, 1, false, 0, 3},
        {true, 3, 3, 0, false, 0, 1},     {true, 5, 7, 0, false, 0, 5},   {true, 2, 1, 0, false, 15179, 0},
        {false, 3, 7, 1, false, 15179, 0}, {false, 6, 6, 0, false, 0, 6}, {false, 7, 7, 0, false, 0, 5},
        {true, 4, 7, 1, false, 15179, 99}, {true, 7, 4, 1, false, 15179, 99}, {false, 4, 4, 1, true, 0, 7},
    };
    for (const Case& k : cases) {
        unsigned char codec = 99;
        CONFIGRETURNCODE const code = k.push ? c.GetPushBitmapCodec(codec, k.from, k.to, target(k.target), k.forced)
                                             : c.GetCopyBitmapCodec(codec, k.from, k.to, target(k.target), k.forced);
        EXPECT_EQ(code, k.code) << k.push << " " << k.from << " " << k.to;
        EXPECT_EQ(codec, k.codec) << k.push << " " << k.from << " " << k.to;
    }
    unsigned row = 42;
    // Codec 6 is found at row 4. Codec 0 is refused and must not disturb the row, which therefore
    // still reads 4.
    EXPECT_EQ(c.ExtractIndexFromMultiCodecTable(6, row), 0);
    EXPECT_EQ(row, 4u);
    EXPECT_EQ(c.ExtractIndexFromMultiCodecTable(0, row), 15179);
    EXPECT_EQ(row, 4u);
    EXPECT_EQ(c.GetRequiredClearVideoType(4), 1u);
}

// Availability is worked out from the mode, the player and recorder counts and the blurring
// switch. The check then replaces stored effects that are not available.
TEST(VideoFormats, EffectsAndTheirCheck)
{
    CConfig c;
    Put(c, {{CFG_PARAM_VIDEO_MODE, 2}, {CFG_PARAM_NB_PLAYER, 1}, {CFG_PARAM_NB_RECORDER, 2},
            {CFG_PARAM_PGM_PRV_MODE, 0}, {CFG_PARAM_SD_AUTOSENSE_ENABLED, 0}, {CFG_PARAM_BLURRING_ENABLED, 0}});
    EXPECT_TRUE(c.IsFXAvailable(0));
    EXPECT_FALSE(c.IsFXAvailable(1));
    EXPECT_TRUE(c.IsFXAvailable(2));
    EXPECT_FALSE(c.IsFXAvailable(4));  // one player: no split
    EXPECT_FALSE(c.IsFXAvailable(5));  // one player and an even recorder count
    EXPECT_FALSE(c.IsFXAvailable(7));
    EXPECT_FALSE(c.IsFXAvailable(0xFFFFFFFFu));
    // An odd recorder count makes effect 5 available to a single player; with 2 recorders it was
    // refused above.
    Put(c, {{CFG_PARAM_NB_RECORDER, 3}});
    EXPECT_TRUE(c.IsFXAvailable(5));
    Put(c, {{CFG_PARAM_BLURRING_ENABLED, 1}});
    EXPECT_FALSE(c.IsFXAvailable(3));
    // Mode 4 refuses effect 5 even with the 3 recorders that allowed it in mode 2, so the mode
    // outweighs the counts.
    Put(c, {{CFG_PARAM_VIDEO_MODE, 4}, {CFG_PARAM_BLURRING_ENABLED, 0}});
    EXPECT_FALSE(c.IsFXAvailable(2));
    EXPECT_FALSE(c.IsFXAvailable(5));
    EXPECT_TRUE(c.IsFXAvailable(0));

    // Unavailable effects: 1 in program/preview mode, else the default.
    Put(c, {{CFG_PARAM_VIDEO_MODE, 2}, {CFG_PARAM_NB_RECORDER, 2}});
    // With one player and 2 recorders effect 5 is unavailable, while effect 2 is available in mode
    // 2. Users with an even index must change, and the others must keep their 2.
    for (unsigned u = 0; u < 8; ++u)
        Put(c, {{static_cast<CONFIGPARAM>(CFG_PARAM_FX_USER_1 + u), u % 2 == 0 ? 5u : 2u}});
    Put(c, {{CFG_PARAM_PGM_PRV_MODE, 1}});
    EXPECT_EQ(c.CheckSpecialFX(), 0);
    for (unsigned u = 0; u < 8; ++u)
        EXPECT_EQ(c.GetIntegerParameterValue(static_cast<CONFIGPARAM>(CFG_PARAM_FX_USER_1 + u)), u % 2 == 0 ? 1u : 2u)
            << u;

    Put(c, {{CFG_PARAM_PGM_PRV_MODE, 0}, {CFG_PARAM_FX_USER_1, 5}});
    PARAM_DATA data;
    // The identifier goes in first because it tells GetParamData which descriptor to fill. The
    // default is then compared as the store reports it, not as a fixed number.
    data.descriptor.id = CFG_PARAM_FX_USER_1;
    ASSERT_EQ(c.GetParamData(data), CFG_RC_OK);
    EXPECT_EQ(c.CheckSpecialFX(), 0);
    EXPECT_EQ(c.GetIntegerParameterValue(CFG_PARAM_FX_USER_1), data.descriptor.defaultValue);
}

}  // namespace ConfigVideoFormatsTestsCases
}  // namespace
