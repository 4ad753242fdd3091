// Queuing a line on the caller's thread, against formatting it into a stack
// buffer. The writer drains the queue into a file under TMPDIR; the timed loop
// pauses every 512 lines so that the bounded queue does not fill.
#include "RealTimeLog.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {
void BM_RealTimeLogLog(benchmark::State& state)
{
    const char* dir = std::getenv("TMPDIR");
    const std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/rtlogbench." + std::to_string(getpid());
    CRealTimeLog log(path.c_str());
    log.SetMaxFileSize(64u * 1024u * 1024u);
    std::uint64_t refused = 0;
    int i = 0;
    for (auto _ : state) {
        if (!log.Log("port %d link %s speed %d\n", i % 48, (i & 1) ? "up" : "down", 1000))
            ++refused;
        // Keep the queue from filling: the writer runs at lower priority.
        if ((++i & 511) == 0) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            state.ResumeTiming();
        }
    }
    state.counters["refused"] = static_cast<double>(refused);
    log.Close();
    std::remove(path.c_str());
    std::remove((path + ".bak").c_str());
}
BENCHMARK(BM_RealTimeLogLog);

void BM_BaselineSnprintf(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        char line[1024];
        benchmark::DoNotOptimize(std::snprintf(line, sizeof line, "port %d link %s speed %d\n", i % 48,
                                               (i & 1) ? "up" : "down", 1000));
        benchmark::ClobberMemory();
        ++i;
    }
}
BENCHMARK(BM_BaselineSnprintf);
} // namespace

BENCHMARK_MAIN();
