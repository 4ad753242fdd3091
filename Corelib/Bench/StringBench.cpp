// Indexing a String by code point walks the UTF-8 bytes from the start (there
// is no index cache), so `for i: s[i]` is quadratic. Baseline: the same walk
// over a std::string with byte indexing.
#include <benchmark/benchmark.h>

#include <string>

#include "Core/Os/UnicodeEncodings.hpp"
#include "Core/System/String.hpp"

namespace {

// Builds text that mixes one- to four-byte UTF-8 sequences and times walking it by code point
// index, by enumeration and by byte index; a lower-case lookup is timed separately. The benchmark
// argument is the number of code points, not bytes: six samples take 1+2+1+3+1+4 = 12 bytes, so
// 256 code points make 511 bytes.
std::string MixedText(std::size_t codePoints)
{
    std::string text;
    unsigned const sample[] = {'a', 0xE9, 'b', 0x4E2D, 'c', 0x1F600};
    for (std::size_t i = 0; i < codePoints; ++i) {
        Jvx::Os::UnicodeEncodings::UTF8::Encode(sample[i % 6], text);
    }
    return text;
}

void BM_StringIndexAll(benchmark::State& state)
{
    Jvx::System::String s(MixedText(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        unsigned sum = 0;
        for (int i = 0; i < s.Length(); ++i) {
            sum += s[i];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// With quadratic cost, 16 times the text means about 256 times the walking, so the sizes end at
// 4096 where the linear cases reach 65536.
BENCHMARK(BM_StringIndexAll)->Arg(256)->Arg(4096);

void BM_StringEnumerate(benchmark::State& state)
{
    Jvx::System::String s(MixedText(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        unsigned sum = 0;
        for (unsigned cp : s.Text()) {
            sum += cp;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StringEnumerate)->Arg(256)->Arg(4096)->Arg(65536);

void BM_BaselineStdStringIndexAll(benchmark::State& state)
{
    std::string s = MixedText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        unsigned sum = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Where char is signed, a byte such as 0xC3 would otherwise be sign-extended into a
            // huge unsigned value.
            sum += static_cast<unsigned char>(s[i]);
        }
        benchmark::DoNotOptimize(sum);
    }
    // Items are code points although the loop steps over bytes, so the rate lines up with the two
    // String cases.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BaselineStdStringIndexAll)->Arg(256)->Arg(4096)->Arg(65536);

void BM_CaseLookup(benchmark::State& state)
{
    unsigned cp = 0;
    for (auto _ : state) {
        // The mask keeps the argument within 0 to 0x1FFFF and starts again at 0 after 131072
        // lookups.
        benchmark::DoNotOptimize(Jvx::Os::UnicodeEncodings::to_lower(cp & 0x1FFFF));
        ++cp;
    }
}
BENCHMARK(BM_CaseLookup);

} // namespace


