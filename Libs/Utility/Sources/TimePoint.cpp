/*
 * Turns a signed nanosecond count from 1970 into date text, and checks the parts of a time code.
 * Format rounds down at each split, so moments before 1970 still get a positive time of day, then
 * CivilFromDays finds the date. The checker throws std::out_of_range at the first bad part it
 * finds and otherwise returns true.
 */
#include <Qrv/TimePoints/TimePoint.h>

#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace Qrv::TimePoints {

TimePointFormatter::~TimePointFormatter() = default;

SimpleStringTimePointFormatter::SimpleStringTimePointFormatter(std::vector<std::string> monthNames)
    : m_months(std::move(monthNames))
{
}

SimpleStringTimePointFormatter::~SimpleStringTimePointFormatter() = default;

namespace {
// Proleptic Gregorian date of a day count from 1970-01-01 (any sign).
void CivilFromDays(std::int64_t z, std::int64_t& year, int& month, int& day)
{
    // Moves day 0 to 1 March of year 0, so that a leap day falls at the end of its year and month
    // lengths follow a fixed pattern.
    z += 719468;
    // An era is 400 years, or 146,097 days; the adjustment makes negative counts round down.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March. Day count 0 gives doy 306 and mp 10, hence 1 January, and the
    // year moves up by one to 1970.
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
} // namespace

std::string SimpleStringTimePointFormatter::Format(const TimePoint& point) const
{
    const std::int64_t v = point.GetNanoseconds();
    const std::int64_t seconds = FloorDiv(v, 1000000000);
    std::int64_t nanos = v % 1000000000;
    // A point of -1 ns has seconds -1 and nanos 999,999,999, the last instant of 1969.
    if (nanos < 0)
        nanos += 1000000000;
    const std::int64_t days = FloorDiv(seconds, 86400);
    const std::int64_t rest = seconds - days * 86400;
    std::int64_t year;
    int month, day;
    CivilFromDays(days, year, month, day);
    // A month list that is too short gives an empty name, which the padding below prints as 00.
    const std::string name = month - 1 < static_cast<int>(m_months.size()) ? m_months[month - 1] : std::string();

    std::ostringstream out;
    out << year << "-" << std::setfill('0') << std::setw(2) << name << "-" << std::setw(2) << day << " "
        << std::setw(2) << rest / 3600 << ":" << std::setw(2) << (rest % 3600) / 60 << ":" << std::setw(2)
        << rest % 60 << "." << std::setw(9) << nanos;
    return out.str();
}

bool TimeCodeBuilder::IsValidToBuildWithexception() const
{
    auto fail = [](const std::string& message) { throw std::out_of_range(message); };
    auto s = [](long long v) { return std::to_string(v); };
    if (Year < 1900 || Year > 2261)
        fail("year " + s(Year) + " must be between " + s(1900) + " and " + s(2261));
    if (Month < 1 || Month > 12)
        fail("month " + s(Month) + " must be between 1 and 12");
    const int days = CalendarTools::DaysInMonth(Year, Month);
    if (Day < 1 || Day > days)
        fail("day " + s(Day) + "is negative or greater than " + s(days) + " in month " + s(Month));
    // The cast turns a negative value into a huge one, so one comparison covers both ends.
    if (static_cast<unsigned>(Hour) > 23)
        fail("hour " + s(Hour) + " must be between 0 and 23");
    if (static_cast<unsigned>(Minute) > 59)
        fail("minute " + s(Minute) + " must be between 0 and 59");
    if (static_cast<unsigned>(Second) > 59)
        fail("second " + s(Second) + " must be between 0 and 59");
    if (RateDenominator != 1)
        fail("Denominator " + s(RateDenominator) + " must be between equals to 1");
    if (Sample >= RateNumerator)
        fail("Sample " + s(Sample) + " is greater than numerator ratio " + s(RateNumerator));
    if (DropFrame) {
        const int dropped = RateNumerator == 30 ? 2 : 4;
        // At a rate of 30, samples 0 and 1 of second 0 exist only in every tenth minute: 00:01:00
        // needs sample 2 or more, while 00:10:00 may start at 0.
        if (Minute % 10 != 0 && Second == 0 && Sample < dropped)
            fail("In dropped TimeCode, this value doesn't exist " + s(Minute) + ":" + s(Second) + ";" + s(Sample));
        if (RateNumerator != 30 && RateNumerator != 60)
            fail("Rate " + s(RateNumerator) + " / " + s(RateDenominator) + " is not compatible with drop TC format");
    }
    return true;
}

} // namespace Qrv::TimePoints
