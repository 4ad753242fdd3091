// Number text of the value types beside the C library, composite formatting,
// and the cost of a failing TryParse (each exception captures a stack trace).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "Core/System/Double.hpp"
#include "Core/System/Exception.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/String.hpp"

namespace {

using Jvx::System::Double;
using Jvx::System::Int32;
using Jvx::System::String;

// Times turning integers and doubles into text, parsing integers, and composite formatting, with
// snprintf and strtol as the C counterparts for the first three. The formatting cases of single
// numbers change the value in each pass, while the parsing cases reuse one text built before the
// loop. The failing TryParse case sets the static stack trace flag from its argument and puts it
// back to true afterwards, because every exception in the process shares that flag.
void BM_Int32ToString(benchmark::State& state)
{
    int v = 0;
    for (auto _ : state) {
        String s = Int32(v).ToString();
        benchmark::DoNotOptimize(s);
        v += 7919;
    }
}
BENCHMARK(BM_Int32ToString);

void BM_BaselineSnprintfInt(benchmark::State& state)
{
    int v = 0;
    char buffer[32];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "%d", v);
        benchmark::DoNotOptimize(buffer);
        v += 7919;
    }
}
BENCHMARK(BM_BaselineSnprintfInt);

void BM_DoubleToString(benchmark::State& state)
{
    double v = 0.1;
    for (auto _ : state) {
        String s = Double(v).ToString();
        benchmark::DoNotOptimize(s);
        // The digits change in each pass while the magnitude moves slowly: 0.1, 0.10001,
        // 0.100020001.
        v *= 1.0001;
    }
}
BENCHMARK(BM_DoubleToString);

void BM_BaselineSnprintfDouble(benchmark::State& state)
{
    double v = 0.1;
    char buffer[64];
    for (auto _ : state) {
        // Fifteen significant digits with sign, point and exponent stay far below the 64 bytes of
        // the buffer.
        std::snprintf(buffer, sizeof buffer, "%.15g", v);
        benchmark::DoNotOptimize(buffer);
        v *= 1.0001;
    }
}
BENCHMARK(BM_BaselineSnprintfDouble);

void BM_Int32Parse(benchmark::State& state)
{
    String const text("-1234567");
    for (auto _ : state) {
        benchmark::DoNotOptimize(Int32::Parse(text));
    }
}
BENCHMARK(BM_Int32Parse);

void BM_BaselineStrtol(benchmark::State& state)
{
    char const* text = "-1234567";
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::strtol(text, nullptr, 10));
    }
}
BENCHMARK(BM_BaselineStrtol);

void BM_FormatFiveArguments(benchmark::State& state)
{
    // The placeholders mix plain insertion, a width of 8 with an X format, literal brackets and an
    // N2 format, fed with a string, an int, a bool, a double and a char.
    String const format("{0} {1,8:X} [{2}] {3:N2} {4}");
    String const name("camera");
    for (auto _ : state) {
        String s = String::Format(format, name, 255, true, 1234.5, 'x');
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FormatFiveArguments);

void BM_Int32TryParseFailing(benchmark::State& state)
{
    Jvx::System::Exception::stackTraceEnabled = state.range(0) != 0;
    // The x after two valid digits makes the text fail part of the way through, not at its first
    // character.
    String const text("12x4");
    int result = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Int32::TryParse(text, result));
    }
    // Without this the run with argument 0 would leave traces off for the benchmarks that follow
    // it.
    Jvx::System::Exception::stackTraceEnabled = true;
}
BENCHMARK(BM_Int32TryParseFailing)->Arg(1)->Arg(0);

void BM_Int32TryParseSucceeding(benchmark::State& state)
{
    String const text("1234");
    int result = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Int32::TryParse(text, result));
    }
}
BENCHMARK(BM_Int32TryParseSucceeding);

} // namespace
