/*
 * Checks the time measurement class on a simulated clock, so that each expected duration is an
 * exact number. The fixture replaces the tick counter and the priority source, switches measuring
 * on, and the tests then move the clock by hand between start and end calls. Most tests read the
 * tables directly afterwards; one parses the written report. The last two use real threads to
 * check that measures taken under the global lock are not lost and that nested locking stays
 * exclusive.
 */
#include "TimeMeasure.h"

#include "../../SysLog/Tests/TestRoot.h"

#include <HwOsBase/GlobalIntLock.h>
#include <HwOsBase/ProcessRT.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TimeMeasureTestsCases {

namespace {

// One counter tick is one microsecond (moved by the measured threads).
std::atomic<std::uint64_t> g_ticks{1000};
// With the frequency set to 1000000 in SetUp, adding 500 to g_ticks makes a running measure
// exactly 500 microseconds longer.
std::uint64_t FakeCounter() { return g_ticks; }
// Zero sends lock periods to the normal table; a test sets another value to reach the real-time
// table.
int g_priority = 0;
int FakePriority() { return g_priority; }

// Gives each test a new object with measuring on, an empty set of tables and a clock at 1000. The
// counter must be replaced before the object is created, because the constructor already creates
// and resets a timer.
class TimeMeasureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock must not start at 0: a blanking stamp of 0 means that no blanking has been
        // seen, so a blanking at tick 0 would not count as one.
        g_ticks = 1000;
        g_priority = 0;
        CTscTimer::SetCounter(&FakeCounter);
        CTscTimer::SetFrequency(1000000);
        CTimeMeasure::SetPriorityReader(&FakePriority);
        // The first background start is refused unless this is 0.
        CProcessRT::S_NumIntr_i = 0;
        measure = new CTimeMeasure();
        gpMeasure = measure;
        // The key toggles measuring, which is off in a new object, so a single press turns it on;
        // the assertion guards that starting state.
        measure->ecranKey('O');
        ASSERT_TRUE(measure->Measuring());
    }
    void TearDown() override
    {
        // Cleared before the delete so that the global pointer never refers to a destroyed object,
        // then the real counter and priority source come back for other tests.
        gpMeasure = nullptr;
        delete measure;
        CTscTimer::SetCounter(nullptr);
        CTimeMeasure::SetPriorityReader(nullptr);
    }
    // Holds the global lock for `us` microseconds from `file`:`line`.
    static void HoldLock(std::uint64_t us, const char* file, unsigned line)
    {
        ZoltDisableInterrupt(file, line);
        g_ticks += us;
        ZoltEnableInterrupt(file, line);
    }
    // Looks only at the first count records, so names left in slots beyond count after a reset are
    // not found. The pointer refers to the live table, and its figures change with later measures.
    const TASKMEASURE* Find(const CTimeMeasure::Table& t, const char* name)
    {
        for (int i = 0; i < t.count; ++i) {
            if (std::string(t.records[i].name) == name) {
                return &t.records[i];
            }
        }
        return nullptr;
    }
    CTimeMeasure* measure = nullptr;
};

TEST_F(TimeMeasureTest, NestedLockFeedsOnlyOneLockPeriod)
{
    // The period runs from the outer disable to the outer enable, 100 + 400 = 500, and carries the
    // outer file and line. The inner pair must neither restart it nor add an entry of its own.
    ZoltDisableInterrupt("/src/a/Outer.cpp", 10);
    g_ticks += 100;
    ZoltDisableInterrupt("/src/a/Inner.cpp", 20);
    g_ticks += 400;
    ZoltEnableInterrupt("/src/a/Inner.cpp", 21);
    ZoltEnableInterrupt("/src/a/Outer.cpp", 11);
    const DISENASTATE* normal = nullptr;
    const DISENASTATE* realTime = nullptr;
    measure->GetMaxIntTime(&normal, &realTime);
    EXPECT_EQ(normal[0].duration, 500u);
    EXPECT_STREQ(normal[0].file, "Outer.cpp");
    EXPECT_EQ(normal[0].line, 10);
    EXPECT_EQ(normal[1].duration, 0u);
    EXPECT_EQ(realTime[0].duration, 0u);
}

