// Entering and leaving a profiler bench, against the two clock reads alone.
#include "CPerformance.h"

#include <QRV/Generic/Profiler/Profiler.h>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {
void BM_ProfilerEnterLeave(benchmark::State& state)
{
    CHwqProfiler profiler(8);
    for (auto _ : state) {
        profiler.V_EnterBench(3);
        profiler.V_LeaveBench(3);
    }
}
BENCHMARK(BM_ProfilerEnterLeave);

void BM_BaselineTwoClockReads(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::chrono::steady_clock::now());
        benchmark::DoNotOptimize(QRV::Generic::Profiler::PerThreadClock::now());
    }
}
BENCHMARK(BM_BaselineTwoClockReads);
} // namespace
