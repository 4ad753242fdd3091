// The per-field time point update beside one read of the raw monotonic clock
// (goal: within 5x; the update adds 128-bit divisions to its clock read).
#include <TimePointHandler.h>

#include <benchmark/benchmark.h>

#include <ctime>

using Qrv::Tavrolix::TimePoints::TimePointHandler;

static void ClockGettimeRaw(benchmark::State& state)
{
    timespec ts{};
    for (auto _ : state) {
        clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
        benchmark::DoNotOptimize(ts);
    }
}
BENCHMARK(ClockGettimeRaw);

static void UpdateCurrentTimepoint(benchmark::State& state)
{
    TimePointHandler handler;
    handler.Init(Qrv::TimePoints::Rate{static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1))});
    handler.UpdateCurrentTimepoint(); // the first update reads the wall clock
    for (auto _ : state) {
        handler.UpdateCurrentTimepoint();
        benchmark::DoNotOptimize(handler.GetCurrentTimePoint());
    }
}
BENCHMARK(UpdateCurrentTimepoint)->Args({50, 1})->Args({60000, 1001});

BENCHMARK_MAIN();
