/*
 * Keeps run statistics for a fixed set of tasks: passes, longest duration, CPU time, page faults
 * and context switches. Each task calls OnTaskStart and OnTaskStop around a pass on its own
 * thread, since the kernel counters are read for the calling thread. The results go into the
 * task's slot of pInfos_X, from which other threads read through relaxed atomics, so values read
 * together may belong to different moments. A reset from elsewhere clears the maxima at once and
 * leaves a flag that the task takes up at its next start or stop.
 */
#include "RTMonitoring.h"

#include <CString.h>
#include <NqzTimer.h>
#include <Wyx/WyxTime.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Qrv::Tavrolix::Monitoring {

TaskInfo RTMonitoring::pInfos_X[RTMonitoring::TaskCount];
std::atomic<char> RTMonitoring::S_DebugMemoryIt_c{' '};
std::atomic<char> RTMonitoring::S_DebugMemoryBgTask1_c{' '};
std::atomic<char> RTMonitoring::S_DebugMemoryBgTask2_c{' '};

namespace {

// Test seams, set while the tasks run.
std::atomic<CNqzTimer*> g_clock{nullptr};

int ThreadUsage(struct rusage* usage)
{
    // Counts the calling thread alone, so Refresh has to run on the thread of the task it fills
    // in.
    return getrusage(RUSAGE_THREAD, usage);
}

std::atomic<RTMonitoring::UsageSource> g_usage{&ThreadUsage};

// The calling thread's id, asked of the kernel once per thread: a task
// records it at every start. A child made by fork asks again (its one
// thread has an id of its own).
thread_local std::int64_t t_threadId = -1;

// Runs in the child on its one thread, and so clears exactly the copy that fork carried over.
void ForgetThreadIdInChild() { t_threadId = -1; }

std::int64_t ThreadId()
{
    if (t_threadId < 0) {
        // The static makes the registration happen once for the process, whichever thread comes
        // first.
        static const int registered = pthread_atfork(nullptr, nullptr, &ForgetThreadIdInChild);
        (void)registered;
        t_threadId = gettid();
    }
    return t_threadId;
}

CNqzTimer& Clock()
{
    CNqzTimer* clock = g_clock.load(std::memory_order_acquire);
    // Without a clock set for a test the global timer is used.
    return clock != nullptr ? *clock : GL_NqzTimer_O;
}

constexpr auto Relaxed = std::memory_order_relaxed;

template <typename T> T Get(const std::atomic<T>& field)
{
    return field.load(Relaxed);
}

template <typename T, typename V> void Put(std::atomic<T>& field, V value)
{
    field.store(static_cast<T>(value), Relaxed);
}

void Refresh(TaskInfo& info)
{
    struct rusage usage {};
    // When the call fails the former counters stay, and the pass then adds no CPU time.
    if (g_usage.load(std::memory_order_acquire)(&usage) != 0) {
        return;
    }
    // User and system time together in microseconds: 1.25 s and 0.5 s give 1750000.
    Put(info.cpuTime, (static_cast<std::uint64_t>(usage.ru_utime.tv_sec) + static_cast<std::uint64_t>(usage.ru_stime.tv_sec)) *
                          1000000u +
                      static_cast<std::uint64_t>(usage.ru_utime.tv_usec) + static_cast<std::uint64_t>(usage.ru_stime.tv_usec));
    Put(info.minorFaults, usage.ru_minflt);
    Put(info.majorFaults, usage.ru_majflt);
    Put(info.voluntarySwitches, usage.ru_nvcsw);
    Put(info.involuntarySwitches, usage.ru_nivcsw);
}

// The task's own side of a reset asked from elsewhere: the fault counts
// start again from here.
void ConsumeReset(TaskInfo& info)
{
    // The plain load keeps the usual case cheap; the exchange then takes the request and clears it
    // in one step. Call this after Refresh, so that the new base is the current count.
    if (Get(info.resetRequested) && info.resetRequested.exchange(false, Relaxed)) {
        Put(info.minorFaultsAtReset, Get(info.minorFaults));
        Put(info.majorFaultsAtReset, Get(info.majorFaults));
    }
}

// Raises a maximum; a reset stored meanwhile stays unless this pass is
// longer than what is left.
void Raise(std::atomic<std::uint32_t>& maximum, std::uint32_t value)
{
    std::uint32_t seen = Get(maximum);
    // A failed exchange loads the current maximum into seen, and the comparison is made again with
    // it.
    while (value > seen && !maximum.compare_exchange_weak(seen, value, Relaxed)) {
    }
}

// Indexed by Task, so the order must follow the enumeration; names are padded to nine characters
// to keep the columns of ToString aligned.
const char* const kNames[RTMonitoring::TaskCount] = {"SysLog   ", "ItRTPrc  ", "DspUart  ", "ClkPrc   ", "WyxUart  ",
                                                    "TallySrv ", "api_conio", "MallowEH ", "MallowS  ", "BgTask   "};

} // namespace

