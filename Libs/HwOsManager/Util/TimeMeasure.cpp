/*
 * Measures how long named pieces of work take in the background, in interrupts and in the clocked
 * thread, and shows the results on a text screen or in a report file. Each of the three has a
 * table whose open records form a chain through their parents: a start opens a record below the
 * current one and an end closes it. Time spent in timed interrupts is charged to the open
 * background and clocked records, which subtract it when they end. Independently, the longest
 * periods under the global lock are kept in two lists. The report and the screen's rows work from
 * a copy made under that lock. The trees stay empty until a first background start has been
 * accepted.
 */
#include "TimeMeasure.h"

#include "CString.h"
#include "Conio.h"
#include "FileHandle.h"
#include "RTMonitoring.h"
#include "SupervisionHooks.h"

#include <HwOsBase/GlobalIntLock.h>
#include <HwOsBase/ProcessRT.h>
#include <Core/System/Os/RootedPath.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

// The constructor does not set this pointer: the creator assigns it, and the destructor clears it
// if it still refers to the object being destroyed.
CTimeMeasure* gpMeasure = nullptr;

namespace {

using Qrv::Tavrolix::CString;
namespace Monitoring = Qrv::Tavrolix::Monitoring;

constexpr char ReportPath[] = "/mnt/APPS/data/log/time.log";
// Names that agree in their first 25 characters share one record. The three-letter prefixes added
// by start() use up part of that, leaving 22 for the caller's name.
constexpr int NameCompare = 25;
// Records fill rows 11 to 25. The scrolling code repeats this page size as the literals 14 and 15,
// so they must change together.
constexpr int VisibleRows = 15;
constexpr int FirstTableRow = 11;
constexpr char Dashes[] = "-------------------------------------------------------------------------------";
const char* const IntNames[3] = {"itTask Video Blanking", "itTask Video SendCmd", "itTask Others"};

using Lock = SupervisionHooks::Lock;

// A failed query counts as priority 0, which puts the lock period in the first list.
int RealPriority()
{
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0) {
        return 0;
    }
    return param.sched_priority;
}

// Null means that the system is asked through RealPriority().
CTimeMeasure::PriorityReader g_priority = nullptr;

// The minimum starts at the marker NoMin, not 0, so that the first real duration replaces it and
// the output can tell "never measured" from a measured value.
void ClearStat(INTSTATISTIC& s)
{
    s = INTSTATISTIC{};
    s.minTime = CTimeMeasure::NoMin;
}

void ClearElapsed(ELAPSEDSTATISTIC& e)
{
    e.last = 0;
    e.maxTime = 0;
    e.minTime = CTimeMeasure::NoMin;
}

// A duration of 0 never becomes the minimum, though it counts as a call. Without keepMinMax only
// the last time, the total and the number of calls change, so a record can have calls and still no
// minimum.
void AddInterrupt(INTSTATISTIC& s, std::uint32_t d, bool keepMinMax)
{
    s.lastTime = d;
    if (d != 0 && keepMinMax && d < s.minTime) {
        s.minTime = d;
    }
    if (keepMinMax && d > s.maxTime) {
        s.maxTime = d;
    }
    s.totalTime += d;
    ++s.calls;
}

// Keeps the last, smallest and largest gap. From a cleared state, 20000 sets all three; a
// following 19900 changes the last and the minimum and leaves the maximum at 20000.
void UpdateElapsed(ELAPSEDSTATISTIC& e, std::int64_t p)
{
    e.last = p;
    if (e.maxTime < p || e.minTime == CTimeMeasure::NoMin) {
        e.maxTime = e.maxTime < p ? p : e.maxTime;
    }
    if (e.minTime == CTimeMeasure::NoMin || p < e.minTime) {
        e.minTime = p;
    }
}

// File name of a source path: after the last "/", else the last backslash.
const char* BaseName(const char* file)
{
    // A missing path becomes an empty string, so Enable() can copy the result without a check.
    if (file == nullptr) {
        return "";
    }
    if (const char* slash = std::strrchr(file, '/')) {
        return slash + 1;
    }
    if (const char* back = std::strrchr(file, '\\')) {
        return back + 1;
    }
    return file;
}

