#pragma once
// Timing profiler of numbered code sections ("benches"): wall-clock and thread
// CPU time per bench, reported in ticks of GL_NqzTimer_O.
#include <chrono>
#include <cstdint>

// Statistics of one bench as the debug screens read them.
struct STAT_VARIABLE {
    std::uint64_t Last_U64 = 0;
    std::uint64_t Min_U64 = 0;
    std::uint64_t Max_U64 = 0;
    std::uint64_t Mean_U64 = 0;
    std::uint64_t Reserved_U64[3] = {0, 0, 0};
    std::uint64_t Count_U64 = 0;
};
static_assert(sizeof(STAT_VARIABLE) == 64, "STAT_VARIABLE is eight 64-bit words");

enum PERF_UNITS : std::uint32_t {
    PERF_UNITS_SECONDS = 0,
    PERF_UNITS_MILLISECONDS = 1,
    PERF_UNITS_MICROSECONDS = 2,
    PERF_UNITS_NANOSECONDS = 3,
};

enum PROFILER_EX_PROFILER_TYPE : std::int32_t {
    PROFILER_EX_WALL_CLOCK = 0,
    PROFILER_EX_THREAD_TIME = 1,
};

namespace QRV::Generic::Profiler {
template <typename Clock, typename Lock> class Profiler;
}
namespace QRV::Generic {
class Mutex;
}

class CHwqProfiler {
public:
    explicit CHwqProfiler(unsigned int benches);
    virtual ~CHwqProfiler();
    CHwqProfiler(const CHwqProfiler&) = delete;
    CHwqProfiler& operator=(const CHwqProfiler&) = delete;

    virtual void V_EnterBench(unsigned int bench);
    virtual void V_LeaveBench(unsigned int bench);
    virtual std::uint64_t GetMemoryUsage() const;

    bool SetStats(unsigned int bench, unsigned long long ticks);
    void ResetStats(unsigned int bench);
    bool GetStats(unsigned int bench, STAT_VARIABLE* stats);
    unsigned long long GetMin(unsigned int bench);
    unsigned long long GetMax(unsigned int bench);
    unsigned long long GetLast(unsigned int bench);
    unsigned long long GetMean(unsigned int bench);
    unsigned int GetCount() const { return m_NbBenches_U32; }
    void SetProfilerType(PROFILER_EX_PROFILER_TYPE type) { m_Type_E = type; }

    static unsigned long long TicksToUnits(unsigned long long ticks, PERF_UNITS units);
    static unsigned long long UnitsToTicks(unsigned long long value, PERF_UNITS units);
    static unsigned long long ToProfileValue(std::chrono::duration<long long, std::nano> d);
    // The statistics of one bench of a class profiler; false without a
    // profiler or a record.
    static bool ReadClassStats(CHwqProfiler* profiler, unsigned int bench, STAT_VARIABLE* stats)
    {
        return stats != nullptr && profiler != nullptr && profiler->GetStats(bench, stats);
    }

private:
    using Generic = QRV::Generic::Profiler::Profiler<std::chrono::steady_clock, QRV::Generic::Mutex>;
    Generic* m_pProfiler;
    unsigned int m_NbBenches_U32;
    PROFILER_EX_PROFILER_TYPE m_Type_E = PROFILER_EX_WALL_CLOCK;
};

// Brackets the rest of a scope with a bench of the class profiler pointed to
// by p, when one is installed.
class CHwqBench {
public:
    CHwqBench(CHwqProfiler* p, unsigned int bench) : m_p(p), m_bench(bench)
    {
        if (m_p != nullptr)
            m_p->V_EnterBench(m_bench);
    }
    ~CHwqBench()
    {
        if (m_p != nullptr)
            m_p->V_LeaveBench(m_bench);
    }
    CHwqBench(const CHwqBench&) = delete;
    CHwqBench& operator=(const CHwqBench&) = delete;

private:
    CHwqProfiler* m_p;
    unsigned int m_bench;
};
