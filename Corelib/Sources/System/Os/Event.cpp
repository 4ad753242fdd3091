/*
 * Implements events that the threads of one process can set, reset and wait for, held in a fixed
 * table whose slot addresses serve as handles. Create and Open find or fill a slot under the table
 * lock and take a reference; Close gives one back and tears the slot down with the last. Set,
 * Reset and Wait use only the slot's own mutex and condition, so a blocked waiter does not hold up
 * the table. Each successful Create or Open needs its own Close, and a handle may be used only
 * until then.
 */
#include "Core/System/Os/Event.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <pthread.h>

namespace Jvx::Os {

namespace {

struct _Event
{
    // Zero marks a free slot. Once the table is prepared, the count is read and changed only under
    // the table lock.
    int references;
    pthread_mutex_t lock;
    pthread_cond_t condition;
    // When true, a signal lasts until Reset; when false, the first Wait that succeeds uses it up.
    bool manualReset;
    bool signalled;
    // Empty for an unnamed event. The extra byte holds the terminator.
    char name[Event::MaxNameLength + 1];
};

_Event datas[Event::Capacity];
pthread_mutex_t internalLock = PTHREAD_MUTEX_INITIALIZER;
std::once_flag prepared;

// Must run before a slot is looked at. It clears the table once only, because a later pass would
// wipe events in use.
void Init()
{
    std::call_once(prepared, [] {
        for (auto& slot : datas) {
            slot.references = 0;
            slot.manualReset = false;
            slot.signalled = false;
            slot.name[0] = '\0';
        }
    });
}

// Unlocks when the scope ends, which the early returns in Create and Close rely on. It cannot be
// copied, since a copy would unlock a second time.
class TableLock
{
public:
    TableLock() { pthread_mutex_lock(&internalLock); }
    ~TableLock() { pthread_mutex_unlock(&internalLock); }
    TableLock(TableLock const&) = delete;
    TableLock& operator=(TableLock const&) = delete;
};

// The slot of a handle, or null for a handle that is not one of the table's.
_Event* Slot(void* handle)
{
    // Compared as integers, because the pointer may not belong to the table at all. The remainder
    // test turns away addresses inside a slot. Whether the slot is in use is not checked here.
    auto address = reinterpret_cast<std::uintptr_t>(handle);
    auto first = reinterpret_cast<std::uintptr_t>(&datas[0]);
    if (handle == nullptr || address < first ||
        address >= first + sizeof(datas) || (address - first) % sizeof(_Event) != 0)
        return nullptr;
    return static_cast<_Event*>(handle);
}

// This limit is what makes the strcpy in Create fit; null passes as "no name".
bool NameTooLong(const char* name)
{
    return name != nullptr && std::strlen(name) > static_cast<std::size_t>(Event::MaxNameLength);
}

// A named slot in use; increments its references. Caller holds the table lock.
_Event* FindNamed(const char* name)
{
    // Unnamed events are never shared: Create goes on to a free slot, and Open reports
    // ErrorResources.
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    for (auto& slot : datas) {
        if (slot.references > 0 && std::strcmp(slot.name, name) == 0) {
            ++slot.references;
            return &slot;
        }
    }
    return nullptr;
}

void SetError(int* error, int value)
{
    if (error != nullptr)
        *error = value;
}

// pthread_cond_timedwait wants an absolute time, measured by the realtime clock for a condition
// made with default attributes.
timespec Deadline(int timeout)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    timespec deadline;
    deadline.tv_sec = now.tv_sec + timeout / 1000;
    deadline.tv_nsec = now.tv_nsec + static_cast<long>(timeout % 1000) * 1000000L;
    // At 10 s and 700000000 ns, a timeout of 2500 gives 12 s and 1200000000 ns, carried to 13 s
    // and 200000000 ns. Both addends are below one second, so one carry is enough.
    if (deadline.tv_nsec > 999999999L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

} // namespace

// A name already in use yields the same slot with one more reference and ErrorExisting; the event
// then keeps its own reset mode, whatever manualReset says.
void* Event::Create(bool manualReset, bool initialState, const char* name, int* error)
{
    if (NameTooLong(name)) {
        SetError(error, ErrorName);
        return nullptr;
    }
    Init();
    _Event* slot = nullptr;
    int result = ErrorNone;
    {
        TableLock guard;
        slot = FindNamed(name);
        if (slot != nullptr) {
            result = ErrorExisting;
        } else {
            for (auto& candidate : datas) {
                if (candidate.references == 0) {
                    slot = &candidate;
                    break;
                }
            }
            if (slot == nullptr) {
                SetError(error, ErrorResources);
                return nullptr;
            }
            // Made before the slot is published, so a concurrent lookup by
            // name never sees a half-made event.
            if (pthread_mutex_init(&slot->lock, nullptr) != 0) {
                SetError(error, ErrorResources);
                return nullptr;
            }
            if (pthread_cond_init(&slot->condition, nullptr) != 0) {
                // Undoes the first step. The reference count is still zero, so the slot stays free
                // for a later call.
                pthread_mutex_destroy(&slot->lock);
                SetError(error, ErrorResources);
                return nullptr;
            }
            slot->references = 1;
            slot->signalled = false;
            slot->manualReset = manualReset;
            std::strcpy(slot->name, name != nullptr ? name : "");
        }
    }
    SetError(error, result);
    if (initialState)
        Set(slot);
    return slot;
}

void* Event::Open(const char* name, int* error)
{
    if (NameTooLong(name)) {
        SetError(error, ErrorName);
        return nullptr;
    }
    Init();
    // Held across the lookup, so the reference is taken before a concurrent Close could tear the
    // slot down.
    TableLock guard;
    _Event* slot = FindNamed(name);
    SetError(error, slot != nullptr ? ErrorNone : ErrorResources);
    return slot;
}

bool Event::Set(void* handle)
{
    _Event* slot = Slot(handle);
    if (slot == nullptr || pthread_mutex_lock(&slot->lock) != 0)
        return false;
    // The flag stays set when nobody is waiting, so a later Wait still sees it. The broadcast
    // wakes all waiters, but without manual reset the first to get the mutex clears the flag and
    // the others go back to waiting.
    slot->signalled = true;
    bool ok = pthread_cond_broadcast(&slot->condition) == 0;
    return pthread_mutex_unlock(&slot->lock) == 0 && ok;
}

bool Event::Reset(void* handle)
{
    _Event* slot = Slot(handle);
    if (slot == nullptr || pthread_mutex_lock(&slot->lock) != 0)
        return false;
    slot->signalled = false;
    return pthread_mutex_unlock(&slot->lock) == 0;
}

// A timeout of -1 waits without limit, other values are milliseconds, and anything below -1 is
// refused.
bool Event::Wait(void* handle, int timeout)
{
    _Event* slot = Slot(handle);
    if (slot == nullptr || timeout < -1)
        return false;
    if (timeout == -1) {
        if (pthread_mutex_lock(&slot->lock) != 0)
            return false;
        // Tested in a loop because a wait can end without a signal, and because another waiter may
        // have used the signal first.
        while (!slot->signalled)
            pthread_cond_wait(&slot->condition, &slot->lock);
        if (!slot->manualReset)
            slot->signalled = false;
        pthread_mutex_unlock(&slot->lock);
        return true;
    }
    timespec deadline = Deadline(timeout);
    if (pthread_mutex_lock(&slot->lock) != 0)
        return false;
    int rc = 0;
    while (!slot->signalled && rc != ETIMEDOUT)
        rc = pthread_cond_timedwait(&slot->condition, &slot->lock, &deadline);
    // The flag decides, not rc, so a signal that arrives together with the timeout still counts.
    // With a timeout of 0, an event already signalled skips the loop and succeeds.
    if (!slot->signalled) {
        pthread_mutex_unlock(&slot->lock);
        return false;
    }
    if (!slot->manualReset)
        slot->signalled = false;
    pthread_mutex_unlock(&slot->lock);
    return true;
}

bool Event::Close(void* handle)
{
    _Event* slot = Slot(handle);
    if (slot == nullptr)
        return false;
    TableLock guard;
    // Keeps a Close on a free slot from driving the count below zero and destroying the mutex and
    // condition twice.
    if (slot->references <= 0)
        return false;
    if (--slot->references > 0)
        return false;
    bool destroyed = pthread_cond_destroy(&slot->condition) == 0;
    destroyed = pthread_mutex_destroy(&slot->lock) == 0 && destroyed;
    slot->signalled = false;
    slot->manualReset = false;
    slot->name[0] = '\0';
    return destroyed;
}

} // namespace Jvx::Os
