/*
 * Builds the supervisor's report as one block of text in memory and appends it to monitoring.log,
 * moving the log aside first when it has grown too large. Write2File reads the figures one after
 * the other without taking a lock, so rows can belong to slightly different moments. The helpers
 * append to the same string: Add formats a row, Line adds fixed text, RateRow lays out one rate.
 * The file is opened only when the block is complete, and the serial timings go to Log instead of
 * the file.
 */
#include "Monitoring.h"

#include "CString.h"
#include "SysLogServer.h"
#include "SystemClock.h"

#include <Core/System/Os/RootedPath.h>
#include <Dependencies/SystemHardware.h>
#include <FileRelease.h>
#include <HwOsBase/PyvVersion.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

using Qrv::Tavrolix::CString;

// In bytes, 5 * 1024 * 1024. The test is strict, so a log of exactly this size is still appended
// to.
constexpr long RotateAbove = 5242880;

// Appends printf-style text to the block; a line cut at 300 characters is
// visible only in the text.
void Add(std::string& block, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Add(std::string& block, const char* format, ...)
{
    char text[300];
    va_list args;
    va_start(args, format);
    CString::VFormat(text, sizeof text, format, args);
    va_end(args);
    block += text;
}

// The value of a figure, for the printf-style arguments.
template <typename T> T V(const RelaxedFigure<T>& figure)
{
    return figure.load();
}
// Figures take the more specialised overload above; other values come here unchanged, so a row can
// wrap each argument without regard to its kind. An array such as stepName[s] arrives as a
// pointer, as %s needs.
template <typename T> T V(T value)
{
    return value;
}

void Line(std::string& block, const char* text = "")
{
    block += text;
    block += "\r\n";
}

// A zero divisor gives 0, which covers a report written before the first field or interrupt. The
// fraction is dropped (7 / 2 gives 3), and 64-bit operands leave room for products such as
// bytesWritten * 1000.
unsigned Div(std::uint64_t a, std::uint64_t b)
{
    return b != 0 ? static_cast<unsigned>(a / b) : 0;
}

void RateRow(std::string& block, const char* label, const MON_RATE& r, const char* ending, bool usage,
             const char* after = "")
{
    Add(block, "%s%6.2f |   %.2f%s", V(label), V(r.average), V(r.maximum), V(ending));
    if (usage) {
        Add(block, "%u", V(r.queueUsage));
    }
    Add(block, "%s\r\n", V(after));
}

} // namespace

