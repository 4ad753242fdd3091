/*
 * Wraps POSIX file, directory and path calls behind C strings and plain result codes. Searches
 * live in a fixed table: FindFirst claims a slot and delivers the first match, FindNext reads on
 * from the slot's stream, and FindClose gives the slot back, so each successful FindFirst needs
 * one FindClose. A mutex covers claiming and releasing slots. The path functions at the end work
 * on text, except that FullPath may ask for the current directory.
 */
#include "Core/System/Os/Directory.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Jvx::Os {

namespace {

// One slot of the search table. Its address is the handle callers hold, so slots must not move
// while a search is open.
struct _DirectorySearchHandle
{
    DIR* stream;
    char pattern[Directory::MaxPatternLength + 1];
    char path[Directory::MaxDirectoryLength + 1];
    int index; // position in the table while in use, -1 while free

    static _DirectorySearchHandle DirSearchHandle[Directory::SearchHandles];
    static pthread_mutex_t mInternalLock;
};

// Every entry starts free (static initialisation).
struct FreeTable
{
    FreeTable()
    {
        for (auto& entry : _DirectorySearchHandle::DirSearchHandle) {
            entry.stream = nullptr;
            entry.pattern[0] = '\0';
            entry.path[0] = '\0';
            // Zeroed static storage would leave 0 here, which counts as in use; -1 is what marks a
            // slot as free.
            entry.index = -1;
        }
    }
};

_DirectorySearchHandle _DirectorySearchHandle::DirSearchHandle[Directory::SearchHandles];
pthread_mutex_t _DirectorySearchHandle::mInternalLock = PTHREAD_MUTEX_INITIALIZER;
FreeTable const freeTable;

// Unlocks on scope exit, so the early returns in OpenSearch and FindClose cannot leave the table
// locked.
class TableLock
{
public:
    TableLock() { pthread_mutex_lock(&_DirectorySearchHandle::mInternalLock); }
    ~TableLock() { pthread_mutex_unlock(&_DirectorySearchHandle::mInternalLock); }
    TableLock(TableLock const&) = delete;
    TableLock& operator=(TableLock const&) = delete;
};

// The entry of a handle in use, or null.
_DirectorySearchHandle* Entry(void* handle)
{
    auto address = reinterpret_cast<std::uintptr_t>(handle);
    auto first = reinterpret_cast<std::uintptr_t>(&_DirectorySearchHandle::DirSearchHandle[0]);
    // The handle is checked as a number before it is dereferenced: it must lie inside the table
    // and exactly on the start of a slot. A slot that is inside but free also yields null.
    if (handle == nullptr || address < first ||
        address >= first + sizeof(_DirectorySearchHandle::DirSearchHandle) ||
        (address - first) % sizeof(_DirectorySearchHandle) != 0)
        return nullptr;
    auto* entry = static_cast<_DirectorySearchHandle*>(handle);
    return entry->index < 0 ? nullptr : entry;
}

void* OpenSearch(std::string const& directory, std::string const& pattern)
{
    // These limits are what keep the strcpy calls below within the slot's arrays, which have one
    // extra byte for the terminator.
    if (pattern.size() > static_cast<std::size_t>(Directory::MaxPatternLength) ||
        directory.size() > static_cast<std::size_t>(Directory::MaxDirectoryLength))
        return Directory::InvalidHandle();
    TableLock guard;
    for (int i = 0; i < Directory::SearchHandles; ++i) {
        auto& entry = _DirectorySearchHandle::DirSearchHandle[i];
        if (entry.index != -1)
            continue;
        // Opened before the slot is marked as used, so a directory that cannot be opened costs no
        // slot.
        DIR* stream = opendir(directory.c_str());
        if (stream == nullptr)
            return Directory::InvalidHandle();
        entry.stream = stream;
        std::strcpy(entry.pattern, pattern.c_str());
        std::strcpy(entry.path, directory.c_str());
        entry.index = i;
        return &entry;
    }
    return Directory::InvalidHandle();
}

int Attributes(struct stat const& status)
{
    mode_t mode = status.st_mode;
    int attributes = 0;
    // Judged by the owner's permission bits, not by what the calling process may do: mode 0444
    // counts as read-only, but 0200 and 0000 do not, as the owner's read bit is missing.
    if ((mode & S_IRUSR) != 0 && (mode & S_IWUSR) == 0)
        attributes |= Directory::AttributeReadOnly;
    if (S_ISFIFO(mode) || S_ISSOCK(mode))
        attributes |= Directory::AttributeSystem;
    if (S_ISDIR(mode) || S_ISBLK(mode) || S_ISSOCK(mode))
        attributes |= Directory::AttributeDirectory;
    if (S_ISREG(mode) || S_ISSOCK(mode))
        attributes |= Directory::AttributeArchive | Directory::AttributeNormal;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        attributes |= Directory::AttributeDevice;
    return attributes;
}

// A null buffer means the caller does not want this part and counts as success. The size includes
// the terminator, so a text of 4 characters needs 5.
bool CopyPart(char* buffer, int size, std::string const& text)
{
    if (buffer == nullptr)
        return true;
    if (text.size() >= static_cast<std::size_t>(size))
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Wildcards are not in this list, so a search pattern passes IsPathValid. The terminator lets
// strpbrk use the array as a string.
char const InvalidChars[] = "\"<>|\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
                            "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f";
static_assert(sizeof(InvalidChars) == 36, "35 characters and the terminator");

// Remove one trailing '/' from a path, keeping the root "/" as it is.
void DropTrailingSlash(std::string& text)
{
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
}

// Position of the first dot that begins a "." or ".." segment, or npos.
std::size_t SpecialSegment(std::string const& path)
{
    // A leading segment has no slash before it, so the searches below would miss it. Names such as
    // ".hidden" or "a..b" do not match, because a segment must be bounded by slashes or the ends
    // of the path.
    if (path == "." || path == ".." || path.rfind("./", 0) == 0 || path.rfind("../", 0) == 0)
        return 0;
    std::size_t best = std::string::npos;
    auto consider = [&](std::size_t at) {
        if (at != std::string::npos && (best == std::string::npos || at < best))
            best = at;
    };
    // Adding 1 steps from the slash to the dot: in "/a/b/../c" the find gives 4 and the result is
    // 5.
    std::size_t at = path.find("/./");
    consider(at == std::string::npos ? at : at + 1);
    at = path.find("/../");
    consider(at == std::string::npos ? at : at + 1);
    std::size_t n = path.size();
    // A segment at the very end has no slash after it and needs its own test.
    if (n >= 2 && path.compare(n - 2, 2, "/.") == 0)
        consider(n - 1);
    if (n >= 3 && path.compare(n - 3, 3, "/..") == 0)
        consider(n - 2);
    return best;
}

} // namespace

// All bits set, an address outside the search table, so Entry turns it down like any other foreign
// pointer.
void* Directory::InvalidHandle()
{
    return reinterpret_cast<void*>(~static_cast<std::uintptr_t>(0));
}

// Compares without regard to case; '?' stands for exactly one character and '*' for any run,
// including none. The whole name must match.
bool Directory::PatternCmp(const char* name, const char* pattern)
{
    if (name == nullptr || pattern == nullptr)
        return false;
    // Greedy match with one point to come back to: the latest '*' and the
    // name position it has covered so far. Linear in practice, never
    // exponential however many stars the pattern holds.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        int n = std::toupper(static_cast<unsigned char>(*name));
        int p = std::toupper(static_cast<unsigned char>(*pattern));
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern != '\0' && (*pattern == '?' || p == n)) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            // On a mismatch the last star swallows one more character and matching restarts behind
            // it. For "abcb" against "*b", the first 'b' matches, 'c' does not, and the star grows
            // until the last 'b' fits.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so whatever is left of the pattern may consist of stars alone.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

void* Directory::FindFirst(const char* path, char* name, int size, int* attributes)
{
    if (path == nullptr)
        return InvalidHandle();
    std::string text(path);
    std::size_t slash = text.rfind('/');
    std::string directory = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
    void* handle = InvalidHandle();
    if (last.empty()) {
        handle = OpenSearch(text, "*");
    } else if (last.find_first_of("*?") == std::string::npos) {
        int found = 0;
        // A name without wildcards must exist, otherwise no slot is claimed.
        if (FileAttributes(path, &found) != 0)
            return InvalidHandle();
        if ((found & AttributeDirectory) != 0)
            handle = OpenSearch(text, "*");
        else
            handle = OpenSearch(directory, last);
    } else {
        handle = OpenSearch(directory, last);
    }
    if (handle == InvalidHandle())
        return handle;
    // A search without a match is reported like a failure to open, and its slot is released here
    // because the caller gets no handle to close.
    if (FindNext(handle, name, size, attributes) != 0) {
        FindClose(handle);
        return InvalidHandle();
    }
    return handle;
}

// Returns 0 with the next match, or -1 for a bad handle, the end of the directory, a read error or
// an overlong path. The slot stays claimed after -1, so FindClose is still due.
int Directory::FindNext(void* handle, char* name, int size, int* attributes)
{
    _DirectorySearchHandle* entry = Entry(handle);
    if (entry == nullptr || entry->stream == nullptr)
        return -1;
    for (;;) {
        errno = 0;
        dirent* item = readdir(entry->stream);
        if (item == nullptr)
            return -1;
        char const* found = item->d_name;
        if (std::strcmp(found, ".") == 0 || std::strcmp(found, "..") == 0)
            continue;
        if (!PatternCmp(found, entry->pattern))
            continue;
        std::size_t pathLength = std::strlen(entry->path);
        std::size_t nameLength = std::strlen(found);
        if (pathLength + nameLength >= 2046)
            return -1;
        // The stored path may or may not end in a slash, depending on which branch of FindFirst
        // opened it.
        std::string full(entry->path);
        if (full.empty() || full.back() != '/')
            full += '/';
        full += found;
        // The link itself is looked at first: a link is marked as such, so a
        // walk never descends through it out of the tree, and an entry whose
        // status cannot be read is skipped rather than ending the search.
        struct stat own;
        if (lstat(full.c_str(), &own) != 0)
            continue;
        int bits = 0;
        if (S_ISLNK(own.st_mode)) {
            struct stat target;
            bits = AttributeReparsePoint;
            // A link whose target is gone still counts as a match, with just the link bit set.
            if (stat(full.c_str(), &target) == 0)
                bits |= Attributes(target);
        } else {
            bits = Attributes(own);
        }
        // A name too long for the buffer is cut, not refused: with size 5, "report" becomes
        // "repo".
        if (name != nullptr && size > 0) {
            std::size_t n = nameLength < static_cast<std::size_t>(size - 1) ? nameLength
                                                                             : static_cast<std::size_t>(size - 1);
            std::memcpy(name, found, n);
            name[n] = '\0';
        }
        if (attributes != nullptr)
            *attributes = bits;
        return 0;
    }
}

// The handle must not be used afterwards, since the next search may take over the same slot.
// Closing a slot that is still free returns -1.
int Directory::FindClose(void* handle)
{
    TableLock guard;
    _DirectorySearchHandle* entry = Entry(handle);
    if (entry == nullptr)
        return -1;
    entry->index = -1;
    if (entry->stream != nullptr)
        closedir(entry->stream);
    entry->stream = nullptr;
    return 0;
}

// Follows links, unlike FindNext: the bits describe the target, the link bit is never set, and a
// dangling link fails.
int Directory::FileAttributes(const char* path, int* attributes)
{
    struct stat status;
    if (path == nullptr || stat(path, &status) != 0)
        return -1;
    if (attributes != nullptr)
        *attributes = Attributes(status);
    return 0;
}

int Directory::GetFileTime(const char* path, long long* creation, long long* lastAccess,
                           long long* lastWrite)
{
    struct stat status;
    if (path == nullptr)
        return -1;
    int rc = stat(path, &status);
    if (rc != 0)
        return rc;
    // st_ctime is the time of the last status change on Linux, such as a new mode or owner.
    if (creation != nullptr)
        *creation = static_cast<long long>(status.st_ctime);
    if (lastAccess != nullptr)
        *lastAccess = static_cast<long long>(status.st_atime);
    if (lastWrite != nullptr)
        *lastWrite = static_cast<long long>(status.st_mtime);
    return 0;
}

int Directory::GetFileSize(const char* path, long long* size)
{
    struct stat status;
    if (path == nullptr || stat(path, &status) != 0)
        return -1;
    if (size != nullptr)
        *size = static_cast<long long>(status.st_size);
    return 0;
}

// Null also when the path and its terminator do not fit in the buffer.
char* Directory::GetCwd(char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return nullptr;
    return getcwd(buffer, static_cast<size_t>(size));
}

int Directory::ChDir(const char* path)
{
    return path == nullptr ? -1 : chdir(path);
}

// The process umask takes its bits away from 0777.
int Directory::MakeDir(const char* path)
{
    return path == nullptr ? -1 : mkdir(path, 0777);
}

// Fails on a directory that is not empty, so a caller deleting a tree has to clear it first.
int Directory::RemoveDir(const char* path)
{
    return path == nullptr ? -1 : rmdir(path);
}

int Directory::RemoveFile(const char* path)
{
    return path == nullptr ? -1 : unlink(path);
}

int Directory::Rename(const char* from, const char* to)
{
    if (from == nullptr || to == nullptr)
        return -1;
    // Refused by the system itself when `to` exists, so no other process can
    // slip a file in between a test and the rename.
    int rc = renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    // EINVAL and ENOSYS mean that the file system or kernel does not support the flag, and just
    // these lead to the fallback. Any other error, such as an existing target, is final.
    if (rc == 0 || (errno != EINVAL && errno != ENOSYS))
        return rc == 0 ? 0 : -1;
    struct stat status;
    // lstat makes a dangling link at the target count as existing too.
    if (lstat(to, &status) == 0)
        return -1;
    return rename(from, to);
}

// Returns -1 if the source cannot be opened, -2 if the target is null or its temporary file cannot
// be created or renamed, and -3 if reading, writing or flushing fails. An existing target is
// replaced.
int Directory::Copy(const char* from, const char* to)
{
    if (from == nullptr)
        return -1;
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    if (to == nullptr) {
        close(in);
        return -2;
    }
    // The bytes go to a temporary file beside `to`, which replaces it only
    // once everything is written: a failed copy never leaves `to` half-made.
    std::string temporary = std::string(to) + ".XXXXXX";
    int out = mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        close(in);
        return -2;
    }
    struct stat status;
    // mkostemp creates the file for its owner alone, so the source's permissions are copied over.
    // The mask leaves out the set-user, set-group and sticky bits.
    if (fstat(in, &status) == 0)
        fchmod(out, status.st_mode & 0777);
    int result = 0;
    char block[1024];
    for (;;) {
        ssize_t got = read(in, block, sizeof block);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            result = -3;
            break;
        }
        ssize_t done = 0;
        // write may accept less than it was given: if 600 of 1024 bytes go out, the next round
        // sends the remaining 424.
        while (done < got) {
            ssize_t put = write(out, block + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                result = -3;
                break;
            }
            done += put;
        }
        if (result != 0)
            break;
    }
    close(in);
    // Flushed before the rename, so that the target's name is not switched to data that has yet to
    // reach the disk.
    if (result == 0 && fsync(out) != 0)
        result = -3;
    // The descriptor is closed whatever happened before, and a late write error reported by close
    // also stops the rename.
    if (close(out) != 0 && result == 0)
        result = -3;
    if (result == 0 && rename(temporary.c_str(), to) != 0)
        result = -2;
    if (result != 0)
        unlink(temporary.c_str());
    return result;
}

