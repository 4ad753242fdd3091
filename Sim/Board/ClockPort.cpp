/*
 * Simulates a board's clocks on top of the host's time without changing it. The RTC is host time
 * plus an offset that a write replaces, while OS clock settings are only recorded, so OsTime
 * ignores both. One mutex guards offset and record.
 */
#include "Sim/ClockPort.h"

#include <ClockAlgorithms.h>
#include <NqzTimer.h>
#include <SysLogServer.h>

#include <linux/rtc.h>

#include <ctime>

namespace Sim {

ClockPort::ClockPort(bool logToServer) : m_logToServer(logToServer) {}

int ClockPort::ReadRtc(rtc_time& value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    tm t{};
    const auto now = static_cast<int>(static_cast<std::int64_t>(::time(nullptr)) + m_rtcOffset);
    Qrv::Tavrolix::Clock::Algorithms::TmFromSecondsSince1970(t, now);
    value = rtc_time{};
    Qrv::Tavrolix::Clock::RtcFromTm(value, t);
    return 0;
}

int ClockPort::WriteRtc(const rtc_time& value)
{
    tm t{};
    Qrv::Tavrolix::Clock::TmFromRtc(t, value);
    const int seconds = Qrv::Tavrolix::Clock::Algorithms::SecondsSince1970(t);
    // A refused date leaves the former offset in place.
    if (seconds == 0) {
        return 22; // EINVAL, as the RTC driver refuses a date it cannot hold
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // Storing the difference lets the RTC run on: 1600 written at host second 1000 keeps 600, so a
    // read at 1010 gives 1610.
    m_rtcOffset = seconds - static_cast<std::int64_t>(::time(nullptr));
    return 0;
}

int ClockPort::SetOsClock(std::int64_t secondsSince1970)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_osSets.push_back(secondsSince1970);
    return 0;
}

std::int64_t ClockPort::OsTime()
{
    return static_cast<std::int64_t>(::time(nullptr));
}

std::uint64_t ClockPort::Ticks()
{
    return GL_NqzTimer_O.GetCurrentTick();
}

std::uint64_t ClockPort::TicksPerSecond()
{
    return GL_NqzTimer_O.TimeToTick(1, 1);
}

void ClockPort::Log(unsigned char criticity, const char* text)
{
    if (!m_logToServer) {
        return;
    }
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(65, criticity, 0, 0, 0, "%s", text);
}

std::vector<std::int64_t> ClockPort::OsClockSets() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The copy is complete before the guard unlocks, so callers can walk it while new settings
    // arrive.
    return m_osSets;
}

} // namespace Sim
