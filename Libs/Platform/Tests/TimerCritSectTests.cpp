#include "Assertion.h"
#include "CriticalSection.h"
#include "NqzTimer.h"
#include "ThreadProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {
// A tick source the test moves by hand.
class ManualTicks : public ITickGenerator {
public:
    unsigned long long now = 1000;
    unsigned long long GetCurrentTick() override { return now; }
    unsigned long long GetCpuFrequency() override { return 1000; }
    unsigned long long GetTimerResolution() override { return 1ull << 32; }
};
} // namespace

TEST(NqzTimer, ElapsedIsStrictlyGreater)
{
    ManualTicks ticks;
    CNqzTimer t(&ticks);
    EXPECT_EQ(t.GetCpuFrequency(), 1000u);
    EXPECT_EQ(t.GetTimerResolution(), 1ull << 32);
    const auto start = t.GetCurrentTick();
    ticks.now = start + 50;
    EXPECT_FALSE(t.IsTimeElapsed(start, 50));
    ticks.now = start + 51;
    EXPECT_TRUE(t.IsTimeElapsed(start, 50));
    EXPECT_FALSE(t.IsTimeElapsed(ticks.now, 0));
    ++ticks.now;
    EXPECT_EQ(t.GetCurrentTimeInMs(), 52u);
}

TEST(NqzTimer, WrapAddsResolution)
{
    ManualTicks ticks;
    CNqzTimer t(&ticks);
    ticks.now = 10;
    EXPECT_EQ(t.Elapsed((1ull << 32) - 5, 10), 15u);
    // Default clock: a start after now reads as nearly infinite.
    CNqzTimer d;
    const auto now = d.GetCurrentTick();
    EXPECT_EQ(d.Elapsed(now + 10, now), ~0ull - 10);
    EXPECT_TRUE(d.IsTimeElapsed(now + 1000000000ull, 1ull << 62));
}

TEST(NqzTimer, DefaultClockAndConversions)
{
    EXPECT_EQ(GL_NqzTimer_O.GetCpuFrequency(), 1000000000ull);
    EXPECT_EQ(GL_NqzTimer_O.GetTimerResolution(), ~0ull);
    EXPECT_EQ(GL_NqzTimer_O.TickToTime(GL_NqzTimer_O.TimeToTick(250, 1000), 1000), 250u);
    const auto a = GL_NqzTimer_O.GetCurrentTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto b = GL_NqzTimer_O.GetCurrentTick();
    EXPECT_GT(b, a);
    EXPECT_TRUE(GL_NqzTimer_O.IsTimeElapsed(a, GL_NqzTimer_O.TimeToTick(1, 1000)));
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    const unsigned long long raw = ts.tv_sec * 1000000000ull + ts.tv_nsec;
    EXPECT_LE(b, raw) << "ticks are nanoseconds of the raw monotonic clock";
}

TEST(NqzTimer, DeltaAcrossThirtyTwoBitWrap)
{
    ManualTicks ticks;
    ticks.now = 0;
    CNqzTimer t(&ticks);
    // Frequency 1000: one tick per ms.
    ticks.now = 0xFFFFFFF0ull;
    const unsigned int before = static_cast<unsigned int>(t.GetCurrentTimeInMs());
    ticks.now = 0x100000010ull;
    EXPECT_EQ(t.GetDeltaInMs(before), 0x20u);
}

