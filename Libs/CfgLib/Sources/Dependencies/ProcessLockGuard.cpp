#include "Dependencies/ProcessLockGuard.h"

#include <mutex>
#include <thread>

#include "Core/System/Os/IpcName.h"
#include "Core/System/Os/Processes/Mutex.h"

namespace Qrv::Tavrolix::Configuration::System {

namespace {

// The process's one handle of the named lock, opened on first use and kept
// open for the life of the process, with the count of holds of the thread
// that holds it.
struct ProcessLock
{
    Jvx::Osa::Processes::Mutex mutex;
    std::mutex guard;  // protects holder and holds
    std::thread::id holder;
    int holds = 0;
};

ProcessLock& Lock()
{
    static ProcessLock* const lock = [] {
        auto* created = new ProcessLock;
        created->mutex.Open(Jvx::Os::IpcName(ProcessLockGuard::mutexName).c_str(), false);
        return created;
    }();
    return *lock;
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
    for (int attempt = 0; attempt < WaitCount; ++attempt) {
        if (lock.mutex.Wait(WaitMilliseconds)) {
            std::lock_guard<std::mutex> state(lock.guard);
            lock.holder = self;
            lock.holds = 1;
            return;
        }
    }
    good = false;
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
        lock.mutex.Release();
    }
}

} // namespace Qrv::Tavrolix::Configuration::System
