// Arbitrary text as the disk bandwidth table: reading never throws and keeps
// only rows of four or more fields; the RAID bandwidth is a rows' bandwidth
// or the default.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "ParameterStore/Config.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

char folder[32] = "/tmp/qrv-diskbwfuzz-XXXXXX";
char file[48];

void RemoveFiles()
{
    std::remove(file);
    std::remove(folder);
}

const char* File()
{
    static const bool made = [] {
        Check(mkdtemp(folder) != nullptr);
        std::snprintf(file, sizeof file, "%s/disks.csv", folder);
        std::atexit(&RemoveFiles);
        return true;
    }();
    (void)made;
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string const path = File();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    Check(out != nullptr);
    Check(std::fwrite(data, 1, size, out) == size);
    std::fclose(out);

    std::vector<sDiskBwInfo> const rows = GetDiskBwInfoFromFile(path);
    std::vector<std::string> models;
    for (const sDiskBwInfo& row : rows)
        models.push_back(row.model);
    static const CConfig config;
    std::uint32_t const keys = size >= 4 ? data[0] | data[1] << 8 : 0;
    std::int32_t const bandwidth = config.ComputeRaidBandwidth(path, keys & 0xFF, keys >> 8, 1u << 20, models);
    bool known = bandwidth == CConfig::DefaultRaidBandwidth;
    for (const sDiskBwInfo& row : rows)
        known = known || bandwidth == static_cast<std::int32_t>(row.bandwidth) || row.bandwidth >= 2147483648.0f ||
                row.bandwidth <= -2147483648.0f;
    Check(known);
    return 0;
}
