#include "Assertion.h"
#include "CPerformance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ProfilerTestsCases {

namespace {
int g_asserts = 0;
void CountAssert(std::uintptr_t, const char*, int) { ++g_asserts; }
} // namespace

TEST(Profiler, OutOfRangeBenchIsIgnored)
{
    CHwqProfiler p(3);
    EXPECT_EQ(p.GetCount(), 3u);
    p.V_EnterBench(3);
    p.V_LeaveBench(3);
    STAT_VARIABLE s;
    s.Count_U64 = 77;
    EXPECT_FALSE(p.GetStats(3, &s));
    EXPECT_EQ(s.Count_U64, 77u) << "the record is left alone";
    EXPECT_FALSE(p.SetStats(3, 1000));
    EXPECT_EQ(p.GetMin(3), 0u);
    EXPECT_EQ(p.GetMean(3), 0u);

    AssertionFailedHandlerSet(CountAssert, 0);
    AssertionEnable(1);
    g_asserts = 0;
    EXPECT_FALSE(p.GetStats(0, nullptr));
    EXPECT_EQ(g_asserts, 1);
    AssertionFailedHandlerSet(nullptr, 0);
}

TEST(Profiler, FiguresInTicksAndReset)
{
    CHwqProfiler p(2);
    ASSERT_TRUE(p.SetStats(0, 2'000'000));
    ASSERT_TRUE(p.SetStats(0, 4'000'000));
    STAT_VARIABLE s;
    ASSERT_TRUE(p.GetStats(0, &s));
    EXPECT_EQ(s.Last_U64, 4'000'000u);
    EXPECT_EQ(s.Min_U64, 2'000'000u);
    EXPECT_EQ(s.Max_U64, 4'000'000u);
    EXPECT_EQ(s.Mean_U64, 3'000'000u);
    EXPECT_EQ(s.Count_U64, 2u);
    EXPECT_EQ(s.Reserved_U64[0] | s.Reserved_U64[1] | s.Reserved_U64[2], 0u);
    // Thread time receives the external sample too.
    p.SetProfilerType(PROFILER_EX_THREAD_TIME);
    EXPECT_EQ(p.GetLast(0), 4'000'000u);
    EXPECT_EQ(p.GetMean(0), 3'000'000u);
    // Sub-microsecond parts are truncated.
    ASSERT_TRUE(p.SetStats(1, 5'999));
    EXPECT_EQ(p.GetLast(1), 5'000u);

    p.ResetStats(0);
    ASSERT_TRUE(p.GetStats(0, &s));
    EXPECT_EQ(s.Count_U64, 0u);
    EXPECT_EQ(s.Mean_U64, 0u);
    EXPECT_EQ(s.Last_U64, 0u);
    // The initial minimum goes through the tick conversion with 64-bit wrap.
    EXPECT_EQ(s.Min_U64, static_cast<unsigned long long>(INT64_MAX / 1000) * 1'000'000'000ull / 1'000'000ull);

    // An unknown type reports a measurer that never ran.
    p.SetStats(0, 1'000'000);
    p.SetProfilerType(static_cast<PROFILER_EX_PROFILER_TYPE>(7));
    ASSERT_TRUE(p.GetStats(0, &s));
    EXPECT_EQ(s.Count_U64, 0u);
    EXPECT_EQ(s.Last_U64, 0u);
}

TEST(Profiler, WallClockAndThreadTimeBrackets)
{
    using namespace std::chrono_literals;
    CHwqProfiler p(1);
    for (auto d : {2ms, 4ms}) {
        p.V_EnterBench(0);
        std::this_thread::sleep_for(d);
        p.V_LeaveBench(0);
    }
    STAT_VARIABLE s;
    ASSERT_TRUE(p.GetStats(0, &s));
    EXPECT_EQ(s.Count_U64, 2u);
    EXPECT_GE(s.Min_U64, 2'000'000u);
    EXPECT_GE(s.Max_U64, 4'000'000u);
    EXPECT_GE(s.Last_U64, 4'000'000u);
    EXPECT_GE(s.Mean_U64, 3'000'000u);
    EXPECT_LE(s.Min_U64, s.Mean_U64);
    EXPECT_LE(s.Mean_U64, s.Max_U64);

    // A sleeping thread uses almost no processor time: whatever the machine's
    // load, a bracket's processor time leaves at least its sleep out of the
    // bracket's wall time (a quarter of a millisecond allowed for the
    // readings that lie between the two clocks).
    const unsigned long long wallLast = s.Last_U64;
    const unsigned long long wallMean = s.Mean_U64;
    p.SetProfilerType(PROFILER_EX_THREAD_TIME);
    STAT_VARIABLE cpu;
    ASSERT_TRUE(p.GetStats(0, &cpu));
    EXPECT_EQ(cpu.Count_U64, 2u);
    EXPECT_LE(cpu.Last_U64 + 4'000'000u, wallLast + 250'000u) << "wall " << wallLast;
    EXPECT_LE(cpu.Mean_U64 + 3'000'000u, wallMean + 250'000u) << "wall " << wallMean;
}

TEST(Profiler, UnitConversions)
{
    struct Case {
        unsigned long long ticks;
        PERF_UNITS unit;
        unsigned long long expect;
    } cases[] = {
        {1'500'000, PERF_UNITS_MILLISECONDS, 1},
        {2'500'000'000ull, PERF_UNITS_SECONDS, 2},
        {1'234, PERF_UNITS_MICROSECONDS, 1},
        {1'234, PERF_UNITS_NANOSECONDS, 1'234},
        {1, static_cast<PERF_UNITS>(4), ~0ull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CHwqProfiler::TicksToUnits(c.ticks, c.unit), c.expect) << c.ticks << " unit " << c.unit;
    EXPECT_EQ(CHwqProfiler::UnitsToTicks(3, PERF_UNITS_MILLISECONDS), 3'000'000u);
    EXPECT_EQ(CHwqProfiler::UnitsToTicks(3, static_cast<PERF_UNITS>(9)), ~0ull);
    EXPECT_EQ(CHwqProfiler::ToProfileValue(std::chrono::nanoseconds(7'499)), 7'000u);
}

TEST(Profiler, ScopedBenchOnlyWhenInstalled)
{
    CHwqProfiler p(2);
    {
        CHwqBench b(&p, 1);
    }
    {
        CHwqBench none(nullptr, 1);
    }
    STAT_VARIABLE s;
    ASSERT_TRUE(p.GetStats(1, &s));
    EXPECT_EQ(s.Count_U64, 1u);
}

}  // namespace ProfilerTestsCases
}  // namespace