TEST_F(TimeMeasureTest, FourLongestLockPeriodsShiftDownAndSkipRepeats)
{
    const std::uint64_t durations[] = {10, 50, 30, 40, 20};
    unsigned line = 100;
    for (auto d : durations) {
        // Each period gets its own line number, because two neighbouring entries with the same
        // line and file would be taken as a repeat. After 10, 50, 30 and 40 the table is full, and
        // 20 then pushes out 10.
        HoldLock(d, "C:\\src\\Win.cpp", line++);
    }
    const DISENASTATE* normal = nullptr;
    measure->GetMaxIntTime(&normal, nullptr);
    const std::uint32_t expected[] = {50, 40, 30, 20};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(normal[i].duration, expected[i]) << i;
        EXPECT_STREQ(normal[i].file, "Win.cpp");
    }
    // Equal to the shortest: not kept.
    HoldLock(20, "x.cpp", 1);
    EXPECT_STRNE(normal[3].file, "x.cpp");
    // The same place just below itself is not taken twice.
    HoldLock(45, "/a/Same.cpp", 7);
    // The table is 50, 45, 40, 30 here, so 44 would go just below 45. The line matches and so do
    // the first four letters of the file name, the directory being cut off, so it is dropped and
    // 40 stays third.
    HoldLock(44, "/b/Same.cpp", 7);
    EXPECT_EQ(normal[1].duration, 45u);
    EXPECT_EQ(normal[2].duration, 40u);
    // Real-time threads go to the other table.
    g_priority = 97;
    HoldLock(5, "rt.cpp", 3);
    const DISENASTATE* realTime = nullptr;
    measure->GetMaxIntTime(nullptr, &realTime);
    EXPECT_EQ(realTime[0].duration, 5u);
    EXPECT_EQ(realTime[0].priority, 97);
}

TEST_F(TimeMeasureTest, LockPeriodsAreKeptWhileMeasuringIsOff)
{
    // Switching off clears all tables, but the lock hooks do not look at the measuring flag, so
    // the 77 that follows is still recorded.
    measure->ecranKey('o');
    ASSERT_FALSE(measure->Measuring());
    HoldLock(77, "off.cpp", 1);
    const DISENASTATE* normal = nullptr;
    measure->GetMaxIntTime(&normal, nullptr);
    EXPECT_EQ(normal[0].duration, 77u);
}

TEST_F(TimeMeasureTest, BackgroundTreeNeedsTheFirstStartOnTheBlankingInterrupt)
{
    measure->startBkg("ignored", false);
    EXPECT_EQ(measure->Background().count, 0);
    // Even a start marked as first is refused while the interrupt number is not 0.
    CProcessRT::S_NumIntr_i = 1;
    measure->startBkg("ignored", true);
    EXPECT_EQ(measure->Background().count, 0);
    CProcessRT::S_NumIntr_i = 0;
    measure->startBkg("root", true);
    measure->startBkg("child", false);
    g_ticks += 10000;
    // A 3 ms video interrupt inside the child.
    measure->startIntVid(true);
    g_ticks += 3000;
    measure->endIntVid(true);
    g_ticks += 1000;
    measure->endBkg();
    g_ticks += 500;
    measure->endBkg();
    // The child ran 10000 + 3000 + 1000 = 14000 and the root 500 more. The 3000 of the interrupt
    // is taken off both, which leaves 11000 and 11500.
    const TASKMEASURE* root = Find(measure->Background(), "root");
    const TASKMEASURE* child = Find(measure->Background(), "child");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->level, 1);
    EXPECT_EQ(child->lastTime, 11000u);
    EXPECT_EQ(root->lastTime, 11500u);
    EXPECT_EQ(measure->Blanking().calls, 1u);
    EXPECT_EQ(measure->Blanking().lastTime, 3000u);
    EXPECT_EQ(measure->Background().current, -1);
}

TEST_F(TimeMeasureTest, InterruptAndClockedTablesAndOtherInterruptWork)
{
    // Both trees stay closed until the background tree has had its first start, so these two calls
    // leave no record.
    measure->startInInt("early");
    measure->startInClocked("early");
    EXPECT_EQ(measure->Interrupt().count, 0);
    EXPECT_EQ(measure->Clocked().count, 0);
    measure->startBkg("bg", true);
    measure->startInClocked("clk");
    measure->startInClocked("clk-child");
    // This interrupt counts only because a background record is open. Its 200 is excluded from bg
    // and from both clocked records.
    measure->startInt();
    g_ticks += 200;
    measure->endInt(true);
    g_ticks += 300;
    measure->endInClocked();
    measure->endInClocked();
    measure->startInInt("it");
    g_ticks += 50;
    measure->endInInt();
    measure->endBkg();
    EXPECT_EQ(measure->Others().calls, 1u);
    EXPECT_EQ(measure->Others().lastTime, 200u);
    EXPECT_EQ(Find(measure->Clocked(), "clk-child")->lastTime, 300u);
    EXPECT_EQ(Find(measure->Clocked(), "clk-child")->level, 1);
    EXPECT_EQ(Find(measure->Clocked(), "clk")->lastTime, 300u);
    EXPECT_EQ(Find(measure->Interrupt(), "it")->lastTime, 50u);
    // The background ran 200 + 300 + 50 = 550 and loses only the 200 of the interrupt. The 50
    // measured as "it" stays in, since records of the interrupt table are not excluded from the
    // others.
    EXPECT_EQ(Find(measure->Background(), "bg")->lastTime, 350u);
}

