// The serial thread's software timers on a clock the test moves: deadlines,
// automatic restarts, handlers that change their own set, the full registry,
// the tick counter's wrap, and sets that come and go on another thread while
// the serial thread passes.
#include "SerialTestSupport.h"

#include <SysLogServer.h>

#include <gtest/gtest.h>

#include <Assertion.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SerialTimerTestsCases {

namespace {

using SerialTest::ManualClock;
using SerialTest::RecordingTimer;

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { Qrv::Device::InstallClock(&clock); }
    void TearDown() override { Qrv::Device::InstallClock(nullptr); }
    void PassAt(std::uint32_t tick)
    {
        clock.now = tick;
        TimerManagerInterrupt::S_TimerInterrupt();
    }
    ManualClock clock;
};

TEST_F(TimerTest, DeadlineRemainingAndExpiry)
{
    clock.now = 100;
    RecordingTimer t;
    const short slot = t.AddTimer(const_cast<char*>("answer"), 10, false);
    ASSERT_EQ(slot, 0);
    EXPECT_FALSE(t.IsRunning()); // allocated, not started
    t.StartTimer(0);
    EXPECT_TRUE(t.IsRunning());
    PassAt(106);
    EXPECT_EQ(t.Slot(0).mRemaining_U32, 4u);
    EXPECT_TRUE(t.expiries.empty());
    PassAt(109);
    EXPECT_TRUE(t.expiries.empty());
    PassAt(112);
    ASSERT_EQ(t.expiries.size(), 1u);
    EXPECT_EQ(t.expiries[0].second, 112u);
    EXPECT_EQ(t.Slot(0).mNbExpiry_U32, 1u);
    EXPECT_FALSE(t.IsRunning());
    PassAt(200);
    EXPECT_EQ(t.expiries.size(), 1u); // a one-shot stays stopped
}

TEST_F(TimerTest, AutomaticRestartFiresOncePerPassFromThatPass)
{
    clock.now = 0;
    RecordingTimer t;
    ASSERT_EQ(t.AddTimer(const_cast<char*>("poll"), 10, true), 0);
    t.StartTimer(0);
    PassAt(35); // three periods late: one expiry, restarted at 35
    EXPECT_EQ(t.expiries.size(), 1u);
    EXPECT_EQ(t.Slot(0).mStartTick_U32, 35u);
    EXPECT_EQ(t.Slot(0).mNbStart_U32, 2u);
    PassAt(44);
    EXPECT_EQ(t.expiries.size(), 1u);
    PassAt(45);
    EXPECT_EQ(t.expiries.size(), 2u);
    EXPECT_TRUE(t.IsRunning());
}

TEST_F(TimerTest, SlotAllocationNamesAndOutOfRangeSlots)
{
    RecordingTimer t;
    EXPECT_EQ(t.AddTimer(const_cast<char*>("x"), 0, false), -1); // zero period
    EXPECT_EQ(t.AddTimer(const_cast<char*>("twelve_chars"), 5, false), 0);
    EXPECT_STREQ(t.Slot(0).mpName_c, "twelve_");
    EXPECT_EQ(t.AddTimer(nullptr, 5, false), 1);
    EXPECT_STREQ(t.Slot(1).mpName_c, "???");
    EXPECT_EQ(t.AddTimer(const_cast<char*>("c"), 5, false), 2);
    EXPECT_EQ(t.AddTimer(const_cast<char*>("d"), 5, false), 3);
    EXPECT_EQ(t.AddTimer(const_cast<char*>("e"), 5, false), -1); // a fifth
    const Chrono before = t.Slot(3);
    t.StartTimer(4);
    t.StopTimer(4);
    t.DelTimer(4);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.Slot(3).mNbStart_U32, before.mNbStart_U32);
    t.DelTimer(1);
    EXPECT_EQ(t.Slot(1).mId_S16, -1);
    EXPECT_EQ(t.AddTimer(const_cast<char*>("again"), 7, false), 1); // the lowest free slot
}

TEST_F(TimerTest, StopKeepsDurationsAndInitKeepsTheLongest)
{
    clock.now = 1000;
    RecordingTimer t;
    t.AddTimer(const_cast<char*>("m"), 100, false);
    t.StartTimer(0);
    clock.now = 1030;
    t.StopTimer(0);
    EXPECT_EQ(t.Slot(0).mLastDuration_U32, 30u);
    t.StartTimer(0);
    clock.now = 1040;
    t.StopTimer(0);
    EXPECT_EQ(t.Slot(0).mLastDuration_U32, 10u);
    EXPECT_EQ(t.Slot(0).mMaxDuration_U32, 30u);
    t.DelTimer(0);
    EXPECT_EQ(t.Slot(0).mMaxDuration_U32, 30u);
    EXPECT_EQ(t.Slot(0).mPeriod_U32, 1000u);
}

