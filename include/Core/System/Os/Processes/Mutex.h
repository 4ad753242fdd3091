#pragma once
// Named lock across processes: a named semaphore of count 1 that also
// remembers which thread of this process holds it through this object.

#include <atomic>
#include <cstdint>

#include "Core/System/Os/Processes/Semaphore.h"

namespace Jvx::Osa::Processes {

class Mutex
{
public:
    Mutex();
    Mutex(const char* name, bool initiallyOwned);
    Mutex(Mutex const&);
    Mutex& operator=(Mutex const&);
    // Closes (giving the lock back when the destroying thread holds it); the
    // name stays in the system.
    ~Mutex();

    // Opens or creates the named lock; with `initiallyOwned` it also tries
    // once to take it. True in both cases: only a later Wait tells whether
    // the caller holds it.
    bool Open(const char* name, bool initiallyOwned);
    bool IsOpened() const;
    // True at once when the calling thread already holds the lock (re-entry
    // is not counted: one Release gives it up).
    bool Wait();
    bool Wait(std::uint32_t milliseconds);
    // False when the calling thread does not hold the lock.
    bool Release();
    // Makes the calling thread the holder of the unit that a process which
    // ended while holding the lock left taken, without waiting: the caller
    // has made sure that holder is gone. False when a thread of this process
    // holds the lock through this object.
    bool TakeOver();
    bool Close();
    bool Remove();
    bool Existed() const;

private:
    bool existed_;
    Semaphore semaphore_;
    std::atomic<std::uint64_t>* owner_;
};

} // namespace Jvx::Osa::Processes
