/*
 * Keeps one current instant on a video frame grid and moves it forward by whole frames. Init
 * stores the rate and clears the frame duration, so the next update takes its instant from the
 * wall clock. Later updates measure the ticks elapsed on GL_NqzTimer_O, round them to whole frames
 * and add them to the frame index. Changes go from instant to index and back, which keeps the
 * result on the grid.
 */
#include "TimePointHandler.h"

#include <NqzTimer.h>

#include <ctime>
#include <limits>

namespace Qrv::Tavrolix::TimePoints {

using Qrv::TimePoints::Rate;
using Qrv::TimePoints::RatedTimePoint;
using Qrv::TimePoints::TimePoint;

namespace {
using i128 = __int128;
constexpr i128 NsPerSecond = 1000000000;

std::int64_t Saturate(i128 value)
{
    if (value > std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::max();
    if (value < std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// Quotient rounded towards minus infinity (divisor > 0).
i128 FloorDiv(i128 a, i128 b)
{
    i128 q = a / b;
    // Division truncates towards zero, so an inexact negative quotient needs one step down: -1 / 4
    // gives 0 and becomes -1.
    if (a % b != 0 && a < 0)
        --q;
    return q;
}

// Quotient rounded towards plus infinity (divisor > 0).
i128 CeilDiv(i128 a, i128 b)
{
    i128 q = a / b;
    if (a % b != 0 && a > 0)
        ++q;
    return q;
}

// Asked before each conversion divides, it keeps the divisors positive, as FloorDiv and CeilDiv
// need.
bool HasGrid(const Rate& rate)
{
    return rate.numerator > 0 && rate.denominator > 0;
}

std::int64_t RealTimeNow()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}
} // namespace

TimePointHandler& TimePointHandler::Instance()
{
    static TimePointHandler handler;
    return handler;
}

TimePointHandler::TimePointHandler() : m_rate(Pack(Rate{}))
{
}

std::uint64_t TimePointHandler::Pack(const Rate& rate)
{
    // The cast to unsigned 32 bits keeps a negative numerator from sign-extending over the
    // denominator's half. One word for both lets a single load give a matching pair.
    return static_cast<std::uint32_t>(rate.numerator) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(rate.denominator)) << 32;
}

Rate TimePointHandler::Unpack(std::uint64_t packed)
{
    Rate rate;
    rate.numerator = static_cast<std::int32_t>(static_cast<std::uint32_t>(packed));
    rate.denominator = static_cast<std::int32_t>(static_cast<std::uint32_t>(packed >> 32));
    return rate;
}

std::int64_t TimePointHandler::FrameIndex(std::int64_t nanoseconds, const Rate& rate)
{
    if (!HasGrid(rate))
        return 0;
    return Saturate(FloorDiv(static_cast<i128>(nanoseconds) * rate.numerator, rate.denominator * NsPerSecond));
}

std::int64_t TimePointHandler::InstantOf(std::int64_t frameIndex, const Rate& rate)
{
    if (!HasGrid(rate))
        return 0;
    // Rounding up makes FrameIndex give the same index back. At 60000/1001 frame 1 starts at
    // 16683333.33 ns: 16683334 maps to index 1, while 16683333 would map to 0.
    return Saturate(CeilDiv(static_cast<i128>(frameIndex) * rate.denominator * NsPerSecond, rate.numerator));
}

std::uint64_t TimePointHandler::FrameDurationOf(const Rate& rate)
{
    if (!HasGrid(rate))
        return 0;
    return static_cast<std::uint64_t>(CeilDiv(rate.denominator * NsPerSecond, rate.numerator) - 1);
}

void TimePointHandler::Init(const Rate& rate)
{
    m_rate.store(Pack(rate), std::memory_order_relaxed);
    // The next update starts again from the wall clock at the new rate.
    m_frameDuration.store(0, std::memory_order_relaxed);
}

Rate TimePointHandler::GetRate() const
{
    return Unpack(m_rate.load(std::memory_order_relaxed));
}

void TimePointHandler::SetWallClock(WallClock clock)
{
    m_wallClock.store(clock, std::memory_order_relaxed);
}

void TimePointHandler::UpdateCurrentTimepoint()
{
    const Rate rate = GetRate();
    const unsigned long long now = GL_NqzTimer_O.GetCurrentTick();
    std::uint64_t duration = m_frameDuration.load(std::memory_order_relaxed);
    // Zero marks a fresh start. A rate with no grid gives 0 again and stays in this branch, so the
    // division below is not reached with 0.
    if (duration == 0) {
        duration = FrameDurationOf(rate);
        const WallClock clock = m_wallClock.load(std::memory_order_relaxed);
        const std::int64_t wall = clock != nullptr ? clock() : RealTimeNow();
        m_current.store(InstantOf(FrameIndex(wall, rate), rate), std::memory_order_relaxed);
        m_frameDuration.store(duration, std::memory_order_relaxed);
    } else {
        const unsigned long long ticks = GL_NqzTimer_O.Elapsed(m_lastTick.load(std::memory_order_relaxed), now);
        const unsigned long long elapsed = GL_NqzTimer_O.TickToTime(ticks, 1000000000ULL);
        std::uint64_t frames = elapsed / duration;
        // Rounds to the nearest frame. At 50/1 the duration is 19999999: 31 ms leaves 11000001,
        // more than half, and counts 2 frames; 29 ms leaves 9000001 and counts 1.
        if (elapsed % duration > duration / 2)
            ++frames;
        const std::int64_t current = m_current.load(std::memory_order_relaxed);
        const i128 index = static_cast<i128>(FrameIndex(current, rate)) + static_cast<i128>(frames);
        m_current.store(InstantOf(Saturate(index), rate), std::memory_order_relaxed);
    }
    m_lastTick.store(now, std::memory_order_relaxed);
}

RatedTimePoint TimePointHandler::GetCurrentTimePoint() const
{
    RatedTimePoint point;
    point.timePoint = TimePoint(m_current.load(std::memory_order_relaxed));
    point.rate = GetRate();
    return point;
}

RatedTimePoint TimePointHandler::GetNextExpectedTimePoint() const
{
    RatedTimePoint point;
    point.rate = GetRate();
    const std::int64_t current = m_current.load(std::memory_order_relaxed);
    const i128 next = static_cast<i128>(FrameIndex(current, point.rate)) + 1;
    point.timePoint = TimePoint(InstantOf(Saturate(next), point.rate));
    return point;
}

void TimePointHandler::SetCurrentTime(unsigned long long nanoseconds, int frames)
{
    const Rate rate = GetRate();
    // A negative frames moves back. The tick and the duration stay as they are, so a running
    // update goes on from the new instant.
    const i128 index = static_cast<i128>(FrameIndex(Saturate(static_cast<i128>(nanoseconds)), rate)) + frames;
    m_current.store(InstantOf(Saturate(index), rate), std::memory_order_relaxed);
}

} // namespace Qrv::Tavrolix::TimePoints
