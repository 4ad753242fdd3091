#include "RTMonitoring.h"

#include <CString.h>
#include <NqzTimer.h>
#include <Wyx/WyxTime.h>

#include <sys/resource.h>
#include <unistd.h>

namespace Qrv::Tavrolix::Monitoring {

TaskInfo RTMonitoring::pInfos_X[RTMonitoring::TaskCount];
char RTMonitoring::S_DebugMemoryIt_c = ' ';
char RTMonitoring::S_DebugMemoryBgTask1_c = ' ';
char RTMonitoring::S_DebugMemoryBgTask2_c = ' ';

namespace {

CNqzTimer* g_clock = nullptr;

int ThreadUsage(struct rusage* usage)
{
    return getrusage(RUSAGE_THREAD, usage);
}

RTMonitoring::UsageSource g_usage = &ThreadUsage;

CNqzTimer& Clock()
{
    return g_clock != nullptr ? *g_clock : GL_NqzTimer_O;
}

void Refresh(TaskInfo& info)
{
    struct rusage usage {};
    if (g_usage(&usage) != 0) {
        return;
    }
    info.cpuTime = (static_cast<std::uint64_t>(usage.ru_utime.tv_sec) + static_cast<std::uint64_t>(usage.ru_stime.tv_sec)) *
                       1000000u +
                   static_cast<std::uint64_t>(usage.ru_utime.tv_usec) + static_cast<std::uint64_t>(usage.ru_stime.tv_usec);
    info.minorFaults = static_cast<std::int32_t>(usage.ru_minflt);
    info.majorFaults = static_cast<std::int32_t>(usage.ru_majflt);
    info.voluntarySwitches = static_cast<std::int32_t>(usage.ru_nvcsw);
    info.involuntarySwitches = static_cast<std::int32_t>(usage.ru_nivcsw);
}

void ConsumeReset(TaskInfo& info)
{
    if (info.resetRequested) {
        info.resetRequested = false;
        info.minorFaultsAtReset = info.minorFaults;
        info.majorFaultsAtReset = info.majorFaults;
    }
}

const char* const kNames[RTMonitoring::TaskCount] = {"SysLog   ", "ItRTPrc  ", "DspUart  ", "ClkPrc   ", "WyxUart  ",
                                                    "TallySrv ", "api_conio", "MallowEH ", "MallowS  ", "BgTask   "};

} // namespace

void RTMonitoring::SetClock(CNqzTimer* clock)
{
    g_clock = clock;
}

void RTMonitoring::SetUsageSource(UsageSource source)
{
    g_usage = source != nullptr ? source : &ThreadUsage;
}

void RTMonitoring::ClearAll()
{
    for (TaskInfo& info : pInfos_X) {
        info = TaskInfo{};
    }
}

void RTMonitoring::OnTaskStart(Task task)
{
    if (task >= TaskCount) {
        return;
    }
    TaskInfo& info = pInfos_X[task];
    info.thread = gettid();
    info.registered = 0;
    Refresh(info);
    info.startTick = Clock().GetCurrentTick();
    info.running = true;
    info.cpuTimeAtStart = info.cpuTime;
    ConsumeReset(info);
}

void RTMonitoring::OnTaskStop(Task task)
{
    if (task >= TaskCount) {
        return;
    }
    TaskInfo& info = pInfos_X[task];
    Refresh(info);
    const std::uint64_t now = Clock().GetCurrentTick();
    info.running = false;
    ++info.runCount;
    const std::uint64_t ticks = Clock().Elapsed(info.startTick, now);
    const std::uint64_t ms = Clock().TickToTime(ticks, 1000);
    const std::uint32_t duration = ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(ms);
    if (duration > info.maxDuration) {
        info.maxDuration = duration;
    }
    if (info.cpuTime > info.cpuTimeAtStart) {
        const std::uint64_t cpuMs = (info.cpuTime - info.cpuTimeAtStart) / 1000u;
        const std::uint32_t cpu = cpuMs > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(cpuMs);
        if (cpu > info.maxCpuTime) {
            info.maxCpuTime = cpu;
        }
    }
    ConsumeReset(info);
}

Task RTMonitoring::GetCurrentTask()
{
    const std::int64_t self = gettid();
    for (unsigned i = 0; i < TaskCount; ++i) {
        if (pInfos_X[i].thread == self && pInfos_X[i].registered == 0) {
            return static_cast<Task>(i);
        }
    }
    return NoTask;
}

const TaskInfo* RTMonitoring::GetInfo(Task task)
{
    static const TaskInfo empty{};
    return task < TaskCount ? &pInfos_X[task] : &empty;
}

void RTMonitoring::ResetMaxTime(Task task)
{
    if (task >= TaskCount) {
        return;
    }
    pInfos_X[task].maxDuration = 0;
    pInfos_X[task].maxCpuTime = 0;
    pInfos_X[task].resetRequested = true;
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
    const int majorSinceReset =
        info->majorFaults - info->majorFaultsAtReset > 0 ? info->majorFaults - info->majorFaultsAtReset : 0;
    char text[1024];
    Qrv::Tavrolix::CString::Format(text, sizeof text, "%s Pend %s Max %4d / %4d ms Count %10lld PF (%d) CS (%8d)",
                                   task < TaskCount ? kNames[task] : "????????", info->running ? "Yes" : " No",
                                   static_cast<int>(info->maxDuration), static_cast<int>(info->maxCpuTime),
                                   static_cast<long long>(info->runCount), majorSinceReset,
                                   static_cast<int>(info->involuntarySwitches));
    return text;
}

std::string RTMonitoring::GetMemoryDebugString()
{
    return std::string{S_DebugMemoryIt_c, S_DebugMemoryBgTask1_c, S_DebugMemoryBgTask2_c};
}

} // namespace Qrv::Tavrolix::Monitoring