TEST_F(TimeMeasureTest, ExclusionBeyondElapsedCountsZero)
{
    measure->startBkg("root", true);
    measure->startIntVid(true);
    g_ticks += 100;
    measure->endIntVid(true);
    measure->startBkg("short", false);
    measure->startIntVid(false);
    // Interrupt time is charged after its own start: make it exceed the child's.
    measure->endIntVid(true);
    const TASKMEASURE* shortOne = Find(measure->Background(), "short");
    ASSERT_NE(shortOne, nullptr);
    // Sets by hand an exclusion larger than the 10 ticks that follow, a state that the calls above
    // do not produce. The call must still be counted, with a duration of 0 and not a wrapped
    // unsigned value.
    const_cast<TASKMEASURE*>(shortOne)->excludedTime = 1000;
    g_ticks += 10;
    measure->endBkg();
    EXPECT_EQ(shortOne->lastTime, 0u);
    EXPECT_EQ(shortOne->minTime, 0u);
    EXPECT_EQ(shortOne->calls, 1u);
}

TEST_F(TimeMeasureTest, BlankingPeriodAndSendCommandOffset)
{
    measure->startBkg("root", true);
    measure->startIntVid(false); // no blanking yet: no offset
    measure->endIntVid(true);
    EXPECT_EQ(measure->SendCmdOffset().minTime, static_cast<std::int64_t>(CTimeMeasure::NoMin));
    measure->startIntVid(true);
    measure->endIntVid(true);
    g_ticks += 7000;
    measure->startIntVid(false);
    measure->endIntVid(true);
    g_ticks += 13000;
    measure->startIntVid(true);
    measure->endIntVid(true);
    // With blanking at 1000, the send command at 8000 gives an offset of 7000, and the next
    // blanking at 21000 gives a period of 20000. The offset does not move the blanking stamp.
    EXPECT_EQ(measure->SendCmdOffset().last, 7000);
    EXPECT_EQ(measure->BlankingPeriod().last, 20000);
}

TEST_F(TimeMeasureTest, FullBackgroundTableReusesItsLastSlot)
{
    measure->startBkg("root", true);
    measure->endBkg();
    // With root this makes 150 different names, which reaches the last slot as long as BkgSize is
    // at most 150. Each late name sets that slot up afresh, so only n149 is left there, with one
    // call.
    for (int i = 1; i < 150; ++i) {
        const std::string name = "n" + std::to_string(i);
        measure->startBkg(name.c_str(), false);
        g_ticks += static_cast<std::uint64_t>(i);
        measure->endBkg();
    }
    const auto& t = measure->Background();
    EXPECT_EQ(t.count, CTimeMeasure::BkgSize - 1);
    const TASKMEASURE& last = t.records[CTimeMeasure::BkgSize - 1];
    EXPECT_STREQ(last.name, "n149");
    EXPECT_EQ(last.calls, 1u);
    EXPECT_EQ(last.lastTime, 149u);
}

TEST_F(TimeMeasureTest, KeysResetFreezeAndScroll)
{
    measure->startBkg("root", true);
    measure->endBkg();
    HoldLock(30, "k.cpp", 1);
    measure->ecranKey('R');
    EXPECT_EQ(measure->Background().count, 0);
    const DISENASTATE* normal = nullptr;
    measure->GetMaxIntTime(&normal, nullptr);
    EXPECT_EQ(normal[0].duration, 0u);
    measure->ecranKey('D');
    EXPECT_TRUE(measure->Frozen());
    measure->ecranKey('d');
    EXPECT_FALSE(measure->Frozen());
    measure->ecranKey(0x2032);
    EXPECT_TRUE(measure->ElapsedView());
    measure->ecranKey(0x2031);
    EXPECT_FALSE(measure->ElapsedView());
    // End does nothing with 14 records or fewer.
    measure->ecranKey(0x113);
    // The table was just reset, so there are no records and the position stays at the top.
    EXPECT_EQ(measure->ScrollPosition(), 0);
    measure->ecranKey(0x110F);
    EXPECT_EQ(measure->DepthLimit(), 4);
    measure->ecranKey(0x1110);
    EXPECT_EQ(measure->DepthLimit(), 5);
    measure->ecranKey('o');
    EXPECT_FALSE(measure->Measuring());
}

