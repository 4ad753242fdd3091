#pragma once
// Statistics of the runtime's ten long-running tasks: each task reports the
// start and the end of every pass; the record keeps the longest pass, the
// most processor time of one pass, the pass count, page faults and context
// switches of the thread. Each record is written by its own task, and its
// maxima are also cleared by whoever resets them (the watchdog, the reset
// command); the screens and the watchdog read every record. So each field is
// a relaxed atomic: a value on its own, never torn, and a reset stored while
// its task runs is kept (the task's next longer pass is a new maximum).
#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <string>

class CNqzTimer;

namespace Qrv::Tavrolix::Monitoring {

enum Task : unsigned {
    SysLog = 0,
    ItRTPrc = 1,
    DspUart = 2,
    ClkPrc = 3,
    WyxUart = 4,
    TallySrv = 5,
    ApiConio = 6,
    MallowEH = 7,
    MallowS = 8,
    BgTask = 9,
    NoTask = 10,
};

struct TaskInfo {
    std::atomic<std::uint64_t> cpuTime{0};
    std::atomic<std::uint64_t> cpuTimeAtStart{0};
    std::atomic<std::uint64_t> startTick{0};
    std::atomic<std::uint64_t> runCount{0};
    std::atomic<bool> running{false};
    std::atomic<bool> resetRequested{false};
    std::atomic<std::uint32_t> maxDuration{0};
    std::atomic<std::uint32_t> maxCpuTime{0};
    std::atomic<std::int32_t> minorFaults{0};
    std::atomic<std::int32_t> majorFaults{0};
    std::atomic<std::int32_t> minorFaultsAtReset{0};
    std::atomic<std::int32_t> majorFaultsAtReset{0};
    std::atomic<std::int32_t> voluntarySwitches{0};
    std::atomic<std::int32_t> involuntarySwitches{0};
    std::atomic<std::int64_t> thread{-1};
    std::atomic<std::int32_t> registered{-1};
};

class RTMonitoring {
public:
    static constexpr unsigned TaskCount = 10;

    static void OnTaskStart(Task task);
    static void OnTaskStop(Task task);
    static Task GetCurrentTask();
    static const TaskInfo* GetInfo(Task task);
    static void ResetMaxTime(Task task);
    static void ResetMaxTime();
    static std::string ToString(Task task);
    static void SetDebugMemoryIt(char c) { S_DebugMemoryIt_c.store(c, std::memory_order_relaxed); }
    static void SetDebugMemoryBgLevel1(char c) { S_DebugMemoryBgTask1_c.store(c, std::memory_order_relaxed); }
    static void SetDebugMemoryBgLevel2(char c) { S_DebugMemoryBgTask2_c.store(c, std::memory_order_relaxed); }
    static std::string GetMemoryDebugString();

    // Test seams: the tick clock (GL_NqzTimer_O by default) and the source
    // of the thread's resource usage (getrusage of the calling thread).
    using UsageSource = int (*)(struct rusage*);
    static void SetClock(CNqzTimer* clock);
    static void SetUsageSource(UsageSource source);
    // Clears every record (tests only).
    static void ClearAll();

    static TaskInfo pInfos_X[TaskCount];
    // Set by the tasks, read by the watchdog's report.
    static std::atomic<char> S_DebugMemoryIt_c;
    static std::atomic<char> S_DebugMemoryBgTask1_c;
    static std::atomic<char> S_DebugMemoryBgTask2_c;
};

} // namespace Qrv::Tavrolix::Monitoring
