// Random OSD settings files of 0 to 40 bytes: the load never fails and
// leaves every value that indexes a table or bounds a loop in range.
#include <DorvOsdExtended.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
std::string Root()
{
    static std::string root = [] {
        char pattern[] = "/tmp/qrv-osdcfg-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            std::abort();
        setenv("QRV_ROOT", made, 1);
        static std::string s_made = made;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(s_made, ec);
        });
        std::filesystem::create_directories(std::string(made) + cDorvOsdExtended::ConfigDirectory);
        return std::string(made);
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
