#include "PackageExtraction.h"

#include "ExtractionJournal.h"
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

using Kind = ExtractionChange::Kind;

ExtractionChange Of(Kind kind, const std::string& path)
{
    ExtractionChange c;
    c.kind = kind;
    c.path = path;
    return c;
}

// A path's names, without empty and "." ones.
std::vector<std::string> PlainNames(const std::string& path)
{
    std::vector<std::string> names;
    for (const std::string_view name : PathComponents(path)) {
        if (!name.empty() && name != ".") {
            names.emplace_back(name);
        }
    }
    return names;
}

std::string Join(const std::vector<std::string>& names, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count && i < names.size(); ++i) {
        path += (i == 0 ? "" : "/") + names[i];
    }
    return path;
}

// What an extraction changes, noted in its journal before it is made, to be
// undone when it fails: what it made is removed, and what was there before
// it is put back as it was. Every path is taken below the base, the nearest
// folder of the destination that is there when the extraction starts, open
// all along. The writer replaces a file, a link or an empty folder that is
// in an entry's way, and gives a folder that is there the modes and times
// of a folder entry: before it does, what is in the way is set aside under a
// short name of its own in its folder, and the folder's modes and times are
// noted, as are those of every folder that was there and is written in. Once
// the extraction is done, what was set aside goes.
class Changes {
public:
    ~Changes()
    {
        if (baseFd_ >= 0) {
            ::close(baseFd_);
        }
    }

