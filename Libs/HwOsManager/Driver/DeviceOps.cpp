/*
 * Passes device, port and scheduling calls to the kernel and decides which set of operations the
 * process uses. DeviceOps() returns the installed object, or one shared real object while none is
 * installed. Port access is gated: Ioperm records what the kernel granted, and InB and OutB look
 * there before a port instruction runs. A separate locked set holds the names of kernel modules
 * loaded in this run; installing operations empties it, so install first and note modules
 * afterwards.
 */
#include "DeviceOps.h"

#include "DeviceLog.h"

#include <QRV/Generic/StringHelpers.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define QRV_HAS_PORT_IO 1
#endif

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <cerrno>

namespace Qrv::Device {

int RealDeviceOps::Access(const char* path, int mode)
{
    return ::access(QRV::Generic::RootedPath(path).c_str(), mode);
}

int RealDeviceOps::Open(const char* path, int flags)
{
    // O_CLOEXEC is added whatever the caller passes, so a device descriptor does not leak into a
    // program started by exec.
    return ::open(QRV::Generic::RootedPath(path).c_str(), flags | O_CLOEXEC);
}

int RealDeviceOps::Close(int fd)
{
    return ::close(fd);
}

ssize_t RealDeviceOps::Read(int fd, void* buffer, std::size_t length)
{
    return ::read(fd, buffer, length);
}

ssize_t RealDeviceOps::Write(int fd, const void* data, std::size_t length)
{
    return ::write(fd, data, length);
}

off_t RealDeviceOps::Lseek(int fd, off_t offset, int whence)
{
    return ::lseek(fd, offset, whence);
}

int RealDeviceOps::Ioctl(int fd, unsigned long request, void* record)
{
    return ::ioctl(fd, request, record);
}

void* RealDeviceOps::Mmap(std::size_t length, int prot, int flags, int fd, off_t offset)
{
    return ::mmap(nullptr, length, prot, flags, fd, offset);
}

int RealDeviceOps::Munmap(void* address, std::size_t length)
{
    return ::munmap(address, length);
}

int RealDeviceOps::Ioperm(unsigned long from, unsigned long count, int turnOn)
{
#ifdef QRV_HAS_PORT_IO
    const int result = ::ioperm(from, count, turnOn);
#else
    (void)from;
    (void)count;
    (void)turnOn;
    // Fails the way the system call would, so callers need no platform branch. Nothing is then
    // granted, and InB answers 0xFF.
    errno = ENOSYS;
    const int result = -1;
#endif
    // The table follows the kernel: a refused request leaves the earlier grants as they were.
    if (result == 0) {
        std::lock_guard<std::mutex> guard(m_lock);
        // The second bound keeps the index inside m_granted whatever range was asked for.
        for (unsigned long port = from; port < from + count && port < PortCount; ++port)
            m_granted[port] = turnOn != 0 ? 1 : 0;
    }
    return result;
}

bool RealDeviceOps::Granted(std::uint16_t port) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The range test must come first: a 16-bit port can reach 0xFFFF, while the table ends at
    // 0x3FF.
    return port < PortCount && m_granted[port] != 0;
}

void RealDeviceOps::RefusePort(std::uint16_t port)
{
    bool first = false;
    {
        // Testing and setting the flag under one lock lets a single thread win the log line; the
        // logging itself runs after the lock is released.
        std::lock_guard<std::mutex> guard(m_lock);
        first = !m_refusalLogged;
        m_refusalLogged = true;
    }
    if (first)
        LogText(LOG_ERR, "I/O port 0x%x not granted to the process: reads give 0xFF, writes are dropped",
                static_cast<unsigned>(port));
}

std::uint8_t RealDeviceOps::InB(std::uint16_t port)
{
    if (!Granted(port)) {
        RefusePort(port);
        return 0xFF;
    }
#ifdef QRV_HAS_PORT_IO
    return ::inb(port);
#else
    return 0xFF;
#endif
}

void RealDeviceOps::OutB(std::uint16_t port, std::uint8_t value)
{
    if (!Granted(port)) {
        RefusePort(port);
        return;
    }
#ifdef QRV_HAS_PORT_IO
    ::outb(value, port);
#else
    (void)value;
#endif
}

int RealDeviceOps::SchedSetScheduler(pid_t pid, int policy, const sched_param* param)
{
    return ::sched_setscheduler(pid, policy, param);
}

int RealDeviceOps::SchedGetScheduler(pid_t pid)
{
    return ::sched_getscheduler(pid);
}

int RealDeviceOps::SchedGetParam(pid_t pid, sched_param* param)
{
    return ::sched_getparam(pid, param);
}

namespace {
RealDeviceOps& Real()
{
    static RealDeviceOps real;
    return real;
}
std::atomic<IDeviceOps*> g_installed{nullptr};

struct LoadedModules {
    std::mutex lock;
    std::set<std::string> names;
};
LoadedModules& Loaded()
{
    static LoadedModules loaded;
    return loaded;
}
} // namespace

IDeviceOps& DeviceOps()
{
    // Pairs with the release store in InstallDeviceOps, so a thread that sees the pointer also
    // sees the object behind it as built. The pointer is not owned: the installed object must
    // outlive its use.
    IDeviceOps* ops = g_installed.load(std::memory_order_acquire);
    return ops != nullptr ? *ops : Real();
}

void InstallDeviceOps(IDeviceOps* ops)
{
    g_installed.store(ops, std::memory_order_release);
    LoadedModules& loaded = Loaded();
    std::lock_guard<std::mutex> guard(loaded.lock);
    loaded.names.clear();
}

void NoteModuleLoaded(const char* module)
{
    if (module == nullptr)
        return;
    LoadedModules& loaded = Loaded();
    std::lock_guard<std::mutex> guard(loaded.lock);
    // A set keeps one entry however often a module is noted, so one NoteModuleUnloaded forgets it.
    loaded.names.insert(module);
}

bool WasModuleLoadedByThisRun(const char* module)
{
    if (module == nullptr)
        return false;
    LoadedModules& loaded = Loaded();
    std::lock_guard<std::mutex> guard(loaded.lock);
    return loaded.names.count(module) != 0;
}

void NoteModuleUnloaded(const char* module)
{
    if (module == nullptr)
        return;
    LoadedModules& loaded = Loaded();
    std::lock_guard<std::mutex> guard(loaded.lock);
    loaded.names.erase(module);
}

} // namespace Qrv::Device
