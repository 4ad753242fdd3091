// Arbitrary bytes as a configuration line file: the load and the CSV
// conversion report a code from their set, read nothing outside the file
// and write nothing outside the blob.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "ParameterStore/ConfigIO.h"
#include "ParameterStore/ConfigModel.h"
#include "ParameterStore/Fuzz/FuzzInputFile.h"

#include "QrvFuzz.h"

namespace {

using Qrv::Tavrolix::Configuration::Testing::Check;

bool IsLoadCode(CONFIGRETURNCODE code)
{
    return code == CFG_RC_OK || code == CFG_RC_PROTECTED_CHANGED || code == CFG_RC_DAMAGED_FILE ||
           code == CFG_RC_HEADER_UNREADABLE;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string const path = std::string(Qrv::Tavrolix::Configuration::Testing::FuzzFolder()) + "/cfg00001.lin";
    Qrv::Tavrolix::Configuration::Testing::WriteFuzzInput(path, data, size);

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

QRV_FUZZ_SEEDS(seeds)
{
    // The line file of the default store as the store saves it, whole and
    // cut short.
    std::string const path = QrvFuzz::Scratch() + "/saved.lin";
    CConfigModel model;
    if (model.Save(path.c_str(), true) != CFG_RC_OK)
        QrvFuzz::SeedWriter::Fail("cannot save a line file");
    std::ifstream in(path, std::ios::binary);
    std::string const file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    seeds.Add("default", file);
    seeds.Add("cut", file.substr(0, file.size() / 3));
    seeds.Add("header-only", file.substr(0, std::min<std::size_t>(file.size(), 64)));
}
