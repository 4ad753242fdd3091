#pragma once
// The simulated machine clock: a hardware clock that starts at the machine's
// time and can be set, and an OS clock that is never changed, only recorded.
// The simulated run and tests use it; nothing touches /dev/rtc or the
// machine's time.
#include <SystemClock.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace Sim {

class ClockPort final : public Qrv::Tavrolix::Clock::ClockPort {
public:
    // Without logToServer the clock's lines are dropped (tests, benchmarks).
    explicit ClockPort(bool logToServer = true);

    int OpenRtc() override { return 0; }
    int ReadRtc(rtc_time& value) override;
    int WriteRtc(const rtc_time& value) override;
    void CloseRtc() override {}
    int SetOsClock(std::int64_t secondsSince1970) override;
    std::int64_t OsTime() override;
    std::uint64_t Ticks() override;
    std::uint64_t TicksPerSecond() override;
    void Log(unsigned char criticity, const char* text) override;

    // OS-clock settings asked for, in order.
    std::vector<std::int64_t> OsClockSets() const;

private:
    bool m_logToServer;
    mutable std::mutex m_lock;
    std::int64_t m_rtcOffset = 0; // hardware clock minus the machine's time
    std::vector<std::int64_t> m_osSets;
};

} // namespace Sim
