/*
 * Implements waiting and signalling on events and mutexes over the Os::Event and Os::Mutex calls.
 * The base class checks arguments and builds the waits on one or several handles from Signal and
 * Wait, which EventWaitHandle and Mutex implement. A native handle sits in a shared holder,
 * handle_, so copies refer to the same system object. The last copy to be closed or destroyed also
 * closes the native handle. After Close the holder is empty and the object can't be waited on
 * until another is assigned to it.
 */
#include "Core/System/Threading/WaitHandle.hpp"

#include <chrono>
#include <vector>

#include "Core/System/ApplicationException.hpp"
#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/IO/IOException.hpp"
#include "Core/System/Os/Event.h"
#include "Core/System/Os/Mutex.h"
#include "Core/System/Threading/AbandonedMutexException.hpp"
#include "SpanMilliseconds.hpp"
#include "Core/System/Threading/Thread.hpp"
#include "Core/System/Type.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System::Threading {

namespace {

// Shared precondition of WaitAny and WaitAll. An empty list is reported like a null one, while a
// bad timeout or more than MaxHandles entries gives ArgumentException. Single entries are not
// looked at, since the two callers treat empty ones differently.
void CheckList(Collections::Generic::IList<Sp<WaitHandle>>& handles, int milliseconds)
{
    if (IsNullRef(handles) || handles.Count() == 0) {
        JVX_THROW(ArgumentNullException);
    }
    if (milliseconds < -1 || handles.Count() > WaitHandle::MaxHandles) {
        JVX_THROW(ArgumentException);
    }
}

// Time since `start` has reached the limit (never for -1). Measured on the
// monotonic clock: a step of the wall clock must neither end a wait early nor
// stretch it.
bool Expired(std::chrono::steady_clock::time_point start, int milliseconds)
{
    if (milliseconds == -1) {
        return false;
    }
    return std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(milliseconds);
}

} // namespace

WaitHandle::~WaitHandle() = default;

// Drops only this object's share of the holder. Closing the native handle is left to the derived
// Close, which must do it before calling this.
void WaitHandle::Close()
{
    handle_.Reset(static_cast<IntPtr*>(nullptr));
}

// True when no other copy shares the holder, which is the condition for closing the native handle.
// An already closed object yields false, so a second Close does nothing more.
bool WaitHandle::SoleHolder() const noexcept
{
    return !handle_.IsEmpty() && handle_.UseCount() == 1;
}

bool WaitHandle::WaitOne() const
{
    if (handle_.ToObject().ToPointer() == nullptr) { // an empty holder throws here
        JVX_THROW(AbandonedMutexException);
    }
    // Through the thread: the caller shows WaitSleepJoin and can be interrupted.
    return Thread::DoWait(*this, -1);
}

// Calls Wait directly instead of going through Thread::DoWait as the overload without a limit
// does. That makes WaitOne(0) a plain poll, which WaitAny and WaitAll rely on.
bool WaitHandle::WaitOne(int milliseconds) const
{
    if (handle_.ToObject().ToPointer() == nullptr) { // an empty holder throws here
        JVX_THROW(AbandonedMutexException);
    }
    if (milliseconds < -1) {
        JVX_THROW(ArgumentException);
    }
    return Wait(milliseconds);
}

bool WaitHandle::WaitOne(TimeSpan const& timeout) const
{
    return WaitOne(SpanMilliseconds(timeout));
}

// The division drops part milliseconds: 1.9 ms waits 1 ms. A span of -1 ms is refused here, so an
// unlimited wait needs the overload without a timeout. The upper bound is the largest int, which
// keeps the later cast exact.
bool WaitHandle::SignalAndWait(WaitHandle const& toSignal, WaitHandle const& toWaitOn, TimeSpan const& timeout)
{
    long long const milliseconds = timeout.Ticks() / TimeSpan::TicksPerMillisecond;
    if (milliseconds < 0 || milliseconds > 2147483647LL) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return SignalAndWait(toSignal, toWaitOn, static_cast<int>(milliseconds));
}

int WaitHandle::WaitAny(Collections::Generic::IList<Sp<WaitHandle>>& handles, TimeSpan const& timeout)
{
    return WaitAny(handles, SpanMilliseconds(timeout));
}

bool WaitHandle::WaitAll(Collections::Generic::IList<Sp<WaitHandle>>& handles, TimeSpan const& timeout)
{
    return WaitAll(handles, SpanMilliseconds(timeout));
}

bool WaitHandle::SignalAndWait(WaitHandle const& toSignal, WaitHandle const& toWaitOn)
{
    return SignalAndWait(toSignal, toWaitOn, -1);
}

// A result of false has two sources: the signal failed and no wait was begun, or the wait itself
// returned false.
bool WaitHandle::SignalAndWait(WaitHandle const& toSignal, WaitHandle const& toWaitOn, int milliseconds)
{
    if (!toSignal.Signal()) {
        return false;
    }
    return toWaitOn.Wait(milliseconds);
}

