#include "HostRoot.h"

#include <Core/System/Os/IpcName.h>
#include <Core/System/Os/RootedPath.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char LockFileName[] = "/appcore.lock";
// Private roots: "qrv-sim-" and mkdtemp's six characters, under TMPDIR.
constexpr char PrivateRootStem[] = "qrv-sim-";
constexpr std::size_t PrivateRootSuffix = 6;
// The second line of a private root's lock file: what tells the folder from
// one a caller chose (QRV_ROOT) and named alike, which is never removed.
constexpr char PrivateMark[] = "private\n";
constexpr char ServerLockFolder[] = "/mnt/APPS/data";
// Every folder the host makes: others may read the run's logs and state.
constexpr mode_t FolderMode = 0755;
// The folders the runtime writes into, under the root.
const char* const RootedFolders[] = {"/mnt/APPS/data/log", "/mnt/APPS/data/qrv", "/mnt/APPS/data/setup",
                                     "/mnt/APPS/data/osd", "/tmp"};

int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return ::remove(path) == 0 ? 0 : 0; }

void RemoveTree(const std::string& path)
{
    if (!path.empty() && path != "/") {
        ::nftw(path.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

std::string Absolute(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return path;
}

std::string TemporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

bool IsPrivateRootName(const char* name)
{
    const std::size_t stem = sizeof PrivateRootStem - 1;
    if (std::strncmp(name, PrivateRootStem, stem) != 0 || std::strlen(name) != stem + PrivateRootSuffix) {
        return false;
    }
    for (const char* c = name + stem; *c != '\0'; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c))) {
            return false;
        }
    }
    return true;
}

// The pid written in a held lock file, 0 when unreadable.
long LockHolder(int fd)
{
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

} // namespace

bool HostRoot::MakeFolders(const std::string& path)
{
    std::string partial;
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            partial = path.substr(0, i);
            if (::mkdir(partial.c_str(), FolderMode) == 0) {
                // The process umask (003) would take the others' search right.
                ::chmod(partial.c_str(), FolderMode);
            } else if (errno != EEXIST) {
                return false;
            }
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

std::string HostRoot::PrefixForRoot(const std::string& root)
{
    // FNV-1a of the root's path: short, fixed per root, a valid object name.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : root) {
        hash = (hash ^ c) * 16777619u;
    }
    char text[24];
    std::snprintf(text, sizeof text, "qrvsim%08x_", hash);
    return text;
}

