// Growable list, hash dictionary and interlocked counter beside the standard ones.
#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "Core/System/Collections/Generic/Dictionary.hpp"
#include "Core/System/Collections/Generic/List.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Threading/Interlocked.hpp"

namespace {

// Times appending, keyed insertion, keyed lookup and a one-thread increment, each library
// operation followed by its standard counterpart. The append and insert cases build a new
// container in each pass, so growth from empty and destruction fall inside the timing. The lookup
// cases fill one container before the loop and time only the reads. The container cases use the
// values or keys 0 to kEntries - 1 and report passes times kEntries as items, so their rates
// compare directly.
constexpr int kEntries = 100000;

void ListAdd(benchmark::State& state)
{
    for (auto _ : state) {
        Jvx::System::Collections::Generic::List<int> list;
        for (int i = 0; i < kEntries; ++i) {
            list.Add(i);
        }
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(ListAdd);

void VectorPushBack(benchmark::State& state)
{
    for (auto _ : state) {
        // Nothing is reserved, so the reallocations and moves of a growing vector are part of the
        // figure.
        std::vector<int> list;
        for (int i = 0; i < kEntries; ++i) {
            list.push_back(i);
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(VectorPushBack);

void DictionaryInsert(benchmark::State& state)
{
    // Built once ahead of the loop, so turning the literal into a String is not timed with the
    // insertions.
    Jvx::System::String value("value");
    for (auto _ : state) {
        Jvx::System::Collections::Generic::Dictionary<int, Jvx::System::String> d;
        for (int i = 0; i < kEntries; ++i) {
            d.Add(i, value);
        }
        benchmark::DoNotOptimize(d.Count());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(DictionaryInsert);

void UnorderedMapInsert(benchmark::State& state)
{
    std::string value("value");
    for (auto _ : state) {
        std::unordered_map<int, std::string> d;
        for (int i = 0; i < kEntries; ++i) {
            d.emplace(i, value);
        }
        benchmark::DoNotOptimize(d.size());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(UnorderedMapInsert);

void DictionaryLookup(benchmark::State& state)
{
    Jvx::System::Collections::Generic::Dictionary<int, Jvx::System::String> d;
    for (int i = 0; i < kEntries; ++i) {
        d.Add(i, Jvx::System::String("value"));
    }
    // Through a const reference ro[i] resolves to a const indexer, so no overload meant for
    // assignment can be picked.
    auto const& ro = d;
    for (auto _ : state) {
        int total = 0;
        for (int i = 0; i < kEntries; ++i) {
            // Summing makes every lookup count towards the consumed result; with five characters a
            // value the total ends at 5 * 100000 = 500000, well inside int.
            total += ro[i].Length();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(DictionaryLookup);

void UnorderedMapLookup(benchmark::State& state)
{
    std::unordered_map<int, std::string> d;
    for (int i = 0; i < kEntries; ++i) {
        d.emplace(i, "value");
    }
    for (auto _ : state) {
        std::size_t total = 0;
        for (int i = 0; i < kEntries; ++i) {
            // at() never inserts, unlike operator[] on this map, and would throw for a missing
            // key; the fill above covers every i.
            total += d.at(i).size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(UnorderedMapLookup);

void InterlockedIncrement(benchmark::State& state)
{
    int count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Jvx::Osa::Threading::Interlocked::Increment(&count));
    }
}
BENCHMARK(InterlockedIncrement);

void AtomicIncrement(benchmark::State& state)
{
    std::atomic<int> count{0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(++count);
    }
}
BENCHMARK(AtomicIncrement);

} // namespace
