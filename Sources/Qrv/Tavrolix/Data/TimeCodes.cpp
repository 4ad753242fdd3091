/*
 * Turns calendar and clock fields into one running frame count, with the frame rate and the
 * drop-frame and date flags kept beside it. ZeroTimeCode goes through BuildTimeCode, so both
 * follow the same counting rules. The rates and empty time points are function statics, built on
 * first use and shared by reference afterwards.
 */
#include <Qrv/Tavrolix/Data/TimeCodes.h>

#include <limits>

namespace Qrv::TimePoints {

const Rate& VideoRates::Rate50()
{
    static const Rate rate{50, 1};
    return rate;
}

const Rate& VideoRates::Rate60()
{
    static const Rate rate{60, 1};
    return rate;
}

namespace {

std::int64_t DaysSince1900(int year, int month, int day)
{
    std::int64_t days = 0;
    // Whole years, then whole months, then the day less one: 1 January 1900 gives 0 and 1 February
    // 1900 gives 31.
    for (int y = 1900; y < year; ++y)
        days += CalendarTools::IsLeapYear(y) ? 366 : 365;
    for (int m = 1; m < month; ++m)
        days += CalendarTools::DaysInMonth(year, m);
    return days + day - 1;
}

} // namespace

TimeCode BuildTimeCode(const TimeCodeBuilder& builder)
{
    builder.IsValidToBuildWithexception();
    const std::int64_t fps = builder.RateNumerator;
    const bool drop = builder.DropFrame && (fps == 30 || fps == 60);
    // Frame numbers left out at the start of every minute not divisible by 10.
    const std::int64_t dropPerMinute = drop ? fps / 15 : 0;
    const std::int64_t framesPerDay = fps * 86400 - dropPerMinute * (1440 - 144);
    const std::int64_t minutes = std::int64_t{builder.Hour} * 60 + builder.Minute;
    // Minutes divisible by 10 drop nothing, hence minutes / 10. At 30 drop-frame, 00:00:59 frame
    // 29 is 1799 and 00:01:00 frame 2 is 1800 + 2 - 2 = 1800, so the count has no gap.
    std::int64_t frames = (minutes * 60 + builder.Second) * fps + builder.Sample -
                          dropPerMinute * (minutes - minutes / 10);
    if (builder.WithDate)
        frames += DaysSince1900(builder.Year, builder.Month, builder.Day) * framesPerDay;
    TimeCode tc;
    tc.rate = Rate{builder.RateNumerator, builder.RateDenominator};
    tc.frameCount = frames;
    tc.dropFrame = drop ? 1 : 0;
    tc.withDate = builder.WithDate ? 1 : 0;
    return tc;
}

TimeCode ZeroTimeCode(const Rate& rate, bool dropFrame)
{
    TimeCodeBuilder builder;
    builder.RateNumerator = rate.numerator;
    builder.RateDenominator = rate.denominator;
    builder.DropFrame = dropFrame;
    builder.WithDate = true;
    return BuildTimeCode(builder);
}

const TimePoint& EmptyTimePoint()
{
    static const TimePoint empty(std::numeric_limits<std::int64_t>::min() + 1);
    return empty;
}

} // namespace Qrv::TimePoints

namespace Qrv::TimePoints {

const RatedTimePoint& RatedTimePoint::Empty()
{
    static const RatedTimePoint empty{EmptyTimePoint(), Rate{1, 0x7FFFFFFF}};
    return empty;
}

} // namespace Qrv::TimePoints
