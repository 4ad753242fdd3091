// Random bytes as the network settings file: a load either fails and leaves
// mode and switch kind as they were, or yields a valid mode and exactly one
// switch kind; a save of what loaded loads back the same.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Qrv/Tavrolix/SystemTools/Net/ConfigMode.h"

using Qrv::Tavrolix::SystemTools::Net::ConfigMode;

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/qrv-tavnet-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        return std::string(pattern);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string const path = Folder() + "/TavNet.config";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        std::abort();
    }
    ConfigMode mode;
    mode.SetConfigFilePath(path.c_str());
    if (!mode.LoadFromFile()) {
        if (mode.IsValid() || mode.IsSwitchKj3p() || mode.IsSwitchKj4())
            __builtin_trap();
        return 0;
    }
    if (!mode.IsValid() || mode.IsSwitchKj3p() == mode.IsSwitchKj4())
        __builtin_trap();
    int const single = mode.IsSinglePcLan(), dual = mode.IsDualPCLanEnabled(), bonded = mode.IsRedundancyEnabled();
    if (single + dual + bonded != 1)
        __builtin_trap();
    if (!mode.SaveToFile())
        __builtin_trap();
    ConfigMode again;
    again.SetConfigFilePath(path.c_str());
    if (!again.LoadFromFile() || again.IsSinglePcLan() != mode.IsSinglePcLan() ||
        again.IsDualPCLanEnabled() != mode.IsDualPCLanEnabled() || again.IsSwitchKj4() != mode.IsSwitchKj4())
        __builtin_trap();
    return 0;
}
