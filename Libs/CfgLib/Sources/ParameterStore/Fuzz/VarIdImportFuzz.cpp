// Arbitrary text as the variable-id file: the import returns 0, writes only
// values of its ranges and reads nothing outside the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ParameterStore/Config.h"
#include "ParameterStore/Fuzz/FuzzInputFile.h"

#include "QrvFuzz.h"

namespace {

using namespace Qrv::Tavrolix::Configuration::Testing;

// The file root of this process holds the variable-id file.
std::string File()
{
    // The lambda runs once, on the first input. The entry point calls File() ahead of its static
    // CConfig, so QRV_ROOT is set and the folder exists before the store is built or the file is
    // written.
    static const std::string path = [] {
        setenv("QRV_ROOT", FuzzFolder(), 1);
        std::filesystem::create_directories(std::string(FuzzFolder()) + "/mnt/APPS/data/user");
        return std::string(FuzzFolder()) + CConfig::VarIdFile;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WriteFuzzInput(File(), data, size);

    // One store serves every input, so values from an earlier file may still be present, and the
    // checks have to hold for whatever mixture results.
    static CConfig config;
    Check(config.ImportVarId() == 0);
    unsigned const length = config.GetIntegerParameterValue(CFG_PARAM_VARID_SIZE);
    Check(length == 8 || length == 32);
    Check(config.GetIntegerParameterValue(CFG_PARAM_VARID_MODE) <= 1);
    Check(config.GetIntegerParameterValue(CFG_PARAM_VARID_FORMAT) <= 1);
    for (unsigned u = 0; u < CConfig::UserCount; ++u) {
        // The buffer starts zeroed and its size goes along with the call; an entry may be 0, and
        // 29 is the highest number accepted.
        std::uint8_t list[29] = {};
        config.GetParamValue(static_cast<CONFIGPARAM>(CFG_PARAM_SUBNET_USER_1 + u), static_cast<void*>(list),
                             sizeof list);
        for (std::uint8_t number : list)
            Check(number <= 29);
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The seeds cover both line endings, blanks around the equals sign, lists split by commas or
    // blanks, and lengths that are negative or too large.
    seeds.Add("settings", "; clip identifiers\r\nUNIQUENESS=GLOBAL\r\nFORMAT=BINARY\r\nLENGTH=8\r\n1=1,2,3\r\n2=*\r\n3=\r\n");
    seeds.Add("lower-case", "  uniqueness = local\nformat = ascii\nlength = 32\n8 = 29 30 0 7\n");
    seeds.Add("bad-values", "LENGTH=-8\nLENGTH=99999999999\nFORMAT=HEX\n9=1\n1=,,,\n");
}
