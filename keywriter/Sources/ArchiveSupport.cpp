#include "ArchiveSupport.h"

#include "PackageReader.h"

#include <archive.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

uint64_t getFileSize(const char* path)
{
    struct stat st{};
    if (path == nullptr || ::stat(path, &st) != 0)
        return ~uint64_t{0};
    return static_cast<uint64_t>(st.st_size);
}

bool isContainedEntryPath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

int extractionPercentage(uint64_t consumed, uint64_t archiveSize)
{
    // An unknown (all ones) or empty size gives no percentage to compute.
    if (archiveSize == 0 || archiveSize == ~uint64_t{0})
        return 0;
    return static_cast<int>(static_cast<double>(consumed) / static_cast<double>(archiveSize) * 100.0);
}

void extractionProgressHook(void* record)
{
    auto* progress = static_cast<ExtractionProgress*>(record);
    if (progress == nullptr || progress->callback == nullptr || !*progress->callback)
        return;
    const uint64_t consumed = progress->reader != nullptr ? progress->reader->BytesRead() : 0;
    (*progress->callback)(progress->message, extractionPercentage(consumed, progress->archiveSize));
}

std::string archiveErrorText(archive* reader)
{
    const char* text = archive_error_string(reader);
    return text != nullptr ? text : "archive error";
}

std::string archiveFailureText(PackageReader& reader, const std::string& path)
{
    reader.ReadToEnd();
    const std::string damage = reader.DamageText();
    return damage.empty() ? archiveErrorText(reader.Get()) : path + " " + damage;
}

#include <archive_entry.h>

namespace {

constexpr int SecureFlags = ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS;

std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    return path;
}

} // namespace

bool relocateEntry(archive_entry* entry, const std::string& destination)
{
    const char* path = archive_entry_pathname(entry);
    if (path == nullptr || !isContainedEntryPath(path))
        return false;
    const char* link = archive_entry_hardlink(entry);
    if (link != nullptr) {
        if (!isContainedEntryPath(link))
            return false;
        archive_entry_copy_hardlink(entry, (withSlash(destination) + link).c_str());
    }
    archive_entry_copy_pathname(entry, (withSlash(destination) + path).c_str());
    return true;
}

archive* newDiskWriter(int flags)
{
    archive* writer = archive_write_disk_new();
    archive_write_disk_set_options(writer, flags | SecureFlags);
    archive_write_disk_set_standard_lookup(writer);
    return writer;
}

void closeDiskWriter(archive* writer)
{
    archive_write_close(writer);
    archive_write_free(writer);
}

void removeWritten(const std::vector<std::string>& written)
{
    for (const std::string& file : written)
        ::unlink(file.c_str());
}

int writeEntry(PackageReader& reader, archive* writer, archive_entry* entry, ExtractionProgress& progress,
               std::string& error, std::vector<std::string>& written)
{
    int worst = archive_write_header(writer, entry);
    if (worst < ARCHIVE_OK)
        error = archiveErrorText(writer);
    if (worst < ARCHIVE_WARN)
        return worst;
    if (archive_entry_filetype(entry) == AE_IFREG && archive_entry_pathname(entry) != nullptr)
        written.emplace_back(archive_entry_pathname(entry));
    const la_int64_t size = archive_entry_size(entry);
    if (size > 0) {
        la_int64_t reached = 0;
        for (;;) {
            // A stop comes between blocks; once the last byte is written the
            // entry is finished.
            if (progress.stop != nullptr && progress.stop->load() && reached < size) {
                error = "Interrupted";
                return ARCHIVE_FATAL;
            }
            const void* block = nullptr;
            size_t length = 0;
            la_int64_t offset = 0;
            const int r = reader.ReadDataBlock(&block, &length, &offset);
            if (r == ARCHIVE_EOF)
                break;
            if (r < ARCHIVE_OK) {
                error = archiveErrorText(reader.Get());
                worst = std::min(worst, r);
                if (r < ARCHIVE_WARN)
                    return r;
            }
            const la_ssize_t w = archive_write_data_block(writer, block, length, offset);
            if (w < ARCHIVE_OK) {
                error = archiveErrorText(writer);
                worst = std::min(worst, static_cast<int>(w));
                if (w < ARCHIVE_WARN)
                    return static_cast<int>(w);
            }
            reached = std::max(reached, offset + static_cast<la_int64_t>(length));
            extractionProgressHook(&progress);
        }
    }
    const int finished = archive_write_finish_entry(writer);
    if (finished < ARCHIVE_OK) {
        error = archiveErrorText(writer);
        worst = std::min(worst, finished);
    }
    extractionProgressHook(&progress);
    return worst;
}

std::unique_ptr<PackageReader> openArchiveReader(const std::string& path, bool zip)
{
    auto reader = std::make_unique<PackageReader>(path, zip);
    if (!reader->Opened())
        return nullptr;
    return reader;
}

bool forEachEntry(archive* reader, const std::function<bool(archive_entry*)>& visit, std::string& error)
{
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF)
            return true;
        if (status != ARCHIVE_OK) {
            error = archiveErrorText(reader);
            return false;
        }
        if (!visit(entry))
            return true;
    }
}

void reportProgressText(ProgressCallback* callback, const std::string& text)
{
    if (callback != nullptr && *callback)
        (*callback)(text, -1);
}

bool extractWholeArchive(const std::string& path, bool zip, const std::string& destination,
                         const char* message, ProgressCallback* callback, int flags,
                         const std::atomic<bool>* stop)
{
    std::unique_ptr<PackageReader> reader = openArchiveReader(path, zip);
    if (!reader)
        return false;
    ExtractionProgress progress{reader.get(), reader->FileSize(), message != nullptr ? message : "", callback, stop};
    archive* writer = newDiskWriter(flags);
    auto report = [&](const std::string& text) { reportProgressText(callback, text); };
    std::vector<std::string> written;
    bool ok = false;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader->Get(), &entry);
        if (status == ARCHIVE_EOF) {
            // The archive's end: the rest of the file must match its checksums too.
            ok = reader->ReadToEnd();
            if (!ok)
                report(archiveFailureText(*reader, path));
            break;
        }
        if (status < ARCHIVE_WARN) {
            report(archiveFailureText(*reader, path));
            break;
        }
        if (stop != nullptr && stop->load()) {
            report("Interrupted");
            break;
        }
        if (status == ARCHIVE_WARN)
            report(archiveErrorText(reader->Get()));
        const std::string entryPath = archive_entry_pathname(entry) != nullptr ? archive_entry_pathname(entry) : "";
        if (!relocateEntry(entry, destination)) {
            report("Entry refused: " + entryPath);
            break;
        }
        std::string error;
        const int extracted = writeEntry(*reader, writer, entry, progress, error, written);
        if (extracted < ARCHIVE_WARN) {
            report(reader->Damage() != Qrv::Tavrolix::InstallerLib::PackageDamage::None
                       ? archiveFailureText(*reader, path) : error);
            break;
        }
        if (extracted == ARCHIVE_WARN)
            report(error);
    }
    closeDiskWriter(writer);
    if (!ok)
        removeWritten(written);
    return ok;
}
