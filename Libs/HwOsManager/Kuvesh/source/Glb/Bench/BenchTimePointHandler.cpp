// The per-field time point update beside one read of the raw monotonic clock
// (goal: within 5x; the update adds 128-bit divisions to its clock read). The
// update at 50 fields a second runs in turns with the clock read
// (QrvBench::RegisterInterleaved): the table's ratio is the median of the
// pairs' ratios.
#include <QrvBench/InterleavedPairs.h>
#include <TimePointHandler.h>

#include <benchmark/benchmark.h>

#include <cstdint>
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

static void UpdateAtRate(benchmark::State& state, std::int32_t fields, std::int32_t seconds)
{
    TimePointHandler handler;
    handler.Init(Qrv::TimePoints::Rate{fields, seconds});
    handler.UpdateCurrentTimepoint(); // the first update reads the wall clock
    for (auto _ : state) {
        handler.UpdateCurrentTimepoint();
        benchmark::DoNotOptimize(handler.GetCurrentTimePoint());
    }
}

static void UpdateCurrentTimepoint(benchmark::State& state)
{
    UpdateAtRate(state, static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
}

static void UpdateAt50Fields(benchmark::State& state) { UpdateAtRate(state, 50, 1); }

[[maybe_unused]] static const bool updatePairs =
    QrvBench::RegisterInterleaved("UpdateCurrentTimepoint/50/1", UpdateAt50Fields, "ClockGettimeRaw", ClockGettimeRaw,
                                  [](benchmark::internal::Benchmark*) {});
BENCHMARK(UpdateCurrentTimepoint)->Args({60000, 1001});

BENCHMARK_MAIN();
