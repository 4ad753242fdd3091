/*
 * Converts between seconds since the Unix epoch and calendar fields, in UTC or local time, through
 * the C library. Both splitting calls share one helper that takes the converter as a parameter,
 * and both joining calls share another that fills a tm. Callers see full years and months from 1,
 * while the tm offsets stay inside.
 */
#include "Core/System/Os/DateTime.h"

#include <cstring>
#include <ctime>

namespace Jvx::Os {

namespace {

using Converter = tm* (*)(time_t const*, tm*);

int Split(Converter convert, long long seconds, int& year, int& month, int& day, int& hour,
          int& minute, int& second, int& dayOfYear, int& dayOfWeek)
{
    // The two limits get fixed fields without a conversion, so a zone offset cannot push them out
    // of the years 1 to 9999.
    if (seconds == DateTime::MinSeconds || seconds == DateTime::MaxSeconds) {
        bool first = seconds == DateTime::MinSeconds;
        year = first ? 1 : 9999;
        month = first ? 1 : 12;
        day = first ? 1 : 31;
        hour = first ? 0 : 23;
        minute = first ? 0 : 59;
        second = first ? 0 : 59;
        dayOfYear = first ? 1 : 365;
        dayOfWeek = first ? 1 : 5;
        return 0;
    }
    // time_t is 64 bits here, so the whole range converts.
    time_t value = static_cast<time_t>(seconds);
    tm fields;
    std::memset(&fields, 0, sizeof(fields));
    if (convert(&value, &fields) == nullptr)
        return -1;
    // tm counts years from 1900 and months and year days from 0: 1 March 2024 arrives as 124, 2
    // and 60, and leaves as 2024, 3 and 61. Weekdays stay as they are, with Sunday as 0.
    year = fields.tm_year + 1900;
    month = fields.tm_mon + 1;
    day = fields.tm_mday;
    hour = fields.tm_hour;
    minute = fields.tm_min;
    second = fields.tm_sec;
    dayOfYear = fields.tm_yday + 1;
    dayOfWeek = fields.tm_wday;
    return 0;
}

void Fill(tm& fields, int year, int month, int day, int hour, int minute, int second)
{
    std::memset(&fields, 0, sizeof(fields));
    fields.tm_sec = second;
    fields.tm_min = minute;
    fields.tm_hour = hour;
    fields.tm_mday = day;
    fields.tm_mon = month - 1;
    fields.tm_year = year - 1900;
    // A negative value makes mktime work out itself whether daylight time applies.
    fields.tm_isdst = -1;
}

} // namespace

int DateTime::Ftime(long long& seconds, int& milliseconds, int& timezone, bool& daylight)
{
    timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return -1;
    // localtime_r is not required to read the zone settings, so they are loaded first.
    tzset();
    tm local;
    std::memset(&local, 0, sizeof(local));
    time_t t = now.tv_sec;
    if (localtime_r(&t, &local) == nullptr)
        return -1;
    seconds = static_cast<long long>(now.tv_sec);
    milliseconds = static_cast<int>(now.tv_nsec / 1000000);
    // Minutes west of UTC of the zone's standard time.
    long offset = local.tm_gmtoff - (local.tm_isdst > 0 ? 3600 : 0);
    // Zones east of UTC come out negative: at UTC+2 in summer, 7200 less 3600 leaves 3600, which
    // gives -60.
    timezone = static_cast<int>(-offset / 60);
    daylight = local.tm_isdst > 0;
    return 0;
}

int DateTime::Gmtime(long long seconds, int& year, int& month, int& day, int& hour, int& minute,
                     int& second, int& dayOfYear, int& dayOfWeek)
{
    return Split(&gmtime_r, seconds, year, month, day, hour, minute, second, dayOfYear, dayOfWeek);
}

int DateTime::Localtime(long long seconds, int& year, int& month, int& day, int& hour, int& minute,
                        int& second, int& dayOfYear, int& dayOfWeek)
{
    return Split(&localtime_r, seconds, year, month, day, hour, minute, second, dayOfYear,
                 dayOfWeek);
}

// mktime normalises fields out of range, so month 13 becomes January of the next year.
long long DateTime::Mktime(int year, int month, int day, int hour, int minute, int second)
{
    tm fields;
    Fill(fields, year, month, day, hour, minute, second);
    return static_cast<long long>(mktime(&fields));
}

long long DateTime::Mkgmtime(int year, int month, int day, int hour, int minute, int second)
{
    // Reach UTC through the local-time functions: convert the fields as if
    // they were local, then correct by the zone's offset at that instant.
    tm fields;
    Fill(fields, year, month, day, hour, minute, second);
    time_t t = mktime(&fields);
    tm utc;
    std::memset(&utc, 0, sizeof(utc));
    if (gmtime_r(&t, &utc) == nullptr)
        return -1;
    // This call also sets utc.tm_isdst, which the test below relies on. Take noon in a zone at
    // UTC+1 with summer time: t is 10:00 UTC, t2 is 09:00 UTC, the sum gives 11:00, and the extra
    // hour restores 12:00.
    time_t t2 = mktime(&utc);
    long long result = static_cast<long long>(t) + (static_cast<long long>(t) - t2);
    if (utc.tm_isdst > 0)
        result += 3600;
    return result;
}

bool DateTime::IsDaylight(long long seconds)
{
    time_t value = static_cast<time_t>(seconds);
    tm fields;
    std::memset(&fields, 0, sizeof(fields));
    if (localtime_r(&value, &fields) == nullptr)
        return false;
    return fields.tm_isdst != 0;
}

int DateTime::Strftime(char* buffer, int size, const char* format, int year, int month, int day,
                       int hour, int minute, int second, int dayOfYear, int dayOfWeek,
                       bool daylight)
{
    // 0 is also what strftime returns when the text does not fit, and the buffer's content is then
    // unspecified.
    if (buffer == nullptr || format == nullptr || size <= 0)
        return 0;
    tm fields;
    std::memset(&fields, 0, sizeof(fields));
    fields.tm_sec = second;
    fields.tm_min = minute;
    fields.tm_hour = hour;
    fields.tm_mday = day;
    fields.tm_mon = month - 1;
    fields.tm_year = year - 1900;
    fields.tm_yday = dayOfYear - 1;
    fields.tm_wday = dayOfWeek;
    fields.tm_isdst = daylight ? 1 : 0;
    return static_cast<int>(strftime(buffer, static_cast<size_t>(size), format, &fields));
}

} // namespace Jvx::Os
