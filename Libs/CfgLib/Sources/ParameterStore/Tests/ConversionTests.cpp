// Conversion of requested values before they are stored, and the warnings
// raised when one configuration replaces another.

#include <gtest/gtest.h>

#include "ParameterStore/ConfigControl.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConversionTestsCases {

namespace {

constexpr unsigned Up = 0x80000000u;
constexpr unsigned Down = 0x80000001u;

// A server with no analog, digital or MADI inputs and 4 mono tracks per
// channel: only the embedded kinds 3 and 6 (and 0) have sources.
struct NoAudioInputs : ::testing::Test
{
    void SetUp() override
    {
        store.Set(CFG_PARAM_AUDIO_ANALOG_INPUT_COUNT, 0u);
        store.Set(CFG_PARAM_AUDIO_DIGITAL_INPUT_COUNT, 0u);
        store.Set(CFG_PARAM_AUDIO_MADI_INPUT_COUNT, 0u);
        store.Set(CFG_PARAM_AUDIO_MONO_COUNT, 2u);
        store.Set(CFG_PARAM_NB_RECORDER, 2u);
    }
    CConfigControl store;
};

TEST_F(NoAudioInputs, RecorderKindStepsOverKindsWithoutInputs)
{
    auto const kind = CFG_PARAM_AUDIO_RECORDER1_TYPE_MONO_1;
    struct Case
    {
        unsigned start, step, expected;
    };
    const Case cases[] = {{0, Down, 6}, {0, Up, 3}, {3, Up, 6}, {6, Up, 0}, {6, Down, 3}, {3, Down, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(store.Set(kind, c.start), CFG_RC_OK);
        EXPECT_EQ(store.SetParamValue(kind, c.step, true), CFG_RC_OK);
        EXPECT_EQ(store.GetIntegerParameterValue(kind), c.expected) << c.start << " " << c.step;
    }
}

TEST_F(NoAudioInputs, RecorderKindKeepsItsGainInLine)
{
    // Recorders 1 to 6 have their gains 4200 identifiers above the kind,
    // recorders 7 to 12 1800 above.
    for (CONFIGPARAM const kind : {CFG_PARAM_AUDIO_RECORDER1_TYPE_MONO_1, CFG_PARAM_AUDIO_RECORDER7_TYPE_MONO_1}) {
        auto const gain = static_cast<CONFIGPARAM>(kind + (kind == CFG_PARAM_AUDIO_RECORDER1_TYPE_MONO_1 ? 4200 : 1800));
        ASSERT_EQ(kind == CFG_PARAM_AUDIO_RECORDER1_TYPE_MONO_1 ? CFG_PARAM_AUDIO_RECORDER1_GAIN_MONO_1
                                                                 : CFG_PARAM_AUDIO_RECORDER7_GAIN_MONO_1,
                  gain);
        store.Set(kind, 0u);
        store.Set(gain, 50u);
        ASSERT_EQ(store.SetParamValue(kind, Up, true), CFG_RC_OK); // 0 -> 3
        EXPECT_EQ(store.GetIntegerParameterValue(gain), 104u);
        store.Set(gain, 50u);
        ASSERT_EQ(store.SetParamValue(kind, Up, true), CFG_RC_OK); // 3 -> 6
        EXPECT_EQ(store.GetIntegerParameterValue(gain), 50u);
        ASSERT_EQ(store.SetParamValue(kind, Up, true), CFG_RC_OK); // 6 -> 0
        EXPECT_EQ(store.GetIntegerParameterValue(kind), 0u);
        EXPECT_EQ(store.GetIntegerParameterValue(gain), 0u);
    }
}

TEST_F(NoAudioInputs, EmbeddedRecorderSourcesSkipMissingTracks)
{
    auto const source = CFG_PARAM_AUDIO_RECORDER1_MONO_1;
    store.Set(static_cast<CONFIGPARAM>(source + 600), 3u); // embedded kind
    struct Case
    {
        unsigned start, step, expected;
    };
    // 4 tracks per channel, 2 recorders: 0-3 and 16-19 exist.
    const Case cases[] = {{3, Up, 16}, {16, Down, 3}, {0, Down, 19}, {19, Up, 0}, {2, Up, 3}};
    for (const Case& c : cases) {
        ASSERT_EQ(store.Set(source, c.start), CFG_RC_OK);
        unsigned requested = c.step == Up ? c.start + 1 : c.start - 1;
        store.ConvertParameterValue(source, requested, static_cast<int>(c.step));
        EXPECT_EQ(requested, c.expected) << c.start << " " << c.step;
    }
}

TEST(Conversion, PlaylistSpeedCarriesStepsThatLeaveThePercentage)
{
    CConfigControl store;
    auto const speed = CFG_PARAM_DEFAULT_PLST_SPEED;
    struct Case
    {
        unsigned start, step, expected;
    };
    const Case cases[] = {{0, Up, 2}, {2, Up, 3}, {3, Down, 1}, {1, Down, 0},
                          // 4 shows 1 % like 3: the step goes on to 6 (2 %)
                          {3, Up, 6}, {6, Down, 5}};
    for (const Case& c : cases) {
        ASSERT_EQ(store.Set(speed, c.start), CFG_RC_OK);
        unsigned requested = c.step == Up ? c.start + 1 : c.start - 1;
        store.ConvertParameterValue(speed, requested, static_cast<int>(c.step));
        EXPECT_EQ(requested, c.expected) << c.start << " " << c.step;
    }
    // At the maximum the stored value stays.
    store.Set(speed, 255u);
    unsigned requested = 256;
    store.ConvertParameterValue(speed, requested, static_cast<int>(Up));
    EXPECT_EQ(requested, 255u);
}

TEST(Conversion, FirstChannelSettingsAreCopiedToTheOtherChannels)
{
    CConfigControl store;
    for (CONFIGPARAM const first : {CFG_PARAM_RECORDED_VIDEO_LINES_1, CFG_PARAM_HORIZONTAL_FILTER_1}) {
        unsigned value = store.GetIntegerParameterValue(first) == 0 ? 1u : 0u;
        store.ConvertParameterValue(first, value, 0);
        for (unsigned i = 1; i < 12; ++i)
            EXPECT_EQ(store.GetIntegerParameterValue(static_cast<CONFIGPARAM>(first + i)), value) << first << " " << i;
        // The setter's own write comes later: the first channel is untouched.
        EXPECT_NE(store.GetIntegerParameterValue(first), value);
    }
    unsigned bitrate = 77;
    store.ConvertParameterValue(CFG_PARAM_SECOND_CHIP_BITRATE_1, bitrate, 0);
    for (unsigned i = 1; i < 6; ++i)
        EXPECT_EQ(store.GetIntegerParameterValue(static_cast<CONFIGPARAM>(CFG_PARAM_SECOND_CHIP_BITRATE_1 + i)), 77u);
}

TEST(Warnings, PlayerPairingWarningIsAcknowledgedOnceAndResetClearsIt)
{
    CConfigControl reference;
    CConfigControl store;
    ASSERT_GE(store.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), 1u);
    EXPECT_EQ(store.CheckWarning(true, 0, reference), 0);
    store.Set(CFG_PARAM_PLAY_CTRL_1, 1u);
    store.Set(CFG_PARAM_PLAY_SECONDARY_CTRL_1, 6u);
    store.Set(CFG_PARAM_PLAY_SECONDARY_MODE_1, 1u);
    EXPECT_EQ(store.CheckWarning(false, 0, reference), 12289);
    EXPECT_EQ(store.CheckWarning(false, 12289, reference), 0);
    EXPECT_EQ(store.CheckWarning(false, 0, reference), 0);
    // Codes outside the warning range are not recorded.
    EXPECT_EQ(store.CheckWarning(true, 0, reference), 12289);
    EXPECT_EQ(store.CheckWarning(false, 12544, reference), 12289);
    // A mode other than 1 raises nothing.
    store.Set(CFG_PARAM_PLAY_SECONDARY_MODE_1, 0u);
    EXPECT_EQ(store.CheckWarning(true, 0, reference), 0);
}

} // namespace

}  // namespace ConversionTestsCases
}  // namespace
