#include "HostRoot.h"

#include <Core/System/Os/IpcName.h>
#include <Core/System/Os/RootedPath.h>

#include <dirent.h>
#include <fcntl.h>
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
#include <vector>

namespace {

constexpr char LockFileName[] = "appcore.lock";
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

// Deeper than this, a folder is named rather than walked: each level holds
// one descriptor while its content goes.
constexpr int MaxFolderDepth = 128;
constexpr char MountPointKept[] = "a mount point (another file system), kept with its content";

std::string Why(const char* what, int error) { return std::string(what) + " (" + std::strerror(error) + ")"; }

// The mount an open file or folder is on; false when the kernel cannot say.
bool MountOf(int fd, std::uint64_t& mount)
{
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_MNT_ID, &st) != 0 ||
        (st.stx_mask & STATX_MNT_ID) == 0) {
        return false;
    }
    mount = st.stx_mnt_id;
    return true;
}

// Why an entry found on the way down is not on the removal's mount, "" when
// it is. Fails closed: an entry whose mount the kernel does not give is kept.
std::string OtherMount(const struct statx& st, std::uint64_t mount)
{
    if ((st.stx_mask & STATX_MNT_ID) == 0) {
        return "kept: its mount cannot be told";
    }
    const bool mountRoot =
        (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return st.stx_mnt_id != mount || mountRoot ? MountPointKept : "";
}

bool RemoveEntryAt(int parent, const char* name, const std::string& path, std::uint64_t mount, int depth,
                   std::vector<std::string>& left);

// Removes what the folder open as `fd` (at `path`) holds but the entry
// named `keep` (none when null), and closes it. A folder that is itself on
// another mount than `mount` is not entered. True when nothing else is left.
bool EmptyFolder(int fd, const std::string& path, std::uint64_t mount, int depth, std::vector<std::string>& left,
                 const char* keep = nullptr)
{
    // What was opened, not what its name gave a moment before: a mount put
    // there since is still not entered.
    struct statx opened {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_MNT_ID, &opened) != 0) {
        left.push_back(path + ": " + Why("cannot be examined", errno));
        ::close(fd);
        return false;
    }
    if (const std::string other = OtherMount(opened, mount); !other.empty()) {
        left.push_back(path + ": " + other);
        ::close(fd);
        return false;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        left.push_back(path + ": " + Why("cannot be read", errno));
        ::close(fd);
        return false;
    }
    bool empty = true;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 &&
            (keep == nullptr || std::strcmp(entry->d_name, keep) != 0) &&
            !RemoveEntryAt(::dirfd(dir), entry->d_name, path + "/" + entry->d_name, mount, depth + 1, left)) {
            empty = false;
        }
        errno = 0;
    }
    if (errno != 0) {
        left.push_back(path + ": " + Why("cannot be read", errno));
        empty = false;
    }
    ::closedir(dir);
    return empty;
}

// Removes the folder `name` of the folder open as `parent` once `EmptyFolder`
// emptied it. True when it is gone.
bool RemoveEmptiedFolder(int parent, const char* name, const std::string& path, std::vector<std::string>& left)
{
    if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
        left.push_back(path + ": " + Why("cannot be removed", errno));
        return false;
    }
    return true;
}

// Removes the entry `name` of the folder open as `parent` (at `path`), a
// folder with what it holds, each step through the folder opened by the one
// before: no link is followed, and nothing on another mount than `mount` is
// entered or removed. What stays is named in `left` ("<path>: <why>"), once:
// a folder kept because something in it was is not named again. True when
// the entry is gone.
bool RemoveEntryAt(int parent, const char* name, const std::string& path, std::uint64_t mount, int depth,
                   std::vector<std::string>& left)
{
    struct statx st {};
    if (::statx(parent, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MNT_ID, &st) != 0) {
        if (errno == ENOENT) {
            return true;
        }
        left.push_back(path + ": " + Why("cannot be examined", errno));
        return false;
    }
    if (const std::string other = OtherMount(st, mount); !other.empty()) {
        left.push_back(path + ": " + other);
        return false;
    }
    if (!S_ISDIR(st.stx_mode)) {
        if (::unlinkat(parent, name, 0) != 0 && errno != ENOENT) {
            left.push_back(path + ": " + Why("cannot be removed", errno));
            return false;
        }
        return true;
    }
    if (depth >= MaxFolderDepth) {
        left.push_back(path + ": kept: more than " + std::to_string(MaxFolderDepth) + " folders deep");
        return false;
    }
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return true;
        }
        left.push_back(path + ": " + Why("cannot be opened", errno));
        return false;
    }
    return EmptyFolder(fd, path, mount, depth, left) && RemoveEmptiedFolder(parent, name, path, left);
}