int WaitHandle::WaitAny(Collections::Generic::IList<Sp<WaitHandle>>& handles)
{
    return WaitAny(handles, -1);
}

// Polls the handles in list order and returns the index of the first that passes, so with several
// ready the lowest index wins. Handles after it are not touched in that round.
int WaitHandle::WaitAny(Collections::Generic::IList<Sp<WaitHandle>>& handles, int milliseconds)
{
    CheckList(handles, milliseconds);
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int i = 0; i < handles.Count(); ++i) {
            Sp<WaitHandle> const& entry = handles[i];
            // Empty entries are skipped but keep their position, so the result is still an index
            // into the caller's list.
            if (!entry.IsEmpty() && entry.ToObject().WaitOne(0)) {
                return i;
            }
        }
        // Checked after a full round, so even a timeout of 0 polls every entry once.
        if (Expired(start, milliseconds)) {
            return WaitTimeout;
        }
    }
}

bool WaitHandle::WaitAll(Collections::Generic::IList<Sp<WaitHandle>>& handles)
{
    return WaitAll(handles, -1);
}

bool WaitHandle::WaitAll(Collections::Generic::IList<Sp<WaitHandle>>& handles, int milliseconds)
{
    CheckList(handles, milliseconds);
    // Unlike WaitAny, an empty entry is an error here. Looking for one before the first poll
    // ensures that no handle has been acquired when this throws.
    for (int i = 0; i < handles.Count(); ++i) {
        if (handles[i].IsEmpty()) {
            JVX_THROW(ArgumentNullException);
        }
    }
    // One flag for each list position, kept across rounds. A successful wait can change the
    // object, as when it takes a mutex, so a handle that has passed must not be waited on again.
    std::vector<bool> passed(static_cast<std::size_t>(handles.Count()), false);
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        bool all = true;
        for (int i = 0; i < handles.Count(); ++i) {
            std::size_t k = static_cast<std::size_t>(i);
            if (!passed[k]) {
                passed[k] = handles[i].ToObject().WaitOne(0);
            }
            // The round goes on after a failure, so later handles can pass in the same round.
            all = all && passed[k];
        }
        if (all) {
            return true;
        }
        if (Expired(start, milliseconds)) {
            return false;
        }
    }
}

// ---- EventWaitHandle

EventWaitHandle::EventWaitHandle(bool initialState, EventResetMode mode)
{
    bool createdNew = false;
    Init(initialState, mode, String(), createdNew);
}

EventWaitHandle::EventWaitHandle(bool initialState, EventResetMode mode, String const& name)
{
    bool createdNew = false;
    Init(initialState, mode, name, createdNew);
}

EventWaitHandle::EventWaitHandle(bool initialState, EventResetMode mode, String const& name, bool& createdNew)
{
    Init(initialState, mode, name, createdNew);
}

// Common part of the constructors. On failure the holder is emptied before the throw, and
// createdNew is left as the caller set it.
void EventWaitHandle::Init(bool initialState, EventResetMode mode, String const& name, bool& createdNew)
{
    int error = 0;
    void* handle = Os::Event::Create(mode == EventResetMode::ManualReset, initialState,
                                     IsNullRef(name) ? "" : name.c_str(), &error);
    handle_.Reset(new IntPtr(handle));
    if (error == Os::Event::ErrorName) {
        handle_.Reset(static_cast<IntPtr*>(nullptr));
        JVX_THROW(ArgumentException);
    }
    if (error == Os::Event::ErrorResources || handle == nullptr) {
        handle_.Reset(static_cast<IntPtr*>(nullptr));
        JVX_THROW(IO::IOException);
    }
    // Any other code that got this far still comes with a usable handle, but not with a newly
    // created event.
    createdNew = error == Os::Event::ErrorNone;
}

EventWaitHandle& EventWaitHandle::operator=(EventWaitHandle const& other)
{
    // On self-assignment Close would empty the very holder that is copied next. Otherwise the old
    // event is released first, then the other's holder is shared.
    if (this != &other) {
        Close();
        handle_ = other.handle_;
    }
    return *this;
}

EventWaitHandle::~EventWaitHandle()
{
    // The base destructor doesn't close the native event, so it has to happen here.
    EventWaitHandle::Close();
}

bool EventWaitHandle::Equals(Object const& other) const
{
    // Both objects must have exactly the same type, which also makes the static_cast below valid.
    // Mutex uses dynamic_cast instead and so accepts derived types.
    if (IsNullRef(other) || !other.GetType().Equals(GetType())) {
        return false;
    }
    return Equals(static_cast<EventWaitHandle const&>(other));
}

bool EventWaitHandle::Equals(EventWaitHandle const& other) const
{
    return !IsNullRef(other) && handle_ == other.handle_;
}

Up<EventWaitHandle> EventWaitHandle::OpenExisting(String const& name)
{
    int error = 0;
    void* handle = Os::Event::Open(IsNullRef(name) ? "" : name.c_str(), &error);
    if (error == Os::Event::ErrorName) {
        JVX_THROW(ArgumentException);
    }
    if (error != Os::Event::ErrorNone || handle == nullptr) {
        JVX_THROW(IO::IOException);
    }
    return Up<EventWaitHandle>(new EventWaitHandle(Sp<IntPtr>(new IntPtr(handle))));
}

