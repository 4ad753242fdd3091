/*
 * Checks how recording storage is shared between recorders and how large a disk block a stream
 * gets. The shares are whole percentages tested on their own. Block sizes are tested twice: first
 * through the bare calculation with explicit bit rate, stream count and ceiling, then through a
 * CConfigControl that takes its inputs from stored video parameters.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/StorageCapabilities.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StorageTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using Qrv::Tavrolix::Configuration::Capabilities::RecorderStorageDistribution;
using Qrv::Tavrolix::Configuration::Helpers::BlockSize;

TEST(StorageDistribution, SharesSumToAHundred)
{
    struct Case
    {
        std::uint32_t recorders;
        std::vector<std::uint32_t> shares;
    };
    // The remainder of 100 divided by the count goes out one by one from the front: 100 / 7 is 14
    // with 2 left over, so the first two recorders get 15.
    Case const cases[] = {
        {0, {}}, {1, {100}}, {3, {34, 33, 33}}, {7, {15, 15, 14, 14, 14, 14, 14}}, {12, {9, 9, 9, 9, 8, 8, 8, 8, 8, 8, 8, 8}},
    };
    for (const Case& c : cases) {
        RecorderStorageDistribution const d(c.recorders);
        EXPECT_EQ(std::vector<std::uint32_t>(d.Begin(), d.End()), c.shares);
        // The index just past the last recorder must read as 0, also when there are no recorders.
        EXPECT_EQ(d[c.recorders], 0u);
    }
    // With more than 100 recorders the whole-number share is 0, so the first 100 get 1 each and
    // the other 50 get nothing.
    RecorderStorageDistribution const many(150);
    EXPECT_EQ(many[99], 1u);
    EXPECT_EQ(many[100], 0u);
    EXPECT_EQ(std::accumulate(many.Begin(), many.End(), 0u), 100u);
}

TEST(BlockSizes, Evaluate)
{
    struct Case
    {
        const char* name;
        std::uint32_t kbps, streams;
        bool ntsc;
        std::uint32_t ceiling, block;
        bool ok;
    };
    // Field sizes here assume 50 fields a second: 360000 kbit/s is 45 MB/s, or 0.9 MB a field, and
    // 8388608 / 900000 gives 9 whole fields.
    Case const cases[] = {
        {"100 Mbit/s, one stream", 100000, 1, false, 16777216, 8388608, true},
        {"10 Mbit/s stays at 2 MiB", 10000, 1, false, 16777216, 2097152, true},
        // 1000 Mbit/s x 3: fields of 7.5 MB grow the block to the ceiling.
        {"large fields reach 16 MiB", 1000000, 3, false, 16777216, 16777216, true},
        // Fields of 1.25 MB: 8 MiB holds 6 of them, too few.
        {"8 MiB holding 6 fields", 250000, 2, false, 16777216, 16777216, false},
        // Fields of 0.9 MB: 8 MiB holds 9.
        {"8 MiB holding 9 fields", 360000, 1, false, 16777216, 8388608, true},
        {"ceiling below 2 MiB", 100000, 1, false, 1000000, 1000000, true},
        {"no stream", 100000, 0, false, 16777216, 2097152, true},
        {"no bit rate", 0, 4, true, 33554432, 2097152, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the opposite of the expected answer makes the test fail if the call never
        // writes `ok`.
        bool ok = !c.ok;
        EXPECT_EQ(BlockSize::EvaluateMaxDiskBlockSizeInMB(c.kbps, c.streams, c.ntsc, c.ceiling, ok), c.block);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(BlockSizes, TrainsOfTheStore)
{
    CConfigControl s;
    for (auto [id, value] : std::initializer_list<std::pair<CONFIGPARAM, unsigned>>{
             {CFG_PARAM_VIDEO_BITRATE_1, 100}, {CFG_PARAM_VIDEO_STANDARD, 0}, {CFG_PARAM_VIDEO_MODE, 2}})
        ASSERT_EQ(s.Set(id, value), CFG_RC_OK);
    bool ok = false;
    EXPECT_EQ(s.ComputeTrainBlockSize(static_cast<ESSENCEID>(0), 0, ok), 8388608u);
    EXPECT_TRUE(ok);
    // Kinds without streams take the smallest block.
    EXPECT_EQ(s.ComputeTrainBlockSize(static_cast<ESSENCEID>(0), 5, ok), 2097152u);
    EXPECT_EQ(s.ComputeTrainBlockSize(static_cast<ESSENCEID>(0), 12, ok), 2097152u);
    // Cleared so that the check after the next three calls can tell whether one of them set it.
    ok = false;
    EXPECT_EQ(s.ComputeTrainBlockSize(static_cast<ESSENCEID>(1), 0, ok), 8388608u);
    EXPECT_EQ(s.ComputeTrainBlockSize(static_cast<ESSENCEID>(2), 0, ok), 2097152u);
    EXPECT_EQ(s.ComputeTrainBlockSize(static_cast<ESSENCEID>(9), 0, ok), 8388608u);
    EXPECT_FALSE(ok);  // untouched for the other essences

    // UHD trains above 1340 Mbit/s in all may grow to 32 MiB.
    ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_MODE, 4u), CFG_RC_OK);
    // One stream of 900 Mbit/s stays below 1340, so reaching 32 MiB depends on kind 11 counting
    // more than one stream; two already make 1800.
    ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_BITRATE_1, 900u), CFG_RC_OK);
    EXPECT_EQ(s.ComputeTrainBlockSize(static_cast<ESSENCEID>(0), 11, ok), 33554432u);
    EXPECT_TRUE(ok);
}

}  // namespace StorageTestsCases
}  // namespace
