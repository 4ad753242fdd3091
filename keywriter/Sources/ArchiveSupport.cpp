#include "ArchiveSupport.h"

#include <archive.h>

#include <algorithm>
#include <sys/stat.h>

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
    const auto consumed = static_cast<uint64_t>(archive_filter_bytes(progress->reader, -1));
    (*progress->callback)(progress->message, extractionPercentage(consumed, progress->archiveSize));
}

std::string archiveErrorText(archive* reader)
{
    const char* text = archive_error_string(reader);
    return text != nullptr ? text : "archive error";
}

#include <archive_entry.h>

namespace {

constexpr size_t BlockSize = 10240;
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

int writeEntry(archive* reader, archive* writer, archive_entry* entry, ExtractionProgress& progress, std::string& error)
{
    int worst = archive_write_header(writer, entry);
    if (worst < ARCHIVE_OK)
        error = archiveErrorText(writer);
    if (worst < ARCHIVE_WARN)
        return worst;
    if (archive_entry_size(entry) > 0) {
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int r = archive_read_data_block(reader, &block, &size, &offset);
            if (r == ARCHIVE_EOF)
                break;
            if (r < ARCHIVE_OK) {
                error = archiveErrorText(reader);
                worst = std::min(worst, r);
                if (r < ARCHIVE_WARN)
                    return r;
            }
            const la_ssize_t w = archive_write_data_block(writer, block, size, offset);
            if (w < ARCHIVE_OK) {
                error = archiveErrorText(writer);
                worst = std::min(worst, static_cast<int>(w));
                if (w < ARCHIVE_WARN)
                    return static_cast<int>(w);
            }
            extractionProgressHook(&progress);
            if (progress.stop != nullptr && progress.stop->load()) {
                error = "Interrupted";
                return ARCHIVE_FATAL;
            }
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

archive* openArchiveReader(const std::string& path, bool zip)
{
    archive* reader = archive_read_new();
    if (zip) {
        archive_read_support_format_zip(reader);
    } else {
        archive_read_support_filter_gzip(reader);
        archive_read_support_format_tar(reader);
    }
    if (archive_read_open_filename(reader, path.c_str(), BlockSize) != ARCHIVE_OK) {
        archive_read_free(reader);
        return nullptr;
    }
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

void closeArchiveReader(archive* reader)
{
    archive_read_close(reader);
    archive_read_free(reader);
}

void closeExtraction(archive* reader, archive* writer)
{
    archive_write_close(writer);
    archive_write_free(writer);
    closeArchiveReader(reader);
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
    archive* reader = openArchiveReader(path, zip);
    if (reader == nullptr)
        return false;
    ExtractionProgress progress{reader, getFileSize(path.c_str()), message != nullptr ? message : "", callback, stop};
    archive* writer = newDiskWriter(flags);
    auto report = [&](const std::string& text) { reportProgressText(callback, text); };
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
        if (status < ARCHIVE_WARN) {
            report(archiveErrorText(reader));
            break;
        }
        if (status == ARCHIVE_WARN)
            report(archiveErrorText(reader));
        const std::string entryPath = archive_entry_pathname(entry) != nullptr ? archive_entry_pathname(entry) : "";
        if (!relocateEntry(entry, destination)) {
            report("Entry refused: " + entryPath);
            break;
        }
        std::string error;
        const int extracted = writeEntry(reader, writer, entry, progress, error);
        if (extracted < ARCHIVE_WARN) {
            report(error);
            break;
        }
        if (extracted == ARCHIVE_WARN)
            report(error);
    }
    closeExtraction(reader, writer);
    return ok;
}
