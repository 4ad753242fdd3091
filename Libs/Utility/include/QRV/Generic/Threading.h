/*
 * Wraps POSIX threads for the rest of the library: mutexes behind a movable handle, an event built
 * from them, and free functions that query or change threads. Threads are named in two ways that
 * are not interchangeable: the native handle for name, scheduling and priority, and the Tid for
 * affinity and process information.
 */
#pragma once
// Priority-inheriting mutexes, the auto-reset event, and thread helpers.
#include <QRV/Generic/ProcParsers.h>
#include <QRV/Generic/StrongType.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QRV::Generic {

// Non-recursive, priority-inheriting. Movable: the POSIX mutex lives on the heap.
class Mutex {
public:
    Mutex();
    ~Mutex();
    // Ownership of the heap mutex moves over and the source is left with null, so the source must
    // not be locked afterwards. Do not move a mutex that a thread holds or waits for.
    Mutex(Mutex&& other) noexcept : m_mutex(other.m_mutex) { other.m_mutex = nullptr; }
    Mutex& operator=(Mutex&& other) noexcept;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() { pthread_mutex_lock(m_mutex); }
    void unlock() { pthread_mutex_unlock(m_mutex); }
    // False covers every non-zero result, not only a mutex that is already held.
    bool try_lock() { return pthread_mutex_trylock(m_mutex) == 0; }

protected:
    explicit Mutex(int type);
    pthread_mutex_t* m_mutex;
};

// Only construction differs; locking and unlocking are inherited.
class RecursiveMutex : public Mutex {
public:
    RecursiveMutex();
};

// Auto-reset event. The destructor releases every waiter before it returns.
class Event {
public:
    Event() = default;
    ~Event();
    // Deleting the copies also suppresses the moves, so an event keeps its address while threads
    // wait on it.
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    // True when the event was signalled, false on time-out.
    bool Wait(std::chrono::nanoseconds timeout);

private:
    // The _any form is needed because std::condition_variable works only with std::mutex.
    std::condition_variable_any m_signal;
    Mutex m_stateLock;
    bool m_signaled = false;
    std::condition_variable_any m_leave;
    Mutex m_destructionLock;
    std::atomic<std::uint32_t> m_waiters{0};
};

class ThreadInfo {
public:
    ThreadInfo() = default;
    ThreadInfo(std::unique_ptr<IPidStatsInfo> stat, std::unique_ptr<IPidStatusInfo> status)
        : m_stat(std::move(stat)), m_status(std::move(status)) {}
    virtual ~ThreadInfo();
    ThreadInfo(ThreadInfo&&) = default;
    ThreadInfo& operator=(ThreadInfo&&) = default;

    // Lends a pointer that this object still owns; it is null for a default-constructed
    // ThreadInfo, so test it first.
    const IPidStatsInfo* GetStats() const { return m_stat.get(); }
    const IPidStatusInfo* GetStatus() const { return m_status.get(); }

private:
    std::unique_ptr<IPidStatsInfo> m_stat;
    std::unique_ptr<IPidStatusInfo> m_status;
};

Pid GetCurrentProcessId();
Tid GetCurrentThreadId();
unsigned long GetCurrentThreadNativeHandle();
std::string GetThreadName(unsigned long handle);
bool SetThreadName(unsigned long handle, const std::string& name);
bool GetThreadSchedParam(unsigned long handle, int& policy, int& priority);
bool SetThreadSchedParam(unsigned long handle, int policy, int priority);
// The thread's priority, or -1 when its parameters cannot be read.
int GetThreadPriority(unsigned long handle);
bool SetAffinity(Tid thread, const std::vector<CpuId>& processors);
bool GetAffinity(Tid thread, std::vector<CpuId>& processors);
std::vector<Tid> GetThreadsOfProcess(Pid process);
ThreadInfo GetThreadInfo(Pid process, Tid thread);

} // namespace QRV::Generic
