/*
 * Runs and controls threads on top of the Os layer. Thread objects are light handles that share
 * one ThreadData; a registry keyed by thread id holds another share, through which a running
 * thread finds its own data. Start creates the system thread and ThreadRun runs the delegate
 * there, both recording id, handle and registry entry, since either may get there first. Sleep,
 * Join and DoWait wait in short slices, and between them the waiting thread raises what Interrupt
 * or Abort left in its data. State bits and pending flags are changed atomically, and the registry
 * is used under its lock.
 */
#include "Core/System/Threading/Thread.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>

#include <unistd.h>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/Collections/Generic/Dictionary.hpp"
#include "Core/System/InvalidOperationException.hpp"
#include "Core/System/Os/Event.h"
#include "Core/System/Os/Mutex.h"
#include "Core/System/Os/Thread.h"
#include "Core/System/OutOfMemoryException.hpp"
#include "Core/System/Throw.hpp"
#include "Core/System/Threading/ThreadAbortException.hpp"
#include "Core/System/Threading/ThreadInterruptedException.hpp"
#include "SpanMilliseconds.hpp"
#include "Core/System/Threading/ThreadStateException.hpp"
#include "Core/System/Threading/WaitHandle.hpp"

namespace Jvx::System::Threading {

namespace {

// Waits are cut into slices so that an interruption is seen within one.
constexpr int kSlice = 10;

// The lock is made on first use. If creation throws, the static stays uninitialized and a later
// call tries again.
void* RegistryLock()
{
    static void* const lock = [] {
        unsigned int error = 0;
        void* handle = Os::Mutex::Create(false, "", &error);
        if (error != 0 || handle == nullptr) {
            JVX_THROW(InvalidOperationException);
        }
        return handle;
    }();
    return lock;
}

// The registry lock for one step; a lock that cannot be taken skips the step.
class RegistryStep {
public:
    RegistryStep() : held_(Os::Mutex::Wait(RegistryLock(), -1)) {}
    ~RegistryStep()
    {
        if (held_) {
            Os::Mutex::ReleaseMutex(RegistryLock());
        }
    }
    explicit operator bool() const { return held_; }

private:
    bool held_;
};

// Several threads change different bits of the same word. A plain read, change and write could
// lose a bit that another thread set in between.
void SetBits(int& state, int bits)
{
    __atomic_fetch_or(&state, bits, __ATOMIC_SEQ_CST);
}
void ClearBits(int& state, int bits)
{
    __atomic_fetch_and(&state, ~bits, __ATOMIC_SEQ_CST);
}
int Load(int const& state)
{
    return __atomic_load_n(&state, __ATOMIC_SEQ_CST);
}
// The id and the handle are stored by the starting thread and by the new
// thread itself (whichever comes first, the same values), and read by both:
// a thread that asks for its own handle at once finds it.
void StoreId(long long& id, long long value)
{
    __atomic_store_n(&id, value, __ATOMIC_RELAXED);
}
long long LoadId(long long const& id)
{
    return __atomic_load_n(&id, __ATOMIC_RELAXED);
}
void StoreHandle(void*& handle, void* value)
{
    __atomic_store_n(&handle, value, __ATOMIC_RELAXED);
}
void* LoadHandle(void* const& handle)
{
    return __atomic_load_n(&handle, __ATOMIC_RELAXED);
}
// Reading and clearing in one exchange lets a request be taken once, and one that arrives just
// afterwards is kept for the next call.
bool TakeFlag(bool& flag)
{
    return __atomic_exchange_n(&flag, false, __ATOMIC_SEQ_CST);
}

// Empty when the calling thread has no entry or the lock could not be taken. The returned share
// keeps the data alive after the lock is released.
Sp<Thread::ThreadData> Registered()
{
    Sp<Thread::ThreadData> data;
    RegistryStep step;
    if (step) {
        Thread::GetThreads().TryGetValue(Os::Thread::GetCurrentThreadId(), data);
    }
    return data;
}

// Raises what another thread asked of this one.
void Deliver(Thread::ThreadData& data)
{
    // An abort goes ahead of an interruption; if both are pending, the interruption stays set for
    // a later wait. WaitSleepJoin is cleared before throwing because the exception skips the
    // clearing in Interruptible.
    if (TakeFlag(data.abortPending)) {
        ClearBits(data.state, ThreadState::WaitSleepJoin);
        JVX_THROW(ThreadAbortException);
    }
    if (TakeFlag(data.interruptPending)) {
        ClearBits(data.state, ThreadState::WaitSleepJoin);
        JVX_THROW(ThreadInterruptedException);
    }
}

// Runs `attempt(slice)` until it succeeds or the time is over, delivering
// interruptions of the calling thread between slices.
template <class Attempt>
bool Interruptible(Thread::ThreadData* self, int milliseconds, Attempt attempt)
{
    // A thread without registered data has nowhere to receive a request, so it waits in one piece.
    if (self == nullptr) {
        return attempt(milliseconds);
    }
    SetBits(self->state, ThreadState::WaitSleepJoin);
    // For -1 the deadline is not consulted; max just keeps the sum from lying in the past.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
        // Checked before the first attempt too, so a request made earlier is raised even when the
        // wait would have succeeded at once.
        Deliver(*self);
        int slice = kSlice;
        if (milliseconds != -1) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // With 25 ms left the slice is 10, with 4 left it is 4. Less than a millisecond
            // truncates to 0, and the loop then polls until the deadline.
            slice = static_cast<int>(std::clamp<long long>(left.count(), 0, kSlice));
        }
        if (attempt(slice)) {
            ClearBits(self->state, ThreadState::WaitSleepJoin);
            return true;
        }
        if (milliseconds != -1 && std::chrono::steady_clock::now() >= deadline) {
            ClearBits(self->state, ThreadState::WaitSleepJoin);
            // A request that came in during the last slice is raised here rather than reported as
            // a timeout.
            Deliver(*self);
            return false;
        }
    }
}

} // namespace

