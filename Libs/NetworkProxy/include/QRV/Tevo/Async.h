#pragma once
// The messaging thread's view of the work it runs: wait until signalled, then
// process. AsyncEventImpl is a self-contained auto-reset event; AsyncCustomized
// delegates the four operations to callables supplied by its owner.
#include <QRV/Generic/Threading.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>

namespace QRV::Tevo {

class IAsync {
public:
    virtual ~IAsync();
    virtual void Process() = 0;
    virtual void Notify() = 0;
    virtual bool Wait() = 0;
    virtual bool WaitFor(const std::chrono::nanoseconds& timeout) = 0;
};

namespace Data {

// Auto-reset event. Signals do not queue. The destructor releases every thread
// still waiting and returns only after the last one has left.
class AsyncEventImpl : public IAsync {
public:
    AsyncEventImpl() = default;
    AsyncEventImpl(const AsyncEventImpl&) = delete;
    AsyncEventImpl& operator=(const AsyncEventImpl&) = delete;
    ~AsyncEventImpl() override;

    void SetProcessFunc(std::function<void()> process) { m_process = std::move(process); }

    void Process() override;
    void Notify() override;
    bool Wait() override;
    // Deadline on the steady clock. A time-out of zero or less only consumes a set event.
    bool WaitFor(const std::chrono::nanoseconds& timeout) override;

    // Threads inside Wait or WaitFor at this moment.
    std::int32_t GetNbWaiters() const noexcept { return m_waiters.load(); }

private:
    void Leave();

    std::condition_variable_any m_signal;
    QRV::Generic::Mutex m_signalLock;
    bool m_signalled = false;
    std::condition_variable_any m_leave;
    QRV::Generic::Mutex m_leaveLock;
    std::atomic<std::int32_t> m_waiters{0};
    std::function<void()> m_process;
};

class AsyncCustomized : public IAsync {
public:
    AsyncCustomized() = default;
    AsyncCustomized(const AsyncCustomized&) = delete;
    AsyncCustomized& operator=(const AsyncCustomized&) = delete;
    ~AsyncCustomized() override;

    void SetProcessFunc(std::function<void()> f) { m_process = std::move(f); }
    void SetNotifyFunc(std::function<void()> f) { m_notify = std::move(f); }
    void SetWaitFunc(std::function<bool()> f) { m_wait = std::move(f); }
    void SetWaitForFunc(std::function<bool(const std::chrono::nanoseconds&)> f) { m_waitFor = std::move(f); }

    void Process() override;
    void Notify() override;
    // False at once without a wait function.
    bool Wait() override;
    // Without a wait-for function: sleeps for the time-out and returns false.
    bool WaitFor(const std::chrono::nanoseconds& timeout) override;

private:
    std::function<void()> m_process;
    std::function<void()> m_notify;
    std::function<bool()> m_wait;
    std::function<bool(const std::chrono::nanoseconds&)> m_waitFor;
};

} // namespace Data
} // namespace QRV::Tevo
