// Calendar algorithms, clock values and the field-counter scheduler.
#include "ClockValue.h"

#include <gtest/gtest.h>

#include <limits>

#include <cstring>
#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ClockTestsCases {

namespace Alg = Qrv::Tavrolix::Clock::Algorithms;
using Qrv::Tavrolix::MiniScheduler;
using Qrv::Tavrolix::Clock::ClockValue;
using Qrv::Tavrolix::Clock::SynchronizedClock;

namespace {

// Builds a tm from a day-first date with a month counted from 1. A rejected date is recorded as a
// test failure, but the tm is still returned and the test goes on.
tm Make(int d, int mo, int y, int h = 0, int mi = 0, int s = 0)
{
    tm t;
    // Clears the whole structure first, including fields that some platforms add to tm and the
    // date call may not set.
    std::memset(&t, 0, sizeof t);
    EXPECT_TRUE(Alg::TmFromHumanDate24h(t, d, mo, y, h, mi, s));
    return t;
}

TEST(ClockAlgorithms, Validation)
{
    // The two flags are the answers expected from ValidateDate and ValidateDateForTavrolix. The
    // rows mark the edges: the first accepts 1970 to 2037, the second starts only at 2010, so 1
    // January 2009 passes one and fails the other.
    struct {
        int d, m, y;
        bool date, tavrolix;
    } cases[] = {
        {29, 2, 2024, true, true},  {29, 2, 2023, false, false}, {31, 4, 2024, false, false},
        {1, 1, 2038, false, false}, {1, 1, 2009, true, false},   {1, 1, 1970, true, false},
        {31, 12, 2037, true, true}, {1, 1, 2010, true, true},    {0, 1, 2020, false, false},
        {1, 13, 2020, false, false}, {1, 0, 2020, false, false}, {31, 12, 1969, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Alg::ValidateDate(c.d, c.m, c.y), c.date) << c.d << "/" << c.m << "/" << c.y;
        EXPECT_EQ(Alg::ValidateDateForTavrolix(c.d, c.m, c.y), c.tavrolix) << c.d << "/" << c.m << "/" << c.y;
    }
    EXPECT_TRUE(Alg::ValidateTime(23, 59, 59));
    EXPECT_FALSE(Alg::ValidateTime(24, 0, 0));
    EXPECT_FALSE(Alg::ValidateTime(0, -1, 0));
    // Centuries are leap years only when divisible by 400, which splits 2000 from 1900.
    EXPECT_TRUE(Alg::LeapYear(2000));
    EXPECT_FALSE(Alg::LeapYear(1900));
}

TEST(ClockAlgorithms, DaysAndSeconds)
{
    // Days count from 1, so 31 December gives the length of the year. A month of 0 gives 0.
    EXPECT_EQ(Alg::DayInYear(1, 1, 1970), 1);
    EXPECT_EQ(Alg::DayInYear(31, 12, 2037), 365);
    EXPECT_EQ(Alg::DayInYear(31, 12, 2024), 366);
    EXPECT_EQ(Alg::DayInYear(5, 0, 2024), 0);
    // A day beyond any month holds at the bound instead of overflowing.
    EXPECT_EQ(Alg::DayInYear(std::numeric_limits<int>::max() - 135, 12, 2024), std::numeric_limits<int>::max());
    // January has no days before it, so the lowest int comes back unchanged. In the check above,
    // December 2024 adds 335 days to a day 135 below the largest int, which would end 200 past the
    // bound.
    EXPECT_EQ(Alg::DayInYear(std::numeric_limits<int>::min(), 1, 2024), std::numeric_limits<int>::min());
    // Weekdays count from Sunday as 0, as in tm_wday: 4 is Thursday and 1 is Monday.
    EXPECT_EQ(Alg::DayOfWeekOfJan1st(1970), 4);
    EXPECT_EQ(Alg::DayOfWeekOfJan1st(2024), 1);
    EXPECT_EQ(Alg::DayOfWeekOfJan1st(2037), 4);

    const tm march = Make(5, 3, 2024);
    EXPECT_EQ(march.tm_wday, 2);
    // tm_yday counts from 0: 31 days of January, 29 of February and 4 of March make 64.
    EXPECT_EQ(march.tm_yday, 64);

    EXPECT_EQ(Alg::SecondsSince1970(Make(1, 1, 1970)), 0);
    // 10957 days of 86400 seconds.
    EXPECT_EQ(Alg::SecondsSince1970(Make(1, 1, 2000)), 946684800);
    // The last second of the supported range still fits in a signed 32-bit number.
    EXPECT_EQ(Alg::SecondsSince1970(Make(31, 12, 2037, 23, 59, 59)), 2145916799);
    tm outOfRange = Make(1, 1, 2000);
    // tm_year counts from 1900, so 138 means 2038, one year past the range. The answer is 0, the
    // same as for the start of 1970, so a caller cannot tell the two apart by the result.
    outOfRange.tm_year = 138;
    EXPECT_EQ(Alg::SecondsSince1970(outOfRange), 0);

    tm t = Make(1, 1, 1970);
    // 59 days after 1 January 2000, which lands on the leap day. ASSERT stops the test here, so
    // the fields are not read after a failed conversion.
    ASSERT_TRUE(Alg::TmFromSecondsSince1970(t, 951782400));
    EXPECT_EQ(t.tm_mday, 29);
    EXPECT_EQ(t.tm_mon, 1);
    EXPECT_EQ(t.tm_year, 100);
    ASSERT_TRUE(Alg::TmFromSecondsSince1970(t, 2145916799));
    EXPECT_TRUE(Alg::Equals(t, Make(31, 12, 2037, 23, 59, 59)));
    EXPECT_FALSE(Alg::TmFromSecondsSince1970(t, -1));
    // Later minus earlier: one day of 86400 seconds and one second more.
    EXPECT_EQ(Alg::Distance(Make(1, 1, 2000), Make(2, 1, 2000, 0, 0, 1)), 86401);
}

TEST(ClockAlgorithms, RealTimeClockBytes)
{
    tm t{};
    // The bytes are binary coded decimal, so 0x29 means 29, and year 0x24 becomes 124 in tm_year.
    // In 12-hour mode the top bit of the hour marks the afternoon: 0x92 is 0x80 plus 0x12, which
    // is noon.
    Alg::TmFromMC146818(t, 0x29, 0x02, 0x24, 0x92, 0x59, 0x07, false);
    EXPECT_EQ(t.tm_hour, 12);
    EXPECT_EQ(t.tm_mday, 29);
    EXPECT_EQ(t.tm_mon, 1);
    EXPECT_EQ(t.tm_year, 124);
    EXPECT_EQ(t.tm_min, 59);
    // Twelve without the afternoon bit is midnight, hour 0.
    Alg::TmFromMC146818(t, 1, 1, 0, 0x12, 0, 0, false);
    EXPECT_EQ(t.tm_hour, 0);
    // With the last argument true the hour byte is read as a 24-hour value.
    Alg::TmFromMC146818(t, 1, 1, 0, 0x23, 0, 0, true);
    EXPECT_EQ(t.tm_hour, 23);
}

TEST(ClockAlgorithms, TimecodeOfFieldCount)
{
    // At 50 fields a second, 4320000 fields are a day, 180000 an hour, 3000 a minute and 50 a
    // second. The remaining 3 are one frame of two fields plus the odd field.
    auto tc = Alg::TimecodeFromField(4320000 + 180000 + 3000 + 50 + 3, false, false);
    EXPECT_EQ(tc.days, 1u);
    EXPECT_EQ(tc.hours, 1u);
    EXPECT_EQ(tc.minutes, 1u);
    EXPECT_EQ(tc.seconds, 1u);
    EXPECT_EQ(tc.frames, 1u);
    EXPECT_TRUE(tc.oddField);

    // The second argument switches to 60 fields a second: 5184000 fields a day and 3600 a minute.
    // The last 61 are one second and a single odd field, so the frame stays 0.
    tc = Alg::TimecodeFromField(5184000 + 3600 + 61, true, false);
    EXPECT_EQ(tc.days, 1u);
    EXPECT_EQ(tc.minutes, 1u);
    EXPECT_EQ(tc.seconds, 1u);
    EXPECT_EQ(tc.frames, 0u);
    EXPECT_TRUE(tc.oddField);

    // Drop frame: the first field of minute 1 is labelled frame 2.
    tc = Alg::TimecodeFromField(3600, true, true);
    EXPECT_EQ(tc.minutes, 1u);
    EXPECT_EQ(tc.seconds, 0u);
    EXPECT_EQ(tc.frames, 2u);
    // ...but not at minute 10.
    tc = Alg::TimecodeFromField(9 * 3596 + 3600, true, true);
    // Minute 0 keeps its 3600 fields and minutes 1 to 9 lose two frame labels, four fields, each;
    // that makes 3596 a minute, so minute 10 starts at field 35964.
    EXPECT_EQ(tc.minutes, 10u);
    EXPECT_EQ(tc.seconds, 0u);
    EXPECT_EQ(tc.frames, 0u);
}

TEST(ClockValue, TextForms)
{
    ClockValue v(5, 3, 2024, 14, 7, 9);
    char buffer[32];
    // The return value is the number of characters without the terminator.
    EXPECT_EQ(v.ToString(buffer, sizeof buffer), 19);
    EXPECT_STREQ(buffer, "05/03/2024 14:07:09");
    // A length of 20 is an exact fit for 19 characters and the terminator.
    EXPECT_EQ(v.ToString(buffer, 20, "DD/MM/YY - hh:mm:ss"), 19);
    EXPECT_STREQ(buffer, "05/03/24 - 14:07:09");
    EXPECT_EQ(v.ToString(buffer, sizeof buffer, "DD/MM - hh:mm"), 13);
    EXPECT_STREQ(buffer, "05/03 - 14:07");
    EXPECT_EQ(v.ToString(buffer, 6, "DD/MM/YYYY"), 5);
    EXPECT_STREQ(buffer, "05/03");
    // The cut may fall inside a field: three of the four year digits remain.
    EXPECT_EQ(v.ToString(buffer, 4, "YYYY"), 3);
    EXPECT_STREQ(buffer, "202");
    // A run of letters is written with at most eight digits. The two surplus letters are swallowed
    // and the bar after them is still copied.
    EXPECT_EQ(v.ToString(buffer, sizeof buffer, "YYYYYYYYYY|"), 9);
    EXPECT_STREQ(buffer, "00002024|");
    buffer[0] = 'Z';
    EXPECT_EQ(v.ToString(buffer, 0, "DD"), 0);
    EXPECT_EQ(buffer[0], 'Z');
}

TEST(ClockValue, SettersKeepValidValuesOnly)
{
    ClockValue v;
    char buffer[32];
    v.ToString(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "01/01/1970 00:00:00");
    EXPECT_TRUE(v.Set(29, 2, 2024, 1, 2, 3));
    // A refused date or time must leave the stored value alone, which the text below proves after
    // two refusals in a row.
    EXPECT_FALSE(v.Set(30, 2, 2024, 1, 2, 3));
    EXPECT_FALSE(v.Set(1, 1, 2024, 24, 0, 0));
    v.ToString(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "29/02/2024 01:02:03");
    ASSERT_TRUE(v.SetFromSecondsSince1970(946684800));
    EXPECT_EQ(v.SecondsSince1970(), 946684800);
    EXPECT_FALSE(v.SetFromSecondsSince1970(-5));
    EXPECT_EQ(v.SecondsSince1970(), 946684800);
}

TEST(SynchronizedClock, UpdateAndText)
{
    SynchronizedClock c(1, 1, 2020, 0, 0, 0);
    c.SetRef(100);
    // 50 fields a second times 61 seconds. Update returns a moved clock with the new field count
    // as its reference and leaves the one it was called on unchanged.
    const SynchronizedClock later = c.Update(100 + 50 * 61, false);
    EXPECT_EQ(later.SecondsSince1970(), c.SecondsSince1970() + 61);
    EXPECT_EQ(later.GetRef(), 100u + 50 * 61);
    EXPECT_EQ(later.Get().tm_wday, 4);

    // The new count is below the reference, so the counter has wrapped at 24 bits. The elapsed
    // fields come to 3016 + 15 = 3031, which is 60 whole seconds.
    c.SetRef(0xFFFFF0);
    const SynchronizedClock wrapped = c.Update(0x10 + 60 * 50, false);
    EXPECT_EQ(wrapped.SecondsSince1970(),
              c.SecondsSince1970() + static_cast<int>((0x10 + 60 * 50 - 0xFFFFF0 + 0xFFFFFF) / 50));

    char buffer[48];
    // Still prints the starting time after two updates, followed by the reference in eight hex
    // digits.
    c.ToString(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "01/01/2020 00:00:00 [0x00FFFFF0]");
}

TEST(MiniScheduler, Edges)
{
    // Without a period, a count is new when it differs from the last one, so the step back from 6
    // to 2 counts too.
    MiniScheduler every;
    EXPECT_TRUE(every.IsNewField(5));
    EXPECT_FALSE(every.IsNewField(5));
    EXPECT_TRUE(every.IsNewField(6));
    EXPECT_TRUE(every.IsNewField(2));

    // The first call reports a field at once. After that the hits fall on crossing multiples of
    // ten, not ten fields after the last hit: 17 to 20 is only three fields apart.
    MiniScheduler period;
    EXPECT_TRUE(period.IsNewField(17, 10));
    EXPECT_FALSE(period.IsNewField(19, 10));
    EXPECT_TRUE(period.IsNewField(20, 10));
    EXPECT_FALSE(period.IsNewField(29, 10));
    EXPECT_TRUE(period.IsNewField(30, 10));
    EXPECT_TRUE(period.IsNewField(5, 10)); // counter restarted

    // A period of 0 must not be used as a divisor; here it reports both of two successive counts.
    MiniScheduler zero;
    EXPECT_TRUE(zero.IsNewField(3, 0));
    EXPECT_TRUE(zero.IsNewField(4, 0));

    // Each scheduler keeps its own last count, so the even and odd checks use separate objects. A
    // first call reports true even on the odd scheduler at 0; after it, 1 is not reported and 3
    // is.
    MiniScheduler even, odd;
    EXPECT_TRUE(even.IsNewEvenField(4));
    EXPECT_FALSE(even.IsNewEvenField(5));
    EXPECT_TRUE(even.IsNewEvenField(6));
    EXPECT_TRUE(odd.IsNewOddField(0));
    EXPECT_FALSE(odd.IsNewOddField(1));
    EXPECT_TRUE(odd.IsNewOddField(3));
}

} // namespace

}  // namespace ClockTestsCases
}  // namespace