Thread::ThreadData::ThreadData()
{
    int error = 0;
    wake = Os::Event::Create(false, false, "", &error);
}

Thread::ThreadData::~ThreadData()
{
    // The event may be missing; Sleep, Interrupt and Abort test for that as well.
    if (wake != nullptr) {
        Os::Event::Close(wake);
    }
}

// Call this while holding a RegistryStep. Each entry owns a share of the data, which the
// destructor of Thread counts on.
Collections::Generic::Dictionary<long long, Sp<Thread::ThreadData>>& Thread::GetThreads()
{
    static Collections::Generic::Dictionary<long long, Sp<ThreadData>> threads;
    return threads;
}

void Thread::DoAddMainThread()
{
    // Only the process's first thread is entered as the main thread: a thread
    // that the library neither started nor registered, arriving here first,
    // must not take its place (the main thread would then never be found).
    static std::atomic<bool> registered{false};
    // On Linux the thread id equals the process id just in the first thread. The flag makes later
    // calls return without taking the lock.
    if (registered.load(std::memory_order_acquire) || gettid() != getpid()) {
        return;
    }
    static Sp<Thread> mainThread;
    Sp<ThreadData> data;
    {
        RegistryStep step;
        if (!step || registered.load(std::memory_order_relaxed)) {
            return;
        }
        // The flag must be set before the Thread below is constructed: its constructor calls this
        // method again and has to return at the first test.
        registered.store(true, std::memory_order_release);
        data.Reset(new ThreadData());
        data->state = ThreadState::Running;
        data->threadId = Os::Thread::GetCurrentThreadId();
        StoreHandle(data->handle, Os::Thread::GetCurrentThread());
        GetThreads()[data->threadId] = data;
    }
    // This static object holds a share beside the registry's. Another Thread for the main thread
    // therefore sees a count above 2 in its destructor and leaves the entry in place.
    mainThread.Reset(new Thread(data));
}

// Each of the three public constructors fills one delegate. ThreadRun later tells the two
// parameterized forms apart by whether startWithObject is empty.
Thread::Thread(ThreadStart const& start, int maxStackSize)
{
    DoAddMainThread();
    data_.Reset(new ThreadData());
    data_->startNoArgument = start;
    data_->maxStackSize = maxStackSize;
}

Thread::Thread(ParameterizedThreadStart const& start, int maxStackSize)
{
    DoAddMainThread();
    data_.Reset(new ThreadData());
    data_->startWithObject = start;
    data_->maxStackSize = maxStackSize;
}

Thread::Thread(ConstParameterizedThreadStart const& start, int maxStackSize)
{
    DoAddMainThread();
    data_.Reset(new ThreadData());
    data_->startWithConstObject = start;
    data_->maxStackSize = maxStackSize;
}

