/*
 * Keeps the first fault told through the process-wide hook: its line under a mutex, and an atomic
 * flag that lets the regular checks skip the lock while none came.
 */
#include "HostThreadFaults.h"

#include "HostLog.h"

#include <ThreadFault.h>

#include <atomic>
#include <mutex>

namespace {

std::mutex g_lock;
std::string g_first;
std::atomic<bool> g_faulted{false};

void TakeFault(const char* thread, const char* what)
{
    const std::string line = std::string("appcore: the thread ") + thread + " stopped: " + what;
    HostLog(1, "%s", line.c_str());
    std::lock_guard<std::mutex> guard(g_lock);
    // Later faults are logged but leave the first line in place.
    if (g_first.empty()) {
        g_first = line;
        g_faulted.store(true);
    }
}

} // namespace

HostThreadFaults::HostThreadFaults()
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_first.clear();
        g_faulted.store(false);
    }
    // Hooked only after the clearing, which would otherwise wipe a fault reported in between.
    QrvPlatform::SetThreadFaultHook(&TakeFault);
}

HostThreadFaults::~HostThreadFaults() { QrvPlatform::SetThreadFaultHook(nullptr); }

std::string HostThreadFaults::First()
{
    if (!g_faulted.load()) {
        return {};
    }
    std::lock_guard<std::mutex> guard(g_lock);
    return g_first;
}

void HostThreadFaults::ThrowIfAny()
{
    if (g_faulted.load()) {
        throw HostThreadFault(First());
    }
}
