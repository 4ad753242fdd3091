#pragma once
// Named POSIX semaphore shared between processes.

#include <cstdint>

namespace Jvx::Osa::Processes {

class Semaphore
{
public:
    // Longest name accepted by Open.
    static constexpr int MaxNameLength = 250;

    Semaphore();
    Semaphore(const char* name, unsigned int initialCount);
    Semaphore(Semaphore const&);
    Semaphore& operator=(Semaphore const&);
    // Drops the handle; the semaphore and its count stay in the system.
    ~Semaphore();

    // Opens the named semaphore, creating it with `initialCount` when it does
    // not exist. False when this object is already open.
    bool Open(const char* name, unsigned int initialCount);
    bool IsOpened() const;
    bool Wait();
    // Waits at most `milliseconds` (a deadline on the real-time clock); 0 tries once.
    bool Wait(std::uint32_t milliseconds);
    bool Release();
    bool Close();
    bool Remove();
    bool Existed() const;

private:
    bool existed_;
    void* handle_;
    char name_[252];
};

} // namespace Jvx::Osa::Processes
