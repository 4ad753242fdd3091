/*
 * Holds the bitrate calculator to worked numbers. Debits writes a Config into a fresh
 * CConfigControl, builds a Bitrate on its address and hands back the HARDWARE_DEBIT_INFO that the
 * BitrateModel cases compare. The BitrateTables cases fill their own store, since they need other
 * features or change a parameter between two calls. The calculator reads the store through the
 * pointer it was given, so a store has to outlive its calculator.
 */
#include <gtest/gtest.h>

#include "ParameterStore/BitrateCapabilities.h"
#include "ParameterStore/ConfigControl.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace BitrateCapabilitiesTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using Qrv::Tavrolix::Configuration::Capabilities::Bitrate;
using Qrv::Tavrolix::Configuration::Capabilities::BitrateData;

namespace {

// The defaults describe one recorder and no player on 4 codecs with only the first chip active, so
// a case sets just the fields it is about.
struct Config
{
    unsigned type = 2, mode = 2, standard = 0, dualMode = 0, codecs = 4, recorders = 1, players = 0;
    unsigned codec = 0, subType = 0, requested = 100, raid = 500;
    unsigned chips = 1;  // bit 0: first chip, bit 1: second, bit 2: third

    CConfigControl Build() const
    {
        CConfigControl s;
        std::uint8_t infos[212] = {};
        Data::StoreLe32(infos + 4, type);
        // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
        // function that returns the store.
        EXPECT_EQ(s.Set(CFG_PARAM_VIDEO_CODEC_INFOS, infos, sizeof infos), CFG_RC_OK);
        for (auto [id, value] : std::initializer_list<std::pair<CONFIGPARAM, unsigned>>{
                 {CFG_PARAM_VIDEO_MODE, mode},
                 {CFG_PARAM_VIDEO_STANDARD, standard},
                 {CFG_PARAM_VIDEO_3G_DUAL_MODE, dualMode},
                 {CFG_PARAM_NB_PHYSICAL_CODEC, codecs},
                 {CFG_PARAM_NB_RECORDER, recorders},
                 {CFG_PARAM_NB_PLAYER, players},
                 {CFG_PARAM_SPYV_REC_PRIVATE, 0},
                 {CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0},
                 {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 0},
                 {CFG_PARAM_VIDEO_CODEC_TYPE_1, codec},
                 {CFG_PARAM_VIDEO_CODEC_SUBTYPE_1, subType},
                 {CFG_PARAM_VIDEO_BITRATE_1, requested},
                 {CFG_PARAM_RAID_BANDWIDTH, raid},
                 {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, chips & 1},
                 {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, (chips >> 1) & 1},
                 {CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1, (chips >> 2) & 1},
             })
            EXPECT_EQ(s.Set(id, value), CFG_RC_OK) << id;
        return s;
    }
};

// Index 0 goes with the parameters ending in _1 that Build fills. The info starts zeroed, so a
// field the call leaves alone reads as 0.
HARDWARE_DEBIT_INFO Debits(const Config& c, int* result = nullptr)
{
    CConfigControl const s = c.Build();
    Bitrate calculator(&s);
    HARDWARE_DEBIT_INFO info{};
    int const r = calculator.GetHardwareDebitsForCurrentConfig(0, &info);
    if (result != nullptr)
        *result = r;
    return info;
}

} // namespace

