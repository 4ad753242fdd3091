// Recorder storage distribution and block sizes.

#include <algorithm>

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/StorageCapabilities.h"

namespace Qrv::Tavrolix::Configuration::Capabilities {

// Splits 100 percent into whole shares, giving the remainder to the first recorders. For 12
// recorders q is 8 and r is 4, so four get 9 and eight get 8, which adds up to 100.
RecorderStorageDistribution::RecorderStorageDistribution(std::uint32_t recorderCount)
{
    // Returning here avoids a division by zero and leaves the list empty, so every index reads as
    // 0.
    if (recorderCount == 0)
        return;
    std::uint32_t const q = 100 / recorderCount, r = 100 % recorderCount;
    // Beyond 100 recorders the shares are 0 and read as such without being
    // stored: a damaged recorder count must not allocate gigabytes.
    std::uint32_t const stored = std::min<std::uint32_t>(recorderCount, 100);
    shares_.reserve(stored);
    for (std::uint32_t i = 0; i < stored; ++i)
        shares_.push_back(i < r ? q + 1 : q);
}

std::uint32_t RecorderStorageDistribution::operator[](std::uint32_t recorder) const
{
    return recorder < shares_.size() ? shares_[recorder] : 0;
}

} // namespace Qrv::Tavrolix::Configuration::Capabilities

namespace Qrv::Tavrolix::Configuration::Helpers {

namespace {

constexpr std::uint32_t MiB2 = 2097152;
constexpr std::uint32_t MiB8 = 8388608;
constexpr std::uint32_t MiB16 = 16777216;

} // namespace

// Doubles the block from 2 MiB until it holds six fields or reaches the ceiling, then applies a
// stricter test to the 8 MiB size. The result is in bytes, despite the name.
std::uint32_t BlockSize::EvaluateMaxDiskBlockSizeInMB(std::uint32_t kbps, std::uint32_t streams, bool ntsc,
                                                      std::uint32_t ceiling, bool& ok)
{
    ok = true;
    std::uint32_t const product = kbps * streams;
    // Bytes per field: 400 is 8 bits times 50 fields, 479.52 is 8 times 59.94. 100000 kbps in one
    // stream without ntsc gives 250000.
    double const bytes = static_cast<double>(product) * 1000.0 / (ntsc ? 479.52 : 400.0);
    // Converting a double beyond the 32-bit range is undefined, hence the cap.
    std::uint32_t const field = bytes >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
    // Nothing to write: the smallest block.
    if (field == 0)
        return MiB2;

    std::uint64_t block = MiB2;
    while (block / field < 6 && ceiling > block)
        block *= 2;
    std::uint64_t candidate = 0;
    if (ceiling < block)
        candidate = ceiling;
    else if (block >= MiB8 || kbps <= 20000)
        candidate = block;
    // An 8 MiB candidate must still hold at least nine fields. With 1200000 bytes per field the
    // loop stops at 8 MiB with six, so the result is 16 MiB with ok false.
    if (candidate != 0 && candidate != MiB8)
        return static_cast<std::uint32_t>(candidate);
    if (MiB8 / field > 8)
        return MiB8;
    ok = false;
    return MiB16;
}

} // namespace Qrv::Tavrolix::Configuration::Helpers

// The output ok is written only for essence 0; the fixed sizes of the others leave the caller's
// value alone.
unsigned int CConfigControl::ComputeTrainBlockSize(ESSENCEID essence, unsigned int trainKind, bool& ok) const
{
    constexpr std::uint32_t MiB32 = 33554432;
    if (essence == 2)
        return 2097152;
    if (essence != 0)
        return 8388608;
    // Kinds 5, 7 and anything from 12 on have no streams, which leads to the 2 MiB block unless
    // the SHV8K case below applies.
    static constexpr std::uint32_t streamsOfKind[12] = {1, 3, 3, 2, 3, 0, 6, 0, 10, 4, 8, 16};
    std::uint32_t const b = GetIntegerParameterValue(CFG_PARAM_VIDEO_BITRATE_1);
    bool const ntsc = !IsEqual(CFG_PARAM_VIDEO_STANDARD, 0);
    std::uint32_t const mode = GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE);
    std::uint32_t streams = trainKind < 12 ? streamsOfKind[trainKind] : 0;
    bool const shv8k = IsSHV8KOn4Stream();
    std::uint32_t ceiling = 16777216;
    if (trainKind < 12 && mode == 4 && b * streams > 1340)
        ceiling = MiB32;
    else if (shv8k)
        ceiling = MiB32;
    // This override comes after the ceiling test, which has to see the table's stream count: kind
    // 11 at bitrate 100 gives 1600, above 1340.
    if (shv8k)
        streams = 4;
    return Qrv::Tavrolix::Configuration::Helpers::BlockSize::EvaluateMaxDiskBlockSizeInMB(b * 1000, streams, ntsc,
                                                                                         ceiling, ok);
}
