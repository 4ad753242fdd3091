#pragma once
// The one way from the driver front ends to the kernel: device nodes, the
// shared RAM mapping, I/O ports and the scheduling calls of the priority
// setters. Every operation answers as its system call does (-1 with errno,
// MAP_FAILED for a failed mapping). The real operations resolve device paths
// under the file root; the board simulator installs its own. One set is
// installed per process, before the first front end is built.
#include <sched.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace Qrv::Device {

class IDeviceOps {
public:
    virtual ~IDeviceOps() = default;

    virtual int Access(const char* path, int mode) = 0;
    virtual int Open(const char* path, int flags) = 0;
    virtual int Close(int fd) = 0;
    virtual ssize_t Read(int fd, void* buffer, std::size_t length) = 0;
    virtual ssize_t Write(int fd, const void* data, std::size_t length) = 0;
    virtual off_t Lseek(int fd, off_t offset, int whence) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* record) = 0;
    virtual void* Mmap(std::size_t length, int prot, int flags, int fd, off_t offset) = 0;
    virtual int Munmap(void* address, std::size_t length) = 0;

    virtual int Ioperm(unsigned long from, unsigned long count, int turnOn) = 0;
    virtual std::uint8_t InB(std::uint16_t port) = 0;
    virtual void OutB(std::uint16_t port, std::uint8_t value) = 0;

    virtual int SchedSetScheduler(pid_t pid, int policy, const sched_param* param) = 0;
    virtual int SchedGetScheduler(pid_t pid) = 0;
    virtual int SchedGetParam(pid_t pid, sched_param* param) = 0;
};

// The kernel's calls. Port instructions run only on ports that an ioperm of
// this object granted; any other port reads 0xFF and drops writes (one log
// line), where the instruction itself would kill the process.
class RealDeviceOps : public IDeviceOps {
public:
    static constexpr unsigned PortCount = 0x400; // what ioperm can grant

    int Access(const char* path, int mode) override;
    int Open(const char* path, int flags) override;
    int Close(int fd) override;
    ssize_t Read(int fd, void* buffer, std::size_t length) override;
    ssize_t Write(int fd, const void* data, std::size_t length) override;
    off_t Lseek(int fd, off_t offset, int whence) override;
    int Ioctl(int fd, unsigned long request, void* record) override;
    void* Mmap(std::size_t length, int prot, int flags, int fd, off_t offset) override;
    int Munmap(void* address, std::size_t length) override;
    int Ioperm(unsigned long from, unsigned long count, int turnOn) override;
    std::uint8_t InB(std::uint16_t port) override;
    void OutB(std::uint16_t port, std::uint8_t value) override;
    int SchedSetScheduler(pid_t pid, int policy, const sched_param* param) override;
    int SchedGetScheduler(pid_t pid) override;
    int SchedGetParam(pid_t pid, sched_param* param) override;

    bool Granted(std::uint16_t port) const;

private:
    void RefusePort(std::uint16_t port);

    mutable std::mutex m_lock;
    std::uint8_t m_granted[PortCount] = {};
    bool m_refusalLogged = false;
};

// The installed operations; installing null puts the real ones back.
// Installing operations also starts a new record of loaded modules.
IDeviceOps& DeviceOps();
void InstallDeviceOps(IDeviceOps* ops);

// The kernel modules this run loaded on the installed operations' system: a
// forced unload removes only these, never a module that was there before.
void NoteModuleLoaded(const char* module);
bool WasModuleLoadedByThisRun(const char* module);
void NoteModuleUnloaded(const char* module);

} // namespace Qrv::Device