// Removes the folder `name` of the folder open as `parent` (at `path`), open
// itself as `root` (taken over), with everything in it on the parent's file
// system: a folder that is itself a mount point is kept whole, so is one
// under a kernel that cannot tell a mount point. Its lock file goes last,
// once nothing else is left: a root that could not be emptied keeps its lock
// and its mark, so the next start tries it again. True when it is gone; what
// stays is named in `left`.
bool RemoveTreeAt(int parent, const char* name, int root, const std::string& path, std::vector<std::string>& left)
{
    std::uint64_t mount = 0;
    if (!MountOf(parent, mount)) {
        left.push_back(path + ": kept: this system cannot tell a mount point inside it");
        ::close(root);
        return false;
    }
    const int rootAgain = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    if (rootAgain < 0) {
        left.push_back(path + ": " + Why("kept: cannot be opened again", errno));
        ::close(root);
        return false;
    }
    bool emptied = EmptyFolder(root, path, mount, 0, left, LockFileName);
    if (emptied && ::unlinkat(rootAgain, LockFileName, 0) != 0 && errno != ENOENT) {
        left.push_back(path + "/" + LockFileName + ": " + Why("cannot be removed", errno));
        emptied = false;
    }
    ::close(rootAgain);
    return emptied && RemoveEmptiedFolder(parent, name, path, left);
}

// The same for a folder given by its path, never a link.
bool RemoveTree(const std::string& path, std::vector<std::string>& left)
{
    const std::size_t slash = path.rfind('/');
    if (path.empty() || path == "/" || slash == std::string::npos || slash + 1 == path.size()) {
        return false;
    }
    const std::string above = slash == 0 ? std::string("/") : path.substr(0, slash);
    const char* name = path.c_str() + slash + 1;
    const int parent = ::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        left.push_back(path + ": " + Why("kept: the folder above cannot be opened", errno));
        return false;
    }
    bool removed = false;
    const int root = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root >= 0) {
        removed = RemoveTreeAt(parent, name, root, path, left);
    } else if (errno != ENOENT) {
        left.push_back(path + ": " + Why("cannot be opened", errno));
    }
    ::close(parent);
    return removed;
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
        (root->m_path.empty() ? std::string(ServerLockFolder) : root->m_path) + "/" + LockFileName;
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
    std::vector<std::string> left;
    std::vector<std::string> removed;
    RemoveAbandonedPrivateRoots(root->m_private ? root->m_path : std::string(), left, &removed);
    for (const std::string& path : removed) {
        root->m_abandonedLines.push_back("appcore: removed the private root " + path + " a killed run left");
    }
    for (const std::string& line : left) {
        root->m_abandonedLines.push_back("appcore: an abandoned private root's removal left " + line);
    }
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
    for (const std::string& line : Release()) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

std::vector<std::string> HostRoot::Release()
{
    std::vector<std::string> lines;
    if (m_released) {
        return lines;
    }
    m_released = true;
    // Only the holder of the lock removes inter-process objects, and before
    // it gives the lock back, so a run that takes the root next loses nothing.
    if (m_ownPrefix && m_lockFd >= 0) {
        RemoveIpcObjects();
    }
    // A private root is this run's own folder (never one another run holds).
    if (m_private) {
        std::vector<std::string> left;
        RemoveTree(m_path, left);
        for (const std::string& line : left) {
            lines.push_back("appcore: the private root's removal left " + line);
        }
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    return lines;
}

std::string HostRoot::LogFolder() const { return Jvx::Os::RootedPath("/mnt/APPS/data/log/"); }

std::string HostRoot::StateFolder() const { return Jvx::Os::RootedPath("/mnt/APPS/data/qrv/"); }

int HostRoot::RemoveAbandonedPrivateRoots(const std::string& own, std::vector<std::string>& left,
                                          std::vector<std::string>* removed)
{
    const std::string folder = TemporaryFolder();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    int count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsPrivateRootName(entry->d_name)) {
            continue;
        }
        // A folder of this account, never one a link points to: what is
        // looked at below is the folder opened here.
        const int root = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (root < 0) {
            continue;
        }
        struct stat st {};
        const std::string path = Absolute(folder + "/" + entry->d_name);
        if (::fstat(root, &st) != 0 || st.st_uid != ::getuid() || path == own) {
            ::close(root);
            continue;
        }
        // Held by a live run (or being made by one, its mark not yet
        // written): left alone. Taken here, it stays held while the root goes,
        // so a second start sweeping at the same time skips it.
        const int fd = ::openat(root, LockFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        bool abandoned = false;
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            char text[64] = {};
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            const char* mark = n > 0 ? std::strchr(text, '\n') : nullptr;
            abandoned = mark != nullptr && std::strcmp(mark + 1, PrivateMark) == 0;
        }
        if (abandoned) {
            Jvx::Os::RemoveIpcObjects(PrefixForRoot(path));
            // The folder looked at is the one emptied.
            if (RemoveTreeAt(::dirfd(dir), entry->d_name, root, path, left)) {
                ++count;
                if (removed != nullptr) {
                    removed->push_back(path);
                }
            }
        } else {
            ::close(root);
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    ::closedir(dir);
    return count;
}

int HostRoot::RemoveIpcObjects() const { return Jvx::Os::RemoveIpcObjects(m_prefix); }
