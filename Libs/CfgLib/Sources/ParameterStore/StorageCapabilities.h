#pragma once
// Storage rules of the recorders: how the disk space is shared among them,
// and how large the disk blocks of a recording train are.

#include <cstdint>
#include <vector>

namespace Qrv::Tavrolix::Configuration::Capabilities {

// Percentages of the disk space per recorder, summing to 100. The
// iterators cover the recorders that get a share (at most 100).
class RecorderStorageDistribution
{
public:
    explicit RecorderStorageDistribution(std::uint32_t recorderCount);
    virtual ~RecorderStorageDistribution() = default;

    // 0 for an index beyond the recorders.
    std::uint32_t operator[](std::uint32_t recorder) const;
    std::vector<std::uint32_t>::const_iterator Begin() const { return shares_.begin(); }
    std::vector<std::uint32_t>::const_iterator End() const { return shares_.end(); }

private:
    std::vector<std::uint32_t> shares_;
};

} // namespace Qrv::Tavrolix::Configuration::Capabilities

namespace Qrv::Tavrolix::Configuration::Helpers {

class BlockSize
{
public:
    // The disk block size in bytes (not MiB) for `streams` streams of
    // `kbps` kbit/s each: room for several fields, at most `ceiling`,
    // preferably 8 MiB. `ok` turns false when 8 MiB would hold too few
    // fields and 16 MiB is answered instead.
    static std::uint32_t EvaluateMaxDiskBlockSizeInMB(std::uint32_t kbps, std::uint32_t streams, bool ntsc,
                                                      std::uint32_t ceiling, bool& ok);
};

} // namespace Qrv::Tavrolix::Configuration::Helpers
