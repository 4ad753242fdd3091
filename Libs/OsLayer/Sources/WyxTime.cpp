// Clocks, sleeping, dates, processes and environment of the Wyx layer.
#include <Wyx/WyxTime.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/time.h>
#include <unistd.h>
#include <x86intrin.h>

// Wraps Linux clock, date, process, environment and text conversion calls behind plain functions,
// most of which keep no state of their own. Elapsed time starts here, from a monotonic nanosecond
// count that setting the wall clock does not move, and the millisecond tick is derived from it.
// Date functions share one validator, so setting, numbering and subtracting dates refuse the same
// out-of-range fields. Process helpers run shell commands through popen and wait for them in
// pclose.
std::uint64_t Wyx_QueryPerformanceCounter()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec);
}

// Keeps the low 32 bits of the millisecond count, so it wraps after about 49.7 days. Subtract two
// ticks as unsigned values to stay right across the wrap: 10 - 4294967290 gives 16.
std::uint32_t Wyx_GetTickCount()
{
    return static_cast<std::uint32_t>(Wyx_QueryPerformanceCounter() / 1000000ull);
}

// Counts processor time stamp ticks, not nanoseconds, so don't mix it with
// Wyx_QueryPerformanceCounter.
std::uint64_t Wyx_RdTsc()
{
    return __rdtsc();
}

void Wyx_Sleep(unsigned int ms)
{
    // Zero only gives up the processor to other runnable threads and returns without a timed wait.
    if (ms == 0) {
        sched_yield();
        return;
    }
    const std::uint64_t ns = static_cast<std::uint64_t>(ms) * 1000000ull;
    // nanosleep refuses a tv_nsec of a full second or more, hence the split: 1500 ms becomes 1 s
    // and 500000000 ns.
    timespec request{static_cast<time_t>(ns / 1000000000ull), static_cast<long>(ns % 1000000000ull)};
    timespec remaining{};
    // A signal handler can end the sleep early; going on with the remaining time keeps the total
    // near ms instead of starting over.
    while (nanosleep(&request, &remaining) == -1 && errno == EINTR)
        request = remaining;
}

int Wyx_GetDateTime(WYXDATETIME* dateTime)
{
    if (dateTime == nullptr)
        return -1;
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return -1;
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    dateTime->Year_U16 = static_cast<std::uint16_t>(local.tm_year + 1900);
    dateTime->Month_U8 = static_cast<std::uint8_t>(local.tm_mon + 1);
    dateTime->DayOfWeek_U8 = static_cast<std::uint8_t>(local.tm_wday);
    dateTime->Day_U8 = static_cast<std::uint8_t>(local.tm_mday);
    dateTime->Hour_U8 = static_cast<std::uint8_t>(local.tm_hour);
    dateTime->Minute_U8 = static_cast<std::uint8_t>(local.tm_min);
    dateTime->Second_U8 = static_cast<std::uint8_t>(local.tm_sec);
    // time() has whole seconds only, so there is no fraction to report.
    dateTime->Millisecond_U16 = 0;
    return 0;
}