// Only the pointer is kept, so the clock must outlive its use here. Null brings the global timer
// back.
void RTMonitoring::SetClock(CNqzTimer* clock)
{
    g_clock.store(clock, std::memory_order_release);
}

void RTMonitoring::SetUsageSource(UsageSource source)
{
    // Null puts the kernel source back, so Refresh can call the pointer without a check.
    g_usage.store(source != nullptr ? source : &ThreadUsage, std::memory_order_release);
}

void RTMonitoring::ClearAll()
{
    // Atomics cannot be copied as a whole, so each field is set from a fresh TaskInfo. A field
    // added there needs a line here too.
    const TaskInfo cleared;
    for (TaskInfo& info : pInfos_X) {
        Put(info.cpuTime, Get(cleared.cpuTime));
        Put(info.cpuTimeAtStart, Get(cleared.cpuTimeAtStart));
        Put(info.startTick, Get(cleared.startTick));
        Put(info.runCount, Get(cleared.runCount));
        Put(info.running, Get(cleared.running));
        Put(info.resetRequested, Get(cleared.resetRequested));
        Put(info.maxDuration, Get(cleared.maxDuration));
        Put(info.maxCpuTime, Get(cleared.maxCpuTime));
        Put(info.minorFaults, Get(cleared.minorFaults));
        Put(info.majorFaults, Get(cleared.majorFaults));
        Put(info.minorFaultsAtReset, Get(cleared.minorFaultsAtReset));
        Put(info.majorFaultsAtReset, Get(cleared.majorFaultsAtReset));
        Put(info.voluntarySwitches, Get(cleared.voluntarySwitches));
        Put(info.involuntarySwitches, Get(cleared.involuntarySwitches));
        Put(info.thread, Get(cleared.thread));
        Put(info.registered, Get(cleared.registered));
    }
}

void RTMonitoring::OnTaskStart(Task task)
{
    if (task >= TaskCount) {
        return;
    }
    TaskInfo& info = pInfos_X[task];
    Put(info.thread, ThreadId());
    // GetCurrentTask accepts a slot only with the value 0 here.
    Put(info.registered, 0);
    Refresh(info);
    Put(info.startTick, Clock().GetCurrentTick());
    Put(info.running, true);
    // Must follow Refresh, or the base would be the CPU time at the end of the previous pass and
    // the time between passes would count as well.
    Put(info.cpuTimeAtStart, Get(info.cpuTime));
    ConsumeReset(info);
}

