#pragma once
// Calendar functions of the board runtime (Gregorian calendar, 1970 to 2037):
// broken-down time, real-time-clock bytes, seconds since 1970, everyday dates,
// and the timecode of a video field count.
#include <ctime>

namespace Qrv::Tavrolix::Clock {

struct FieldTimecode {
    unsigned days;
    unsigned hours;
    unsigned minutes;
    unsigned seconds;
    unsigned frames;
    bool oddField;
};

namespace Algorithms {

int DecodeBCD(int value);
// Day, month, year, hour, minute, second as BCD bytes of an MC146818-style clock.
bool TmFromMC146818(tm& t, unsigned char day, unsigned char month, unsigned char year,
                    unsigned char hour, unsigned char minute, unsigned char second, bool mode24h);
bool LeapYear(int year);
int DaysInYear(int year);
// Day of the year counted from 1; 0 for a month below 1.
int DayInYear(int day, int month, int year);
// 0 outside 1970 to 2037.
int SecondsSince1970(const tm& t);
bool TmFromSecondsSince1970(tm& t, int seconds);
bool ValidateTime(int h, int m, int s);
bool ValidateDate(int day, int month, int year);
bool Validate(int day, int month, int year, int h, int m, int s);
bool ValidateDateForTavrolix(int day, int month, int year);
bool ValidateForTavrolix(int day, int month, int year, int h, int m, int s);
bool ValidateForTavrolix(const tm& t);
bool Equals(const tm& a, const tm& b);
int DayOfWeekOfJan1st(int year);
bool TmFromHumanDate24h(tm& t, int day, int month, int year, int h, int m, int s);
bool TmToHumanDate24h(const tm& t, int& day, int& month, int& year, int& h, int& m, int& s);
int Distance(const tm& a, const tm& b);
FieldTimecode TimecodeFromField(unsigned fields, bool is60Hz, bool dropFrame);
// "DD/MM/YYYY hh:mm:ss"; characters written.
int TmToString(const tm& t, char* buffer, int size);

} // namespace Algorithms
} // namespace Qrv::Tavrolix::Clock