// Eight readers on other threads while the clock is swapped 200 times and
// each replaced generator destroyed at once: a reading never calls a
// generator already gone (AddressSanitizer), the swap orders itself with
// the readings (ThreadSanitizer), and readers that never pause never hold a
// swap up: each returns once the readings that began before it are done,
// well within a second. The readers spend nearly all their time inside a
// generator (each reading takes 2 us), so a swap that waited for a moment
// with no reading in progress would wait for seconds. Each generator
// answers its own tick, so a reading gives one of the clocks installed,
// never a torn or stale value.
TEST(NqzTimer, GeneratorSwappedUnderRunningReaders)
{
    struct CountedTicks : ITickGenerator {
        explicit CountedTicks(unsigned long long t) : tick(t) {}
        unsigned long long GetCurrentTick() override
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(2);
            while (std::chrono::steady_clock::now() < until) {
            }
            return tick;
        }
        unsigned long long GetCpuFrequency() override { return 1000; }
        unsigned long long GetTimerResolution() override { return ~0ull; }
        const unsigned long long tick;
    };
    constexpr unsigned long long FirstTick = 1ull << 62;
    constexpr int Swaps = 200;
    constexpr int Readers = 8;
    constexpr auto SwapBound = std::chrono::milliseconds(500);
    CNqzTimer timer(nullptr);
    std::atomic<bool> stop{false};
    std::atomic<unsigned> wrongReadings{0};
    std::atomic<unsigned long long> readings{0};
    std::thread readers[Readers];
    // The readers stop by themselves if a swap never returns.
    const auto readUntil = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (std::thread& reader : readers)
        reader = std::thread([&] {
            while (!stop.load() && std::chrono::steady_clock::now() < readUntil) {
                const unsigned long long tick = timer.GetCurrentTick();
                // Either the monotonic clock (well below FirstTick) or one of
                // the generators' ticks.
                if (tick > FirstTick + Swaps)
                    wrongReadings.fetch_add(1);
                readings.fetch_add(1, std::memory_order_relaxed);
            }
        });
    // Two generators in a row, then back to the monotonic clock; the one
    // replaced is destroyed as soon as the swap returns.
    std::unique_ptr<CountedTicks> current;
    std::chrono::steady_clock::duration longest{};
    int slow = 0;
    for (int i = 0; i < Swaps; ++i) {
        auto next = i % 3 == 2 ? nullptr : std::make_unique<CountedTicks>(FirstTick + static_cast<unsigned long long>(i));
        const auto start = std::chrono::steady_clock::now();
        timer.SetTickGenerator(next.get());
        const auto took = std::chrono::steady_clock::now() - start;
        longest = std::max(longest, took);
        slow += took > SwapBound ? 1 : 0;
        current = std::move(next);
        // The readers read the new clock before the next swap.
        const unsigned long long before = readings.load();
        for (int spin = 0; spin < 100000 && readings.load() < before + 3 * Readers; ++spin)
            std::this_thread::yield();
    }
    timer.SetTickGenerator(nullptr);
    current.reset();
    const unsigned long long read = readings.load();
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrongReadings.load(), 0u);
    EXPECT_EQ(slow, 0) << "the longest swap took "
                       << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms";
    EXPECT_GE(read, static_cast<unsigned long long>(Swaps)) << "the readers read all along";
    EXPECT_EQ(timer.GetCpuFrequency(), 1000000000ull);
}

TEST(NqzTimer, DateAndTime)
{
    EXPECT_EQ(GL_NqzTimer_O.GetDateAndTime(nullptr), 0);
    DATE_AND_TIME d{};
    d.MilliSecond_U16 = 77;
    ASSERT_EQ(GL_NqzTimer_O.GetDateAndTime(&d), 1);
    EXPECT_EQ(d.MilliSecond_U16, 0);
    EXPECT_GE(d.Month_U8, 1);
    EXPECT_LE(d.Month_U8, 12);
    EXPECT_GE(d.Year_U16, 2020);
}

TEST(CriticalSection, RecursiveAndExclusive)
{
    CCriticalSection* cs = CritSectCreate();
    ASSERT_NE(cs, nullptr);
    CritSectEnter(cs);
    CritSectEnter(cs);
    std::atomic<bool> entered{false};
    std::atomic<pid_t> tid{0};
    std::thread other([&] {
        tid = ThreadProbe::CurrentTid();
        CritSectEnter(cs);
        entered = true;
        CritSectLeave(cs);
    });
    EXPECT_TRUE(ThreadProbe::WaitUntilBlocked(tid));
    EXPECT_FALSE(entered);
    CritSectLeave(cs);
    // The other thread is known to wait: a lock wrongly released would wake
    // it at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(entered) << "one Leave of two keeps the lock";
    EXPECT_EQ(ThreadProbe::State(tid), 'S');
    CritSectLeave(cs);
    other.join();
    EXPECT_TRUE(entered);
    CritSectDestroy(cs);
}