void RTMonitoring::OnTaskStop(Task task)
{
    if (task >= TaskCount) {
        return;
    }
    TaskInfo& info = pInfos_X[task];
    // Read first, so that the bookkeeping below adds nothing to the pass.
    Refresh(info);
    const std::uint64_t now = Clock().GetCurrentTick();
    Put(info.running, false);
    Put(info.runCount, Get(info.runCount) + 1); // this task alone counts its passes
    const std::uint64_t ticks = Clock().Elapsed(Get(info.startTick), now);
    const std::uint64_t ms = Clock().TickToTime(ticks, 1000);
    // Capped at the 32-bit maximum instead of wrapping to a small number.
    Raise(info.maxDuration, ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(ms));
    const std::uint64_t cpuTime = Get(info.cpuTime);
    const std::uint64_t cpuTimeAtStart = Get(info.cpuTimeAtStart);
    // Guards the unsigned subtraction. Part milliseconds are cut off: 1999 microseconds count as 1
    // ms.
    if (cpuTime > cpuTimeAtStart) {
        const std::uint64_t cpuMs = (cpuTime - cpuTimeAtStart) / 1000u;
        Raise(info.maxCpuTime, cpuMs > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(cpuMs));
    }
    // A reset asked for during the pass takes its fault base here. The start tick is untouched by
    // it, so this pass still enters the cleared maximum with its full duration.
    ConsumeReset(info);
}

// Slots keep their thread id after a stop, so the task is found between passes too. If one thread
// has served several tasks, the lowest index wins.
Task RTMonitoring::GetCurrentTask()
{
    const std::int64_t self = ThreadId();
    for (unsigned i = 0; i < TaskCount; ++i) {
        if (Get(pInfos_X[i].thread) == self && Get(pInfos_X[i].registered) == 0) {
            return static_cast<Task>(i);
        }
    }
    return NoTask;
}

const TaskInfo* RTMonitoring::GetInfo(Task task)
{
    static const TaskInfo empty{};
    // An index out of range gives an empty record, so callers need no null check.
    return task < TaskCount ? &pInfos_X[task] : &empty;
}

void RTMonitoring::ResetMaxTime(Task task)
{
    if (task >= TaskCount) {
        return;
    }
    Put(pInfos_X[task].maxDuration, 0);
    Put(pInfos_X[task].maxCpuTime, 0);
    // The fault base is left to the task, because its stored counts are as old as its last start
    // or stop and it alone can refresh them.
    Put(pInfos_X[task].resetRequested, true);
}

void RTMonitoring::ResetMaxTime()
{
    for (unsigned i = 0; i < TaskCount; ++i) {
        ResetMaxTime(static_cast<Task>(i));
    }
}

std::string RTMonitoring::ToString(Task task)
{
    const TaskInfo* info = GetInfo(task);
    const std::int32_t majorFaults = Get(info->majorFaults);
    const std::int32_t majorFaultsAtReset = Get(info->majorFaultsAtReset);
    // Not below zero: a task started again on a new thread counts its faults from 0, while the
    // base may still hold the old thread's count.
    const int majorSinceReset = majorFaults - majorFaultsAtReset > 0 ? majorFaults - majorFaultsAtReset : 0;
    char text[1024];
    Qrv::Tavrolix::CString::Format(text, sizeof text, "%s Pend %s Max %4d / %4d ms Count %10lld PF (%d) CS (%8d)",
                                   task < TaskCount ? kNames[task] : "????????", Get(info->running) ? "Yes" : " No",
                                   static_cast<int>(Get(info->maxDuration)), static_cast<int>(Get(info->maxCpuTime)),
                                   static_cast<long long>(Get(info->runCount)), majorSinceReset,
                                   static_cast<int>(Get(info->involuntarySwitches)));
    return text;
}

std::string RTMonitoring::GetMemoryDebugString()
{
    // One character per marker in a fixed order; a marker that was never set shows as a blank.
    return std::string{S_DebugMemoryIt_c.load(Relaxed), S_DebugMemoryBgTask1_c.load(Relaxed),
                       S_DebugMemoryBgTask2_c.load(Relaxed)};
}

} // namespace Qrv::Tavrolix::Monitoring
