// The keyed buffer beside plain copies (goal: within 1.5x):
// - a module rewriting its 1 MiB table (AddData then WriteData) and reading it
//   back (GetData), beside memcpy of 1 MiB;
// - replacing a record in the middle (1 MiB of records after it move down),
//   beside memmove of those bytes.
// Each runs in turns with its copy (QrvBench::RegisterInterleaved): a copy of
// 1 MiB lives in the caches the other work of a loaded machine shares, and
// the ratio of two runs a few seconds apart would say more of that work than
// of the buffer's.
#include <DataHandler.h>
#include <QrvBench/InterleavedPairs.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using QRV::Tavrolix::DataBackup::DataHandler;

namespace {
constexpr unsigned MiB = 1024 * 1024;
constexpr unsigned Record = 64 * 1024;
constexpr unsigned Records = 17; // the first one replaced, 16 x 64 KiB after it
} // namespace

static void Memcpy1MiB(benchmark::State& state)
{
    std::vector<unsigned char> from(MiB, 0x5A), to(MiB);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), MiB);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * MiB);
}

static void AddDataWriteData1MiB(benchmark::State& state)
{
    DataHandler data(0);
    std::vector<unsigned char> table(MiB, 0x5A);
    for (auto _ : state) {
        data.AddData(0x1234, nullptr, MiB, true);
        benchmark::DoNotOptimize(data.WriteData(table.data(), MiB));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * MiB);
}

static void GetData1MiB(benchmark::State& state)
{
    DataHandler data(0);
    std::vector<unsigned char> table(MiB, 0x5A), out(MiB);
    data.AddData(0x1234, table.data(), MiB, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(data.GetData(0x1234, out.data(), MiB));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * MiB);
}

static void Memmove1MiB(benchmark::State& state)
{
    std::vector<unsigned char> bytes(MiB + Record, 0x5A);
    for (auto _ : state) {
        std::memmove(bytes.data(), bytes.data() + Record, MiB);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * MiB);
}

// The records rotate: the first one is replaced (it goes to the end), so every
// iteration replaces a record with 1 MiB of records after it.
static void ReplaceMiddleRecord(benchmark::State& state)
{
    DataHandler data(0);
    std::vector<unsigned char> bytes(Record, 0x5A);
    for (unsigned key = 1; key <= Records; ++key)
        data.AddData(key, bytes.data(), Record, true);
    unsigned next = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(data.AddData(next, bytes.data(), Record, true));
        benchmark::ClobberMemory();
        next = next % Records + 1;
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * MiB);
}

namespace {
void Configure(benchmark::internal::Benchmark*) {}
} // namespace

[[maybe_unused]] const bool rewritePairs =
    QrvBench::RegisterInterleaved("AddDataWriteData1MiB", AddDataWriteData1MiB, "Memcpy1MiB", Memcpy1MiB, Configure);
[[maybe_unused]] const bool readPairs =
    QrvBench::RegisterInterleaved("GetData1MiB", GetData1MiB, "Memcpy1MiBBesideTheRead", Memcpy1MiB, Configure);
[[maybe_unused]] const bool replacePairs =
    QrvBench::RegisterInterleaved("ReplaceMiddleRecord", ReplaceMiddleRecord, "Memmove1MiB", Memmove1MiB, Configure);

BENCHMARK_MAIN();