TEST(CriticalSection, NullHandlesAndStats)
{
    EXPECT_EQ(CritSectEnter(nullptr), 0);
    EXPECT_EQ(CritSectLeave(nullptr), 0);
    CritSectDestroy(nullptr);
    CCriticalSection cs;
    ASSERT_EQ(cs.Init(), 0);
    EXPECT_EQ(cs.GetMemoryUsage(), sizeof(CCriticalSection));
    STAT_VARIABLE s{};
    s.Count_U64 = 9;
    EXPECT_EQ(cs.GetProfilingStats(0, &s), 0);
    EXPECT_EQ(s.Count_U64, 9u);
}

namespace {
int g_profilersAlive = 0;
struct CountingProfiler : CHwqProfiler {
    CountingProfiler() : CHwqProfiler(1) { ++g_profilersAlive; }
    ~CountingProfiler() override { --g_profilersAlive; }
    std::uint64_t GetMemoryUsage() const override { return 1000; }
};
} // namespace

TEST(CriticalSection, OwnsAttachedProfiler)
{
    {
        CCriticalSection cs;
        cs.Init();
        cs.AttachProfiler(new CountingProfiler);
        EXPECT_EQ(g_profilersAlive, 1);
        EXPECT_EQ(cs.GetMemoryUsage(), sizeof(CCriticalSection) + 1000);
    }
    EXPECT_EQ(g_profilersAlive, 0);
}

namespace {
struct Report {
    std::uintptr_t context = 0;
    std::string file;
    int line = 0;
    int calls = 0;
    std::thread::id thread;
};
Report g_report;
void Handler(std::uintptr_t context, const char* file, int line)
{
    g_report.context = context;
    g_report.file = file;
    g_report.line = line;
    g_report.thread = std::this_thread::get_id();
    ++g_report.calls;
}
} // namespace

TEST(Assertion, HandlerCountersAndAck)
{
    AssertionFailed("x.cpp", 1);
    EXPECT_EQ(AssertionCounterGetAndClear(), 0u) << "no state changes without a handler";
    AssertionFailedHandlerSet(&Handler, 0x1234);
    AssertionEnable(0);
    AssertionFailed("widget.cpp", 42);
    EXPECT_EQ(g_report.calls, 1);
    EXPECT_EQ(g_report.context, 0x1234u);
    EXPECT_EQ(g_report.file, "widget.cpp");
    EXPECT_EQ(g_report.line, 42);
    EXPECT_EQ(g_report.thread, std::this_thread::get_id());
    AssertionFailedHandlerSet(nullptr, 0);
    AssertionFailed("widget.cpp", 43);
    EXPECT_EQ(g_report.calls, 1);

    AssertionEnable(1);
    EXPECT_EQ(AssertionEnabled(), 1);
    AssertionCounterUpdate();
    AssertionCounterUpdate();
    EXPECT_EQ(AssertionCounterGetAndClear(), 2u);
    EXPECT_EQ(AssertionCounterGetAndClear(), 0u);

    AssertionACKSet(0);
    std::thread setter([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        AssertionACKSet(1);
    });
    AssertionACKWait();
    setter.join();
    AssertionACKWait();
    AssertionACKSet(0);
}

#include "../../Utility/Tests/PriorityInheritance.h"

TEST(CriticalSection, RaisesItsHolder)
{
    CCriticalSection* cs = CritSectCreate();
    const std::string result = PiProbe::Probe([&] { CritSectEnter(cs); }, [&] { CritSectLeave(cs); });
    CritSectDestroy(cs);
    if (result.rfind("skip", 0) == 0)
        GTEST_SKIP() << result;
    EXPECT_EQ(result, "");
}
