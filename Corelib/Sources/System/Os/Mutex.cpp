/*
 * Provides mutexes, named or unnamed, to the threads of one process, from a fixed table whose slot
 * addresses are the handles. Create and Open find or claim a slot under the table lock and count a
 * reference, while Wait and ReleaseMutex touch only the slot's own pthread mutex. Each successful
 * Create or Open needs one Close. The mutex must be unlocked before the last Close, because
 * destroying a locked pthread mutex is undefined.
 */
#include "Core/System/Os/Mutex.h"

#include "Core/System/Os/Thread.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <pthread.h>

namespace Jvx::Os {

namespace {

struct _Mutex
{
    // Zero marks a free slot, whose lock is not initialized; the table lock guards the count.
    int references;
    pthread_mutex_t lock;
    char name[Mutex::MaxNameLength + 1];
};

_Mutex mDatas[Mutex::Capacity];
pthread_mutex_t mInternalLock = PTHREAD_MUTEX_INITIALIZER;
std::once_flag prepared;

// Runs its body once, before the first lookup; a second pass would drop mutexes in use.
void Init()
{
    std::call_once(prepared, [] {
        for (auto& slot : mDatas) {
            slot.references = 0;
            slot.name[0] = '\0';
        }
    });
}

// Scoped, so that each return inside Create, Open and Close releases the table.
class TableLock
{
public:
    TableLock() { pthread_mutex_lock(&mInternalLock); }
    ~TableLock() { pthread_mutex_unlock(&mInternalLock); }
    TableLock(TableLock const&) = delete;
    TableLock& operator=(TableLock const&) = delete;
};

// Accepts only the exact start of a slot, computed on integers because the pointer may come from
// anywhere. It does not tell whether the slot is in use.
_Mutex* Slot(void* handle)
{
    auto address = reinterpret_cast<std::uintptr_t>(handle);
    auto first = reinterpret_cast<std::uintptr_t>(&mDatas[0]);
    if (handle == nullptr || address < first || address >= first + sizeof(mDatas) ||
        (address - first) % sizeof(_Mutex) != 0)
        return nullptr;
    return static_cast<_Mutex*>(handle);
}

bool NameTooLong(const char* name)
{
    return name != nullptr && std::strlen(name) > static_cast<std::size_t>(Mutex::MaxNameLength);
}

// The caller must hold the table lock, since a match also takes a reference for the caller. Null
// and empty names match nothing, so unnamed mutexes are never shared.
_Mutex* FindNamed(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    for (auto& slot : mDatas) {
        if (slot.references > 0 && std::strcmp(slot.name, name) == 0) {
            ++slot.references;
            return &slot;
        }
    }
    return nullptr;
}

void SetError(unsigned int* error, unsigned int value)
{
    if (error != nullptr)
        *error = value;
}

// The monotonic clock is not moved by changes to the system time, so these cannot stretch or cut
// short a wait.
long long MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

} // namespace

// An existing name returns its slot with a new reference and ErrorExisting, and without locking
// it, even when initiallyOwned is set; the caller must then Wait for it.
void* Mutex::Create(bool initiallyOwned, const char* name, unsigned int* error)
{
    SetError(error, ErrorNone);
    if (NameTooLong(name)) {
        SetError(error, ErrorName);
        return nullptr;
    }
    Init();
    _Mutex* slot = nullptr;
    {
        TableLock guard;
        slot = FindNamed(name);
        if (slot != nullptr) {
            SetError(error, ErrorExisting);
            return slot;
        }
        for (auto& candidate : mDatas) {
            if (candidate.references == 0) {
                slot = &candidate;
                break;
            }
        }
        // The null test comes first, so a full table never reaches the initialization. If that
        // fails, the count is still zero and the slot remains free.
        if (slot == nullptr || pthread_mutex_init(&slot->lock, nullptr) != 0) {
            SetError(error, ErrorResources);
            return nullptr;
        }
        slot->references = 1;
        std::strcpy(slot->name, name != nullptr ? name : "");
    }
    // Done after the table lock is released, so that waiting for this mutex cannot block work on
    // other slots.
    if (initiallyOwned)
        Wait(slot, -1);
    return slot;
}

void* Mutex::Open(const char* name, unsigned int* error)
{
    if (NameTooLong(name)) {
        SetError(error, ErrorName);
        return nullptr;
    }
    Init();
    TableLock guard;
    _Mutex* slot = FindNamed(name);
    SetError(error, slot != nullptr ? ErrorNone : ErrorResources);
    return slot;
}

// -1 blocks in pthread_mutex_lock, smaller values are refused, and other values are milliseconds
// spent retrying a trylock.
bool Mutex::Wait(void* handle, int timeout)
{
    _Mutex* slot = Slot(handle);
    if (slot == nullptr || timeout < -1)
        return false;
    if (timeout == -1) {
        Thread::Sleep(0);
        return pthread_mutex_lock(&slot->lock) == 0;
    }
    // Widened first, since a timeout of 5000 is 5000000000 nanoseconds and exceeds 32 bits.
    long long deadline = MonotonicNanoseconds() + static_cast<long long>(timeout) * 1000000LL;
    for (;;) {
        Thread::Sleep(0);
        // The time is read before the attempt, so the last try happens at or after the deadline,
        // and a timeout of 0 still makes one try.
        long long now = MonotonicNanoseconds();
        if (pthread_mutex_trylock(&slot->lock) == 0)
            return true;
        if (now >= deadline)
            return false;
    }
}

bool Mutex::ReleaseMutex(void* handle)
{
    _Mutex* slot = Slot(handle);
    return slot != nullptr && pthread_mutex_unlock(&slot->lock) == 0;
}

bool Mutex::Close(void* handle)
{
    _Mutex* slot = Slot(handle);
    if (slot == nullptr)
        return false;
    TableLock guard;
    if (slot->references <= 0)
        return false;
    // Other holders remain, so the lock and the name must stay as they are.
    if (--slot->references > 0)
        return true;
    slot->name[0] = '\0';
    return pthread_mutex_destroy(&slot->lock) == 0;
}

} // namespace Jvx::Os
