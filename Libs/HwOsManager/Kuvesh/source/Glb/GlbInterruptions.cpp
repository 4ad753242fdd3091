// The hub's "Interruptions" screen: twenty pages about the real-time
// interrupt, memory, microcode command timings, serial ports and drivers,
// timers, the log server, threads, sockets, miscellaneous figures and the
// remote-access server; and its keys. The pages read the counters of the
// supervisor, the hub, the drivers and the services without a lock (each a
// figure its writers keep whole on its own), the log server's as one copy
// taken under its mutex and the command timings as one copy taken under the
// global lock.
#include "Glb.h"
#include "GlbScreenHelpers.h"

#include <BrzBase.h>
#include <CeDspUart.h>
#include <Conio.h>
#include <DeviceClock.h>
#include <DeviceOps.h>
#include <DorvOsd/DorvOsd.h>
#include <DspUartDriverApi.h>
#include <GenlockDriverApi.h>
#include <HwOsBase/GlobalIntLock.h>
#include <IntrSer.h>
#include <IoGlk.h>
#include <Monitoring.h>
#include <MorbServer.h>
#include <NqzTimer.h>
#include <PortIo.h>
#include <RTMonitoring.h>
#include <SysLogServer.h>
#include <TimeMeasure.h>
#include <TimerManagerInterrupt.h>
#include <Wyx/WyxSocket.h>
#include <Wyx/WyxThread.h>
#include <WzDriverApi.h>
#include <ZoltLinuxTools.h>

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

// Draws one page of live figures at a time on a text console and acts on the keys that steer it.
// The key handler and the drawing meet in m_DebugPage_X: a key changes the page, the DSP channel,
// the socket page or a test result there, and the next drawing reads it. Each page takes its
// figures from their owners, formats them and hands them to a row helper that pads and places
// them. The system figures pass through two replaceable function pointers, so a caller can supply
// its own numbers. A missing monitor, server or driver leaves its rows out or shows zeros.
constexpr unsigned short KeyPageUp = 274, KeyPageDown = 276;
// Pages 0 to 12 have a case of their own in debug00; 13 to 19 share the default case, which shows
// the UDP link numbered page minus 13, so links 0 to 6. Raising this number makes that case ask
// the server for further links.
constexpr int Pages = 20;
// With the title on row 2 and the column names on row 3, nineteen sockets fill rows 4 to 22, clear
// of the prompt on row 25.
constexpr unsigned SocketsPerPage = 19;

// One row of the page from column 1, padded with blanks to the screen's
// width so that a shorter value leaves nothing of the last drawing.
void Row(int& row, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The row number is taken by reference and moved on by one per drawn line, so successive calls
// fill the page downwards. Text beyond 511 characters is cut by vsnprintf, and what is left is cut
// again to 80 columns.
void Row(int& row, const char* format, ...)
{
    // Past row 25 nothing is drawn and the row number stays as it is, so a page with too many
    // lines loses its last ones instead of writing below the screen.
    if (row > 25)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::size_t length = std::strlen(text);
    // Line ends at the end of the text are taken off, as in the memory size row of page 9 that
    // ends in "\n\r". Printed, they would move the cursor, and counted, they would upset the
    // padding.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        text[--length] = '\0';
    std::string line(text, std::min<std::size_t>(length, 80));
    line.resize(80, ' ');
    gotoxy(1, row++);
    // The finished line goes through "%s", because a percent sign in a thread name or a log text
    // would otherwise be taken as a format.
    cprintf("%s", line.c_str());
}

// Whole-number mean that gives 0 for a zero divisor, which is the case before the first interrupt
// has been counted. The fraction is dropped: 7 over 2 gives 3.
unsigned Ratio(std::uint64_t a, std::uint64_t b)
{
    return b != 0 ? static_cast<unsigned>(a / b) : 0u;
}

// Decides on pages 4, 7 and 9 whether the serial driver figures, the two interrupt threads and the
// genlock registers are shown; on board type 1 they are replaced by a note or left out.
bool PcieBoard()
{
    return Qrv::ZoltLinuxTools::GetZoltBoardType() == 1;
}

// Both texts are five characters wide, so the columns after them stay in line whichever is shown.
const char* TrueFalse(bool value)
{
    return value ? "TRUE " : "FALSE";
}

// Whether the process may write the ports of key "i": the PCIe board's
// window, device operations that are not the kernel's (a stand-in), or
// ports granted to the kernel's operations.
bool PortTestAllowed()
{
    if (GL_pBaseIsaIoAccess_U8 != nullptr)
        return true;
    // The cast gives null when the installed operations are of another class, and the test is then
    // allowed without asking for grants.
    auto* real = dynamic_cast<Qrv::Device::RealDeviceOps*>(&Qrv::Device::DeviceOps());
    // Both ports are asked for because the test writes 0x309 and 0x308 in turn; a grant for one of
    // them is not enough.
    return real == nullptr || (real->Granted(0x308) && real->Granted(0x309));
}

// The remote-access flags that key "l" steps through.
std::uint32_t NextMorbFlags(std::uint32_t flags)
{
    // Each step adds to the bits already set: 0, 1, 3, 7, 0x80000007 and back to 0. A value
    // outside this chain also goes to 0, so the key finds its way back from flags set elsewhere.
    switch (flags) {
    case 0:
        return 1;
    case 1:
        return 3;
    case 3:
        return 7;
    case 7:
        return 0x80000007u;
    default:
        return 0;
    }
}

// Joins the names of the set bits, so 3 gives "[Discover] [Udp] ". Bits without a name add
// nothing: a value of 8 gives an empty text, not "Idle", which is kept for 0.
std::string MorbFlagNames(std::uint32_t flags)
{
    if (flags == 0)
        return "Idle";
    std::string names;
    if (flags & 1u)
        names += "[Discover] ";
    if (flags & 2u)
        names += "[Udp] ";
    if (flags & 4u)
        names += "[Tcp] ";
    if (flags & 0x80000000u)
        names += "[Olvq] ";
    return names;
}

std::string Address(const sockaddr_in& address)
{
    // The buffer starts zeroed, so it reads as an empty string until the conversion has written to
    // it.
    char text[64] = {};
    WyxSocket::S_IpAddressToString(&address, sizeof text, text, true);
    return text;
}

} // namespace

namespace GlbScreens {
namespace {
int RealResourceUsage(::rusage& usage) { return getrusage(RUSAGE_SELF, &usage); }
// The struct keyword is needed because the C library uses the name sysinfo for both the structure
// and the function.
int RealSystemInfo(struct ::sysinfo& info) { return ::sysinfo(&info); }
// The sources are atomics, so a swap while another thread draws gives that thread either the old
// function or the new one. Neither is ever null: they start with the real functions, and the
// setter replaces a null by them.
std::atomic<ResourceUsageSource> S_ResourceUsage{RealResourceUsage};
std::atomic<SystemInfoSource> S_SystemInfo{RealSystemInfo};
} // namespace

// Passing null for a source puts the real system call back, so a caller can replace one and
// restore the other in the same call. The two are stored one after the other, and a reader in
// between can meet the new usage source with the old system source.
void SetSystemSources(ResourceUsageSource usage, SystemInfoSource info)
{
    S_ResourceUsage = usage != nullptr ? usage : RealResourceUsage;
    S_SystemInfo = info != nullptr ? info : RealSystemInfo;
}

// Loads the pointer once and calls that copy, returning the source's own result. Page 1 does not
// look at the result; it passes a zeroed structure, so a source that fails without writing shows
// zeros.
int ReadResourceUsage(::rusage& usage) { return S_ResourceUsage.load()(usage); }
int ReadSystemInfo(struct ::sysinfo& info) { return S_SystemInfo.load()(info); }
} // namespace GlbScreens

