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
#include <utility>
#include <vector>

#include "QrvFuzzArchive.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The selector byte must exist; without it, size - 1 would wrap round.
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        PackageManifest manifest;
        std::istringstream in(bytes);
        parsePackageManifest(manifest, in);
        // The patterns come from the input, so the version comparison is fed arbitrary text too,
        // whatever the parser made of it.
        isVersionCompatible("1.5.19", manifest.compatibility);
        return 0;
    }
    default: {
        // mkdtemp replaces the X's in place, so the string must be writable and afterwards names a
        // new folder of this input's own.
        std::string pattern = (fs::temp_directory_path() / "kwfuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return 0;
        const std::string archive = pattern + "/input";
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before an extractor opens it.
        std::ofstream(archive, std::ios::binary) << bytes;
        const std::string out = pattern + "/out/";
        fs::create_directories(out);
        // The extractors are given its address, so it is declared before them and outlives them.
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
        // Reached only when the check passed; after an abort the folder remains for inspection.
        fs::remove_all(pattern);
        return 0;
    }
    }
}

QRV_FUZZ_SEEDS(seeds)
{
    // Byte 0 chooses: a manifest, a package (tar.gz) or a system archive (zip).
    const std::string json = R"({"name": "QRV server", "version": "15.02", "revision": "4567",)"
                             R"( "usbCreatorCompatibility": ["1.5.*", "2.0"]})";
    // Built by count, since a "\0" literal would convert to an empty string and lose the selector.
    seeds.Add("manifest", std::string(1, '\0') + json);
    // Braces matter: {1} is one byte of value 1, whereas (1) would be one zero byte and choose the
    // manifest.
    std::vector<std::uint8_t> package{1};
    // The last entry begins with the extracted prefix but climbs out of it by "..", leading the
    // fuzzer straight to the path checks.
    const auto tar = QrvFuzz::Archive(false, {{"./Version.json", json},
                                              {"./apps/const/zolt/ucode.bin", std::string(300, 'u')},
                                              {"./apps/const/zolt/../escape", "no"}});
    package.insert(package.end(), tar.begin(), tar.end());
    seeds.Add("package", package);
    std::vector<std::uint8_t> system{2};
    // "/absolute" does the same for paths that start at the root.
    const auto zip =
        QrvFuzz::Archive(true, {{"boot/syslinux.cfg", "DEFAULT qrv\n"}, {"/absolute", "no"}, {"a/b/c.txt", "abc"}});
    system.insert(system.end(), zip.begin(), zip.end());
    seeds.Add("system", system);
}