Thread::Thread(Sp<ThreadData> const& data)
{
    DoAddMainThread();
    data_ = data;
}

// A copy refers to the same thread: state, name and priority changed through one are seen through
// the other.
Thread::Thread(Thread const& other) : Object(other), data_(other.data_) {}

Thread::~Thread()
{
    // A count of 2 means this object and the registry entry. While the thread runs, ThreadRun
    // holds a third share, so dropping the last Thread object does not close a running thread's
    // handle.
    if (data_.IsEmpty() || LoadHandle(data_->handle) == nullptr || data_.UseCount() != 2) {
        return;
    }
    bool removed = false;
    {
        RegistryStep step;
        Sp<ThreadData> entry;
        const long long id = LoadId(data_->threadId);
        // The system can reuse an id after a thread ends, so the entry is removed just when it
        // still holds this very data.
        if (step && GetThreads().TryGetValue(id, entry) && entry == data_) {
            GetThreads().Remove(id);
            removed = true;
        }
    }
    // The destructor that took the entry out closes the handle, outside the registry lock.
    if (removed) {
        SetBits(data_->state, ThreadState::StopRequested);
        Os::Thread::CloseThread(LoadHandle(data_->handle));
    }
}

bool Thread::Equals(Object const& other) const
{
    auto const* thread = IsNullRef(other) ? nullptr : dynamic_cast<Thread const*>(&other);
    return thread != nullptr && Equals(*thread);
}

// Identity is that of the shared data, so separate Thread objects for one registered thread are
// equal.
bool Thread::Equals(Thread const& other) const
{
    return !IsNullRef(other) && data_ == other.data_;
}

void Thread::Start()
{
    // The null pointer stands for no argument and makes ThreadRun call startNoArgument.
    Start(static_cast<Object*>(nullptr));
}

void Thread::Start(Object& parameter)
{
    Start(&parameter);
}

void Thread::Start(Object const& parameter)
{
    Start(const_cast<Object*>(&parameter));
}

void Thread::Start(Object* parameter)
{
    ThreadData& data = data_.ToObject();
    // A thread starts once: a stored handle or a cleared Unstarted bit refuses a second attempt.
    if (LoadHandle(data.handle) != nullptr || (Load(data.state) & ThreadState::Unstarted) == 0) {
        JVX_THROW(ThreadStateException);
    }
    // Stored before the thread is created, because ThreadRun reads it. Just the address is kept,
    // so the caller's object must outlive its use in the thread.
    data.parameter = parameter;
    // The new thread owns a share of its data from its first instruction.
    auto* share = new Sp<ThreadData>(data_);
    long long id = 0;
    void* handle = Os::Thread::CreateThread(&Thread::ThreadRun, share, &id, data.maxStackSize);
    if (handle == nullptr) {
        // No thread exists to take the share over, so it is freed here; otherwise ThreadRun
        // deletes it.
        delete share;
        JVX_THROW(OutOfMemoryException);
    }
    StoreHandle(data.handle, handle);
    ClearBits(data.state, ThreadState::Unstarted);
    StoreId(data.threadId, id);
    {
        RegistryStep step;
        if (step) {
            GetThreads()[id] = data_;
        }
    }
    // A priority chosen before the start was just remembered by SetPriority; now there is a handle
    // to apply it to.
    if (data.priority != ThreadPriority::Normal && !Os::Thread::SetThreadPriority(handle, data.priority)) {
        JVX_THROW(ThreadStateException);
    }
}

