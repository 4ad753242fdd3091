// The browser's mailbox poll beside its baselines: an idle poll (the answer
// word reads -1) against six volatile 32-bit reads and one uncontended lock,
// an answered poll (the block copied) against a 1,280-byte memcpy and the
// same lock; and one full redraw of the OS tasks page, as a figure only.
#include "UCodeDebugBrowser.h"
#include "UCodeDebugScreen.h"

#include <CriticalSection.h>
#include <Debug.h>
#include <Sim/DebugMailbox.h>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {
struct Mailbox {
    alignas(64) std::uint8_t bytes[1280] = {};
    UCODE_DEBUG_INFOS* Get() { return reinterpret_cast<UCODE_DEBUG_INFOS*>(bytes); }
    volatile std::uint32_t* Word(unsigned i) { return reinterpret_cast<volatile std::uint32_t*>(bytes + 4 * i); }
};

// One browser for the program, showing "HAL - Misc" (data id 1).
CUCodeDebugBrowser& Browser()
{
    static std::unique_ptr<CUCodeDebugBrowser> browser = [] {
        auto b = std::make_unique<CUCodeDebugBrowser>(nullptr);
        b->RequestDebugDatas(1, 1);
        return b;
    }();
    return *browser;
}

void BM_IdleFetchDebugDatas(benchmark::State& state)
{
    Mailbox m;
    *m.Word(0) = htonl(1);
    *m.Word(1) = 0xFFFFFFFFu;
    CUCodeDebugBrowser& browser = Browser();
    for (auto _ : state)
        browser.FetchDebugDatas(m.Get());
}
BENCHMARK(BM_IdleFetchDebugDatas);

void BM_BaselineSixReadsAndLock(benchmark::State& state)
{
    Mailbox m;
    CCriticalSection* lock = CritSectCreate();
    for (auto _ : state) {
        CritSectEnter(lock);
        CritSectLeave(lock);
        std::uint32_t sum = 0;
        for (unsigned i = 0; i < 6; ++i)
            sum += *m.Word(i % 2);
        benchmark::DoNotOptimize(sum);
    }
    CritSectDestroy(lock);
}
BENCHMARK(BM_BaselineSixReadsAndLock);

void BM_AnsweredFetchDebugDatas(benchmark::State& state)
{
    Mailbox m;
    std::memset(m.bytes + 8, 0x5A, 1240);
    CUCodeDebugBrowser& browser = Browser();
    for (auto _ : state) {
        *m.Word(1) = htonl(1); // the microcode answered
        browser.FetchDebugDatas(m.Get());
    }
    if (browser.CurrentDebugDatas() != 1)
        state.SkipWithError("the block was not taken");
}
BENCHMARK(BM_AnsweredFetchDebugDatas);

void BM_BaselineMemcpyAndLock(benchmark::State& state)
{
    Mailbox m;
    static std::uint8_t copy[1280];
    CCriticalSection* lock = CritSectCreate();
    for (auto _ : state) {
        CritSectEnter(lock);
        CritSectLeave(lock);
        std::memcpy(copy, m.bytes, sizeof m.bytes);
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
    CritSectDestroy(lock);
}
BENCHMARK(BM_BaselineMemcpyAndLock);

void BM_OsTasksFullRedraw(benchmark::State& state)
{
    CUCodeDebugBrowser& browser = Browser();
    const auto block = Sim::DebugFixtures::OsTasks(false, 1);
    std::memcpy(browser.GetDebugBuffer(), block.data(), block.size());
    for (auto _ : state)
        CUCodeDebugScreen::S_Refresh(0, 1);
}
BENCHMARK(BM_OsTasksFullRedraw)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
