/*
 * Tests the board clock with a port kept in memory, so hardware time, OS time, ticks and read
 * failures are under the test's control. A test sets the fake hardware clock, moves the ticks by
 * hand and calls Refresh, Set or SynchronizeOsClock, then looks at the clock's value and at the
 * writes, OS-clock settings and log lines the port recorded. Time stands still unless a test moves
 * it, so limits can be checked to the exact tick or second. The fixture installs the port before
 * each test, which puts the clock in its starting state.
 */
#include "SystemClock.h"

#include <gtest/gtest.h>

#include <linux/rtc.h>

#include <cerrno>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SystemClockTestsCases {

namespace {

using namespace Qrv::Tavrolix::Clock;

// A hardware clock in memory, a recording OS-clock setter, a hand-driven
// tick clock (1,000 ticks a second) and a captured log.
class FakePort final : public ClockPort {
public:
    int OpenRtc() override { return openError; }
    // Each attempt is counted, failed ones included, so tests can tell how often the clock tried.
    // failReads says how many of the next attempts fail before reads succeed again.
    int ReadRtc(rtc_time& value) override
    {
        ++reads;
        if (failReads > 0) {
            --failReads;
            return EIO;
        }
        value = rtc;
        return 0;
    }
    int WriteRtc(const rtc_time& value) override
    {
        writes.push_back(value);
        // The written time becomes the hardware time, so a later read returns it.
        rtc = value;
        return 0;
    }
    void CloseRtc() override {}
    int SetOsClock(std::int64_t seconds) override
    {
        osSets.push_back(seconds);
        os = seconds;
        return 0;
    }
    std::int64_t OsTime() override { return os; }
    std::uint64_t Ticks() override { return ticks; }
    std::uint64_t TicksPerSecond() override { return 1000; }
    void Log(unsigned char, const char* text) override { logs.emplace_back(text); }

