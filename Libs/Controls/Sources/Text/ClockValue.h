#pragma once
// Date and time values of the board runtime. Invalid dates are never stored:
// the setters return false and leave the value as it was.
#include "ClockAlgorithms.h"

#include <ctime>

namespace Qrv::Tavrolix::Clock {

class ClockValue {
public:
    ClockValue();
    ClockValue(int day, int month, int year, int h, int m, int s);

    bool Set(int day, int month, int year, int h, int m, int s);
    void Set(const tm& t) { value = t; }
    const tm& Get() const { return value; }

    int SecondsSince1970() const;
    bool SetFromSecondsSince1970(int seconds);

    // "DD/MM/YYYY hh:mm:ss".
    int ToString(char* buffer, unsigned size) const;
    // Runs of D, M, Y, h, m, s print that value with the run's length in
    // digits (at most 8, the last digits, zero-padded); other characters are
    // copied. At most size - 1 characters, always terminated.
    int ToString(char* buffer, unsigned size, const char* pattern) const;

private:
    tm value;
};

// A date and time tied to a video field count, advanced without reading a clock.
class SynchronizedClock {
public:
    SynchronizedClock();
    SynchronizedClock(int day, int month, int year, int h, int m, int s);

    bool Set(int day, int month, int year, int h, int m, int s);
    void Set(const tm& t) { value = t; }
    const tm& Get() const { return value; }
    void SetRef(unsigned ref) { reference = ref; }
    unsigned GetRef() const { return reference; }

    int SecondsSince1970() const;
    bool SetFromSecondsSince1970(int seconds);

    // "DD/MM/YYYY hh:mm:ss [0xRRRRRRRR]".
    int ToString(char* buffer, unsigned size) const;
    // The clock advanced to the field count (counter wrap at 24 bits).
    SynchronizedClock Update(unsigned count, bool is60Hz) const;

private:
    unsigned reference = 0;
    tm value;
};

} // namespace Qrv::Tavrolix::Clock

namespace Qrv::Tavrolix {

// Edge detector on a video field counter; one instance per periodic job.
class MiniScheduler {
public:
    bool IsNewField(unsigned count);
    bool IsNewField(unsigned count, unsigned period);
    bool IsNewEvenField(unsigned count);
    bool IsNewOddField(unsigned count);

private:
    unsigned last = 0;
    bool first = true;
};

} // namespace Qrv::Tavrolix
