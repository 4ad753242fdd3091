/*
 * Checks the tick arithmetic, text forms and time zone behaviour of TimeSpan and DateTime against
 * fixed expected values, mostly through tables of input and result. A tick is 100 nanoseconds, and
 * the constants below build expected counts from it. Tests that depend on the process time zone
 * derive from a fixture that saves TZ, lets the body switch zones as often as it likes, and puts
 * TZ back at the end. Since TZ belongs to the whole process, these tests must not run beside other
 * threads that read or change it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/InvalidCastException.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/TimeSpan.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TimeTestCases {

using namespace Jvx::System;

namespace {

IFormatProvider const& None()
{
    // The conversion methods take their provider by reference, so a caller with no provider passes
    // this null reference instead of a null pointer.
    return Jvx::Ref<IFormatProvider>::Null();
}

// Ten million ticks make a second, so a millisecond is 10,000 ticks and a day is 864,000,000,000.
// The LL suffix keeps the products below in 64 bits.
constexpr long long kSecond = 10000000LL;
constexpr long long kMinute = 60 * kSecond;
constexpr long long kHour = 60 * kMinute;
constexpr long long kDay = 24 * kHour;

// Pins the process time zone for one test and restores it afterwards.
class ZoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char const* tz = std::getenv("TZ");
        // Being unset and being set to nothing are different states of TZ, so the flag is kept
        // apart from the text and TearDown can restore either one.
        hadZone_ = tz != nullptr;
        if (hadZone_) {
            // The text is copied because the pointer from getenv may stop being valid once setenv
            // changes the variable.
            saved_ = tz;
        }
    }
    void TearDown() override
    {
        if (hadZone_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // Changing the variable alone is not enough: tzset makes the C library read TZ again, so
        // the next test doesn't inherit this test's zone rules.
        tzset();
    }
    static void Zone(char const* tz)
    {
        // The last argument asks setenv to overwrite. With 0, a TZ already present would stay and
        // the test would run in the machine's zone.
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    bool hadZone_ = false;
    std::string saved_;
};

// Formats through an explicit pattern, so expectations don't depend on the default day-first
// layout. The pattern has no sub-second part, which is why tests check Millisecond separately.
// Returning std::string makes EXPECT_EQ compare characters, not pointers.
std::string Text(DateTime const& d)
{
    return d.ToString(String("%Y-%m-%d %H:%M:%S")).c_str();
}

} // namespace

TEST(TimeSpanTest, ToString)
{
    // Days appear only when they are not zero, and the fraction only when it is not zero, then
    // with seven digits: 15000000 ticks are one second and 5000000 ticks, giving 00:00:01.5000000.
    // A hundred hours become 4 days and 4 hours. The smallest 64-bit value has no positive
    // counterpart, so its text can't come from simply negating it.
    struct Case {
        long long ticks;
        char const* text;
    } const cases[] = {
        {0, "00:00:00"},
        {1, "00:00:00.0000001"},
        {-1, "-00:00:00.0000001"},
        {15000000, "00:00:01.5000000"},
        {kDay + 2 * kHour + 3 * kMinute + 45000000, "1.02:03:04.5000000"},
        {-(kDay + 2 * kHour), "-1.02:00:00"},
        {100 * kHour, "4.04:00:00"},
        {9223372036854775807LL, "10675199.02:48:05.4775807"},
        {-9223372036854775807LL - 1, "-10675199.02:48:05.4775808"},
    };
    for (auto const& c : cases) {
        EXPECT_STREQ(c.text, TimeSpan(c.ticks).ToString().c_str()) << c.ticks;
    }
}

TEST(TimeSpanTest, Parse)
{
    // One number alone means days, while two numbers are hours and minutes, even when a dot
    // separates them: "1.5" is one hour five minutes. Fields may be left blank, so "::" is zero.
    // The upper limits 24, 60 and 60 are themselves accepted, and "24:60:60" adds up to a day, an
    // hour and a minute.
    struct Case {
        char const* text;
        long long ticks;
    } const cases[] = {
        {"5", 5 * kDay},
        {"1:30", kHour + 30 * kMinute},
        {"1.5", kHour + 5 * kMinute},
        {"-1:30", -(kHour + 30 * kMinute)},
        {"1.02:03:04.5000000", kDay + 2 * kHour + 3 * kMinute + 45000000},
        {"0.00:00:00.1234567", 1234567},
        {"24:60:60", kDay + kHour + kMinute},
        {"", 0},
        {"::", 0},
        {"1.2:3:4.5000000", kDay + 2 * kHour + 3 * kMinute + 4 * kSecond + 5000000},
        // What ToString writes for a fraction without days parses back.
        {"02:03:04.5000000", 2 * kHour + 3 * kMinute + 45000000},
        {"-00:00:00.0000001", -1},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.ticks, TimeSpan::Parse(String(c.text)).Ticks()) << c.text;
    }
    // Printing normalises what parsing accepted: 24 hours turn into a day, 60 minutes into an hour
    // and 60 seconds into a minute.
    EXPECT_STREQ("1.01:01:00", TimeSpan::Parse(String("24:60:60")).ToString().c_str());
    // Wrong shape gives FormatException: a sign inside the text, a fraction of three digits
    // instead of seven, too many fields, separators in the wrong order, or a letter.
    for (char const* text : {"1:-30", "1.02:03:04.500", "1:2:3:4:5:6", "1.2:3.4:5000000", "1:x"}) {
        EXPECT_THROW(TimeSpan::Parse(String(text)), FormatException) << text;
    }
    // Here the shape is right but a number is too large, such as 25 hours, 61 minutes or a field
    // beyond 32 bits. That is reported as OverflowException, so callers can tell the two failures
    // apart.
    for (char const* text : {"25:00", "1:61", "0:0:61", "1:99999999999"}) {
        EXPECT_THROW(TimeSpan::Parse(String(text)), OverflowException) << text;
    }
    EXPECT_THROW(TimeSpan::Parse(Jvx::Ref<String>::Null()), ArgumentNullException);
}

TEST(TimeSpanTest, RoundTrip)
{
    // The samples cover text with and without days, fractions and a sign. For example, kDay + 7
    // prints as 1.00:00:00.0000007 and must come back to the same tick.
    long long const samples[] = {0, 1, -1, 15000000, kDay + 7, -kDay - 3 * kHour, 123456789012345LL, kHour + 1};
    for (long long t : samples) {
        EXPECT_EQ(t, TimeSpan::Parse(TimeSpan(t).ToString()).Ticks()) << t;
    }
}

TEST(TimeSpanTest, TryParseAndCompare)
{
    // The starting value 42 makes it visible that a failed TryParse leaves its output alone; only
    // the successful "0:1" replaces it, with one minute.
    TimeSpan t(42);
    EXPECT_FALSE(TimeSpan::TryParse(Jvx::Ref<String>::Null(), t));
    EXPECT_FALSE(TimeSpan::TryParse(String("25:00"), t));
    EXPECT_EQ(42, t.Ticks());
    EXPECT_TRUE(TimeSpan::TryParse(String("0:1"), t));
    EXPECT_EQ(kMinute, t.Ticks());
    // A null reference sorts before a real value, and two nulls compare as equal.
    EXPECT_EQ(0, TimeSpan::Compare(Jvx::Ref<TimeSpan>::Null(), Jvx::Ref<TimeSpan>::Null()));
    EXPECT_EQ(-1, TimeSpan::Compare(Jvx::Ref<TimeSpan>::Null(), t));
    EXPECT_EQ(1, TimeSpan::Compare(t, Jvx::Ref<TimeSpan>::Null()));
    // The cast selects the overload that takes a general object. A value of another type is
    // answered with "not equal", and by CompareTo below with 1, without an exception.
    EXPECT_FALSE(t.Equals(static_cast<Object const&>(Int32(1))));
    EXPECT_TRUE(TimeSpan::Equals(TimeSpan(5), TimeSpan(5)));
    EXPECT_EQ(1, t.CompareTo(static_cast<IComparable const&>(Int32(1))));
    EXPECT_EQ(-1, TimeSpan(1).CompareTo(TimeSpan(2)));
    // The upper and lower 32-bit halves of this tick count are both 1, and 1 xor 1 gives the
    // expected hash of 0. Different spans can therefore share a hash.
    EXPECT_EQ(0, TimeSpan((1LL << 32) + 1).GetHashCode());
}

TEST(TimeSpanTest, Arithmetic)
{
    TimeSpan max(9223372036854775807LL);
    // Increment wraps from the largest value to the smallest without an exception. Duration must
    // then throw, because the magnitude 9223372036854775808 doesn't fit in a signed 64-bit
    // integer.
    ++max;
    EXPECT_EQ(-9223372036854775807LL - 1, max.Ticks());
    EXPECT_THROW(max.Duration(), OverflowException);
    EXPECT_EQ(5, TimeSpan(-5).Duration().Ticks());
    EXPECT_EQ(7, (TimeSpan(3) + TimeSpan(4)).Ticks());
    EXPECT_EQ(-1, (TimeSpan(3) - TimeSpan(4)).Ticks());
    TimeSpan a(3);
    // Postfix decrement hands back the old value, so b is 3 and a is 2; adding 10 then gives the
    // 12 checked below.
    TimeSpan b = a--;
    EXPECT_EQ(3, b.Ticks());
    EXPECT_EQ(2, a.Ticks());
    a += TimeSpan(10);
    EXPECT_EQ(12, a.Add(TimeSpan(0)).Ticks());
    EXPECT_THROW(a.Add(Jvx::Ref<TimeSpan>::Null()), ArgumentNullException);
    // The argument is rounded to a whole millisecond before scaling: 1.5 becomes 2 milliseconds,
    // or 20000 ticks, and -0.4 becomes 0.
    EXPECT_EQ(20000, TimeSpan::FromMilliseconds(1.5).Ticks());
    EXPECT_EQ(0, TimeSpan::FromMilliseconds(-0.4).Ticks());
    // Milliseconds whose ticks leave 64 bits are reported, not wrapped.
    EXPECT_THROW(TimeSpan::FromMilliseconds(1e15), OverflowException);
    EXPECT_THROW(TimeSpan::FromMilliseconds(1e300), OverflowException);
    // This is the largest whole number of milliseconds whose ticks still fit: the product is
    // 9223372036854770000, which is 5807 below the limit. A double holds the argument exactly, as
    // it is less than 2 to the power 53.
    EXPECT_EQ(922337203685477LL * 10000, TimeSpan::FromMilliseconds(922337203685477.0).Ticks());
}

TEST_F(ZoneTest, DateTimeConstructionAndRange)
{
    Zone("UTC");
    EXPECT_EQ(DateTime::MaxTicks, DateTime(DateTime::MaxTicks).Ticks());
    EXPECT_THROW(DateTime(DateTime::MaxTicks + 1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(-1LL), ArgumentOutOfRangeException);
    EXPECT_STREQ("31/12/9999 23:59:59", DateTime::MaxValue().ToString().c_str());
    EXPECT_STREQ("01/01/0001 00:00:00", DateTime::MinValue().ToString().c_str());
    EXPECT_STREQ("31/12/9999 23:59:59", DateTime(DateTime::MaxTicks, DateTimeKind::Local).ToString().c_str());
    // The constructor rolls an impossible day forward: February 2020 has 29 days, so day 30 is the
    // first of March. The year gets no such leniency, as the next two checks show.
    EXPECT_EQ("2020-03-01 00:00:00", Text(DateTime(2020, 2, 30)));
    EXPECT_THROW(DateTime(10000, 1, 1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(0, 12, 31), ArgumentOutOfRangeException);
    DateTime d(2014, 3, 7, 9, 5, 2, 999);
    EXPECT_EQ(999, d.Millisecond());
    EXPECT_STREQ("07/03/2014 09:05:02", d.ToString().c_str());
    EXPECT_STREQ("07/03/2014", d.ToShortDateString().c_str());
    EXPECT_STREQ("Friday 07 March 2014", d.ToLongDateString().c_str());
    EXPECT_STREQ("09:05", d.ToShortTimeString().c_str());
    EXPECT_STREQ("09:05:02", d.ToLongTimeString().c_str());
    // Milliseconds above 999 carry into the seconds: 1500 adds one second to 2, giving 3, and
    // leaves 500.
    DateTime carry(2014, 3, 7, 9, 5, 2, 1500);
    EXPECT_EQ("2014-03-07 09:05:03", Text(carry));
    EXPECT_EQ(500, carry.Millisecond());
    EXPECT_STREQ("001", DateTime(2014, 1, 1).ToString(String("%j")).c_str());
}

TEST_F(ZoneTest, FieldsAcrossTheWholeRange)
{
    Zone("UTC");
    // The second before the Unix epoch is an ordinary date.
    DateTime before(1969, 12, 31, 23, 59, 59);
    EXPECT_EQ(621355968000000000LL - kSecond, before.Ticks());
    EXPECT_EQ("1969-12-31 23:59:59", Text(before));
    // Instants outside 32-bit time_t split and build exactly.
    struct Case {
        // Weekdays count from Sunday as 0, so the Tuesday of 19 January 2038 is 2. That row is one
        // second past the largest signed 32-bit time_t. Day 60 is 29 February in leap year 2000
        // but 1 March in 2100, which is not a leap year.
        int y, m, d, h, mi, s;
        int dayOfYear, dayOfWeek;
    } const cases[] = {
        {1, 1, 1, 0, 0, 0, 1, 1},         {1601, 1, 1, 0, 0, 0, 1, 1},     {1900, 2, 28, 12, 0, 0, 59, 3},
        {2000, 2, 29, 23, 59, 59, 60, 2}, {2038, 1, 19, 3, 14, 8, 19, 2}, {2100, 3, 1, 0, 0, 0, 60, 1},
        {9999, 12, 31, 23, 59, 59, 365, 5},
    };
    for (auto const& c : cases) {
        DateTime t(c.y, c.m, c.d, c.h, c.mi, c.s);
        int y, m, d, h, mi, s, doy, dow;
        // The eight outputs start uninitialised, so the test stops here on failure instead of
        // comparing indeterminate values.
        ASSERT_TRUE(t.GetDateTime(y, m, d, h, mi, s, doy, dow));
        EXPECT_EQ(c.y, y);
        EXPECT_EQ(c.m, m);
        EXPECT_EQ(c.d, d);
        EXPECT_EQ(c.h, h);
        EXPECT_EQ(c.mi, mi);
        EXPECT_EQ(c.s, s);
        EXPECT_EQ(c.dayOfYear, doy) << c.y;
        EXPECT_EQ(c.dayOfWeek, dow) << c.y;
        EXPECT_EQ(c.y, t.Year());
        EXPECT_EQ(c.dayOfWeek, t.DayOfWeek());
    }
    // A sub-second instant before 1970 shows its own second.
    EXPECT_EQ("1969-12-31 23:59:59", Text(DateTime(621355968000000000LL - 1)));
    // The start of 1601 is the zero point of Windows file times, and the file time checks further
    // down expect this same tick count.
    EXPECT_EQ(504911232000000000LL, DateTime(1601, 1, 1).Ticks());
}

TEST_F(ZoneTest, FinalTicksAreRangeChecked)
{
    Zone("UTC");
    // Each field is valid alone, but the extra 1000 milliseconds lead into year 10000. The range
    // check must therefore look at the final sum, not just at the separate fields.
    EXPECT_THROW(DateTime(9999, 12, 31, 23, 59, 59, 1000), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(1, 1, 1, 0, 0, 0, -1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(9999, 12, 20, 0, 0, 0, 2147483647), ArgumentOutOfRangeException);
    // 2147483647 milliseconds are 24 days, 20:31:23.647. Counted from 1 January that is the 25th,
    // while from 20 December 9999 in the line above it passes the last date.
    EXPECT_EQ("2000-01-25 20:31:23", Text(DateTime(2000, 1, 1, 0, 0, 0, 2147483647)));
    EXPECT_EQ(DateTime::MaxTicks - 9999, DateTime(9999, 12, 31, 23, 59, 59, 999).Ticks());
    // Local fields one hour west of the first instant fall before it.
    Zone("UTC-1");
    EXPECT_THROW(DateTime(1, 1, 1, 0, 0, 0, DateTimeKind::Local), ArgumentOutOfRangeException);
}

TEST_F(ZoneTest, KindsAndZones)
{
    Zone("UTC-1"); // POSIX: one hour east of Greenwich, no daylight saving
    // No kind is given, so it is Unspecified. ToUniversalTime reads such a value as local time and
    // subtracts the zone's hour, from 12 to 11.
    DateTime local(2014, 1, 10, 12, 0, 0, 500);
    DateTime utc = local.ToUniversalTime();
    EXPECT_EQ(DateTimeKind::Utc, utc.Kind());
    EXPECT_EQ("2014-01-10 11:00:00", Text(utc));
    // The sub-second part is kept.
    EXPECT_EQ(500, utc.Millisecond());
    // For the Local kind the ticks hold the UTC instant and the zone is applied only when fields
    // are read. The same ticks thus show hour 13 as Local and 12 as Utc, and converting to
    // universal time leaves them unchanged.
    DateTime marked(local.Ticks(), DateTimeKind::Local);
    EXPECT_EQ(marked.Ticks(), marked.ToUniversalTime().Ticks());
    EXPECT_EQ(13, marked.Hour());
    EXPECT_EQ(12, DateTime(local.Ticks(), DateTimeKind::Utc).Hour());
    // On an Unspecified value ToLocalTime changes only the kind and keeps the ticks. Going back
    // through ToDateTime drops the kind, so the hour reads 12 again.
    DateTime asLocal = local.ToLocalTime();
    EXPECT_EQ(local.Ticks(), asLocal.Ticks());
    EXPECT_EQ(DateTimeKind::Local, asLocal.Kind());
    EXPECT_EQ(500, asLocal.Millisecond());
    EXPECT_EQ(DateTimeKind::Unspecified, asLocal.ToDateTime(None()).Kind());
    EXPECT_EQ(12, asLocal.ToDateTime(None()).Hour());

    // Named zones need time zone data on the machine. Paris is two hours ahead of UTC in July and
    // one in January, so local noon is 10 and 11 in UTC. A Utc value reports no daylight saving,
    // whatever the zone.
    Zone("Europe/Paris");
    DateTime summer(2014, 7, 1, 12, 0, 0, DateTimeKind::Local);
    EXPECT_EQ(12, summer.Hour());
    EXPECT_TRUE(summer.IsDaylightSavingTime());
    EXPECT_EQ(10, DateTime(summer.Ticks(), DateTimeKind::Utc).Hour());
    EXPECT_FALSE(DateTime(summer.Ticks(), DateTimeKind::Utc).IsDaylightSavingTime());
    DateTime winter(2014, 1, 1, 12, 0, 0, DateTimeKind::Local);
    EXPECT_EQ(11, DateTime(winter.Ticks(), DateTimeKind::Utc).Hour());
    EXPECT_FALSE(winter.IsDaylightSavingTime());

    Zone("America/New_York");
    DateTime ny(2014, 7, 1, 12, 0, 0, DateTimeKind::Local);
    EXPECT_EQ(16, DateTime(ny.Ticks(), DateTimeKind::Utc).Hour());
    EXPECT_EQ("2014-07-01 16:00:00", Text(DateTime(2014, 7, 1, 12, 0, 0).ToUniversalTime()));
    // The local second before the epoch builds (mktime answers -1 for it).
    Zone("UTC");
    EXPECT_EQ(621355968000000000LL - kSecond, DateTime(1969, 12, 31, 23, 59, 59, DateTimeKind::Local).Ticks());
}

TEST_F(ZoneTest, ClockReadings)
{
    for (char const* tz : {"UTC", "Europe/Paris", "America/New_York", "UTC-1"}) {
        Zone(tz);
        DateTime now = DateTime::Now();
        DateTime utc = DateTime::UtcNow();
        EXPECT_EQ(DateTimeKind::Local, now.Kind());
        EXPECT_EQ(DateTimeKind::Utc, utc.Kind());
        // Both clocks must give UTC ticks. If Now held local ticks, New York would show a gap of
        // four or five hours, far beyond the five seconds allowed for the time between the two
        // calls.
        EXPECT_LT(utc.Ticks() - now.Ticks(), 5 * kSecond) << tz;
        // Today is local midnight of the local date.
        DateTime today = DateTime::Today();
        EXPECT_EQ(DateTimeKind::Local, today.Kind());
        EXPECT_EQ(0, today.Hour()) << tz;
        EXPECT_EQ(0, today.Minute());
        EXPECT_EQ(0, today.Millisecond());
        DateTime const later = DateTime::Now();
        EXPECT_LE(today.Ticks(), later.Ticks()) << tz;
        // The extra hour covers the day on which clocks go back, which lasts 25 hours.
        EXPECT_GT(today.Ticks() + kDay + kHour, later.Ticks()) << tz;
        // Midnight may pass between the readings, so the days are compared only if the dates
        // before and after the call to Today agree.
        if (later.Day() == now.Day()) {
            EXPECT_EQ(now.Day(), today.Day()) << tz;
        }
    }
}

TEST_F(ZoneTest, Parse)
{
    Zone("UTC");
    struct Case {
        char const* text;
        char const* expected;
    } const cases[] = {
        {"07/03/2014 09:05:02", "2014-03-07 09:05:02"},
        {"07/03/2014", "2014-03-07 00:00:00"},
        {"2014-03-07", "2014-03-07 00:00:00"},
        {"2014-03-07T09:05:02", "2014-03-07 09:05:02"},
        {"31/12/9999 23:59:59", "9999-12-31 23:59:59"},
        {"01/01/0001 00:00:00", "0001-01-01 00:00:00"},
    };
    for (auto const& c : cases) {
        DateTime d = DateTime::Parse(String(c.text));
        EXPECT_EQ(c.expected, Text(d)) << c.text;
        EXPECT_EQ(DateTimeKind::Unspecified, d.Kind());
    }
    // Parsing is stricter than the constructor: fields need their full digits, 29 February 2023 is
    // refused and not rolled over, and nothing may follow the date. A dash date takes its time
    // only after a T, and a time needs its seconds.
    for (char const* text : {"", "yesterday", "2014-3-7", "32/01/2014", "29/02/2023", "2014-03-07 09:05:02",
                             "07/03/2014 24:00:00", "2014-13-01", "07/03/2014 09:05", "07/03/2014x",
                             "0000-01-01"}) {
        EXPECT_THROW(DateTime::Parse(String(text)), FormatException) << text;
    }
    EXPECT_THROW(DateTime::Parse(Jvx::Ref<String>::Null()), ArgumentNullException);
    // The library's own text parses back.
    DateTime d(2001, 9, 8, 7, 6, 5);
    // This holds because d has whole seconds; the default text leaves out milliseconds.
    EXPECT_EQ(d.Ticks(), DateTime::Parse(d.ToString()).Ticks());
}

TEST(DateTimeTest, MonthsComparisonAndConversions)
{
    // 1900 divides by 100 but not by 400, so it has no leap day, while 2000 does.
    EXPECT_EQ(28, DateTime::DaysInMonth(1900, 2));
    EXPECT_EQ(29, DateTime::DaysInMonth(2000, 2));
    EXPECT_EQ(29, DateTime::DaysInMonth(2024, 2));
    EXPECT_EQ(28, DateTime::DaysInMonth(2023, 2));
    EXPECT_EQ(30, DateTime::DaysInMonth(2023, 4));
    EXPECT_EQ(31, DateTime::DaysInMonth(2023, 12));
    EXPECT_THROW(DateTime::DaysInMonth(2023, 13), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime::DaysInMonth(2023, 0), ArgumentOutOfRangeException);

    // Equality, order and hash look at the ticks alone, so the same ticks with different kinds
    // count as equal.
    DateTime local(1000, DateTimeKind::Local), utc(1000, DateTimeKind::Utc);
    EXPECT_TRUE(local.Equals(utc));
    EXPECT_EQ(0, local.CompareTo(utc));
    EXPECT_EQ(local.GetHashCode(), utc.GetHashCode());
    EXPECT_EQ(1, local.CompareTo(static_cast<IComparable const&>(Int32(1))));
    EXPECT_FALSE(local.Equals(static_cast<Object const&>(Int32(1000))));
    EXPECT_EQ(-1, DateTime(1LL).CompareTo(DateTime(2LL)));
    EXPECT_EQ(1, DateTime(1LL).CompareTo(Jvx::Ref<DateTime>::Null()));

    DateTime f = DateTime::FromFileTimeUtc(0);
    EXPECT_EQ(504911232000000000LL, f.Ticks());
    EXPECT_EQ(DateTimeKind::Utc, f.Kind());
    EXPECT_EQ(DateTimeKind::Local, DateTime::FromFileTime(0).Kind());
    EXPECT_EQ(504911232000000000LL, DateTime::FromFileTime(0).Ticks());
    // One tick earlier than the allowed minimum: added to the 1601 offset, this file time gives
    // -1.
    EXPECT_THROW(DateTime::FromFileTimeUtc(-504911232000000001LL), ArgumentOutOfRangeException);

    DateTime t(2014, 3, 7, 10, 20, 30, 750);
    // TimeOfDay stops at whole seconds; the 750 milliseconds are left out and are read through
    // Millisecond.
    EXPECT_EQ(10 * kHour + 20 * kMinute + 30 * kSecond, t.TimeOfDay().Ticks());
    EXPECT_EQ(750, t.Millisecond());
    EXPECT_EQ(14, t.GetTypeCode());
    EXPECT_THROW(t.ToBoolean(None()), InvalidCastException);
    EXPECT_THROW(t.ToByte(None()), InvalidCastException);
    EXPECT_THROW(t.ToChar(None()), InvalidCastException);
    // Numeric conversions yield the tick count. A date in 2014 has far more ticks than 32 bits
    // hold, while 300 ticks fit even in 16 bits below.
    EXPECT_THROW(t.ToInt32(None()), OverflowException);
    EXPECT_EQ(t.Ticks(), t.ToInt64(None()));
    EXPECT_EQ(static_cast<double>(t.Ticks()), t.ToDouble(None()));
    EXPECT_EQ(300, DateTime(300LL).ToInt16(None()));
    EXPECT_EQ(DateTimeKind::Unspecified, DateTime::SpecifyKind(local, DateTimeKind::Unspecified).Kind());
    EXPECT_EQ(DateTimeKind::Utc, DateTime::SpecifyKind(local, DateTimeKind::Utc).Kind());
    EXPECT_EQ(local.Ticks(), DateTime::SpecifyKind(local, DateTimeKind::Utc).Ticks());
}

}  // namespace TimeTestCases
}  // namespace