    // Takes calendar numbers and stores them as rtc_time counts them, months from 0 and years from
    // 1900: 10/6/2026 becomes month 5 and year 126.
    void SetRtc(int day, int month, int year, int h, int m, int s)
    {
        rtc = rtc_time{};
        rtc.tm_mday = day;
        rtc.tm_mon = month - 1;
        rtc.tm_year = year - 1900;
        rtc.tm_hour = h;
        rtc.tm_min = m;
        rtc.tm_sec = s;
    }
    bool Logged(const std::string& part) const
    {
        for (const auto& l : logs) {
            if (l.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    rtc_time rtc{};
    int openError = 0;
    int failReads = 0;
    int reads = 0;
    std::vector<rtc_time> writes;
    std::vector<std::int64_t> osSets;
    std::int64_t os = 0;
    std::uint64_t ticks = 0;
    std::vector<std::string> logs;
};

class SystemClockTest : public ::testing::Test {
protected:
    void SetUp() override { clock.SetPort(&port); }
    // Takes the clock off the fake port before the fixture's members are destroyed.
    void TearDown() override { clock.SetPort(nullptr); }
    int Day()
    {
        tm t;
        clock.Get(t);
        return t.tm_mday;
    }
    static std::int64_t Seconds(int day, int month, int year, int h, int m, int s)
    {
        ClockValue v(day, month, year, h, m, s);
        return v.SecondsSince1970();
    }
    FakePort port;
    Clock clock;
};

TEST_F(SystemClockTest, FirstReadInitialisesAndSameDateIsSilent)
{
    port.SetRtc(10, 6, 2026, 12, 0, 0);
    EXPECT_TRUE(clock.Refresh());
    // The last date starts as zeros. With the month counted from 0 and the year from 1900, it
    // prints as 00/01/1900.
    EXPECT_TRUE(port.Logged("Init      - Last[00/01/1900] Rtc[10/06/2026]"));
    port.logs.clear();
    port.SetRtc(10, 6, 2026, 12, 0, 5);
    EXPECT_TRUE(clock.Refresh());
    EXPECT_TRUE(port.logs.empty());
    EXPECT_EQ(clock.SecondsSince1970(), Seconds(10, 6, 2026, 12, 0, 5));
}

TEST_F(SystemClockTest, DateJumpFilter)
{
    port.SetRtc(10, 6, 2026, 23, 59, 59);
    clock.Refresh();
    // A new day read at 00:00 is believed.
    port.SetRtc(11, 6, 2026, 0, 0, 1);
    clock.Refresh();
    EXPECT_TRUE(port.Logged("New day"));
    EXPECT_EQ(Day(), 11);
    // A jump read at 00:01 is challenged and refused, then counted.
    port.SetRtc(20, 6, 2026, 0, 1, 0);
    clock.Refresh();
    EXPECT_TRUE(port.Logged("Date jump challenge - Last[11/06/2026] Rtc[20/06/2026]"));
    EXPECT_EQ(Day(), 11);
    // Half of the two seconds at 1,000 ticks a second. The two reads here are counted but do not
    // yet change the date.
    port.ticks += 1000;
    clock.Refresh();
    clock.Refresh();
    EXPECT_EQ(Day(), 11);
    // Stable for more than 2 s: confirmed with the counted reads.
    port.ticks += 1001;
    clock.Refresh();
    EXPECT_TRUE(port.Logged("Date confirmed after 2 consecutive HW clock reads [20/06/2026]"));
    EXPECT_EQ(Day(), 20);
}

TEST_F(SystemClockTest, UnstableDatesAreRejected)
{
    port.SetRtc(10, 6, 2026, 12, 0, 0);
    clock.Refresh();
    port.SetRtc(15, 6, 2026, 12, 0, 0);
    clock.Refresh();
    port.SetRtc(16, 6, 2026, 12, 0, 0);
    clock.Refresh(); // the previous read still showed 15: only counted
    EXPECT_FALSE(port.Logged("Consecutive date jumps"));
    clock.Refresh(); // 16 again after 16: the challenge restarts on it
    EXPECT_TRUE(port.Logged("Consecutive date jumps - HW clock is not stable  Last[16/06/2026] Test[16/06/2026]"));
    // The wait is long enough, but this read shows 17 where the challenge stands at 16. Elapsed
    // time alone does not confirm a date, and the clock keeps the value of the 10th.
    port.ticks += 2001;
    port.SetRtc(17, 6, 2026, 12, 0, 0);
    clock.Refresh();
    EXPECT_TRUE(port.Logged("Date jump rejected  - HW clock is not stable  Last[16/06/2026] Rtc[17/06/2026]"));
    EXPECT_EQ(clock.SecondsSince1970(), Seconds(10, 6, 2026, 12, 0, 0));
}

TEST_F(SystemClockTest, ReadIsTriedThreeTimes)
{
    port.SetRtc(10, 6, 2026, 12, 0, 0);
    // Two failures leave the third attempt to succeed, so Refresh still returns true. With three
    // failures below it gives up without a fourth attempt.
    port.failReads = 2;
    EXPECT_TRUE(clock.Refresh());
    EXPECT_EQ(port.reads, 3);
    EXPECT_EQ(Day(), 10);
    port.failReads = 3;
    port.reads = 0;
    EXPECT_FALSE(clock.Refresh());
    EXPECT_EQ(port.reads, 3);
    EXPECT_TRUE(port.Logged("Could not read HW clock (errno[5])"));
    // A failed open is reported apart from a failed read, with its own errno.
    port.openError = ENOENT;
    EXPECT_FALSE(clock.Refresh());
    EXPECT_TRUE(port.Logged("Could not open /dev/rtc (errno[2])"));
}

TEST_F(SystemClockTest, OsClockFollowsWhenFiveSecondsOff)
{
    const std::int64_t hw = Seconds(10, 6, 2026, 12, 0, 0);
    port.SetRtc(10, 6, 2026, 12, 0, 0);
    clock.Refresh();
    // Four seconds ahead is under the threshold of five and changes nothing. Five seconds behind
    // reaches it, so the threshold itself already counts as too far.
    port.os = hw + 4;
    clock.SynchronizeOsClock(5);
    EXPECT_TRUE(port.osSets.empty());
    port.os = hw - 5;
    clock.SynchronizeOsClock(5);
    ASSERT_EQ(port.osSets.size(), 1u);
    EXPECT_EQ(port.osSets[0], hw);
    EXPECT_TRUE(port.Logged("System clock synchronized (offset[5] threshold[5])"));
}

TEST_F(SystemClockTest, UnsetOrOutOfRangeValueNeverReachesTheOsClock)
{
    struct Case {
        const char* what;
        int openError;
        int year;
    };
    // The clock's seconds are an int, and a signed 32-bit count ends in January 2038, so 2040 does
    // not fit. In the other case the device cannot be opened and there is no value to pass on.
    const Case cases[] = {{"never read", ENOENT, 2026}, {"year 2040", 0, 2040}};
    for (const auto& c : cases) {
        // Installing the same port again clears the value, so the second case starts as fresh as
        // the first.
        clock.SetPort(&port);
        port.osSets.clear();
        port.openError = c.openError;
        port.SetRtc(1, 1, c.year, 12, 0, 0);
        port.os = Seconds(1, 1, 2026, 12, 0, 0);
        // With a threshold of 0 the size of the offset cannot be what holds the setting back; the
        // value itself must be refused.
        clock.SynchronizeOsClock(0);
        EXPECT_TRUE(port.osSets.empty()) << c.what;
        EXPECT_TRUE(port.Logged("system clock left as it is")) << c.what;
    }
}

TEST_F(SystemClockTest, SetWritesTheHardwareClockAndSyncsTheOsClock)
{
    port.SetRtc(10, 6, 2026, 12, 0, 0);
    clock.Refresh();
    port.os = Seconds(10, 6, 2026, 12, 0, 0);
    // Set still returns true when the time is close enough to need no write.
    EXPECT_TRUE(clock.Set(10, 6, 2026, 12, 0, 1)); // within 1 s: nothing
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(clock.Set(10, 6, 2026, 12, 30, 0));
    ASSERT_EQ(port.writes.size(), 1u);
    EXPECT_EQ(port.writes[0].tm_min, 30);
    // The OS clock was at 12:00:00, half an hour off the new time, so the same call sets it too.
    ASSERT_EQ(port.osSets.size(), 1u);
    EXPECT_EQ(port.osSets[0], Seconds(10, 6, 2026, 12, 30, 0));
    EXPECT_EQ(clock.SecondsSince1970(), Seconds(10, 6, 2026, 12, 30, 0));
}

TEST_F(SystemClockTest, SetRefusesBadDates)
{
    // 1999 is not a leap year and April has 30 days. Each date has parts that look valid alone, so
    // the day must be checked against its month and year.
    EXPECT_FALSE(clock.Set(29, 2, 1999, 0, 0, 0));
    EXPECT_TRUE(port.Logged("SystemClock::Set received a bad date : [29/ 2/1999  0: 0: 0]"));
    EXPECT_FALSE(clock.Set(31, 4, 2024, 0, 0, 0));
    EXPECT_TRUE(port.writes.empty());
}

TEST_F(SystemClockTest, SetFromFieldCount)
{
    port.SetRtc(10, 6, 2026, 1, 0, 0);
    clock.Refresh();
    // 1 h at 50 fields a second, then 2 s later: within 3 s, nothing.
    clock.Set(180000u + 100u, false, false);
    EXPECT_TRUE(port.writes.empty());
    clock.Set(180000u + 150u, false, false);
    ASSERT_EQ(port.writes.size(), 1u);
    EXPECT_EQ(port.writes[0].tm_hour, 1);
    EXPECT_EQ(port.writes[0].tm_sec, 3);
    EXPECT_EQ(port.writes[0].tm_mday, 10);
}

TEST_F(SystemClockTest, PeriodicRefreshReadsEverySecondAndSyncsEveryTen)
{
    port.SetRtc(10, 6, 2026, 12, 0, 0);
    // The OS clock is put 100 seconds off, so that the periodic synchronization has something to
    // correct.
    port.os = Seconds(10, 6, 2026, 12, 0, 0) + 100;
    // The first argument is a running count and the second its rate per second. At 25 a second,
    // count 1 is too early, 25 is one second and brings a read, and 250 is ten seconds and brings
    // the OS clock into step.
    clock.Refresh(1u, 25);
    EXPECT_EQ(port.reads, 0);
    clock.Refresh(25u, 25);
    EXPECT_EQ(port.reads, 1);
    clock.Refresh(25u, 25); // same count: nothing
    EXPECT_EQ(port.reads, 1);
    clock.Refresh(250u, 25);
    EXPECT_EQ(port.osSets.size(), 1u);
}

} // namespace

}  // namespace SystemClockTestsCases
}  // namespace
