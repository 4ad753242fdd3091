#pragma once
// A random change-log area in state 2 or 3 through the disk module's change
// check: the walk stays inside the area and the picture, the log is
// acknowledged, and only the known change bits are reported.
#include <BrzDisk.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace MicrocodeFuzz {

inline void DiskChangeLog(cBrzDisk& disk, std::uint8_t* window, const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return;
    std::uint8_t* area = window + cBrzDisk::ChangeLogOffset;
    for (std::size_t i = 1; i < cBrzDisk::AreaSize; ++i)
        area[i] = i < size ? data[i] : 0;
    area[0] = (data[0] & 1) ? 3 : 2;
    disk.HasChanged();
    if (area[0] != 1 || (disk.ChangeBits() & ~0xFFEu) != 0)
        std::abort();
}

} // namespace MicrocodeFuzz
