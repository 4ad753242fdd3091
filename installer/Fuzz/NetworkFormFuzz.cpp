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
