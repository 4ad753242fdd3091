// Arbitrary bytes as a configuration line file: the load and the CSV
// conversion report a code from their set, read nothing outside the file
// and write nothing outside the blob.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "ParameterStore/ConfigIO.h"
#include "ParameterStore/ConfigModel.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The folder of this process's file; plain storage, so that the clean-up at
// exit still finds it after the statics are gone.
char folder[32] = "/tmp/qrv-linefuzz-XXXXXX";
char file[48];

void RemoveFiles()
{
    std::remove(file);
    std::remove(folder);
}

const char* File()
{
    static const bool made = [] {
        Check(mkdtemp(folder) != nullptr);
        std::snprintf(file, sizeof file, "%s/cfg00001.lin", folder);
        std::atexit(&RemoveFiles);
        return true;
    }();
    (void)made;
    return file;
}

bool IsLoadCode(CONFIGRETURNCODE code)
{
    return code == CFG_RC_OK || code == CFG_RC_PROTECTED_CHANGED || code == CFG_RC_DAMAGED_FILE ||
           code == CFG_RC_HEADER_UNREADABLE;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string const path = File();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr);
    Check(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);

    const LoadFilter filters[] = {
        {CFG_CATEGORY_FULL_MASK, CFG_LOAD_ALL | CFG_LOAD_SERVER_SCOPE},
        {CFG_CATEGORY_FULL_MASK, CFG_LOAD_SERVER_SCOPE},
        {CFG_CATEGORY_CONFIG_NAME, 0},
        {size > 8 ? (std::uint64_t(data[0]) << 40 | data[1]) : 0, 0},
    };
    for (const LoadFilter& filter : filters) {
        CConfigModel model;
        CONFIGPARAM last = static_cast<CONFIGPARAM>(0);
        Check(IsLoadCode(model.Load(path.c_str(), last, filter)));
        Check(last <= CFG_PARAM_LAST);
    }
    CConfigModel model;
    CONFIGRETURNCODE const converted = model.ConvertToCsv(path.c_str());
    Check(IsLoadCode(converted) || converted == CFG_RC_CANNOT_CREATE);
    std::remove(CConfigIO::ReplaceExtension(path, ".lin", ".csv").c_str());
    return 0;
}
