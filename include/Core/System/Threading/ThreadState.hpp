#pragma once

#include "Core/System/Object.hpp"

namespace Jvx::System {
class String;
}

namespace Jvx::System::Threading {

// The state of a managed thread: a combination of flags.
class ThreadState : public Object {
public:
    enum Value {
        Running = 0,
        StopRequested = 1,
        SuspendRequested = 2,
        Background = 4,
        Unstarted = 8,
        Stopped = 16,
        WaitSleepJoin = 32,
        Suspended = 64,
        AbortRequested = 128,
        Aborted = 256,
    };

    ThreadState(Value value = Running) noexcept : value_(value) {}
    explicit ThreadState(int value) noexcept : value_(value) {}
    ThreadState(ThreadState const&) = default;
    ThreadState& operator=(ThreadState const&) = default;
    ~ThreadState() override;

    operator int() const noexcept { return value_; }
    // The names of the flags joined by ", ", lowest first; the decimal text
    // when a bit has no name.
    String ToString() const override;
    // Made only of named flags.
    bool IsValid() const noexcept;
    // Names separated by commas (blanks around them allowed), or one decimal
    // number. False, with the flags matched so far, on an unknown name.
    static bool TryParse(String const& text, bool ignoreCase, ThreadState& result);

private:
    int value_;
};

// The scheduling level of a managed thread.
class ThreadPriority : public Object {
public:
    enum Value { Lowest = 0, BelowNormal = 1, Normal = 2, AboveNormal = 3, Highest = 4 };

    ThreadPriority(Value value = Normal) noexcept : value_(value) {}
    explicit ThreadPriority(int value) noexcept : value_(value) {}
    ThreadPriority(ThreadPriority const&) = default;
    ThreadPriority& operator=(ThreadPriority const&) = default;
    ~ThreadPriority() override;

    operator int() const noexcept { return value_; }
    // The name, or the decimal text of a value without one.
    String ToString() const override;
    bool IsValid() const noexcept { return value_ >= Lowest && value_ <= Highest; }

private:
    int value_;
};

} // namespace Jvx::System::Threading
