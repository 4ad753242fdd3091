/*
 * Runs threads on pthreads through a fixed table of slots, where a handle is the address of a
 * slot. CreateThread claims a slot, Run executes the routine in the new thread, and a
 * thread-specific destructor posts the slot's semaphore when that thread ends. WaitThread and
 * CloseThread wait on this semaphore; CloseThread then joins the thread and frees the slot, so a
 * slot stays taken until its handle is closed. Slot 0 stands for the thread that first called
 * CreateThread and can be neither waited for nor closed.
 */
#include "Core/System/Os/Thread.h"

#include "Core/System/Os/Console.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <unistd.h>

namespace Jvx::Os {

namespace {

struct _Thread
{
    int inUse;
    pthread_t thread;
    sem_t finished;
    bool hasFinished; // slot 0 has no finished semaphore
    int priority;
    void (*start)(void*);
    void* argument;
};

constexpr int NormalLevel = 2;

_Thread mDatas[Thread::Capacity];
pthread_mutex_t mInternalLock = PTHREAD_MUTEX_INITIALIZER;
std::once_flag prepared;

class TableLock
{
public:
    TableLock() { pthread_mutex_lock(&mInternalLock); }
    ~TableLock() { pthread_mutex_unlock(&mInternalLock); }
    TableLock(TableLock const&) = delete;
    TableLock& operator=(TableLock const&) = delete;
};

// A thread-specific value whose destructor runs when the thread ends,
// returned from its routine or cancelled alike; it posts the slot's
// finished semaphore.
pthread_key_t finishedKey;

// pthreads calls this only for a non-null value, so threads that never passed through Run post
// nothing.
void PostFinished(void* slot)
{
    sem_post(&static_cast<_Thread*>(slot)->finished);
}

// Takes the table lock itself, so it must not be called with that lock held: the mutex is not
// recursive.
void Init()
{
    std::call_once(prepared, [] {
        TableLock guard;
        for (auto& slot : mDatas) {
            slot.inUse = 0;
            slot.hasFinished = false;
            slot.priority = NormalLevel;
            slot.start = nullptr;
            slot.argument = nullptr;
        }
        mDatas[0].inUse = 1;
        mDatas[0].thread = pthread_self();
        mDatas[0].priority = NormalLevel;
        pthread_key_create(&finishedKey, PostFinished);
    });
}

// Accepts only an address that falls exactly on a table entry; it does not tell whether that slot
// is in use.
_Thread* Slot(void* handle)
{
    auto address = reinterpret_cast<std::uintptr_t>(handle);
    auto first = reinterpret_cast<std::uintptr_t>(&mDatas[0]);
    if (handle == nullptr || address < first || address >= first + sizeof(mDatas) ||
        (address - first) % sizeof(_Thread) != 0)
        return nullptr;
    return static_cast<_Thread*>(handle);
}

void* Run(void* argument)
{
    auto* slot = static_cast<_Thread*>(argument);
    // Deferred cancellation only: a thread is never stopped in the middle of
    // an allocation or while it holds a lock.
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr);
    void (*start)(void*) = slot->start;
    void* startArgument = slot->argument;
    // Must precede the routine: one that is cancelled or calls pthread_exit never comes back to
    // this function.
    pthread_setspecific(finishedKey, slot);
    if (start != nullptr)
        start(startArgument);
    return nullptr;
}

bool Range(pthread_t thread, int& policy, sched_param& param, int& min, int& max)
{
    if (pthread_getschedparam(thread, &policy, &param) != 0)
        return false;
    min = sched_get_priority_min(policy);
    max = sched_get_priority_max(policy);
    return true;
}

} // namespace

void* Thread::CreateThread(void (*start)(void*), void* argument, long long* threadId, int)
{
    Init();
    TableLock guard;
    _Thread* slot = nullptr;
    for (int i = 1; i < Capacity; ++i) {
        // A slot whose semaphore cannot be initialised is passed over, so a claimed slot has one
        // to wait on.
        if (mDatas[i].inUse == 0 && sem_init(&mDatas[i].finished, 0, 0) == 0) {
            slot = &mDatas[i];
            break;
        }
    }
    if (slot == nullptr)
        return nullptr;
    slot->inUse = 1;
    slot->hasFinished = true;
    slot->priority = NormalLevel;
    slot->start = start;
    slot->argument = argument;
    // The table lock is held until the identifier is stored, so a new thread
    // that looks itself up always finds its slot complete.
    pthread_t thread;
    if (pthread_create(&thread, nullptr, Run, slot) != 0) {
        sem_destroy(&slot->finished);
        slot->hasFinished = false;
        slot->inUse = 0;
        return nullptr;
    }
    slot->thread = thread;
    if (threadId != nullptr)
        *threadId = static_cast<long long>(thread);
    return slot;
}

