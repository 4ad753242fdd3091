/*
 * Gives two enum-like classes their tables of numbers and names. GetValues passes static rows to
 * Detail::EnumTable and returns the dictionary by reference.
 */
#include "Core/System/Threading/ThreadState.hpp"

#include "../EnumTable.hpp"

namespace Jvx::System::Threading {

namespace {

// Apart from 0, each value is its own bit, so states can be combined: 4 | 32 = 36 is Background
// with WaitSleepJoin.
constexpr Detail::EnumRow kStates[] = {
    {0, "Running"},  {1, "StopRequested"},  {2, "SuspendRequested"}, {4, "Background"},      {8, "Unstarted"},
    {16, "Stopped"}, {32, "WaitSleepJoin"}, {64, "Suspended"},       {128, "AbortRequested"}, {256, "Aborted"},
};

constexpr Detail::EnumRow kPriorities[] = {
    {0, "Lowest"}, {1, "BelowNormal"}, {2, "Normal"}, {3, "AboveNormal"}, {4, "Highest"},
};

} // namespace

ThreadState::~ThreadState() = default;

Collections::Generic::IDictionary<int, String> const& ThreadState::GetValues() const
{
    return Detail::EnumTable<ThreadState>(kStates);
}

bool ThreadState::TryParse(String const& text, bool ignoreCase, ThreadState& result)
{
    // The cast selects the EnumDeprecated overload; without it this function would call itself.
    return ThreadState().TryParse(text, ignoreCase, static_cast<EnumDeprecated&>(result));
}

ThreadPriority::~ThreadPriority() = default;

Collections::Generic::IDictionary<int, String> const& ThreadPriority::GetValues() const
{
    return Detail::EnumTable<ThreadPriority>(kPriorities);
}

} // namespace Jvx::System::Threading
