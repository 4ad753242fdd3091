/*
 * Records timings per numbered bench in a generic profiler and reports them as ticks of
 * GL_NqzTimer_O. Enter and leave calls feed it directly, while SetStats adds a duration that was
 * measured elsewhere. The profiler's figures are handled as nanoseconds, so ticks are converted on
 * the way in and back on the way out. GetStats does the reading, and the single-figure getters go
 * through it. Both directions depend on the timer's CPU frequency.
 */
#include "CPerformance.h"

#include "Assertion.h"
#include "NqzTimer.h"

#include <QRV/Generic/Profiler/Profiler.h>

#include <limits>

namespace {
constexpr unsigned long long kUnitsPerSecond[4] = {1ull, 1000ull, 1000000ull, 1000000000ull};
constexpr unsigned long long kAllOnes = ~0ull;

struct Figures {
    std::int64_t last = 0;
    std::int64_t min = std::numeric_limits<std::int64_t>::max();
    std::int64_t max = std::numeric_limits<std::int64_t>::min();
    std::uint64_t total = 0;
    std::uint32_t count = 0;
};

// Takes nanoseconds, despite its name: 2,999 ns becomes 2 microseconds, which is 2,000 ticks at 1
// GHz.
unsigned long long UsToTicks(std::int64_t ns)
{
    // Truncated to microseconds first, as the figures are reported; the
    // signed-to-unsigned conversion wraps like the 64-bit original.
    return CHwqProfiler::UnitsToTicks(static_cast<unsigned long long>(ns / 1000), PERF_UNITS_MICROSECONDS);
}
} // namespace

CHwqProfiler::CHwqProfiler(unsigned int benches) : m_pProfiler(new Generic(benches)), m_NbBenches_U32(benches) {}

CHwqProfiler::~CHwqProfiler() { delete m_pProfiler; }

void CHwqProfiler::V_EnterBench(unsigned int bench)
{
    // A bench number out of range is ignored silently, so a caller gets no sign that nothing was
    // timed.
    if (bench < m_NbBenches_U32)
        m_pProfiler->Enter(bench);
}

void CHwqProfiler::V_LeaveBench(unsigned int bench)
{
    if (bench < m_NbBenches_U32)
        m_pProfiler->Leave(bench);
}

std::uint64_t CHwqProfiler::GetMemoryUsage() const { return sizeof(CHwqProfiler); }

bool CHwqProfiler::SetStats(unsigned int bench, unsigned long long ticks)
{
    if (bench >= m_NbBenches_U32)
        return false;
    // Stored as nanoseconds, so a later read can return less than was put in: at 1 GHz, 1,500
    // ticks come back as 1,000.
    m_pProfiler->Add(bench, static_cast<std::int64_t>(TicksToUnits(ticks, PERF_UNITS_NANOSECONDS)));
    return true;
}

void CHwqProfiler::ResetStats(unsigned int bench)
{
    if (bench < m_NbBenches_U32)
        m_pProfiler->Reset(bench);
}

bool CHwqProfiler::GetStats(unsigned int bench, STAT_VARIABLE* stats)
{
    // A null pointer is reported as an assertion, whereas a bad bench number below just returns
    // false and leaves the caller's structure untouched.
    if (stats == nullptr) {
        AssertionFailed(__FILE__, __LINE__);
        return false;
    }
    if (bench >= m_NbBenches_U32)
        return false;
    Figures f;
    const auto type = m_Type_E;
    m_pProfiler->Read(bench, [&](const Generic::Item& item) {
        auto take = [&](const auto& m) {
            f.last = m.GetLast();
            f.min = m.GetMin();
            f.max = m.GetMax();
            f.total = m.GetTotal();
            f.count = m.GetCount();
        };
        if (type == PROFILER_EX_WALL_CLOCK)
            take(item.elapsed);
        else if (type == PROFILER_EX_THREAD_TIME)
            take(item.processor);
    });
    stats->Last_U64 = UsToTicks(f.last);
    stats->Min_U64 = UsToTicks(f.min);
    stats->Max_U64 = UsToTicks(f.max);
    // The count is tested first because a bench without samples would divide by zero.
    stats->Mean_U64 = f.count == 0 ? 0 : UsToTicks(static_cast<std::int64_t>(f.total / f.count));
    stats->Reserved_U64[0] = stats->Reserved_U64[1] = stats->Reserved_U64[2] = 0;
    stats->Count_U64 = f.count;
    return true;
}

// Returns 0 for an invalid bench too, so callers who must tell the two apart need GetStats.
unsigned long long CHwqProfiler::GetMin(unsigned int bench)
{
    STAT_VARIABLE s;
    return GetStats(bench, &s) ? s.Min_U64 : 0;
}
unsigned long long CHwqProfiler::GetMax(unsigned int bench)
{
    STAT_VARIABLE s;
    return GetStats(bench, &s) ? s.Max_U64 : 0;
}
unsigned long long CHwqProfiler::GetLast(unsigned int bench)
{
    STAT_VARIABLE s;
    return GetStats(bench, &s) ? s.Last_U64 : 0;
}
unsigned long long CHwqProfiler::GetMean(unsigned int bench)
{
    STAT_VARIABLE s;
    return GetStats(bench, &s) ? s.Mean_U64 : 0;
}

unsigned long long CHwqProfiler::TicksToUnits(unsigned long long ticks, PERF_UNITS units)
{
    const unsigned long long freq = GL_NqzTimer_O.GetCpuFrequency();
    // The bound keeps the table index valid, and a zero frequency would break the division; all
    // ones marks either failure.
    if (units > PERF_UNITS_NANOSECONDS || freq == 0)
        return kAllOnes;
    // Multiplying before dividing keeps the precision: 1,500 ticks at 1 GHz give 1 microsecond,
    // where dividing first would give 0.
    return ticks * kUnitsPerSecond[units] / freq;
}

unsigned long long CHwqProfiler::UnitsToTicks(unsigned long long value, PERF_UNITS units)
{
    const unsigned long long freq = GL_NqzTimer_O.GetCpuFrequency();
    if (units > PERF_UNITS_NANOSECONDS || freq == 0)
        return kAllOnes;
    return value * freq / kUnitsPerSecond[units];
}

unsigned long long CHwqProfiler::ToProfileValue(std::chrono::duration<long long, std::nano> d)
{
    // Drops the part below a microsecond just as GetStats does, so both yield comparable values.
    return UnitsToTicks(static_cast<unsigned long long>(d.count() / 1000), PERF_UNITS_MICROSECONDS);
}
