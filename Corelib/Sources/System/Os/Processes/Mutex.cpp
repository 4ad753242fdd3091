/*
 * Builds a mutex that works across processes from a named semaphore opened with one unit, and
 * notes which thread of this process holds it. Wait takes the unit and then records the thread;
 * Release goes the opposite way. The owner record is allocated by Open and freed by Close, so the
 * other methods test that the semaphore is open before they touch it.
 */
#include "Core/System/Os/Processes/Mutex.h"

#include <cstring>
#include <pthread.h>

namespace Jvx::Osa::Processes {

namespace {

// A plain number, so that the owner fits in an atomic; 0 stands for "no owner".
std::uint64_t CallingThread()
{
    return static_cast<std::uint64_t>(pthread_self());
}

} // namespace

Mutex::Mutex() : existed_(false), semaphore_(), owner_(nullptr)
{
}

Mutex::Mutex(const char* name, bool initiallyOwned) : Mutex()
{
    Open(name, initiallyOwned);
}

// A copy starts closed and shares nothing, so the owner record is never deleted twice.
Mutex::Mutex(Mutex const&) : Mutex()
{
}

// Assignment leaves the target with whatever it had open.
Mutex& Mutex::operator=(Mutex const&)
{
    return *this;
}

Mutex::~Mutex()
{
    Close();
}

bool Mutex::Open(const char* name, bool initiallyOwned)
{
    if (semaphore_.IsOpened())
        return false;
    if (name == nullptr || std::strlen(name) > static_cast<std::size_t>(Semaphore::MaxNameLength))
        return false;
    if (!semaphore_.Open(name, 1))
        return false;
    existed_ = semaphore_.Existed();
    owner_ = new std::atomic<std::uint64_t>(0);
    // Wait(0) only tries. Open still returns true when another holder has the unit, and the
    // calling thread is then not the owner.
    if (initiallyOwned && semaphore_.Wait(0))
        owner_->store(CallingThread());
    return true;
}

bool Mutex::IsOpened() const
{
    return semaphore_.IsOpened();
}

bool Mutex::Wait()
{
    if (!semaphore_.IsOpened())
        return false;
    std::uint64_t self = CallingThread();
    // A thread that already holds the lock gets true at once. Repeats are not counted, so a single
    // Release frees the lock.
    if (owner_->load() == self)
        return true;
    if (!semaphore_.Wait())
        return false;
    owner_->store(self);
    return true;
}

bool Mutex::Wait(std::uint32_t milliseconds)
{
    if (!semaphore_.IsOpened())
        return false;
    std::uint64_t self = CallingThread();
    if (owner_->load() == self)
        return true;
    if (!semaphore_.Wait(milliseconds))
        return false;
    owner_->store(self);
    return true;
}

bool Mutex::Release()
{
    if (!semaphore_.IsOpened())
        return false;
    // The owner is cleared before the unit is posted: a thread of this
    // process that takes the lock at once must not see its ownership wiped.
    std::uint64_t self = CallingThread();
    // Succeeds only for the owning thread; for others nothing changes and no unit is posted.
    if (!owner_->compare_exchange_strong(self, 0))
        return false;
    if (!semaphore_.Release()) {
        owner_->store(self);
        return false;
    }
    return true;
}

// Records the calling thread as owner when none is noted, without taking a unit. The unit must
// already be taken, or the later Release would raise the count to two.
bool Mutex::TakeOver()
{
    if (!semaphore_.IsOpened())
        return false;
    std::uint64_t none = 0;
    return owner_->compare_exchange_strong(none, CallingThread());
}

bool Mutex::Close()
{
    if (!semaphore_.IsOpened())
        return false;
    // Gives the unit back if this thread owns it and otherwise does nothing; it must come before
    // the handle and the owner record go.
    Release();
    if (!semaphore_.Close())
        return false;
    delete owner_;
    owner_ = nullptr;
    return true;
}

bool Mutex::Remove()
{
    // An object already closed counts as closed, and the semaphore still remembers its name for
    // the removal.
    bool closed = semaphore_.IsOpened() ? Close() : true;
    bool removed = semaphore_.Remove();
    return closed && removed;
}

bool Mutex::Existed() const
{
    return existed_;
}

} // namespace Jvx::Osa::Processes
