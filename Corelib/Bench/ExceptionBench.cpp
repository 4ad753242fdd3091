// Every exception of the library captures and symbolises the call stack when
// it is built; a failing TryParse pays for that. Baseline: a std::runtime_error.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "Core/System/FormatException.hpp"
#include "Core/System/Throw.hpp"

namespace {

void BM_ThrowCatchWithStackTrace(benchmark::State& state)
{
    Jvx::System::Exception::stackTraceEnabled = true;
    for (auto _ : state) {
        try {
            JVX_THROW(Jvx::System::FormatException);
        } catch (Jvx::System::Exception const& e) {
            benchmark::DoNotOptimize(&e);
        }
    }
}
BENCHMARK(BM_ThrowCatchWithStackTrace);

void BM_ThrowCatchThrowSiteOnly(benchmark::State& state)
{
    Jvx::System::Exception::stackTraceEnabled = false;
    for (auto _ : state) {
        try {
            JVX_THROW(Jvx::System::FormatException);
        } catch (Jvx::System::Exception const& e) {
            benchmark::DoNotOptimize(&e);
        }
    }
    Jvx::System::Exception::stackTraceEnabled = true;
}
BENCHMARK(BM_ThrowCatchThrowSiteOnly);

void BM_BaselineThrowCatchStd(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            throw std::runtime_error("format");
        } catch (std::exception const& e) {
            benchmark::DoNotOptimize(&e);
        }
    }
}
BENCHMARK(BM_BaselineThrowCatchStd);

} // namespace
