#pragma once

#include "ProgressCallback.h"

#include <atomic>
#include <string>

namespace Qrv::Tavrolix::InstallerLib {
class PackageFile;
}

// Extracts the system archive (a zip file) whole into a folder, each entry
// made exclusively (exclusiveOnKey).
class ZipExtractor
{
public:
    explicit ZipExtractor(const char* path);

    // True when the end of the archive was reached. Entries are written below
    // the destination; one that would leave it is refused and fails the extraction.
    bool extractAll(const char* destination, const char* message);

    std::string archivePath;
    ProgressCallback* progressCallback = nullptr; // owned by the caller
    const std::atomic<bool>* stop = nullptr;      // set to end early; owned by the caller
    // The archive opened for its check, read instead of archivePath when
    // set (owned by the caller).
    const Qrv::Tavrolix::InstallerLib::PackageFile* checkedFile = nullptr;
};
