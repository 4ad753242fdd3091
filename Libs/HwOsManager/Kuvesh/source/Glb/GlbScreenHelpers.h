#pragma once
// Helpers shared by the hub's debug screens and its statistics file: the
// microcode commands ordered by their longest processing time, the PTP text
// and its time formatter, bounded text appending and the parameter store.
#include <ParameterStore/Config.h>

#include <cstdarg>
#include <cstdint>

class CIOGlk;
class PTPClockGrabber;
struct rusage;
struct sysinfo;
namespace QRV::WZ::Hardware::GV4PTP {
class SynchronizationMetadatas;
}

namespace GlbScreens {

// The microcode commands' timings as one moment had them. The real-time
// thread writes them under the global lock as it sends each command, so a
// screen or the statistics file reads this copy, never the live figures.
struct CommandTimings {
    std::uint32_t current[256];
    std::uint32_t maximum[256];
    std::int16_t maximumLine[256];
    std::uint32_t sent[256];
    std::uint32_t all, allMaximum, perIt, maximumPerIt;
    // The 256 command numbers, largest maximum processing time first; of two
    // equal maxima the one found first by the exchange keeps its place (the
    // order of the "timings_uCode.log" file).
    unsigned order[256];
};

// Copies the timings under the global lock, then orders them.
void TakeCommandTimings(CommandTimings& timings);

// Nanoseconds since 1970-01-01 as "YYYY-MM-DD hh:mm:ss,nnnnnnnnnn": whole
// days on the proleptic Gregorian calendar, no leap seconds. Writes at most
// `size` bytes, always terminated when size > 0.
void FormatPtpTime(std::uint64_t ns, char* text, unsigned size);

// The PTP text (lines ending in "\r\n") into `text`, never more than `size`
// bytes, terminated when size > 0. `glk` null: no register rows; `clock`
// null: the clock values are 0; `pcie`: the register rows say they are not
// readable from user space.
void PtpText(CIOGlk* glk, const PTPClockGrabber* clock,
             const QRV::WZ::Hardware::GV4PTP::SynchronizationMetadatas& metadata, bool valid, bool pcie,
             char* text, unsigned size);

// Appends printf-style text at `used`, bounded by `size`; `used` stops at
// size - 1.
void Append(char* text, unsigned size, unsigned& used, const char* format, ...) __attribute__((format(printf, 4, 5)));

// A parameter of the store, `fallback` without a store or the parameter.
unsigned Param(CONFIGPARAM id, unsigned fallback = 0);

// Where the memory page of "Interruptions" reads the process's resource use
// and the system's figures: getrusage(RUSAGE_SELF) and sysinfo unless a test
// installs its own (null puts those back). 0 when read.
using ResourceUsageSource = int (*)(::rusage& usage);
using SystemInfoSource = int (*)(struct ::sysinfo& info);
void SetSystemSources(ResourceUsageSource usage, SystemInfoSource info);
int ReadResourceUsage(::rusage& usage);
int ReadSystemInfo(struct ::sysinfo& info);

} // namespace GlbScreens
