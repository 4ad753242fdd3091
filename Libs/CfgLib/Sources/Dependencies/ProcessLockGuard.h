#pragma once
// Scoped hold of the configuration process lock, the named inter-process lock
// "ConfigurationCriticalSection" (name through the inter-process name seam)
// that serializes changes and saves of the live configuration.
//
// Holds are counted per holding thread: an inner guard on the thread that
// already holds the lock succeeds at once, and only the last guard to end
// gives the lock back. Guards of other threads and processes wait.
//
// Beside the lock, a small shared record "ConfigurationCriticalSectionHolder"
// names the process that holds it. A guard whose three waits fail while the
// recorded holder has ended (killed while holding it) takes the lock over
// and logs the ended holder, so a dead process never blocks commits for good.

#include <cstdint>

namespace Qrv::Tavrolix::Configuration::System {

class ProcessLockGuard
{
public:
    static constexpr const char* mutexName = "ConfigurationCriticalSection";
    static constexpr const char* holderName = "ConfigurationCriticalSectionHolder";
    static constexpr int WaitCount = 3;
    static constexpr std::uint32_t WaitMilliseconds = 500;

    // Up to three waits of 500 ms, then the take-over from an ended holder;
    // Good() tells whether the lock was obtained.
    ProcessLockGuard();
    ProcessLockGuard(const ProcessLockGuard&) = delete;
    ProcessLockGuard& operator=(const ProcessLockGuard&) = delete;
    virtual ~ProcessLockGuard();

    bool Good() const { return good; }

private:
    bool good;
};

} // namespace Qrv::Tavrolix::Configuration::System
