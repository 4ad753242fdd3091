// Arbitrary text as the variable-id file: the import returns 0, writes only
// values of its ranges and reads nothing outside the file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "ParameterStore/Config.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The file root of this process; plain storage, so that the clean-up at exit
// still finds it after the statics are gone.
char root[32] = "/tmp/qrv-varidfuzz-XXXXXX";

void RemoveRoot()
{
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::string File()
{
    static const std::string path = [] {
        Check(mkdtemp(root) != nullptr);
        std::atexit(&RemoveRoot);
        setenv("QRV_ROOT", root, 1);
        std::filesystem::create_directories(std::string(root) + "/mnt/APPS/data/user");
        return std::string(root) + CConfig::VarIdFile;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string const path = File();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr);
    Check(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);

    static CConfig config;
    Check(config.ImportVarId() == 0);
    unsigned const length = config.GetIntegerParameterValue(CFG_PARAM_VARID_SIZE);
    Check(length == 8 || length == 32);
    Check(config.GetIntegerParameterValue(CFG_PARAM_VARID_MODE) <= 1);
    Check(config.GetIntegerParameterValue(CFG_PARAM_VARID_FORMAT) <= 1);
    for (unsigned u = 0; u < CConfig::UserCount; ++u) {
        std::uint8_t list[29] = {};
        config.GetParamValue(static_cast<CONFIGPARAM>(CFG_PARAM_SUBNET_USER_1 + u), static_cast<void*>(list),
                             sizeof list);
        for (std::uint8_t number : list)
            Check(number <= 29);
    }
    return 0;
}