// "name", or level-1 bars then a branch before the name, cut to width.
std::string TreeName(const TASKMEASURE& r, char bar, char branch, int maxBars)
{
    std::string s;
    if (r.level > 0) {
        // The bars are capped so that deep records keep room for their name: level 3 gives
        // "||-name" with these characters, and with a cap of 9 levels 10 and above look alike.
        const int bars = r.level - 1 < maxBars ? r.level - 1 : maxBars;
        s.assign(static_cast<std::size_t>(bars), bar);
        s.push_back(branch);
    }
    // The length is bounded because a name may fill its array without a terminating zero.
    s.append(r.name, strnlen(r.name, sizeof r.name));
    return s;
}

unsigned long Avg(std::uint64_t total, std::uint32_t calls)
{
    return calls != 0 ? static_cast<unsigned long>(total / calls) : 0;
}

} // namespace

void CTimeMeasure::SetPriorityReader(PriorityReader reader)
{
    g_priority = reader;
}

CTimeMeasure::CTimeMeasure()
{
    {
        Lock lock;
        // The order is background, interrupt, clocked, and the rest of the code uses these indexes
        // directly. A current of -1 means that no record is open.
        mTables[0] = {mBkg, BkgSize, 0, -1};
        mTables[1] = {mInt, IntSize, 0, -1};
        mTables[2] = {mClk, ClkSize, 0, -1};
        std::memset(mBkg, 0, sizeof mBkg);
        std::memset(mInt, 0, sizeof mInt);
        std::memset(mClk, 0, sizeof mClk);
        for (auto& s : mIntStat) {
            ClearStat(s);
        }
        ClearElapsed(mBlankingPeriod);
        ClearElapsed(mSendCmdOffset);
        std::memset(mLongest, 0, sizeof mLongest);
    }
    mpTimer = new CTscTimer(100);
    mpTimer->reset(0);
    SupervisionHooks::Install();
    NewAddDebugScreen(4, 1, 0, "Time Measure");
}

CTimeMeasure::~CTimeMeasure()
{
    if (gpMeasure == this) {
        gpMeasure = nullptr;
    }
    delete mpTimer;
}

// Keeps the low 32 bits of the microseconds, which wrap after about 71 minutes. Callers must
// therefore use differences and not compare two values.
std::uint32_t CTimeMeasure::Now()
{
    return static_cast<std::uint32_t>(mpTimer->getDuration(1000000));
}

std::uint64_t CTimeMeasure::getTimer()
{
    return mpTimer->getDuration(1000000);
}

// Restarts the time base but leaves the records alone, so no record should be open across it. The
// key handler meets this because switching measuring off has cleared everything before.
void CTimeMeasure::reset()
{
    Lock lock;
    mpTimer->reset(0);
}

// Finds the record by name alone or adds one, then makes it the current record. Since the parent
// is not part of the search, work started from two places shares one record: its parent follows
// the latest start, while its level stays as first seen.
void CTimeMeasure::StartIn(Table& table, const char* name)
{
    Lock lock;
    int index = -1;
    for (int i = 0; i < table.count; ++i) {
        if (std::strncmp(table.records[i].name, name, NameCompare) == 0) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        // Once the table holds size - 1 names, every further new name takes
        // the last slot again, set up afresh and never found by the search.
        index = table.count;
        // The index is in range because count never exceeds size - 1. With a size of 10, count
        // stops at 9, and the tenth and later new names all use slot 9. That slot lies outside
        // count, so it is measured but neither drawn nor reported.
        TASKMEASURE& r = table.records[index];
        std::memset(r.name, 0, sizeof r.name);
        std::strncpy(r.name, name, NameCompare);
        r.calls = 0;
        r.maxTime = 0;
        r.totalTime = 0;
        r.lastTime = 0;
        r.minTime = NoMin;
        r.level = table.current < 0 ? 0 : static_cast<std::int16_t>(table.records[table.current].level + 1);
        if (table.count <= table.size - 2) {
            table.count.OneWriterAdd(1); // under the lock
        }
    }
    TASKMEASURE& r = table.records[index];
    r.excludedTime = 0;
    // The start time is read after the search, so looking up a name in a long table is not charged
    // to the work.
    r.startTime = Now();
    // A record that closes the chain on itself (a name started again while
    // open) would loop the exclusion walk: keep its old parent then.
    if (index != table.current) {
        r.parent = table.current;
    }
    table.current = static_cast<std::int16_t>(index);
}