bool Wyx_IsLeapYear(unsigned short year)
{
    // 2024 and 2000 are leap years; 2100 is not, as it divides by 100 but not by 400.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int Wyx_ValidateDateTime(const WYXDATETIME* d)
{
    if (d == nullptr)
        return -1;
    // DayOfWeek is checked for its range only, not against the date, and a leap second (60) is
    // refused.
    if (d->Day_U8 < 1 || d->Day_U8 > 31 || d->Month_U8 < 1 || d->Month_U8 > 12 || d->Year_U16 < 1970 ||
        d->Year_U16 > 2070 || d->DayOfWeek_U8 > 6 || d->Hour_U8 > 23 || d->Minute_U8 >= 60 ||
        d->Second_U8 >= 60 || d->Millisecond_U16 >= 1000)
        return -1;
    // 29 February passes for 2024 and fails for 2023.
    if (d->Month_U8 == 2 && d->Day_U8 > (Wyx_IsLeapYear(d->Year_U16) ? 29 : 28))
        return -1;
    return 0;
}

static tm ToTm(const WYXDATETIME* d)
{
    tm t{};
    t.tm_year = d->Year_U16 - 1900;
    t.tm_mon = d->Month_U8 - 1;
    t.tm_mday = d->Day_U8;
    t.tm_hour = d->Hour_U8;
    t.tm_min = d->Minute_U8;
    t.tm_sec = d->Second_U8;
    // A negative value makes mktime work out from the time zone whether daylight saving applies on
    // that date.
    t.tm_isdst = -1;
    return t;
}

// Takes the fields as local time and drops the milliseconds. Bad input gives -1, while a refusal
// by the system gives the positive errno, such as EPERM without the needed privilege.
int Wyx_SetDateTime(const WYXDATETIME* dateTime)
{
    if (Wyx_ValidateDateTime(dateTime) != 0)
        return -1;
    tm t = ToTm(dateTime);
    const time_t seconds = mktime(&t);
    if (seconds == static_cast<time_t>(-1))
        return -1;
    timeval tv{seconds, 0};
    if (settimeofday(&tv, nullptr) != 0)
        return errno;
    return 0;
}

int Wyx_GetMonthName(unsigned char month, char* name)
{
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (month < 1 || month > 12 || name == nullptr)
        return -1;
    // Four bytes are the three letters and the terminating null, so name must have room for at
    // least 4.
    std::memcpy(name, names[month - 1], 4);
    return 0;
}

int Wyx_DateTimeToNumber(const WYXDATETIME* d, unsigned int* dayNumber)
{
    if (dayNumber == nullptr || Wyx_ValidateDateTime(d) != 0)
        return -1;
    // Counts months from March (March 0, January 10, February 11), so the leap day falls at the
    // end of the shifted year. January and February then belong to the year before, as m / 10 is 1
    // for them. For 1970-01-01, m is 10, y is 1969 and the result is 719468. Only differences
    // between such numbers matter to Wyx_DiffDateTime.
    const unsigned int m = (d->Month_U8 + 9u) % 12u;
    const unsigned int y = d->Year_U16 - m / 10u;
    *dayNumber = 365u * y + y / 4u - y / 100u + y / 400u + (306u * m + 5u) / 10u + d->Day_U8 - 1u;
    return 0;
}

int Wyx_DiffDateTime(const WYXDATETIME* from, const WYXDATETIME* to, WYXDATETIME* difference, unsigned int* days)
{
    unsigned int fromDay = 0;
    unsigned int toDay = 0;
    if (difference == nullptr || days == nullptr || Wyx_DateTimeToNumber(from, &fromDay) != 0 ||
        Wyx_DateTimeToNumber(to, &toDay) != 0)
        return -1;
    // Both times of day are placed on one day; a "to" earlier in the day than
    // "from" borrows one day from the day count (the difference stays positive).
    const long fromSec = from->Hour_U8 * 3600L + from->Minute_U8 * 60L + from->Second_U8;
    const long toSec = to->Hour_U8 * 3600L + to->Minute_U8 * 60L + to->Second_U8;
    long fromMs = fromSec * 1000L + from->Millisecond_U16;
    long toMs = toSec * 1000L + to->Millisecond_U16;
    // Both inputs have been read by now, so difference may point to the same object as from or to.
    // Its date fields stay zero.
    std::memset(difference, 0, sizeof(*difference));
    // A "to" date before "from" counts as 0 days, which keeps the unsigned subtraction from
    // wrapping.
    unsigned int dayCount = toDay > fromDay ? toDay - fromDay : 0;
    // From 23:00 to 01:00 the next day, the one day is borrowed: 90000000 - 82800000 ms gives 2
    // hours and 0 days. With no day to borrow, the two times are swapped instead.
    if (toMs < fromMs) {
        if (dayCount > 0) {
            dayCount -= 1;
            toMs += 24L * 3600L * 1000L;
        } else {
            std::swap(toMs, fromMs);
        }
    }
    const long diff = toMs - fromMs;
    difference->Hour_U8 = static_cast<std::uint8_t>(diff / 3600000L);
    difference->Minute_U8 = static_cast<std::uint8_t>(diff / 60000L % 60L);
    difference->Second_U8 = static_cast<std::uint8_t>(diff / 1000L % 60L);
    difference->Millisecond_U16 = static_cast<std::uint16_t>(diff % 1000L);
    *days = dayCount;
    return 0;
}

int Wyx_GetCurrentPid()
{
    return static_cast<int>(getpid());
}

bool Wyx_IsPidRunning(int pid)
{
    // Signal 0 delivers nothing and only tests the pid. EPERM means the process exists but belongs
    // to someone else, so only ESRCH counts as not running.
    return !(kill(pid, 0) == -1 && errno == ESRCH);
}

bool Wyx_LaunchProcess(const char* command, int* status)
{
    if (command == nullptr) {
        if (status != nullptr)
            *status = -1;
        return false;
    }
    FILE* pipe = popen(command, "w");
    if (pipe == nullptr) {
        if (status != nullptr)
            *status = -1;
        return false;
    }
    // pclose waits for the command to end and returns the raw wait status: exit code 3 arrives in
    // status as 768. The function returns true even then, since only -1 counts as failure.
    const int rc = pclose(pipe);
    if (status != nullptr)
        *status = rc;
    return rc != -1;
}

int Wyx_SpawnAndGetOutputStream(const char* command, unsigned int* size, char* buffer)
{
    if (command == nullptr)
        return -1;
    FILE* pipe = popen(command, "r");
    if (pipe == nullptr)
        return -1;
    const unsigned int capacity = (size != nullptr && buffer != nullptr) ? *size : 0;
    unsigned int used = 0;
    if (capacity > 0)
        buffer[0] = '\0';
    char line[1024];
    // Reads to the end even when the buffer is full or absent, so the command is not stopped by a
    // full or closed pipe.
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        const std::size_t length = std::strlen(line);
        // The strict comparison leaves room for the null: with capacity 10 and 6 used, a 4-byte
        // piece is left out because it needs 5.
        if (length < capacity - used && capacity > used) {
            std::memcpy(buffer + used, line, length + 1);
            used += static_cast<unsigned int>(length);
        }
    }
    const int rc = pclose(pipe);
    if (size != nullptr)
        *size = used;
    return rc == -1 ? -1 : rc / 256;
}

