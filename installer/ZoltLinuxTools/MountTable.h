// Reading the mount table ("/etc/mtab", or the kernel's own list).
#pragma once

#include <string>
#include <vector>

namespace Qrv::ZoltLinuxTools {

struct MountEntry {
    std::string device;
    std::string directory;
    bool hasDevice = false;
    bool hasDirectory = false;
};

// Reads the entries of "/etc/mtab"; with `fallback`, of "/proc/self/mounts"
// when "/etc/mtab" cannot be opened. False when no table could be read.
bool ReadMountTable(std::vector<MountEntry>& entries, bool fallback);

} // namespace Qrv::ZoltLinuxTools