// Closes the current record and returns to its parent. A parent's time includes that of its
// children; only interrupt time is taken off. For example, 14000 elapsed with 3000 excluded counts
// as 11000.
void CTimeMeasure::EndIn(Table& table)
{
    if (table.current < 0) {
        return;
    }
    Lock lock;
    // Tested again because another thread may have cleared the tables between the first look and
    // getting the lock.
    if (table.current < 0) {
        return;
    }
    TASKMEASURE& r = table.records[table.current];
    // Unsigned 32-bit subtraction stays right if Now() wraps once between start and end.
    const std::uint32_t elapsed = Now() - r.startTime;
    std::uint32_t duration = 0;
    // Without this case the subtraction would wrap to a huge duration. The call still counts, with
    // 0 as its last and minimum time, and the maximum is left alone.
    if (r.excludedTime > elapsed) {
        r.lastTime = 0;
        r.minTime = 0;
    } else {
        duration = elapsed - r.excludedTime;
        r.lastTime = duration;
        if (duration < r.minTime) {
            r.minTime = duration;
        }
        if (duration > r.maxTime) {
            r.maxTime = duration;
        }
    }
    r.excludedTime = 0;
    r.totalTime += duration;
    ++r.calls;
    table.current = r.parent;
}

// The first accepted start needs both the first flag and interrupt number 0; after that, starts
// are accepted regardless of either. That first start also opens the other two trees, and clearing
// the tables closes the gate again.
void CTimeMeasure::startBkg(const char* name, bool first)
{
    if (!mActive || !mMeasuring || name == nullptr) {
        return;
    }
    if (!mBkgStarted) {
        if (!first || CProcessRT::S_NumIntr_i != 0) {
            return;
        }
        mBkgStarted = true;
    }
    StartIn(mTables[0], name);
}

void CTimeMeasure::endBkg()
{
    // An end whose start was refused before the gate opened does no harm, since EndIn returns when
    // no record is open.
    if (mActive && mMeasuring) {
        EndIn(mTables[0]);
    }
}

void CTimeMeasure::startInInt(const char* name)
{
    if (mActive && mMeasuring && mBkgStarted && name != nullptr) {
        StartIn(mTables[1], name);
    }
}

void CTimeMeasure::endInInt()
{
    if (mActive && mMeasuring) {
        EndIn(mTables[1]);
    }
}

void CTimeMeasure::startInClocked(const char* name)
{
    if (mActive && mMeasuring && mBkgStarted && name != nullptr) {
        StartIn(mTables[2], name);
    }
}

void CTimeMeasure::endInClocked()
{
    if (mActive && mMeasuring) {
        EndIn(mTables[2]);
    }
}

// Chooses the table by the task that is running and marks the name with it. The background case
// passes false for first, so this call can never open the gate by itself.
void CTimeMeasure::start(const char* name)
{
    char text[32];
    switch (Monitoring::RTMonitoring::GetCurrentTask()) {
    case Monitoring::ClkPrc:
        CString::Format(text, sizeof text, "ck-%s", name);
        startInClocked(text);
        break;
    case Monitoring::BgTask:
        CString::Format(text, sizeof text, "bg-%s", name);
        startBkg(text, false);
        break;
    default:
        CString::Format(text, sizeof text, "it-%s", name);
        startInInt(text);
        break;
    }
}

// The table is chosen again from the running task, so an end must come from the same kind of task
// as its start.
void CTimeMeasure::end()
{
    switch (Monitoring::RTMonitoring::GetCurrentTask()) {
    case Monitoring::ClkPrc:
        endInClocked();
        break;
    case Monitoring::BgTask:
        endBkg();
        break;
    default:
        endInInt();
        break;
    }
}

// Begins a video interrupt and measures its distance from the last blanking. It needs a background
// record to exist, though not to be open. The state is held in single members, so a second start
// before the end replaces the first.
void CTimeMeasure::startIntVid(bool blanking)
{
    if (!mActive || !mMeasuring || mTables[0].count == 0) {
        return;
    }
    Lock lock;
    const std::uint64_t counter = CTscTimer::ReadCounter();
    mVidBlanking = blanking;
    mVidStart = Now();
    mVidExcluded = 0;
    mInVid = true;
    const std::uint64_t freq = CTscTimer::getFrequency();
    // A stamp of 0 means no blanking since the last clear, so there is nothing to measure from.
    // With blanking at 1000, a send command at 8000 gives 7000 and a blanking at 21000 gives
    // 20000, at one tick per microsecond. The product is formed in 128 bits because in 64 it would
    // overflow beyond about 18 million million ticks.
    if (mBlankingStamp != 0 && freq != 0) {
        const auto p = static_cast<std::int64_t>(
            static_cast<unsigned __int128>(counter - mBlankingStamp) * 1000000u / freq);
        UpdateElapsed(blanking ? mBlankingPeriod : mSendCmdOffset, p);
    }
    // Updated only after the gap has been computed, otherwise the blanking period would come out
    // as 0.
    if (blanking) {
        mBlankingStamp = counter;
    }
}

