/*
 * Provides a waitable event and a variant whose behaviour is supplied by callables. Notify sets a
 * flag under the signal lock and wakes the waiters; the one that finds the flag set clears it, so
 * a notification releases a single wait and is kept if nobody is waiting yet. Waiters are counted
 * from entry until Leave, and the destructor uses that count to hold back destruction until the
 * last one is out.
 */
#include <QRV/Tevo/Async.h>

#include <mutex>
#include <thread>

namespace QRV::Tevo {

IAsync::~IAsync() = default;

namespace Data {

AsyncEventImpl::~AsyncEventImpl()
{
    // No work may start through the process function once destruction has begun.
    m_process = nullptr;
    // Held except while waiting below, so a waiter cannot count itself out between the check of
    // the count and the wait.
    std::unique_lock<QRV::Generic::Mutex> leave(m_leaveLock);
    for (;;) {
        {
            // Set again on each pass, because a leaving waiter clears the flag: with two waiters,
            // the first consumes it and the second needs a new one.
            std::lock_guard<QRV::Generic::Mutex> g(m_signalLock);
            m_signalled = true;
        }
        m_signal.notify_all();
        if (m_waiters.load() == 0)
            break;
        m_leave.wait(leave);
    }
}

void AsyncEventImpl::Process()
{
    if (m_process)
        m_process();
}

void AsyncEventImpl::Notify()
{
    {
        std::lock_guard<QRV::Generic::Mutex> g(m_signalLock);
        m_signalled = true;
    }
    m_signal.notify_all();
}

void AsyncEventImpl::Leave()
{
    // The wake-up happens under the leave lock: once the destructor sees the
    // count drop to zero, this thread no longer touches the object.
    std::lock_guard<QRV::Generic::Mutex> g(m_leaveLock);
    --m_waiters;
    m_leave.notify_all();
}

bool AsyncEventImpl::Wait()
{
    // Counted before the signal lock is taken, so the destructor also waits for a thread still
    // blocked on that lock.
    ++m_waiters;
    {
        std::unique_lock<QRV::Generic::Mutex> g(m_signalLock);
        m_signal.wait(g, [this] { return m_signalled; });
        m_signalled = false;
    }
    Leave();
    return true;
}

bool AsyncEventImpl::WaitFor(const std::chrono::nanoseconds& timeout)
{
    ++m_waiters;
    bool consumed = false;
    {
        std::unique_lock<QRV::Generic::Mutex> g(m_signalLock);
        // A zero or negative time-out skips the wait and only polls the flag.
        if (timeout > std::chrono::nanoseconds::zero()) {
            // A time-out beyond the clock's range waits without a deadline.
            const auto now = std::chrono::steady_clock::now();
            const auto room = std::chrono::steady_clock::time_point::max() - now;
            // Comparing with the remaining room avoids the overflow that now + timeout would give
            // for a huge time-out.
            const auto deadline = timeout >= room ? std::chrono::steady_clock::time_point::max()
                                                  : now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
            while (!m_signalled) {
                m_signal.wait_until(g, deadline);
                if (std::chrono::steady_clock::now() >= deadline)
                    break;
            }
        }
        // Checked after the deadline too, so a signal that arrives just as time runs out is still
        // consumed.
        if (m_signalled) {
            m_signalled = false;
            consumed = true;
        }
    }
    Leave();
    return consumed;
}

AsyncCustomized::~AsyncCustomized() = default;

void AsyncCustomized::Process()
{
    if (m_process)
        m_process();
}

void AsyncCustomized::Notify()
{
    if (m_notify)
        m_notify();
}

bool AsyncCustomized::Wait()
{
    return m_wait ? m_wait() : false;
}

bool AsyncCustomized::WaitFor(const std::chrono::nanoseconds& timeout)
{
    if (m_waitFor)
        return m_waitFor(timeout);
    // With no callable set, the time-out is slept through and reported as not signalled.
    if (timeout > std::chrono::nanoseconds::zero())
        std::this_thread::sleep_for(timeout);
    return false;
}

} // namespace Data
} // namespace QRV::Tevo
