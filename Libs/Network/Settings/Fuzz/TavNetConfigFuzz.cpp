// Random bytes as the network settings file: a load either fails and leaves
// mode and switch kind as they were, or yields a valid mode and exactly one
// switch kind; a save of what loaded loads back the same.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "Qrv/Tavrolix/SystemTools/Net/ConfigMode.h"

#include "QrvFuzz.h"

using Qrv::Tavrolix::SystemTools::Net::ConfigMode;

namespace {

const std::string& Folder()
{
    return QrvFuzz::Scratch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string const path = Folder() + "/TavNet.config";
    QrvFuzz::WriteFile(path, data, size);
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

QRV_FUZZ_SEEDS(seeds)
{
    // The settings file as the server saves it, in each mode.
    std::string const path = Folder() + "/saved.config";
    int n = 0;
    for (auto set : {&ConfigMode::SetSinglePcLan, &ConfigMode::SetDualPcLan, &ConfigMode::SetRedundancy}) {
        ConfigMode mode;
        mode.SetConfigFilePath(path.c_str());
        (mode.*set)();
        if (n % 2 == 0)
            mode.SetSwitchKj3p();
        else
            mode.SetSwitchKj4();
        if (!mode.SaveToFile())
            QrvFuzz::SeedWriter::Fail("cannot save the network settings");
        std::ifstream in(path, std::ios::binary);
        seeds.Add("mode-" + std::to_string(n++), std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
}
