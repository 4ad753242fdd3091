#pragma once

#include "Core/System/Delegate.hpp"
#include "Core/System/IntPtr.hpp"
#include "Core/System/Object.hpp"
#include "Core/System/Sp.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Threading/ThreadState.hpp"
#include "Core/System/Up.hpp"

namespace Jvx::System::Collections::Generic {
template <class K, class V>
class Dictionary;
}

namespace Jvx::System {
class TimeSpan;
}

namespace Jvx::System::Threading {

class WaitHandle;

using ThreadStart = Delegate<void>;
using ParameterizedThreadStart = Delegate<void, Object&>;
using ConstParameterizedThreadStart = Delegate<void, Object const&>;

// A managed thread. Interruption and abortion are cooperative: Interrupt
// wakes the target from its Sleep, wait or Join (or marks it for the next
// one), and the target raises ThreadInterruptedException itself; an aborted
// thread raises ThreadAbortException at its next wait point and ends there.
class Thread : public Object {
public:
    class ThreadData : public Object {
    public:
        ThreadData();
        ~ThreadData() override;

        void* handle = nullptr;
        long long threadId = 0;
        String name;
        int state = ThreadState::Unstarted;
        ThreadStart startNoArgument;
        ParameterizedThreadStart startWithObject;
        ConstParameterizedThreadStart startWithConstObject;
        Object* parameter = nullptr;
        int maxStackSize = 0;
        bool inCriticalRegion = false;
        bool interruptPending = false;
        bool abortPending = false;
        int priority = ThreadPriority::Normal;
        // Set to wake the thread from a sleep or a wait.
        void* wake = nullptr;
    };

    explicit Thread(ThreadStart const& start, int maxStackSize = 0);
    explicit Thread(ParameterizedThreadStart const& start, int maxStackSize = 0);
    explicit Thread(ConstParameterizedThreadStart const& start, int maxStackSize = 0);
    explicit Thread(Sp<ThreadData> const& data);
    Thread(Thread const& other);
    Thread& operator=(Thread const&) = delete;
    ~Thread() override;

    bool Equals(Object const& other) const override;
    bool Equals(Thread const& other) const;

    // ThreadStateException when started before.
    void Start();
    void Start(Object& parameter);
    void Start(Object const& parameter);
    void Start(Object* parameter);
    // ThreadStateException when the wait fails.
    void Join();
    // True when the thread ended within the time; -1 without limit.
    bool Join(int milliseconds);
    bool Join(TimeSpan const& timeout);
    // ThreadInterruptedException when the calling thread is interrupted;
    // -1 sleeps without limit (until interrupted).
    static void Sleep(int milliseconds);
    static void Sleep(TimeSpan const& timeout);
    void Interrupt();
    void Abort();
    void Suspend();
    void Resume();
    bool IsAlive() const;
    bool IsBackground() const;
    ThreadState GetState() const;
    String GetName() const;
    // InvalidOperationException when the thread has a name already.
    void SetName(String const& name);
    ThreadPriority GetPriority() const;
    void SetPriority(ThreadPriority priority);
    IntPtr GetHandle() const;
    long long GetThreadId() const;

    static Up<Thread> GetCurrentThread();
    static void BeginCriticalRegion();
    static void EndCriticalRegion();
    // A wait on `handle` that shows WaitSleepJoin and can be interrupted.
    static bool DoWait(WaitHandle const& handle, int milliseconds);
    static Collections::Generic::Dictionary<long long, Sp<ThreadData>>& GetThreads();

private:
    static void DoAddMainThread();
    static void ThreadRun(void* argument);
    Sp<ThreadData> data_;
};

} // namespace Jvx::System::Threading
