#pragma once

#include "Core/System/Object.hpp"

namespace Jvx::System {
class TimeSpan;
}

namespace Jvx::System::Threading {

// Any object as a lock, identified by its address. A monitor records no
// owner and counts no recursion: the holder must not enter again, and an
// exit by any thread releases it.
class Monitor {
public:
    Monitor() = delete;

    static void Enter(Object const& obj);
    // InvalidOperationException when no attempt was made.
    static void Enter(Object const& obj, bool& lockTaken);
    static bool TryEnter(Object const& obj);
    // -1 without limit, 0 to try once; below -1 no attempt is made.
    static bool TryEnter(Object const& obj, int milliseconds);
    static bool TryEnter(Object const& obj, TimeSpan const& timeout);
    static bool TryEnter(Object const& obj, bool& lockTaken);
    // True when an attempt was made; lockTaken tells whether it succeeded. A
    // timed-out attempt withdraws itself.
    static bool TryEnter(Object const& obj, int milliseconds, bool& lockTaken);
    static bool TryEnter(Object const& obj, TimeSpan const& timeout, bool& lockTaken);
    // InvalidOperationException for an object that is not entered.
    static void Exit(Object const& obj);
    // True while some thread holds or awaits the object's monitor.
    static bool IsEntered(Object const& obj);

private:
    static bool Add(Object const& obj, int milliseconds);
    static void Remove(Object const& obj);
};

} // namespace Jvx::System::Threading

// Holds an object's monitor for the lifetime of a local object.
class __lo_ck__ {
public:
    explicit __lo_ck__(Jvx::System::Object const& obj);
    __lo_ck__(__lo_ck__ const&) = delete;
    __lo_ck__& operator=(__lo_ck__ const&) = delete;
    ~__lo_ck__();
    bool locked() const noexcept { return object_ != nullptr; }
    // Exits the monitor once; later calls do nothing.
    void unlock();

private:
    Jvx::System::Object const* object_;
};