TEST(BitrateModel, WorkedExamples)
{
    struct Case
    {
        const char* name;
        Config config;
        unsigned maxDebit, effective, maxFrameBytes, within;
    };
    Config inactive;
    inactive.chips = 0;
    // No codec module in the mode search: the codec mode factor stays 1.
    Config type22;
    type22.codecs = 0;
    type22.codec = 22;
    type22.requested = 950;
    Config type3Sd;
    type3Sd.type = 1;
    type3Sd.mode = 0;
    type3Sd.standard = 1;
    type3Sd.codec = 3;
    type3Sd.requested = 40;
    Config type5Dual;  // older codec at UHD, 3G/dual mode 5: every module in a dual codec mode
    type5Dual.type = 1;
    type5Dual.mode = 4;
    type5Dual.dualMode = 5;
    type5Dual.codecs = 8;
    type5Dual.codec = 5;
    type5Dual.requested = 300;
    // Copied after the fields above are set, so the two differ in the request alone. The limits
    // stay at 270 and 254: 300 exceeds 270 and fails, while 255 fits and 254 is above 90 percent
    // of it.
    Config type5Dual255 = type5Dual;
    type5Dual255.requested = 255;
    // Ninety percent is not the whole test: type 22 gets 900 for a request of 950, more than the
    // 855 that share asks for, yet the flag is 0, as 950 lies above the maximum.
    Case const cases[] = {
        {"first chip inactive", inactive, 0, 0, 262144, 1},
        {"type 22 above 900", type22, 900, 900, 2260992, 0},
        {"type 3 SD at 40", type3Sd, 40, 38, 166784, 1},
        {"type 5 dual codec mode", type5Dual, 270, 254, 344064 * 2, 0},
        {"type 5 dual codec mode at 255", type5Dual255, 270, 254, 344064 * 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int result = -1;
        HARDWARE_DEBIT_INFO const info = Debits(c.config, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(info.maxDebit, c.maxDebit);
        EXPECT_EQ(info.effectiveBitrate, c.effective);
        EXPECT_EQ(info.maxFrameBytes, c.maxFrameBytes);
        EXPECT_EQ(info.withinLimits, c.within);
    }
    // With no active chip the reported request is 0, although the store still asks for 100.
    EXPECT_EQ(Debits(inactive).requestedBitrate, 0u);
}

TEST(BitrateModel, WithinLimitsNeedsNinetyPercent)
{
    // Older codec in SD, one stream: the disk share sets the maximum debit
    // and the horizontal factor 0.8 the effective rate.
    Config c;
    c.type = 1;
    c.mode = 0;
    c.codec = 0;
    c.requested = 100;
    c.recorders = 2;
    // 114 x 0.8 is 91.2, cut to 91, which clears the 90 that a request of 100 needs. One raid step
    // less gives 88 and fails.
    c.raid = 59;  // share 114: effective 91
    HARDWARE_DEBIT_INFO info = Debits(c);
    EXPECT_EQ(info.maxDebit, 114u);
    EXPECT_EQ(info.effectiveBitrate, 91u);
    EXPECT_EQ(info.withinLimits, 1u);
    c.raid = 58;  // share 110: effective 88
    info = Debits(c);
    EXPECT_EQ(info.maxDebit, 110u);
    EXPECT_EQ(info.effectiveBitrate, 88u);
    EXPECT_EQ(info.withinLimits, 0u);
}

TEST(BitrateModel, OutsideTheModelAndWithoutStreams)
{
    Config beyond;
    beyond.codec = 26;
    int result = 0;
    EXPECT_EQ(Debits(beyond, &result).withinLimits, 0u);
    EXPECT_EQ(result, 1);
    Config subType;
    subType.codec = 5;
    subType.subType = 4;
    EXPECT_EQ(Debits(subType, &result).withinLimits, 0u);
    EXPECT_EQ(result, 1);

    // No stream at all: no division by zero, and the disk does not limit.
    Config none;
    none.recorders = 0;
    none.codec = 22;
    none.codecs = 0;
    none.requested = 500;
    HARDWARE_DEBIT_INFO const info = Debits(none, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(info.maxDebit, 900u);
    EXPECT_GT(info.streamDiskShare, 0u);

    CConfigControl const s = none.Build();
    Bitrate calculator(&s);
    EXPECT_EQ(calculator.GetHardwareDebitsForCurrentConfig(0, nullptr), 0);
    // 250000 is 100 x 1000000 / 8 / 50. With the flag the divisor is 60000/1001, and 208541.67
    // loses its fraction.
    EXPECT_EQ(calculator.BitrateToBytes(100, false), 250000u);
    EXPECT_EQ(calculator.BitrateToBytes(100, true), 208541u);
    // Rounds up to the next multiple, here 1104 x 2048; a size that is already a multiple stays as
    // it is.
    EXPECT_EQ(Bitrate::AlignSize(2259728, 2048), 2260992u);
    EXPECT_EQ(Bitrate::AlignSize(4096, 2048), 4096u);
    EXPECT_EQ(calculator.GetDebitMax(), 900u);
}

TEST(BitrateTables, Entries)
{
    struct Case
    {
        unsigned type, mode, standard, choice;
        bool extended;
        BitrateData expected;
    };
    // A combination without an entry gives a value-initialised BitrateData, not an error. The two
    // rows for mode 2, choice 8 differ only in the second number, 184 against 185, which shows
    // which table was read.
    Case const cases[] = {
        {1, 0, 0, 1, false, {20, 100, 30, 12843}},
        {1, 2, 0, 8, false, {122, 184, 184, 12843}},
        {2, 2, 0, 8, true, {122, 185, 184, 12843}},
        {1, 3, 1, 7, false, {1, 291, 291, 12843}},
        {1, 1, 0, 7, false, {1, 115, 115, 12843}},
        {2, 4, 1, 19, true, {250, 900, 800, 12843}},
        {2, 0, 0, 1, true, {}},  // no SD in the extended tables
        {1, 4, 0, 29, false, {}},
        {2, 4, 0, 29, true, {}},
        {1, 6, 0, 1, false, {}},
    };
    for (const Case& c : cases) {
        CConfigControl s(CConfigControl::ServerHardware(), Features(true, c.extended, true, true, true, true));
        std::uint8_t infos[212] = {};
        Data::StoreLe32(infos + 4, c.type);
        ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_CODEC_INFOS, infos, sizeof infos), CFG_RC_OK);
        ASSERT_EQ(s.Set(CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0u), CFG_RC_OK);
        Bitrate calculator(&s);
        // The call takes choice, mode, standard, while a row lists mode, standard, choice.
        EXPECT_EQ(calculator.GetBitRateData(static_cast<CFG_VALUE_VIDEO_CODEC_CHOICE>(c.choice),
                                            static_cast<CFG_VALUE_VIDEO_MODE>(c.mode),
                                            static_cast<CFG_VALUE_VIDEO_STANDARD>(c.standard)),
                  c.expected)
            << c.type << "/" << c.mode << "/" << c.standard << "/" << c.choice;
    }
}

TEST(BitrateTables, SuperSlowMotionLowersTheMaximum)
{
    CConfigControl s;
    for (auto [id, value] : std::initializer_list<std::pair<CONFIGPARAM, unsigned>>{
             {CFG_PARAM_VIDEO_MODE, 2},
             {CFG_PARAM_SPYV_REC_CAMERA_COUNT, 1},
             {CFG_PARAM_SPYV_REC_SPEED, 2},
             {CFG_PARAM_SPYV_REC_ON_3G_SDI, 0},
             {CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT, 0}})
        ASSERT_EQ(s.Set(id, value), CFG_RC_OK);
    Bitrate calculator(&s);
    BitrateData data{20, 260, 200, 12843};
    // The call also writes to its argument: 185 is none of the numbers passed in, yet defaultValue
    // holds it afterwards. With 7 instead of 4 the second number, 260, comes back unchanged.
    EXPECT_EQ(calculator.GetSPYVBitRateData(4, data), 185u);
    EXPECT_EQ(data.defaultValue, 185u);
    BitrateData other{20, 260, 100, 12843};
    EXPECT_EQ(calculator.GetSPYVBitRateData(7, other), 260u);
    // Changed after the calculator was built, and the next call sees it. Without a camera the
    // answer is 0, so 0 means that no such limit applies.
    ASSERT_EQ(s.Set(CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0u), CFG_RC_OK);
    EXPECT_EQ(calculator.GetSPYVBitRateData(4, data), 0u);
}

}  // namespace BitrateCapabilitiesTestsCases
}  // namespace
