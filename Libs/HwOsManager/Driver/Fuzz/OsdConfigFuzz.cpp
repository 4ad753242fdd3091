// Random OSD settings files of 0 to 40 bytes: the load never fails and
// leaves every value that indexes a table or bounds a loop in range.
#include <DorvOsdExtended.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "QrvFuzz.h"

namespace {
std::string Root()
{
    static std::string root = [] {
        const std::string made = QrvFuzz::Scratch();
        setenv("QRV_ROOT", made.c_str(), 1);
        std::filesystem::create_directories(made + cDorvOsdExtended::ConfigDirectory);
        return made;
    }();
    return root;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 40)
        return 0;
    const std::string path = Root() + cDorvOsdExtended::ConfigFile;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);

    cDorvOsdExtended::S_Config_X = {3, 2, 40, 1, 1, 0};
    cDorvOsdExtended::LoadConfig();
    const OSD_CONFIG& c = cDorvOsdExtended::S_Config_X;
    if (c.MeterThickness_U32 > 2 || c.OutlineWidth_U32 > 6 || c.MeterScale_U32 > 1)
        std::abort();
    if (size < sizeof(OSD_CONFIG) && (c.MeterAdjustment_U32 != 256 || c.OutlineWidth_U32 != 2))
        std::abort();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The settings record: style, thickness, adjustment, scale, outline
    // width, spare (little-endian words), whole and cut.
    std::vector<std::uint8_t> record;
    for (std::uint32_t value : {2u, 1u, 300u, 1u, 4u, 0u})
        QrvFuzz::PutLe(record, value, 4);
    seeds.Add("settings", record);
    std::vector<std::uint8_t> odd;
    for (std::uint32_t value : {9u, 7u, 0xFFFFFFFFu, 2u, 99u, 5u})
        QrvFuzz::PutLe(odd, value, 4);
    seeds.Add("out-of-range", odd);
    record.resize(13);
    seeds.Add("cut", record);
}
