/*
 * Reads the CPU time used by the calling thread, so time it spends asleep does not count.
 */
#include <QRV/Generic/Profiler/Profiler.h>

#include <ctime>

namespace QRV::Generic::Profiler {

PerThreadClock::time_point PerThreadClock::now() noexcept
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return time_point(std::chrono::nanoseconds(static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec));
}

} // namespace QRV::Generic::Profiler