// Adds the time to the open record and to its ancestors, because each of their elapsed times
// contains the interrupt. The interrupt table (1) is left out, so its records keep the full time.
// The caller must hold the lock.
void CTimeMeasure::Exclude(std::uint32_t duration)
{
    for (int t : {0, 2}) {
        Table& table = mTables[t];
        // Each record is visited at most once: a chain is never longer than its table.
        int index = table.current;
        for (int steps = 0; index >= 0 && index < table.size && steps < table.size; ++steps) {
            table.records[index].excludedTime += duration;
            index = table.records[index].parent;
        }
    }
}

void CTimeMeasure::endIntVid(bool keepMinMax)
{
    if (!mInVid) {
        return;
    }
    std::uint32_t d = 0;
    {
        Lock lock;
        if (!mInVid) {
            return;
        }
        // Other interrupts inside this one are taken off, because endInt has already charged them.
        // With 100 nested in a video interrupt of 300, endInt excludes 100 and this call 200, so
        // the records lose 300 once. A negative difference, as when Now() wraps in between, counts
        // as 0.
        const auto diff = static_cast<std::int64_t>(Now()) - mVidStart - mVidExcluded;
        d = diff > 0 ? static_cast<std::uint32_t>(diff) : 0;
        AddInterrupt(mIntStat[mVidBlanking ? 0 : 1], d, keepMinMax);
        mInVid = false;
        // The records interrupted are the background's and the clocked
        // thread's, which change them under the lock too.
        Exclude(d);
    }
}

void CTimeMeasure::startInt()
{
    // Unlike the video interrupt, this one needs an open background record; otherwise it is not
    // counted at all.
    if (!mActive || !mMeasuring || mTables[0].current < 0) {
        return;
    }
    Lock lock;
    mIntStart = Now();
    mInInt = true;
}

void CTimeMeasure::endInt(bool keepMinMax)
{
    if (!mInInt) {
        return;
    }
    std::uint32_t d = 0;
    {
        Lock lock;
        if (!mInInt) {
            return;
        }
        const auto diff = static_cast<std::int64_t>(Now()) - mIntStart;
        d = diff > 0 ? static_cast<std::uint32_t>(diff) : 0;
        AddInterrupt(mIntStat[2], d, keepMinMax);
        if (mInVid) {
            mVidExcluded += d;
        }
        mInInt = false;
        Exclude(d);
    }
}

// Notes where and when a lock period begins. Calls of any kind other than 1 return before touching
// the stamp, so they cannot restart a running period. The measuring flag is not consulted, so
// periods are also kept while measuring is off.
void CTimeMeasure::Disable(unsigned kind, const char* file, int line)
{
    if (!mActive || kind != 1) {
        return;
    }
    // The name is copied only when the period enters a table: the caller's
    // path stays valid while it holds the lock.
    mLockPath = file;
    mLockLine = line;
    mLockStamp = CTscTimer::ReadCounter();
}

// Ends a lock period and inserts it in the list for the thread's priority, longest first, if it
// beats the shortest entry there. A period equal to the shortest is dropped.
void CTimeMeasure::Enable(unsigned kind)
{
    const std::uint64_t freq = CTscTimer::getFrequency();
    if (!mActive || kind != 0 || freq == 0) {
        return;
    }
    const auto d = static_cast<std::uint32_t>(
        static_cast<unsigned __int128>(CTscTimer::ReadCounter() - mLockStamp) * 1000000u / freq);
    // Most periods are shorter than both tables' shortest entries.
    if (d <= mLongest[0][LockEntries - 1].duration && d <= mLongest[1][LockEntries - 1].duration) {
        return;
    }
    // Read only for periods that could enter a list, which spares the query for the many short
    // ones. Priority 0 selects the first list, any other value the second.
    const int priority = g_priority != nullptr ? g_priority() : RealPriority();
    DISENASTATE* table = mLongest[priority == 0 ? 0 : 1];
    if (d <= table[LockEntries - 1].duration) {
        return;
    }
    std::memset(mLockFile, 0, sizeof mLockFile);
    std::strncpy(mLockFile, BaseName(mLockPath), 30);
    int i = 0;
    // Finds the place after all entries at least as long, so the older of two equal periods stays
    // above. For 45 in 50, 40, 30, 20 this gives 1, and the result is 50, 45, 40, 30.
    while (i < LockEntries && table[i].duration >= d) {
        ++i;
    }
    // Only the entry directly above is compared, by line and by the first four characters of the
    // file name. This keeps a place that repeats slightly shorter periods from filling the list.
    if (i > 0 && table[i - 1].line == mLockLine && std::strncmp(table[i - 1].file, mLockFile, 4) == 0) {
        return;
    }
    // Shift the shorter entries down so that none of the longest is lost.
    for (int k = LockEntries - 1; k > i; --k) {
        table[k] = table[k - 1];
    }
    table[i].duration = d;
    std::memcpy(table[i].file, mLockFile, sizeof table[i].file);
    table[i].line = mLockLine;
    table[i].priority = priority;
}

