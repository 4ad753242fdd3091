/*
 * Makes an extraction below a base folder undoable, by appending a record of each change to a
 * locked file that survives the process. A run starts with Create, calls Note for its changes and
 * ends with Finish; the same record list drives UndoChanges, RestoreFolders and RemoveSetAside. A
 * later run calls RecoverKilledExtractions, which parses the journals whose lock is free and
 * either completes or undoes them with those same functions. Undoing comes before restoring folder
 * modes and times, since removing and renaming entries changes them. Files set aside are
 * recognised by device and inode, not by name alone, so a repeated undo finds nothing left to do
 * for what is already back.
 */
#include "ExtractionJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace Qrv::Tavrolix::InstallerLib {

namespace {

using Kind = ExtractionChange::Kind;

// Create builds names from these two, and JournalName accepts only names built so, such as
// ".extraction-412-0.journal". Changing either one leaves the journals of earlier runs unfound.
constexpr char kJournalPrefix[] = ".extraction-";
constexpr char kJournalSuffix[] = ".journal";
// A journal larger than this is no journal of ours.
constexpr off_t kJournalLimit = off_t {256} << 20;

// Guards gFolder alone; the getter hands out a copy, so no caller holds a reference into it.
std::mutex gFolderMutex;
std::string gFolder;
// Shared by the whole process, so that journals made by several threads at once get different
// numbers without a lock.
std::atomic<unsigned> gJournalNumber {0};

// Owns one descriptor and closes it at the end of the scope; -1 stands for none, so the result of
// a failed open can be put in directly and tested with get().
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same number twice, the second time perhaps a descriptor opened since
    // by other code.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Splits at every slash and keeps empty names: "a//b" gives "a", "", "b", and "a/" gives "a", "".
// PlainPath relies on these empty names to refuse absolute paths, doubled slashes and trailing
// ones. The views point into `path`, which must outlive them.
std::vector<std::string_view> Names(std::string_view path)
{
    std::vector<std::string_view> names;
    size_t start = 0;
    // `<=` lets the loop run once more when the path ends in a slash, giving the empty last name;
    // an empty path gives one empty name, so the result is never empty.
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        names.push_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return names;
}

// One name that stays in its folder: no "..", no slash. A zero byte is refused too, because it
// separates the fields of a record and would end the name early in a system call.
bool PlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// A path below a base: plain names joined by single slashes.
bool PlainPath(std::string_view path)
{
    if (path.empty()) {
        return false;
    }
    for (const std::string_view name : Names(path)) {
        if (!PlainName(name)) {
            return false;
        }
    }
    return true;
}

std::string Number(uint64_t value)
{
    return std::to_string(value);
}

std::string SignedNumber(int64_t value)
{
    return std::to_string(value);
}

// Takes the whole text or nothing: "12x", "-1", an empty field and a number beyond 64 bits all
// fail. A damaged record is thus refused instead of read as a smaller number.
bool ToNumber(const std::string& text, uint64_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ToSigned(const std::string& text, int64_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// One record: the kind letter, each field closed by a zero byte, then a newline. A Wrote of "a/b"
// on device 5, inode 12 is W, "a/b", zero, "5", zero, "12", zero, newline. File names may hold
// newlines but no zero bytes, so the reader finds the end by counting fields, not by looking for
// the newline.
std::string Fields(char kind, const std::vector<std::string>& fields)
{
    std::string record(1, kind);
    for (const std::string& field : fields) {
        record += field;
        record += '\0';
    }
    record += '\n';
    return record;
}

// The enumerator's value is the letter in the file. A new kind, or a changed order of fields, has
// to be carried through here, FieldCount and Decode alike, and journals already on disk are read
// by the new rules.
std::string Encode(const ExtractionChange& c)
{
    const char kind = static_cast<char>(c.kind);
    switch (c.kind) {
    case Kind::MadeFolder:
    case Kind::MadeFile:
        return Fields(kind, {c.path});
    case Kind::Wrote:
        return Fields(kind, {c.path, Number(c.device), Number(c.inode)});
    case Kind::SetAside:
        return Fields(kind, {c.path, c.aside, c.folder ? "1" : "0", Number(c.device), Number(c.inode)});
    case Kind::Kept:
        return Fields(kind, {c.path, Number(c.device), Number(c.inode), Number(c.mode), SignedNumber(c.accessed.tv_sec),
                             SignedNumber(c.accessed.tv_nsec), SignedNumber(c.modified.tv_sec),
                             SignedNumber(c.modified.tv_nsec)});
    case Kind::Done:
        return Fields(kind, {});
    }
    return {};
}

// How many fields follow each letter, which Parse needs before it can find the record's end.
// SIZE_MAX marks a letter that starts no record, as 0 is a real count (Done).
size_t FieldCount(char kind)
{
    switch (kind) {
    case 'H':
        return 4;
    case 'F':
    case 'N':
        return 1;
    case 'W':
        return 3;
    case 'A':
        return 5;
    case 'K':
        return 8;
    case 'D':
        return 0;
    default:
        return SIZE_MAX;
    }
}

// A journal as read back.
struct JournalText {
    bool header = false;
    std::string base;
    uint64_t device = 0;
    uint64_t inode = 0;
    // Kept as text because it is only shown in messages and written back, not used to look for the
    // process; the lock tells whether a run is alive.
    std::string pid;
    std::vector<ExtractionChange> changes;
    // A record that is not one of ours (the ones before it are taken).
    bool damaged = false;
};

// Turns the fields of one record into the header or a change. `f` must hold exactly
// FieldCount(kind) fields, as they are indexed unchecked. False makes Parse stop and mark the
// journal damaged.
bool Decode(char kind, const std::vector<std::string>& f, JournalText& text)
{
    if (kind == 'H') {
        // One header only, and its base must be absolute, since the recovering process may have
        // another working directory.
        if (text.header || f[0].empty() || f[0].front() != '/' || !ToNumber(f[1], text.device) ||
            !ToNumber(f[2], text.inode)) {
            return false;
        }
        text.header = true;
        text.base = f[0];
        text.pid = f[3];
        return true;
    }
    // Changes mean nothing without the base they are relative to, so the header has to come first.
    if (!text.header) {
        return false;
    }
    ExtractionChange c;
    c.kind = static_cast<Kind>(kind);
    c.path = kind == 'D' ? std::string() : f[0];
    // The base itself is kept by the empty path; anything else is below it.
    if (kind != 'D' && !(kind == 'K' && c.path.empty()) && !PlainPath(c.path)) {
        return false;
    }
    switch (kind) {
    case 'W':
        if (!ToNumber(f[1], c.device) || !ToNumber(f[2], c.inode)) {
            return false;
        }
        break;
    case 'A':
        c.aside = f[1];
        c.folder = f[2] == "1";
        // The aside name is a single name, not a path: the file set aside lies in the same folder
        // as its original, so one parent descriptor serves both.
        if (!PlainName(c.aside) || !ToNumber(f[3], c.device) || !ToNumber(f[4], c.inode)) {
            return false;
        }
        break;
    case 'K': {
        uint64_t mode = 0;
        int64_t values[4] = {};
        // Only permission bits with set-user, set-group and sticky are taken, at most 07777; a
        // mode that still carried file type bits would be refused.
        if (!ToNumber(f[1], c.device) || !ToNumber(f[2], c.inode) || !ToNumber(f[3], mode) || mode > 07777) {
            return false;
        }
        // Fields 4 to 7 are the seconds and nanoseconds of the access time, then those of the
        // modification time, in the order Encode writes them. They are signed, as times before
        // 1970 are negative.
        for (int i = 0; i < 4; ++i) {
            if (!ToSigned(f[4 + static_cast<size_t>(i)], values[i])) {
                return false;
            }
        }
        c.mode = static_cast<uint32_t>(mode);
        c.accessed = {static_cast<time_t>(values[0]), static_cast<long>(values[1])};
        c.modified = {static_cast<time_t>(values[2]), static_cast<long>(values[3])};
        break;
    }
    default:
        break;
    }
    text.changes.push_back(std::move(c));
    return true;
}

// The records in order; a record cut short at the end (its process killed
// while it wrote it) is not one, and announced nothing that was done.
JournalText Parse(const std::string& bytes)
{
    JournalText text;
    size_t at = 0;
    while (at < bytes.size()) {
        const char kind = bytes[at];
        const size_t count = FieldCount(kind);
        if (count == SIZE_MAX) {
            text.damaged = true;
            break;
        }
        std::vector<std::string> fields;
        size_t next = at + 1;
        bool whole = true;
        for (size_t i = 0; i < count; ++i) {
            const size_t end = bytes.find('\0', next);
            // A field without its closing zero byte is a cut record, not a damaged one. Were the
            // rest taken anyway, inode 123 cut after two digits would pass as 12.
            if (end == std::string::npos) {
                whole = false;
                break;
            }
            fields.emplace_back(bytes, next, end - next);
            next = end + 1;
        }
        // All fields are there but the newline is not: the record is still unfinished and is
        // dropped without the damage mark.
        if (!whole || next >= bytes.size()) {
            break;
        }
        if (bytes[next] != '\n' || !Decode(kind, fields, text)) {
            text.damaged = true;
            break;
        }
        // Only moved on after a whole record was accepted, so the changes hold an unbroken run
        // from the start of the journal.
        at = next + 1;
    }
    return text;
}

// Goes on after a short write from where it stopped and retries one interrupted by a signal. On
// false a part of the bytes may already be in the file; errno tells why.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes `folder` and the folders above it that are missing.
bool MakeFolders(const std::string& folder)
{
    std::string path;
    // For "/var/lib/x" the names are "", "var", "lib", "x": the empty first one makes no folder
    // but adds the leading slash, then "/var", "/var/lib" and "/var/lib/x" are tried in turn.
    for (const std::string_view name : Names(folder)) {
        path += name;
        if (!path.empty() && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        path += '/';
    }
    struct stat st {};
    // mkdir also says EEXIST for a plain file of that name, so the result is checked once more at
    // the end; a link to a folder counts as a folder here.
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Looks at a link itself, not at its target, so the identity compared is that of the entry that
// would be removed or renamed. Any failure, not only a missing entry, gives nullopt.
std::optional<struct stat> StatBelow(int parent, const std::string& leaf)
{
    struct stat st {};
    if (::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return st;
}

// Both numbers are needed, as an inode number is unique only within its device. A rename within a
// file system keeps both, which is how a file is known again under its aside name.
bool Same(const struct stat& st, uint64_t device, uint64_t inode)
{
    return static_cast<uint64_t>(st.st_dev) == device && static_cast<uint64_t>(st.st_ino) == inode;
}

std::string FolderOf(const std::string& below)
{
    const size_t slash = below.rfind('/');
    return slash == std::string::npos ? std::string() : below.substr(0, slash);
}

} // namespace

std::string JoinedPath(const std::string& base, const std::string& below)
{
    // An empty side adds no slash: an empty `below` means the base itself, and an empty base
    // leaves a relative path as it is. The root is treated apart so that "/" and "etc" give
    // "/etc", not "//etc".
    if (below.empty() || base.empty()) {
        return base + below;
    }
    return base == "/" ? base + below : base + "/" + below;
}

std::string NotPutBackText(const std::string& base, const ExtractionChange& aside, const std::string& reason)
{
    // With base "/opt", path "a/b" and aside name "x" the text names "/opt/a/b" and "/opt/a/x",
    // the aside name being put beside the original.
    return JoinedPath(base, aside.path) + " could not be put back (" + reason + "): it is kept as " +
           JoinedPath(base, JoinedPath(FolderOf(aside.path), aside.aside)) + ".";
}

// Walks to the folder holding the last name and gives a descriptor of it, owned by the caller,
// with that name in `leaf`. For "a/b/c" it opens a, then b, and leaf is "c"; for "c" it gives the
// base. On -1 errno holds the reason and `leaf` is untouched.
int OpenParentBelow(int baseFd, const std::string& below, std::string& leaf)
{
    if (!PlainPath(below)) {
        errno = EINVAL;
        return -1;
    }
    const std::vector<std::string_view> names = Names(below);
    // A fresh descriptor of the base, so that the loop can close each one it leaves without
    // closing the caller's baseFd. O_PATH needs no read permission on the folders passed.
    int fd = ::openat(baseFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; fd >= 0 && i + 1 < names.size(); ++i) {
        // Each step refuses a symbolic link, so a folder replaced by a link cannot lead the
        // removal or rename out of the base.
        const int next = ::openat(fd, std::string(names[i]).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // close may change errno, while UndoChanges tells a missing folder (ENOENT) from other
        // failures by it.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        fd = next;
    }
    if (fd >= 0) {
        leaf = std::string(names.back());
    }
    return fd;
}

// ---- the journal ---------------------------------------------------------------

std::unique_ptr<ExtractionJournal> ExtractionJournal::Create(const std::string& folder, const std::string& base,
                                                             int baseFd, std::string& error)
{
    // The base's device and inode go into the header, so that recovery can tell this folder from
    // another one later found at the same path.
    struct stat baseStat {};
    if (::fstat(baseFd, &baseStat) != 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    if (!MakeFolders(folder)) {
        error = "the folder " + folder + " cannot be made: " + std::strerror(errno);
        return nullptr;
    }
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr) {
        error = "the folder " + folder + " cannot be read: " + std::strerror(errno);
        return nullptr;
    }
    // From here on the early returns leave the closing of both descriptors to the destructor.
    std::unique_ptr<ExtractionJournal> journal(new ExtractionJournal());
    journal->folder_ = resolved;
    journal->folderFd_ = ::open(resolved, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (journal->folderFd_ < 0) {
        error = "the folder " + journal->folder_ + " cannot be opened: " + std::strerror(errno);
        return nullptr;
    }
    const std::string pid = std::to_string(::getpid());
    for (unsigned attempt = 0; attempt < 10000; ++attempt) {
        const std::string name = kJournalPrefix + pid + "-" + std::to_string(gJournalNumber++) + kJournalSuffix;
        // O_EXCL never takes over an existing journal, and mode 0600 is what RecoverJournal
        // demands before it reads one. O_CLOEXEC keeps a started program from inheriting the
        // descriptor and with it the lock, which would make a killed run look alive.
        const int fd = ::openat(journal->folderFd_, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            continue; // left by a killed run of this number: its recovery's
        }
        if (fd < 0) {
            break;
        }
        journal->fd_ = fd;
        journal->name_ = name;
        journal->path_ = JoinedPath(journal->folder_, name);
        break;
    }
    if (journal->fd_ < 0) {
        error = "no journal can be made in " + journal->folder_ + ": " + std::strerror(errno);
        return nullptr;
    }
    journal->header_ = Fields('H', {base, Number(static_cast<uint64_t>(baseStat.st_dev)),
                                    Number(static_cast<uint64_t>(baseStat.st_ino)), pid});
    // The lock lasts as long as the descriptor and is dropped by the kernel when the process dies;
    // that is the sign of a killed run. The header is not forced to disk here: the first flushed
    // record takes it along.
    if (::flock(journal->fd_, LOCK_EX | LOCK_NB) != 0 || !journal->Append(journal->header_, false)) {
        error = "the journal " + journal->path_ + " cannot be written: " + std::strerror(errno);
        ::unlinkat(journal->folderFd_, journal->name_.c_str(), 0);
        return nullptr;
    }
    return journal;
}

// Closes only and does not remove the file: a journal destroyed without Finish stays for
// RecoverKilledExtractions.
ExtractionJournal::~ExtractionJournal()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (folderFd_ >= 0) {
        ::close(folderFd_);
    }
}

// Without `flush` the record survives the death of the process but perhaps not a power loss. A
// flush covers the whole file, so the earlier unflushed records reach the disk too.
bool ExtractionJournal::Append(const std::string& record, bool flush)
{
    if (fd_ < 0 || !WriteAll(fd_, record)) {
        return false;
    }
    if (!flush) {
        return true;
    }
    if (::fdatasync(fd_) != 0) {
        return false;
    }
    // The journal's own name in its folder, once.
    if (!folderFlushed_) {
        // Syncing a new file does not by itself secure its name in the folder. The mark is set
        // only on success, so after a failure the next flush tries again.
        if (::fsync(folderFd_) != 0) {
            return false;
        }
        folderFlushed_ = true;
    }
    return true;
}

bool ExtractionJournal::Note(const ExtractionChange& change)
{
    // Files set aside are the user's originals, so their record must be on disk before the caller
    // relies on it. Done decides between deleting and putting back those files, so it is forced
    // out only when there are some.
    const bool flush = change.kind == Kind::SetAside || (change.kind == Kind::Done && setAside_);
    if (!Append(Encode(change), flush)) {
        return false;
    }
    setAside_ = setAside_ || change.kind == Kind::SetAside;
    // Kept only after the write succeeded, so that the list in memory names no change the file was
    // not given.
    changes_.push_back(change);
    return true;
}

// Ends the journal: with nothing left to put back the file goes, otherwise it shrinks to the
// header and the `left` records for a later run. A second call does nothing.
void ExtractionJournal::Finish(const std::vector<ExtractionChange>& left)
{
    if (fd_ < 0) {
        return;
    }
    const std::string& name = name_;
    if (left.empty()) {
        ::unlinkat(folderFd_, name.c_str(), 0);
    } else {
        // Written whole beside it, then in its place.
        std::string text = header_;
        for (const ExtractionChange& c : left) {
            text += Encode(c);
        }
        // In the same folder, so that the rename replaces the journal in one step. The name ends
        // in ".new", which JournalName refuses, so a half-written one is not taken for a journal.
        const std::string temporary = name + ".new";
        const int fd = ::openat(folderFd_, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        const bool written = fd >= 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (written && ::renameat(folderFd_, temporary.c_str(), folderFd_, name.c_str()) == 0) {
            ::fsync(folderFd_);
        } else {
            // The whole journal stays: a later run reads it again, and
            // finds what was put back is back.
            ::unlinkat(folderFd_, temporary.c_str(), 0);
        }
    }
    ::close(fd_);
    // Makes a later Note fail and keeps the destructor from closing the number again.
    fd_ = -1;
}

// ---- undoing ---------------------------------------------------------------------

UndoOutcome UndoChanges(int baseFd, const std::vector<ExtractionChange>& changes)
{
    // Works in passes whose order matters: folders are opened to their owner, made files go, then
    // made folders, then originals return to the names now free. Failed removals are not reported;
    // only originals that could not return are listed in `left`.
    UndoOutcome outcome;
    std::map<std::string, std::pair<uint64_t, uint64_t>> written;
    std::set<std::pair<uint64_t, uint64_t>> setAside;
    for (const ExtractionChange& c : changes) {
        if (c.kind == Kind::Wrote) {
            // The last Wrote of a path counts, if it was noted more than once.
            written[c.path] = {c.device, c.inode};
        } else if (c.kind == Kind::SetAside) {
            setAside.insert({c.device, c.inode});
        }
    }
    // A folder whose modes keep its owner out (restored from a package) is
    // opened to him again, so that what it holds can go or come back.
    for (const ExtractionChange& c : changes) {
        if ((c.kind != Kind::MadeFolder && c.kind != Kind::Kept) || c.path.empty()) {
            continue;
        }
        std::string leaf;
        const Fd parent(OpenParentBelow(baseFd, c.path, leaf));
        const auto st = parent.get() >= 0 ? StatBelow(parent.get(), leaf) : std::nullopt;
        // For example 0555 lacks the owner's write bit and becomes 0755; other bits stay.
        // RestoreFolders sets the noted modes of Kept folders again afterwards.
        if (st && S_ISDIR(st->st_mode) && (st->st_mode & 0700) != 0700) {
            ::fchmodat(parent.get(), leaf.c_str(), (st->st_mode & 07777) | 0700, AT_SYMLINK_NOFOLLOW);
        }
    }
    // What it made: files first, then the folders, deepest first.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->kind != Kind::MadeFile) {
            continue;
        }
        std::string leaf;
        const Fd parent(OpenParentBelow(baseFd, it->path, leaf));
        const auto st = parent.get() >= 0 ? StatBelow(parent.get(), leaf) : std::nullopt;
        if (!st || S_ISDIR(st->st_mode)) {
            continue;
        }
        const auto id = std::make_pair(static_cast<uint64_t>(st->st_dev), static_cast<uint64_t>(st->st_ino));
        // Never what was set aside (put back already), and only the file
        // written when it was noted.
        const auto wrote = written.find(it->path);
        // An undo may itself be killed after an original came back; on the next run the MadeFile
        // path then names that original, and the first test saves it. A file with no Wrote record
        // is judged by the first test alone.
        if (setAside.count(id) != 0 || (wrote != written.end() && wrote->second != id)) {
            continue;
        }
        if (::unlinkat(parent.get(), leaf.c_str(), 0) == 0) {
            ++outcome.removed;
        }
    }
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->kind != Kind::MadeFolder) {
            continue;
        }
        std::string leaf;
        const Fd parent(OpenParentBelow(baseFd, it->path, leaf));
        // Removes only an empty folder, so one that holds anything not made by this extraction
        // stays. Going backwards takes a subfolder before the parent noted ahead of it.
        if (parent.get() >= 0 && ::unlinkat(parent.get(), leaf.c_str(), AT_REMOVEDIR) == 0) {
            ++outcome.removed;
        }
    }
    // What was set aside comes back at its own name, never over another.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->kind != Kind::SetAside) {
            continue;
        }
        std::string leaf;
        const Fd parent(OpenParentBelow(baseFd, it->path, leaf));
        if (parent.get() < 0) {
            // A missing parent took the file set aside with it, as both lie in the same folder, so
            // there is nothing to retry. Other errors may pass, and the record is kept.
            if (errno != ENOENT) {
                outcome.reasons.push_back(std::strerror(errno));
                outcome.left.push_back(*it);
            }
            continue;
        }
        const auto st = StatBelow(parent.get(), it->aside);
        // Gone (put back before, or never renamed), or another file of that
        // name: not ours to move.
        if (!st || !Same(*st, it->device, it->inode)) {
            continue;
        }
        // RENAME_NOREPLACE checks and renames in one step, so a file that appears at the old name
        // meanwhile is not overwritten.
        if (::renameat2(parent.get(), it->aside.c_str(), parent.get(), leaf.c_str(), RENAME_NOREPLACE) == 0) {
            outcome.putBack.push_back(it->path);
        } else {
            outcome.reasons.push_back(errno == EEXIST ? std::string("another file is there now") : std::strerror(errno));
            outcome.left.push_back(*it);
        }
    }
    // Collected backwards, turned to journal order here. `reasons` and `left` are filled in pairs
    // and both reversed, so the same index still belongs together; RecoverJournal depends on it.
    std::reverse(outcome.putBack.begin(), outcome.putBack.end());
    std::reverse(outcome.reasons.begin(), outcome.reasons.end());
    std::reverse(outcome.left.begin(), outcome.left.end());
    return outcome;
}

void RestoreFolders(int baseFd, const std::vector<ExtractionChange>& changes)
{
    // Backwards, so that a subfolder noted after its parent is done while the parent can still be
    // entered; a parent set to 0500 or 0000 first could block the way.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->kind != Kind::Kept) {
            continue;
        }
        const timespec times[2] = {it->accessed, it->modified};
        // The empty path is the base itself, which has no parent to go through. baseFd must be
        // opened for reading, not with O_PATH, as fchmod refuses such a descriptor.
        if (it->path.empty()) {
            struct stat st {};
            if (::fstat(baseFd, &st) == 0 && Same(st, it->device, it->inode)) {
                ::fchmod(baseFd, it->mode);
                ::futimens(baseFd, times);
            }
            continue;
        }
        std::string leaf;
        const Fd parent(OpenParentBelow(baseFd, it->path, leaf));
        const auto st = parent.get() >= 0 ? StatBelow(parent.get(), leaf) : std::nullopt;
        // A folder replaced since it was noted is left alone, as the modes and times belong to the
        // old one.
        if (!st || !S_ISDIR(st->st_mode) || !Same(*st, it->device, it->inode)) {
            continue;
        }
        ::fchmodat(parent.get(), leaf.c_str(), it->mode, AT_SYMLINK_NOFOLLOW);
        ::utimensat(parent.get(), leaf.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

void RemoveSetAside(int baseFd, const std::vector<ExtractionChange>& changes)
{
    for (const ExtractionChange& c : changes) {
        if (c.kind != Kind::SetAside) {
            continue;
        }
        std::string leaf;
        const Fd parent(OpenParentBelow(baseFd, c.path, leaf));
        const auto st = parent.get() >= 0 ? StatBelow(parent.get(), c.aside) : std::nullopt;
        // Deletes only the very file or folder noted, not another one now under the aside name. A
        // folder goes only when empty.
        if (st && Same(*st, c.device, c.inode)) {
            ::unlinkat(parent.get(), c.aside.c_str(), c.folder ? AT_REMOVEDIR : 0);
        }
    }
}

// ---- the journal folder and the recovery -----------------------------------------

void SetExtractionJournalFolder(const std::string& folder)
{
    // A relative folder is fixed to the working directory of this moment: "state" set in "/opt"
    // becomes "/opt/state" and stays so after a later chdir. An empty one stays empty, and when
    // getcwd fails the text is kept as given.
    std::string absolute = folder;
    if (!absolute.empty() && absolute.front() != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) != nullptr) {
            absolute = JoinedPath(cwd, absolute);
        }
    }
    std::lock_guard lock(gFolderMutex);
    gFolder = absolute;
}

