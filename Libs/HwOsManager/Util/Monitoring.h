#pragma once
// The real-time supervisor: the health record of the runtime's real-time
// work and the watchdog of the microcode. The real-time thread feeds it twice
// per field (ProcessRTBlanking, FillItLine at every step, ProcessRTSendCmd);
// error flags raise alarms, which are logged and, with an alarm mode, queued
// with their text for the application; BgTask ends the start-up phase and
// writes the periodic report.
#include "ClockValue.h"
#include <HwOsBase/RelaxedFigure.h>

#include <cstdint>

enum MON_ALARM_TYPES : unsigned {
    MON_ALARM_IRQ_EXCEED = 1,
    MON_ALARM_IRQ_DIVERGENCE = 2,
    MON_ALARM_CACHE_ERROR = 3,
    MON_ALARM_SCSI_READ = 4,
    MON_ALARM_SCSI_WRITE = 5,
    MON_ALARM_DB_CLIP_TIMEOUT = 6,
    MON_ALARM_TEVO_NOTIFY_LOST = 7,
    MON_ALARM_DB_LOCAL_CLIPS = 8,
    MON_ALARM_DB_INDEX_MISMATCH = 9,
    MON_ALARM_TRACING = 10,
    MON_ALARM_NETWORK_TABLE = 11,
    MON_ALARM_TRAINS_DESYNC = 12,
    MON_ALARM_PARITY = 13,
    MON_ALARM_UC_EXCEPTION = 14,
    MON_ALARM_EXCEPTION = 15,
    MON_ALARM_PCIE = 16,
    MON_ALARM_FREEZE_LOCAL = 17,
    MON_ALARM_SLOW_BGTASK = 18,
    MON_ALARM_QUEUE_OVERFLOW = 19,
    MON_ALARM_FREEZE_REMOTE = 20,
    MON_ALARM_RECORDER = 21,
};

enum MON_OFFSETDATA_TYPES : unsigned {
    MON_OFFSET_PLAYER0 = 0,
    MON_OFFSET_PLAYER5 = 5,
    MON_OFFSET_OTHER = 6,
};

enum MON_UCINSTRUCTIONS : unsigned {
    MON_UC_CLEAR_COUNTERS = 0,
};

// The figures are written by the real-time thread (most of them under the
// global lock, some before it) and by the clocked thread, and read by the
// debug screens, the report and the watchdog: each is a RelaxedFigure. A
// figure changed under the lock, or by one thread alone, takes the
// one-writer changes; those counted outside the lock (interrupt counts and
// time-outs, the lateness before the lock, the clocked figures) or reset
// without it by the background task (the field count, the count of command
// works) take the atomic ones.
template <typename T> using MonFigure = RelaxedFigure<T>;

struct MON_STAT6 {
    MonFigure<std::uint32_t> minimum;
    MonFigure<std::uint32_t> current;
    MonFigure<std::uint32_t> maximum;
    MonFigure<std::uint32_t> sum;
    MonFigure<std::uint32_t> mean;
    MonFigure<std::uint32_t> aboveTwiceMean;
};

struct MON_RATE {
    MonFigure<double> average;
    MonFigure<double> maximum;
    MonFigure<std::uint32_t> queueUsage;
    MonFigure<std::uint32_t> count;
};

class CMonitoring {
public:
    static constexpr int Steps = 59;
    static constexpr int AlarmSlots = 22;
    static constexpr int TextSize = 87;
    static constexpr int SerialWorst = 100;
    static constexpr int Words = 17;
    static constexpr int Rates = 11;
    static constexpr unsigned BlockOffset = 0x3124;
    static constexpr unsigned InstructionOffset = 0xBF;
    static constexpr unsigned LogChannel = 185;

    explicit CMonitoring(bool keepZeroLines);
    ~CMonitoring() = default;
    CMonitoring(const CMonitoring&) = delete;
    CMonitoring& operator=(const CMonitoring&) = delete;

