// Arbitrary text as the disk bandwidth table: reading never throws and keeps
// only rows of four or more fields; the RAID bandwidth is a rows' bandwidth
// or the default.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ParameterStore/Config.h"
#include "ParameterStore/Fuzz/FuzzInputFile.h"

using namespace Qrv::Tavrolix::Configuration::Testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string const path = std::string(FuzzFolder()) + "/disks.csv";
    WriteFuzzInput(path, data, size);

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
