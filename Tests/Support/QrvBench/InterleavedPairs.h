#pragma once
// A benchmark and its baseline measured in turns. On a machine whose load
// changes while the programs run (other builds and tests beside them), one
// run of ours and one of the baseline a few seconds apart may meet different
// loads, and their ratio then says more of the load than of our code. Run in
// turns, ours, baseline, ours, ..., each pair meets about the same load; the
// table's ratio is the median of the pairs' ratios (a row naming both
// figures "name/pair:*", tools/bench-summary). Each run records the host's
// steal during it (HostSteal.h).
#include <QrvBench/HostSteal.h>

#include <benchmark/benchmark.h>

#include <string>

namespace QrvBench {

// Pairs of a row: odd, so that the median is one pair's ratio; enough that
// a few pairs upset by a burst of load do not move it.
constexpr int Pairs = 9;

// Registers `ours` and `baseline` as `pairs` runs each, in turns:
// "<oursName>/pair:1", "<baselineName>/pair:1", "<oursName>/pair:2", ...,
// the order Google Benchmark runs them in. `configure` is applied to each
// run (its unit, real time and the like). Returns true, for a namespace
// scope variable to register them where BENCHMARK() would.
template <class Configure>
bool RegisterInterleaved(const std::string& oursName, void (*ours)(benchmark::State&), const std::string& baselineName,
                         void (*baseline)(benchmark::State&), Configure configure, int pairs = Pairs)
{
    for (int pair = 1; pair <= pairs; ++pair) {
        const std::string index = "/pair:" + std::to_string(pair);
        configure(RegisterWithSteal(oursName + index, ours));
        configure(RegisterWithSteal(baselineName + index, baseline));
    }
    return true;
}

} // namespace QrvBench