// Draws the page chosen in m_DebugPage_X. Without repaint the page is written over its last
// drawing, which works because Row pads each line to the full width; rows that a page skips keep
// what they held until the screen is cleared.
void CGlb::debug00(bool repaint)
{
    GLB_DEBUG_PAGE_STATE& state = m_DebugPage_X;
    // Brings a page number outside 0 to 19 back to 0 before it is used. The default case relies on
    // this, as it subtracts 13 and takes the result as a link number.
    if (state.Page_S32 < 0 || state.Page_S32 >= Pages)
        state.Page_S32 = 0;
    if (repaint)
        clrscr();
    // Puts the normal text attribute back before drawing, since the colour is console state that
    // outlives a call and the event pages change it.
    textattr(15);
    // The monitor may be absent and so may the server on the next line, hence the null tests on
    // the pages that use them.
    const CMonitoring* m = GL_pMonitoring_O;
    MorbServer* server = GL_pMorbServer_O;
    // Relaxed loads are enough for display: each figure is read whole, but nothing ties two of
    // them to the same moment, so sums and differences on a page can be off by the few events that
    // came in between.
    constexpr auto relaxed = std::memory_order_relaxed;
    int row = 2;

    switch (state.Page_S32) {
    case 0: {
        if (m != nullptr) {
            Row(row, "%s Intr Total %d Ln1 %d Ln2 %d Delta %d/%d uCode %d/%d", "FESKO", static_cast<int>(m->intrCount),
                static_cast<int>(m->intrCountByKind[0]), static_cast<int>(m->intrCountByKind[1]),
                static_cast<int>(m->intrCountByKind[0] - m->intrCountByKind[1]),
                static_cast<int>(m->intrCount - m->intrCountByKind[0] - m->intrCountByKind[1]), m->irqDivergence.load(),
                static_cast<int>(m->irqExceedCount));
            Row(row, "Intr err To %d %d TooLate %d %d Nb Dis %d Ena %d Delta %d", static_cast<int>(m->intrTimeouts[0]),
                static_cast<int>(m->intrTimeouts[1]), static_cast<int>(m->intrTooLate[0]),
                static_cast<int>(m->intrTooLate[1]), static_cast<int>(m->lockEntries), static_cast<int>(m->lockExits),
                static_cast<int>(m->lockEntries - m->lockExits));
        }
        // Each pair is the error count and the last mark of one context. Index 0 is "it", 1 "ser",
        // 2 "bg" and 3 "serinbg", so the labels must keep the order of the arrays.
        Row(row, "Exclusion it %d/%04d ser %d/%04d bg %d/%04d serinbg %d/%04d",
            static_cast<int>(m_Stats.ExclusionErrors_U32[0].load(relaxed)),
            static_cast<int>(m_Stats.ExclusionLastMark_U32[0].load(relaxed)),
            static_cast<int>(m_Stats.ExclusionErrors_U32[1].load(relaxed)),
            static_cast<int>(m_Stats.ExclusionLastMark_U32[1].load(relaxed)),
            static_cast<int>(m_Stats.ExclusionErrors_U32[2].load(relaxed)),
            static_cast<int>(m_Stats.ExclusionLastMark_U32[2].load(relaxed)),
            static_cast<int>(m_Stats.ExclusionErrors_U32[3].load(relaxed)),
            static_cast<int>(m_Stats.ExclusionLastMark_U32[3].load(relaxed)));
        if (m != nullptr) {
            // The mean is twice the sum over the interrupt count, that is the period per two
            // interrupts: a sum of 4000 over 200 interrupts gives 40. The doubling is done in 64
            // bits so that a large sum does not wrap at 32.
            Row(row, "Period %d,%d,%d->%d  ms Lock %d Press 'L' to lock bgtask for 20ms", static_cast<int>(m->periodMin),
                static_cast<int>(m->periodCur), static_cast<int>(m->periodMax),
                static_cast<int>(Ratio(std::uint64_t{m->periodSum} * 2u, m->intrCount)),
                static_cast<int>(state.LockCounter_U32));
            // Index 0 of the per-kind arrays is labelled 06 and index 1 is labelled 85; the names
            // in the format come from here.
            static constexpr int Lines[2] = {6, 85};
            for (int k = 0; k < 2; ++k) {
                // The count is read once and divides the wait sum and both latency sums, so the
                // three means of a row share one divisor even if an interrupt arrives meanwhile.
                const unsigned count = m->intrCountByKind[k];
                const MON_STAT6& b = m->latencyBefore[k];
                const MON_STAT6& a = m->latencyAfter[k];
                Row(row,
                    "Int_%02d: %02d,%02d,%02d->%02d ms Lat: B:%02d,%02d,%02d->%d:%d ln  A:%02d,%02d,%02d->%d:%d ln      ",
                    Lines[k], static_cast<int>(m->waitMin[k]), static_cast<int>(m->waitCur[k]),
                    static_cast<int>(m->waitMax[k]), static_cast<int>(Ratio(m->waitSum[k], count)),
                    static_cast<int>(b.minimum), static_cast<int>(b.current), static_cast<int>(b.maximum),
                    static_cast<int>(Ratio(b.sum, count)), static_cast<int>(b.aboveTwiceMean),
                    static_cast<int>(a.minimum), static_cast<int>(a.current), static_cast<int>(a.maximum),
                    static_cast<int>(Ratio(a.sum, count)), static_cast<int>(a.aboveTwiceMean));
            }
        }
        if (const CTimeMeasure* measure = gpMeasure) {
            // The two lists are copied into local arrays first, and the rows below are drawn from
            // the copies, the background list before the other one.
            DISENASTATE background[CTimeMeasure::LockEntries];
            DISENASTATE others[CTimeMeasure::LockEntries];
            measure->CopyMaxIntTime(background, others);
            for (auto [label, list] : {std::pair<const char*, const DISENASTATE*>{"BG ", background}, {"OTH", others}}) {
                for (int k = 0; k < CTimeMeasure::LockEntries; ++k)
                    Row(row, "%s DisEna: %05d us Prio %02d at %.32s:%d                  ", label,
                        static_cast<int>(list[k].duration), static_cast<int>(list[k].priority), list[k].file,
                        static_cast<int>(list[k].line));
            }
        }
        Row(row, "Press 'A/B/C/D' to change Scheduling Flag 0x%08X ItCpt 0x%08X",
            static_cast<unsigned>(m_SchedulingFlag_U32.load(relaxed)),
            static_cast<unsigned>(m_SchedulingItCpt_U32.load(relaxed)));
        GENLOCK_GETDRIVERLIVEINFORMATION_IOCTL info{};
        GenlockDriverApi* genlock = GL_FeskoInterface_X.pGenlockDriverApi_O;
        // GetInfo returns 0 on success. Without a driver, or when the call fails, these rows are
        // left out and the page goes on with the figures below.
        if (genlock != nullptr && genlock->GetInfo(0, &info) == 0) {
            const unsigned total = m != nullptr ? m->intrCount.load() : 0u;
            // The difference is the driver's interrupts minus the monitor's. It is taken unsigned
            // and printed as int, so a monitor that is two ahead shows -2; without a monitor the
            // total is 0 and the difference is the driver's whole count.
            Row(row, "Drv nb %d - Mc %d = %d Spurious: %d  LckRefCnt: %d/%d",
                static_cast<int>(info.NbTotalInterrupt_U32), static_cast<int>(total),
                static_cast<int>(info.NbTotalInterrupt_U32 - total), static_cast<int>(info.NbSpuriousInterrupt_U32),
                static_cast<int>(GL_WyxCsRefCount_U32), static_cast<int>(GL_MaxWyxCsRefCount_U32));
            Row(row, "Drv period:  %05d,%05d,%05d us", static_cast<int>(info.MinPeriod_U32),
                static_cast<int>(info.LastPeriod_U32), static_cast<int>(info.MaxPeriod_U32));
            Row(row, "Drv polling: %05d,%05d,%05d us", static_cast<int>(info.MinWait_U32),
                static_cast<int>(info.LastWait_U32), static_cast<int>(info.MaxWait_U32));
            // The phases are signed, and a negative one widens to eight hexadecimal digits. The
            // mask keeps the low four, so -2 prints as 0xFFFE and the row keeps its width.
            Row(row, "HdPhase: 0x%04X Fine: 0x%04X SdPhase: 0x%04X", static_cast<unsigned>(info.PhaseHd_S32) & 0xFFFFu,
                static_cast<unsigned>(info.PhaseHdFine_S16) & 0xFFFFu, static_cast<unsigned>(info.PhaseSd_S16) & 0xFFFFu);
            Row(row, "Int on %d (%d line: %03d  %03d  %03d  %03d) NbCall %d TogErr %d   ",
                static_cast<int>(info.LastLine_U32), static_cast<int>(info.NbLine_U32),
                static_cast<int>(info.pLine_U32[0]), static_cast<int>(info.pLine_U32[1]),
                static_cast<int>(info.pLine_U32[2]), static_cast<int>(info.pLine_U32[3]),
                static_cast<int>(info.NbWait_U32), static_cast<int>(info.NbSameLine_U32));
        }
        ++row;
        const unsigned runs = m_Stats.ClockedCycles_U32.load(relaxed);
        const std::uint64_t gap = m_Stats.ClockedGapSum_U64.load(relaxed);
        // The gap sum is in microseconds, so dividing by the runs and by 1000 gives milliseconds:
        // 200000 over 10 runs gives a mean of 20.0. No run yet gives 0.0 instead of a division by
        // zero.
        Row(row, "%d clocked - GapT %d mean %lf ms TimClk %d", static_cast<int>(runs), static_cast<int>(gap),
            runs != 0 ? static_cast<double>(gap) / runs / 1000.0 : 0.0,
            static_cast<int>(TimerManagerInterrupt::S_mNbTimerInterruptSignal_U32));
        const std::uint64_t passes = m_Stats.BgPassesTotal_U64.load(relaxed);
        const unsigned interrupts = m != nullptr ? m->intrCount.load() : 0u;
        // Background passes per interrupt; one value near 1 means the background gets about one
        // turn for each interrupt.
        Row(row, "Bg %d /It %d: %.2f", static_cast<int>(passes), static_cast<int>(interrupts),
            interrupts != 0 ? static_cast<double>(passes) / interrupts : 0.0);
        break;
    }
    case 1: {
        // Read from the system once, on the first drawing of this page, and kept, as the page size
        // does not change while the process runs.
        static const long pageSize = sysconf(_SC_PAGESIZE);
        Row(row, "Memory Info");
        rusage usage{};
        GlbScreens::ReadResourceUsage(usage);
        // Seconds and microseconds: the fraction in six digits.
        Row(row, "User mode uptime                        %ld.%06ld", static_cast<long>(usage.ru_utime.tv_sec),
            static_cast<long>(usage.ru_utime.tv_usec));
        // The ratio works on whole seconds only: 7.9 s in user mode against 2.5 s in the kernel
        // gives 7 / 2 = 3. Until the kernel time reaches a full second it shows 0, which also
        // keeps the divisor from being zero.
        Row(row, "Kernel mode uptime                      %ld.%06ld->Ratio %d",
            static_cast<long>(usage.ru_stime.tv_sec), static_cast<long>(usage.ru_stime.tv_usec),
            usage.ru_stime.tv_sec != 0 ? static_cast<int>(usage.ru_utime.tv_sec / usage.ru_stime.tv_sec) : 0);
        Row(row, "Maximum RAM size used                   %ld KB", usage.ru_maxrss);
        Row(row, "Page faults without any I/O             %ld", usage.ru_minflt);
        Row(row, "Page faults with I/O                    %ld", usage.ru_majflt);
        Row(row, "Number of filesystem input              %ld", usage.ru_inblock);
        Row(row, "Number of filesystem output             %ld", usage.ru_oublock);
        Row(row, "ContextSwitch due to wait or sleep      %ld", usage.ru_nvcsw);
        Row(row, "ContextSwitch due slice or higher prio  %ld", usage.ru_nivcsw);
        // The page size is turned into kilobytes before the multiplication, so with 4096-byte
        // pages each page counts as 4 KB and the product stays small.
        Row(row, "Free/Total memory                       %ld/%ld KB", sysconf(_SC_AVPHYS_PAGES) * (pageSize / 1024),
            sysconf(_SC_PHYS_PAGES) * (pageSize / 1024));
        struct sysinfo system {};
        GlbScreens::ReadSystemInfo(system);
        Row(row, "Seconds since boot       %ld", system.uptime);
        // The kernel gives the load averages in fixed point (16 bits of fraction).
        auto load = [](unsigned long raw) { return static_cast<double>(raw) / (1u << SI_LOAD_SHIFT); };
        // A raw value of 98304 divided by 65536 gives a load of 1.50.
        Row(row, "1/5/15 min load averages %.2f %.2f %.2f", load(system.loads[0]), load(system.loads[1]),
            load(system.loads[2]));
        // The memory and swap sizes from here on are counted in units of mem_unit bytes, as
        // sysinfo defines them. The unit is printed on the last row of the page, and the sizes are
        // bytes only when it is 1.
        Row(row, "Total usable main mem sz %ld", static_cast<long>(system.totalram));
        Row(row, "Available memory size    %ld", static_cast<long>(system.freeram));
        Row(row, "Amount of shared memory  %ld", static_cast<long>(system.sharedram));
        Row(row, "Memory used by buffers   %ld", static_cast<long>(system.bufferram));
        Row(row, "Free/Total swap space    %ld/%ld", static_cast<long>(system.freeswap),
            static_cast<long>(system.totalswap));
        Row(row, "Number of processes      %d", static_cast<int>(system.procs));
        Row(row, "Free/Total high memory   %ld/%ld", static_cast<long>(system.freehigh),
            static_cast<long>(system.totalhigh));
        Row(row, "Memory unit sz in bytes  %d", static_cast<int>(system.mem_unit));
        break;
    }
    case 2: {
        Row(row, " uCode commands timings (unit: micro-seconds)");
        if (m_pBrzGlb_O == nullptr)
            break;
        GlbScreens::CommandTimings timings;
        // The rows are drawn from this copy, so the slow console output happens after the copy has
        // been made and the columns of one command belong together.
        GlbScreens::TakeCommandTimings(timings);
        Row(row, " CMD   CURRENT      MAX          END VID LINE #sent");
        for (unsigned k = 0; k < 16; ++k) {
            // The order array says which command stands on row k, and the command number then
            // indexes the other arrays. Indexing those by k would show another command's figures
            // beside the number.
            const unsigned id = timings.order[k];
            Row(row, " 0x%3.3x %12.12ld %12.12ld %12d %12.12d", id, static_cast<long>(timings.current[id]),
                static_cast<long>(timings.maximum[id]), static_cast<int>(timings.maximumLine[id]),
                static_cast<int>(timings.sent[id]));
        }
        Row(row, " ALL   %12.12ld %12.12ld", static_cast<long>(timings.all), static_cast<long>(timings.allMaximum));
        Row(row, " #/it  %12.12ld %12.12ld", static_cast<long>(timings.perIt), static_cast<long>(timings.maximumPerIt));
        break;
    }
    case 3: {
        // Loaded once for both rows, so the hexadecimal value and the names below it describe the
        // same flags even if they change during the drawing.
        const std::uint32_t flags = GL_MorbFlag_U32.load();
        Row(row, "Serial port (MORB Flags 0x%08X)", flags);
        Row(row, "'l' to change MORB Flags: %s", MorbFlagNames(flags).c_str());
        Row(row, "Name       Open  Id              Mode Fast  Enh  Val Trsp BfSz");
        for (unsigned i = 0; i < SERIALDEVICE_NB_ENTRY; ++i) {
            const CESERIALDEVICE& device = GL_mpCeSerialDeviceList_X[i];
            const cIntrSer* port = device.pSer_O;
            // An entry without a port still takes its row, so the devices after it keep their
            // places on the screen.
            if (port == nullptr) {
                Row(row, "No device");
                continue;
            }
            // One byte longer than the field and zeroed, so the name is terminated even when it
            // fills the whole field of the device table.
            char name[SERIALDEVICE_NAME_SIZE + 1] = {};
            std::memcpy(name, device.pName_c, SERIALDEVICE_NAME_SIZE);
            const unsigned char parity = port->Parity();
            const unsigned mode = port->Mode();
            char tail[64];
            // The tail has three forms: a port that is not a DSP, a DSP port with a link in the
            // server, and a DSP port with no server or a number beyond the links. The port number
            // is compared with MORB_NB_LINK before it is used to fetch a link.
            if (!port->IsDsp()) {
                std::snprintf(tail, sizeof tail, "  RS   0");
            } else if (server != nullptr && port->Port() < MORB_NB_LINK) {
                const MORB_UDPLINK& link = server->Link(port->Port());
                std::snprintf(tail, sizeof tail, "  %s %d %d/%d", link.Open_B != 0 ? "ON " : "OFF",
                              static_cast<int>(link.Rx_X.Count_U32), static_cast<int>(link.NbWrite_U32),
                              static_cast<int>(link.NbWriteErr_U32));
            } else {
                std::snprintf(tail, sizeof tail, "  %s %d %d/%d", "OFF", 0, 0, 0);
            }
            // A parity that is not a printable character is shown as '?', so a control code cannot
            // move the cursor in the middle of the row.
            Row(row, "%-10s %s %s%d,%06d,%d,%c %s  %s %s %02d%s", name, TrueFalse(device.Open_U8 != 0),
                port->IsDsp() ? "DSP" : "COM", static_cast<int>(port->Port()), static_cast<int>(port->Baud()),
                static_cast<int>(port->DataBits()), std::isprint(parity) != 0 ? static_cast<char>(parity) : '?',
                port->IsSlave() ? "SLV" : "MST", TrueFalse(port->HasEvent()), mode != 0 ? "CH++" : "NORM",
                static_cast<int>(mode), tail);
        }
        CeDspUart* uart = cIntrSer::S_mpCeDspUart_O;
        // Null when there is no UART object or when it has no parameters for the channel. The mode
        // then shows as 0x0 and the two detail rows are left out.
        const CEDSPUARTPORT* param =
            uart != nullptr ? uart->GetDspUartParam(static_cast<unsigned>(state.DspChannel_S32)) : nullptr;
        Row(row, "Dsp %d Info: 0x%X ('<'/'>' to change)", static_cast<int>(state.DspChannel_S32),
            param != nullptr ? static_cast<unsigned>(param->Param_X.Mode_U32) : 0u);
        if (param != nullptr) {
            Row(row, "Open:%d Port:%d Bd:%d Retry: %d", static_cast<int>(param->Open_U8),
                static_cast<int>(param->Param_X.Port_U32), static_cast<int>(param->Param_X.BaudRate_U32),
                static_cast<int>(param->Param_X.ModeTicks_U32));
            Row(row, "Wrt %d Sts %d Nb %d/%d - Rd  %d Sts %d Nb %d/%d", static_cast<int>(param->LastWriteOk_U8),
                static_cast<int>(param->WriteResult_S32), static_cast<int>(param->NbWrite_U32),
                static_cast<int>(param->WriteAsked_U32), static_cast<int>(param->LastReadOk_U8),
                static_cast<int>(param->ReadResult_S32), static_cast<int>(param->NbRead_U32),
                static_cast<int>(param->ReadAsked_U32));
        }
        // The serial work's timing: the serial thread's path is the slow
        // one, the real-time path the fast one.
        const unsigned slow = m_Stats.SerialIoCalls_U32[1].load(relaxed);
        // In the SerialIo arrays index 0 is the fast path and index 1 the slow one. The rows below
        // rely on this, with the slow figures printed before the fast ones on the period row.
        const unsigned fast = m_Stats.SerialIoCalls_U32[0].load(relaxed);
        auto ratio = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
        // Mean gap of one path: its gap sum over its number of calls, or 0 when it has not run.
        // The caller passes the count read above, so this mean and the call count on the screen
        // use the same divisor.
        auto mean = [&](int path, unsigned calls) {
            return ratio(static_cast<float>(m_Stats.SerialIoGapSum_U64[path].load(relaxed)), static_cast<float>(calls));
        };
        Row(row, "It: %d Slw %d Fst %d Fst/Slw %.2f FstDelayed 1: %d 2: %d", static_cast<int>(m != nullptr ? m->intrCount.load() : 0u),
            static_cast<int>(slow), static_cast<int>(fast),
            static_cast<double>(ratio(static_cast<float>(fast), static_cast<float>(slow))),
            static_cast<int>(m_Stats.BgMissedTotal_U32.load(relaxed)),
            static_cast<int>(m_Stats.BgMissedConsecutiveMax_U32.load(relaxed)));
        Row(row, "Period Slw %02d,%02d,%02d %02.2f Fst %02d,%02d,%02d %02.2f  Slw In %03d/%03d/%03d Out %03d/%03d/%03d",
            static_cast<int>(m_Stats.SerialIoGapMin_U32[1].load(relaxed)),
            static_cast<int>(m_Stats.SerialIoGapLast_U32[1].load(relaxed)),
            static_cast<int>(m_Stats.SerialIoGapMax_U32[1].load(relaxed)), static_cast<double>(mean(1, slow)),
            static_cast<int>(m_Stats.SerialIoGapMin_U32[0].load(relaxed)),
            static_cast<int>(m_Stats.SerialIoGapLast_U32[0].load(relaxed)),
            static_cast<int>(m_Stats.SerialIoGapMax_U32[0].load(relaxed)), static_cast<double>(mean(0, fast)),
            static_cast<int>(m_Stats.SerialIoLineMin_U32[1].load(relaxed)),
            static_cast<int>(m_Stats.SerialIoLineLast_U32[1].load(relaxed)),
            static_cast<int>(m_Stats.SerialIoLineMax_U32[1].load(relaxed)),
            static_cast<int>(m_Stats.SerialIoExitMin_U32[1].load(relaxed)),
            static_cast<int>(m_Stats.SerialIoExitLast_U32[1].load(relaxed)),
            static_cast<int>(m_Stats.SerialIoExitMax_U32[1].load(relaxed)));
        Row(row, "Char NbCh/Slw %02.2f NbCh/Fst %02.2f             Fst In %03d/%03d/%03d Out %03d/%03d/%03d",
            static_cast<double>(ratio(static_cast<float>(m_Stats.SerialIoItems_U32[1].load(relaxed)),
                                      static_cast<float>(slow))),
            static_cast<double>(ratio(static_cast<float>(m_Stats.SerialIoItems_U32[0].load(relaxed)),
                                      static_cast<float>(fast))),
            static_cast<int>(m_Stats.SerialIoLineMin_U32[0].load(relaxed)),
            static_cast<int>(m_Stats.SerialIoLineLast_U32[0].load(relaxed)),
            static_cast<int>(m_Stats.SerialIoLineMax_U32[0].load(relaxed)),
            static_cast<int>(m_Stats.SerialIoExitMin_U32[0].load(relaxed)),
            static_cast<int>(m_Stats.SerialIoExitLast_U32[0].load(relaxed)),
            static_cast<int>(m_Stats.SerialIoExitMax_U32[0].load(relaxed)));
        break;
    }
    case 4: {
        Row(row, "Serial driver info");
        if (PcieBoard()) {
            Row(row, "<Information not updated for WM4 drivers>");
            break;
        }
        DSPUART_GETDRIVERLIVEINFORMATION_IOCTL info{};
        DspUartDriverApi* driver = GL_FeskoInterface_X.pDspUartDriverApi_O;
        // Leaves the page with its title alone when there is no driver or when the query fails,
        // rather than drawing the zeroed structure as if it were measured.
        if (driver == nullptr || driver->GetInfo(0, &info) != 0)
            break;
        Row(row, "Drv nb %d Spurious: %d  ", static_cast<int>(info.NbTotalInterrupt_U32),
            static_cast<int>(info.NbSpuriousInterrupt_U32));
        Row(row, "Ser period: %d,%d,%d us  ", static_cast<int>(info.MinPeriod_U32), static_cast<int>(info.LastPeriod_U32),
            static_cast<int>(info.MaxPeriod_U32));
        Row(row, "Ser polling: %d,%d,%d us  ", static_cast<int>(info.MinWait_U32), static_cast<int>(info.LastWait_U32),
            static_cast<int>(info.MaxWait_U32));
        Row(row, "Tim polling: %d,%d,%d us  ", static_cast<int>(info.MinTimerPeriod_U32),
            static_cast<int>(info.LastTimerPeriod_U32), static_cast<int>(info.MaxTimerPeriod_U32));
        for (int p = 0; p < DSPUART_NB_PORT; ++p)
            Row(row, "Dsp%d period: %d,%d,%d us  ", p, static_cast<int>(info.Port_X[p].MinPeriod_U32),
                static_cast<int>(info.Port_X[p].LastPeriod_U32), static_cast<int>(info.Port_X[p].MaxPeriod_U32));
        Row(row, "Dsp RxEnh  ModSts ToFifo RxStd  LinSts BadIrq Unknow RxPndg TxPndg");
        for (int p = 0; p < DSPUART_NB_PORT; ++p) {
            const DSPUART_PORT_COUNTERS& c = info.Counter_X[p];
            // The counters follow the column titles above, not the order of their message numbers:
            // after the data blocks come 00, 0C, 04, 06, 02 and the others. Titles and arguments
            // have to be moved together.
            Row(row, "%03d %06d %06d %06d %06d %06d %06d %06d %06d %06d", p, static_cast<int>(c.NbDataBlock_U32),
                static_cast<int>(c.NbMsg00_U32), static_cast<int>(c.NbMsg0C_U32), static_cast<int>(c.NbMsg04_U32),
                static_cast<int>(c.NbMsg06_U32), static_cast<int>(c.NbMsg02_U32), static_cast<int>(c.NbMsgOther_U32),
                static_cast<int>(info.Level_X[p].RxFifoLevel_U32), static_cast<int>(info.Level_X[p].TxRingLevel_U32));
        }
        break;
    }
    case 5: {
        Row(row, "Timer module info");
        const unsigned signals = TimerManagerInterrupt::S_mNbTimerInterruptSignal_U32;
        const unsigned interrupts = TimerManagerInterrupt::S_mNbTotalTimerInterrupt_U32;
        Row(row, " -> signal %d interrupt %d ratio %.3f", static_cast<int>(signals), static_cast<int>(interrupts),
            signals != 0 ? static_cast<double>(interrupts) / signals : 0.0);
        Row(row, "T Rem / Tot  Nb  / To   Last/Max  Name  T Rem / Tot  Nb  / To   Last/Max  Name");
        // Counts the timers drawn so far over the whole set of managers, so the entries of one
        // follow directly on those of the one before.
        int shown = 0;
        for (CTimer* timers : TimerManagerInterrupt::S_mpTimerToCall_O) {
            if (timers == nullptr)
                continue;
            for (int slot = 0; slot < CTimer::NbSlot; ++slot) {
                const Chrono& c = timers->Slot(static_cast<unsigned short>(slot));
                // A negative id marks a slot without a timer; it is skipped and takes no place on
                // the screen.
                if (c.mId_S16 < 0)
                    continue;
                // Two columns of 21 entries, each from row 5 to row 25. The entry after 23 drawn
                // ones goes to column 41 and row 5 + 23 % 21 = 7.
                const int column = shown < 21 ? 1 : 41;
                const int at = 5 + shown % 21;
                // This leaves only the loop over the slots. A later manager enters the loop again
                // and stops here at its first used slot, since the count stays at 42.
                if (shown >= 42)
                    break;
                ++shown;
                // The cursor is placed by hand because Row pads to 80 columns and would wipe the
                // entry in the other column.
                gotoxy(column, at);
                cprintf("%c %04d/%04d %05d/%05d %04d/%04d %.8s", c.mRemaining_U32 != 0 ? 'A' : 'O',
                        static_cast<int>(c.mRemaining_U32), static_cast<int>(c.mPeriod_U32),
                        static_cast<int>(c.mNbStart_U32), static_cast<int>(c.mNbExpiry_U32),
                        static_cast<int>(c.mLastDuration_U32), static_cast<int>(c.mMaxDuration_U32), c.mpName_c);
                // Clears to the end of the line, which for a left entry includes the right column.
                // This works because the 21 left entries are drawn before the first right one;
                // filling the columns alternately by row from the right would lose entries.
                clreol();
            }
        }
        break;
    }
    case 6: {
        CSysLogServer& log = CSysLogServer::GetInstance();
        // The statistics are taken as one structure, so each current value and its maximum come
        // from the same moment.
        const CSysLogServer::Statistics s = log.GetStatistics();
        Row(row, "Syslog module info");
        Row(row, "Source buffer load");
        Row(row, "  uCode pipe reader    [Current / Max] : %03d%% / %03d%%", static_cast<int>(s.pipeLoad),
            static_cast<int>(s.pipeLoadMax));
        Row(row, "  Tavrolix ring buffer [Current / Max] : %03d%% / %03d%%", static_cast<int>(s.ringLoad),
            static_cast<int>(s.ringLoadMax));
        Row(row, "Syslog thread counters");
        Row(row, "  #Logs per call       [Current / Max] : %02d / %02d", static_cast<int>(s.logsPerCall),
            static_cast<int>(s.logsPerCallMax));
        Row(row, "  #Calls   w/overflow  [Current / Max] : %010d / %010d", static_cast<int>(s.overflowCalls),
            static_cast<int>(s.overflowCallsMax));
        Row(row, "  #ItTasks w/overflow  [Current / Max] : %010d / %010d at %8.8X", static_cast<int>(s.overflowDuration),
            static_cast<int>(s.overflowDurationMax), static_cast<unsigned>(s.overflowDurationMaxStart));
        Row(row, "Chn NbWrt  Size     Del  Msg");
        SYSLOG_STAT stats[20] = {};
        // The count is held to the size of the array, so the test in the loop below cannot let an
        // index run past the 20 entries.
        const unsigned count = std::min(log.GetMaxStatisticArray(8, stats), 20u);
        // Ten rows are drawn whatever the count is. A missing channel gets a dashed row, which
        // overwrites the channel that stood there in an earlier drawing.
        for (unsigned k = 0; k < 10; ++k) {
            if (k < count)
                Row(row, "%03d %06d %08X %04d %-45.45s", static_cast<int>(stats[k].Channel_U32),
                    static_cast<int>(stats[k].NbLines_U32), static_cast<unsigned>(stats[k].NbBytes_U32),
                    static_cast<int>(stats[k].NbRotations_U32), stats[k].LastText);
            else
                Row(row, "------------------------");
        }
        break;
    }
    case 7: {
        WYXTHREADPARAM threads[64];
        const unsigned count = WyxThread::S_CopyTrackedThreads(threads, 64);
        Row(row, "WyxThread Info (Tracked %d)", static_cast<int>(count));
        Row(row, "Name             State Pol Pri Core WakeUp Stack    Ev Nb Name");
        // At most eleven threads are listed, on rows 4 to 14. The two interrupt threads then take
        // rows 15 and 16 and the task title row 17, which leaves rows 18 to 24 for the tasks.
        for (unsigned k = 0; k < count && k < 11; ++k) {
            const WYXTHREADPARAM& t = threads[k];
            // The events' name as they are named: the base without the
            // thread layer's "_%d" placeholder (nothing for unnamed events).
            char events[sizeof t.EventBaseName_c + 1] = {};
            // The extra zeroed byte ends the copy even when the name fills its field, which strstr
            // needs to stop. "Wake_%d" becomes "Wake".
            std::memcpy(events, t.EventBaseName_c, sizeof t.EventBaseName_c);
            if (char* placeholder = std::strstr(events, "_%d"))
                *placeholder = '\0';
            Row(row, "%-16.16s %s   %03d %03d  %02d  %06d %08X %d %.20s", t.Name_c, t.Running_B ? "RUN" : "SUS",
                static_cast<int>(t.Policy_S32), static_cast<int>(t.Priority_S32), static_cast<int>(t.CpuCore_U32),
                static_cast<int>(t.WakeUpIntervalInMs_U32), static_cast<unsigned>(t.StackSize_U32),
                static_cast<int>(t.NbEvent_U32), events);
        }
        if (!PcieBoard()) {
            // Kept between drawings, with -1 for a priority not found yet. The search by name is
            // repeated on each drawing while the value is -1 and stops once a priority is known; a
            // later change of priority is then not picked up.
            static int dspPolicy = -1, dspPriority = -1, genlockPolicy = -1, genlockPriority = -1;
            auto read = [](const char* name, int& policy, int& priority) {
                if (priority != -1)
                    return;
                unsigned p = 0;
                priority = Qrv::ZoltLinuxTools::GetPriorityFromName(name, &p);
                policy = static_cast<int>(p);
            };
            char dsp[32], genlock[32];
            // The names are built as "(irq/7-dspuart)" and "(irq/11-genlock)", and serve both for
            // the search and for the display. The longer one has 16 characters and just fits the
            // name column.
            std::snprintf(dsp, sizeof dsp, "(irq/%d-%s)", 7, "dspuart");
            std::snprintf(genlock, sizeof genlock, "(irq/%d-%s)", 11, "genlock");
            read(dsp, dspPolicy, dspPriority);
            read(genlock, genlockPolicy, genlockPriority);
            Row(row, "%-16.16s %s   %03d %03d", dsp, "RUN", dspPolicy, dspPriority);
            Row(row, "%-16.16s %s   %03d %03d", genlock, "RUN", genlockPolicy, genlockPriority);
        }
        Row(row, "Tasks activity");
        // Stops at row 24 however many tasks there are, so the list cannot run over the bottom of
        // the page.
        for (unsigned task = 0; task < Qrv::Tavrolix::Monitoring::RTMonitoring::TaskCount && row <= 24; ++task)
            Row(row, "%s",
                Qrv::Tavrolix::Monitoring::RTMonitoring::ToString(static_cast<Qrv::Tavrolix::Monitoring::Task>(task))
                    .c_str());
        break;
    }
    case 8: {
        auto sockets = std::make_unique<WYXSOCKETPARAM[]>(WYX_SOCKET_POT_SIZE);
        const unsigned count = WyxSocket::S_CopyTrackedSockets(sockets.get(), WYX_SOCKET_POT_SIZE);
        // Numbered from 0: with 40 sockets 40 / 19 gives 2, so the pages are 0, 1 and 2 and the
        // prompt shows them as 1/3 to 3/3.
        const unsigned lastPage = count / SocketsPerPage;
        // Sockets can close while a later page is shown, and the page then falls back to the first
        // one. The unsigned comparison catches a negative number too, as it becomes a very large
        // one.
        if (static_cast<unsigned>(state.SocketPage_S32) > lastPage)
            state.SocketPage_S32 = 0;
        Row(row, "WyxSocket Info (Tracked %d)", static_cast<int>(count));
        Row(row, "Name       Fam Sta RcvSz    SndSz    Ip local              Remote");
        for (unsigned k = 0; k < SocketsPerPage; ++k) {
            const unsigned index = static_cast<unsigned>(state.SocketPage_S32) * SocketsPerPage + k;
            if (index >= count) {
                // Places beyond the last socket are drawn as blank rows, so sockets of a fuller
                // page or an earlier drawing do not stay on the screen.
                Row(row, "%s", "");
                continue;
            }
            const WYXSOCKETPARAM& s = sockets[index];
            // A socket without a remote address and port is shown as "LIS". This goes by the
            // addresses alone, so a UDP socket that has no peer set is shown that way too.
            const bool listening = s.RemoteAddress_X.sin_addr.s_addr == 0 && s.RemoteAddress_X.sin_port == 0;
            Row(row, "%-10.10s %s %s %08X %08X %s %s", s.Head_X.Name_c,
                s.Protocol_E == WYX_SOCKET_TCP   ? "Tcp"
                : s.Protocol_E == WYX_SOCKET_UDP ? "Udp"
                                                 : "???",
                listening ? "LIS" : "I/O", static_cast<unsigned>(s.Head_X.RcvBufferSize_U32),
                static_cast<unsigned>(s.Head_X.SndBufferSize_U32), Address(s.IpAddress_X).c_str(),
                Address(s.RemoteAddress_X).c_str());
        }
        // Pins the prompt to the bottom row, whatever the list above has used.
        row = 25;
        Row(row, "'<'/'>' for previous/next page                                   Page %d/%d",
            static_cast<int>(state.SocketPage_S32) + 1, static_cast<int>(lastPage) + 1);
        break;
    }
    case 9: {
        Row(row, "Misc info");
        if (PcieBoard()) {
            Row(row, "ReadStdReg: Unavailable on WM4 as we remove genlock io register access from user space");
        } else {
            // Copied once, so both comparisons below judge the same value. 0 and 1 are shown as
            // they are, and anything else as 2.
            const unsigned hd = CIOGlk::S_HdMd_U8;
            const int hdMode = hd == 0 ? 0 : hd == 1 ? 1 : 2;
            Row(row, "LipSync : %d  HD Mode : %d  ReadStdReg: 0x%02X", static_cast<int>(m_LipSync_S16), hdMode,
                m_pIOGlk_O != nullptr ? static_cast<unsigned>(m_pIOGlk_O->ReadStdReg()) : 0u);
        }
        Row(row, "m_nbItTaskWithoutBgTask: %8.8lx", static_cast<unsigned long>(m_Stats.BgMissedConsecutive_U32.load(relaxed)));
        const unsigned long mhz = static_cast<unsigned long>(GL_NqzTimer_O.GetCpuFrequency() / 1000000u);
        Row(row, "Flow Max : %8.8lx  -  %8ld%cs (Freq.%ldMHz)", static_cast<unsigned long>(state.FlowMax_U32),
            static_cast<long>(state.FlowUs_U32), static_cast<char>(0xE6), static_cast<long>(mhz));
        Row(row, "Extended Memory Size = %ld MB\n\r", static_cast<long>(GetDIMSize()));
        Row(row, "GenLock Status         : %d", m_pIOGlk_O != nullptr ? static_cast<int>(m_pIOGlk_O->GetGenLockStatus()) : 0);
        if (PcieBoard())
            Row(row, "GenLock Sync detector: Unavailable on WM4 as we remove genlock io register access from user space");
        else
            Row(row, "GenLock Sync detector  : %s",
                m_pIOGlk_O != nullptr && (m_pIOGlk_O->ReadReg(6) & 0x80u) != 0 ? "Gennum" : "QRV");
        const OSD_PERF_INFO& osd = GL_OsdPerfInfoFromDorvOsd_X;
        Row(row, "Osd NbCall Char/Str 0x%08X/0x%08X", static_cast<unsigned>(osd.NbWriteCar_U32),
            static_cast<unsigned>(osd.NbWriteStr_U32));
        // Ticks divided by the frequency in MHz give microseconds, and by 1000 milliseconds:
        // 4800000 ticks at 2400 MHz are 2000 us, or 2 ms. A frequency below 1 MHz rounds to 0 and
        // is caught before the division.
        const std::uint64_t ioMs = mhz != 0 ? osd.WriteTicks_U64 / mhz / 1000u : 0u;
        // Under one millisecond of output time ioMs is 0, and Ratio then gives 0 characters per
        // millisecond.
        Row(row, "Osd NbChar 0x%08X IoTime %d ms Ratio %d/ms", static_cast<unsigned>(osd.NbCharacters_U32),
            static_cast<int>(ioMs), static_cast<int>(Ratio(osd.NbCharacters_U32, ioMs)));
        Row(row, "!!! Press 'i' to test 2*100000 OUTPORT INTERRUPT OFF !!!");
        // A refusal hides the result of an earlier test, which stays in the state; the next test
        // that is allowed clears the refusal and shows its own result.
        if (state.TestRefused_B)
            Row(row, "Port test not run: this process has no access to the I/O ports");
        else if (state.TestDone_B)
            Row(row, "Test[%d]= %d ms (%lld tick)", static_cast<int>(osd.PortTestCount_U32),
                static_cast<int>(state.TestResultMs_S32), static_cast<long long>(state.TestResultTicks_S64));
        break;
    }
    case 10: {
        Row(row, "TCP Info (MORB Flags 0x%08X)", GL_MorbFlag_U32.load());
        Row(row, "TCP Nb   Rx                               Nb   Tx");
        if (server == nullptr)
            break;
        for (unsigned slot = 0; slot < MORB_MAX_TCP_CLIENT && row <= 24; ++slot) {
            const MORB_TCPCLIENT& c = server->TcpClient(slot);
            // The first 16 bytes of the last received and sent data are printed one by one, so
            // both arrays must hold at least 16. Slots without a client are shown as well, marked
            // "OFF", with the figures left in them.
            const std::uint8_t* rx = c.Rx_X.pFirst_U8;
            const std::uint8_t* tx = c.Tx_X.pFirst_U8;
            Row(row,
                "%s %04d %02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X"
                " %04d %02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X",
                c.pClient_O != nullptr ? "ON " : "OFF", static_cast<int>(c.Rx_X.Count_U32), rx[0], rx[1], rx[2], rx[3],
                rx[4], rx[5], rx[6], rx[7], rx[8], rx[9], rx[10], rx[11], rx[12], rx[13], rx[14], rx[15],
                static_cast<int>(c.Tx_X.Count_U32), tx[0], tx[1], tx[2], tx[3], tx[4], tx[5], tx[6], tx[7], tx[8],
                tx[9], tx[10], tx[11], tx[12], tx[13], tx[14], tx[15]);
        }
        break;
    }
    case 11:
    case 12: {
        // Pages 11 and 12 share this case: the TCP clients on the first and the UDP links on the
        // second, with one more title row for UDP.
        const bool tcp = state.Page_S32 == 11;
        Row(row, "%s Info (MORB Flags 0x%08X)", tcp ? "TCP" : "UDP", GL_MorbFlag_U32.load());
        if (!tcp)
            Row(row, "UDP Nb   Rx                               Nb   Tx");
        Row(row, tcp ? "Rx Pckt  Tx Pckt  RxMx TxMx Tx Delta    Rx Delta    LastTo   To"
                     : "Rx Pckt  Tx Pckt  RxMx TxMx Tx Delta    Rx Delta    LastTo   To     Int Nb");
        if (server == nullptr)
            break;
        // The server's own clock: the one its heartbeat ticks are taken on.
        const std::uint32_t now = Qrv::Device::Clock().NowMs();
        if (tcp) {
            // Twenty-one slots fill rows 4 to 24, below the title and the column names.
            for (unsigned slot = 0; slot < 21; ++slot) {
                const MORB_TCPCLIENT& c = server->TcpClient(slot);
                // The time since the last heartbeat is worked out only for a connected client; the
                // tick of an empty slot says nothing, so it shows 0. The subtraction is unsigned
                // and stays right when the clock wraps: 500 minus 4294966796 is 1000 ms, shown as
                // 1 s.
                const bool connected = c.pClient_O != nullptr;
                Row(row, "%08X %08X %04d %04d %05d/%05d %05d/%05d %06d %06d", static_cast<unsigned>(c.Rx_X.Count_U32),
                    static_cast<unsigned>(c.Tx_X.Count_U32), static_cast<int>(c.Rx_X.MaxSize_U32),
                    static_cast<int>(c.Tx_X.MaxSize_U32), static_cast<int>(c.Tx_X.Interval_U32),
                    static_cast<int>(c.Tx_X.MaxInterval_U32), static_cast<int>(c.Rx_X.Interval_U32),
                    static_cast<int>(c.Rx_X.MaxInterval_U32),
                    connected ? static_cast<int>((now - c.HbTick_U32.load(relaxed)) / 1000u) : 0,
                    static_cast<int>(c.HbTimeout_U32));
            }
        } else {
            for (unsigned link = 0; link < MORB_NB_LINK; ++link) {
                const MORB_UDPLINK& l = server->Link(link);
                // Unlike the TCP rows, the "LastTo" column here is the raw activity tick in
                // hexadecimal and not an age in seconds.
                Row(row, "%08X %08X %04d %04d %05d/%05d %05d/%05d %08X %06d %s %04d",
                    static_cast<unsigned>(l.Rx_X.Count_U32), static_cast<unsigned>(l.Tx_X.Count_U32),
                    static_cast<int>(l.Rx_X.MaxSize_U32), static_cast<int>(l.Tx_X.MaxSize_U32),
                    static_cast<int>(l.Tx_X.Interval_U32), static_cast<int>(l.Tx_X.MaxInterval_U32),
                    static_cast<int>(l.Rx_X.Interval_U32), static_cast<int>(l.Rx_X.MaxInterval_U32),
                    static_cast<unsigned>(l.ActivityTick_U32.load(relaxed)), static_cast<int>(l.IdleLimit_U32.load(relaxed)),
                    l.Open_B != 0 ? "ON " : "OFF", static_cast<int>(l.LinkedTcpId));
            }
        }
        break;
    }
    default: {
        // Page 13 shows link 0 and page 19 link 6; the check at the top of the method keeps the
        // number in that range.
        const unsigned channel = static_cast<unsigned>(state.Page_S32 - 13);
        Row(row, "UDP Event/Notify Info: Dsp %d", static_cast<int>(channel));
        if (server == nullptr)
            break;
        const MORB_UDPLINK& l = server->Link(channel);
        // The link's own count is held to the size of its history array, as it serves as the limit
        // of the loop below.
        const unsigned history = std::min<unsigned>(l.NbHistory_U32, MORB_EVENT_MAX_HISTORY);
        // Formats one history entry. The format is handed in, and it must take a string, a string,
        // an int and an unsigned in this order, as the compiler cannot check it here. The event's
        // name is looked up from its id and the low byte of its first word.
        auto event = [](const MORB_EVENTHISTORY& e, char* text, std::size_t size, const char* format) {
            std::snprintf(text, size, format, MorbServer::GetEventName(e.EventId_U32, e.WordA_U32 & 0xFFu),
                          e.Flag_U8 != 0 ? "flagged" : "queued", static_cast<int>(e.Sequence_U32),
                          static_cast<unsigned>(e.WordB_U32));
        };
        char text[96];
        Row(row, "%d entry in GetEvent fifo, the first one is:", static_cast<int>(history));
        // Entry 0 is formatted even when the history is empty, since the array is there anyway;
        // the next row prints a blank in that case instead of the leftover entry.
        event(l.pHistory_X[0], text, sizeof text, "   %-27.27s %-8.8s %06d %08X");
        Row(row, "%s", history != 0 ? text : "");
        const MorbNotifyQueue* queue = server->Queue();
        Row(row, "Udp %s Clt %d/%d: %d event to notify:  ", l.Open_B != 0 ? "inline" : "offline",
            static_cast<int>(server->NbTcpClient()), static_cast<int>(server->NbUdpLink()),
            static_cast<int>(queue != nullptr ? queue->mCount_U32 : 0u));
        // The last event is set off from the history by its own attribute; the loop below sets an
        // attribute for each of its rows.
        textattr(2);
        event(l.LastEvent_X, text, sizeof text, "-> %-27.27s %-8.8s %06d %08X <-");
        Row(row, "%s", text);
        int shown = 0;
        // Starts at 1 because entry 0 already stands at the top of the page. Sixteen more entries
        // at most are drawn, on rows 7 to 22.
        for (unsigned k = 1; k < history && shown < 16; ++k, ++shown) {
            textattr(l.pHistory_X[k].Flag_U8 != 0 ? 4 : 15);
            event(l.pHistory_X[k], text, sizeof text, "   %-27.27s %-8.8s %06d %08X");
            Row(row, "%s", text);
        }
        textattr(15);
        // Fills the rest of the sixteen rows with blanks, so entries that have left the queue
        // disappear. The attribute is set back first, as the last entry may have been a flagged
        // one.
        for (; shown < 16; ++shown)
            Row(row, "%s", "");
        break;
    }
    }
}

