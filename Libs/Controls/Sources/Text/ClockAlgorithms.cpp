/*
 * Converts between tm values, seconds since 1970, BCD clock registers and everyday dates by
 * integer arithmetic, with no time zone and no stored state. Everyday dates count months from 1
 * and carry the full year, while tm counts months from 0 and years from 1900, so conversions shift
 * both. TmFromHumanDate24h validates before it writes a field, whereas the BCD path stores
 * whatever it decodes. Video field counts are split into timecode separately.
 */
#include "ClockAlgorithms.h"

#include "CString.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace Qrv::Tavrolix::Clock::Algorithms {

namespace {

constexpr int CumulativeDays[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int CumulativeDaysLeap[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
constexpr int SecondsPerDay = 86400;

// Days of the whole years from 1970 to year - 1 (negative before 1970).
std::int64_t DaysBeforeYear(std::int64_t year)
{
    // Counts the leap years before y, so the difference of two counts gives the leap days in
    // between. For 1973 that is 478 - 477 = 1, and the result is 365 * 3 + 1 = 1096.
    auto leapsBefore = [](std::int64_t y) {
        const std::int64_t p = y - 1;
        return p / 4 - p / 100 + p / 400;
    };
    return 365 * (year - 1970) + leapsBefore(year) - leapsBefore(1970);
}

// The month indexes the table unchecked and must be 1 to 12; ValidateDate tests it first.
int DaysInMonth(int month, int year)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : days[month - 1];
}

} // namespace

int DecodeBCD(int value) { return (value & 0x0F) + 10 * ((value >> 4) & 0x0F); }

bool TmFromMC146818(tm& t, unsigned char day, unsigned char month, unsigned char year,
                    unsigned char hour, unsigned char minute, unsigned char second, bool mode24h)
{
    t.tm_mday = DecodeBCD(day);
    t.tm_mon = DecodeBCD(month) - 1;
    // The two-digit year is taken as 2000 to 2099: 0x24 decodes to 24 and is stored as 124.
    t.tm_year = DecodeBCD(year) + 100;
    if (mode24h) {
        t.tm_hour = DecodeBCD(hour);
    } else {
        // Bit 7 marks the afternoon and is masked off before decoding. The modulo turns hour 12
        // into 0, so 0x12 gives 0 and 0x92 gives 12.
        t.tm_hour = DecodeBCD(hour & 0x7F) % 12 + ((hour & 0x80) != 0 ? 12 : 0);
    }
    t.tm_min = DecodeBCD(minute);
    t.tm_sec = DecodeBCD(second);
    return true;
}

bool LeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

int DaysInYear(int year) { return LeapYear(year) ? 366 : 365; }

int DayInYear(int day, int month, int year)
{
    if (month < 1) {
        return 0;
    }
    // A caller's day may be anything: the sum saturates instead of overflowing.
    const std::int64_t days = std::int64_t{CumulativeDays[(month - 1) % 12]} + day + (month > 2 && LeapYear(year) ? 1 : 0);
    return static_cast<int>(std::clamp<std::int64_t>(days, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int SecondsSince1970(const tm& t)
{
    // 2037 is the last full year whose seconds fit a 32-bit int. The 0 returned outside the range
    // is also the value of the epoch itself.
    if (t.tm_year < 70 || t.tm_year > 137) {
        return 0;
    }
    const int year = t.tm_year + 1900;
    const std::int64_t days = DaysBeforeYear(year) + DayInYear(t.tm_mday, t.tm_mon + 1, year) - 1;
    const std::int64_t seconds = days * SecondsPerDay + std::int64_t{t.tm_hour} * 3600 +
                                 std::int64_t{t.tm_min} * 60 + t.tm_sec;
    return static_cast<int>(seconds);
}

bool TmFromSecondsSince1970(tm& t, int seconds)
{
    if (seconds < 0) {
        return false;
    }
    int days = seconds / SecondsPerDay;
    int rest = seconds % SecondsPerDay;
    int year = 1970;
    while (days >= DaysInYear(year)) {
        days -= DaysInYear(year);
        ++year;
    }
    const int* table = LeapYear(year) ? CumulativeDaysLeap : CumulativeDays;
    // Walks back from December to the last month that starts on or before the day. Day index 59
    // gives 1 March in a common year but 29 February in a leap year, where March starts at 60.
    int month = 11;
    while (month > 0 && table[month] > days) {
        --month;
    }
    t.tm_year = year - 1900;
    t.tm_mon = month;
    t.tm_mday = days - table[month] + 1;
    t.tm_hour = rest / 3600;
    rest %= 3600;
    t.tm_min = rest / 60;
    t.tm_sec = rest % 60;
    return true;
}

bool ValidateTime(int h, int m, int s) { return h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60; }

bool ValidateDate(int day, int month, int year)
{
    return month >= 1 && month <= 12 && day >= 1 && year >= 1970 && year <= 2037 &&
           day <= DaysInMonth(month, year);
}

bool Validate(int day, int month, int year, int h, int m, int s)
{
    return ValidateDate(day, month, year) && ValidateTime(h, m, s);
}

bool ValidateDateForTavrolix(int day, int month, int year)
{
    return year >= 2010 && year <= 2037 && ValidateDate(day, month, year);
}

bool ValidateForTavrolix(int day, int month, int year, int h, int m, int s)
{
    return ValidateTime(h, m, s) && ValidateDateForTavrolix(day, month, year);
}

bool ValidateForTavrolix(const tm& t)
{
    return ValidateForTavrolix(t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min,
                               t.tm_sec);
}

bool Equals(const tm& a, const tm& b)
{
    // Leaves out tm_wday, tm_yday and tm_isdst, which the BCD and seconds conversions do not set.
    return a.tm_sec == b.tm_sec && a.tm_min == b.tm_min && a.tm_hour == b.tm_hour &&
           a.tm_mday == b.tm_mday && a.tm_mon == b.tm_mon && a.tm_year == b.tm_year;
}

int DayOfWeekOfJan1st(int year)
{
    if (year <= 1970) {
        return 4;
    }
    // 1 January 1970 was a Thursday, 4 counted from Sunday; 1971 gives (4 + 365) % 7 = 5.
    return static_cast<int>((4 + DaysBeforeYear(year)) % 7);
}

bool TmFromHumanDate24h(tm& t, int day, int month, int year, int h, int m, int s)
{
    if (!Validate(day, month, year, h, m, s)) {
        return false;
    }
    const int dayInYear = DayInYear(day, month, year);
    t.tm_sec = s;
    t.tm_min = m;
    t.tm_hour = h;
    t.tm_mday = day;
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    t.tm_isdst = -1;
    t.tm_yday = dayInYear - 1;
    // dayInYear counts from 1, hence the subtraction: 1 March 2024 gives (61 + 1 - 1) % 7 = 5, a
    // Friday.
    t.tm_wday = (dayInYear + DayOfWeekOfJan1st(year) - 1) % 7;
    return true;
}

bool TmToHumanDate24h(const tm& t, int& day, int& month, int& year, int& h, int& m, int& s)
{
    day = t.tm_mday;
    month = t.tm_mon + 1;
    year = t.tm_year + 1900;
    h = t.tm_hour;
    m = t.tm_min;
    s = t.tm_sec;
    return Validate(day, month, year, h, m, s);
}

int Distance(const tm& a, const tm& b)
{
    const std::int64_t d = std::int64_t{SecondsSince1970(a)} - SecondsSince1970(b);
    return static_cast<int>(d < 0 ? -d : d);
}

FieldTimecode TimecodeFromField(unsigned fields, bool is60Hz, bool dropFrame)
{
    FieldTimecode tc{};
    unsigned perDay = 4320000, perHour = 180000, perMinute = 3000, perSecond = 50;
    if (is60Hz) {
        perDay = 5184000;
        perHour = 216000;
        perMinute = 3600;
        perSecond = 60;
    }
    unsigned n;
    // A drop-frame day has 5184000 - 4 * 1296 = 5178816 fields, as 1296 of its 1440 minutes skip
    // four. At 50 Hz dropFrame has no effect.
    if (is60Hz && dropFrame) {
        tc.days = fields / 5178816;
        n = fields % 5178816;
        // Four fields are skipped at every minute but every tenth; adding them
        // can cross further minutes, so repeat until the count settles.
        unsigned added = 0;
        for (int i = 0; i < 64; ++i) {
            // For n = 7196 the first pass adds 4 and reaches 7200, a second minute, so the next
            // pass adds 4 more; 7204 reads as minute 2, frame 2.
            const unsigned d = n / 3600 - n / 36000;
            if (d <= added) {
                break;
            }
            n += 4 * (d - added);
            added = d;
        }
    } else {
        tc.days = fields / perDay;
        n = fields % perDay;
    }
    tc.hours = n / perHour;
    n %= perHour;
    tc.minutes = n / perMinute;
    n %= perMinute;
    tc.seconds = n / perSecond;
    n %= perSecond;
    tc.frames = n / 2;
    tc.oddField = (n & 1) != 0;
    return tc;
}

int TmToString(const tm& t, char* buffer, int size)
{
    return CString::SafeFormat(buffer, size, "{0:d2}/{1:d2}/{2:d4} {3:d2}:{4:d2}:{5:d2}", t.tm_mday,
                               t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
}

} // namespace Qrv::Tavrolix::Clock::Algorithms