    void Reset();
    void BgTask();
    void ProcessRTBlanking();
    void ProcessRTSendCmd();
    void FillItLine(unsigned short line, unsigned short step);
    bool FilterIrqExceed(unsigned short line, unsigned short step) const;
    void SetItTaskDuration(unsigned char part, unsigned us);
    void SetClockedTaskDuration(unsigned us);
    void SetOffsetData(unsigned value, MON_OFFSETDATA_TYPES kind);
    void SetErrorFlag(bool set, unsigned char error, const char* text);
    bool GetErrorFlag(unsigned error) const { return error < 32 && (errorFlags >> error & 1u) != 0; }
    bool GetErrorFlagHist(unsigned error) const { return error < 32 && (errorFlagsHistory >> error & 1u) != 0; }
    void SendAlarm(MON_ALARM_TYPES number, const char* text);
    void DequeueAlarm();
    void SendUcInstruction(MON_UCINSTRUCTIONS instruction);
    void StartSerialMeasure();
    void ValidateSerialMeasure() { serialMeasureValid = true; }
    void StopSerialMeasure();
    void SerialMeasures(unsigned us);
    void RequestClearRates() { clearRatesRequested = true; }
    void ClearRatesDone() { clearRatesRequested = false; }
    bool IsClearRatesRequired() const { return clearRatesRequested; }
    unsigned RateStatisticsPeriod() const { return fieldsPerPeriod; }
    void InitNames();
    void Write2File(unsigned char mode, bool exiting);

    bool AlarmsAllowed() const { return !startupPhase && !disabled; }

    // Seam: where the supervisor's lines go (channel 185 of the log server
    // by default); null restores it.
    using LogSink = void (*)(unsigned char criticity, unsigned short code, const char* text);
    static void SetLogSink(LogSink sink);

    // Settings and phases.
    MonFigure<std::uint32_t> fieldsPerPeriod = 100;
    MonFigure<std::uint32_t> fieldsPerSecond = 50;
    MonFigure<bool> keepZeroLines = false;
    MonFigure<bool> startupPhase = true;
    MonFigure<bool> disabled = false;
    MonFigure<bool> exceedLatch = false;
    MonFigure<std::uint32_t> exceedThreshold = 65;
    MonFigure<std::uint32_t> alarmMode = 0;
    MonFigure<bool> clearRatesRequested = false;

    // Fields and interrupt counters.
    MonFigure<std::uint32_t> fieldCount = 0;
    MonFigure<std::uint32_t> sendCmdCount = 0;
    MonFigure<std::uint32_t> lockEntries = 0;
    MonFigure<std::uint32_t> lockExits = 0;
    // Divergent field ticks counted: the sum of |expected - read|.
    MonFigure<std::int32_t> irqDivergence = 0;
    MonFigure<std::uint32_t> irqExceedCount = 0;
    MonFigure<std::uint32_t> intrCount = 0;
    MonFigure<std::uint32_t> intrCountByKind[2] = {};
    MonFigure<std::uint32_t> intrTimeouts[2] = {};
    MonFigure<std::uint32_t> intrTooLate[2] = {};
    MonFigure<std::uint32_t> periodMin = 0;
    MonFigure<std::uint32_t> periodCur = 0;
    MonFigure<std::uint32_t> periodMax = 0;
    MonFigure<std::uint32_t> periodSum = 0;
    MonFigure<std::uint32_t> waitMin[2] = {};
    MonFigure<std::uint32_t> waitCur[2] = {};
    MonFigure<std::uint32_t> waitMax[2] = {};
    MonFigure<std::uint32_t> waitSum[2] = {};
    MON_STAT6 latencyBefore[2] = {};
    MON_STAT6 latencyAfter[2] = {};

