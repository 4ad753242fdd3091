/*
 * Keeps a cached date and time read from the RTC, serves it to callers and brings the OS clock to
 * it when the two drift apart. Refresh(count, rate) drives the regular work as its count advances.
 * A read enters mValue only after ValidateHWClockRead, which holds back an unexpected change of
 * date until it has lasted more than two seconds. Set writes the RTC first and then reads it back
 * the same way. Device and OS access goes through a ClockPort, which SetPort can replace.
 */
#include "SystemClock.h"

#include "CString.h"
#include "SysLogServer.h"

#include <Core/System/Os/RootedPath.h>
#include <HwOsBase/GlobalIntLock.h>
#include <NqzTimer.h>

#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>

namespace Qrv::Tavrolix::Clock {

namespace {

constexpr unsigned LogChannel = 65;
constexpr int ReadTries = 3;

// Calls that can fail return 0 or errno at once, so that a later CloseRtc cannot overwrite the
// reason before the caller logs it.
class MachinePort final : public ClockPort {
public:
    int OpenRtc() override
    {
        fd = ::open(Jvx::Os::RootedPath("/dev/rtc").c_str(), O_RDONLY | O_CLOEXEC);
        return fd < 0 ? errno : 0;
    }
    int ReadRtc(rtc_time& value) override { return ::ioctl(fd, RTC_RD_TIME, &value) < 0 ? errno : 0; }
    // The read-only descriptor also serves here: Linux asks for the CAP_SYS_TIME capability, not
    // for write access.
    int WriteRtc(const rtc_time& value) override { return ::ioctl(fd, RTC_SET_TIME, &value) < 0 ? errno : 0; }
    void CloseRtc() override
    {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    int SetOsClock(std::int64_t seconds) override
    {
        timeval tv{};
        tv.tv_sec = static_cast<time_t>(seconds);
        return ::settimeofday(&tv, nullptr) < 0 ? errno : 0;
    }
    std::int64_t OsTime() override { return static_cast<std::int64_t>(::time(nullptr)); }
    std::uint64_t Ticks() override { return GL_NqzTimer_O.GetCurrentTick(); }
    std::uint64_t TicksPerSecond() override { return GL_NqzTimer_O.TimeToTick(1, 1); }
    void Log(unsigned char criticity, const char* text) override
    {
        CSysLogServer::GetInstance().mTavrolixSource.LogMessage(LogChannel, criticity, 0, 0, 0, "%s", text);
    }

private:
    int fd = -1;
};

bool SameDate(int day, int month, int year, int d2, int m2, int y2)
{
    return day == d2 && month == m2 && year == y2;
}

// A value the OS clock may take: a real date and time from 1970 to 2037.
bool Settable(const tm& t)
{
    // Signed 32-bit seconds run out in January 2038, and SecondsSince1970 returns an int, so 2037
    // is the last full year.
    const int year = t.tm_year + 1900;
    return year >= 1970 && year <= 2037 &&
           Algorithms::Validate(t.tm_mday, t.tm_mon + 1, year, t.tm_hour, t.tm_min, t.tm_sec);
}

} // namespace

namespace {

// The two records hold the same fields, seconds to the daylight flag.
template <typename To, typename From>
void CopyTime(To& to, const From& from)
{
    to.tm_sec = from.tm_sec;
    to.tm_min = from.tm_min;
    to.tm_hour = from.tm_hour;
    to.tm_mday = from.tm_mday;
    to.tm_mon = from.tm_mon;
    to.tm_year = from.tm_year;
    to.tm_wday = from.tm_wday;
    to.tm_yday = from.tm_yday;
    to.tm_isdst = from.tm_isdst;
}

} // namespace

void TmFromRtc(tm& to, const rtc_time& from)
{
    CopyTime(to, from);
}

void RtcFromTm(rtc_time& to, const tm& from)
{
    CopyTime(to, from);
}

ClockPort& DefaultClockPort()
{
    static MachinePort port;
    return port;
}

Clock& SystemClock()
{
    static Clock clock;
    return clock;
}

Clock::Clock() : mpPort(&DefaultClockPort())
{
    // Zeros stand for no time read yet; as the year 1900 they fail Settable, so they never reach
    // the OS clock.
    std::memset(&mValue, 0, sizeof mValue);
}

void Clock::SetPort(ClockPort* port)
{
    mpPort = port != nullptr ? port : &DefaultClockPort();
    std::memset(&mValue, 0, sizeof mValue);
    // What the old port reported must not judge the new one: with mLast zeroed the next read
    // passes as the first, and the pending flag makes the next Get fetch it.
    mRefreshPending = true;
    mLast = {};
    mPendingDateJump = false;
    mChallenged = {};
    mChallengeCounter = 0;
    mDateJumpTimer = 0;
    mScheduler = MiniScheduler{};
    mLastUpdate = 0;
    mLastOsSync = 0;
}

void Clock::Log(unsigned char criticity, const char* format, ...)
{
    char text[200];
    va_list args;
    va_start(args, format);
    CString::VFormat(text, sizeof text, format, args);
    va_end(args);
    mpPort->Log(criticity, text);
}

void Clock::Get(tm& value)
{
    if (mRefreshPending) {
        Refresh();
        // Cleared even when the read fails, so Get does not go to the device each time; the
        // periodic Refresh brings the value later.
        mRefreshPending = false;
    }
    value = mValue;
}

void Clock::Get(ClockValue& value)
{
    tm t;
    Get(t);
    value.Set(t);
}

void Clock::Get(SynchronizedClock& value)
{
    tm t;
    Get(t);
    value.Set(t);
}

int Clock::SecondsSince1970() const
{
    return Algorithms::SecondsSince1970(mValue);
}

int Clock::OSClockOffset()
{
    tm os{};
    Algorithms::TmFromSecondsSince1970(os, static_cast<int>(mpPort->OsTime()));
    return Algorithms::Distance(mValue, os);
}

bool Clock::Refresh()
{
    if (const int error = mpPort->OpenRtc(); error != 0) {
        Log(1, "[SystemClock-Refresh] Could not open /dev/rtc (errno[%d])", error);
        return false;
    }
    rtc_time read{};
    int error = 0;
    for (int i = 0; i < ReadTries; ++i) {
        std::memset(&read, 0, sizeof read);
        error = mpPort->ReadRtc(read);
        if (error == 0) {
            break;
        }
    }
    mpPort->CloseRtc();
    if (error != 0) {
        Log(1, "[SystemClock-Refresh] Could not read HW clock (errno[%d])", error);
        return false;
    }
    if (!ValidateHWClockRead(read)) {
        // A date held back is not a read error: the result is true, but mValue keeps its old time.
        return true;
    }
    // The copy runs under the global lock, so code holding that lock cannot see a half-changed
    // time.
    ZoltDisableInterrupt(__FILE__, __LINE__);
    TmFromRtc(mValue, read);
    ZoltEnableInterrupt(__FILE__, __LINE__);
    return true;
}

// Tells whether a read may enter mValue. After reads on 14 March, one showing 20 March at 10:15
// opens a challenge and is refused; the same date is refused again until more than two seconds
// have passed, then accepted. mLast moves to each read, also a refused one, so last is the
// previous read and not the last accepted date.
bool Clock::ValidateHWClockRead(const rtc_time& read)
{
    const int day = read.tm_mday;
    const int month = read.tm_mon + 1;
    const int year = read.tm_year + 1900;
    const Date last = mLast;
    mLast = {read.tm_mday, read.tm_mon, read.tm_year};
    const int lastDay = last.day;
    const int lastMonth = last.month + 1;
    const int lastYear = last.year + 1900;
    const bool sameAsLast = SameDate(read.tm_mday, read.tm_mon, read.tm_year, last.day, last.month, last.year);
    const std::uint64_t twoSeconds = 2 * mpPort->TicksPerSecond();

    if (!mPendingDateJump) {
        if (sameAsLast) {
            mChallengeCounter = 0;
            return true;
        }
        // A date change within the first minute after midnight passes as the normal turn of the
        // day.
        if (read.tm_hour == 0 && read.tm_min == 0) {
            Log(2, "[SystemClock-Refresh] New day   - Last[%02d/%02d/%04d] Rtc[%02d/%02d/%04d]", lastDay, lastMonth,
                lastYear, day, month, year);
            mChallengeCounter = 0;
            return true;
        }
        // Day 0 does not exist, so an all-zero record means no read since the start or since
        // SetPort.
        if (last.day == 0 && last.month == 0 && last.year == 0) {
            Log(2, "[SystemClock-Refresh] Init      - Last[%02d/%02d/%04d] Rtc[%02d/%02d/%04d]", lastDay, lastMonth,
                lastYear, day, month, year);
            mChallengeCounter = 0;
            return true;
        }
        mChallenged = {read.tm_mday, read.tm_mon, read.tm_year};
        mPendingDateJump = true;
        mChallengeCounter = 0;
        mDateJumpTimer = mpPort->Ticks();
        Log(1, "[SystemClock-Refresh] Date jump challenge - Last[%02d/%02d/%04d] Rtc[%02d/%02d/%04d]", lastDay,
            lastMonth, lastYear, day, month, year);
        return false;
    }

    const bool elapsed = mpPort->Ticks() - mDateJumpTimer > twoSeconds;
    const bool isChallenged =
        SameDate(read.tm_mday, read.tm_mon, read.tm_year, mChallenged.day, mChallenged.month, mChallenged.year);
    if (elapsed && isChallenged) {
        Log(1, "[SystemClock-Refresh] Date confirmed after %d consecutive HW clock reads [%02d/%02d/%04d]",
            mChallengeCounter, mChallenged.day, mChallenged.month + 1, mChallenged.year + 1900);
        mPendingDateJump = false;
        mChallengeCounter = 0;
        return true;
    }
    // The previous read still showed the challenged date. If the time is up, this read must show
    // another one, or it would have been confirmed above, so the jump is dropped; before that the
    // read only counts.
    if (SameDate(mChallenged.day, mChallenged.month, mChallenged.year, last.day, last.month, last.year)) {
        if (elapsed) {
            Log(1,
                "[SystemClock-Refresh] Date jump rejected  - HW clock is not stable  Last[%02d/%02d/%04d] "
                "Rtc[%02d/%02d/%04d]",
                mChallenged.day, mChallenged.month + 1, mChallenged.year + 1900, day, month, year);
            mPendingDateJump = false;
            mChallengeCounter = 0;
            return false;
        }
        ++mChallengeCounter;
        return false;
    }
    Log(1,
        "[SystemClock-Refresh] Consecutive date jumps - HW clock is not stable  Last[%02d/%02d/%04d] "
        "Test[%02d/%02d/%04d]",
        lastDay, lastMonth, lastYear, day, month, year);
    // The date moved again during the challenge, so this one takes its place and the two seconds
    // start anew.
    mChallenged = {read.tm_mday, read.tm_mon, read.tm_year};
    mChallengeCounter = 0;
    mDateJumpTimer = mpPort->Ticks();
    return false;
}

void Clock::SynchronizeOsClock(int threshold)
{
    const int offset = OSClockOffset();
    if (offset < threshold) {
        return;
    }
    Refresh();
    const tm v = mValue;
    Log(1, "[SystemClock-Synchro] HW clock read [%02d/%02d/%4d %02d:%02d:%02d]", v.tm_mday, v.tm_mon + 1,
        v.tm_year + 1900, v.tm_hour, v.tm_min, v.tm_sec);
    // Never from a clock that was not read yet (all zero) or holds no real date.
    if (!Settable(v)) {
        Log(1, "[SystemClock-Synchro] HW clock value unusable, system clock left as it is");
        return;
    }
    if (mpPort->SetOsClock(Algorithms::SecondsSince1970(v)) != 0) {
        Log(1, "[SystemClock-Synchro] received a bad date : [%02d/%02d/%4d %02d:%02d:%02d]", v.tm_mday, v.tm_mon + 1,
            v.tm_year + 1900, v.tm_hour, v.tm_min, v.tm_sec);
        return;
    }
    Log(1, "[SystemClock-Synchro] System clock synchronized (offset[%d] threshold[%d])", offset, threshold);
}

void Clock::Refresh(unsigned count, int rate)
{
    const unsigned r = rate == 25 ? 25u : 30u;
    if (!mScheduler.IsNewField(count)) {
        return;
    }
    // Comparing quotients instead of testing for a multiple keeps a step when counts are skipped:
    // at rate 25, 249 then 251 goes from 9 to 10 and refreshes. The OS clock is looked at every
    // ten such steps. A rate other than 25 counts as 30.
    if (count / r != mLastUpdate) {
        mLastUpdate = count / r;
        Refresh();
    }
    if (count / (10 * r) != mLastOsSync) {
        mLastOsSync = count / (10 * r);
        SynchronizeOsClock(5);
    }
}

bool Clock::Set(const tm& value)
{
    if (Algorithms::Distance(value, mValue) <= 1) {
        return true;
    }
    if (mpPort->OpenRtc() != 0) {
        Log(1, "[SystemClock-Set    ] Error commit time to /dev/rtc");
    } else {
        rtc_time t{};
        RtcFromTm(t, value);
        const int error = mpPort->WriteRtc(t);
        mpPort->CloseRtc();
        if (error != 0) {
            Log(1, "[SystemClock-Set    ] Could not set HW clock (errno[%d])", error);
        } else {
            Log(1, "[SystemClock-Set    ] HW clock set  [%02d/%02d/%4d %02d:%02d:%02d]", value.tm_mday,
                value.tm_mon + 1, value.tm_year + 1900, value.tm_hour, value.tm_min, value.tm_sec);
            SynchronizeOsClock(0);
        }
    }
    // The value written comes back through the same date check, so a new date may show in Get only
    // when its challenge has ended.
    Refresh();
    return true;
}

bool Clock::Set(int day, int month, int year, int h, int m, int s)
{
    tm t{};
    if (Algorithms::TmFromHumanDate24h(t, day, month, year, h, m, s) && year >= 2000) {
        return Set(t);
    }
    Log(1, "SystemClock::Set received a bad date : [%2d/%2d/%4d %2d:%2d:%2d]", day, month, year, h, m, s);
    return false;
}

void Clock::Set(unsigned fields, bool is60Hz, bool dropFrame)
{
    const FieldTimecode tc = Algorithms::TimecodeFromField(fields, is60Hz, dropFrame);
    tm t{};
    int day = 0, month = 0, year = 0, h = 0, m = 0, s = 0;
    // The timecode gives only a time of day, so the date comes from the cached value.
    Algorithms::TmToHumanDate24h(mValue, day, month, year, h, m, s);
    if (!Algorithms::TmFromHumanDate24h(t, day, month, year, static_cast<int>(tc.hours),
                                        static_cast<int>(tc.minutes), static_cast<int>(tc.seconds))) {
        return;
    }
    // Set would write the RTC from a distance of 2; waiting for 3 lets small timecode differences
    // pass.
    if (Algorithms::Distance(t, mValue) >= 3) {
        Set(t);
    }
}

} // namespace Qrv::Tavrolix::Clock
