#pragma once
// Thin layer between the class library's date and time value and the
// system's C time functions. Points in time are signed 64-bit seconds since
// 1970-01-01 00:00:00 UTC; calendar fields count months and days of the year
// from 1. Nothing throws; failures are -1, 0 or false.

namespace Jvx::Os {

class DateTime
{
public:
    // Seconds of 0001-01-01 00:00:00 and of 9999-12-31 23:59:59, whose
    // fields are fixed and independent of the time zone.
    static constexpr long long MinSeconds = -62135596800LL;
    static constexpr long long MaxSeconds = 253402300799LL;

    static int Ftime(long long& seconds, int& milliseconds, int& timezone, bool& daylight);
    static int Gmtime(long long seconds, int& year, int& month, int& day, int& hour, int& minute,
                      int& second, int& dayOfYear, int& dayOfWeek);
    static int Localtime(long long seconds, int& year, int& month, int& day, int& hour, int& minute,
                         int& second, int& dayOfYear, int& dayOfWeek);
    static long long Mkgmtime(int year, int month, int day, int hour, int minute, int second);
    static long long Mktime(int year, int month, int day, int hour, int minute, int second);
    static bool IsDaylight(long long seconds);
    static int Strftime(char* buffer, int size, const char* format, int year, int month, int day,
                        int hour, int minute, int second, int dayOfYear, int dayOfWeek,
                        bool daylight);
};

} // namespace Jvx::Os