char* Directory::GetExecutablePath(char* buffer, int size)
{
    if (buffer == nullptr || size <= 1)
        return nullptr;
    ssize_t n = readlink("/proc/self/exe", buffer, static_cast<size_t>(size - 1));
    // readlink cuts a long path silently and adds no terminator. A result that fills the whole
    // space offered is therefore taken as cut: with size 16, at most 14 characters are accepted.
    if (n < 0 || n >= size - 1)
        return nullptr;
    buffer[n] = '\0';
    return buffer;
}

char Directory::DirectorySeparatorChar()
{
    return '/';
}

char Directory::AltDirectorySeparatorChar()
{
    return '/';
}

char Directory::VolumeSeparator()
{
    return '/';
}

char Directory::PathSeparator()
{
    return ':';
}

const char* Directory::InvalidPathChars()
{
    return InvalidChars;
}

// An empty path passes, as the test looks for forbidden characters and nothing else.
bool Directory::IsPathValid(const char* path)
{
    if (path == nullptr)
        return false;
    return std::strpbrk(path, InvalidChars) == nullptr;
}

// The buffer is input as well as output: text already in it is the base that the path is appended
// to. With an empty buffer a relative path starts from the current directory. The result is built
// in a separate string, so the buffer keeps its content when null is returned. No links are
// resolved.
char* Directory::FullPath(char* result, const char* path, int size)
{
    if (result == nullptr || size <= 0)
        return nullptr;
    if (path == nullptr)
        return result;
    std::string text(result, strnlen(result, static_cast<size_t>(size)));
    if (text.empty() && path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr)
            return nullptr;
        text = cwd;
        if (text.empty() || text.back() != '/')
            text += '/';
    }
    std::string rest(path);
    for (;;) {
        // Each round moves the text before the next dot segment into the result, then resolves
        // that segment. "/a/../b" first gives "/a/" and "../b", then "/" and "b", and finally
        // "/b".
        std::size_t dot = SpecialSegment(rest);
        if (dot == 0) {
            if (rest.rfind("..", 0) == 0) {
                // Up one level; the root is its own parent.
                if (text != "/") {
                    DropTrailingSlash(text);
                    std::size_t slash = text.rfind('/');
                    if (slash == std::string::npos)
                        break;
                    text.erase(slash + 1);
                }
                rest.erase(0, rest.size() > 2 && rest[2] == '/' ? 3 : 2);
                continue;
            }
            if (rest == ".") {
                DropTrailingSlash(text);
                break;
            }
            rest.erase(0, 2); // "./"
            continue;
        }
        if (dot != std::string::npos) {
            text.append(rest, 0, dot);
            rest.erase(0, dot);
            // The limit applies to the text built so far, so a path that a later ".." would
            // shorten can still be refused.
            if (text.size() >= static_cast<std::size_t>(size))
                return nullptr;
            continue;
        }
        if (rest.empty()) {
            DropTrailingSlash(text);
        } else {
            DropTrailingSlash(rest);
            text += rest;
        }
        break;
    }
    if (text.size() + 1 > static_cast<std::size_t>(size))
        return nullptr;
    std::memcpy(result, text.c_str(), text.size() + 1);
    return result;
}

