#include "ReplacedFile.h"

#include "FileRelease.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace QrvPlatform {

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// Between the file's name (and the suffix) and the temporary's own letters.
constexpr char Marker[] = ".qrv-";
constexpr std::size_t UniqueLength = 6;
// Names tried before the making gives up (as mkstemp(3) does, fewer).
constexpr int NameTries = 100;

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsUniqueLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Six letters or digits; of the kernel's random bytes, else of the clock
// and a count (the name is made with O_EXCL either way).
std::string UniqueLetters()
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> count{0};
    unsigned char bytes[UniqueLength];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        std::uint64_t mixed = static_cast<std::uint64_t>(now.tv_nsec) ^
                              (static_cast<std::uint64_t>(::getpid()) << 32) ^
                              (count.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull);
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(mixed);
            mixed = mixed * 6364136223846793005ull + 1442695040888963407ull;
        }
    }
    std::string letters(UniqueLength, 'A');
    for (std::size_t i = 0; i < UniqueLength; ++i)
        letters[i] = Letters[bytes[i] % (sizeof Letters - 1)];
    return letters;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The exclusive lock of a temporary that its writer holds from its making
// to its rename; false when another holds it (or, `wait`, on a failure).
// A file system that takes no lock answers the writer as if it had one, and
// never lets a sweep take one.
bool Lock(int fd, bool wait)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0)
            return true;
        if (errno != EINTR)
            return wait;
    }
}

// The entry `name` of the folder `dir` (`folder` its path) removed when it is
// a temporary that nobody writes any more: a regular file of this account
// whose lock nobody holds. Looked at without opening anything but such a
// file, and removed only while this holds its lock and it still has the
// name, so a writer that has just made it (not locked yet) finds its name
// gone and makes another.
void RemoveLeftover(int dir, const std::string& folder, const char* name, bool release)
{
    struct stat seen {};
    if (::fstatat(dir, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) || seen.st_uid != ::geteuid())
        return;
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    struct stat now {};
    if (::fstat(fd, &opened) == 0 && SameFile(opened, seen) && Lock(fd, false) &&
        ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, opened)) {
        if (release)
            FileRelease::Unlink((folder + name).c_str());
        else
            ::unlinkat(dir, name, 0);
    }
    ::close(fd);
}

} // namespace

bool ReplacedFile::IsTemporaryOf(const std::string& name, const char* temporarySuffix, const std::string& entry)
{
    const std::string stem = name + (temporarySuffix != nullptr ? temporarySuffix : "") + Marker;
    if (entry.size() != stem.size() + UniqueLength || entry.compare(0, stem.size(), stem) != 0)
        return false;
    for (std::size_t i = stem.size(); i < entry.size(); ++i)
        if (!IsUniqueLetter(entry[i]))
            return false;
    return true;
}

ReplacedFile::ReplacedFile(std::string path) : ReplacedFile(std::move(path), Options()) {}

ReplacedFile::ReplacedFile(std::string path, const Options& options) : m_path(std::move(path)), m_options(options)
{
    Make();
}

void ReplacedFile::Make()
{
    const std::string folder = FolderOf(m_path);
    const std::string name = NameOf(m_path);
    const char* suffix = m_options.temporarySuffix;
    // What the file's earlier writers left: temporaries that nobody holds,
    // and the one fixed name ("<file><suffix>") that writers of before
    // took as their temporary (and each truncated for its own bytes).
    if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
        // (None for an empty suffix: that name is the file's own.)
        const std::string legacy = suffix != nullptr && *suffix != '\0' ? name + suffix : std::string();
        std::vector<std::string> left;
        while (const dirent* entry = ::readdir(dir)) {
            if ((!legacy.empty() && legacy == entry->d_name) || IsTemporaryOf(name, suffix, entry->d_name))
                left.emplace_back(entry->d_name);
        }
        for (const std::string& entry : left)
            RemoveLeftover(::dirfd(dir), folder, entry.c_str(), m_options.releaseOld);
        ::closedir(dir);
    }

    const std::string stem = m_path + (suffix != nullptr ? suffix : "") + Marker;
    // A temporary of a unique name is made private and given its mode once
    // it is ours; one with the suffix is made with the mode under the umask.
    const mode_t made = suffix != nullptr ? m_options.mode : 0600;
    int error = EEXIST;
    for (int i = 0; i < NameTries; ++i) {
        std::string temporary = stem + UniqueLetters();
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, made);
        if (fd < 0) {
            error = errno;
            if (error == EEXIST)
                continue;
            break;
        }
        // Locked, and still at its name: a sweep that met it before the lock
        // may have removed it, and the next name is tried.
        struct stat opened {};
        struct stat now {};
        if (Lock(fd, true) && ::fstat(fd, &opened) == 0 && ::lstat(temporary.c_str(), &now) == 0 &&
            SameFile(opened, now)) {
            m_fd = fd;
            m_temporary = std::move(temporary);
            if (suffix == nullptr && ::fchmod(m_fd, m_options.mode) != 0)
                m_failed = true;
            return;
        }
        ::close(fd);
        error = EEXIST;
    }
    errno = error;
}

ReplacedFile::~ReplacedFile() { Abandon(); }

bool ReplacedFile::Write(const void* data, std::size_t size)
{
    if (m_fd < 0 || m_failed)
        return false;
    if (!WriteAll(m_fd, data, size))
        m_failed = true;
    return !m_failed;
}

bool ReplacedFile::Commit()
{
    if (m_fd < 0)
        return false;
    bool ok = !m_failed && (!m_options.flush || ::fsync(m_fd) == 0);
    // The lock is held past the close (which reports what a file system
    // reports only then) up to the rename: a second descriptor keeps it.
    const int held = ok ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1;
    ok = held >= 0 && ok;
    ok = ::close(m_fd) == 0 && ok;
    m_fd = held;
    if (ok) {
        const int renamed = m_options.releaseOld ? FileRelease::Rename(m_temporary.c_str(), m_path.c_str())
                                                 : ::rename(m_temporary.c_str(), m_path.c_str());
        if (renamed == 0) {
            m_temporary.clear();
            if (m_options.flush) {
                const std::string folder = FolderOf(m_path);
                const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (dir >= 0) {
                    ::fsync(dir);
                    ::close(dir);
                }
            }
            ::close(m_fd);
            m_fd = -1;
            return true;
        }
    }
    m_failed = true;
    Abandon();
    return false;
}

void ReplacedFile::Abandon()
{
    const int error = errno;
    // Removed while its lock is held: its name is this writer's own to the end.
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    errno = error;
}

} // namespace QrvPlatform
