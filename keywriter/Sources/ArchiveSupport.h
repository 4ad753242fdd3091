#pragma once

#include "ProgressCallback.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct archive;

namespace Qrv::Tavrolix::InstallerLib {
class PackageReader;
}
using Qrv::Tavrolix::InstallerLib::PackageReader;

// The archive file's size in bytes; all ones when it cannot be read.
uint64_t getFileSize(const char* path);

// True when an entry path stays inside the destination: not empty, not
// absolute and without a ".." component.
bool isContainedEntryPath(const std::string& path);

// What the extraction's progress hook reads.
struct ExtractionProgress
{
    const PackageReader* reader = nullptr;
    uint64_t archiveSize = 0;
    std::string message;
    ProgressCallback* callback = nullptr;
    // Set from another thread to end the extraction early (a signal).
    const std::atomic<bool>* stop = nullptr;
};

// Percentage of the archive file consumed: raw bytes read over the file's size.
int extractionPercentage(uint64_t consumed, uint64_t archiveSize);

// Reports the extraction's progress (called after every block written).
void extractionProgressHook(void* record);

// Writes the reader's current entry through a disk writer: header, data and
// end of entry; the path of a file it creates is added to `written`. Returns
// the worst libarchive status and, below OK, its text. A stop (the
// progress's stop flag) is taken before a block is read, while the entry
// still has data to come: ARCHIVE_FATAL with "Interrupted". An entry whose
// last byte is written is finished whatever comes.
int writeEntry(PackageReader& reader, archive* writer, struct archive_entry* entry, ExtractionProgress& progress,
               std::string& error, std::vector<std::string>& written);

// A disk writer with the given options plus the secure ones (no "..",
// no writing through symbolic links).
archive* newDiskWriter(int flags);
// Closes and frees a disk writer.
void closeDiskWriter(archive* writer);
// Removes the files a failed extraction wrote: none is left half-written.
void removeWritten(const std::vector<std::string>& written);

// A reader opened on an archive file: zip, or gzip-compressed tar whose
// gzip members are checked whole (PackageReader). Null when the file cannot
// be opened as such.
std::unique_ptr<PackageReader> openArchiveReader(const std::string& path, bool zip);

// Hands the reader's entries in archive order to `visit` until it returns
// false or the archive ends (true). False on a read error, with its text.
bool forEachEntry(archive* reader, const std::function<bool(struct archive_entry*)>& visit, std::string& error);

// Hands a message (no percentage) to the progress callback, if any.
void reportProgressText(ProgressCallback* callback, const std::string& text);

// Text of the reader's last error.
std::string archiveErrorText(archive* reader);
// Why the reading of an archive failed: its damage when the rest of the
// file shows one ("<path> is damaged (its checksum does not match)"), else
// libarchive's text.
std::string archiveFailureText(PackageReader& reader, const std::string& path);

// Extracts a whole archive (zip or gzip-compressed tar) below a destination,
// with the given libarchive extraction flags (the secure flags are added).
// The archive counts only when it was read whole and matched its checksums;
// otherwise the files written are removed again.
bool extractWholeArchive(const std::string& path, bool zip, const std::string& destination,
                         const char* message, ProgressCallback* callback, int flags,
                         const std::atomic<bool>* stop = nullptr);

// Points an entry (and its hard-link target) below the destination folder.
// False when the entry's path or link would leave it.
bool relocateEntry(struct archive_entry* entry, const std::string& destination);
