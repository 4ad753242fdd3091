/*
 * Supplies the clock for the drivers' waits: the installed one, or the built-in tick clock while
 * none is set.
 */
#include "DeviceClock.h"

#include <Wyx/WyxTime.h>

#include <atomic>
#include <thread>

namespace Qrv::Device {

std::uint32_t TickClock::NowMs()
{
    return Wyx_GetTickCount();
}

void TickClock::SleepMs(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {
TickClock g_tick;
std::atomic<IClock*> g_clock{nullptr};
} // namespace

IClock& Clock()
{
    IClock* clock = g_clock.load();
    return clock != nullptr ? *clock : g_tick;
}

// The clock is not owned and must outlive its installation; null brings back g_tick.
void InstallClock(IClock* clock)
{
    g_clock.store(clock);
}

} // namespace Qrv::Device
