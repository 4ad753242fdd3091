// The version text of a stored IP configuration document: any text splits
// into three numbers without crashing, and a text without a dot has no
// minor or patch number.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "IPConfigurationBridge/IPConfigurationBridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    int major = -7, minor = -7, patch = -7;
    ::Qrv::Tavrolix::Configuration::IPConfigurationBridge::ConvertStringVersion(text, major, minor, patch);
    if (text.find('.') == std::string::npos && (minor != 0 || patch != 0))
        std::abort();
    return 0;
}
