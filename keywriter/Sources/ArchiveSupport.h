#pragma once

#include "ProgressCallback.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

struct archive;

// The archive file's size in bytes; all ones when it cannot be read.
uint64_t getFileSize(const char* path);

// True when an entry path stays inside the destination: not empty, not
// absolute and without a ".." component.
bool isContainedEntryPath(const std::string& path);

// What libarchive hands the extraction's progress hook.
struct ExtractionProgress
{
    archive* reader = nullptr;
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
// end of entry. Returns the worst libarchive status and, below OK, its text;
// ARCHIVE_FATAL with "Interrupted" once the progress's stop flag is set.
int writeEntry(archive* reader, archive* writer, struct archive_entry* entry, ExtractionProgress& progress,
               std::string& error);

// A disk writer with the given options plus the secure ones (no "..",
// no writing through symbolic links).
archive* newDiskWriter(int flags);

// A reader opened on an archive file: zip, or gzip-compressed tar. Null when
// the file cannot be opened.
archive* openArchiveReader(const std::string& path, bool zip);

// Hands the reader's entries in archive order to `visit` until it returns
// false or the archive ends (true). False on a read error, with its text.
bool forEachEntry(archive* reader, const std::function<bool(struct archive_entry*)>& visit, std::string& error);

// Closes and frees a reader.
void closeArchiveReader(archive* reader);

// Closes and frees the disk writer and the reader of an extraction.
void closeExtraction(archive* reader, archive* writer);

// Hands a message (no percentage) to the progress callback, if any.
void reportProgressText(ProgressCallback* callback, const std::string& text);

// Text of the reader's last error.
std::string archiveErrorText(archive* reader);

// Extracts a whole archive (zip or gzip-compressed tar) below a destination,
// with the given libarchive extraction flags (the secure flags are added).
bool extractWholeArchive(const std::string& path, bool zip, const std::string& destination,
                         const char* message, ProgressCallback* callback, int flags,
                         const std::atomic<bool>* stop = nullptr);

// Points an entry (and its hard-link target) below the destination folder.
// False when the entry's path or link would leave it.
bool relocateEntry(struct archive_entry* entry, const std::string& destination);
