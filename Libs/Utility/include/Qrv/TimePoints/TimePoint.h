#pragma once
// The server's absolute time, its text form, and the timecode builder's checks.
#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace Qrv::TimePoints {

// Nanoseconds since 1970-01-01 00:00:00, no time zone.
class TimePoint {
public:
    constexpr TimePoint() noexcept = default;
    constexpr explicit TimePoint(std::int64_t nanoseconds) noexcept : m_ns(nanoseconds) {}
    constexpr std::int64_t GetNanoseconds() const noexcept { return m_ns; }
    friend constexpr auto operator<=>(const TimePoint&, const TimePoint&) = default;

private:
    std::int64_t m_ns = 0;
};

class TimePointFormatter {
public:
    virtual ~TimePointFormatter();
    virtual std::string Format(const TimePoint& point) const = 0;
};

class SimpleStringTimePointFormatter : public TimePointFormatter {
public:
    // Twelve month names, January first.
    explicit SimpleStringTimePointFormatter(std::vector<std::string> monthNames);
    ~SimpleStringTimePointFormatter() override;
    // "2024-Avr-05 13:07:09.040000000" style.
    std::string Format(const TimePoint& point) const override;

private:
    std::vector<std::string> m_months;
};

namespace CalendarTools {
inline constexpr int DayPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr bool IsLeapYear(std::int64_t year) noexcept
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}
constexpr int DaysInMonth(std::int64_t year, int month) noexcept
{
    return month == 2 && IsLeapYear(year) ? 29 : DayPerMonth[month - 1];
}
} // namespace CalendarTools

// Fields of a timecode to build; the build step belongs to its user.
struct TimeCodeBuilder {
    int Year = 1900;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Sample = 0;
    int RateNumerator = 50;
    int RateDenominator = 1;
    bool DropFrame = false;
    bool WithDate = false;

    // True when the fields can be built; otherwise throws std::out_of_range with
    // the message of the first failed check. Never returns false.
    bool IsValidToBuildWithexception() const;
};

} // namespace Qrv::TimePoints