// The expiry handler runs under the set's lock and may restart its slot,
// add a slot or delete one of the same set.
TEST_F(TimerTest, HandlerChangesItsOwnSet)
{
    clock.now = 0;
    RecordingTimer t;
    ASSERT_EQ(t.AddTimer(const_cast<char*>("a"), 10, false), 0);
    ASSERT_EQ(t.AddTimer(const_cast<char*>("b"), 50, false), 1);
    t.StartTimer(0);
    t.StartTimer(1);
    t.onExpiry = [](RecordingTimer& self, short slot) {
        if (slot != 0)
            return;
        if (self.expiries.size() == 1) {
            self.StartTimer(0); // restart
            self.DelTimer(1);   // delete
            const short added = self.AddTimer(const_cast<char*>("c"), 5, false); // add
            self.StartTimer(static_cast<unsigned short>(added));
        }
    };
    PassAt(10);
    ASSERT_EQ(t.expiries.size(), 1u);
    EXPECT_EQ(t.Slot(0).mRemaining_U32, 10u); // restarted by the handler, not twice
    EXPECT_EQ(t.Slot(0).mNbStart_U32, 2u);
    EXPECT_EQ(t.Slot(1).mId_S16, 1);          // the freed slot was taken again by "c"
    EXPECT_STREQ(t.Slot(1).mpName_c, "c");
    PassAt(15);
    ASSERT_EQ(t.expiries.size(), 2u);
    EXPECT_EQ(t.expiries[1].first, 1); // "c" after 5 ms
    PassAt(20);
    EXPECT_EQ(t.expiries.size(), 3u); // "a" again
    PassAt(60);
    EXPECT_EQ(t.expiries.size(), 3u); // "a" is a one-shot now, and "b" was deleted
    for (const auto& e : t.expiries)
        EXPECT_NE(e.first, 2);
}

