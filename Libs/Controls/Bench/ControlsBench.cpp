// Opening and indexing a 100,000-line file in the file viewer, against
// counting its lines with getline.
#include "FileViewer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {
// Writes the file on the first call and returns the same path afterwards. The stream closes when
// the initialising lambda returns, so the contents are flushed before the path is used. The
// process id keeps parallel runs apart.
const std::string& BigFile()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string p = std::string(dir != nullptr ? dir : "/tmp") + "/viewerbench." + std::to_string(getpid());
        std::ofstream out(p);
        for (int i = 0; i < 100000; ++i)
            out << "<01/02/2024 10:11:12.345> switch port " << i % 48 << " link state changed\n";
        std::atexit([] { std::remove(BigFile().c_str()); });
        return p;
    }();
    return path;
}

void BM_ViewerOpenAndIndex(benchmark::State& state)
{
    // Built outside the loop, so constructing the control is not timed; the same viewer is given
    // the path again on each pass.
    CFileViewer viewer(0, 0, 80, "", 1, 0, 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(viewer.SetFilePath(BigFile().c_str()));
    state.counters["lines"] = viewer.GetLineCount() - 1;
}
BENCHMARK(BM_ViewerOpenAndIndex)->Unit(benchmark::kMillisecond);

void BM_BaselineGetlineCount(benchmark::State& state)
{
    for (auto _ : state) {
        // Reopened on each pass, so the baseline pays for opening the file too.
        std::ifstream in(BigFile());
        std::string line;
        unsigned int n = 0;
        while (std::getline(in, line))
            ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_BaselineGetlineCount)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
