/*
 * Checks conversion between seconds since 1970 and calendar fields, in UTC and under several POSIX
 * time zones, along with formatting and reading the clock. Zone cases hold an InZone object while
 * they run; the zone is process-wide, so it applies to each conversion made in that scope. Months
 * and days of the year count from 1 here, unlike in the C library's tm, and days of the week count
 * from 0 for Sunday.
 */
#include "Core/System/Os/DateTime.h"

#include "OsTestSupport.h"

#include <cstring>
#include <ctime>
#include <gtest/gtest.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace OsDateTimeTestCases {

using Jvx::Os::DateTime;

namespace {

// The members stand in the order of the output arguments of Gmtime and Localtime, so rows can be
// written as plain lists.
struct Fields
{
    int year, month, day, hour, minute, second, dayOfYear, dayOfWeek;
    bool operator==(Fields const&) const = default;
};

// The test framework uses this to print readable dates when a comparison fails.
std::ostream& operator<<(std::ostream& os, Fields const& f)
{
    return os << f.year << '-' << f.month << '-' << f.day << ' ' << f.hour << ':' << f.minute << ':'
              << f.second << " yday " << f.dayOfYear << " wday " << f.dayOfWeek;
}

Fields Gm(long long s, int* rc = nullptr)
{
    // -7 is not a valid value for these fields, so one that Gmtime failed to store would stand
    // out.
    Fields f{-7, -7, -7, -7, -7, -7, -7, -7};
    int r = DateTime::Gmtime(s, f.year, f.month, f.day, f.hour, f.minute, f.second, f.dayOfYear,
                             f.dayOfWeek);
    if (rc)
        *rc = r;
    return f;
}

Fields Local(long long s)
{
    Fields f{};
    DateTime::Localtime(s, f.year, f.month, f.day, f.hour, f.minute, f.second, f.dayOfYear,
                        f.dayOfWeek);
    return f;
}

// Runs a test body in a fixed POSIX time zone and restores the previous one.
class InZone
{
public:
    // env_ is initialised before the body runs, so tzset() already sees the new value of TZ.
    explicit InZone(char const* tz) : env_("TZ", tz) { tzset(); }
    ~InZone() { tzset(); }

private:
    OsTest::ScopedEnv env_;
};

// POSIX offsets count westward, so the signs look reversed: "<+0530>-5:30" lies five and a half
// hours ahead of UTC and "<-10>10" ten hours behind.
char const* const Zones[] = {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3",
                             "<+0530>-5:30", "<-10>10"};

} // namespace

TEST(OsDateTime, GmtimeSplitsKnownInstants)
{
    // Day of year, second from last, starts at 1: 29 February 2000 gives 31 + 29 = 60, and 13
    // December 1901 gives 365 - 18 = 347.
    struct Case
    {
        long long seconds;
        Fields expected;
    } cases[] = {
        {0, {1970, 1, 1, 0, 0, 0, 1, 4}},
        {951782400, {2000, 2, 29, 0, 0, 0, 60, 2}},
        {2147483647, {2038, 1, 19, 3, 14, 7, 19, 2}},
        {-2147483648LL, {1901, 12, 13, 20, 45, 52, 347, 5}},
        {4102444800LL, {2100, 1, 1, 0, 0, 0, 1, 5}}, // beyond 32 bits: converted in full
        {DateTime::MinSeconds, {1, 1, 1, 0, 0, 0, 1, 1}},
        {DateTime::MaxSeconds, {9999, 12, 31, 23, 59, 59, 365, 5}},
    };
    for (auto const& c : cases) {
        int rc = -1;
        EXPECT_EQ(Gm(c.seconds, &rc), c.expected) << c.seconds;
        EXPECT_EQ(rc, 0);
    }
}

// No zone offset is applied to the two limits. Otherwise a zone behind UTC would push the minimum
// out of year 1, and one ahead would push the maximum into year 10000.
TEST(OsDateTime, FixedInstantsIgnoreTheTimeZone)
{
    for (char const* zone : Zones) {
        InZone z(zone);
        EXPECT_EQ(Local(DateTime::MinSeconds), (Fields{1, 1, 1, 0, 0, 0, 1, 1})) << zone;
        EXPECT_EQ(Local(DateTime::MaxSeconds), (Fields{9999, 12, 31, 23, 59, 59, 365, 5})) << zone;
    }
}

