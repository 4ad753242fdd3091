// The version text of a stored IP configuration document: any text splits
// into three numbers without crashing, and a text without a dot has no
// minor or patch number.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "IPConfigurationBridge/IPConfigurationBridge.h"

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    int major = -7, minor = -7, patch = -7;
    ::Qrv::Tavrolix::Configuration::IPConfigurationBridge::ConvertStringVersion(text, major, minor, patch);
    if (text.find('.') == std::string::npos && (minor != 0 || patch != 0))
        std::abort();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.AddTexts("version", {"1.2.3", "10", "1..", "a.b.c", "4.17.2.9", "-1.2147483648.3"});
}