std::string ExtractionJournalFolder()
{
    std::lock_guard lock(gFolderMutex);
    return gFolder;
}

namespace {

bool JournalName(const std::string& name)
{
    const std::string prefix = kJournalPrefix;
    const std::string suffix = kJournalSuffix;
    // The length test comes first so that prefix and suffix cannot overlap and the part between
    // them has at least one character.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const size_t dash = middle.find('-');
    auto digits = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // ".extraction-412-0.journal" leaves "412-0", digits on both sides of the first dash.
    // "412-0-1" is refused, as "0-1" is not all digits.
    return dash != std::string::npos && digits(middle.substr(0, dash)) && digits(middle.substr(dash + 1));
}

// Undoes one killed run's journal, said in `recovery`.
void RecoverJournal(int folderFd, const std::string& folder, const std::string& name, ExtractionRecovery& recovery)
{
    const std::string path = JoinedPath(folder, name);
    // A link of that name is not followed, and O_NONBLOCK keeps the open from waiting on a special
    // file.
    const Fd fd(::openat(folderFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        return;
    }
    struct stat st {};
    // Its records delete and rename files, so only a regular file owned by this account and
    // writable by no group or others is obeyed: 0600 passes, 0620 does not. The size limit bounds
    // the memory taken below.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0 ||
        st.st_size > kJournalLimit) {
        recovery.lines.push_back("The extraction journal " + path +
                                 " is not one this account wrote alone: it was left as it is.");
        return;
    }
    // A live extraction holds its journal's lock.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd.get(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // An error or an early end of the file stops the reading; only the bytes really read are
        // parsed.
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    const JournalText text = Parse(bytes);
    // Killed before its first change: nothing to undo.
    if (!text.header) {
        ::unlinkat(folderFd, name.c_str(), 0);
        return;
    }
    const std::string who = "a run killed during an extraction (process " + text.pid + ")";
    const Fd base(::open(text.base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat baseStat {};
    // Only a missing base makes the journal pointless and removes it. Any other failure to open it
    // may pass, so the case below keeps the journal.
    if (base.get() < 0 && errno == ENOENT) {
        recovery.lines.push_back("The folder " + text.base + ", which " + who +
                                 " wrote in, is gone: nothing of it is left to put back.");
        ::unlinkat(folderFd, name.c_str(), 0);
        return;
    }
    if (base.get() < 0 || ::fstat(base.get(), &baseStat) != 0 || !Same(baseStat, text.device, text.inode)) {
        recovery.lines.push_back("The folder " + text.base + " is not the one " + who +
                                 " wrote in: nothing was put back, and its journal " + path + " is kept.");
        recovery.incomplete = true;
        return;
    }
    // Done means the new files are complete, so undoing would destroy a finished extraction; only
    // its cleanup is still due.
    const bool done = std::any_of(text.changes.begin(), text.changes.end(),
                                  [](const ExtractionChange& c) { return c.kind == Kind::Done; });
    const auto finish = [&](const std::vector<ExtractionChange>& left) {
        if (left.empty()) {
            ::unlinkat(folderFd, name.c_str(), 0);
            return;
        }
        // Same header, so a later run still checks the same base and names the process first
        // killed. Until the rename succeeds the old journal stays whole, and undoing it again is
        // harmless to originals already back.
        std::string kept = Fields('H', {text.base, Number(text.device), Number(text.inode), text.pid});
        for (const ExtractionChange& c : left) {
            kept += Encode(c);
        }
        const std::string temporary = name + ".new";
        const int out =
            ::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        const bool written = out >= 0 && WriteAll(out, kept) && ::fsync(out) == 0;
        if (out >= 0) {
            ::close(out);
        }
        if (!written || ::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0) {
            ::unlinkat(folderFd, temporary.c_str(), 0);
        }
    };
    if (done) {
        // It had ended well: what it replaced goes, as it would have.
        RemoveSetAside(base.get(), text.changes);
        finish({});
        recovery.lines.push_back("Finished the extraction that " + who + " had completed in " + text.base + ".");
        return;
    }
    const UndoOutcome outcome = UndoChanges(base.get(), text.changes);
    // Comes before RestoreFolders because removing or replacing the journal changes the times of
    // the folder it lies in, which may be one of the folders to restore.
    finish(outcome.left);
    RestoreFolders(base.get(), text.changes);
    for (const std::string& below : outcome.putBack) {
        recovery.lines.push_back("Put back " + JoinedPath(text.base, below) + ", which " + who + " had set aside.");
    }
    if (outcome.removed > 0) {
        recovery.lines.push_back("Removed what " + who + " had made in " + text.base + " (" +
                                 std::to_string(outcome.removed) + " files and folders).");
    }
    for (size_t i = 0; i < outcome.left.size(); ++i) {
        recovery.lines.push_back(NotPutBackText(text.base, outcome.left[i], outcome.reasons[i]) + " The journal " +
                                 path + " keeps it for a later run.");
        recovery.incomplete = true;
    }
    if (text.damaged) {
        recovery.lines.push_back("The journal " + path + " of " + who +
                                 " is damaged: only what it noted before the damage was undone.");
    }
}

} // namespace

ExtractionRecovery RecoverKilledExtractions(const std::string& folder)
{
    ExtractionRecovery recovery;
    const Fd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0) {
        // No folder means no extraction left a journal there, which is the normal case and not
        // reported.
        if (errno != ENOENT) {
            recovery.lines.push_back("The folder " + folder + " cannot be read (" + std::strerror(errno) +
                                     "): what a killed run set aside there, if anything, was not looked for.");
            recovery.incomplete = true;
        }
        return recovery;
    }
    std::vector<std::string> names;
    {
        // fdopendir takes over the descriptor and closedir closes it, so it gets a duplicate;
        // folderFd is still needed for the journals below.
        DIR* dir = ::fdopendir(::dup(folderFd.get()));
        if (dir == nullptr) {
            return recovery;
        }
        while (const dirent* e = ::readdir(dir)) {
            // Names are gathered first and handled after the folder is closed, as recovery removes
            // and creates files in it.
            if (JournalName(e->d_name)) {
                names.emplace_back(e->d_name);
            }
        }
        ::closedir(dir);
    }
    // Gives an order independent of the file system. It compares characters, not numbers, so of
    // one process journal 10 comes before journal 2.
    std::sort(names.begin(), names.end());
    char resolved[PATH_MAX];
    const std::string shown = ::realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : folder;
    for (const std::string& name : names) {
        RecoverJournal(folderFd.get(), shown, name, recovery);
    }
    return recovery;
}

} // namespace Qrv::Tavrolix::InstallerLib
