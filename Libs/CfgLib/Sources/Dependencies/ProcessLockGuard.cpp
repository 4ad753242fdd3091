#include "Dependencies/ProcessLockGuard.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <syslog.h>
#include <unistd.h>

#include "Core/System/Os/IpcName.h"
#include "Core/System/Os/Processes/Mutex.h"

namespace Qrv::Tavrolix::Configuration::System {

namespace {

// The process that holds the named lock, shared by every process that takes
// it through this guard: 0 when free or held by a process that does not
// record itself.
struct HolderRecord
{
    std::atomic<std::int32_t> pid;
    std::uint32_t reserved[15];
};
static_assert(sizeof(HolderRecord) == 64);
static_assert(std::atomic<std::int32_t>::is_always_lock_free);

HolderRecord* OpenHolderRecord()
{
    std::string const name = Jvx::Os::IpcName(ProcessLockGuard::holderName);
    int const fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (fd < 0) {
        syslog(LOG_WARNING, "Configuration process lock: holder record %s not opened (%s); a holder that dies "
                            "keeps the lock", name.c_str(), std::strerror(errno));
        return nullptr;
    }
    // Every process sizes it alike, so a second sizing changes nothing; a
    // new object reads as zeros (no holder).
    void* address = MAP_FAILED;
    if (ftruncate(fd, sizeof(HolderRecord)) == 0)
        address = mmap(nullptr, sizeof(HolderRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    int const error = errno;
    close(fd);
    if (address == MAP_FAILED) {
        syslog(LOG_WARNING, "Configuration process lock: holder record %s not mapped (%s); a holder that dies "
                            "keeps the lock", name.c_str(), std::strerror(error));
        return nullptr;
    }
    return static_cast<HolderRecord*>(address);
}

// The process's one handle of the named lock, opened on first use and kept
// open for the life of the process, with the count of holds of the thread
// that holds it.
struct ProcessLock
{
    Jvx::Osa::Processes::Mutex mutex;
    HolderRecord* record = nullptr;
    std::mutex guard;  // protects holder and holds
    std::thread::id holder;
    int holds = 0;
};

ProcessLock& Lock()
{
    static ProcessLock* const lock = [] {
        auto* created = new ProcessLock;
        created->mutex.Open(Jvx::Os::IpcName(ProcessLockGuard::mutexName).c_str(), false);
        created->record = OpenHolderRecord();
        return created;
    }();
    return *lock;
}

// A process that has ended, reaped or not yet reaped by its parent.
bool HasEnded(pid_t pid)
{
    if (kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* const file = std::fopen(path, "re");
    if (file == nullptr)
        return errno == ENOENT;
    char text[512] = {};
    std::size_t const length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = '\0';
    // "pid (name) state ...": the name may hold spaces and parentheses.
    char const* const close = std::strrchr(text, ')');
    if (close == nullptr || close[1] != ' ')
        return false;
    return close[2] == 'Z' || close[2] == 'X';
}

// After the waits failed: takes the lock over when the process recorded as
// its holder has ended. One waiter wins the record; the others keep waiting
// for it like for any holder.
bool TakeOverFromEndedHolder(ProcessLock& lock)
{
    if (lock.record == nullptr)
        return false;
    std::int32_t recorded = lock.record->pid.load();
    pid_t const self = getpid();
    if (recorded <= 0 || recorded == self || !HasEnded(recorded))
        return false;
    if (!lock.record->pid.compare_exchange_strong(recorded, self))
        return false;
    if (!lock.mutex.TakeOver()) {
        lock.record->pid.store(0);
        return false;
    }
    syslog(LOG_WARNING,
           "Configuration process lock %s: holder process %d ended without giving it back; taken over by "
           "process %d",
           ProcessLockGuard::mutexName, static_cast<int>(recorded), static_cast<int>(self));
    return true;
}

} // namespace

ProcessLockGuard::ProcessLockGuard() : good(true)
{
    ProcessLock& lock = Lock();
    std::thread::id const self = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> state(lock.guard);
        if (lock.holds > 0 && lock.holder == self) {
            ++lock.holds;
            return;
        }
    }
    bool obtained = false;
    for (int attempt = 0; attempt < WaitCount && !obtained; ++attempt)
        obtained = lock.mutex.Wait(WaitMilliseconds);
    if (!obtained)
        obtained = TakeOverFromEndedHolder(lock);
    if (!obtained) {
        good = false;
        return;
    }
    if (lock.record != nullptr)
        lock.record->pid.store(getpid());
    std::lock_guard<std::mutex> state(lock.guard);
    lock.holder = self;
    lock.holds = 1;
}

ProcessLockGuard::~ProcessLockGuard()
{
    if (!good)
        return;
    ProcessLock& lock = Lock();
    std::lock_guard<std::mutex> state(lock.guard);
    if (lock.holds == 0 || lock.holder != std::this_thread::get_id())
        return;
    if (--lock.holds == 0) {
        lock.holder = std::thread::id();
        // The record is cleared while the lock is still held, so it never
        // names a process that does not hold it.
        if (lock.record != nullptr) {
            std::int32_t mine = getpid();
            lock.record->pid.compare_exchange_strong(mine, 0);
        }
        lock.mutex.Release();
    }
}

} // namespace Qrv::Tavrolix::Configuration::System
