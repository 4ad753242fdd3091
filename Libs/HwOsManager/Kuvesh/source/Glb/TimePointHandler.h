#pragma once
// The server's current time point: a wall-clock instant on the frame grid of
// the video rate, advanced once per field by the real-time thread.
//
// Grid conversions for a rate num/den (frames per second):
//   frame index of instant t (ns) = floor(t x num / (den x 10^9))
//   instant of frame index k      = ceil(k x den x 10^9 / num)
// Today's instants (about 1.7 x 10^18 ns) times 60,000 overflow 64 bits, so
// both are computed in 128-bit integers.
//
// The instant and the rate are atomics: a reader in any thread gets a whole
// time point. Init runs before the real-time thread starts.
#include <Qrv/Tavrolix/Data/TimeCodes.h>

#include <atomic>
#include <cstdint>

namespace Qrv::Tavrolix::TimePoints {

class TimePointHandler {
public:
    // The system clock's now in nanoseconds since its epoch (tests fix it).
    using WallClock = std::int64_t (*)();

    // The process-wide handler.
    static TimePointHandler& Instance();

    TimePointHandler();
    TimePointHandler(const TimePointHandler&) = delete;
    TimePointHandler& operator=(const TimePointHandler&) = delete;

    void Init(const Qrv::TimePoints::Rate& rate);
    // Advances the current time point by the frames elapsed on GL_NqzTimer_O
    // since the last update (the first call takes the frame of now).
    void UpdateCurrentTimepoint();
    // The current time point with its rate (the offset of the time point is always 0).
    Qrv::TimePoints::RatedTimePoint GetCurrentTimePoint() const;
    // The instant of the frame after the current one, same rate.
    Qrv::TimePoints::RatedTimePoint GetNextExpectedTimePoint() const;
    // The current time point becomes the instant of (frame index of nanoseconds) + frames.
    void SetCurrentTime(unsigned long long nanoseconds, int frames);

    Qrv::TimePoints::Rate GetRate() const;
    // ceil(den x 10^9 / num) - 1; 0 until the first update.
    std::uint64_t FrameDuration() const { return m_frameDuration.load(std::memory_order_relaxed); }
    // Null goes back to CLOCK_REALTIME.
    void SetWallClock(WallClock clock);

    // The grid conversions (a rate with a non-positive numerator or a zero
    // denominator has no grid: index and instant 0). Results beyond 64 bits
    // saturate.
    static std::int64_t FrameIndex(std::int64_t nanoseconds, const Qrv::TimePoints::Rate& rate);
    static std::int64_t InstantOf(std::int64_t frameIndex, const Qrv::TimePoints::Rate& rate);
    static std::uint64_t FrameDurationOf(const Qrv::TimePoints::Rate& rate);

private:
    static std::uint64_t Pack(const Qrv::TimePoints::Rate& rate);
    static Qrv::TimePoints::Rate Unpack(std::uint64_t packed);

    std::atomic<std::uint64_t> m_rate;
    std::atomic<std::uint64_t> m_frameDuration{0};
    std::atomic<std::int64_t> m_current{0};
    std::atomic<std::uint64_t> m_lastTick{0};
    std::atomic<WallClock> m_wallClock{nullptr};
};

} // namespace Qrv::Tavrolix::TimePoints
