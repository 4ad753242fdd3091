/*
 * Wraps a named POSIX semaphore that processes share by opening the same name. Open creates or
 * joins it and keeps the handle and the name; Wait takes a unit and Release posts one. Close gives
 * up the handle but keeps the name, so that Remove can still unlink it afterwards.
 */
#include "Core/System/Os/Processes/Semaphore.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>

namespace Jvx::Osa::Processes {

namespace {

sem_t* Handle(void* handle)
{
    return static_cast<sem_t*>(handle);
}

} // namespace

Semaphore::Semaphore() : existed_(false), handle_(nullptr), name_{}
{
}

Semaphore::Semaphore(const char* name, unsigned int initialCount) : Semaphore()
{
    Open(name, initialCount);
}

// A copy opens nothing, which leaves each handle with a single object to close it.
Semaphore::Semaphore(Semaphore const&) : Semaphore()
{
}

Semaphore& Semaphore::operator=(Semaphore const&)
{
    return *this;
}

Semaphore::~Semaphore()
{
    Close();
}

// initialCount takes effect only when this call creates the semaphore; one that exists keeps its
// count.
bool Semaphore::Open(const char* name, unsigned int initialCount)
{
    // Opening again would lose the handle held now.
    if (handle_ != nullptr)
        return false;
    if (name == nullptr || std::strlen(name) > static_cast<std::size_t>(MaxNameLength))
        return false;
    sem_t* handle = SEM_FAILED;
    bool existed = false;
    // O_EXCL shows whether this call was the creator. If the name is unlinked between the two
    // sem_open calls, the second fails with ENOENT and the loop tries to create again.
    for (;;) {
        existed = false;
        handle = sem_open(name, O_CREAT | O_EXCL, 0660, initialCount);
        if (handle != SEM_FAILED)
            break;
        if (errno != EEXIST)
            return false;
        existed = true;
        handle = sem_open(name, 0);
        if (handle != SEM_FAILED)
            break;
        if (errno != ENOENT)
            return false;
    }
    existed_ = existed;
    handle_ = handle;
    std::strncpy(name_, name, sizeof(name_) - 1);
    name_[sizeof(name_) - 1] = '\0';
    return true;
}

bool Semaphore::IsOpened() const
{
    return handle_ != nullptr;
}

bool Semaphore::Wait()
{
    if (handle_ == nullptr)
        return false;
    // A signal handler can interrupt the wait with EINTR, which is no failure, so the wait starts
    // again.
    for (;;) {
        if (sem_wait(Handle(handle_)) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool Semaphore::Wait(std::uint32_t milliseconds)
{
    if (handle_ == nullptr)
        return false;
    // Zero means a single try that never blocks and needs no clock.
    if (milliseconds == 0)
        return sem_trywait(Handle(handle_)) == 0;
    // sem_timedwait takes an absolute time on the realtime clock.
    timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    // With 700000000 ns on the clock, 1500 ms gives 1200000000 ns here; the deadline is then 1 + 1
    // seconds later, with 200000000 ns left over.
    long long nanoseconds = now.tv_nsec + static_cast<long long>(milliseconds % 1000) * 1000000LL;
    timespec deadline;
    deadline.tv_sec = now.tv_sec + milliseconds / 1000 + nanoseconds / 1000000000LL;
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
    // The deadline is fixed outside the loop, so interruptions do not lengthen the wait.
    for (;;) {
        if (sem_timedwait(Handle(handle_), &deadline) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool Semaphore::Release()
{
    if (handle_ == nullptr)
        return false;
    return sem_post(Handle(handle_)) == 0;
}

bool Semaphore::Close()
{
    if (handle_ == nullptr)
        return false;
    // On failure the handle is kept, and the object still counts as open.
    if (sem_close(Handle(handle_)) != 0)
        return false;
    handle_ = nullptr;
    return true;
}

bool Semaphore::Remove()
{
    // Closes first if needed; a failed close leaves the name in place.
    if (handle_ != nullptr && !Close())
        return false;
    if (name_[0] == '\0')
        return false;
    // Unlinking takes away only the name; processes that still have the semaphore open can go on
    // using it.
    if (sem_unlink(name_) != 0)
        return false;
    // Cleared so that a second Remove returns false and cannot unlink a newer semaphore of the
    // same name.
    name_[0] = '\0';
    return true;
}

// Tells whether the last successful Open joined an existing semaphore; Close does not change it.
bool Semaphore::Existed() const
{
    return existed_;
}

} // namespace Jvx::Osa::Processes