void EventWaitHandle::Close()
{
    // Must run before WaitHandle::Close, which drops the holder through which the native handle is
    // reached.
    if (SoleHolder() && Raw() != nullptr) {
        Os::Event::Close(Raw());
    }
    WaitHandle::Close();
}

bool EventWaitHandle::Signal() const
{
    if (Raw() == nullptr) {
        JVX_THROW(AbandonedMutexException);
    }
    return Os::Event::Set(Raw());
}

bool EventWaitHandle::Reset() const
{
    return Os::Event::Reset(handle_.ToObject().ToPointer());
}

bool EventWaitHandle::Wait(int milliseconds) const
{
    if (Raw() == nullptr) {
        JVX_THROW(AbandonedMutexException);
    }
    // WaitOne(int) already refuses such values with ArgumentException, so this one reaches callers
    // that use Wait directly, such as SignalAndWait.
    if (milliseconds < -1) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return Os::Event::Wait(Raw(), milliseconds);
}

AutoResetEvent::~AutoResetEvent() = default;
ManualResetEvent::~ManualResetEvent() = default;

// ---- Mutex

Mutex::Mutex(bool initiallyOwned)
{
    bool createdNew = false;
    Initialize(initiallyOwned, String(), createdNew);
}

Mutex::Mutex(bool initiallyOwned, String const& name)
{
    bool createdNew = false;
    Initialize(initiallyOwned, name, createdNew);
}

Mutex::Mutex(bool initiallyOwned, String const& name, bool& createdNew)
{
    Initialize(initiallyOwned, name, createdNew);
}

// Follows the same steps as EventWaitHandle::Init, with the error codes of Os::Mutex.
void Mutex::Initialize(bool initiallyOwned, String const& name, bool& createdNew)
{
    unsigned int error = 0;
    void* handle = Os::Mutex::Create(initiallyOwned, IsNullRef(name) ? "" : name.c_str(), &error);
    handle_.Reset(new IntPtr(handle));
    if (error == Os::Mutex::ErrorName) {
        handle_.Reset(static_cast<IntPtr*>(nullptr));
        JVX_THROW(ArgumentException);
    }
    if (error == Os::Mutex::ErrorResources || handle == nullptr) {
        handle_.Reset(static_cast<IntPtr*>(nullptr));
        JVX_THROW(IO::IOException);
    }
    createdNew = error == Os::Mutex::ErrorNone;
}

Mutex& Mutex::operator=(Mutex const& other)
{
    if (this != &other) {
        Close();
        handle_ = other.handle_;
    }
    return *this;
}

Mutex::~Mutex()
{
    Mutex::Close();
}

bool Mutex::Equals(Object const& other) const
{
    auto const* mutex = IsNullRef(other) ? nullptr : dynamic_cast<Mutex const*>(&other);
    return mutex != nullptr && Equals(*mutex);
}

bool Mutex::Equals(Mutex const& other) const
{
    return !IsNullRef(other) && handle_ == other.handle_;
}

Up<Mutex> Mutex::OpenExisting(String const& name)
{
    // A null or empty name is refused before the system call, whereas
    // EventWaitHandle::OpenExisting passes it on and leaves the verdict to Os::Event.
    if (IsNullRef(name) || name.IsEmpty()) {
        JVX_THROW(ArgumentNullException);
    }
    unsigned int error = 0;
    void* handle = Os::Mutex::Open(name.c_str(), &error);
    if (error == Os::Mutex::ErrorName) {
        JVX_THROW(ArgumentException);
    }
    if (error != Os::Mutex::ErrorNone || handle == nullptr) {
        JVX_THROW(IO::IOException);
    }
    return Up<Mutex>(new Mutex(Sp<IntPtr>(new IntPtr(handle))));
}

void Mutex::Close()
{
    if (SoleHolder() && Raw() != nullptr) {
        Os::Mutex::Close(Raw());
    }
    WaitHandle::Close();
}

// Signalling a mutex means releasing it. A failed release is returned as false here, which lets
// SignalAndWait stop; ReleaseMutex turns the same failure into ApplicationException.
bool Mutex::Signal() const
{
    if (Raw() == nullptr) {
        JVX_THROW(IO::IOException);
    }
    return Os::Mutex::ReleaseMutex(Raw());
}

bool Mutex::Wait(int milliseconds) const
{
    if (Raw() == nullptr) {
        JVX_THROW(IO::IOException);
    }
    if (milliseconds < -1) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return Os::Mutex::Wait(Raw(), milliseconds);
}

void Mutex::ReleaseMutex() const
{
    if (Raw() == nullptr) {
        JVX_THROW(IO::IOException);
    }
    if (!Os::Mutex::ReleaseMutex(Raw())) {
        JVX_THROW(ApplicationException);
    }
}

} // namespace Jvx::System::Threading