// Cuts "/media/usb/dir/a.tar.gz" into "/media/usb", "/dir/", "a.tar" and ".gz". Any other absolute
// path has "/" as its drive, and a relative path has an empty one. Joining the four parts gives
// the path back.
int Directory::SplitPath(const char* path, char* drive, int driveSize, char* directory,
                         int directorySize, char* name, int nameSize, char* extension,
                         int extensionSize)
{
    if (path == nullptr)
        return 22;
    struct Part
    {
        char* buffer;
        int size;
    } parts[4] = {{drive, driveSize}, {directory, directorySize}, {name, nameSize},
                  {extension, extensionSize}};
    for (auto const& part : parts) {
        // Buffer and size must agree: a null buffer goes with a size of zero or less, a real one
        // with a positive size.
        if ((part.buffer == nullptr && part.size > 0) || (part.buffer != nullptr && part.size <= 0))
            return 22;
    }
    std::string text(path);
    std::string driveText;
    if (StartsWith(path, "/media/")) {
        std::size_t next = text.find('/', 7);
        if (text.size() == 7)
            driveText = "/";
        else
            driveText = next == std::string::npos ? text : text.substr(0, next);
    } else if (path[0] == '/') {
        driveText = "/";
    }
    std::string after = text.substr(driveText.size());
    std::size_t slash = after.rfind('/');
    std::string directoryText = slash == std::string::npos ? std::string() : after.substr(0, slash + 1);
    std::string component = after.substr(directoryText.size());
    // The last dot decides, so ".profile" has an empty name and is all extension.
    std::size_t dot = component.rfind('.');
    std::string nameText = dot == std::string::npos ? component : component.substr(0, dot);
    std::string extensionText = dot == std::string::npos ? std::string() : component.substr(dot);
    std::string const* texts[4] = {&driveText, &directoryText, &nameText, &extensionText};
    bool fits = true;
    for (int i = 0; i < 4; ++i)
        fits = CopyPart(parts[i].buffer, parts[i].size, *texts[i]) && fits;
    if (!fits) {
        // All buffers are zeroed if one part does not fit, so the caller never sees a partial
        // split.
        for (auto const& part : parts)
            if (part.buffer != nullptr)
                std::memset(part.buffer, 0, static_cast<size_t>(part.size));
        return 34;
    }
    return 0;
}

// The caller owns the returned array and must release it with delete[]. An unlisted number gives
// an empty string, not null.
char* Directory::GetKnowFolderPath(int folder)
{
    char const* home = std::getenv("HOME");
    // Without HOME the base is empty, and the home-based paths then start at the root, as in
    // "/Desktop".
    std::string base = home != nullptr ? home : "";
    std::string path;
    switch (folder) {
    case 0:
    case 16: path = base + "/Desktop"; break;
    case 5:
    case 40: path = base; break;
    case 13: path = base + "/Music"; break;
    case 14: path = base + "/Videos"; break;
    case 20: path = base + "/.fonts"; break;
    case 21: path = base + "/Templates"; break;
    case 26: path = base + "/.config"; break;
    case 28: path = base + "/.local/share"; break;
    case 35: path = "/usr/share"; break;
    case 39: path = base + "/Pictures"; break;
    case 45: path = "/usr/share/templates"; break;
    default: break;
    }
    char* result = new char[2048];
    // Longer paths are cut to 2047 characters to leave room for the terminator.
    std::size_t n = path.size() < 2047 ? path.size() : 2047;
    std::memcpy(result, path.data(), n);
    result[n] = '\0';
    return result;
}

} // namespace Jvx::Os