    // Task durations (microseconds).
    MonFigure<std::uint64_t> itTaskTotal[4] = {};
    MonFigure<std::uint32_t> itTaskLast[4] = {};
    MonFigure<std::uint32_t> itTaskMean[4] = {};
    MonFigure<std::uint32_t> itTaskMax[4] = {};
    MonFigure<std::uint64_t> clockedTotal = 0;
    MonFigure<std::uint32_t> clockedCount = 0;
    MonFigure<std::uint32_t> clockedLast = 0;
    MonFigure<std::uint32_t> clockedMean = 0;
    MonFigure<std::uint32_t> clockedMax = 0;

    // Step profile.
    char stepName[Steps][11] = {};
    MonFigure<std::uint64_t> stepLineSum[Steps] = {};
    MonFigure<std::uint64_t> stepDeltaSum[Steps] = {};
    MonFigure<std::uint32_t> line[Steps] = {};
    MonFigure<std::uint32_t> meanLine[Steps] = {};
    MonFigure<std::uint32_t> maxLine[Steps] = {};
    MonFigure<std::uint32_t> delta[Steps] = {};
    MonFigure<std::uint32_t> meanDelta[Steps] = {};
    MonFigure<std::uint32_t> maxDelta[Steps] = {};

    // Microcode link.
    volatile std::uint8_t* ucodeBlock = nullptr;
    MonFigure<std::uint32_t> ucodeWords[Words] = {};
    MonFigure<std::uint64_t> lastBlankingTick = 0;
    MonFigure<std::uint32_t> lastPeriodUs = 0;
    MonFigure<bool> word44Changed = false;
    MonFigure<bool> word52Changed = false;
    MonFigure<std::uint32_t> word60Changes = 0;
    MonFigure<std::uint64_t> word56ChangeSeconds = 0;
    MonFigure<std::uint64_t> word56ChangeTick = 0;
    MonFigure<std::uint32_t> word64Copy = 0;
    MonFigure<bool> ucodeFrozen = false;
    MonFigure<bool> simulateFreeze = false;
    MonFigure<std::uint32_t> offsetData[7] = {};
    MonFigure<std::uint32_t> offsetReference[7] = {};
    MonFigure<std::uint32_t> offsetDelta[7] = {};

    // Companions of the microcode checks, one set for the process.
    static std::uint32_t S_LastTick;
    static std::uint32_t S_FrozenFields;
    static bool S_FrozenLogged;
    static std::uint8_t S_DivergenceCount;

    // Error flags and alarms.
    MonFigure<std::uint32_t> errorFlags = 0;
    MonFigure<std::uint32_t> errorFlagsHistory = 0;
    MonFigure<std::uint32_t> activeAlarms = 0;
    MonFigure<std::uint32_t> alarmHistory = 0;
    std::uint32_t alarmQueue[AlarmSlots] = {};
    char alarmText[AlarmSlots][TextSize] = {};

    // Other.
    MonFigure<std::uint32_t> serialWorst[SerialWorst] = {};
    MonFigure<bool> serialMeasureValid = false;
    Qrv::Tavrolix::Clock::ClockValue resetDate;

    // Report-only figures, filled by the application.
    MonFigure<std::uint64_t> bgSpeedSum = 0;
    MonFigure<std::uint32_t> bgSpeedLast = 0;
    MonFigure<std::uint32_t> bgSpeedMin = 0xFFFF;
    MonFigure<std::uint32_t> bgSpeedMax = 0;
    MonFigure<std::uint64_t> bytesWritten = 0;
    MonFigure<std::uint32_t> sdtiCmdTimeouts = 0;
    MonFigure<std::uint32_t> sdtiBroadcastTimeouts = 0;
    MonFigure<std::uint32_t> sdtiLight = 0;
    MonFigure<std::uint32_t> sdtiHeavy = 0;
    MonFigure<std::uint32_t> cpuMHz = 0;
    MonFigure<std::uint32_t> memoryPercent = 0;
    MON_RATE rates[Rates] = {};

private:
    void Log(unsigned char criticity, unsigned short code, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    void ClearStatistics();
    std::uint32_t Word(int k) const;
};

// The published supervisor; null until the hub (or the host) sets it.
extern CMonitoring* GL_pMonitoring_O;
