// Feeds arbitrary bytes to the readers of the network form's texts and of
// the maintenance tool file.
#include "InstallerWizard/NetworkStep.h"
#include "InstallerWizard/TextSteps.h"
#include "ZoltLinuxTools/NetworkTools.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "QrvFuzz.h"

extern "C" const char* __asan_default_options()
{
    return "intercept_strchr=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Qrv::Tavrolix::InstallerWizard;
    using Qrv::ZoltLinuxTools::DnsTools;
    using Qrv::ZoltLinuxTools::NetworkTools;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* c = text.c_str();
    (void)NetworkTools::ValidateIpAddress(c);
    (void)NetworkTools::ValidateNetMask(c);
    (void)NetworkTools::ValidateHostname(c);
    (void)DnsTools::ValidateDomain(c);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    (void)NetworkStep::TrimIpAddress(buffer.data());
    std::vector<char> again(text.begin(), text.end());
    again.push_back('\0');
    (void)NetworkStep::TrimValue(again.data());

    // The step reads no file here (no program directory); the parser gets
    // the bytes as the tool file.
    static HWMaintenanceStep step;
    std::istringstream in(text);
    step.ReadHWMaintenanceTools(in);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.AddTexts("text", {"192.168.010.021", " 10.0.0.1  ", "255.255.255.0", "255.0.255.0", "qrv-server-1",
                            "-bad-.name", "studio.example.org", "a..b", "300.1.1.1"});
    seeds.Add("tools", R"([{"menu": "Disks", "label": "Check disks", "executable": "check.sh", "parameters": "-a",)"
                       R"( "runAsRoot": true, "board": "WM4"}, {"menu": "Net", "label": "Ping",)"
                       R"( "executable": "ping", "description": "// comment"}, 7])");
}