void Thread::ThreadRun(void* argument)
{
    // The local copy keeps the data alive until the thread function returns, even if every Thread
    // object is gone by then.
    Sp<ThreadData> data(*static_cast<Sp<ThreadData>*>(argument));
    delete static_cast<Sp<ThreadData>*>(argument);
    ThreadData& d = data.ToObject();
    const long long self = Os::Thread::GetCurrentThreadId();
    StoreId(d.threadId, self);
    StoreHandle(d.handle, Os::Thread::GetCurrentThread());
    {
        // The registry may not hold the thread yet when it starts quickly.
        RegistryStep step;
        if (step && !GetThreads().ContainsKey(self)) {
            GetThreads()[self] = data;
        }
    }
    // Start clears this bit too. Clearing it here as well keeps the delegate from finding itself
    // unstarted when it runs before Start gets that far.
    ClearBits(d.state, ThreadState::Unstarted);
    try {
        if (d.parameter != nullptr) {
            if (d.startWithObject.IsEmpty()) {
                d.startWithConstObject(*d.parameter);
            } else {
                d.startWithObject(*d.parameter);
            }
        } else {
            d.startNoArgument();
        }
    } catch (ThreadAbortException const&) {
        ClearBits(d.state, ThreadState::AbortRequested);
        SetBits(d.state, ThreadState::Aborted);
    } catch (ThreadInterruptedException const&) {
        // An interruption nobody caught ends the thread, not the process.
    }
    // Reached after a normal end and after both handled exceptions; an aborted thread ends with
    // Aborted and Stopped both set.
    SetBits(d.state, ThreadState::Stopped);
}

Up<Thread> Thread::GetCurrentThread()
{
    DoAddMainThread();
    Sp<ThreadData> data = Registered();
    // A thread without an entry gets fresh data that is not registered, so the results of two such
    // calls do not compare equal.
    if (data.IsEmpty()) {
        data.Reset(new ThreadData());
        data->threadId = Os::Thread::GetCurrentThreadId();
    }
    return Up<Thread>(new Thread(data));
}

void Thread::BeginCriticalRegion()
{
    DoAddMainThread();
    Sp<ThreadData> data = Registered();
    if (!data.IsEmpty()) {
        data->inCriticalRegion = true;
    }
}

void Thread::EndCriticalRegion()
{
    DoAddMainThread();
    Sp<ThreadData> data = Registered();
    if (!data.IsEmpty()) {
        data->inCriticalRegion = false;
    }
}

void Thread::Sleep(TimeSpan const& timeout)
{
    Sleep(SpanMilliseconds(timeout));
}

bool Thread::Join(TimeSpan const& timeout)
{
    return Join(SpanMilliseconds(timeout));
}

void Thread::Sleep(int milliseconds)
{
    if (milliseconds < -1) {
        JVX_THROW(ArgumentException);
    }
    DoAddMainThread();
    Sp<ThreadData> self = Registered();
    if (self.IsEmpty() || self->wake == nullptr) {
        // With no data or no wake event nothing can interrupt the sleep, so -1 sleeps on in
        // one-second pieces and other values sleep in one go.
        if (milliseconds == -1) {
            for (;;) {
                Os::Thread::Sleep(1000);
            }
        }
        Os::Thread::Sleep(milliseconds);
        return;
    }
    // The wake event is set only by Interrupt and Abort: a wait on it is an
    // interruptible sleep.
    Interruptible(self.ToPointer(), milliseconds, [&](int slice) {
        // For a nonzero time the attempt reports false, so Interruptible goes on until the
        // deadline; a set event just cuts the slice short and the next Deliver raises the request.
        // Zero polls once and succeeds.
        Os::Event::Wait(self->wake, milliseconds == 0 ? 0 : slice);
        return milliseconds == 0;
    });
}

bool Thread::DoWait(WaitHandle const& handle, int milliseconds)
{
    if (milliseconds < -1) {
        JVX_THROW(ArgumentException);
    }
    DoAddMainThread();
    Sp<ThreadData> self = Registered();
    return Interruptible(self.IsEmpty() ? nullptr : self.ToPointer(), milliseconds,
                         [&](int slice) { return handle.Wait(slice); });
}

void Thread::Interrupt()
{
    ThreadData& data = data_.ToObject();
    // The flag goes before the event, so a woken sleeper finds something to deliver. A thread
    // inside DoWait or Join does not wait on the event and sees the flag after its current slice.
    __atomic_store_n(&data.interruptPending, true, __ATOMIC_SEQ_CST);
    if (data.wake != nullptr) {
        Os::Event::Set(data.wake);
    }
}

void Thread::Abort()
{
    ThreadData& data = data_.ToObject();
    if (!data.inCriticalRegion) {
        return;
    }
    if ((Load(data.state) & ThreadState::Suspended) != 0) {
        JVX_THROW(ThreadStateException);
    }
    // This bit informs readers of the state; Deliver acts on abortPending, which is set ahead of
    // the event as in Interrupt.
    SetBits(data.state, ThreadState::AbortRequested);
    __atomic_store_n(&data.abortPending, true, __ATOMIC_SEQ_CST);
    if (data.wake != nullptr) {
        Os::Event::Set(data.wake);
    }
}

