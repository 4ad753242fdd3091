#include "TarGzExtractor.h"

#include "ArchiveSupport.h"
#include "PackageContents.h"
#include "PackageReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <cstring>

using Qrv::Tavrolix::InstallerLib::PackageDamage;
using Qrv::Tavrolix::InstallerLib::PackageEntryName;
using Qrv::Tavrolix::InstallerLib::IsEntryBelow;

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
    extractedFiles = 0;
    // A package made with or without "./" in front of its names holds the
    // same entries: both sides are compared without it.
    const std::string prefixText = PackageEntryName(prefix);
    const std::string destinationText = destination != nullptr ? destination : "";
    std::unique_ptr<PackageReader> reader = openArchiveReader(archivePath, false);
    if (!reader)
        return false;
    ExtractionProgress progress{reader.get(), reader->FileSize(), message != nullptr ? message : "", progressCallback,
                                stop};
    archive* writer = newDiskWriter(RestoreFlags);
    auto report = [&](const std::string& text) { reportProgressText(progressCallback, text); };

    std::vector<std::string> written;
    bool ok = false;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader->Get(), &entry);
        if (status == ARCHIVE_EOF) {
            // The archive's end: the rest of the package must match its checksums too.
            ok = reader->ReadToEnd();
            if (!ok)
                report(archiveFailureText(*reader, archivePath));
            break;
        }
        if (status < ARCHIVE_OK) {
            report(archiveFailureText(*reader, archivePath));
            break;
        }
        if (stop != nullptr && stop->load()) {
            report("Interrupted");
            break;
        }
        const char* pathC = archive_entry_pathname(entry);
        const std::string path = pathC != nullptr ? pathC : "";
        const std::string name = PackageEntryName(pathC);
        if (archive_entry_size(entry) <= 0 || !IsEntryBelow(pathC, prefixText))
            continue;
        // The test applies to the path as the archive holds it.
        if (!isContainedEntryPath(path)) {
            report("Entry refused: " + path);
            break;
        }
        if (const char* link = archive_entry_hardlink(entry)) {
            const std::string linkName = PackageEntryName(link);
            if (!isContainedEntryPath(link) || !IsEntryBelow(link, prefixText)) {
                report("Entry refused: " + path);
                break;
            }
            archive_entry_copy_hardlink(entry, (destinationText + linkName.substr(prefixText.size())).c_str());
        }
        archive_entry_copy_pathname(entry, (destinationText + name.substr(prefixText.size())).c_str());
        std::string error;
        if (writeEntry(*reader, writer, entry, progress, error, written) != ARCHIVE_OK) {
            report(reader->Damage() != PackageDamage::None ? archiveFailureText(*reader, archivePath) : error);
            break;
        }
        ++extractedFiles;
    }
    closeDiskWriter(writer);
    if (!ok) {
        removeWritten(written);
        extractedFiles = 0;
    }
    return ok;
}