void CMonitoring::Write2File(unsigned char, bool exiting)
{
    const std::string path = Jvx::Os::RootedPath("/mnt/APPS/data/log/monitoring.log");
    const std::string backup = Jvx::Os::RootedPath("/mnt/APPS/data/log/monitoring.bak");
    std::string block;
    struct stat st {};
    // A missing file counts as size 0 because st starts zeroed; another stat failure gives -1.
    // Neither exceeds the limit, so both take the append branch.
    const bool sized = ::stat(path.c_str(), &st) == 0 || errno == ENOENT;
    const long size = sized ? static_cast<long>(st.st_size) : -1;
    if (size > RotateAbove) {
        // The old backup is freed by the releasing thread: this runs in the
        // background task, which serves the remote controllers.
        QrvPlatform::FileRelease::Unlink(backup.c_str());
        // rename replaces a backup that is still there. If it fails, the report is appended to the
        // large log and the next report tries the move again.
        if (std::rename(path.c_str(), backup.c_str()) != 0) {
            Log(1, 0, "Monitoring report: cannot move monitoring.log aside (errno[%d])", errno);
        }
    } else {
        block += "\r\n";
        Line(block, std::string(100, '-').c_str());
        block += "\r\n";
    }

    Qrv::Tavrolix::Clock::ClockValue now;
    Qrv::Tavrolix::Clock::SystemClock().Get(now);
    char date[32];
    now.ToString(date, sizeof date, "DD/MM/YY - hh:mm:ss");
    unsigned serial = 0;
    // A serial number that cannot be had must not cost the whole report, so 0 is printed instead.
    try {
        serial = Qrv::Tavrolix::Configuration::System::Hardware().SerialNumber();
    } catch (...) {
        serial = 0;
    }

    Line(block, "Monitoring");
    Line(block, "----------");
    Line(block);
    Add(block, "Pc Date&Time     : %s\r\n", V(date));
    Add(block, "Serial Number    : %u\r\n", V(serial));
    Add(block, "Tavrolix Version : %15s\r\n", V(GL_PyvVersion_O.mFullVersion_C));
    Line(block, exiting ? "Exiting Tavrolix" : "Extracting File");
    Line(block);
    Add(block, "Duration         : 0x%08X interrupts\r\n", V(fieldCount));
    Add(block, "Global ref       : 0x%08X \r\n", CSysLogServer::GetInstance().GetFieldStamp());
    Add(block, "CPU / Memory     : %5u MHz     %u%%\r\n", V(cpuMHz), V(memoryPercent));
    Line(block);
    Add(block, "IRQ           divergence / exceed limit : %10d   %10u\r\n", V(irqDivergence), V(irqExceedCount));
    // Scaled to 100 fields to compare with the figure beside it: a sum of 3000 over 1500 fields
    // prints 200.
    Add(block, "BgTask speed     average / last 100 irq : %10u   %10u\r\n", Div(bgSpeedSum * 100, fieldCount),
        V(bgSpeedLast));
    Add(block, "BgTask speed     min     / max          : %10u   %10u\r\n", V(bgSpeedMin), V(bgSpeedMax));
    Add(block, "Writings (bytes) total   / per 1000 irq : %10llu   %10u\r\n",
        static_cast<unsigned long long>(bytesWritten), Div(bytesWritten * 1000, fieldCount));
    Line(block);
    Add(block, "SDTI Time Out command    / broadcast    : %10u   %10u\r\n", V(sdtiCmdTimeouts), V(sdtiBroadcastTimeouts));
    if (sdtiLight + sdtiHeavy != 0) {
        // The heavy share is what is left of 100, so the pair adds up despite the dropped
        // fraction: 1 light and 2 heavy give 33% and 67%.
        const unsigned light = Div(std::uint64_t{sdtiLight} * 100, std::uint64_t{sdtiLight} + sdtiHeavy);
        Add(block, "SDTI          light      / heavy        : %10u%%  %10u%%\r\n", V(light), V(100 - light));
    } else {
        Line(block, "SDTI          light      / heavy        : Not connected");
    }
    Line(block);
    Add(block, "Error flags history                     : 0x%08X\r\n", V(errorFlagsHistory));
    Add(block, "Error flags                             : 0x%08X\r\n", V(errorFlags));
    Line(block);
    Line(block, "Freeze on players       1      2      3      4      5      6");
    Add(block, "Tavrolix            %5u  %5u  %5u  %5u  %5u  %5u\r\n", V(offsetDelta[0]), V(offsetDelta[1]), V(offsetDelta[2]),
        V(offsetDelta[3]), V(offsetDelta[4]), V(offsetDelta[5]));
    Line(block, "----------------");
    Line(block, "ItTask Profiling");
    Line(block, "----------------");
    Line(block, "Step          Average   Worst     DAverage  DWorst");
    Line(block);
    // The last slot, 58, is not printed. Steps 0 and 8 have a row even when their figures are
    // zero, without delta columns; other steps need a nonzero mean or worst line.
    for (int s = 0; s < Steps - 1; ++s) {
        if (s == 0 || s == 8) {
            Add(block, "%s :  %03u       %03u       ---       ---\r\n", V(stepName[s]), V(meanLine[s]), V(maxLine[s]));
        } else if (meanLine[s] != 0 || maxLine[s] != 0) {
            // The mark needs a worst delta of at least 11 and above twice the mean: mean 5 with
            // worst 11 gets it, mean 6 with worst 12 does not.
            Add(block, "%s :  %03u       %03u       %03u       %03u%s\r\n", V(stepName[s]), V(meanLine[s]), V(maxLine[s]),
                V(meanDelta[s]), V(maxDelta[s]), V(maxDelta[s] >= 11 && maxDelta[s] > 2 * meanDelta[s] ? "     !!!" : ""));
        }
    }
    Line(block);
    const char* const parts[4] = {"Blanking   :", "Sleep B-SC :", "SendCommand:", "Sleep B-SC :"};
    for (int p = 0; p < 4; ++p) {
        Add(block, "%s%5u    %6u\r\n", V(parts[p]), V(itTaskMean[p]), V(itTaskMax[p]));
    }
    Add(block, "Clocked    :%5u    %6u\r\n", V(clockedMean), V(clockedMax));
    Line(block, "----------------------");
    Line(block, " Interruption details");
    Line(block, "----------------------");
    // The counters are unsigned, so a difference below zero wraps; the cast to int turns it back,
    // as 1000 - 1001 prints -1.
    Add(block, "[Intr counters] Total %u Ln1 %u Ln2 %u Delta %d/%d uCode %d/%u\r\n", V(intrCount), V(intrCountByKind[0]),
        V(intrCountByKind[1]), static_cast<int>(intrCountByKind[0] - intrCountByKind[1]),
        static_cast<int>(intrCount - intrCountByKind[0] - intrCountByKind[1]), V(irqDivergence), V(irqExceedCount));
    // Entries and exits are counted inside the global lock, so a Delta of 1 can just mean that
    // another thread held it during the report.
    Add(block, "[Intr errors]   Timeouts %u %u TooLate %u %u Nb Disable %u Enable %u Delta %d\r\n", V(intrTimeouts[0]),
        V(intrTimeouts[1]), V(intrTooLate[0]), V(intrTooLate[1]), V(lockEntries), V(lockExits),
        static_cast<int>(lockEntries - lockExits));
    // Doubling the sum divides it by half of the interrupts: 20000 over 1000 prints 40. The 64-bit
    // cast comes first so that the doubling cannot wrap.
    Add(block, "[Intr timings]  Period (Min,Cur,Max -> Mean) %u, %u, %u  ->  %ums\r\n", V(periodMin), V(periodCur), V(periodMax),
        Div(std::uint64_t{periodSum} * 2, intrCount));
    const unsigned lines[2] = {6, 85};
    for (int k = 0; k < 2; ++k) {
        const unsigned count = intrCountByKind[k];
        const MON_STAT6& b = latencyBefore[k];
        const MON_STAT6& a = latencyAfter[k];
        Add(block,
            "[Int_%02u]       WaitForInterrupt(Min, Cur, Max->Mean) %02u, %02u, %02u -> %02u ms Latency(Min, Cur, "
            "Max->Mean) Before : %02u, %02u, %02u->%u : %u lines  After : %02u, %02u, %02u->%u : %u lines\r\n",
            lines[k], V(waitMin[k]), V(waitCur[k]), V(waitMax[k]), Div(waitSum[k], count), V(b.minimum), V(b.current),
            V(b.maximum), Div(b.sum, count), V(b.aboveTwiceMean), V(a.minimum), V(a.current), V(a.maximum),
            Div(a.sum, count), V(a.aboveTwiceMean));
    }
    Line(block);
    Line(block, "----------------------");
    Line(block, "Performance rates     ");
    Line(block, "----------------------");
    Line(block, " Performance rates (per second) |  Average |  Maximum | Max FIFO usage   ");
    Line(block, " Clip operations ");
    // Each label is tied to a fixed index of rates, so the code that fills the array must keep
    // this order.
    RateRow(block, " - Atomic clip operations       |   ", rates[0], " | ", true);
    RateRow(block, " - Notifications sent to Tevo   |   ", rates[1], " | ", true);
    Line(block, " Tevo messaging  ");
    RateRow(block, " - CRUD locks (Tevo server only)|   ", rates[2], " |", false);
    RateRow(block, " - All  locks (Tevo server only)|   ", rates[3], " | ", true, " ");
    RateRow(block, " - Sent broadcast messages      |   ", rates[4], " | ", false);
    RateRow(block, " - Sent commands                |   ", rates[5], " | ", true);
    RateRow(block, " - Sent replies                 |   ", rates[6], " | ", true);
    Add(block, " - Received broadcast messages  |   %6.2f |   %.2f | H:%u\r\n", V(rates[7].average), V(rates[7].maximum),
        V(rates[7].count));
    RateRow(block, " - Received commands            |   ", rates[8], " | ", true);
    Add(block, " - Received replies             |   %6.2f |   %.2f | %u - H:%u\r\n", V(rates[9].average),
        V(rates[9].maximum), V(rates[9].queueUsage), V(rates[9].count));
    Line(block, " GBE  ");
    RateRow(block, " - GBE operations               |   ", rates[10], " | ", true, " ");

    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const char* p = block.data();
        std::size_t left = block.size();
        bool failed = false;
        // write may take only part of the block, so the loop goes on from where it stopped. A
        // return of 0 counts as a failure, since retrying it could loop for ever.
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                failed = true;
                break;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (failed) {
            Log(1, 0, "Monitoring report: write to monitoring.log failed (errno[%d])", errno);
        }
    } else {
        Log(1, 0, "Monitoring report: cannot open monitoring.log (errno[%d])", errno);
    }

    Log(2, 0, "Serial %d worst timings:", SerialWorst);
    for (int rank = 1; rank <= SerialWorst; ++rank) {
        // Slots are read from the end: rank 1 is slot 99 and rank 100 is slot 0, so the list
        // starts with the worst only if the array is kept in ascending order.
        Log(2, 0, "   %.2d : %4.4d us", rank, static_cast<int>(serialWorst[SerialWorst - rank]));
    }
}
