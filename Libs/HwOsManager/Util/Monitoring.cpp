/*
 * Keeps per-field supervision figures and turns abnormal ones into alarms. In each field
 * ProcessRTBlanking compares the microcode's words with the previous ones, FillItLine records the
 * line reached by each interrupt step, and ProcessRTSendCmd counts the field for the periodic
 * report. Errors pass through SetErrorFlag to SendAlarm, which logs them and, if alarmMode is set,
 * queues them for DequeueAlarm. BgTask ends the start-up phase, during which no alarm is sent. The
 * means divide by fieldCount, which the caller advances.
 */
#include "Monitoring.h"

#include "CString.h"
#include "SysLogServer.h"
#include "SystemClock.h"
#include "SupervisionHooks.h"
#include "TimeMeasure.h"

#include <HwOsBase/ComramWindow.h>
#include <HwOsBase/GlobalIntLock.h>
#include <HwOsBase/ProcessRT.h>
#include <HwOsBase/StableRead.h>
#include <NqzTimer.h>
#include <ParameterStore/Config.h>

#include <endian.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <ctime>

CMonitoring* GL_pMonitoring_O = nullptr;

// Shared by all instances and left alone by Reset(), so the tick is still compared with the last
// one read after the statistics are cleared.
std::uint32_t CMonitoring::S_LastTick = 0;
std::uint32_t CMonitoring::S_FrozenFields = 0;
bool CMonitoring::S_FrozenLogged = false;
std::uint8_t CMonitoring::S_DivergenceCount = 0;

