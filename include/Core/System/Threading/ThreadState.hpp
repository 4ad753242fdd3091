#pragma once

#include "Core/System/EnumDeprecated.hpp"
#include "Core/System/FlagsEnum.hpp"

namespace Jvx::System::Threading {

// The state of a managed thread: a combination of flags.
class ThreadState : public FlagsEnum {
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

    ThreadState(Value value = Running) noexcept : FlagsEnum(value) {}
    explicit ThreadState(int value) noexcept : FlagsEnum(value) {}
    ThreadState(ThreadState const&) = default;
    ThreadState& operator=(ThreadState const&) = default;
    ~ThreadState() override;

    operator int() const noexcept { return value_; }
    // The table of the flags' names, filled once per process.
    Collections::Generic::IDictionary<int, String> const& GetValues() const override;

    using FlagsEnum::TryParse;
    // Names separated by commas (blanks around them allowed), or one decimal
    // number. False, with the flags matched so far, on an unknown name.
    static bool TryParse(String const& text, bool ignoreCase, ThreadState& result);
};

// The scheduling level of a managed thread.
class ThreadPriority : public EnumDeprecated {
public:
    enum Value { Lowest = 0, BelowNormal = 1, Normal = 2, AboveNormal = 3, Highest = 4 };

    ThreadPriority(Value value = Normal) noexcept : EnumDeprecated(value) {}
    explicit ThreadPriority(int value) noexcept : EnumDeprecated(value) {}
    ThreadPriority(ThreadPriority const&) = default;
    ThreadPriority& operator=(ThreadPriority const&) = default;
    ~ThreadPriority() override;

    operator int() const noexcept { return value_; }
    Collections::Generic::IDictionary<int, String> const& GetValues() const override;
};

} // namespace Jvx::System::Threading
