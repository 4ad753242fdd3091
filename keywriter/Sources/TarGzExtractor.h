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

    // Every non-empty entry below the prefix (both taken with or without a
    // leading "./"), written below the destination folder with the rest of
    // its path. True once the package was read to its end and found whole;
    // otherwise every file and folder written is removed again.
    bool extractEntries(const char* prefix, const char* destination, const char* message);
    // The whole archive below the destination, on the same terms.
    bool extractAll(const char* destination, const char* message);

    std::string archivePath;
    ProgressCallback* progressCallback = nullptr; // owned by the caller
    const std::atomic<bool>* stop = nullptr;      // set to end early; owned by the caller
    // Files the last extractEntries wrote.
    uint64_t extractedFiles = 0;
};