// Blocks until the thread has ended, so a thread must not close its own handle.
bool Thread::CloseThread(void* handle)
{
    _Thread* slot = Slot(handle);
    if (slot == nullptr)
        return false;
    pthread_t thread;
    {
        // The lock is released before the wait; holding it would stall GetCurrentThread, perhaps
        // in the very thread awaited.
        TableLock guard;
        if (slot->inUse == 0 || !slot->hasFinished)
            return false;
        thread = slot->thread;
    }
    while (sem_wait(&slot->finished) != 0 && errno == EINTR) {
    }
    // The post comes from a destructor still running in that thread; joining ensures it has
    // returned before the semaphore is destroyed.
    pthread_join(thread, nullptr);
    TableLock guard;
    sem_destroy(&slot->finished);
    slot->hasFinished = false;
    slot->start = nullptr;
    slot->argument = nullptr;
    slot->inUse = 0;
    return true;
}

// The timeout is in milliseconds: -1 waits without limit, 0 only polls, and lower values are
// refused.
bool Thread::WaitThread(void* handle, int timeout)
{
    _Thread* slot = Slot(handle);
    if (slot == nullptr || timeout < -1 || !slot->hasFinished)
        return false;
    if (timeout == -1) {
        int rc;
        while ((rc = sem_wait(&slot->finished)) != 0 && errno == EINTR) {
        }
        if (rc != 0)
            return false;
    } else {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        timespec deadline;
        // sem_timedwait takes an absolute time. With 1500 ms and tv_nsec at 700000000, the sum is
        // 1200000000, so the carry leaves two more seconds and 200000000 ns.
        deadline.tv_sec = now.tv_sec + timeout / 1000;
        deadline.tv_nsec = now.tv_nsec + static_cast<long>(timeout % 1000) * 1000000L;
        if (deadline.tv_nsec > 999999999L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        int rc;
        while ((rc = sem_timedwait(&slot->finished, &deadline)) != 0 && errno == EINTR) {
        }
        if (rc != 0)
            return false;
    }
    // Stays marked finished for later waits and for CloseThread.
    sem_post(&slot->finished);
    return true;
}

// Returns nullptr for a thread without a slot, which includes the main thread until CreateThread
// has run once.
void* Thread::GetCurrentThread()
{
    pthread_t self = pthread_self();
    TableLock guard;
    for (auto& slot : mDatas) {
        if (slot.inUse != 0 && pthread_equal(slot.thread, self))
            return &slot;
    }
    return nullptr;
}

long long Thread::GetCurrentThreadId()
{
    return static_cast<long long>(pthread_self());
}

bool Thread::GetThreadPriority(void* handle, int* priority)
{
    _Thread* slot = Slot(handle);
    if (slot == nullptr || priority == nullptr)
        return false;
    int policy = 0, min = 0, max = 0;
    sched_param param{};
    if (!Range(slot->thread, policy, param, min, max))
        return false;
    if (max - min < 1) {
        *priority = slot->priority;
        return true;
    }
    // Maps the policy's range onto levels 0 to 4: in a range of 1 to 99, priority 50 gives 4 * 49
    // / 98 = 2.
    float level = 4.0f * static_cast<float>(param.sched_priority - min) / static_cast<float>(max - min);
    *priority = static_cast<int>(std::floor(level));
    return true;
}

bool Thread::SetThreadPriority(void* handle, int level)
{
    _Thread* slot = Slot(handle);
    if (slot == nullptr)
        return false;
    int policy = 0, min = 0, max = 0;
    sched_param param{};
    if (!Range(slot->thread, policy, param, min, max))
        return false;
    if (max - min < 1) {
        slot->priority = level;
        return true;
    }
    // Rounding up here matches the rounding down in GetThreadPriority. In a range of 1 to 99,
    // level 1 gives 25.5 and so 26, which reads back as 1; priority 25 would read back as 0.
    float value = static_cast<float>(level) * static_cast<float>(max - min) * 0.25f + static_cast<float>(min);
    param.sched_priority = static_cast<int>(std::ceil(value));
    int rc = pthread_setschedparam(slot->thread, policy, &param);
    if (rc != 0) {
        std::fprintf(stderr, "warning: thread priority %d (level %d) refused: %s\n",
                     param.sched_priority, level, std::strerror(rc));
        return false;
    }
    return true;
}

void Thread::Sleep(int milliseconds)
{
    // No time at all is a yield point: give the processor to another ready
    // thread (a zero nanosleep would still wait out the timer slack).
    if (milliseconds <= 0) {
        sched_yield();
        return;
    }
    timespec wanted;
    wanted.tv_sec = milliseconds / 1000;
    wanted.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    timespec rest;
    // A signal cuts nanosleep short; the loop goes on with the time that remained.
    while (nanosleep(&wanted, &rest) != 0 && errno == EINTR)
        wanted = rest;
}

void Thread::Exit(int code)
{
    // _exit runs no exit handlers and need not flush streams, so both steps must come before it.
    Console::RestoreTerminal();
    std::fflush(nullptr);
    _exit(code);
}

bool Thread::SuspendThread(void*)
{
    return true;
}

bool Thread::ResumeThread(void*)
{
    return true;
}

// Only requests cancellation: the thread ends at its next cancellation point, and its slot stays
// taken until CloseThread.
bool Thread::TerminateThread(void* handle, int)
{
    _Thread* slot = Slot(handle);
    if (slot == nullptr || slot->inUse == 0)
        return false;
    return pthread_cancel(slot->thread) == 0;
}

} // namespace Jvx::Os
