#include "PackageExtraction.h"

#include "PackageContents.h"

#include <archive.h>
#include <archive_entry.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <utility>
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

// What an extraction changed, to be undone when it fails: what it made is
// removed, and what was there before it is put back as it was. The writer
// replaces a file, a link or an empty folder that is in an entry's way, and
// gives a folder that is there the modes and times of a folder entry: before
// it does, what is in the way is set aside under a name of its own in its
// folder, and the folder's modes and times are noted. Once the extraction is
// done, what was set aside goes.
class Changes {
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

    // Before an entry is written at `target`, `below` being its path under
    // the folder `root` it is extracted in. Empty when it may be written,
    // otherwise why not.
    std::string Before(const std::string& target, const std::string& root, const std::string& below, bool folder)
    {
        // Past a link or a file on the way the writer refuses the entry:
        // nothing there is touched or taken for this extraction's.
        if (!FoldersOnTheWay(root, below)) {
            return {};
        }
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) {
            Record(target, folder);
            return {};
        }
        // What this extraction made is its own to replace.
        if (ours_.count({st.st_dev, st.st_ino}) != 0) {
            return {};
        }
        if (S_ISDIR(st.st_mode)) {
            if (folder) {
                kept_.push_back({target, st});
                return {};
            }
            // A folder that holds anything is not replaced: the writer fails.
            if (!IsEmptyFolder(target)) {
                return {};
            }
        }
        std::string aside;
        if (!SetAside(target, aside)) {
            return "what is at " + target + " cannot be set aside: " + std::strerror(errno);
        }
        asides_.push_back({target, aside, S_ISDIR(st.st_mode)});
        Record(target, folder);
        return {};
    }

    // The entry at `target` was written (and made by this extraction when
    // Before() found nothing to keep there).
    void Wrote(const std::string& target)
    {
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0) {
            ours_.insert({st.st_dev, st.st_ino});
        }
    }

    // The extraction is done: what was set aside goes.
    void Commit() const
    {
        for (const Aside& a : asides_) {
            a.folder ? ::rmdir(a.aside.c_str()) : ::unlink(a.aside.c_str());
        }
    }

    // The extraction failed. Files first, then the folders, deepest first. A
    // folder given modes that keep its owner out (restored from the package)
    // is opened to him again so that what it holds can go. Then what was
    // there before comes back: a folder's modes and times, and what was set
    // aside, at its own name.
    void Undo() const
    {
        for (const std::string& folder : folders_) {
            struct stat st {};
            if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                ::chmod(folder.c_str(), 0700);
            }
        }
        for (const Kept& k : kept_) {
            ::chmod(k.path.c_str(), 0700);
        }
        for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
            ::unlink(it->c_str());
        }
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
            ::rmdir(it->c_str());
        }
        for (auto it = asides_.rbegin(); it != asides_.rend(); ++it) {
            ::rename(it->aside.c_str(), it->path.c_str());
        }
        // Last, as a rename back into a folder moves its times again.
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
            const struct timespec times[2] = {it->st.st_atim, it->st.st_mtim};
            ::chmod(it->path.c_str(), it->st.st_mode & 07777);
            ::utimensat(AT_FDCWD, it->path.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
    }

private:
    struct Aside {
        std::string path;
        std::string aside;
        bool folder = false;
    };
    struct Kept {
        std::string path;
        struct stat st;
    };

    void Record(const std::string& target, bool folder)
    {
        (folder ? folders_ : files_).push_back(target);
    }

    // What lies between `root` and the entry is folders, not links or files,
    // as far as it is there (the writer makes what is missing).
    static bool FoldersOnTheWay(const std::string& root, const std::string& below)
    {
        const std::vector<std::string_view> parts = PathComponents(below);
        std::string path = root;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            if (parts[i].empty() || parts[i] == ".") {
                continue;
            }
            path += (path.empty() || path.back() == '/' ? "" : "/") + std::string(parts[i]);
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) {
                return errno == ENOENT;
            }
            if (!S_ISDIR(st.st_mode)) {
                return false;
            }
        }
        return true;
    }

    static bool IsEmptyFolder(const std::string& path)
    {
        DIR* dir = ::opendir(path.c_str());
        if (dir == nullptr) {
            return false;
        }
        bool empty = true;
        while (const dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                empty = false;
                break;
            }
        }
        ::closedir(dir);
        return empty;
    }

    // Renames `path` to a name of its own beside it, never over another.
    static bool SetAside(const std::string& path, std::string& aside)
    {
        const std::string folder = ParentOf(path);
        const std::string base = path.substr(folder.empty() ? 0 : folder.size() + (folder == "/" ? 0 : 1));
        for (unsigned n = 0; n < 1000; ++n) {
            aside = (folder.empty() ? std::string() : folder == "/" ? folder : folder + "/") + "." + base + ".kept-" +
                    std::to_string(::getpid()) + "-" + std::to_string(n);
            // A file system that cannot refuse to replace (EINVAL) is
            // refused too: a look at the name before a plain rename could
            // be overtaken by a file made there meanwhile.
            if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
        }
        errno = EEXIST;
        return false;
    }

    std::vector<std::string> folders_;
    std::vector<std::string> files_;
    std::vector<Aside> asides_;
    std::vector<Kept> kept_;
    std::set<std::pair<dev_t, ino_t>> ours_;
};

std::string WriterError(archive* writer)
{
    const char* text = archive_error_string(writer);
    return text != nullptr ? text : "the entry could not be written";
}

// The destination made where it is missing, and resolved, so that only
// links inside the extracted tree are refused. Empty on failure.
std::optional<std::string> PrepareDestination(const std::string& destination, Changes& made)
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
    Changes made;
    const std::optional<std::string> destination = PrepareDestination(options.destination, made);
    if (!destination) {
        result.failure = "the folder " + options.destination + " cannot be made: " + std::strerror(errno);
        made.Undo();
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
        if (options.before) {
            if (std::string refused = options.before(*destination, *below, entry); !refused.empty()) {
                result.failure = std::move(refused);
                break;
            }
        }
        made.ParentsOf(target);
        if (std::string refused = made.Before(target, *destination, *below, folder); !refused.empty()) {
            result.failure = std::move(refused);
            break;
        }
        if (archive_write_header(writer, entry) != ARCHIVE_OK) {
            result.failure = WriterError(writer);
            break;
        }
        made.Wrote(target);
        if (!folder) {
            written[name] = target;
            ++result.files;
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
    if (result.done) {
        made.Commit();
    } else {
        if (result.failure.empty() && result.damage.empty()) {
            result.failure = "the package cannot be read";
        }
        made.Undo();
        result.files = 0;
    }
    return result;
}

} // namespace Qrv::Tavrolix::InstallerLib
