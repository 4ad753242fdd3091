#include "TarGzExtractor.h"

#include "ArchiveSupport.h"

#include <archive.h>
#include <archive_entry.h>
#include <cstring>

namespace {

constexpr int RestoreFlags = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_ACL | ARCHIVE_EXTRACT_FFLAGS;

} // namespace

TarGzExtractor::TarGzExtractor(const char* path) : archivePath(path != nullptr ? path : "") {}

bool TarGzExtractor::extractAll(const char* destination, const char* message)
{
    return extractWholeArchive(archivePath, false, destination != nullptr ? destination : "", message,
                               progressCallback, RestoreFlags, stop);
}

bool TarGzExtractor::extractEntries(const char* prefix, const char* destination, const char* message)
{
    const std::string prefixText = prefix != nullptr ? prefix : "";
    const std::string destinationText = destination != nullptr ? destination : "";
    archive* reader = openArchiveReader(archivePath, false);
    if (reader == nullptr)
        return false;
    ExtractionProgress progress{reader, getFileSize(archivePath.c_str()), message != nullptr ? message : "",
                                progressCallback, stop};
    archive* writer = newDiskWriter(RestoreFlags);
    auto report = [&](const std::string& text) { reportProgressText(progressCallback, text); };

    bool ok = false;
    for (;;) {
        if (stop != nullptr && stop->load()) {
            report("Interrupted");
            break;
        }
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF) {
            ok = true;
            break;
        }
        if (status < ARCHIVE_OK) {
            report(archiveErrorText(reader));
            break;
        }
        const char* pathC = archive_entry_pathname(entry);
        const std::string path = pathC != nullptr ? pathC : "";
        if (archive_entry_size(entry) <= 0 || path.size() < prefixText.size()
            || path.compare(0, prefixText.size(), prefixText) != 0)
            continue;
        // The test applies to the path as the archive holds it.
        if (!isContainedEntryPath(path)) {
            report("Entry refused: " + path);
            break;
        }
        if (const char* link = archive_entry_hardlink(entry)) {
            const std::string linkText = link;
            if (!isContainedEntryPath(linkText) || linkText.compare(0, prefixText.size(), prefixText) != 0) {
                report("Entry refused: " + path);
                break;
            }
            archive_entry_copy_hardlink(entry, (destinationText + linkText.substr(prefixText.size())).c_str());
        }
        archive_entry_copy_pathname(entry, (destinationText + path.substr(prefixText.size())).c_str());
        std::string error;
        if (writeEntry(reader, writer, entry, progress, error) != ARCHIVE_OK) {
            report(error);
            break;
        }
    }
    closeExtraction(reader, writer);
    return ok;
}