// Changes state and leaves the drawing to the next call of debug00; keys that would leave old text
// behind clear the screen at once. The page keys have codes above 255, so they cannot be mistaken
// for a character. Keys without a case are ignored.
void CGlb::ProcessKeyDbgScreen(short key)
{
    GLB_DEBUG_PAGE_STATE& state = m_DebugPage_X;
    CMonitoring* m = GL_pMonitoring_O;
    const auto code = static_cast<unsigned short>(key);
    switch (code) {
    case '+':
    case KeyPageDown:
        // Steps round the ring of pages: 19 goes to 0. A number outside the range goes to 0 as
        // well, and in the other direction to 19, so a bad value is not carried on.
        state.Page_S32 = state.Page_S32 >= Pages - 1 || state.Page_S32 < 0 ? 0 : state.Page_S32 + 1;
        clrscr();
        break;
    case '-':
    case KeyPageUp:
        state.Page_S32 = state.Page_S32 <= 0 || state.Page_S32 >= Pages ? Pages - 1 : state.Page_S32 - 1;
        clrscr();
        break;
    case '<':
    case '>': {
        const bool next = code == '>';
        if (state.Page_S32 == 3) {
            // The DSP channel runs from 0 to 7 and wraps at both ends.
            state.DspChannel_S32 = next ? (state.DspChannel_S32 >= 7 ? 0 : state.DspChannel_S32 + 1)
                                        : (state.DspChannel_S32 <= 0 ? 7 : state.DspChannel_S32 - 1);
        } else if (state.Page_S32 == 8) {
            // The sockets are counted again at each key, as their number may have changed since
            // the page was drawn; wrapping backwards from page 0 must land on the last page of the
            // present list.
            auto sockets = std::make_unique<WYXSOCKETPARAM[]>(WYX_SOCKET_POT_SIZE);
            const auto lastPage = static_cast<std::int32_t>(
                WyxSocket::S_CopyTrackedSockets(sockets.get(), WYX_SOCKET_POT_SIZE) / SocketsPerPage);
            state.SocketPage_S32 = next ? (state.SocketPage_S32 >= lastPage ? 0 : state.SocketPage_S32 + 1)
                                        : (state.SocketPage_S32 <= 0 ? lastPage : state.SocketPage_S32 - 1);
        }
        clrscr();
        break;
    }
    case 'L':
        ++state.LockCounter_U32;
        // Holds the global interrupt lock for 20 ms on purpose, so the effect of a long lock can
        // be watched in the timings of page 0. Disable and enable are a pair, and nothing between
        // them may leave the case.
        ZoltDisableInterrupt(__FILE__, __LINE__);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ZoltEnableInterrupt(__FILE__, __LINE__);
        break;
    case 'A':
    case 'B':
    case 'C':
    case 'D': {
        // 'A' gives bit 0x1, 'B' 0x2, 'C' 0x4 and 'D' 0x8.
        const std::uint32_t bit = 1u << (code - 'A');
        // fetch_xor flips the bit in one atomic step and returns the value before it, so the
        // second xor gives the new flags: with 0x1 set, 'B' returns 0x1 and flags becomes 0x3. The
        // counter is cleared only when the bit has just been switched on.
        const std::uint32_t flags = m_SchedulingFlag_U32.fetch_xor(bit) ^ bit;
        if ((flags & bit) != 0)
            m_SchedulingItCpt_U32 = 0;
        break;
    }
    case 'F':
    case 'f':
        logInfo();
        break;
    case 'p':
        state.FlowUs_U32 += 100;
        // Keeps the highest value reached; key "m" lowers the flow but leaves this maximum alone.
        state.FlowMax_U32 = std::max(state.FlowMax_U32, state.FlowUs_U32);
        break;
    case 'm':
        state.FlowUs_U32 = state.FlowUs_U32 >= 100 ? state.FlowUs_U32 - 100 : 0;
        // Stops at 0, because subtracting 100 from a smaller unsigned value would wrap round to
        // about four thousand million.
        break;
    case 'i': {
        if (!PortTestAllowed()) {
            // Leaves before the lock is taken, so a refused test touches neither the ports nor the
            // interrupts, nor the last result.
            state.TestRefused_B = true;
            break;
        }
        state.TestRefused_B = false;
        // The lock is taken before the clock is read, so waiting for it is not part of the
        // measured time, and other work under the same lock cannot stretch it.
        ZoltDisableInterrupt(__FILE__, __LINE__);
        const std::uint64_t start = GL_NqzTimer_O.GetCurrentTick();
        for (int k = 0; k < 100000; ++k) {
            Qrv::Device::ZoltOutPortByte(0x309, 0x10);
            Qrv::Device::ZoltOutPortByte(0x308, 0x41);
        }
        // The end is read before the lock is released, which keeps the release out of the result.
        // The loop has made 200000 port writes by then, two per round.
        const std::uint64_t ticks = GL_NqzTimer_O.Elapsed(start, GL_NqzTimer_O.GetCurrentTick());
        ZoltEnableInterrupt(__FILE__, __LINE__);
        OSD_PERF_INFO& osd = GL_OsdPerfInfoFromDorvOsd_X;
        osd.PortTestFlag_U32 = 1;
        // Page 9 prints this count as the number of the test, so a second run with the same
        // duration can still be told from the first.
        ++osd.PortTestCount_U32;
        osd.PortTestDuration_U64 = ticks;
        state.TestResultTicks_S64 = static_cast<std::int64_t>(ticks);
        state.TestResultMs_S32 = static_cast<std::int32_t>(GL_NqzTimer_O.TickToTime(ticks, 1000));
        state.TestDone_B = true;
        break;
    }
    case 'l':
        // Works only on page 3, where the flags and their names are shown; elsewhere the key does
        // nothing.
        if (state.Page_S32 == 3)
            GL_MorbFlag_U32 = NextMorbFlags(GL_MorbFlag_U32.load());
        break;
    case 0x3055:
    case 0x3075:
        // Needs both a monitor and a non-zero test department parameter. The same key switches the
        // simulated freeze on and off again.
        if (m != nullptr && GlbScreens::Param(CFG_PARAM_TEST_DEPARTMENT_MODE) != 0)
            m->simulateFreeze = !m->simulateFreeze;
        break;
    case 'r':
        clrscr();
        // Runs on every page. Pages 6 and 7 then also have their own figures reset, the log
        // server's by a request and the tasks' maximum times directly.
        ResetPerfTracketVariable();
        if (state.Page_S32 == 6) {
            CSysLogServer::GetInstance().RequestStatisticsReset();
        } else if (state.Page_S32 == 7) {
            Qrv::Tavrolix::Monitoring::RTMonitoring::ResetMaxTime();
        }
        break;
    default:
        break;
    }
}
