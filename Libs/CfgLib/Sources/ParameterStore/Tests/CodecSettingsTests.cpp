/*
 * Drives a configuration store through its codec and monitoring rules and reads the results back
 * as parameters. Each test builds a fresh store, puts in the generation, video mode and other
 * inputs the rule depends on, calls the method, then compares what was stored or returned. Order
 * matters: the inputs have to be in place before the call, because the method works from the
 * values current at that moment. The numbers expected in the tables are the rules themselves, so a
 * change to a rule shows up as a row that no longer matches.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ParameterStore/ConfigControl.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CodecSettingsTestsCases {

using namespace Qrv::Tavrolix::Configuration;

namespace {

// The type goes in as a little-endian 32-bit value at byte 4 of an otherwise zero block, and the
// block is set whole, so any earlier codec infos are replaced.
void SetCodecType(CConfigControl& s, std::uint32_t type)
{
    std::uint8_t infos[212] = {};
    Data::StoreLe32(infos + 4, type);
    ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_CODEC_INFOS, infos, sizeof infos), CFG_RC_OK);
}

// Values are set in list order. A failed ASSERT leaves only this helper, not the calling test,
// which then runs on with the remaining values unset.
void Put(CConfigControl& s, std::initializer_list<std::pair<CONFIGPARAM, unsigned>> values)
{
    for (const auto& [id, value] : values)
        ASSERT_EQ(s.Set(id, value), CFG_RC_OK) << id;
}

// Relies on the twelve channel parameters having consecutive ids; c counts from 0, so 11 gives the
// parameter ending in 12.
CONFIGPARAM Channel(CONFIGPARAM first, unsigned c)
{
    return static_cast<CONFIGPARAM>(first + c);
}

} // namespace

TEST(CodecSettings, BoundedAndEffectiveBitRates)
{
    CConfigControl s;
    struct Case
    {
        unsigned requested, choice, bounded;
    };
    // Fractions are cut off, not rounded: 79 with choice 4 is 63.2 and gives 63. The last row
    // needs a product wider than 32 bits, since nine tenths of 0xFFFFFFFF must come out as
    // 3865470565 without wrapping.
    for (Case c : {Case{100, 1, 90}, Case{100, 5, 84}, Case{79, 4, 63}, Case{80, 4, 64}, Case{100, 2, 100},
                   Case{0, 6, 0}, Case{0xFFFFFFFF, 1, 3865470565u}})
        EXPECT_EQ(s.GetBoundedVideoBitRate(c.requested, c.choice), c.bounded) << c.requested << "/" << c.choice;

    // The choice has to be stored before the rate, which is bounded by it on the way in: 100
    // becomes 84 on all twelve channels.
    Put(s, {{CFG_PARAM_VIDEO_CODEC_CHOICE_1, 5}});
    s.SetVideoBitRate(100);
    for (unsigned c = 0; c < 12; ++c)
        EXPECT_EQ(s.GetIntegerParameterValue(Channel(CFG_PARAM_VIDEO_BITRATE_1, c)), 84u);
}

TEST(CodecSettings, CodecTypesFollowTheChoice)
{
    struct Case
    {
        unsigned choice, mode;
        bool chip;
        unsigned type, subType;  // 99: untouched
    };
    // The mode can change the type for the same choice: 14 gives 6 in mode 3 but 7 in mode 2. With
    // the chip, choices 0 and 29 leave both parameters alone; without it even 29 writes zeros.
    Case const cases[] = {
        {14, 3, true, 6, 0}, {14, 2, true, 7, 0}, {10, 2, true, 5, 3}, {28, 4, true, 25, 2},
        {22, 1, true, 20, 0}, {22, 2, true, 21, 0}, {0, 2, true, 99, 99}, {29, 2, true, 99, 99},
        {14, 3, false, 0, 0}, {29, 3, false, 0, 0},
    };
    for (const Case& c : cases) {
        CConfigControl s;
        // The marker 99 differs from every type and subtype a row expects to be written, so an
        // untouched channel can be told from one set to 0.
        for (unsigned ch = 0; ch < 12; ++ch)
            Put(s, {{Channel(CFG_PARAM_VIDEO_CODEC_TYPE_1, ch), 99}, {Channel(CFG_PARAM_VIDEO_CODEC_SUBTYPE_1, ch), 99}});
        s.SetCodec(c.choice, c.mode, c.chip);
        for (unsigned ch = 0; ch < 12; ++ch) {
            EXPECT_EQ(s.GetIntegerParameterValue(Channel(CFG_PARAM_VIDEO_CODEC_TYPE_1, ch)), c.type) << c.choice;
            EXPECT_EQ(s.GetIntegerParameterValue(Channel(CFG_PARAM_VIDEO_CODEC_SUBTYPE_1, ch)), c.subType) << c.choice;
        }
    }
    CConfigControl s;
    // Here choice and mode come from the store instead of arguments. Checking the twelfth channel
    // shows that the refresh reaches the last one.
    Put(s, {{CFG_PARAM_VIDEO_CODEC_CHOICE_1, 21}, {CFG_PARAM_VIDEO_MODE, 3}});
    s.RefreshCodec(true);
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_VIDEO_CODEC_TYPE_12), 18u);
}

TEST(Monitoring, J4AllowedValues)
{
    struct Case
    {
        unsigned generation, mode, dual;
        bool v0, v1, v2;
        unsigned highest;
    };
    // The highest value is the position of the last true flag, even across a gap: true, false,
    // true gives 2. Generation 0 allows only the first, whatever the mode.
    Case const cases[] = {
        {2, 0, 0, true, false, false, 0}, {1, 3, 5, true, false, true, 2}, {1, 3, 1, true, true, true, 2},
        {1, 2, 0, true, true, false, 1},  {1, 4, 3, true, false, false, 0}, {2, 2, 0, false, true, false, 1},
        {2, 3, 4, false, false, true, 2}, {2, 4, 4, true, false, false, 0}, {0, 2, 0, true, false, false, 0},
    };
    for (const Case& c : cases) {
        CConfigControl s;
        SetCodecType(s, c.generation);
        Put(s, {{CFG_PARAM_VIDEO_MODE, c.mode}, {CFG_PARAM_VIDEO_3G_DUAL_MODE, c.dual}});
        bool v0 = false, v1 = false, v2 = false;
        s.GetJ4ValidValues(v0, v1, v2);
        EXPECT_EQ(v0, c.v0) << c.generation << "/" << c.mode << "/" << c.dual;
        EXPECT_EQ(v1, c.v1) << c.generation << "/" << c.mode << "/" << c.dual;
        EXPECT_EQ(v2, c.v2) << c.generation << "/" << c.mode << "/" << c.dual;
        EXPECT_EQ(s.GetJ4HighestValidValue(), c.highest);
    }
}

TEST(Monitoring, SetJ3J4KeepsTheFormatsValid)
{
    // Older generation, 1080p, mode 5: J4 1 is not allowed and becomes 2;
    // a J4 of 7 is always replaced.
    for (unsigned j4 : {1u, 7u}) {
        CConfigControl s;
        SetCodecType(s, 1);
        Put(s, {{CFG_PARAM_VIDEO_MODE, 3},
                {CFG_PARAM_VIDEO_3G_DUAL_MODE, 5},
                {CFG_PARAM_NB_RECORDER, 1},
                {CFG_PARAM_NB_PLAYER, 1},
                {CFG_PARAM_NB_PHYSICAL_CODEC, 8},
                {CFG_PARAM_SPYV_REC_PRIVATE, 0},
                {CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0},
                {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 0},
                {CFG_PARAM_MONITORING_J4, j4},
                {CFG_PARAM_MONITORING_J3_PLAYER_CHAROUT, 0},
                {CFG_PARAM_MONITORING_J3_RECORDER_CHAROUT, 1}});
        // Everything the correction depends on, including recorder, player and codec counts, is
        // stored above; the call takes no arguments and writes its corrections back to the store.
        s.SetJ3J4();
        EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_MONITORING_J4), 2u);
        // Without dual play the player character output may only be 1.
        EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_MONITORING_J3_PLAYER_CHAROUT), 1u);
        EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_MONITORING_J3_PLAYER_FORMAT), 2u);
        EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_MONITORING_J3_RECORDER_FORMAT), 2u);

        // Already valid: a second pass changes nothing.
        CONFIGPARAM const monitoring[] = {CFG_PARAM_MONITORING_J4, CFG_PARAM_MONITORING_J3_PLAYER_CHAROUT,
                                          CFG_PARAM_MONITORING_J3_RECORDER_CHAROUT,
                                          CFG_PARAM_MONITORING_J3_PLAYER_FORMAT,
                                          CFG_PARAM_MONITORING_J3_RECORDER_FORMAT};
        // The corrected values are saved and compared after a second call, so a correction that
        // kept moving between allowed values would fail here.
        std::vector<unsigned> before;
        for (CONFIGPARAM id : monitoring)
            before.push_back(s.GetIntegerParameterValue(id));
        s.SetJ3J4();
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(s.GetIntegerParameterValue(monitoring[i]), before[i]);
    }
}

TEST(Monitoring, J3ValuesOfTheNewerGeneration)
{
    CConfigControl s;
    SetCodecType(s, 2);
    Put(s, {{CFG_PARAM_VIDEO_MODE, 2}, {CFG_PARAM_MONITORING_J4, 1}, {CFG_PARAM_MONITORING_J3_PLAYER_CHAROUT, 1},
            {CFG_PARAM_MONITORING_J3_RECORDER_CHAROUT, 0}});
    bool one = false, zero = false;
    s.GetJ3PlayerCharOUTValidValues(one, zero);
    EXPECT_TRUE(one);
    EXPECT_FALSE(zero);
    EXPECT_EQ(s.GetJ3PlayerFormatValidValue(), 1u);
    EXPECT_EQ(s.GetJ3RecorderFormatValidValue(), 0u);
    // Only the mode changes. The flags still hold true and false from the player query, and both
    // must flip, so the recorder query has to write each of them.
    Put(s, {{CFG_PARAM_VIDEO_MODE, 0}});
    s.GetJ3RecorderCharOUTValidValues(one, zero);
    EXPECT_FALSE(one);
    EXPECT_TRUE(zero);
}

}  // namespace CodecSettingsTestsCases
}  // namespace
