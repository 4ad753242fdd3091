#pragma once

#include "ProgressCallback.h"

#include <atomic>
#include <string>

// Extracts entries of a package (a gzip-compressed tar file).
class TarGzExtractor
{
public:
    explicit TarGzExtractor(const char* path);

    // Every non-empty entry whose path begins with the prefix, written as the
    // destination followed directly by the rest of its path.
    bool extractEntries(const char* prefix, const char* destination, const char* message);
    // The whole archive below the destination.
    bool extractAll(const char* destination, const char* message);

    std::string archivePath;
    ProgressCallback* progressCallback = nullptr; // owned by the caller
    const std::atomic<bool>* stop = nullptr;      // set to end early; owned by the caller
};
