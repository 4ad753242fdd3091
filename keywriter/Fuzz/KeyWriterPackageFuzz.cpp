// Feeds arbitrary bytes to the key writer as a package manifest, a package
// (tar.gz) and a system archive (zip): nothing may crash, and nothing may be
// written outside the extraction folder.
#include "PackageManifest.h"
#include "TarGzExtractor.h"
#include "ZipExtractor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        PackageManifest manifest;
        std::istringstream in(bytes);
        parsePackageManifest(manifest, in);
        isVersionCompatible("1.5.19", manifest.compatibility);
        return 0;
    }
    default: {
        std::string pattern = (fs::temp_directory_path() / "kwfuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return 0;
        const std::string archive = pattern + "/input";
        std::ofstream(archive, std::ios::binary) << bytes;
        const std::string out = pattern + "/out/";
        fs::create_directories(out);
        ProgressCallback callback = [](const std::string&, int) {};
        if (data[0] % 3 == 1) {
            PackageManifest manifest;
            readPackageManifest(manifest, archive.c_str());
            TarGzExtractor extractor(archive.c_str());
            extractor.progressCallback = &callback;
            extractor.extractEntries("./apps/const/zolt/", out.c_str(), "m");
        } else {
            ZipExtractor extractor(archive.c_str());
            extractor.progressCallback = &callback;
            extractor.extractAll(out.c_str(), "m");
        }
        // Everything written stays below the extraction folder.
        for (const auto& entry : fs::directory_iterator(pattern))
            if (entry.path().filename() != "input" && entry.path().filename() != "out")
                std::abort();
        fs::remove_all(pattern);
        return 0;
    }
    }
}
