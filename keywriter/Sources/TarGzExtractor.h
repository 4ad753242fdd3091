#pragma once

#include "ProgressCallback.h"

#include <atomic>
#include <cstdint>
#include <string>

// Extracts entries of a package (a gzip-compressed tar file).
class TarGzExtractor
{
public:
    explicit TarGzExtractor(const char* path);

    // Every non-empty entry whose path begins with the prefix (both taken
    // with or without a leading "./"), written as the destination followed
    // directly by the rest of its path. True once the package was read to
    // its end and matched its checksums; otherwise the files written are
    // removed again.
    bool extractEntries(const char* prefix, const char* destination, const char* message);
    // The whole archive below the destination, on the same terms.
    bool extractAll(const char* destination, const char* message);

    std::string archivePath;
    ProgressCallback* progressCallback = nullptr; // owned by the caller
    const std::atomic<bool>* stop = nullptr;      // set to end early; owned by the caller
    // Files the last extractEntries wrote.
    uint64_t extractedFiles = 0;
};
