/*
 * Represents a date and time as one tick count plus a kind, and nothing else. Calendar fields go
 * in through the constructors and have to be worked out again from those two members when read.
 * The same value can be compared, hashed, formatted, parsed and, through IConvertible, handed to
 * code that knows only that interface.
 */
#pragma once

#include "Core/System/IComparable.hpp"
#include "Core/System/IConvertible.hpp"
#include "Core/System/String.hpp"
#include "Core/System/ValueType.hpp"

namespace Jvx::System {

class TimeSpan;

// Being scoped, it never turns into an int by itself, which keeps a kind from being taken for a
// millisecond in the constructors.
enum class DateTimeKind : int {
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};

// An instant in 100-ns ticks since 0001-01-01 00:00:00 on the UTC time line;
// the kind chooses whether its fields are presented in local time or in UTC.
class DateTime : public ValueType, public IComparable, public IConvertible {
public:
    static constexpr long long TicksPerMillisecond = 10000LL;
    static constexpr long long TicksPerSecond = 10000000LL;
    // 86,400 seconds of 10,000,000 ticks each.
    static constexpr long long TicksPerDay = 864000000000LL;
    // 719,162 days of TicksPerDay, the distance from 0001-01-01 to 1970-01-01; Unix seconds become
    // ticks by multiplying by TicksPerSecond and adding this.
    static constexpr long long UnixEpochTicks = 621355968000000000LL;
    // 584,388 days of TicksPerDay, which reaches 1601-01-01, the zero point of file times.
    static constexpr long long FileTimeEpochTicks = 504911232000000000LL;
    // The last tick of 9999-12-31: 3,652,059 whole days less one tick, as counting starts at 0.
    static constexpr long long MaxTicks = 3155378975999999999LL;

    // Yields tick 0 with kind Unspecified, from the member initialisers.
    DateTime() noexcept = default;
    DateTime(DateTime const& other);
    DateTime& operator=(DateTime const& other) = default;
    // Ticks outside 0..MaxTicks: ArgumentOutOfRangeException.
    DateTime(long long ticks);
    // The ticks stay a UTC count even with kind Local; local clock ticks passed here would be off
    // by the zone offset.
    DateTime(long long ticks, DateTimeKind kind);
    // Fields before 0001-01-01 00:00:00 or after 9999-12-31 23:59:59:
    // ArgumentOutOfRangeException. Fields outside their usual ranges are
    // normalised (2020-02-30 is 2020-03-01); the millisecond carries over.
    DateTime(int year, int month, int day);
    DateTime(int year, int month, int day, int hour, int minute, int second);
    DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind);
    // The type of the seventh argument separates this from the overload above: an int is a
    // millisecond, a DateTimeKind a kind. Second 59 with millisecond 1500 gives half a second into
    // the next minute.
    DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
    DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTimeKind kind);
    ~DateTime() override;

    static DateTime MaxValue();
    static DateTime MinValue();
    static DateTime Now();
    static DateTime UtcNow();
    // Local midnight of the local date.
    static DateTime Today();
    static DateTime FromFileTime(long long fileTime);
    static DateTime FromFileTimeUtc(long long fileTime);
    static DateTime SpecifyKind(DateTime const& value, DateTimeKind kind);
    static int DaysInMonth(int year, int month);
    // "%d/%m/%Y %H:%M:%S", "%d/%m/%Y", "YYYY-MM-DD" and "YYYY-MM-DDTHH:MM:SS",
    // kind Unspecified; anything else: FormatException.
    static DateTime Parse(String const& text);

    // Returns the raw count whatever the kind, so one instant held as Utc and as Local gives the
    // same number.
    long long Ticks() const noexcept { return ticks_; }
    DateTimeKind Kind() const noexcept { return kind_; }
    // No field is cached, so code that needs several can get them together from GetDateTime.
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;
    int DayOfYear() const;
    int DayOfWeek() const;
    TimeSpan TimeOfDay() const;
    bool IsDaylightSavingTime() const;
    // False when the instant can't be split (the fields are then untouched).
    bool GetDateTime(int& year, int& month, int& day, int& hour, int& minute, int& second, int& dayOfYear,
                     int& dayOfWeek) const;

    DateTime ToLocalTime() const;
    DateTime ToUniversalTime() const;
    String ToString() const override;
    String ToString(String const& format) const;
    String ToString(IFormatProvider const& provider) const override;
    String ToLongDateString() const;
    String ToLongTimeString() const;
    String ToShortDateString() const;
    String ToShortTimeString() const;

    bool Equals(Object const& obj) const override;
    bool Equals(ValueType const& other) const override;
    // Chosen when the argument is statically a DateTime; calls through a base reference reach the
    // virtual overrides, so all of them must agree.
    bool Equals(DateTime const& other) const;
    int CompareTo(IComparable const& obj) const override;
    int CompareTo(DateTime const& other) const;
    // Values that compare equal must give equal hashes, so change this together with Equals.
    int GetHashCode() const override;

    // Lets code holding only an IConvertible recognise a DateTime without a cast.
    int GetTypeCode() const override { return TypeCodeDateTime; }
    bool ToBoolean(IFormatProvider const& provider) const override;
    unsigned char ToByte(IFormatProvider const& provider) const override;
    char32 ToChar(IFormatProvider const& provider) const override;
    DateTime ToDateTime(IFormatProvider const& provider) const override;
    double ToDouble(IFormatProvider const& provider) const override;
    short ToInt16(IFormatProvider const& provider) const override;
    int ToInt32(IFormatProvider const& provider) const override;
    long long ToInt64(IFormatProvider const& provider) const override;
    unsigned short ToUInt16(IFormatProvider const& provider) const override;
    unsigned int ToUInt32(IFormatProvider const& provider) const override;
    unsigned long long ToUInt64(IFormatProvider const& provider) const override;
    signed char ToSByte(IFormatProvider const& provider) const override;
    float ToSingle(IFormatProvider const& provider) const override;

private:
    // The seven fields are all int, so swapped arguments compile without complaint; keep to the
    // order of the longest constructor.
    void SetDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                     DateTimeKind kind);

    // These two members are the whole state, so the defaulted assignment copies everything.
    long long ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

} // namespace Jvx::System
