// Arbitrary text as the disk bandwidth table: reading never throws and keeps
// only rows of four or more fields; the RAID bandwidth is a rows' bandwidth
// or the default.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ParameterStore/Config.h"
#include "ParameterStore/Fuzz/FuzzInputFile.h"

#include "QrvFuzz.h"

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
    // A row's bandwidth, truncated, or held at the ends of the range (the
    // range is tested before the conversion, which is undefined outside it).
    for (const sDiskBwInfo& row : rows)
        known = known || row.bandwidth >= 2147483648.0f || row.bandwidth <= -2147483648.0f ||
                bandwidth == static_cast<std::int32_t>(row.bandwidth);
    Check(known);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The harness takes the RAID keys from the first two bytes ('M', 'o')
    // and a size key of 1: rows with keys 77 and 111 are the ones looked up.
    seeds.Add("table", "Model,Size,Key2,Key3,Bandwidth\n"
                       "DISK-A,1,77,111,512.5\n"
                       "DISK-B, 1 , 77 , 111 , 480\r\n"
                       "DISK-C,2,77,111,300\n"
                       "short,1,2\n");
    seeds.Add("no-bandwidth", "Model,Size,Key2,Key3\nDISK-A,1,77,111\n");
    seeds.Add("extremes", "Mo\nX,1,77,111,1e40\nY,1,77,111,-3e39\nZ,1,77,111,nan\n");
}
