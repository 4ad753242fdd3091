#include "PackageExtraction.h"

#include "PackageContents.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace Qrv::Tavrolix::InstallerLib {

namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {};
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// What an extraction made, to be removed again when it fails.
class Made {
public:
    // The folders above `path` that are missing: the writer will make them.
    void ParentsOf(const std::string& path)
    {
        std::vector<std::string> missing;
        for (std::string folder = ParentOf(path); !folder.empty() && folder != "/" && !Exists(folder);
             folder = ParentOf(folder)) {
            missing.push_back(folder);
        }
        folders_.insert(folders_.end(), missing.rbegin(), missing.rend());
    }
    void Folder(const std::string& path) { folders_.push_back(path); }
    void File(const std::string& path) { files_.push_back(path); }

    // Files first, then the folders, deepest first. A folder given modes
    // that keep its owner out (restored from the package) is opened to
    // him again so that what it holds can go.
    void Remove() const
    {
        for (const std::string& folder : folders_) {
            struct stat st {};
            if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                ::chmod(folder.c_str(), 0700);
            }
        }
        for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
            ::unlink(it->c_str());
        }
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
            ::rmdir(it->c_str());
        }
    }

private:
    std::vector<std::string> folders_;
    std::vector<std::string> files_;
};

std::string WriterError(archive* writer)
{
    const char* text = archive_error_string(writer);
    return text != nullptr ? text : "the entry could not be written";
}

// The destination made where it is missing, and resolved, so that only
// links inside the extracted tree are refused. Empty on failure.
std::optional<std::string> PrepareDestination(const std::string& destination, Made& made)
{
    if (destination.empty()) {
        return std::string();
    }
    std::string folder = destination;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (!Exists(folder)) {
        made.ParentsOf(folder + "/");
        for (std::string path; const char c : folder + "/") {
            if (c == '/' && !path.empty() && !Exists(path)) {
                if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
                    return std::nullopt;
                }
            }
            path += c;
        }
    }
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr) {
        return std::nullopt;
    }
    return std::string(resolved);
}

} // namespace

ExtractionResult ExtractPackage(PackageReader& reader, const ExtractionOptions& options)
{
    ExtractionResult result;
    Made made;
    const std::optional<std::string> destination = PrepareDestination(options.destination, made);
    if (!destination) {
        result.failure = "the folder " + options.destination + " cannot be made: " + std::strerror(errno);
        made.Remove();
        return result;
    }
    int flags = options.restore | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS;
    if (destination->empty()) {
        flags |= ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS;
    }
    archive* writer = archive_write_disk_new();
    archive_write_disk_set_options(writer, flags);
    archive_write_disk_set_standard_lookup(writer);
    auto stopped = [&options] { return options.stop != nullptr && options.stop->load(); };
    auto progress = [&options] {
        if (options.progress) {
            options.progress();
        }
    };
    // Where each file written went, by its name: a hard link may name only these.
    std::map<std::string, std::string> written;
    bool readFailed = false;
    bool ended = false;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = reader.NextHeader(&entry);
        if (status == ARCHIVE_EOF) {
            ended = true;
            break;
        }
        if (status != ARCHIVE_OK) {
            readFailed = true;
            break;
        }
        if (stopped()) {
            result.failure = "Interrupted";
            break;
        }
        const std::string name = PackageEntryName(archive_entry_pathname(entry));
        const std::optional<std::string> below = options.select(name, entry);
        if (!below || below->empty()) {
            continue;
        }
        const std::string target = destination->empty() ? *below : *destination + "/" + *below;
        if (const char* link = archive_entry_hardlink(entry)) {
            const auto file = written.find(PackageEntryName(link));
            if (file == written.end()) {
                result.failure = "the link " + name + " names a file that is not extracted";
                break;
            }
            archive_entry_copy_hardlink(entry, file->second.c_str());
        }
        archive_entry_copy_pathname(entry, target.c_str());
        const bool folder = archive_entry_filetype(entry) == AE_IFDIR && archive_entry_hardlink(entry) == nullptr;
        made.ParentsOf(target);
        const bool existed = Exists(target);
        if (archive_write_header(writer, entry) != ARCHIVE_OK) {
            result.failure = WriterError(writer);
            break;
        }
        if (!folder) {
            made.File(target);
            written[name] = target;
            ++result.files;
        } else if (!existed) {
            made.Folder(target);
        }
        const la_int64_t size = archive_entry_size(entry);
        bool failed = false;
        if (!folder && archive_entry_hardlink(entry) == nullptr && size > 0) {
            la_int64_t reached = 0;
            for (;;) {
                if (stopped() && reached < size) {
                    result.failure = "Interrupted";
                    failed = true;
                    break;
                }
                const void* block = nullptr;
                size_t length = 0;
                la_int64_t offset = 0;
                const int r = reader.ReadDataBlock(&block, &length, &offset);
                if (r == ARCHIVE_EOF) {
                    break;
                }
                if (r != ARCHIVE_OK) {
                    readFailed = failed = true;
                    break;
                }
                if (archive_write_data_block(writer, block, length, offset) != ARCHIVE_OK) {
                    result.failure = WriterError(writer);
                    failed = true;
                    break;
                }
                reached = std::max(reached, offset + static_cast<la_int64_t>(length));
                progress();
            }
        }
        if (failed) {
            break;
        }
        if (archive_write_finish_entry(writer) != ARCHIVE_OK) {
            result.failure = WriterError(writer);
            break;
        }
        progress();
    }
    // The entry in hand is ended before anything is removed, so that
    // nothing touches its file afterwards.
    const int closed = archive_write_close(writer);
    if (ended && closed != ARCHIVE_OK) {
        result.failure = WriterError(writer);
    }
    archive_write_free(writer);
    // Unless stopped, the whole file is read, as its check reads it: a
    // package that is damaged is said to be, whatever failed first, in the
    // words of its first cause (the gzip layer's before the archive's).
    archive_entry* rest = nullptr;
    while (!readFailed && !ended && !stopped()) {
        const int status = reader.NextHeader(&rest);
        ended = status == ARCHIVE_EOF;
        readFailed = status != ARCHIVE_OK && !ended;
    }
    if (readFailed || ended) {
        reader.ReadToEnd();
        result.damage = reader.DamageText();
    }
    result.done = ended && result.failure.empty() && result.damage.empty();
    if (!result.done) {
        if (result.failure.empty() && result.damage.empty()) {
            result.failure = "the package cannot be read";
        }
        made.Remove();
        result.files = 0;
    }
    return result;
}

} // namespace Qrv::Tavrolix::InstallerLib