namespace {

// The divergence total is a report figure: a burst of missed fields from a
// corrupt tick holds it at its bound instead of overflowing.
std::int32_t SaturatingSum(std::int32_t total, std::int32_t add)
{
    const std::int64_t sum = std::int64_t{total} + add;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

using Qrv::Tavrolix::CString;

constexpr unsigned short AlarmCode = 0x500;

// Indexed by alarm number. Number 0 means no alarm and has no format; each other entry takes
// exactly one string.
const char* const AlarmFormats[22] = {
    nullptr,
    "ALARM - IRQ exit line exceed            - %s",
    "ALARM - IRQ divergence                  - %s",
    "ALARM - Cache error                     - %s",
    "ALARM - SCSI read error                 - %s",
    "ALARM - SCSI write error                - %s",
    "ALARM - DB corruption - Clip op timeout - %s",
    "ALARM - Tevo corruption - Notify lost   - %s",
    "ALARM - DB corruption - Local clips     - %s",
    "ALARM - DB corruption - Index mismatch  - %s",
    "ALARM - Tracing - Contact Tavrolix Team - %s",
    "ALARM - Network Machines Table corrupt  - %s",
    "ALARM - Trains desynchronized           - %s",
    "ALARM - Parity violation                - %s",
    "ALARM - UC exception                    - %s",
    "ALARM - Exception    - Contact Tavrolix - %s",
    "ALARM - PCIe hardware issue             - %s",
    "ALARM - Freeze on local material        - %s",
    "ALARM - Slow BgTask                     - %s",
    "ALARM - Queue overflow                  - %s",
    "ALARM - Freeze on remote material       - %s",
    "ALARM - Recorder perturbation           - %s",
};

// Error n raises alarm ErrorAlarm[n].alarm (0: none); once: only while the
// alarm's history bit is clear.
struct ErrorAlarm {
    unsigned alarm;
    bool once;
};
// Indexed by error number: error 3 raises alarm 6 once, while error 11 raises alarm 17 each time.
// Errors 0 to 2 only set their flag.
constexpr ErrorAlarm ErrorAlarms[16] = {
    {0, false},  {0, false},  {0, false},  {6, true},   {7, true},   {8, true},   {9, true},   {11, true},
    {12, true},  {13, true},  {16, true},  {17, false}, {18, true},  {19, true},  {20, false}, {21, false},
};

void DefaultSink(unsigned char criticity, unsigned short code, const char* text)
{
    // The text is already formatted, so it is passed through "%s"; a percent sign in it must not
    // be read as a format again.
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(CMonitoring::LogChannel, criticity,
                                                            static_cast<short>(code), 0, 0, "%s", text);
}

CMonitoring::LogSink g_sink = nullptr;

// Without a configuration each parameter reads as 0, which for the video standard means 50 Hz.
unsigned Param(CONFIGPARAM id)
{
    const CConfig* config = GL_pConfig_O;
    return config != nullptr ? config->GetIntegerParameterValue(id) : 0;
}

// A null source gives an empty string. strncpy does not terminate a text that fills the space, so
// the last byte is set by hand; size must be at least 1.
void CopyText(char* to, const char* from, std::size_t size)
{
    std::strncpy(to, from != nullptr ? from : "", size - 1);
    to[size - 1] = '\0';
}

using Lock = SupervisionHooks::Lock;

void ClearStat6(MON_STAT6& s)
{
    s = MON_STAT6{};
}

} // namespace

// Null brings back the default sink, which writes to the system log.
void CMonitoring::SetLogSink(LogSink sink)
{
    g_sink = sink;
}

void CMonitoring::Log(unsigned char criticity, unsigned short code, const char* format, ...)
{
    char text[200];
    va_list args;
    va_start(args, format);
    CString::VFormat(text, sizeof text, format, args);
    va_end(args);
    (g_sink != nullptr ? g_sink : &DefaultSink)(criticity, code, text);
}

CMonitoring::CMonitoring(bool keepZero) : keepZeroLines(keepZero)
{
    const bool is50Hz = Param(CFG_PARAM_VIDEO_STANDARD) == 0;
    // Two seconds of fields: 100 at 50 Hz, 120 at 60 Hz.
    fieldsPerPeriod = is50Hz ? 100 : 120;
    fieldsPerSecond = is50Hz ? 50 : 60;
    SupervisionHooks::Install();
    // The window may not be set yet. ProcessRTBlanking looks it up again in each field, so a
    // supervisor built early still finds it later.
    if (_MMAP_COMRAM* window = ZoltGetComramWindow()) {
        ucodeBlock = reinterpret_cast<volatile std::uint8_t*>(window) + BlockOffset;
    }
    Reset();
    InitNames();
    word56ChangeTick = GL_NqzTimer_O.GetCurrentTick();
}

void CMonitoring::InitNames()
{
    static const char* const Names[Steps] = {
        "Blk Start ", "V_It_  Blk", "Sdti   Blk", "InfRec Blk", "AVMgr  Blk", "Users  Blk", "ResMg  Blk",
        "Blk End   ", "SndCdStart", "Grab Info ", "SerialSlw ", "Monitoring", "Ltc In    ", "Tc Rec    ",
        "PlaySwitch", "SendCmdCfg", "Ltc Out   ", "GestConNot", "Gest DB   ", "VidTransit", "Man Gbe   ",
        "ResMgr It ", "User 0    ", "User 1    ", "User 2    ", "User 3    ", "User 4    ", "User 5    ",
        "User 6    ", "User 7    ", "Miscell 2 ", "CtlMgr It ", "User Layer", "DialSyncTL", "ChangeConf",
        "SndCmdHard", "Lock Play ", "Miscell 3 ", "SyncStatus", "DataSavGrp", "Brz Glb It", "Brz Gbe It",
        "RtEndUsr0 ", "RtEndUsr1 ", "RtEndUsr2 ", "RtEndUsr3 ", "RtEndUsr4 ", "RtEndUsr5 ", "RtEndUsr6 ",
        "RtEndUsr7 ", "MnQrvRTEnd", "SndCd End ", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < Steps; ++i) {
        // Steps without a name get ten blanks, the same width as the named ones.
        CopyText(stepName[i], Names[i] != nullptr ? Names[i] : "          ", sizeof stepName[i]);
    }
}

// Reset() calls this with the lock held. The alarm queue, the alarm texts and the active bits are
// kept, so alarms still waiting survive a reset; clearing alarmHistory lets the once-only alarms
// be raised again.
void CMonitoring::ClearStatistics()
{
    fieldCount.AtomicExchange(0);
    StoreAll(stepLineSum);
    StoreAll(stepDeltaSum);
    StoreAll(line);
    StoreAll(meanLine);
    StoreAll(maxLine);
    StoreAll(delta);
    StoreAll(meanDelta);
    StoreAll(maxDelta);
    StoreAll(itTaskTotal);
    StoreAll(itTaskLast);
    StoreAll(itTaskMean);
    StoreAll(itTaskMax);
    clockedTotal = 0;
    clockedCount = clockedLast = clockedMean = clockedMax = 0;
    intrCount = 0;
    StoreAll(intrCountByKind);
    StoreAll(intrTimeouts);
    StoreAll(intrTooLate);
    periodMin = periodCur = periodMax = periodSum = 0;
    StoreAll(waitMin);
    StoreAll(waitCur);
    StoreAll(waitMax);
    StoreAll(waitSum);
    ClearStat6(latencyBefore[0]);
    ClearStat6(latencyBefore[1]);
    ClearStat6(latencyAfter[0]);
    ClearStat6(latencyAfter[1]);
    irqDivergence = 0;
    irqExceedCount = 0;
    errorFlags = 0;
    errorFlagsHistory = 0;
    alarmHistory = 0;
    StoreAll(serialWorst);
    serialMeasureValid = false;
    bgSpeedSum = 0;
    bgSpeedLast = bgSpeedMax = 0;
    bgSpeedMin = 0xFFFFu;
    bytesWritten = 0;
    sdtiCmdTimeouts = sdtiBroadcastTimeouts = sdtiLight = sdtiHeavy = 0;
    cpuMHz = memoryPercent = 0;
    for (MON_RATE& rate : rates) {
        rate = MON_RATE{};
    }
    for (int k = 0; k < 7; ++k) {
        // The present values become the new reference, so the differences restart from 0 while the
        // data itself is kept.
        offsetReference[k] = offsetData[k].load();
    }
    StoreAll(offsetDelta);
}

void CMonitoring::Reset()
{
    {
        // The lock covers only the clearing. The clock read, the log line and the microcode
        // instruction follow after its release, which keeps the locked section short.
        Lock lock;
        if (CTimeMeasure* measure = gpMeasure) {
            measure->raz(false);
        }
        ClearStatistics();
    }
    Qrv::Tavrolix::Clock::SystemClock().Get(resetDate);
    Log(1, 0, "Monitoring Reset");
    SendUcInstruction(MON_UC_CLEAR_COUNTERS);
}

void CMonitoring::BgTask()
{
    if (disabled) {
        return;
    }
    // More than 700 fields is about 14 s at 50 Hz. The reset then drops the start-up figures, but
    // bytesWritten is saved around it because that total must include the start-up.
    if (startupPhase && fieldCount > 700) {
        startupPhase = false;
        const std::uint64_t bytes = bytesWritten;
        Reset();
        bytesWritten = bytes;
    }
    // 900 seconds of fields: a report follows about every 15 minutes, after 45000 fields at 50 Hz
    // or 54000 at 60 Hz.
    if (fieldsPerSecond * 900u < sendCmdCount) {
        Write2File(0, false);
        sendCmdCount.AtomicExchange(0);
    }
}

// Words are 32-bit and big-endian, hence the byte step of 4 and the conversion. ucodeBlock must
// not be null here.
std::uint32_t CMonitoring::Word(int k) const
{
    return be32toh(ReadStableTo_32(ucodeBlock + 4 * k));
}

// Takes one snapshot of the microcode words per field and works only on differences from the last
// snapshot. It checks the tick first, for a freeze and then for skipped or repeated fields, and
// then turns changes in single words into error flags or alarms.
void CMonitoring::ProcessRTBlanking()
{
    CTimeMeasure* measure = gpMeasure;
    if (measure != nullptr) {
        measure->startInInt("CMonitoring:ProcessRTBlk");
    }
    const std::uint32_t previousTick = S_LastTick;
    std::uint32_t previous[Words];
    for (int k = 0; k < Words; ++k) {
        // The old words are saved before the new ones overwrite them, for the comparisons at the
        // end.
        previous[k] = ucodeWords[k];
    }

    const std::uint64_t now = GL_NqzTimer_O.GetCurrentTick();
    // The first field has no earlier tick, so no period is computed for it.
    if (lastBlankingTick != 0) {
        lastPeriodUs = static_cast<std::uint32_t>(
            GL_NqzTimer_O.TickToTime(GL_NqzTimer_O.Elapsed(lastBlankingTick, now), 1000000));
    }
    lastBlankingTick = now;

    // The window is looked up each field: it is cleared before it is unmapped.
    _MMAP_COMRAM* window = ZoltGetComramWindow();
    ucodeBlock = window != nullptr ? reinterpret_cast<volatile std::uint8_t*>(window) + BlockOffset : nullptr;
    // With no window the old words and tick stay as they are. The time measure is still closed, to
    // match its start above.
    if (ucodeBlock == nullptr) {
        if (measure != nullptr) {
            measure->endInInt();
        }
        return;
    }

    const std::uint32_t tick = Word(0);
    const bool is50Hz = Param(CFG_PARAM_VIDEO_STANDARD) == 0;
    // An unchanged tick counts as a frozen field. The simulated freeze works only in test
    // department mode.
    if (tick == S_LastTick || (Param(CFG_PARAM_TEST_DEPARTMENT_MODE) != 0 && simulateFreeze)) {
        ++S_FrozenFields;
    } else {
        S_FrozenFields = 0;
        S_FrozenLogged = false;
    }
    // More than 250 fields at 50 Hz or 300 at 60 Hz is 5 seconds. S_FrozenLogged limits this to
    // one line per freeze, until the tick moves again.
    if (S_FrozenFields > (is50Hz ? 250u : 300u) && !S_FrozenLogged) {
        S_FrozenLogged = true;
        Log(1, AlarmCode, "ERROR - uCode is frozen");
        ucodeFrozen = true;
    }

    std::uint32_t expected = previousTick + 1;
    // The first tick read, and a counter that restarts at 0 or 1, are accepted as they are and not
    // taken for missed fields.
    if (previousTick == 0 || tick == 0 || tick == 1) {
        expected = tick;
    }
    S_LastTick = tick;
    ucodeWords[0] = tick;
    for (int k = 1; k < Words; ++k) {
        ucodeWords[k] = Word(k);
    }

    // After tick 100 the expected value is 101. Reading 103 gives a difference of -2 and counts 2
    // missed fields; reading 100 again counts 1.
    if (expected != tick) {
        char text[87];
        const std::int32_t offset = static_cast<std::int32_t>(tick - fieldCount);
        CString::Format(text, sizeof text, "Exp %u Read %u Fld %u Off %d Per %u.%03u ms", expected, tick, fieldCount.load(),
                        offset, lastPeriodUs / 1000, lastPeriodUs % 1000);
        ++S_DivergenceCount;
        // Every divergent field counts, whichever way it went: a field
        // skipped and one repeated never cancel out to 0.
        const std::int64_t difference = static_cast<std::int32_t>(expected - tick);
        const auto missed = static_cast<std::int32_t>(std::min<std::int64_t>(
            difference < 0 ? -difference : difference, INT32_MAX));
        // A single divergence is only logged as potential. A second one in the next field sends
        // the real alarm and restarts the count, and a field with the expected tick also sets it
        // back to 0.
        if (S_DivergenceCount == 1 || S_DivergenceCount == 0) {
            if (AlarmsAllowed()) {
                Log(1, AlarmCode, "ALARM - Potential IRQ divergence        - %s", text);
                irqDivergence = SaturatingSum(irqDivergence, missed);
            }
        } else {
            if (AlarmsAllowed()) {
                SendAlarm(MON_ALARM_IRQ_DIVERGENCE, text);
            }
            irqDivergence = SaturatingSum(irqDivergence, missed);
            S_DivergenceCount = 0;
        }
    } else {
        S_DivergenceCount = 0;
    }

    char text[40];
    // Besides comparing, this fills the shared text with both values, so each call must come right
    // before the alarm that uses that text.
    auto changed = [&](int k) {
        CString::Format(text, sizeof text, "%d != %d", static_cast<int>(previous[k]), static_cast<int>(ucodeWords[k]));
        return previous[k] != ucodeWords[k];
    };
    if (changed(7)) {
        SendAlarm(MON_ALARM_UC_EXCEPTION, text);
    }
    if (changed(10)) {
        SetErrorFlag(true, 15, text);
    }
    if (changed(9)) {
        SetErrorFlag(true, 9, text);
    }
    // A word that returns to 0 is not an error; only a change to a non-zero value raises the flag.
    if (ucodeWords[5] != 0 && changed(5)) {
        SetErrorFlag(true, 11, text);
    }
    if (ucodeWords[12] != 0 && changed(12) && Param(CFG_PARAM_NET_TYPE) == 4) {
        SetErrorFlag(true, 14, text);
    }
    if (previous[11] != ucodeWords[11]) {
        word44Changed = true;
    }
    if (previous[13] != ucodeWords[13]) {
        word52Changed = true;
    }
    if (previous[14] != ucodeWords[14]) {
        // A change of word 14 restarts the count of word 15 changes, so word60Changes tells how
        // many came since then.
        word60Changes = 0;
        word56ChangeSeconds = static_cast<std::uint64_t>(::time(nullptr));
        word56ChangeTick = now;
    }
    if (previous[15] != ucodeWords[15]) {
        word60Changes.OneWriterAdd(1);
    }
    word64Copy = ucodeWords[16];
    if (measure != nullptr) {
        measure->endInInt();
    }
}

void CMonitoring::ProcessRTSendCmd()
{
    // The background task takes and resets the count (BgTask) without the lock.
    sendCmdCount.AtomicAdd(1);
}

// Records the line at which a step was reached, with its sum, mean and maximum, and the same for
// the distance from the step before. Steps must be reported in order within a field, because each
// one is compared with line[step - 1].
void CMonitoring::FillItLine(unsigned short lineValue, unsigned short step)
{
    // Written before the checks, so it marks the step even when supervision is disabled; step 8
    // gives 5008.
    GL_InterruptExclusionCounter_U32 = step + 5000u;
    if (step >= Steps || disabled) {
        return;
    }
    if (!keepZeroLines && lineValue == 0) {
        line[step] = meanLine[step] = maxLine[step] = 0;
        delta[step] = meanDelta[step] = maxDelta[step] = 0;
        return;
    }
    const std::uint32_t lines = Param(CFG_PARAM_VIDEO_STANDARD) == 0 ? 312u : 262u;
    std::uint32_t value = lineValue;
    if (step != 0 && step != 8 && value < line[step - 1]) {
        value += lines;
    }
    stepLineSum[step].OneWriterAdd(value);
    line[step] = value;
    // fieldCount is 0 after a reset until the caller advances it, so the mean is left alone
    // instead of dividing by zero.
    if (fieldCount != 0) {
        meanLine[step] = static_cast<std::uint32_t>(stepLineSum[step] / fieldCount);
    }
    if (value > maxLine[step]) {
        maxLine[step] = value;
    }
    if (step > 0) {
        delta[step] = value - line[step - 1];
        stepDeltaSum[step].OneWriterAdd(delta[step]);
        if (fieldCount != 0) {
            meanDelta[step] = static_cast<std::uint32_t>(stepDeltaSum[step] / fieldCount);
        }
        if (delta[step] > maxDelta[step]) {
            maxDelta[step] = delta[step];
        }
    }
    // The latch makes only the first overrun of a field count, since the steps after it would
    // usually be late too. The caller clears it for each field.
    if (value > lines && !exceedLatch) {
        irqExceedCount.OneWriterAdd(1);
        exceedLatch = true;
        char text[40];
        CString::Format(text, sizeof text, "Row %d - %d > %d", step, static_cast<int>(value), static_cast<int>(lines));
        // From step 40 on, an overrun is counted but raises no alarm when step 40 itself took at
        // least exceedThreshold lines.
        if ((step < 40 || delta[40] < exceedThreshold) && AlarmsAllowed()) {
            SendAlarm(MON_ALARM_IRQ_EXCEED, text);
        }
    }
}

// True for the overruns that FillItLine counts without an alarm; the line value plays no part.
bool CMonitoring::FilterIrqExceed(unsigned short, unsigned short step) const
{
    return step >= 40 && delta[40] >= exceedThreshold;
}

void CMonitoring::SetItTaskDuration(unsigned char part, unsigned us)
{
    if (part > 3 || disabled) {
        return;
    }
    itTaskTotal[part].OneWriterAdd(us);
    itTaskLast[part] = us;
    // The mean is per field, not per call: a part measured twice in one field adds both durations
    // to it.
    if (fieldCount != 0) {
        itTaskMean[part] = static_cast<std::uint32_t>(itTaskTotal[part] / fieldCount);
    }
    if (us > itTaskMax[part]) {
        itTaskMax[part] = us;
    }
}

void CMonitoring::SetClockedTaskDuration(unsigned us)
{
    if (disabled) {
        return;
    }
    // The clocked thread takes no lock; the reset takes the global one.
    clockedTotal.AtomicAdd(us);
    clockedLast = us;
    // clockedCount is not advanced here; while it is 0 the mean keeps its value.
    if (clockedCount != 0) {
        clockedMean = static_cast<std::uint32_t>(clockedTotal / clockedCount);
    }
    if (us > clockedMax) {
        clockedMax = us;
    }
}

void CMonitoring::SetOffsetData(unsigned value, MON_OFFSETDATA_TYPES kind)
{
    if (disabled || kind > 6) {
        return;
    }
    offsetData[kind] = value;
    // The difference is taken from the value held at the last reset: reference 100 and value 130
    // give 30.
    offsetDelta[kind] = value - offsetReference[kind];
}

// errorFlags shows the errors present now, while errorFlagsHistory collects those seen since the
// last reset. Clearing an error therefore leaves its history bit set.
void CMonitoring::SetErrorFlag(bool set, unsigned char error, const char* text)
{
    if (disabled || error >= 32) {
        return;
    }
    if (!set) {
        errorFlags.OneWriterAnd(~(1u << error));
        errorFlagsHistory.OneWriterOr(errorFlags);
        return;
    }
    errorFlags.OneWriterOr(1u << error);
    errorFlagsHistory.OneWriterOr(errorFlags);
    // Errors 16 to 31 have a flag but no table entry, so this test must come before the table is
    // used further down.
    if (!AlarmsAllowed() || error >= 16 || ErrorAlarms[error].alarm == 0) {
        return;
    }
    const ErrorAlarm& a = ErrorAlarms[error];
    // Error 9 maps to alarm 13, once only: after alarmHistory bit 13 is set, further errors 9
    // change only the flags until a reset. SendAlarm sets that bit only when alarmMode is
    // non-zero.
    if (!a.once || (alarmHistory >> a.alarm & 1u) == 0) {
        SendAlarm(static_cast<MON_ALARM_TYPES>(a.alarm), text);
    }
}

void CMonitoring::SendAlarm(MON_ALARM_TYPES number, const char* text)
{
    if (startupPhase || disabled) {
        return;
    }
    Lock lock;
    // alarmText and the bit masks hold numbers 1 to 22 (alarmText) and 0 to
    // 31 (the masks); nothing outside them is ever indexed.
    const bool textSlot = number >= 1 && number <= AlarmSlots;
    // Tested before the active bit is set below, so the text of the first occurrence is kept until
    // the alarm is dequeued.
    if (alarmMode != 0 && textSlot && (activeAlarms >> number & 1u) == 0) {
        CopyText(alarmText[number - 1], text, TextSize);
    }
    if (number < 1 || number > 21) {
        Log(1, AlarmCode, "Unknown alarm %d", static_cast<int>(number));
        return;
    }
    char logLine[130];
    CString::Format(logLine, sizeof logLine, AlarmFormats[number], text != nullptr ? text : "");
    Log(1, AlarmCode, "%s", logLine);
    // In mode 0 an alarm is only logged; it is neither queued nor marked as active.
    if (alarmMode == 0) {
        return;
    }
    bool queued = false;
    // A number waits in the queue at most once, however often the alarm is raised. New ones take
    // the first zero slot, which keeps them in order of arrival.
    for (std::uint32_t n : alarmQueue) {
        queued = queued || n == number;
    }
    if (!queued) {
        for (std::uint32_t& slot : alarmQueue) {
            if (slot == 0) {
                slot = number;
                break;
            }
        }
    }
    activeAlarms.OneWriterOr(1u << number);
    alarmHistory.OneWriterOr(1u << number);
}

// Removes the oldest alarm with its text and active bit, so the next occurrence can store a new
// text and queue again. Its history bit stays. The lock keeps SendAlarm from changing the queue
// during the shift.
void CMonitoring::DequeueAlarm()
{
    Lock lock;
    const std::uint32_t n = alarmQueue[0];
    if (n >= 1 && n <= static_cast<std::uint32_t>(AlarmSlots)) {
        alarmText[n - 1][0] = '\0';
    }
    // An empty queue gives 0, and clearing bit 0 changes nothing because SendAlarm never sets it.
    if (n <= 21) {
        activeAlarms.OneWriterAnd(~(1u << n));
    }
    std::memmove(alarmQueue, alarmQueue + 1, sizeof alarmQueue - sizeof alarmQueue[0]);
    // The shift leaves a copy of the last entry in its old place, so that slot is freed by hand.
    alarmQueue[AlarmSlots - 1] = 0;
}

void CMonitoring::SendUcInstruction(MON_UCINSTRUCTIONS instruction)
{
    _MMAP_COMRAM* window = ZoltGetComramWindow();
    if (window == nullptr) {
        return;
    }
    volatile std::uint8_t* byte = reinterpret_cast<volatile std::uint8_t*>(window) + BlockOffset + InstructionOffset;
    // The byte is read first so that its other bits are written back unchanged.
    std::uint8_t value = ReadStableTo_8(byte);
    if (instruction == MON_UC_CLEAR_COUNTERS) {
        value |= 1u;
    }
    *byte = value;
}

void CMonitoring::StartSerialMeasure()
{
    // A measure still marked valid is waiting to be stopped, so its start time is not overwritten.
    if (!serialMeasureValid) {
        if (CTimeMeasure* measure = gpMeasure) {
            measure->GetTimeStart(1);
        }
    }
}

// Keeps the largest durations in ascending order, the smallest in slot 0. Inserting 7 into 3, 5, 9
// drops 3, moves 5 down and gives 5, 7, 9. A value no larger than slot 0 is ignored.
void CMonitoring::SerialMeasures(unsigned us)
{
    if (us <= serialWorst[0]) {
        return;
    }
    int i = 0;
    while (i + 1 < SerialWorst && serialWorst[i + 1] < us) {
        serialWorst[i] = serialWorst[i + 1];
        ++i;
    }
    serialWorst[i] = us;
}

void CMonitoring::StopSerialMeasure()
{
    CTimeMeasure* measure = gpMeasure;
    if (!serialMeasureValid || measure == nullptr) {
        return;
    }
    const auto d = static_cast<unsigned>(measure->GetTimeStop(1));
    SerialMeasures(d);
    Log(3, 0, "Serial measure %u us", d);
    // Cleared after use, so a second stop without a new valid measure records nothing.
    serialMeasureValid = false;
}