    // Opens the base and the journal, and makes the folders of the
    // destination that are missing (empty: the working directory). Empty on
    // success, otherwise why not. `writer` receives the destination the
    // writer is given: resolved, so that only links inside the extracted
    // tree are refused (empty for the working directory).
    std::string Open(const std::string& destination, std::string& writer)
    {
        const bool absolute = !destination.empty() && destination.front() == '/';
        const std::vector<std::string> names = PlainNames(destination);
        size_t there = 0;
        for (; there < names.size(); ++there) {
            const std::string path = (absolute ? "/" : "") + Join(names, there + 1);
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0) {
                break;
            }
            if (!S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return "the folder " + destination + " cannot be made: " + std::strerror(errno);
            }
        }
        for (size_t i = there; i < names.size(); ++i) {
            if (names[i] == "..") {
                return "the folder " + destination + " cannot be made: its path leads up from a folder that is missing";
            }
        }
        const std::string existing = there == 0 ? (absolute ? "/" : ".") : (absolute ? "/" : "") + Join(names, there);
        char resolved[PATH_MAX];
        if (::realpath(existing.c_str(), resolved) == nullptr) {
            return "the folder " + existing + " cannot be read: " + std::strerror(errno);
        }
        base_ = resolved;
        baseFd_ = ::open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (baseFd_ < 0 || ::fstat(baseFd_, &st) != 0) {
            return "the folder " + base_ + " cannot be opened: " + std::strerror(errno);
        }
        std::string folder = ExtractionJournalFolder();
        std::string error;
        journal_ = ExtractionJournal::Create(folder.empty() ? base_ : folder, base_, baseFd_, error);
        if (!journal_) {
            return "its journal cannot be made: " + error;
        }
        // The base's times as they were before its journal was made in it.
        if (!Note(Kept("", st))) {
            return JournalError();
        }
        for (size_t i = there; i < names.size(); ++i) {
            prefix_ = Join(std::vector<std::string>(names.begin() + static_cast<long>(there), names.end()), i - there + 1);
            if (!Note(Of(Kind::MadeFolder, prefix_))) {
                return JournalError();
            }
            madeFolders_.insert(prefix_);
            if (::mkdirat(baseFd_, prefix_.c_str(), 0777) != 0 && errno != EEXIST) {
                return "the folder " + JoinedPath(base_, prefix_) + " cannot be made: " + std::strerror(errno);
            }
        }
        writer = destination.empty() ? std::string() : JoinedPath(base_, prefix_);
        return {};
    }

    // The path below the base of an entry's path below the destination;
    // empty when it is not made of plain names.
    std::string Below(const std::string& below) const
    {
        const std::vector<std::string> names = PlainNames(below);
        for (const std::string& name : names) {
            if (name == "..") {
                return {};
            }
        }
        const std::string path = Join(names, names.size());
        return path.empty() ? path : JoinedPath(prefix_, path);
    }

    // The folders above `path` that are missing (the writer will make them),
    // and the nearest one that is there (written in). Empty when noted.
    std::string ParentsOf(const std::string& path)
    {
        const std::vector<std::string> names = PlainNames(path);
        std::vector<std::string> missing;
        for (size_t count = names.size() - 1; count > 0; --count) {
            const std::string folder = Join(names, count);
            struct stat st {};
            if (::fstatat(baseFd_, folder.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISDIR(st.st_mode) && madeFolders_.count(folder) == 0 && !Note(Kept(folder, st))) {
                    return JournalError();
                }
                break;
            }
            missing.push_back(folder);
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (!Note(Of(Kind::MadeFolder, *it))) {
                return JournalError();
            }
            madeFolders_.insert(*it);
        }
        return {};
    }

    // Before an entry is written at `path` (shown as `target`). Empty when it
    // may be written, otherwise why not. Without `replace`, what is in its
    // way fails the extraction and is left as it is.
    std::string Before(const std::string& path, const std::string& target, bool folder, bool replace)
    {
        if (journal_->Path() == JoinedPath(base_, path)) {
            return "the entry " + target + " is named as the extraction's own journal";
        }
        // Past a link or a file on the way the writer refuses the entry:
        // nothing there is touched or taken for this extraction's.
        if (!FoldersOnTheWay(path)) {
            return {};
        }
        struct stat st {};
        if (::fstatat(baseFd_, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return Made(path, folder);
        }
        // What this extraction made is its own to replace.
        if (ours_.count({st.st_dev, st.st_ino}) != 0) {
            return {};
        }
        if (S_ISDIR(st.st_mode)) {
            if (folder) {
                return Note(Kept(path, st)) ? std::string() : JournalError();
            }
            // A folder that holds anything is not replaced: the writer fails.
            if (!IsEmptyFolder(path)) {
                return {};
            }
        }
        if (!replace) {
            return target + " is there already: it was left as it is";
        }
        if (std::string refused = SetAside(path, target, st); !refused.empty()) {
            return refused;
        }
        return Made(path, folder);
    }

    // The entry at `path` was written.
    void Wrote(const std::string& path)
    {
        struct stat st {};
        if (::fstatat(baseFd_, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            ours_.insert({st.st_dev, st.st_ino});
            ExtractionChange c = Of(Kind::Wrote, path);
            c.device = static_cast<uint64_t>(st.st_dev);
            c.inode = static_cast<uint64_t>(st.st_ino);
            Note(c);
        }
    }

    // The extraction is done: what was set aside goes, then the journal.
    void Commit()
    {
        if (!journal_) {
            return;
        }
        Note(Of(Kind::Done, {}));
        RemoveSetAside(baseFd_, journal_->Changes());
        journal_->Finish({});
    }

    // The extraction failed: what it made goes, and what was there comes
    // back. Empty when everything is back, otherwise what is not.
    std::string Undo()
    {
        if (!journal_) {
            return {};
        }
        const UndoOutcome outcome = UndoChanges(baseFd_, journal_->Changes());
        journal_->Finish(outcome.left);
        RestoreFolders(baseFd_, journal_->Changes());
        std::string said;
        for (size_t i = 0; i < outcome.left.size(); ++i) {
            said += (said.empty() ? "" : "; ") + NotPutBackText(base_, outcome.left[i], outcome.reasons[i]);
        }
        if (!said.empty()) {
            said += " Its journal " + journal_->Path() + " keeps it for the next run.";
        }
        return said;
    }

private:
    ExtractionChange Kept(const std::string& path, const struct stat& st)
    {
        ExtractionChange c = Of(Kind::Kept, path);
        c.device = static_cast<uint64_t>(st.st_dev);
        c.inode = static_cast<uint64_t>(st.st_ino);
        c.mode = static_cast<uint32_t>(st.st_mode & 07777);
        c.accessed = st.st_atim;
        c.modified = st.st_mtim;
        return c;
    }

    bool Note(const ExtractionChange& change)
    {
        // A folder's modes and times are noted once: as they were first.
        if (change.kind == Kind::Kept && !kept_.insert(change.path).second) {
            return true;
        }
        return journal_->Note(change);
    }

    std::string JournalError() const
    {
        return "its journal " + journal_->Path() + " cannot be written: " + std::strerror(errno);
    }

    std::string Made(const std::string& path, bool folder)
    {
        if (!Note(Of(folder ? Kind::MadeFolder : Kind::MadeFile, path))) {
            return JournalError();
        }
        if (folder) {
            madeFolders_.insert(path);
        }
        return {};
    }

    // What lies between the base and the entry is folders, not links or
    // files, as far as it is there (the writer makes what is missing).
    bool FoldersOnTheWay(const std::string& path) const
    {
        const std::vector<std::string> names = PlainNames(path);
        for (size_t count = 1; count < names.size(); ++count) {
            struct stat st {};
            if (::fstatat(baseFd_, Join(names, count).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                return errno == ENOENT;
            }
            if (!S_ISDIR(st.st_mode)) {
                return false;
            }
        }
        return true;
    }

    bool IsEmptyFolder(const std::string& path) const
    {
        const int fd = ::openat(baseFd_, path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (dir == nullptr) {
            if (fd >= 0) {
                ::close(fd);
            }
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

    // Renames what is at `path` to a short name of its own beside it, never
    // over another, noted (and flushed) first: whatever the length of its
    // own name, the name it is kept under fits.
    std::string SetAside(const std::string& path, const std::string& target, const struct stat& st)
    {
        std::string leaf;
        const int parent = OpenParentBelow(baseFd_, path, leaf);
        if (parent < 0) {
            return "what is at " + target + " cannot be set aside: " + std::strerror(errno);
        }
        std::string refused;
        for (unsigned n = 0;; ++n) {
            if (n == 1000) {
                errno = EEXIST;
                refused = "what is at " + target + " cannot be set aside: " + std::strerror(errno);
                break;
            }
            ExtractionChange c = Of(Kind::SetAside, path);
            c.aside = ".kept-" + std::to_string(::getpid()) + "-" + std::to_string(asideNumber_++);
            c.folder = S_ISDIR(st.st_mode);
            c.device = static_cast<uint64_t>(st.st_dev);
            c.inode = static_cast<uint64_t>(st.st_ino);
            if (!Note(c)) {
                refused = JournalError();
                break;
            }
            // A file system that cannot refuse to replace (EINVAL) is
            // refused too: a look at the name before a plain rename could
            // be overtaken by a file made there meanwhile.
            if (::renameat2(parent, leaf.c_str(), parent, c.aside.c_str(), RENAME_NOREPLACE) == 0) {
                break;
            }
            if (errno != EEXIST) {
                refused = "what is at " + target + " cannot be set aside: " + std::strerror(errno);
                break;
            }
        }
        ::close(parent);
        return refused;
    }

    std::string base_;
    int baseFd_ = -1;
    // The destination's path below the base.
    std::string prefix_;
    std::unique_ptr<ExtractionJournal> journal_;
    std::set<std::string> madeFolders_;
    std::set<std::string> kept_;
    std::set<std::pair<dev_t, ino_t>> ours_;
    unsigned asideNumber_ = 0;
};

std::string WriterError(archive* writer)
{
    const char* text = archive_error_string(writer);
    return text != nullptr ? text : "the entry could not be written";
}

} // namespace

ExtractionResult ExtractPackage(PackageReader& reader, const ExtractionOptions& options)
{
    ExtractionResult result;
    Changes made;
    std::string destination;
    if (std::string refused = made.Open(options.destination, destination); !refused.empty()) {
        result.failure = std::move(refused);
        made.Undo();
        return result;
    }
    int flags = options.restore | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS;
    if (destination.empty()) {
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
        const std::string path = made.Below(*below);
        if (path.empty()) {
            result.failure = "the entry " + name + " leads out of its folder";
            break;
        }
        const std::string target = destination.empty() ? *below : destination + "/" + *below;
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
            if (std::string refused = options.before(destination, *below, entry); !refused.empty()) {
                result.failure = std::move(refused);
                break;
            }
        }
        std::string refused = made.ParentsOf(path);
        if (refused.empty()) {
            refused = made.Before(path, target, folder, options.replace);
        }
        if (!refused.empty()) {
            result.failure = std::move(refused);
            break;
        }
        if (archive_write_header(writer, entry) != ARCHIVE_OK) {
            result.failure = WriterError(writer);
            break;
        }
        made.Wrote(path);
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
        if (std::string left = made.Undo(); !left.empty()) {
            result.failure += (result.failure.empty() ? "" : "; ") + left;
        }
        result.files = 0;
    }
    return result;
}

} // namespace Qrv::Tavrolix::InstallerLib
