/*
 * Holds a moment as a tick count plus a kind and converts it to and from calendar fields. Fields
 * go through SetDateTime to seconds since the Unix epoch and then through ToTicks, which adds the
 * epoch offset and checks the range. Reading runs the other way: Split turns ticks into Fields,
 * with the C library for Local values and the calendar arithmetic here for the other kinds. Zone
 * offsets are applied only in these conversions, so the stored count of a Local value is on the
 * UTC line. Equality, order and hash look at ticks alone.
 */
#include "Core/System/DateTime.hpp"

#include <climits>
#include <cstdio>
#include <string>
#include <utility>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/InvalidCastException.hpp"
#include "Core/System/InvalidOperationException.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/Os/DateTime.h"
#include "Core/System/OverflowException.hpp"
#include "Core/System/Throw.hpp"
#include "Core/System/TimeSpan.hpp"

namespace Jvx::System {

namespace {

// The defaults describe Monday 0001-01-01 at midnight. dayOfWeek counts from Sunday as 0,
// dayOfYear from 1.
struct Fields {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0, dayOfYear = 1, dayOfWeek = 1;
};

// C++ division rounds towards zero, which would put moments before 1970 on the wrong day. For -1
// second, -1 / 86400 is 0, but the floor is -1, the day 1969-12-31.
long long FloorDiv(long long a, long long b)
{
    long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar; the
// month must be 1-12, the day may lie outside the month.
long long DaysFromCivil(long long y, int m, long long d)
{
    // The year is taken to start in March, which puts the leap day at its end. January and
    // February therefore count to the year before.
    y -= m <= 2 ? 1 : 0;
    // The calendar repeats every 400 years, or 146097 days. The floor keeps yoe within 0-399 for
    // negative years too.
    long long const era = FloorDiv(y, 400);
    long long const yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: April
    // gives 155 / 5 = 31, May 308 / 5 = 61.
    long long const doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long long const doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 counted from 0000-03-01. For that date era is 4, yoe
    // 369 and doy 306, so doe is 135080 and 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years and 400-year eras.
void CivilFromDays(long long z, int& year, int& month, int& day)
{
    z += 719468;
    long long const era = FloorDiv(z, 146097);
    long long const doe = z - era * 146097;
    // The corrections remove the leap days before dividing by 365. On the last day of an era,
    // 146096, they leave 145999, which gives year 399; a plain division would give 400.
    long long const yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long const doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long const mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // March-based months 10 and 11 are January and February, which belong to the next calendar
    // year; the next line adds that year back.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Seconds since the Unix epoch of UTC fields, normalised like mktime.
long long UtcSeconds(int year, int month, int day, int hour, int minute, int second)
{
    // The month is made zero-based so that an excess carries into the year: month 13 of 2023
    // becomes January 2024, and month 0 becomes December 2022.
    long long y = year;
    long long m = month - 1;
    y += FloorDiv(m, 12);
    m -= FloorDiv(m, 12) * 12;
    // The day is added to the first of the month, so 30 February simply runs on into March.
    long long const days = DaysFromCivil(y, static_cast<int>(m + 1), 1) + (static_cast<long long>(day) - 1);
    return days * 86400 + static_cast<long long>(hour) * 3600 + static_cast<long long>(minute) * 60 + second;
}

void SplitUtc(long long seconds, Fields& f)
{
    // Rounding down keeps rest within 0-86399. Second -1 is day -1 with rest 86399, that is
    // 23:59:59.
    long long const days = FloorDiv(seconds, 86400);
    long long const rest = seconds - days * 86400;
    CivilFromDays(days, f.year, f.month, f.day);
    f.hour = static_cast<int>(rest / 3600);
    f.minute = static_cast<int>(rest % 3600 / 60);
    f.second = static_cast<int>(rest % 60);
    f.dayOfYear = static_cast<int>(days - DaysFromCivil(f.year, 1, 1) + 1);
    // Day 0 was a Thursday, which is 4. Before the epoch the remainder can be negative: day -5
    // gives -1, corrected to 6, a Saturday.
    long long const weekday = (days + 4) % 7;
    f.dayOfWeek = static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
}

// Local fields to Unix seconds; false when the C library can't convert them.
// mktime answers -1 for failure and for the second before the epoch: a
// second later tells the two apart.
bool LocalSeconds(int year, int month, int day, int hour, int minute, int second, long long& seconds)
{
    long long t = Os::DateTime::Mktime(year, month, day, hour, minute, second);
    // The INT_MAX test comes first because second + 1 would overflow.
    if (t == -1 && (second == INT_MAX || Os::DateTime::Mktime(year, month, day, hour, minute, second + 1) != 0)) {
        return false;
    }
    seconds = t;
    return true;
}

// Rounds down so that the part of a second left over is not negative: half a second before the
// epoch is second -1 plus half a second.
long long UnixSeconds(long long ticks)
{
    return FloorDiv(ticks - DateTime::UnixEpochTicks, DateTime::TicksPerSecond);
}

// Unspecified takes the same route as Utc, so its fields come back without any zone shift. When
// the C library fails, the result is false and f is unchanged.
bool Split(long long ticks, DateTimeKind kind, Fields& f)
{
    long long const seconds = UnixSeconds(ticks);
    if (kind == DateTimeKind::Local) {
        Fields local;
        if (Os::DateTime::Localtime(seconds, local.year, local.month, local.day, local.hour, local.minute,
                                    local.second, local.dayOfYear, local.dayOfWeek) != 0) {
            return false;
        }
        f = local;
        return true;
    }
    SplitUtc(seconds, f);
    return true;
}

// Ticks from Unix seconds and extra ticks; outside 0..MaxTicks (or beyond 64
// bits): ArgumentOutOfRangeException.
long long ToTicks(long long seconds, long long extraTicks)
{
    long long ticks;
    // Each step is checked for 64-bit overflow before the range test sees the sum. The
    // intermediate value is negative for dates before 1970 and is lifted by the epoch offset.
    // Extra ticks may exceed a second: 1500 milliseconds move the time on by one second and a
    // half.
    if (__builtin_mul_overflow(seconds, DateTime::TicksPerSecond, &ticks) ||
        __builtin_add_overflow(ticks, extraTicks, &ticks) ||
        __builtin_add_overflow(ticks, DateTime::UnixEpochTicks, &ticks) || ticks < 0 || ticks > DateTime::MaxTicks) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return ticks;
}

// Takes as many digits as it can up to maxDigits, and pos stays after them even when there were
// too few. The callers ask for at most four digits, so value can't overflow.
bool ReadDigits(std::string const& text, std::size_t& pos, std::size_t minDigits, std::size_t maxDigits, int& value)
{
    std::size_t n = 0;
    value = 0;
    while (pos < text.size() && n < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++n;
    }
    return n >= minDigits;
}

// Steps over c only on a match; otherwise pos stays where it was.
bool Expect(std::string const& text, std::size_t& pos, char c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// "%Y" written with four digits, as the library's own texts have it; the C
// library writes year 1 as "1".
std::string WithFullYear(char const* format, int year)
{
    std::string out;
    for (char const* p = format; *p != 0; ++p) {
        // An escaped percent sign is copied as a pair. Otherwise in "%%Y" the second sign would be
        // taken together with the Y and replaced by the year.
        if (*p == '%' && p[1] == '%') {
            out += "%%";
            ++p;
        } else if (*p == '%' && p[1] == 'Y' && year >= 0 && year <= 9999) {
            char digits[8];
            // Year 45 becomes "0045". Years outside 0-9999 keep their "%Y" for the C library.
            std::snprintf(digits, sizeof digits, "%04d", year);
            out += digits;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

} // namespace

DateTime::DateTime(DateTime const& other) : ValueType(other), IComparable(other), IConvertible(other)
{
    if (IsNullRef(other)) {
        JVX_THROW(ArgumentNullException);
    }
    ticks_ = other.ticks_;
    kind_ = other.kind_;
}

DateTime::DateTime(long long ticks) : DateTime(ticks, DateTimeKind::Unspecified) {}

DateTime::DateTime(long long ticks, DateTimeKind kind)
{
    // One unsigned comparison covers both ends, since a negative count turns into a huge number:
    // -1 becomes 2^64 - 1.
    if (static_cast<unsigned long long>(ticks) > static_cast<unsigned long long>(MaxTicks)) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    ticks_ = ticks;
    kind_ = kind;
}

DateTime::DateTime(int year, int month, int day)
{
    SetDateTime(year, month, day, 0, 0, 0, 0, DateTimeKind::Unspecified);
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second, 0, DateTimeKind::Unspecified);
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
{
    SetDateTime(year, month, day, hour, minute, second, 0, kind);
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    SetDateTime(year, month, day, hour, minute, second, millisecond, DateTimeKind::Unspecified);
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DateTimeKind kind)
{
    SetDateTime(year, month, day, hour, minute, second, millisecond, kind);
}

DateTime::~DateTime() = default;

void DateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                           DateTimeKind kind)
{
    // The six fields are compared as a whole with the earliest and latest moment, and the first
    // field that differs from the bound decides. Single fields are not limited: month 13 of 2024
    // passes and later carries into January 2025, while month 13 of 9999 throws.
    int const tuple[6] = {year, month, day, hour, minute, second};
    int const lower[6] = {1, 1, 1, 0, 0, 0};
    int const upper[6] = {9999, 12, 31, 23, 59, 59};
    for (int i = 0; i < 6; ++i) {
        if (tuple[i] != lower[i]) {
            if (tuple[i] < lower[i]) {
                JVX_THROW(ArgumentOutOfRangeException);
            }
            break;
        }
    }
    for (int i = 0; i < 6; ++i) {
        if (tuple[i] != upper[i]) {
            if (tuple[i] > upper[i]) {
                JVX_THROW(ArgumentOutOfRangeException);
            }
            break;
        }
    }
    long long seconds;
    // Only Local needs the C library, which knows the zone and its daylight saving rules. Fields
    // it can't convert raise InvalidOperationException.
    if (kind == DateTimeKind::Local) {
        if (!LocalSeconds(year, month, day, hour, minute, second, seconds)) {
            JVX_THROW(InvalidOperationException);
        }
    } else {
        seconds = UtcSeconds(year, month, day, hour, minute, second);
    }
    // The milliseconds took no part in the checks above; ToTicks rejects a total outside the
    // range.
    ticks_ = ToTicks(seconds, static_cast<long long>(millisecond) * TicksPerMillisecond);
    kind_ = kind;
}

DateTime DateTime::MaxValue()
{
    return DateTime(MaxTicks);
}

DateTime DateTime::MinValue()
{
    return DateTime(0LL);
}

DateTime DateTime::Now()
{
    long long seconds = 0;
    int milliseconds = 0, west = 0;
    bool daylight = false;
    if (Os::DateTime::Ftime(seconds, milliseconds, west, daylight) != 0) {
        return DateTime();
    }
    // No zone offset is added, because Split applies it when the fields of a Local value are read.
    return DateTime(seconds * TicksPerSecond + milliseconds * TicksPerMillisecond + UnixEpochTicks,
                    DateTimeKind::Local);
}

DateTime DateTime::UtcNow()
{
    DateTime now = Now();
    // The same count with another label; a count of 0 is handed on as Now returned it.
    return now.ticks_ == 0 ? now : DateTime(now.ticks_, DateTimeKind::Utc);
}

DateTime DateTime::Today()
{
    DateTime now = Now();
    if (now.ticks_ == 0) {
        return now;
    }
    Fields f;
    long long seconds;
    // Midnight is found by splitting into the local date and converting that date back with a zero
    // time. Cutting the ticks to whole days would give midnight in UTC instead.
    if (!Split(now.ticks_, DateTimeKind::Local, f) || !LocalSeconds(f.year, f.month, f.day, 0, 0, 0, seconds)) {
        return DateTime();
    }
    return DateTime(ToTicks(seconds, 0), DateTimeKind::Local);
}

DateTime DateTime::FromFileTimeUtc(long long fileTime)
{
    long long ticks;
    // This guards the addition only; the constructor then checks that the sum lies within 0 and
    // MaxTicks.
    if (__builtin_add_overflow(fileTime, FileTimeEpochTicks, &ticks)) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return DateTime(ticks, DateTimeKind::Utc);
}

DateTime DateTime::FromFileTime(long long fileTime)
{
    return FromFileTimeUtc(fileTime).ToLocalTime();
}

DateTime DateTime::SpecifyKind(DateTime const& value, DateTimeKind kind)
{
    // Going from Unspecified to Utc may change the tick count, since ToUniversalTime reads the
    // fields as local time. The other changes keep the count and replace only the label.
    switch (kind) {
    case DateTimeKind::Local:
        return value.kind_ == DateTimeKind::Local ? value : value.ToLocalTime();
    case DateTimeKind::Utc:
        return value.kind_ == DateTimeKind::Utc ? value : value.ToUniversalTime();
    case DateTimeKind::Unspecified:
        return DateTime(value.ticks_, DateTimeKind::Unspecified);
    }
    // Reached for a kind other than the three above; the value is returned unchanged.
    return value;
}

int DateTime::DaysInMonth(int year, int month)
{
    if (month < 1 || month > 12) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    if (month == 2) {
        // Century years are leap years only when divisible by 400: 2000 was one, 1900 was not.
        bool const leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        return leap ? 29 : 28;
    }
    return (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
}

DateTime DateTime::Parse(String const& text)
{
    if (IsNullRef(text)) {
        JVX_THROW(ArgumentNullException);
    }
    std::string const s = text.c_str();
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool ok;
    // The fifth character picks the form: a dash there means a four-digit year comes first. Both
    // forms then share the checks further down.
    if (s.size() >= 5 && s[4] == '-') {
        // ISO 8601: YYYY-MM-DD[THH:MM:SS]
        ok = ReadDigits(s, pos, 4, 4, year) && Expect(s, pos, '-') && ReadDigits(s, pos, 2, 2, month) &&
             Expect(s, pos, '-') && ReadDigits(s, pos, 2, 2, day);
        // The time may be left out, but once anything follows the date it must be complete,
        // seconds included.
        if (ok && pos < s.size()) {
            ok = Expect(s, pos, 'T') && ReadDigits(s, pos, 2, 2, hour) && Expect(s, pos, ':') &&
                 ReadDigits(s, pos, 2, 2, minute) && Expect(s, pos, ':') && ReadDigits(s, pos, 2, 2, second);
        }
    } else {
        // The library's own forms: dd/mm/yyyy[ HH:MM:SS]
        ok = ReadDigits(s, pos, 1, 2, day) && Expect(s, pos, '/') && ReadDigits(s, pos, 1, 2, month) &&
             Expect(s, pos, '/') && ReadDigits(s, pos, 1, 4, year);
        // Same rule as above, but after a space, and one digit is enough for each field, as in
        // "1/2/2024 9:05:00".
        if (ok && pos < s.size()) {
            ok = Expect(s, pos, ' ') && ReadDigits(s, pos, 1, 2, hour) && Expect(s, pos, ':') &&
                 ReadDigits(s, pos, 1, 2, minute) && Expect(s, pos, ':') && ReadDigits(s, pos, 1, 2, second);
        }
    }
    // The strict check belongs here because the constructor would carry 31/02 over into March. The
    // month is tested before DaysInMonth is called, as that throws ArgumentOutOfRangeException for
    // a bad month and the caller would not get a FormatException. Comparing pos with the size
    // rejects trailing characters.
    ok = ok && pos == s.size() && year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month) && hour <= 23 && minute <= 59 && second <= 59;
    if (!ok) {
        JVX_THROW(FormatException);
    }
    // The result is Unspecified, as neither form carries a zone.
    return DateTime(year, month, day, hour, minute, second);
}

bool DateTime::GetDateTime(int& year, int& month, int& day, int& hour, int& minute, int& second, int& dayOfYear,
                           int& dayOfWeek) const
{
    // Splitting into a local first leaves the caller's variables unchanged when the result is
    // false.
    Fields f;
    if (!Split(ticks_, kind_, f)) {
        return false;
    }
    year = f.year;
    month = f.month;
    day = f.day;
    hour = f.hour;
    minute = f.minute;
    second = f.second;
    dayOfYear = f.dayOfYear;
    dayOfWeek = f.dayOfWeek;
    return true;
}

namespace {

// One field of a split; a failed split gives 1 for year, month and day and
// 0 for the others.
template <int Fields::*Member>
int FieldOf(long long ticks, DateTimeKind kind, int fallback)
{
    Fields f;
    return Split(ticks, kind, f) ? f.*Member : fallback;
}

} // namespace

// Each getter here does a complete split of its own; GetDateTime delivers all the fields from one.
int DateTime::Year() const { return FieldOf<&Fields::year>(ticks_, kind_, 1); }
int DateTime::Month() const { return FieldOf<&Fields::month>(ticks_, kind_, 1); }
int DateTime::Day() const { return FieldOf<&Fields::day>(ticks_, kind_, 1); }
int DateTime::Hour() const { return FieldOf<&Fields::hour>(ticks_, kind_, 0); }
int DateTime::Minute() const { return FieldOf<&Fields::minute>(ticks_, kind_, 0); }
int DateTime::Second() const { return FieldOf<&Fields::second>(ticks_, kind_, 0); }
int DateTime::DayOfYear() const { return FieldOf<&Fields::dayOfYear>(ticks_, kind_, 0); }
int DateTime::DayOfWeek() const { return FieldOf<&Fields::dayOfWeek>(ticks_, kind_, 0); }

int DateTime::Millisecond() const
{
    // No split is needed, since zone conversion works in whole seconds and leaves the fraction
    // alone.
    return static_cast<int>(ticks_ % TicksPerSecond / TicksPerMillisecond);
}

TimeSpan DateTime::TimeOfDay() const
{
    Fields f;
    if (!Split(ticks_, kind_, f)) {
        return TimeSpan(0LL);
    }
    return TimeSpan(f.hour * TimeSpan::TicksPerHour + f.minute * TimeSpan::TicksPerMinute +
                    f.second * TimeSpan::TicksPerSecond);
}

bool DateTime::IsDaylightSavingTime() const
{
    // The C library is asked only for Local values; the other kinds answer false.
    return kind_ == DateTimeKind::Local && Os::DateTime::IsDaylight(UnixSeconds(ticks_));
}

DateTime DateTime::ToLocalTime() const
{
    // The tick count is on the UTC line for every kind: only the label changes.
    return DateTime(ticks_, DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const
{
    // Local and Utc values already count on the UTC line, so a new label is enough.
    if (kind_ != DateTimeKind::Unspecified) {
        return DateTime(ticks_, DateTimeKind::Utc);
    }
    // The UTC fields of an unspecified value are read as local time.
    Fields f;
    // In a zone two hours ahead of UTC, an unspecified 12:00 becomes 10:00 Utc: its fields are
    // taken out unshifted and converted back as local time.
    SplitUtc(UnixSeconds(ticks_), f);
    long long seconds;
    if (!LocalSeconds(f.year, f.month, f.day, f.hour, f.minute, f.second, seconds)) {
        JVX_THROW(InvalidOperationException);
    }
    // LocalSeconds works in whole seconds, so the rest of the second is set aside here and added
    // again by ToTicks.
    long long const fraction = ticks_ - (UnixSeconds(ticks_) * TicksPerSecond + UnixEpochTicks);
    return DateTime(ToTicks(seconds, fraction), DateTimeKind::Utc);
}

String DateTime::ToString(String const& format) const
{
    if (IsNullRef(format)) {
        JVX_THROW(ArgumentNullException);
    }
    Fields f;
    if (!Split(ticks_, kind_, f)) {
        // A moment that can't be split is written as the default date, 0001-01-01 at midnight, and
        // not reported as an error.
        f = Fields();
        f.dayOfWeek = 1;
    }
    std::string const pattern = WithFullYear(format.c_str(), f.year);
    bool const daylight = IsDaylightSavingTime();
    char buffer[100];
    int n = Os::DateTime::Strftime(buffer, sizeof buffer, pattern.c_str(), f.year, f.month, f.day, f.hour, f.minute,
                                   f.second, f.dayOfYear, f.dayOfWeek, daylight);
    if (n > 0) {
        return String(std::string(buffer, static_cast<std::size_t>(n)));
    }
    // Too long for the small buffer (or empty): one larger try.
    std::string big(4096, '\0');
    n = Os::DateTime::Strftime(big.data(), static_cast<int>(big.size()), pattern.c_str(), f.year, f.month, f.day,
                               f.hour, f.minute, f.second, f.dayOfYear, f.dayOfWeek, daylight);
    // If the second try yields nothing either, the result is an empty string. Otherwise n cuts off
    // the unused zero bytes of the buffer.
    return String(std::string(big.data(), static_cast<std::size_t>(n > 0 ? n : 0)));
}

String DateTime::ToString() const
{
    // Parse can read this form back, though the kind and the fraction of a second are lost on the
    // way.
    return ToString(String("%d/%m/%Y %H:%M:%S"));
}

String DateTime::ToString(IFormatProvider const&) const
{
    return ToString();
}

String DateTime::ToLongDateString() const
{
    // Contains the names of the day and month, so Parse does not accept this text.
    return ToString(String("%A %d %B %Y"));
}

String DateTime::ToLongTimeString() const
{
    return ToString(String("%H:%M:%S"));
}

String DateTime::ToShortDateString() const
{
    // Parse accepts this form as well and takes the time as midnight.
    return ToString(String("%d/%m/%Y"));
}

String DateTime::ToShortTimeString() const
{
    return ToString(String("%H:%M"));
}

bool DateTime::Equals(DateTime const& other) const
{
    // The kind is not compared: a Utc and a Local value with the same count are equal.
    return !IsNullRef(other) && ticks_ == other.ticks_;
}

bool DateTime::Equals(ValueType const& other) const
{
    if (IsNullRef(other)) {
        return false;
    }
    auto const* d = dynamic_cast<DateTime const*>(&other);
    // An object of another class is unequal, even one that holds the same number.
    return d != nullptr && Equals(*d);
}

bool DateTime::Equals(Object const& obj) const
{
    if (IsNullRef(obj)) {
        return false;
    }
    auto const* d = dynamic_cast<DateTime const*>(&obj);
    return d != nullptr && Equals(*d);
}

int DateTime::CompareTo(DateTime const& other) const
{
    if (IsNullRef(other)) {
        return 1;
    }
    // Compared and not subtracted, as a 64-bit difference need not fit the int result.
    return ticks_ < other.ticks_ ? -1 : (ticks_ > other.ticks_ ? 1 : 0);
}

int DateTime::CompareTo(IComparable const& obj) const
{
    if (IsNullRef(obj)) {
        return 1;
    }
    auto const* d = dynamic_cast<DateTime const*>(&obj);
    // Anything that is not a DateTime sorts before this value, like a null reference.
    return d == nullptr ? 1 : CompareTo(*d);
}

int DateTime::GetHashCode() const
{
    // Folds both halves of the count into 32 bits: 2^32 + 5 gives 1 ^ 5 = 4. The kind is left out
    // to agree with Equals, so equal values have equal hashes.
    auto const bits = static_cast<unsigned long long>(ticks_);
    return static_cast<int>(static_cast<unsigned>(bits) ^ static_cast<unsigned>(bits >> 32));
}

// ---- IConvertible

bool DateTime::ToBoolean(IFormatProvider const&) const
{
    JVX_THROW(InvalidCastException);
}

unsigned char DateTime::ToByte(IFormatProvider const&) const
{
    JVX_THROW(InvalidCastException);
}

char32 DateTime::ToChar(IFormatProvider const&) const
{
    JVX_THROW(InvalidCastException);
}

DateTime DateTime::ToDateTime(IFormatProvider const&) const
{
    // The kind is dropped: the copy is Unspecified, so a Local value's fields then read as UTC.
    return DateTime(ticks_);
}

double DateTime::ToDouble(IFormatProvider const&) const
{
    // A double holds whole numbers exactly only up to 2^53; larger tick counts are rounded.
    return static_cast<double>(ticks_);
}

float DateTime::ToSingle(IFormatProvider const&) const
{
    return static_cast<float>(ticks_);
}

long long DateTime::ToInt64(IFormatProvider const&) const
{
    return ticks_;
}

namespace {

template <class Target>
Target TicksAs(long long ticks)
{
    // std::in_range compares by mathematical value, without the sign conversions of a plain
    // comparison. 70000 ticks throw for short and unsigned short but pass for int.
    if (!std::in_range<Target>(ticks)) {
        JVX_THROW(OverflowException);
    }
    return static_cast<Target>(ticks);
}

} // namespace

short DateTime::ToInt16(IFormatProvider const&) const { return TicksAs<short>(ticks_); }
int DateTime::ToInt32(IFormatProvider const&) const { return TicksAs<int>(ticks_); }
signed char DateTime::ToSByte(IFormatProvider const&) const { return TicksAs<signed char>(ticks_); }
unsigned short DateTime::ToUInt16(IFormatProvider const&) const { return TicksAs<unsigned short>(ticks_); }
unsigned int DateTime::ToUInt32(IFormatProvider const&) const { return TicksAs<unsigned int>(ticks_); }
unsigned long long DateTime::ToUInt64(IFormatProvider const&) const { return TicksAs<unsigned long long>(ticks_); }

} // namespace Jvx::System
