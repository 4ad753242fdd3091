#pragma once

#include "Core/System/Collections/Generic/IList.hpp"
#include "Core/System/IntPtr.hpp"
#include "Core/System/Object.hpp"
#include "Core/System/Sp.hpp"
#include "Core/System/String.hpp"

namespace Jvx::System {
class TimeSpan;
}

namespace Jvx::System::Threading {

// The operating-system handle that wait-handle objects share, held as an
// IntPtr. Copies of a wait handle share one holder; the object that drops the
// last share closes the operating-system object.
// Base of the waitable objects: waits with time-outs in milliseconds (-1
// without limit, 0 to test once) and the waits over several handles.
class WaitHandle : public Object {
public:
    static constexpr int WaitTimeout = 258;
    static constexpr int MaxHandles = 2048;

    WaitHandle() = default;
    explicit WaitHandle(Sp<IntPtr> const& handle) : handle_(handle) {}
    WaitHandle(WaitHandle const&) = default;
    WaitHandle& operator=(WaitHandle const&) = default;
    ~WaitHandle() override;

    // Drops this object's share of the handle.
    virtual void Close();
    // Waits without limit; the calling thread shows WaitSleepJoin and an
    // Interrupt ends the wait with ThreadInterruptedException.
    virtual bool WaitOne() const;
    // An empty holder throws std::exception; a null handle
    // AbandonedMutexException; a time below -1 ArgumentException.
    virtual bool WaitOne(int milliseconds) const;
    bool WaitOne(TimeSpan const& timeout) const;
    virtual bool Signal() const = 0;
    virtual bool Wait(int milliseconds) const = 0;

    Sp<IntPtr> GetHandle() const { return handle_; }
    void SetHandle(Sp<IntPtr> const& handle) { handle_ = handle; }

    // Signals one handle, then waits on the other; false when the signal failed.
    static bool SignalAndWait(WaitHandle const& toSignal, WaitHandle const& toWaitOn);
    static bool SignalAndWait(WaitHandle const& toSignal, WaitHandle const& toWaitOn, int milliseconds);
    // A span below 0 or above 2,147,483,647 ms: ArgumentOutOfRangeException.
    static bool SignalAndWait(WaitHandle const& toSignal, WaitHandle const& toWaitOn, TimeSpan const& timeout);
    // The index of a signalled handle, or WaitTimeout.
    static int WaitAny(Collections::Generic::IList<Sp<WaitHandle>>& handles);
    static int WaitAny(Collections::Generic::IList<Sp<WaitHandle>>& handles, int milliseconds);
    static int WaitAny(Collections::Generic::IList<Sp<WaitHandle>>& handles, TimeSpan const& timeout);
    // True when every handle was signalled. An entry without a handle can
    // never be signalled and is refused with ArgumentNullException.
    static bool WaitAll(Collections::Generic::IList<Sp<WaitHandle>>& handles);
    static bool WaitAll(Collections::Generic::IList<Sp<WaitHandle>>& handles, int milliseconds);
    static bool WaitAll(Collections::Generic::IList<Sp<WaitHandle>>& handles, TimeSpan const& timeout);

protected:
    // The handle value; null when there is no holder or it holds none.
    void* Raw() const noexcept { return handle_.IsEmpty() ? nullptr : handle_.ToObject().ToPointer(); }
    // True when this object is the only one holding its handle.
    bool SoleHolder() const noexcept;

    Sp<IntPtr> handle_;
};

enum class EventResetMode { AutoReset = 0, ManualReset = 1 };

// An event of the operating-system layer, named or unnamed.
class EventWaitHandle : public WaitHandle {
public:
    EventWaitHandle() = default;
    explicit EventWaitHandle(Sp<IntPtr> const& handle) : WaitHandle(handle) {}
    EventWaitHandle(bool initialState, EventResetMode mode);
    EventWaitHandle(bool initialState, EventResetMode mode, String const& name);
    // createdNew is false when an event of that name existed already.
    EventWaitHandle(bool initialState, EventResetMode mode, String const& name, bool& createdNew);
    EventWaitHandle(EventWaitHandle const& other) : WaitHandle(other) {}
    EventWaitHandle& operator=(EventWaitHandle const& other);
    ~EventWaitHandle() override;

    bool Equals(Object const& other) const override;
    bool Equals(EventWaitHandle const& other) const;

    // An event of that name, else IOException; a name over 128 bytes ArgumentException.
    static Up<EventWaitHandle> OpenExisting(String const& name);

    void Close() override;
    bool Signal() const override;
    bool Set() const { return Signal(); }
    bool Reset() const;
    bool Wait(int milliseconds) const override;

private:
    void Init(bool initialState, EventResetMode mode, String const& name, bool& createdNew);
};

// An event that lets one waiter through, then resets itself.
class AutoResetEvent : public EventWaitHandle {
public:
    explicit AutoResetEvent(bool initialState) : EventWaitHandle(initialState, EventResetMode::AutoReset) {}
    ~AutoResetEvent() override;
};

// An event that stays set until Reset.
class ManualResetEvent : public EventWaitHandle {
public:
    explicit ManualResetEvent(bool initialState) : EventWaitHandle(initialState, EventResetMode::ManualReset) {}
    ~ManualResetEvent() override;
};

// A process-local lock of the operating-system layer, optionally named so
// that objects of one name share it. Not recursive.
class Mutex : public WaitHandle {
public:
    Mutex() : Mutex(false) {}
    explicit Mutex(bool initiallyOwned);
    Mutex(bool initiallyOwned, String const& name);
    Mutex(bool initiallyOwned, String const& name, bool& createdNew);
    explicit Mutex(Sp<IntPtr> const& handle) : WaitHandle(handle) {}
    Mutex(Mutex const& other) : WaitHandle(other) {}
    Mutex& operator=(Mutex const& other);
    ~Mutex() override;

    bool Equals(Object const& other) const override;
    bool Equals(Mutex const& other) const;

    static Up<Mutex> OpenExisting(String const& name);

    void Close() override;
    bool Signal() const override;
    bool Wait(int milliseconds) const override;
    // Failure to release: ApplicationException.
    void ReleaseMutex() const;

private:
    void Initialize(bool initiallyOwned, String const& name, bool& createdNew);
};

} // namespace Jvx::System::Threading
