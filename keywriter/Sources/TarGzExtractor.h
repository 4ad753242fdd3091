#pragma once

#include "ProgressCallback.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace Qrv::Tavrolix::InstallerLib {
class PackageFile;
struct PackageDigest;
}

// Extracts entries of a package (a gzip-compressed tar file).
class TarGzExtractor
{
public:
    explicit TarGzExtractor(const char* path);

    // Every entry below the prefix (both taken with or without a leading
    // "./"), an empty file too, written below the destination folder with
    // the rest of its path, each made exclusively (exclusiveOnKey). True
    // once the package was read to its end and found whole; otherwise every
    // file and folder written is removed again.
    bool extractEntries(const char* prefix, const char* destination, const char* message);
    // The whole archive below the destination, on the same terms.
    bool extractAll(const char* destination, const char* message);

    std::string archivePath;
    ProgressCallback* progressCallback = nullptr; // owned by the caller
    const std::atomic<bool>* stop = nullptr;      // set to end early; owned by the caller
    // The package opened for its check, read instead of archivePath when
    // set, and the digest that check saw: a reading that ends with another
    // one fails (the file changed). Both owned by the caller.
    const Qrv::Tavrolix::InstallerLib::PackageFile* checkedFile = nullptr;
    const Qrv::Tavrolix::InstallerLib::PackageDigest* checkedDigest = nullptr;
    // Files the last extractEntries wrote.
    uint64_t extractedFiles = 0;
};
