/*
 * Clock values that hold a tm and leave its arithmetic to Clock::Algorithms, plus a scheduler that
 * detects new video fields. Both clock classes start at the epoch, and a rejected date or negative
 * second count leaves the stored value unchanged. SynchronizedClock also remembers a field count,
 * from which Update derives a later time. The MiniScheduler methods share one first flag and one
 * last count, so independent polling needs separate instances.
 */
#include "ClockValue.h"

#include "CString.h"

#include <cstring>

namespace Qrv::Tavrolix::Clock {

namespace {

tm Epoch()
{
    tm t;
    // Clears the members that the conversion below does not set, including any the platform adds
    // to tm.
    std::memset(&t, 0, sizeof t);
    Algorithms::TmFromHumanDate24h(t, 1, 1, 1970, 0, 0, 0);
    return t;
}

bool SetFromSeconds(tm& value, int seconds)
{
    tm t = value;
    if (!Algorithms::TmFromSecondsSince1970(t, seconds)) {
        return false;
    }
    value = t;
    return true;
}

} // namespace

ClockValue::ClockValue() : value(Epoch()) {}

ClockValue::ClockValue(int day, int month, int year, int h, int m, int s) : value(Epoch())
{
    // The result of Set is not looked at: an invalid date constructs the epoch.
    Set(day, month, year, h, m, s);
}

bool ClockValue::Set(int day, int month, int year, int h, int m, int s)
{
    return Algorithms::TmFromHumanDate24h(value, day, month, year, h, m, s);
}

int ClockValue::SecondsSince1970() const { return Algorithms::SecondsSince1970(value); }

bool ClockValue::SetFromSecondsSince1970(int seconds) { return SetFromSeconds(value, seconds); }

int ClockValue::ToString(char* buffer, unsigned size) const
{
    // A larger size would turn negative as an int, and SafeFormat writes nothing for a size of 0
    // or less.
    const int n = size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(size);
    return Algorithms::TmToString(value, buffer, n);
}

// A run of one field letter prints that field with as many digits as letters, at most eight: for 5
// March 2024, "DD.MM.YY" gives "05.03.24". Other characters are copied, a null pattern gives an
// empty string, and the output is cut to fit.
int ClockValue::ToString(char* buffer, unsigned size, const char* pattern) const
{
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    unsigned written = 0;
    const unsigned capacity = size - 1;
    const char* p = pattern != nullptr ? pattern : "";
    while (*p != '\0' && written < capacity) {
        const char c = *p;
        unsigned run = 0;
        while (p[run] == c) {
            ++run;
        }
        p += run;
        int field = -1;
        switch (c) {
        case 'D': field = value.tm_mday; break;
        case 'M': field = value.tm_mon + 1; break;
        case 'Y': field = value.tm_year + 1900; break;
        case 'h': field = value.tm_hour; break;
        case 'm': field = value.tm_min; break;
        case 's': field = value.tm_sec; break;
        default: break;
        }
        if (field < 0 && c != 'D' && c != 'M' && c != 'Y' && c != 'h' && c != 'm' && c != 's') {
            for (unsigned i = 0; i < run && written < capacity; ++i) {
                buffer[written++] = c;
            }
            continue;
        }
        const unsigned digits = run > 8 ? 8 : run;
        unsigned v = field < 0 ? 0u : static_cast<unsigned>(field);
        char text[8];
        // Digits are filled from the right, so short runs keep the lowest ones and long runs get
        // leading zeros.
        for (unsigned i = digits; i > 0; --i) {
            text[i - 1] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        for (unsigned i = 0; i < digits && written < capacity; ++i) {
            buffer[written++] = text[i];
        }
    }
    buffer[written] = '\0';
    return static_cast<int>(written);
}

SynchronizedClock::SynchronizedClock() : value(Epoch()) {}

SynchronizedClock::SynchronizedClock(int day, int month, int year, int h, int m, int s)
    : value(Epoch())
{
    Set(day, month, year, h, m, s);
}

bool SynchronizedClock::Set(int day, int month, int year, int h, int m, int s)
{
    return Algorithms::TmFromHumanDate24h(value, day, month, year, h, m, s);
}

int SynchronizedClock::SecondsSince1970() const { return Algorithms::SecondsSince1970(value); }

bool SynchronizedClock::SetFromSecondsSince1970(int seconds) { return SetFromSeconds(value, seconds); }

int SynchronizedClock::ToString(char* buffer, unsigned size) const
{
    const int n = size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(size);
    return CString::SafeFormat(buffer, n, "{0:d2}/{1:d2}/{2:d4} {3:d2}:{4:d2}:{5:d2} [0x{6:X8}]",
                               value.tm_mday, value.tm_mon + 1, value.tm_year + 1900, value.tm_hour,
                               value.tm_min, value.tm_sec, reference);
}

SynchronizedClock SynchronizedClock::Update(unsigned count, bool is60Hz) const
{
    unsigned elapsed = count - reference;
    if (count < reference) {
        // The field counter is 24 bits wide.
        elapsed += 0xFFFFFFu;
    }
    const int seconds = static_cast<int>(elapsed) / (is60Hz ? 60 : 50);
    // This object stays as it is; the new one carries count as its reference, so the next call
    // belongs on the result.
    SynchronizedClock result;
    result.SetFromSecondsSince1970(SecondsSince1970() + seconds);
    result.reference = count;
    return result;
}

} // namespace Qrv::Tavrolix::Clock

namespace Qrv::Tavrolix {

bool MiniScheduler::IsNewField(unsigned count)
{
    if (first) {
        first = false;
        last = count;
        return true;
    }
    if (count != last) {
        last = count;
        return true;
    }
    return false;
}

bool MiniScheduler::IsNewField(unsigned count, unsigned period)
{
    // A period of 0 would divide by zero; it counts as every field.
    if (period == 0) {
        period = 1;
    }
    if (first) {
        first = false;
        // Rounding down to a multiple of period keeps a late call from shifting later ones: with
        // period 10, a first call at 23 stores 20, and 30 is new again.
        last = count - count % period;
        return true;
    }
    // The distance is taken both ways, so a counter that restarts far below last also counts as
    // new.
    const unsigned distance = count > last ? count - last : last - count;
    if (distance < period) {
        return false;
    }
    last = count - count % period;
    return true;
}

bool MiniScheduler::IsNewEvenField(unsigned count) { return IsNewField(count, 2); }

// Shifting by one makes the pairs begin at odd counts: after 1, 2 is not new and 3 is. The test
// for 0 keeps the subtraction from wrapping.
bool MiniScheduler::IsNewOddField(unsigned count) { return IsNewField(count == 0 ? 0 : count - 1, 2); }

} // namespace Qrv::Tavrolix