std::unique_ptr<HostRoot> HostRoot::Take(bool simulate, Failure& failure)
{
    std::unique_ptr<HostRoot> root(new HostRoot());
    const char* given = std::getenv(Jvx::Os::RootVariable);
    if (given != nullptr && *given != '\0') {
        if (!MakeFolders(given)) {
            failure = {1, std::string("appcore: cannot make the root folder ") + given + ": " + std::strerror(errno)};
            return nullptr;
        }
        root->m_path = Absolute(given);
        ::setenv(Jvx::Os::RootVariable, root->m_path.c_str(), 1);
    } else if (simulate) {
        std::string pattern = TemporaryFolder() + "/" + PrivateRootStem + std::string(PrivateRootSuffix, 'X');
        if (::mkdtemp(pattern.data()) == nullptr) {
            failure = {1, "appcore: cannot make a private root under " + pattern.substr(0, pattern.rfind('/')) + ": " +
                              std::strerror(errno)};
            return nullptr;
        }
        root->m_path = Absolute(pattern);
        root->m_private = true;
        ::setenv(Jvx::Os::RootVariable, root->m_path.c_str(), 1);
    }
    if (simulate) {
        // The simulated boards answer on loopback, never on the board network.
        ::setenv("QRV_BOARD_NET", "127.0.0", 0);
        const char* prefix = std::getenv(Jvx::Os::IpcPrefixVariable);
        if (prefix == nullptr || *prefix == '\0') {
            root->m_prefix = PrefixForRoot(root->m_path);
            root->m_ownPrefix = true;
            ::setenv(Jvx::Os::IpcPrefixVariable, root->m_prefix.c_str(), 1);
        } else {
            root->m_prefix = prefix;
        }
    }

    // One run per root: the lock is the kernel's, so a killed run leaves none.
    // In the root; on the server itself (no root) beside the saved state.
    const std::string lockPath =
        root->m_path.empty() ? std::string(ServerLockFolder) + LockFileName : root->m_path + LockFileName;
    if (root->m_path.empty() && !MakeFolders(ServerLockFolder)) {
        failure = {1, std::string("appcore: cannot make the folder ") + ServerLockFolder + ": " + std::strerror(errno)};
        return nullptr;
    }
    root->m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (root->m_lockFd < 0) {
        failure = {1, "appcore: cannot open the lock file " + lockPath + ": " + std::strerror(errno)};
        return nullptr;
    }
    // A private root is this run's own: the only other holder there can be
    // is another start looking for abandoned roots, for a moment.
    if (::flock(root->m_lockFd, root->m_private ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        const long holder = LockHolder(root->m_lockFd);
        failure = {1, "appcore: the root " + (root->m_path.empty() ? std::string("/") : root->m_path) +
                          " is in use by another run" + (holder > 0 ? " (pid " + std::to_string(holder) + ")" : "") +
                          "; quit it or choose another QRV_ROOT"};
        ::close(root->m_lockFd);
        root->m_lockFd = -1;
        // Nothing under the root or the prefix is this run's: the holder's
        // shared memories, semaphores and files stay as they are.
        root->m_private = false;
        root->m_ownPrefix = false;
        return nullptr;
    }
    const std::string pid = std::to_string(::getpid()) + "\n" + (root->m_private ? PrivateMark : "");
    if (::ftruncate(root->m_lockFd, 0) == 0) {
        const ssize_t n = ::pwrite(root->m_lockFd, pid.data(), pid.size(), 0);
        (void)n;
    }
    // Holding the lock: a held configuration lock or a stale shared memory of
    // a killed run on this root would stop or confuse this one.
    if (root->m_ownPrefix) {
        root->RemoveIpcObjects();
    }
    // And what killed private runs left, each root of them no run holds.
    RemoveAbandonedPrivateRoots(root->m_private ? root->m_path : std::string());
    for (const char* folder : RootedFolders) {
        const std::string path = Jvx::Os::RootedPath(folder);
        if (!MakeFolders(path)) {
            failure = {1, "appcore: cannot make the folder " + path + ": " + std::strerror(errno)};
            return nullptr;
        }
    }
    return root;
}

HostRoot::~HostRoot()
{
    // Only the holder of the lock removes inter-process objects, and before
    // it gives the lock back, so a run that takes the root next loses nothing.
    if (m_ownPrefix && m_lockFd >= 0) {
        RemoveIpcObjects();
    }
    // A private root is this run's own folder (never one another run holds).
    if (m_private) {
        RemoveTree(m_path);
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
    }
}

std::string HostRoot::LogFolder() const { return Jvx::Os::RootedPath("/mnt/APPS/data/log/"); }

std::string HostRoot::StateFolder() const { return Jvx::Os::RootedPath("/mnt/APPS/data/qrv/"); }

int HostRoot::RemoveAbandonedPrivateRoots(const std::string& own)
{
    const std::string folder = TemporaryFolder();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsPrivateRootName(entry->d_name)) {
            continue;
        }
        // A folder of this account, never one a link points to.
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::getuid()) {
            continue;
        }
        const std::string path = Absolute(folder + "/" + entry->d_name);
        if (path == own) {
            continue;
        }
        // Held by a live run (or being made by one, its mark not yet
        // written): left alone. Taken here, it stays held while the root goes,
        // so a second start sweeping at the same time skips it.
        const int fd = ::open((path + LockFileName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            char text[64] = {};
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            const char* mark = n > 0 ? std::strchr(text, '\n') : nullptr;
            if (mark != nullptr && std::strcmp(mark + 1, PrivateMark) == 0) {
                Jvx::Os::RemoveIpcObjects(PrefixForRoot(path));
                RemoveTree(path);
                ++removed;
            }
        }
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

int HostRoot::RemoveIpcObjects() const { return Jvx::Os::RemoveIpcObjects(m_prefix); }