TEST(OsDateTime, LocaltimeAppliesZoneAndDaylightRules)
{
    InZone z("CET-1CEST,M3.5.0,M10.5.0/3");
    // Winter time is one hour ahead of UTC, so second 0 falls at 01:00 local time.
    EXPECT_EQ(Local(0), (Fields{1970, 1, 1, 1, 0, 0, 1, 4}));
    // 2024-07-01 12:00:00 UTC is 14:00 summer time in this zone.
    EXPECT_EQ(Local(1719835200), (Fields{2024, 7, 1, 14, 0, 0, 183, 1}));
    EXPECT_TRUE(DateTime::IsDaylight(1719835200));
    EXPECT_FALSE(DateTime::IsDaylight(1704110400)); // January
}

TEST(OsDateTime, MkgmtimeAgreesWithTheCalendarInEveryZone)
{
    struct Case
    {
        int y, mo, d, h, mi, s;
    } cases[] = {{1970, 1, 1, 0, 0, 0},   {2024, 1, 15, 12, 30, 5}, {2024, 7, 1, 12, 0, 0},
                 {2000, 2, 29, 23, 59, 59}, {2037, 12, 31, 23, 0, 0}, {1995, 6, 30, 6, 0, 0}};
    for (char const* zone : Zones) {
        InZone z(zone);
        for (auto const& c : cases) {
            tm fields{};
            // tm counts years from 1900 and months from 0.
            fields.tm_year = c.y - 1900;
            fields.tm_mon = c.mo - 1;
            fields.tm_mday = c.d;
            fields.tm_hour = c.h;
            fields.tm_min = c.mi;
            fields.tm_sec = c.s;
            // timegm ignores TZ, which makes it a fair yardstick; Mkgmtime must match it even for
            // July dates in zones with summer time.
            long long expected = timegm(&fields);
            EXPECT_EQ(DateTime::Mkgmtime(c.y, c.mo, c.d, c.h, c.mi, c.s), expected)
                << zone << " " << c.y << "-" << c.mo << "-" << c.d;
        }
    }
}

TEST(OsDateTime, MktimeReadsLocalFields)
{
    InZone z("EST5EDT,M3.2.0,M11.1.0");
    // Midnight in a zone five hours behind UTC is 05:00 UTC, hence 18000 seconds.
    EXPECT_EQ(DateTime::Mktime(1970, 1, 1, 0, 0, 0), 5 * 3600);
    EXPECT_EQ(DateTime::Mktime(2024, 7, 1, 8, 0, 0), 1719835200); // EDT, UTC-4
}

TEST(OsDateTime, ZoneWithoutDaylightSavingNeverReportsIt)
{
    for (char const* zone : {"UTC0", "<+0530>-5:30", "<-10>10"}) {
        InZone z(zone);
        EXPECT_EQ(DateTime::Mkgmtime(1970, 1, 1, 0, 0, 0), 0) << zone;
        for (long long s : {0LL, 1719835200LL, 1704110400LL})
            EXPECT_FALSE(DateTime::IsDaylight(s)) << zone << " " << s;
    }
}

TEST(OsDateTime, StrftimeFormatsFieldsAndRefusesSmallBuffers)
{
    char buffer[64];
    // The day of the year is passed counting from 1 and "%j" prints it as such. The return value
    // is the number of characters without the terminating zero.
    EXPECT_EQ(DateTime::Strftime(buffer, sizeof buffer, "%j", 2024, 1, 1, 0, 0, 0, 1, 1, false), 3);
    EXPECT_STREQ(buffer, "001");
    int n = DateTime::Strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S %a", 2024, 2, 29, 13, 5, 9,
                               60, 4, false);
    EXPECT_STREQ(buffer, "2024-02-29 13:05:09 Thu");
    EXPECT_EQ(n, 23);
    char small[5];
    // "2024-02-29" needs 11 bytes with its terminator; too small a buffer gives 0 rather than a
    // shortened date.
    EXPECT_EQ(DateTime::Strftime(small, sizeof small, "%Y-%m-%d", 2024, 2, 29, 0, 0, 0, 60, 4, false),
              0);
}

TEST(OsDateTime, FtimeReadsTheClockAndZone)
{
    InZone z("<+0530>-5:30");
    long long seconds = 0;
    int ms = -1, tz = 0;
    bool dst = true;
    ASSERT_EQ(DateTime::Ftime(seconds, ms, tz, dst), 0);
    long long now = time(nullptr);
    // The clock is read twice, so a small difference has to be allowed.
    EXPECT_LE(std::llabs(seconds - now), 2);
    EXPECT_GE(ms, 0);
    EXPECT_LE(ms, 999);
    // 5 * 60 + 30 = 330, negative because the zone lies east of UTC.
    EXPECT_EQ(tz, -330); // minutes west of UTC
    EXPECT_FALSE(dst);
}

}  // namespace OsDateTimeTestCases
}  // namespace
