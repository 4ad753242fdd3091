// Task statistics with an injected tick clock and usage source, and the
// time-stamp-counter timer with an injected counter.
#include "RTMonitoring.h"
#include "TscTimer.h"

#include <NqzTimer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TaskStatisticsTestsCases {

using namespace Qrv::Tavrolix::Monitoring;

namespace {

// 1,000,000 ticks per second, wrapping at 2^32. The log server's task reads
// it too, so the time is atomic.
class FakeTicks : public ITickGenerator {
public:
    unsigned long long GetCurrentTick() override { return now.load(); }
    unsigned long long GetCpuFrequency() override { return 1000000; }
    unsigned long long GetTimerResolution() override { return 1ULL << 32; }
    std::atomic<unsigned long long> now{0};
};

long g_cpuUs = 0;
int FakeUsage(struct rusage* usage)
{
    *usage = {};
    usage->ru_utime.tv_sec = g_cpuUs / 1000000;
    usage->ru_utime.tv_usec = g_cpuUs % 1000000;
    usage->ru_majflt = 7;
    usage->ru_nivcsw = 3;
    return 0;
}

std::uint64_t g_counter = 0;
std::uint64_t FakeCounter()
{
    return g_counter;
}

class TaskStatistics : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock = std::make_unique<CNqzTimer>(&ticks);
        RTMonitoring::SetClock(clock.get());
        RTMonitoring::SetUsageSource(&FakeUsage);
        RTMonitoring::ClearAll();
    }
    void TearDown() override
    {
        RTMonitoring::SetClock(nullptr);
        RTMonitoring::SetUsageSource(nullptr);
        RTMonitoring::ClearAll();
    }
    FakeTicks ticks;
    std::unique_ptr<CNqzTimer> clock;
};

} // namespace

TEST_F(TaskStatistics, PassesMaximaAndCpuTime)
{
    EXPECT_EQ(RTMonitoring::GetCurrentTask(), NoTask);
    struct Pass {
        unsigned long long startTick;
        unsigned long long lengthUs;
        long cpuUs;
    };
    // The last pass spans the tick counter's wrap.
    const Pass passes[] = {{1000, 5000, 2000}, {20000, 12000, 7000}, {(1ULL << 32) - 1000, 3000, 1000}};
    for (const Pass& p : passes) {
        ticks.now = p.startTick;
        RTMonitoring::OnTaskStart(BgTask);
        EXPECT_TRUE(RTMonitoring::GetInfo(BgTask)->running);
        ticks.now = (p.startTick + p.lengthUs) % (1ULL << 32);
        g_cpuUs += p.cpuUs;
        RTMonitoring::OnTaskStop(BgTask);
    }
    const TaskInfo* info = RTMonitoring::GetInfo(BgTask);
    EXPECT_EQ(info->runCount, 3u);
    EXPECT_EQ(info->maxDuration, 12u);
    EXPECT_EQ(info->maxCpuTime, 7u);
    EXPECT_FALSE(info->running);
    EXPECT_EQ(RTMonitoring::GetCurrentTask(), BgTask);
    EXPECT_EQ(RTMonitoring::ToString(BgTask),
              "BgTask    Pend  No Max   12 /    7 ms Count          3 PF (7) CS (       3)");

    RTMonitoring::ResetMaxTime();
    ticks.now = 0;
    RTMonitoring::OnTaskStart(BgTask);
    EXPECT_EQ(RTMonitoring::ToString(BgTask),
              "BgTask    Pend Yes Max    0 /    0 ms Count          3 PF (0) CS (       3)");

    // Other threads and values beyond the table.
    Task other = BgTask;
    std::thread([&] { other = RTMonitoring::GetCurrentTask(); }).join();
    EXPECT_EQ(other, NoTask);
    RTMonitoring::OnTaskStart(static_cast<Task>(12));
    EXPECT_EQ(RTMonitoring::GetInfo(static_cast<Task>(12))->registered, -1);
    EXPECT_EQ(RTMonitoring::ToString(static_cast<Task>(12)).substr(0, 8), "????????");
    RTMonitoring::SetDebugMemoryIt('a');
    RTMonitoring::SetDebugMemoryBgLevel2('c');
    EXPECT_EQ(RTMonitoring::GetMemoryDebugString(), "a c");
}

// The watchdog resets the maxima and the screens read the records from
// other threads while the task runs its passes: the records are shared
// field by field (the thread checker sees no plain one), and a reset made
// between passes is kept: the maximum after it is the longest pass since.
TEST_F(TaskStatistics, ResetAndReadsFromOtherThreadsWhileTheTaskRuns)
{
    // The task's passes last 5 ms until told otherwise, then 2 ms; it moves
    // the clock itself (no other thread reads it meanwhile).
    std::atomic<bool> shortPasses{false};
    std::atomic<bool> shortSeen{false};
    std::atomic<bool> stop{false};
    std::thread task([&] {
        unsigned long long at = 1000;
        for (int i = 0; i < 100000 && !stop.load(); ++i) {
            const bool isShort = shortPasses.load();
            ticks.now = at;
            RTMonitoring::OnTaskStart(DspUart);
            if (isShort)
                shortSeen = true;
            at += isShort ? 2000 : 5000;
            ticks.now = at;
            RTMonitoring::OnTaskStop(DspUart);
            at += 1000;
        }
    });
    const TaskInfo* info = RTMonitoring::GetInfo(DspUart);
    auto waitPasses = [&](std::uint64_t count) {
        for (int i = 0; i < 20000 && info->runCount.load() < count; ++i) {
            (void)RTMonitoring::ToString(DspUart);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return info->runCount.load() >= count;
    };
    ASSERT_TRUE(waitPasses(50));
    EXPECT_EQ(info->maxDuration.load(), 5u);
    shortPasses = true;
    for (int i = 0; i < 20000 && !shortSeen.load(); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_TRUE(shortSeen.load());
    RTMonitoring::ResetMaxTime();
    const std::uint64_t afterReset = info->runCount.load();
    ASSERT_TRUE(waitPasses(afterReset + 50));
    stop = true;
    task.join();
    EXPECT_EQ(info->maxDuration.load(), 2u);
}

TEST(TscTimer, InjectedCounter)
{
    CTscTimer::SetCounter(&FakeCounter);
    CTscTimer::SetFrequency(0);
    {
        CTscTimer unset(1);
        // Calibration read the counter twice with no change: frequency 0.
        EXPECT_EQ(unset.getDuration(1000), 0xFFFFFFFFu);
    }
    // A counter above 4.29 GHz keeps its whole frequency.
    CTscTimer::SetFrequency(5000000000ULL);
    CTscTimer timer(100);
    EXPECT_EQ(CTscTimer::getFrequency(), 5000000000ULL);
    EXPECT_EQ(timer.getDuration(1000), 0u);
    g_counter = 1000;
    timer.reset(0);
    EXPECT_TRUE(timer.isTimedOut());
    timer.reset(2000); // 2 ms = 10,000,000 ticks
    g_counter += 9999999;
    EXPECT_FALSE(timer.isTimedOut());
    g_counter += 1;
    EXPECT_TRUE(timer.isTimedOut());
    EXPECT_EQ(timer.getDuration(1000000), 2000u);
    EXPECT_EQ(timer.getNbrTick(), 10000000u);
    CTscTimer::SetCounter(nullptr);
    CTscTimer::SetFrequency(0);
}

}  // namespace TaskStatisticsTestsCases
}  // namespace