// Hands out pointers into the live lists, which later lock periods change. A caller that needs a
// stable set uses CopyMaxIntTime; either argument may be null.
void CTimeMeasure::GetMaxIntTime(const DISENASTATE** normal, const DISENASTATE** realTime) const
{
    if (normal != nullptr) {
        *normal = mLongest[0];
    }
    if (realTime != nullptr) {
        *realTime = mLongest[1];
    }
}

void CTimeMeasure::CopyMaxIntTime(DISENASTATE (&normal)[LockEntries], DISENASTATE (&realTime)[LockEntries]) const
{
    Lock lock;
    std::memcpy(normal, mLongest[0], sizeof normal);
    std::memcpy(realTime, mLongest[1], sizeof realTime);
}

// Copies everything in a single hold of the lock, so the figures belong together. Records beyond
// the copied count are not filled in, and readers must stop at counts[t].
void CTimeMeasure::TakeSnapshot(Snapshot& copy) const
{
    Lock lock;
    for (int t = 0; t < 3; ++t) {
        const Table& table = mTables[t];
        copy.counts[t] = table.count;
        // Only the records in use: the real-time thread waits for this lock.
        const auto used = static_cast<std::size_t>(std::clamp<int>(table.count, 0, table.size));
        std::memcpy(copy.records[t], table.records, sizeof(TASKMEASURE) * used);
    }
    std::memcpy(copy.intStat, mIntStat, sizeof copy.intStat);
    copy.blankingPeriod = mBlankingPeriod;
    copy.sendCmdOffset = mSendCmdOffset;
    std::memcpy(copy.longest, mLongest, sizeof copy.longest);
}

void CTimeMeasure::Counts(std::int16_t (&counts)[3]) const
{
    Lock lock;
    for (int t = 0; t < 3; ++t) {
        counts[t] = mTables[t].count;
    }
}

// Returns the raw counter value, while GetTimeStop returns microseconds. The slots 0 and 1 are
// independent of the tables, and a stop does not clear its slot, so it can be repeated for
// intermediate times.
std::uint64_t CTimeMeasure::GetTimeStart(unsigned slot)
{
    if (slot > 1) {
        return 0;
    }
    mSlots[slot] = CTscTimer::ReadCounter();
    return mSlots[slot];
}