bool Thread::Join(int milliseconds)
{
    ThreadData& data = data_.ToObject();
    // An unstarted thread has no handle to wait for.
    if ((Load(data.state) & ThreadState::Unstarted) != 0) {
        JVX_THROW(ThreadStateException);
    }
    if (milliseconds < -1) {
        JVX_THROW(ArgumentException);
    }
    Sp<ThreadData> self = Registered();
    bool ended = Interruptible(self.IsEmpty() ? nullptr : self.ToPointer(), milliseconds,
                               [&](int slice) { return Os::Thread::WaitThread(LoadHandle(data.handle), slice); });
    if (ended) {
        // The joiner sets the bit as well, so IsAlive is false once a successful Join has
        // returned.
        SetBits(data.state, ThreadState::Stopped);
    }
    return ended;
}

void Thread::Join()
{
    // Without a deadline the sliced wait returns true or throws, so false means that the single
    // wait of an unregistered caller failed.
    if (!Join(-1)) {
        JVX_THROW(ThreadStateException);
    }
}

void Thread::Suspend()
{
    ThreadData& data = data_.ToObject();
    if (!IsAlive()) {
        JVX_THROW(ThreadStateException);
    }
    SetBits(data.state, ThreadState::SuspendRequested);
    Os::Thread::SuspendThread(LoadHandle(data.handle));
    // The request bit covers the time of the system call; Suspended, which Resume requires,
    // follows once the call has returned.
    ClearBits(data.state, ThreadState::SuspendRequested);
    SetBits(data.state, ThreadState::Suspended);
}

void Thread::Resume()
{
    ThreadData& data = data_.ToObject();
    // One snapshot serves both tests, so they judge the same state.
    int state = Load(data.state);
    if ((state & (ThreadState::Unstarted | ThreadState::Stopped)) != 0 || (state & ThreadState::Suspended) == 0) {
        JVX_THROW(ThreadStateException);
    }
    Os::Thread::ResumeThread(LoadHandle(data.handle));
    ClearBits(data.state, ThreadState::Suspended);
}

bool Thread::IsAlive() const
{
    // A sleeping, waiting or suspended thread still counts as alive.
    return (Load(data_->state) & (ThreadState::Unstarted | ThreadState::Stopped | ThreadState::Aborted)) == 0;
}

bool Thread::IsBackground() const
{
    return (Load(data_->state) & ThreadState::Background) != 0;
}

ThreadState Thread::GetState() const
{
    return ThreadState(Load(data_->state));
}

String Thread::GetName() const
{
    return data_->name;
}

void Thread::SetName(String const& name)
{
    // A name can be given once; an empty name counts as none and leaves the choice open.
    if (!data_->name.IsEmpty()) {
        JVX_THROW(InvalidOperationException);
    }
    data_->name = name;
}

ThreadPriority Thread::GetPriority() const
{
    ThreadData& data = data_.ToObject();
    if ((Load(data.state) & (ThreadState::Aborted | ThreadState::Unstarted | ThreadState::Stopped)) != 0) {
        JVX_THROW(ThreadStateException);
    }
    int level = ThreadPriority::Normal;
    // The level comes from the system thread, not from the remembered data.priority.
    if (!Os::Thread::GetThreadPriority(LoadHandle(data.handle), &level)) {
        JVX_THROW(ThreadStateException);
    }
    return ThreadPriority(level);
}

void Thread::SetPriority(ThreadPriority priority)
{
    ThreadData& data = data_.ToObject();
    // Unlike GetPriority this accepts an unstarted thread: the value is kept, the missing handle
    // ends the call early, and Start applies it.
    if ((Load(data.state) & (ThreadState::Aborted | ThreadState::Stopped)) != 0) {
        JVX_THROW(ThreadStateException);
    }
    data.priority = priority;
    void* const handle = LoadHandle(data.handle);
    if (handle == nullptr) {
        return;
    }
    if (!Os::Thread::SetThreadPriority(handle, priority)) {
        JVX_THROW(ThreadStateException);
    }
}

IntPtr Thread::GetHandle() const
{
    return LoadHandle(data_->handle);
}

long long Thread::GetThreadId() const
{
    return LoadId(data_->threadId);
}

} // namespace Jvx::System::Threading