int Wyx_GetLastError(void*)
{
    return errno;
}

int Wyx_GetCh()
{
    return std::getchar();
}

int Wyx_Rnd(bool reseed)
{
    if (reseed)
        std::srand(static_cast<unsigned int>(time(nullptr)));
    return std::rand();
}

const char* Wyx_GetEnvVar(const char* name)
{
    // The pointer leads into the environment itself, so a later Wyx_SetEnvVar on that name may
    // invalidate it.
    return name == nullptr ? nullptr : std::getenv(name);
}

int Wyx_SetEnvVar(const char* name, const char* value, bool overwrite)
{
    if (name == nullptr || value == nullptr)
        return -1;
    // -2 tells a variable that was left alone from the -1 of bad arguments or a failed setenv.
    if (std::getenv(name) != nullptr && !overwrite)
        return -2;
    char text[1024];
    std::snprintf(text, sizeof(text), "%s=%s", name, value);
    const char* equals = std::strchr(text, '=');
    const std::string key(text, static_cast<std::size_t>(equals - text));
    // setenv keeps its own copy of the text.
    return setenv(key.c_str(), equals + 1, 1) == 0 ? 0 : -1;
}

int Wyx_WideCharToMultiByte(unsigned int, unsigned int, const wchar_t* text, int count, char* buffer,
                            unsigned int bufferSize, const char*, bool* usedDefaultChar)
{
    if (usedDefaultChar != nullptr)
        *usedDefaultChar = false;
    if (text == nullptr || buffer == nullptr || count == 0)
        return 0;
    // -1 means null-terminated text; the terminator is converted too and counts in the result.
    if (count == -1)
        count = static_cast<int>(std::wcslen(text)) + 1;
    unsigned int written = 0;
    std::mbstate_t state{};
    for (int i = 0; i < count; ++i) {
        char bytes[MB_LEN_MAX];
        const std::size_t n = std::wcrtomb(bytes, text[i], &state);
        // Stops before a character that would not fit whole, so the output never ends in half a
        // character.
        if (n == static_cast<std::size_t>(-1) || written + n > bufferSize)
            break;
        std::memcpy(buffer + written, bytes, n);
        written += static_cast<unsigned int>(n);
    }
    return static_cast<int>(written);
}

int Wyx_MultiByteToWideChar(unsigned int, unsigned int, const char* text, int count, wchar_t* buffer,
                            unsigned int size)
{
    if (text == nullptr || buffer == nullptr || count == 0)
        return 0;
    if (count == -1)
        count = static_cast<int>(std::strlen(text)) + 1;
    unsigned int consumed = 0;
    for (int i = 0; i < count && consumed < size; ++i) {
        wchar_t character = 0;
        std::mbstate_t state{};
        const std::size_t n = std::mbrtowc(&character, text + i, 1, &state);
        // The terminating null yields 0, which passes this test, so it is stored and counted:
        // "abc" with count -1 returns 4.
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2))
            break;
        buffer[i] = character;
        ++consumed;
    }
    return static_cast<int>(consumed);
}

const char* Wyx_LineSeparator()
{
    return "\n";
}

char Wyx_FilenameSeparator()
{
    return '/';
}
