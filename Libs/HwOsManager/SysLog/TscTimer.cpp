/*
 * Measures time in ticks of a counter that tests can replace. The first timer constructed sets the
 * shared frequency by sleeping, and reset() then records a start and a deadline for the queries.
 * Call reset() before asking for a timeout or a duration.
 */
#include "TscTimer.h"

#include <Wyx/WyxTime.h>

std::uint64_t CTscTimer::freq = 0;

namespace {
CTscTimer::Counter g_counter = nullptr;
}

void CTscTimer::SetCounter(Counter counter)
{
    g_counter = counter;
}

std::uint64_t CTscTimer::Now()
{
    return g_counter != nullptr ? g_counter() : Wyx_RdTsc();
}

CTscTimer::CTscTimer(unsigned calibrationMs)
{
    if (freq == 0) {
        if (calibrationMs == 0) {
            calibrationMs = 1;
        }
        const std::uint64_t first = Now();
        Wyx_Sleep(calibrationMs);
        const std::uint64_t second = Now();
        // Ticks per second: 30,000,000 ticks over 10 ms give 3,000,000,000.
        freq = (second - first) * 1000u / calibrationMs;
    }
}

void CTscTimer::reset(unsigned timeoutUs)
{
    start = Now();
    // The product can exceed 64 bits, so it is formed in 128 bits before the division.
    const unsigned __int128 ticks = static_cast<unsigned __int128>(timeoutUs) * freq / 1000000u;
    deadline = start + static_cast<std::uint64_t>(ticks);
}

bool CTscTimer::isTimedOut() const
{
    return Now() >= deadline;
}

std::uint64_t CTscTimer::getDuration(unsigned unitsPerSecond) const
{
    // Without a frequency no conversion is possible, so a very large duration is returned instead
    // of dividing by zero.
    if (freq == 0) {
        return 0xFFFFFFFFu;
    }
    // A start of 0 means reset() has not been called.
    if (start == 0) {
        return 0;
    }
    const unsigned __int128 units = static_cast<unsigned __int128>(Now() - start) * unitsPerSecond / freq;
    return static_cast<std::uint64_t>(units);
}

std::uint64_t CTscTimer::getNbrTick() const
{
    return Now() - start;
}
