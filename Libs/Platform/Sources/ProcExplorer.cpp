/*
 * Reads and writes small files with plain POSIX calls, and finds processes, hwmon folders and PCI
 * devices by probing numbered paths one after another. The file helpers keep no state and use the
 * caller's path as given; the lookups pass their fixed paths through RootedPath first. Most short
 * reads go through ReadSmall, which leaves the buffer unterminated, so the text parsers on top of
 * it keep a spare byte for the zero. The process searches share one value, the pid limit read at
 * construction.
 */
#include "ProcExplorer.h"

#include <QRV/Generic/StringHelpers.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

using QRV::Generic::RootedPath;

namespace QrvHwLGPL {

namespace {
// Repeats a read that a signal interrupted before any byte arrived; any other error reaches the
// caller with errno intact.
ssize_t ReadRetry(int fd, void* buffer, std::size_t size)
{
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Reads up to size bytes of a file; -1 when it cannot be opened or read.
int ReadSmall(const std::string& path, char* buffer, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // One read only: the result may be shorter than the file, and 0 means an empty file rather
    // than a failure.
    const ssize_t n = ReadRetry(fd, buffer, size);
    ::close(fd);
    return static_cast<int>(n);
}
} // namespace

CFileUtils::~CFileUtils() = default;

int CFileUtils::SetFileStr(const char* path, const void* data, unsigned int length, bool create)
{
    if (path == nullptr)
        return -1;
    const int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
    if (fd < 0)
        return -1;
    const ssize_t n = ::write(fd, data, length);
    if (n >= 0)
        ::fsync(fd);
    ::close(fd);
    return n < 0 ? -1 : static_cast<int>(n);
}

int CFileUtils::SetFileVal(const char* path, int value, bool create)
{
    // The longest int, -2147483648, takes 11 characters and the terminator, so 16 bytes always
    // hold the text.
    char text[16];
    const int len = std::snprintf(text, sizeof text, "%d", value);
    return SetFileStr(path, text, static_cast<unsigned int>(len), create);
}

// Returns 0 once all bytes are written, not their count. With O_NONBLOCK the open fails when no
// process has the FIFO open for reading, and a full pipe ends the loop with -1 instead of
// blocking; bytes written before that stay in the pipe.
int CFileUtils::WriteToFifo(const char* path, const void* data, unsigned int length)
{
    if (path == nullptr)
        return -1;
    const int fd = ::open(path, O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const auto* p = static_cast<const std::uint8_t*>(data);
    unsigned int done = 0;
    int result = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, p + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            result = -1;
            break;
        }
        done += static_cast<unsigned int>(n);
    }
    if (result == 0)
        ::fsync(fd);
    ::close(fd);
    return result;
}

int CFileUtils::GetFileVal(const char* path, void* buffer, unsigned int size)
{
    if (path == nullptr || buffer == nullptr)
        return -1;
    return ReadSmall(path, static_cast<char*>(buffer), size);
}

// Returns the number of bytes read, or -1; the number itself goes to `out`, which is left alone on
// failure. Text without leading digits, an empty file included, gives 0.
int CFileUtils::GetFileVal_Int(const char* path, int* out)
{
    if (path == nullptr)
        return -1;
    char text[65] = {};
    const int n = ReadSmall(path, text, 64);
    if (n >= 0 && out != nullptr) {
        text[63] = '\0';
        *out = static_cast<int>(std::strtol(text, nullptr, 10));
    }
    return n;
}

int CFileUtils::MkDirRecursive(const char* path, mode_t mode)
{
    if (path == nullptr)
        return -1;
    // A folder that already exists counts as success, which the final mkdir alone would report as
    // an error.
    if (DIR* d = ::opendir(path)) {
        ::closedir(d);
        return 0;
    }
    char work[4096];
    const std::size_t len = std::strlen(path);
    if (len >= sizeof work)
        return -1;
    std::memcpy(work, path, len + 1);
    // Without this, the loop would create the last folder of "/a/b/" itself, and the final mkdir
    // would then fail because it exists.
    if (len > 1 && work[len - 1] == '/')
        work[len - 1] = '\0';
    // Cuts the path at each slash in turn: for "/a/b/c" it makes "/a", then "/a/b", and leaves
    // "/a/b/c" to the last call. Starting at the second character skips the root slash. Results
    // are ignored because parents often exist already; a parent that could not be made shows up as
    // the failure of the last mkdir.
    for (char* p = work + 1; *p; ++p) {
        if (*p == '/') {
            *p = '\0';
            ::mkdir(work, mode);
            *p = '/';
        }
    }
    return ::mkdir(path, mode);
}

int CFileUtils::Remove(const char* path) { return path ? std::remove(path) : -1; }
int CFileUtils::SetFileMode(const char* path, mode_t mode) { return path ? ::chmod(path, mode) : -1; }

// True means the path could be opened for reading, so an existing file the caller may not read
// gives false.
bool CFileUtils::FileExist(const char* path)
{
    if (path == nullptr)
        return false;
    FILE* f = std::fopen(path, "re");
    if (f == nullptr)
        return false;
    std::fclose(f);
    return true;
}

int CFileUtils::Copy(const char* source, const char* destination)
{
    if (source == nullptr || destination == nullptr)
        return -1;
    const int src = ::open(source, O_RDONLY | O_CLOEXEC);
    if (src < 0)
        throw std::system_error(errno, std::system_category(), std::string("open file [") + source + "] failed");
    const int dst = ::open(destination, O_WRONLY | O_CREAT | O_TRUNC | O_SYNC | O_CLOEXEC, 0666);
    if (dst < 0) {
        // Saved before close, which may overwrite errno.
        const int e = errno;
        ::close(src);
        throw std::system_error(e, std::system_category(), std::string("open file [") + destination + "] failed");
    }
    // Always throws, so the copy loop never goes on with a negative count. The destination keeps
    // whatever was written up to then.
    auto fail = [&](const char* what) {
        const int e = errno;
        ::close(src);
        ::close(dst);
        throw std::system_error(e, std::system_category(), what);
    };
    char buffer[4096];
    // Until read reports the end: a short read is not the end of the file.
    for (;;) {
        const ssize_t n = ReadRetry(src, buffer, sizeof buffer);
        if (n < 0)
            fail("read src file failed");
        if (n == 0)
            break;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(dst, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                fail("write dst file failed");
            done += w;
        }
    }
    ::close(src);
    // Some file systems report a failed write only at close, so the copy counts as done only after
    // this succeeds.
    if (::close(dst) != 0)
        throw std::system_error(errno, std::system_category(), "write dst file failed");
    return 0;
}

// ---------------------------------------------------------------- CProcExplorer

CProcExplorer::CProcExplorer() : m_pidMax(32768)
{
    // The default of 32768 stays when the file is missing or holds no positive number.
    if (FILE* f = std::fopen(RootedPath("/proc/sys/kernel/pid_max").c_str(), "re")) {
        int v;
        if (std::fscanf(f, "%d", &v) == 1 && v > 0)
            m_pidMax = v;
        std::fclose(f);
    }
}

CProcExplorer::~CProcExplorer() = default;

int CProcExplorer::GetStatInfoFromPid(unsigned int pid, _STRUCT_STAT_INFO* info)
{
    if (info == nullptr)
        return -1;
    const std::string text = QRV::Generic::ReadTextFile(RootedPath("/proc/" + std::to_string(pid) + "/stat"));
    if (text.empty())
        return -1;
    _STRUCT_STAT_INFO& s = *info;
    const int n = std::sscanf(
        text.c_str(),
        "%d %255s %c %d %d %d %d %d %lu %lu %lu %lu %lu %lu %lu %ld %ld %ld %ld %ld %ld %lu %lu %ld %lu %lu %lu "
        "%lu %lu %lu %lu %lu %lu %lu %lu %lu %lu %d %d %lu %lu %llu",
        &s.pid, s.comm, &s.state, &s.ppid, &s.pgrp, &s.session, &s.tty_nr, &s.tpgid, &s.flags, &s.minflt,
        &s.cminflt, &s.majflt, &s.cmajflt, &s.utime, &s.stime, &s.cutime, &s.cstime, &s.priority, &s.nice,
        &s.num_threads, &s.itrealvalue, &s.starttime, &s.vsize, &s.rss, &s.rsslim, &s.startcode, &s.endcode,
        &s.startstack, &s.kstkesp, &s.kstkeip, &s.signal, &s.blocked, &s.sigignore, &s.sigcatch, &s.wchan,
        &s.nswap, &s.cnswap, &s.exit_signal, &s.processor, &s.rt_priority, &s.policy, &s.delayacct_blkio_ticks);
    // All 42 fields must convert. On -1 after a partial parse, `info` already holds the fields
    // read before the mismatch.
    return n == 42 ? 0 : -1;
}

bool CProcExplorer::ReadComm(unsigned int pid, std::string& comm)
{
    char text[512];
    const int n = ReadSmall(RootedPath("/proc/" + std::to_string(pid) + "/stat"), text, sizeof text - 1);
    if (n <= 0)
        return false;
    text[n] = '\0';
    char name[256];
    int id;
    if (std::sscanf(text, "%d %255s", &id, name) != 2)
        return false;
    comm = name;
    return true;
}

// The name must carry the parentheses that ReadComm keeps, as in "(init)". Pids are tried upwards
// from 0, so the lowest match wins, and a miss costs one open attempt for each pid below the
// limit.
int CProcExplorer::GetPidFromName(const char* name)
{
    if (name == nullptr)
        return -1;
    std::string comm;
    for (int pid = 0; pid < m_pidMax; ++pid)
        if (ReadComm(static_cast<unsigned int>(pid), comm) && comm == name)
            return pid;
    return -1;
}

int CProcExplorer::GetPidFromPartialName(const char* text)
{
    if (text == nullptr)
        return -1;
    std::string comm;
    for (int pid = 0; pid < m_pidMax; ++pid)
        if (ReadComm(static_cast<unsigned int>(pid), comm) && comm.find(text) != std::string::npos)
            return pid;
    return -1;
}

std::string CProcExplorer::SearchHwMonDevice(const char* name)
{
    if (name == nullptr)
        return {};
    for (int n = 0; n < 16; ++n) {
        const std::string dir = "/sys/class/hwmon/hwmon" + std::to_string(n);
        char text[65] = {};
        const int got = ReadSmall(RootedPath(dir + "/name"), text, 64);
        // A substring is enough, and the lowest index wins. The returned folder lacks the file
        // root, so a caller that opens it must apply RootedPath again.
        if (got >= 1 && std::strstr(text, name) != nullptr)
            return dir;
    }
    return {};
}

bool CProcExplorer::IsPciDevicePresent(std::uint16_t vendor, std::uint16_t device)
{
    for (int bus = 0; bus <= 9; ++bus) {
        char base[64];
        std::snprintf(base, sizeof base, "/sys/bus/pci/devices/0000:0%1i:00.0", bus);
        // Six bytes hold an id such as "0x1a2b" without its newline, and the seventh stays zero as
        // terminator; strtoul in base 16 accepts the 0x prefix. Only function 0 of device 0 on
        // buses 0 to 9 is probed.
        char v[7] = {}, d[7] = {};
        if (ReadSmall(RootedPath(std::string(base) + "/vendor"), v, 6) < 1 ||
            ReadSmall(RootedPath(std::string(base) + "/device"), d, 6) < 1)
            continue;
        if (std::strtoul(v, nullptr, 16) == vendor && std::strtoul(d, nullptr, 16) == device)
            return true;
    }
    return false;
}

} // namespace QrvHwLGPL
