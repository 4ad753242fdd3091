#pragma once
// Timecode values that the data model carries: a frame rate, a timecode as a
// frame count at that rate, the shared 50/1 and 60/1 rates, the building of a
// timecode from calendar fields, and the marker of an absent time point.
#include <Qrv/TimePoints/TimePoint.h>

#include <cstdint>

namespace Qrv::TimePoints {

#pragma pack(push, 1)
struct Rate {
    std::int32_t numerator = 50;
    std::int32_t denominator = 1;

    friend bool operator==(const Rate& a, const Rate& b) noexcept
    {
        return a.numerator == b.numerator && a.denominator == b.denominator;
    }
};

// A timecode as a frame count at its rate; with withDate set the count runs
// from 1 January 1900, 00:00:00, frame 0.
struct TimeCode {
    Rate rate;
    std::int64_t frameCount = 0;
    std::uint8_t dropFrame = 0;
    std::uint8_t withDate = 1;

    friend bool operator==(const TimeCode& a, const TimeCode& b) noexcept
    {
        return a.rate == b.rate && a.dropFrame == b.dropFrame && a.withDate == b.withDate &&
               a.frameCount == b.frameCount;
    }
    // Same rate and same drop-frame counting (the date flag is not looked at).
    bool IsCompatible(const TimeCode& other) const noexcept
    {
        return rate == other.rate && dropFrame == other.dropFrame;
    }
};
#pragma pack(pop)
static_assert(sizeof(Rate) == 8 && alignof(Rate) == 1);
static_assert(sizeof(TimeCode) == 18 && alignof(TimeCode) == 1);

struct VideoRates {
    static const Rate& Rate50();
    static const Rate& Rate60();
};

// Checks the builder (IsValidToBuildWithexception throws std::out_of_range) and
// builds its timecode. The result's dropFrame is cleared for rates other than
// 30 and 60.
TimeCode BuildTimeCode(const TimeCodeBuilder& builder);

// 1 January 1900, 00:00:00, frame 0, with date, at the rate: frame count 0.
TimeCode ZeroTimeCode(const Rate& rate, bool dropFrame);

// The time point that marks the absence of one: 0x8000000000000001.
const TimePoint& EmptyTimePoint();

// A time point with the rate it counts at.
struct RatedTimePoint {
    TimePoint timePoint;
    Rate rate;

    // The absent time point with the rate 1/0x7FFFFFFF.
    static const RatedTimePoint& Empty();

    friend bool operator==(const RatedTimePoint& a, const RatedTimePoint& b) noexcept
    {
        return a.timePoint == b.timePoint && a.rate == b.rate;
    }
};

} // namespace Qrv::TimePoints