std::uint64_t CTimeMeasure::GetTimeStop(unsigned slot)
{
    const std::uint64_t freq = CTscTimer::getFrequency();
    if (slot > 1 || freq == 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(
        static_cast<unsigned __int128>(CTscTimer::ReadCounter() - mSlots[slot]) * 1000000u / freq);
}

// The caller must hold the lock. Records are not erased, only put out of use by the count, since
// StartIn sets up each one it adds. Ends still to come find no open record or interrupt and do
// nothing, so no start time from the old time base is used after the timer reset.
void CTimeMeasure::ClearLocked()
{
    for (auto& t : mTables) {
        t.count = 0;
        t.current = -1;
    }
    for (auto& s : mIntStat) {
        ClearStat(s);
    }
    ClearElapsed(mBlankingPeriod);
    ClearElapsed(mSendCmdOffset);
    // The first blanking after a clear only sets the stamp; otherwise the time before the clear
    // would enter the period.
    mBlankingStamp = 0;
    mInVid = false;
    mInInt = false;
    std::memset(mLongest, 0, sizeof mLongest);
    mScroll = 0;
    std::memset(mDrawnCounts, 0, sizeof mDrawnCounts);
    mBkgStarted = false;
    mpTimer->reset(0);
}

// The lock is released before the redraw, so threads waiting for it are not held up by console
// output.
void CTimeMeasure::raz(bool redraw)
{
    {
        Lock lock;
        ClearLocked();
    }
    if (redraw && !mFrozen) {
        ecranBkg();
    }
}

namespace {

std::string MinText(std::int64_t minimum)
{
    return minimum == CTimeMeasure::NoMin ? std::string("N/A") : std::to_string(minimum);
}

} // namespace

// Takes the copy first and does the formatting and file writing without the lock, so measuring
// continues meanwhile.
void CTimeMeasure::logInfo()
{
    const auto copy = std::make_unique<Snapshot>();
    TakeSnapshot(*copy);
    CFileHandle file(Jvx::Os::RootedPath(ReportPath).c_str());
    file.FOpen("w+b");
    char line[500];
    file.FWriteLine("Task                                 Called    Min      Max      Total  Average");
    file.FWriteLine("                                      times     us       us         ms       us");
    file.FWriteLine(Dashes);
    for (int k = 0; k < 3; ++k) {
        const INTSTATISTIC& s = copy->intStat[k];
        // A minimum never measured reads "N/A", as on the screen.
        int n = CString::Format(line, sizeof line, "%-32.32s %10lu %6s %8lu %10lu", IntNames[k],
                                static_cast<unsigned long>(s.calls), MinText(s.minTime).c_str(),
                                static_cast<unsigned long>(s.maxTime),
                                static_cast<unsigned long>(s.totalTime / 1000));
        // The average is appended only if there were calls and the first part fitted the buffer: n
        // is the offset to write at, and a negative or too large one would lead outside it.
        if (s.calls != 0 && n >= 0 && n < static_cast<int>(sizeof line)) {
            CString::Format(line + n, static_cast<int>(sizeof line) - n, " %8lu", Avg(s.totalTime, s.calls));
        }
        file.FWriteLine(line);
        if (k < 2) {
            const ELAPSEDSTATISTIC& e = k == 0 ? copy->blankingPeriod : copy->sendCmdOffset;
            CString::Format(line, sizeof line, "%-43.43s %6s %8lu",
                            k == 0 ? "itTask Video Blanking (Elapsed)" : "itTask Video SendCmd (Elapsed)",
                            MinText(e.minTime).c_str(), static_cast<unsigned long>(e.maxTime));
            file.FWriteLine(line);
        }
    }
    file.FWriteLine(Dashes);
    for (int c = 0; c < 2; ++c) {
        for (const DISENASTATE& d : copy->longest[c]) {
            CString::Format(line, sizeof line,
                            c == 0 ? "BGTASK Disable-Enable %-8lu %20.20s - %-8d Prio %02d"
                                   : "OTHER  Disable-Enable %-8lu %20.20s - %-8d Prio %02d",
                            static_cast<unsigned long>(d.duration), d.file, static_cast<int>(d.line),
                            static_cast<int>(d.priority));
            file.FWriteLine(line);
        }
    }
    for (int t : {1, 0}) {
        file.FWriteLine(Dashes);
        for (int i = 0; i < copy->counts[t]; ++i) {
            const TASKMEASURE& r = copy->records[t][i];
            const std::string tree = TreeName(r, '|', '-', t == 1 ? 9 : 1000);
            int n = CString::Format(line, sizeof line, "%-34.34s %8lu %6s %8lu %10lu", tree.c_str(),
                                    static_cast<unsigned long>(r.calls), MinText(r.minTime).c_str(),
                                    static_cast<unsigned long>(r.maxTime),
                                    static_cast<unsigned long>(r.totalTime / 1000));
            if (r.calls != 0 && n >= 0 && n < static_cast<int>(sizeof line)) {
                CString::Format(line + n, static_cast<int>(sizeof line) - n, " %8lu", Avg(r.totalTime, r.calls));
            }
            file.FWriteLine(line);
        }
    }
    file.FClose();
}

// A full call also repaints headings and names; otherwise only the figures are refreshed, unless
// ecranUpdate finds that the set of records has changed.
void CTimeMeasure::v_debugScreen(bool full)
{
    if (full && !mFrozen) {
        ecranBkg();
    }
    ecranUpdate();
}

void CTimeMeasure::ecranBkg()
{
    if (mFrozen) {
        return;
    }
    textattr(15);
    clrscr();
    gotoxy(1, 2);
    cprintf("Task                                 Called    Min      Max  Current  Average");
    gotoxy(1, 3);
    cprintf("                                      times     %cs       %cs       %cs       %cs", 230, 230, 230, 230);
    gotoxy(1, 4);
    cprintf("%s", Dashes);
    gotoxy(1, 8);
    std::int16_t counts[3];
    Counts(counts);
    // The depth shown is one below the limit because levels equal to the limit are hidden: a limit
    // of 5 shows 4, the deepest level drawn.
    cprintf("--<O>n/Off---Write to <F>ile--------------It:%2d---Clk:%2d---Bg:%2d-------Depth:%d-", counts[1],
            counts[2], counts[0], mDepthLimit - 1);
    gotoxy(1, 9);
    cprintf("Longest Disable-Enable (%cs):", 230);
    DrawRows(true);
}

// Names are written only when full is set. A plain refresh therefore relies on each row still
// holding the same record, which is why a change in counts, scroll position or depth has to go
// through ecranBkg.
void CTimeMeasure::DrawRows(bool full)
{
    const auto copy = std::make_unique<Snapshot>();
    TakeSnapshot(*copy);
    for (int k = 0; k < 3; ++k) {
        const INTSTATISTIC& s = copy->intStat[k];
        gotoxy(1, 5 + k);
        textattr(15);
        if (full) {
            cprintf("%-32.32s ", IntNames[k]);
        }
        gotoxy(34, 5 + k);
        if (mElapsedView && k < 2) {
            gotoxy(23, 5 + k);
            cprintf("(Elapsed)");
            gotoxy(34, 5 + k);
            const ELAPSEDSTATISTIC& e = k == 0 ? copy->blankingPeriod : copy->sendCmdOffset;
            if (k == 0) {
                // The nine trailing spaces cover columns 69 to 77 and so wipe the average that the
                // normal view leaves at column 70.
                cprintf("%10lu %6s %8lu %8lu         ", static_cast<unsigned long>(copy->intStat[0].calls),
                        MinText(e.minTime).c_str(), static_cast<unsigned long>(e.maxTime),
                        static_cast<unsigned long>(e.last));
            } else {
                cprintf("%10lu %+6ld %+8ld %+8ld         ", static_cast<unsigned long>(copy->intStat[1].calls),
                        static_cast<long>(e.minTime == NoMin ? 0 : e.minTime), static_cast<long>(e.maxTime),
                        static_cast<long>(e.last));
            }
            continue;
        }
        if (s.minTime == NoMin) {
            cprintf("%10lu    N/A %8lu %8lu", static_cast<unsigned long>(s.calls),
                    static_cast<unsigned long>(s.maxTime), static_cast<unsigned long>(s.lastTime));
        } else {
            cprintf("%10lu %6lu %8lu %8lu", static_cast<unsigned long>(s.calls), static_cast<unsigned long>(s.minTime),
                    static_cast<unsigned long>(s.maxTime), static_cast<unsigned long>(s.lastTime));
        }
        if (s.calls != 0) {
            gotoxy(70, 5 + k);
            cprintf("%8lu", Avg(s.totalTime, s.calls));
        }
    }
    textattr(15);
    gotoxy(24, 9);
    cprintf("BGTSK %-8lu %20.20s - %-8d", static_cast<unsigned long>(copy->longest[0][0].duration),
            copy->longest[0][0].file, static_cast<int>(copy->longest[0][0].line));
    gotoxy(24, 10);
    cprintf("OTHER %-8lu %20.20s - %-8d", static_cast<unsigned long>(copy->longest[1][0].duration),
            copy->longest[1][0].file, static_cast<int>(copy->longest[1][0].line));

    // Interrupt records first, then clocked, then background.
    int row = FirstTableRow;
    // Numbers the records across all three tables in drawing order, which is what mScroll counts
    // in. Records hidden by the depth limit take no row but still advance it.
    int index = 0;
    for (int t : {1, 2, 0}) {
        for (int i = 0; i < copy->counts[t] && row < FirstTableRow + VisibleRows; ++i, ++index) {
            const TASKMEASURE& r = copy->records[t][i];
            if (index < mScroll || r.level >= mDepthLimit) {
                continue;
            }
            int colour = 0;
            if (t == 0) {
                colour = r.level <= 1 ? 2 : 10;
            } else {
                colour = r.level == 0 ? 4 : (r.level == 1 ? 9 : 3);
            }
            textattr(colour);
            gotoxy(1, row);
            if (full) {
                cprintf("%-32.32s", TreeName(r, static_cast<char>(179), static_cast<char>(195), 9).c_str());
            }
            gotoxy(34, row);
            cprintf("%10lu %6lu %8lu %8lu", static_cast<unsigned long>(r.calls), static_cast<unsigned long>(r.minTime),
                    static_cast<unsigned long>(r.maxTime), static_cast<unsigned long>(r.lastTime));
            if (r.calls != 0) {
                gotoxy(70, row);
                cprintf("%8lu", Avg(r.totalTime, r.calls));
            }
            ++row;
        }
    }
    textattr(15);
}

void CTimeMeasure::ecranUpdate()
{
    if (mFrozen) {
        return;
    }
    std::int16_t counts[3];
    Counts(counts);
    const int records = counts[0] + counts[1] + counts[2];
    bool redraw = false;
    // New records shift the rows below them, so a change in any count needs a full redraw.
    if (mDrawnCounts[0] != counts[0] || mDrawnCounts[1] != counts[1] || mDrawnCounts[2] != counts[2]) {
        for (int t = 0; t < 3; ++t) {
            mDrawnCounts[t] = counts[t];
        }
        // Goes back to the top when the records no longer extend past the page. With 25 records,
        // position 10 shows the last 15 and is kept, while 11 would return to 0.
        if (mScroll + 14 >= records) {
            mScroll = 0;
        }
        redraw = true;
    } else if (mScroll > 0 && mScroll + 14 >= records) {
        mScroll = 0;
        redraw = true;
    }
    if (redraw) {
        ecranBkg();
        return;
    }
    DrawRows(false);
}

// Handles one key. The moved flag stands for a change of position, depth or view that needs a
// redraw at the end; the other keys draw for themselves if they need to.
void CTimeMeasure::ecranKey(unsigned short key)
{
    std::int16_t counts[3];
    Counts(counts);
    const int records = counts[0] + counts[1] + counts[2];
    bool moved = true;
    switch (key) {
    case 'O':
    case 'o':
        // Switching on only restarts the timer, because switching off has already cleared all
        // tables.
        mMeasuring = !mMeasuring;
        if (mMeasuring) {
            reset();
        } else {
            raz(true);
        }
        moved = false;
        break;
    case 'F':
    case 'f':
        logInfo();
        moved = false;
        break;
    case 'R':
    case 'r':
        raz(true);
        moved = false;
        break;
    case 'D':
    case 'd':
        // While frozen the drawing methods return early and leave the cleared screen alone;
        // measuring and the report key go on working.
        mFrozen = !mFrozen;
        if (mFrozen) {
            clrscr();
        } else {
            ecranBkg();
        }
        moved = false;
        break;
    case 'C':
    case 'c':
        // Interrupt records come first, so their number is the index of the first clocked record.
        // Adding the clocked count in the next case gives the first background record.
        mScroll = counts[1];
        break;
    case 'B':
    case 'b':
        mScroll = static_cast<std::int16_t>(counts[1] + counts[2]);
        break;
    case 0x111:
        mScroll = 0;
        break;
    case 0x112:
        if (mScroll > 0) {
            --mScroll;
        }
        break;
    case 0x113:
        // Places the last full page: with 20 records the position becomes 5 and rows show 5 to 19.
        // With 14 or fewer the result would be negative, so the key is ignored.
        if (records > 14) {
            mScroll = static_cast<std::int16_t>(records - 15);
        }
        break;
    case 0x114:
        // Stops at the same last page that the case above selects.
        if (mScroll + 15 < records) {
            ++mScroll;
        }
        break;
    case 0x110F:
        // The limit stays between 1 and 10: at 1 only top-level records are drawn, and the case
        // below stops raising it at 10.
        if (mDepthLimit > 1) {
            --mDepthLimit;
            mScroll = 0;
        }
        mScroll = static_cast<std::int16_t>(counts[1] + counts[2]);
        break;
    case 0x1110:
        if (mDepthLimit <= 9) {
            ++mDepthLimit;
        }
        mScroll = 0;
        break;
    case 0x2031:
        mElapsedView = false;
        break;
    case 0x2032:
        mElapsedView = true;
        break;
    default:
        moved = false;
        break;
    }
    if (moved && !mFrozen) {
        ecranBkg();
    }
}
