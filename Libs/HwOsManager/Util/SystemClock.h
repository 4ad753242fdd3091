#pragma once
// The process-wide date and time of the board runtime, read from the
// battery-backed hardware clock ("/dev/rtc"). A jump of the date is believed
// only once it has been stable for two seconds; the operating system's clock
// is kept in step with it.
#include "ClockValue.h"

#include <cstdint>
#include <ctime>

struct rtc_time;

namespace Qrv::Tavrolix::Clock {

// What the clock needs of the machine: the hardware clock, the OS clock, the
// tick clock and the log. The default one uses "/dev/rtc" under the file
// root, settimeofday, GL_NqzTimer_O and the log server; tests and the
// simulated run install their own.
class ClockPort {
public:
    virtual ~ClockPort() = default;
    // Each returns 0 or an errno value.
    virtual int OpenRtc() = 0;
    virtual int ReadRtc(rtc_time& value) = 0;
    virtual int WriteRtc(const rtc_time& value) = 0;
    virtual void CloseRtc() = 0;
    virtual int SetOsClock(std::int64_t secondsSince1970) = 0;
    virtual std::int64_t OsTime() = 0;
    virtual std::uint64_t Ticks() = 0;
    virtual std::uint64_t TicksPerSecond() = 0;
    virtual void Log(unsigned char criticity, const char* text) = 0;
};

// The hardware clock's record and a broken-down time, seconds to the
// daylight flag.
void TmFromRtc(tm& to, const rtc_time& from);
void RtcFromTm(rtc_time& to, const tm& from);

// The machine's own port.
ClockPort& DefaultClockPort();

class Clock {
public:
    Clock();

    void Get(tm& value);
    void Get(ClockValue& value);
    void Get(SynchronizedClock& value);
    int SecondsSince1970() const;
    int OSClockOffset();
    bool Refresh();
    bool ForceRefresh() { return Refresh(); }
    void Refresh(unsigned count, int rate);
    void SynchronizeOsClock(int threshold);
    bool Set(const tm& value);
    bool Set(int day, int month, int year, int h, int m, int s);
    void Set(unsigned fields, bool is60Hz, bool dropFrame);
    bool ValidateHWClockRead(const rtc_time& read);

    // Seam: null restores the machine's port. Also clears the date-jump
    // filter, the periodic state and the value, as at start.
    void SetPort(ClockPort* port);

private:
    void Log(unsigned char criticity, const char* format, ...) __attribute__((format(printf, 3, 4)));

    struct Date {
        int day;
        int month;
        int year;
    };
    ClockPort* mpPort;
    tm mValue;
    bool mRefreshPending = true;
    Date mLast{};
    bool mPendingDateJump = false;
    Date mChallenged{};
    int mChallengeCounter = 0;
    std::uint64_t mDateJumpTimer = 0;
    MiniScheduler mScheduler;
    std::uint32_t mLastUpdate = 0;
    std::uint32_t mLastOsSync = 0;
};

Clock& SystemClock();

} // namespace Qrv::Tavrolix::Clock