TEST_F(TimeMeasureTest, ReportFileListsStatisticsAndTrees)
{
    TestRoot root;
    measure->startBkg("root", true);
    measure->startBkg("leaf", false);
    g_ticks += 2000;
    measure->endBkg();
    measure->endBkg();
    HoldLock(600, "/x/Report.cpp", 42);
    measure->ecranKey('F');
    const std::string text = TestRoot::Read(root.Log("time.log"));
    // A search backwards from position 0 can match only at the start, so this checks that the
    // heading is the first line of the file.
    EXPECT_EQ(text.rfind("Task                                 Called    Min      Max      Total  Average\r\n", 0), 0u);
    EXPECT_NE(text.find("itTask Video Blanking (Elapsed)"), std::string::npos);
    EXPECT_NE(text.find("BGTASK Disable-Enable 600      "), std::string::npos);
    EXPECT_NE(text.find("Report.cpp - 42       Prio 00"), std::string::npos);
    // The root ran 2000 microseconds in one call: the total column is in milliseconds and shows 2,
    // the average is back in microseconds. The leaf's time is part of the root's.
    EXPECT_NE(text.find("\r\nroot                                      1   2000     2000          2     2000\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\n-leaf "), std::string::npos);
    // Nothing measured yet: "N/A", as the screen shows it, never the marker.
    EXPECT_EQ(text.find("4294967295"), std::string::npos) << text;
    EXPECT_NE(text.find("itTask Video Blanking (Elapsed)                N/A"), std::string::npos) << text;
}

// The real-time thread measures its works under the global lock while the
// screen's thread draws the page, keys it and writes the report: a page is
// drawn from one copy taken under the lock (the thread checker sees every
// figure shared through it), and no measure is lost meanwhile.
TEST_F(TimeMeasureTest, PageDrawnWhileTheRealTimeThreadMeasures)
{
    TestRoot root;
    // One finished background record is enough: it opens the interrupt tree and makes the table
    // non-empty, which startIntVid requires.
    measure->startBkg("bg-root", true);
    measure->endBkg();
    constexpr int Fields = 2000;
    std::atomic<bool> done{false};
    std::thread realTime([&] {
        for (int i = 0; i < Fields; ++i) {
            ZoltDisableInterrupt(__FILE__, __LINE__);
            measure->startIntVid(true);
            measure->startInInt("rt-work");
            g_ticks += 5;
            measure->endInInt();
            measure->endIntVid(true);
            ZoltEnableInterrupt(__FILE__, __LINE__);
        }
        done = true;
    });
    for (int page = 0; page < 400 && !done.load(); ++page) {
        // Every fiftieth page is a full redraw; the others refresh the figures unless the number
        // of records has changed.
        measure->v_debugScreen(page % 50 == 0);
        if (page == 10)
            measure->ecranKey('F');
        measure->ecranKey(0x114);
        std::this_thread::yield();
    }
    // The tables are read below without the lock, which is allowed only once the measuring thread
    // has ended.
    realTime.join();
    const TASKMEASURE* work = Find(measure->Interrupt(), "rt-work");
    ASSERT_NE(work, nullptr);
    // None of the keys pressed during the run clears the tables, so each of the 2000 rounds must
    // show up in both counts.
    EXPECT_EQ(work->calls, static_cast<std::uint32_t>(Fields));
    EXPECT_EQ(measure->Blanking().calls, static_cast<std::uint32_t>(Fields));
}

TEST(GlobalLockHooks, EightThreadsKeepDepthAndPeriodsExact)
{
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                ZoltDisableInterrupt(__FILE__, __LINE__);
                ZoltDisableInterrupt(__FILE__, __LINE__);
                // Inside both locks no other thread may be present and the depth must be exactly
                // 2. The flag is checked after the join, so the threads themselves make no test
                // assertions.
                if (inside.fetch_add(1) != 0 || GL_WyxCsRefCount_U32 != 2) {
                    overlap = true;
                }
                inside.fetch_sub(1);
                ZoltEnableInterrupt(__FILE__, __LINE__);
                ZoltEnableInterrupt(__FILE__, __LINE__);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(GL_WyxCsRefCount_U32, 0u);
    // Only a lower bound holds here, since nothing in this test resets the maximum beforehand.
    EXPECT_GE(GL_MaxWyxCsRefCount_U32, 2u);
}

} // namespace

}  // namespace TimeMeasureTestsCases
}  // namespace