// Elapsed time on the wrapping tick is the modular difference.
TEST_F(TimerTest, TickWrapGivesTheModularDifference)
{
    struct Case {
        std::uint32_t start, now, elapsed;
    };
    const Case cases[] = {
        {100, 106, 6},
        {0xFFFFFFF0u, 0x0000000Fu, 0x1F},
        {0xFFFFFFFFu, 0, 1},
        {5, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChronoElapsed(c.start, c.now), c.elapsed) << c.start << " " << c.now;

    clock.now = 0xFFFFFFF0u;
    RecordingTimer t;
    t.AddTimer(const_cast<char*>("wrap"), 0x20, false);
    t.StartTimer(0);
    PassAt(0x0000000Eu);
    EXPECT_EQ(t.Slot(0).mRemaining_U32, 2u); // 30 ms elapsed across the wrap
    PassAt(0x0000000Fu);
    EXPECT_EQ(t.Slot(0).mRemaining_U32, 1u);
    EXPECT_TRUE(t.expiries.empty());
    PassAt(0x00000010u);
    EXPECT_EQ(t.expiries.size(), 1u);
}


TEST_F(TimerTest, ThirtyThirdSetIsLoggedAndNeverRun)
{
    SerialTest::Channel(185);
    std::vector<std::unique_ptr<RecordingTimer>> sets;
    for (int i = 0; i < TimerManagerInterrupt::NbTimerSet; ++i)
        sets.push_back(std::make_unique<RecordingTimer>());
    EXPECT_TRUE(SerialTest::Channel(185).empty());
    RecordingTimer extra;
    const auto lines = SerialTest::Channel(185);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Libs/HwOsManager/Kuvesh/source/feskodspuart (AddTimerToCall - line 102)");
    clock.now = 0;
    extra.AddTimer(const_cast<char*>("x"), 1, false);
    extra.StartTimer(0);
    sets[31]->AddTimer(const_cast<char*>("y"), 1, false);
    sets[31]->StartTimer(0);
    const std::uint32_t runs = TimerManagerInterrupt::S_mNbTotalTimerInterrupt_U32;
    PassAt(5);
    EXPECT_EQ(TimerManagerInterrupt::S_mNbTotalTimerInterrupt_U32 - runs, 32u);
    EXPECT_TRUE(extra.expiries.empty());
    EXPECT_EQ(sets[31]->expiries.size(), 1u);
    EXPECT_EQ(TimerManagerInterrupt::S_GetInstance()->AddTimerToCall(nullptr), 0);
    EXPECT_EQ(TimerManagerInterrupt::S_GetInstance()->DelTimerToCall(&extra), 0); // never registered
}

// Sets made and destroyed on another thread while the serial thread passes:
// a pass never runs a set that is half-built or gone (ASan would report it).
TEST_F(TimerTest, SetsComeAndGoDuringPasses)
{
    clock.now = 0;
    std::atomic<bool> stop{false};
    std::atomic<unsigned> passes{0};
    std::thread serial([&] {
        while (!stop.load()) {
            clock.now += 1;
            TimerManagerInterrupt::S_TimerInterrupt();
            ++passes;
        }
    });
    for (int round = 0; round < 300; ++round) {
        auto set = std::make_unique<RecordingTimer>();
        set->onExpiry = [](RecordingTimer& self, short) { self.expiries.reserve(self.expiries.size() + 1); };
        set->AddTimer(const_cast<char*>("t"), 1, true);
        set->StartTimer(0);
        std::this_thread::yield();
    }
    for (int i = 0; i < 2000 && passes.load() < 50; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    serial.join();
    EXPECT_GE(passes.load(), 1u);
    for (CTimer* entry : TimerManagerInterrupt::S_mpTimerToCall_O)
        EXPECT_EQ(entry, nullptr);
}

// A set whose handler uses its own members, deleted on this thread while
// the serial thread passes; the registry itself is made while the passes
// already run. Clean under ASan and ThreadSanitizer.
class CountingTimer : public CTimer {
public:
    ~CountingTimer() override { StopTimerCalls(); }
    void TimerInterrupt(short slot) override
    {
        names.push_back(std::string(Slot(static_cast<unsigned short>(slot)).mpName_c));
        total += names.back().size();
    }
    std::vector<std::string> names;
    std::size_t total = 0;
};

TEST_F(TimerTest, DerivedSetsDeletedWhileTheSerialThreadPasses)
{
    TimerManagerInterrupt::S_ReleaseInstance();
    std::atomic<bool> stop{false};
    std::atomic<unsigned> passes{0};
    std::thread serial([&] {
        while (!stop.load()) {
            clock.now += 1;
            TimerManagerInterrupt::S_TimerInterrupt();
            ++passes;
        }
    });
    for (int round = 0; round < 200; ++round) {
        auto set = std::make_unique<CountingTimer>();
        set->AddTimer("count", 1, true);
        set->StartTimer(0);
        std::this_thread::yield();
    }
    for (int i = 0; i < 2000 && passes.load() < 50; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    serial.join();
    EXPECT_GE(passes.load(), 1u);
    for (CTimer* entry : TimerManagerInterrupt::S_mpTimerToCall_O)
        EXPECT_EQ(entry, nullptr);
}

// A derived set that leaves its unregistering to ~CTimer is reported; a
// plain set is not, and either leaves the registry.
unsigned g_timerAsserts = 0;
void CountTimerAssert(std::uintptr_t, const char*, int) { ++g_timerAsserts; }

class ForgetfulTimer : public CTimer {
public:
    void TimerInterrupt(short) override { ++fired; }
    unsigned fired = 0;
};

TEST_F(TimerTest, ADerivedSetThatForgotToStopItsCallsIsReported)
{
    AssertionFailedHandlerSet(CountTimerAssert, 0);
    g_timerAsserts = 0;
    {
        CTimer plain;
        plain.AddTimer("plain", 5, false);
    }
    EXPECT_EQ(g_timerAsserts, 0u);
    {
        ForgetfulTimer forgetful;
        forgetful.AddTimer("forgot", 5, false);
    }
    EXPECT_EQ(g_timerAsserts, 1u);
    {
        CountingTimer careful;
        careful.AddTimer("careful", 5, false);
        careful.StopTimerCalls();
        careful.StopTimerCalls(); // twice is harmless
    }
    EXPECT_EQ(g_timerAsserts, 1u);
    AssertionFailedHandlerSet(nullptr, 0);
    for (CTimer* entry : TimerManagerInterrupt::S_mpTimerToCall_O)
        EXPECT_EQ(entry, nullptr);
}

// A set that outlives the registry's release leaves it alone; the next
// registry starts with an empty table.
TEST_F(TimerTest, SetOutlivingTheRegistry)
{
    auto set = std::make_unique<RecordingTimer>();
    set->AddTimer(const_cast<char*>("late"), 1, true);
    set->StartTimer(0);
    TimerManagerInterrupt::S_ReleaseInstance();
    EXPECT_EQ(TimerManagerInterrupt::S_TimerInterrupt(), 0); // no registry: nothing runs
    set.reset();
    TimerManagerInterrupt* again = TimerManagerInterrupt::S_GetInstance();
    ASSERT_NE(again, nullptr);
    for (CTimer* entry : TimerManagerInterrupt::S_mpTimerToCall_O)
        EXPECT_EQ(entry, nullptr);
    RecordingTimer fresh;
    fresh.AddTimer(const_cast<char*>("f"), 1, false);
    fresh.StartTimer(0);
    clock.now += 5;
    TimerManagerInterrupt::S_TimerInterrupt();
    EXPECT_EQ(fresh.expiries.size(), 1u);
}

} // namespace

}  // namespace SerialTimerTestsCases
}  // namespace
