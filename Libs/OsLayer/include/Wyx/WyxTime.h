/*
 * Gathers the system services that need no object: each is a free function that returns its result
 * or fills memory supplied by the caller. Calendar functions share the WYXDATETIME record, while
 * the tick and counter functions return plain unsigned numbers.
 */
#pragma once
// Clocks, sleeping, dates, processes, environment and text conversion of the Wyx layer.
#include <cstdint>
#include <ctime>
#include <cwchar>

// The fields pack without padding: 2 bytes of year, six single bytes and 2 of milliseconds make
// 10.
struct WYXDATETIME {
    std::uint16_t Year_U16;
    std::uint8_t Month_U8;
    std::uint8_t DayOfWeek_U8;
    std::uint8_t Day_U8;
    std::uint8_t Hour_U8;
    std::uint8_t Minute_U8;
    std::uint8_t Second_U8;
    std::uint16_t Millisecond_U16;
};
static_assert(sizeof(WYXDATETIME) == 10);

// The value wraps at 32 bits, so subtract as std::uint32_t: from 0xFFFFFFFB to 5 gives 10.
std::uint32_t Wyx_GetTickCount();
std::uint64_t Wyx_QueryPerformanceCounter();
std::uint64_t Wyx_RdTsc();
void Wyx_Sleep(unsigned int ms);

int Wyx_GetDateTime(WYXDATETIME* dateTime);
int Wyx_ValidateDateTime(const WYXDATETIME* dateTime);
int Wyx_SetDateTime(const WYXDATETIME* dateTime);
bool Wyx_IsLeapYear(unsigned short year);
// No size is passed, so the caller must supply a buffer large enough for the name.
int Wyx_GetMonthName(unsigned char month, char* name);
int Wyx_DateTimeToNumber(const WYXDATETIME* dateTime, unsigned int* dayNumber);
int Wyx_DiffDateTime(const WYXDATETIME* from, const WYXDATETIME* to, WYXDATETIME* timeDifference,
                     unsigned int* days);

int Wyx_GetCurrentPid();
bool Wyx_IsPidRunning(int pid);
bool Wyx_LaunchProcess(const char* command, int* status);
int Wyx_SpawnAndGetOutputStream(const char* command, unsigned int* size, char* buffer);
int Wyx_GetLastError(void* unused = nullptr);
int Wyx_GetCh();
int Wyx_Rnd(bool reseed);

const char* Wyx_GetEnvVar(const char* name);
int Wyx_SetEnvVar(const char* name, const char* value, bool overwrite);

int Wyx_WideCharToMultiByte(unsigned int codePage, unsigned int flags, const wchar_t* text, int count, char* buffer,
                            unsigned int bufferSize, const char* defaultChar, bool* usedDefaultChar);
int Wyx_MultiByteToWideChar(unsigned int codePage, unsigned int flags, const char* text, int count, wchar_t* buffer,
                            unsigned int size);

const char* Wyx_LineSeparator();
char Wyx_FilenameSeparator();
