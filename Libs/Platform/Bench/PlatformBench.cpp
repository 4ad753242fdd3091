// Tick timer and critical-section costs on the real-time path.
#include "CriticalSection.h"
#include "NqzTimer.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

void BM_GetCurrentTick(benchmark::State& state)
{
    // DoNotOptimize counts the returned tick as used, so the compiler can't drop the call as dead
    // code.
    for (auto _ : state)
        benchmark::DoNotOptimize(GL_NqzTimer_O.GetCurrentTick());
}
BENCHMARK(BM_GetCurrentTick);

void BM_IsTimeElapsed(benchmark::State& state)
{
    // Taken once before the loop, so each pass times only the elapsed check and not a second tick
    // read.
    const auto start = GL_NqzTimer_O.GetCurrentTick();
    for (auto _ : state)
        benchmark::DoNotOptimize(GL_NqzTimer_O.IsTimeElapsed(start, 1000000000ull));
}
BENCHMARK(BM_IsTimeElapsed);

// Baseline: the clock read alone.
void BM_ClockGettimeRaw(benchmark::State& state)
{
    timespec ts;
    for (auto _ : state) {
        clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
        benchmark::DoNotOptimize(ts);
    }
}
BENCHMARK(BM_ClockGettimeRaw);

void BM_CritSectEnterLeave(benchmark::State& state)
{
    // Creating and destroying the lock stay outside the timed loop. One thread runs this, so the
    // figure is the cost of an uncontended pair.
    CCriticalSection* cs = CritSectCreate();
    for (auto _ : state) {
        CritSectEnter(cs);
        CritSectLeave(cs);
    }
    CritSectDestroy(cs);
}
BENCHMARK(BM_CritSectEnterLeave);

void BM_PthreadMutexBaseline(benchmark::State& state)
{
    // Same loop shape as the benchmark above, so the difference between the two results is the
    // cost CCriticalSection adds to or saves over a default mutex.
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    for (auto _ : state) {
        pthread_mutex_lock(&m);
        pthread_mutex_unlock(&m);
    }
}
BENCHMARK(BM_PthreadMutexBaseline);

} // namespace

BENCHMARK_MAIN();
