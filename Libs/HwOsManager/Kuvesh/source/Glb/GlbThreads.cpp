// The hub's real-time, clocked and serial threads, the serial I/O they
// share, starting and stopping them, and the background-task watchdog.
#include "Glb.h"

#include "TimePointHandler.h"

#include <BrzGbe.h>
#include <BrzGlb.h>
#include <BrzDsp.h>
#include <CeDspUart.h>
#include <ParameterStore/Config.h>
#include <Conio.h>
#include <DeviceLog.h>
#include <DspUartDriverApi.h>
#include <GenlockDriverApi.h>
#include <HwOsBase/BrzToolBox.h>
#include <HwOsBase/GlobalIntLock.h>
#include <HwOsBase/GlobalReference.h>
#include <IntrSer.h>
#include <IoGlk.h>
#include <Monitoring.h>
#include <MorbHooks.h>
#include <MorbServer.h>
#include <NqzTimer.h>
#include <RTMonitoring.h>
#include <SysLogServer.h>
#include <TimeMeasure.h>
#include <TimerManagerInterrupt.h>
#include <TscTimer.h>
#include <WzDriverApi.h>
#include <Wyx/WyxTime.h>

#include <syslog.h>

#include <chrono>
#include <cstdarg>
#include <thread>

// Each constructor below stores its object here, and the destructor clears the pointer only if it
// still names that same object, so destroying an older instance does not wipe out a newer one.
CProcessRT* GL_pProcessRT_O = nullptr;
CProcessClocked* GL_pProcessClocked_O = nullptr;
DspUartManager* GL_pDspUartManager_O = nullptr;
// At -1 the three threads skip their work, and the background-task watchdog is armed only while
// the value is above 0.
std::atomic<std::int16_t> gQuit_S16{1};

namespace {

using Qrv::Tavrolix::Monitoring::RTMonitoring;
namespace Task = Qrv::Tavrolix::Monitoring;

// The holder of the global lock writes its owner number into GL_InterruptExclusionCounter_U32.
// Finding a different number there later shows that someone else wrote to it while the lock was
// held.
constexpr std::uint32_t OwnerRealTime = 1;
constexpr std::uint32_t OwnerSerial = 2;
// The supervisor's trace marks the real-time work leaves at its end.
constexpr std::uint32_t TraceBlankingEnd = 5007;
constexpr std::uint32_t TraceSendCmdEnd = 5051;

void Log(unsigned char criticity, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Log(unsigned char criticity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CSysLogServer::GetInstance().mTavrolixSource.VLogMessage(CGlb::LogChannel, criticity, 0, 0, 0, format, args);
    va_end(args);
}

// A missing configuration, a failed read and a stored 0 all mean 50 Hz; another value read
// successfully means 60 Hz. Both the genlock wait limit and the lines per field depend on this
// answer.
bool StandardIs50Hz()
{
    unsigned standard = 0;
    return GL_pConfig_O == nullptr || GL_pConfig_O->GetParamValue(CFG_PARAM_VIDEO_STANDARD, standard) != CFG_RC_OK ||
           standard == 0;
}

bool DefaultPolicyRequest(WyxThread& thread, int policy, int priority)
{
    return thread.SetThreadPriorityLevel(policy, priority);
}

// Atomic because a thread reads it from its own V_OnCreate while another thread may be replacing
// it through GlbSetPolicyRequest.
std::atomic<GlbPolicyRequest> g_policyRequest{&DefaultPolicyRequest};

// Running at normal priority, the thread asks for its own; a refusal is one
// warning and the thread goes on as it is.
void AskForPolicy(WyxThread& thread, const char* name, int policy, int priority)
{
    if (policy == 0)
        return;
    if (!g_policyRequest.load()(thread, policy, priority))
        Log(1, "%s: scheduling policy %d priority %d refused, running at normal priority", name, policy, priority);
}

WYXTHREADPARAM ThreadParam(const char* name, unsigned limitMs, unsigned wakeUpMs)
{
    WYXTHREADPARAM p{};
    p.Policy_S32 = 0; // SCHED_OTHER at start: the policy is asked for once running
    p.Priority_S32 = 0;
    p.StartStopTimeoutInMs_U32 = limitMs;
    // One unnamed event (a named one is a system-wide object that every hub
    // of every process would share); with a wake-up interval the thread
    // layer adds the event itself.
    p.NbEvent_U32 = wakeUpMs != 0 ? 0 : 1;
    p.WakeUpIntervalInMs_U32 = wakeUpMs;
    p.StackSize_U32 = 0;
    // snprintf cuts a name that is too long and still terminates it, so Name_c never overflows.
    std::snprintf(p.Name_c, sizeof p.Name_c, "%s", name);
    return p;
}

unsigned Microseconds(std::uint64_t from, std::uint64_t to)
{
    // The divisor is whole ticks per microsecond, so a frequency below 1 MHz would make it zero;
    // that case and reversed stamps both give 0. At 2,400,000,000 Hz the divisor is 2400, and a
    // difference of 4,800,000 ticks gives 2000 microseconds. Fractions of a MHz are dropped.
    const std::uint64_t frequency = CTscTimer::getFrequency();
    if (frequency < 1000000 || to < from)
        return 0;
    return static_cast<unsigned>((to - from) / (frequency / 1000000));
}

// The lateness before the lock is counted outside it, while the supervisor's
// reset clears it under the lock: the sums are locked additions, so that a
// reset is never undone.
void Stat6(MON_STAT6& s, std::int32_t value, std::uint32_t count)
{
    // Lateness can be negative, but the fields are unsigned, so the bits are stored as they are
    // and cast back for each comparison: -2 is kept as 0xFFFFFFFE. `count` is the number of
    // samples including this one, and a count of 0 or 1 starts minimum and maximum afresh from
    // this value.
    const auto v = static_cast<std::uint32_t>(value);
    s.current = v;
    if (count <= 1 || static_cast<std::int32_t>(v) < static_cast<std::int32_t>(s.minimum))
        s.minimum = v;
    if (count <= 1 || static_cast<std::int32_t>(v) > static_cast<std::int32_t>(s.maximum))
        s.maximum = v;
    // The mean uses the value returned by the addition itself, not a second read that a reset
    // could have changed in between. A count of 0 leaves the mean alone and avoids dividing by
    // zero.
    const std::uint32_t sum = s.sum.AtomicAdd(v);
    if (count != 0)
        s.mean = static_cast<std::uint32_t>(static_cast<std::int32_t>(sum) / static_cast<std::int32_t>(count));
    // The mean already includes this sample. With a mean of 3, a value of 7 is counted and a value
    // of 6 is not.
    if (count > 1 && static_cast<std::int32_t>(v) > 2 * static_cast<std::int32_t>(s.mean))
        s.aboveTwiceMean.AtomicAdd(1);
}

// The threads' own stack sizes; the address sanitizer's frames need more
// than a 128 KiB stack holds.
unsigned ThreadStack(unsigned size)
{
#if defined(__SANITIZE_ADDRESS__)
    return size < 1024u * 1024u ? 1024u * 1024u : size;
#else
    return size;
#endif
}

template <typename T> void Bump(std::atomic<T>& counter, T by = 1)
{
    // Relaxed order is enough because these are plain counts: no other data is published through
    // them, so nothing may rely on them to order memory between threads.
    counter.fetch_add(by, std::memory_order_relaxed);
}

// Right after the global lock is taken: a mark another holder left is
// counted for `kind`, and the holder's own is set.
void TakeOwnerMark(GLB_STATISTICS& stats, unsigned kind, std::uint32_t owner)
{
    if (const std::uint32_t mark = GL_InterruptExclusionCounter_U32; mark != 0)
        stats.CountExclusionError(kind, mark);
    GL_InterruptExclusionCounter_U32 = owner;
}

// Right before the global lock is left: a mark that is neither the holder's
// own nor `trace` (the trace mark of its own last step) is counted.
void CheckOwnerMark(GLB_STATISTICS& stats, unsigned kind, std::uint32_t owner, std::uint32_t trace)
{
    if (const std::uint32_t end = GL_InterruptExclusionCounter_U32; end != owner && end != trace)
        stats.CountExclusionError(kind, end);
}

// The genlock's vertical counter; `unknown` when there is no genlock output
// or its counter cannot be read (0xFFFF), so an unreadable counter never
// makes every work look late.
unsigned CurrentLine(CGlb* glb, unsigned unknown = 0)
{
    // The result is kept to the low nine bits, 0 to 511, so a raw 517 becomes 5. Callers measuring
    // lateness pass their target line as `unknown`, which turns an unreadable counter into a
    // lateness of 0.
    CIOGlk* glk = glb->IOGlk();
    if (glk == nullptr)
        return unknown;
    const std::uint16_t vcnt = glk->GetVcnt();
    return vcnt == 0xFFFF ? unknown : (vcnt & 0x1FFu);
}

} // namespace

void GlbSetPolicyRequest(GlbPolicyRequest request)
{
    // A null request brings the default back, so the stored pointer is never null and AskForPolicy
    // can call it without a test.
    g_policyRequest.store(request != nullptr ? request : &DefaultPolicyRequest);
}

// ------------------------------------------------------------ CProcessRT

CProcessRT::CProcessRT(CGlb* glb) : m_pGlb_O(glb), m_Standard50Hz_B(StandardIs50Hz())
{
    // With no wake-up interval the thread gets one event instead. The thread is only prepared
    // here; CGlb::startIntr starts it later.
    WYXTHREADPARAM p = ThreadParam(ThreadName, glb->HubSettings().ThreadStartStopLimitMs, 0);
    InitializeThread(&p);
    GL_pProcessRT_O = this;
}

CProcessRT::~CProcessRT()
{
    // The thread is stopped first, because its processing uses this object's members and must have
    // ended before they go away.
    StopThread();
    if (GL_pProcessRT_O == this)
        GL_pProcessRT_O = nullptr;
}

int CProcessRT::V_OnCreate()
{
    // The answer is 0 even when the policy is refused, so a refusal does not count as a failed
    // creation.
    AskForPolicy(*this, ThreadName, Policy, Priority);
    return 0;
}

int CProcessRT::V_OnProcessing(unsigned int)
{
    // Start and stop are reported on every pass, even one that skips the work, so the two marks
    // stay paired for the run-time monitoring.
    RTMonitoring::OnTaskStart(Task::ItRTPrc);
    if (gQuit_S16.load(std::memory_order_relaxed) != -1)
        RTIntrFunction(false);
    RTMonitoring::OnTaskStop(Task::ItRTPrc);
    return 0;
}

void CProcessRT::ResetWatchdog()
{
    // A last-progress time of 0 sends the next armed MonitorRTTasks call into its progress branch,
    // and a stall start of 0 lets that branch record a fresh time. A new stall is then measured
    // from there. The count of prints made so far is kept.
    S_WdLastProgress_U64 = 0;
    S_WdStallStart_U64 = 0;
    S_WdLastPrint_U64 = 0;
    S_WdStalled_B = false;
    S_WdLastCompleted_U64 = 0;
    S_LastWaitStatus_i = 0;
}

// One pass handles one target line: wait for it, run the watchdog, then do the work through
// RTIntrWork. S_NumIntr_i, chosen at the end of the previous work, says whether the target is the
// blanking line (0) or the command line (otherwise).
void CProcessRT::RTIntrFunction(bool extraStatistics)
{
    CMonitoring* monitor = GL_pMonitoring_O;
    GenlockDriverApi* genlock = GL_FeskoInterface_X.pGenlockDriverApi_O;
    if (monitor == nullptr || GL_pConfig_O == nullptr || genlock == nullptr)
        return;
    // Taken before the wait, so that RTIntrWork can work out how long the thread waited from this
    // tick to its own.
    RecordTickCount();

    // Wait for the target line, again and again until it comes.
    const int kind = S_NumIntr_i != 0 ? 1 : 0;
    for (;;) {
        GENLOCK_WAITFORINTERRUPT_IOCTL wait{};
        wait.TimeOut_U32 = WaitLimitMs();
        wait.Line_U32 = kind == 0 ? BlankingLine : CommandLine;
        const int status = genlock->WaitForGenlockInterrupt(0, &wait);
        if (status == 0)
            break;
        // Only a change of status is logged. A genlock that stays away with the same error gives
        // one log line, not one per timeout, and the reset to 0 after a successful wait lets the
        // next failure be logged again.
        const int previous = S_LastWaitStatus_i.exchange(status);
        if (status != previous)
            Qrv::Device::LogText(LOG_CRIT, "[RTIntrFunction] >> WaitForGenlockInterrupt Sts %d != %d\n", status,
                                 previous);
        monitor->intrTimeouts[kind].AtomicAdd(1); // outside the lock: see Stat6
        // The watchdog also runs on timeouts, so a stalled background task is still noticed when
        // no genlock interrupt arrives.
        MonitorRTTasks();
        // The stop request is looked at between waits, so the wait limit bounds how long this loop
        // takes to notice it.
        if (IsStopRequested() || gQuit_S16.load(std::memory_order_relaxed) == -1)
            return;
    }
    S_LastWaitStatus_i = 0;
    MonitorRTTasks();
    RTIntrWork(extraStatistics);
}

void CProcessRT::RecordTickCount() { m_LastTick_U64.store(Wyx_GetTickCount(), std::memory_order_relaxed); }

// Does the work of one target line without waiting for it: measures the lateness, takes the global
// lock, runs the blanking or command part, then picks the next target. The timing figures and the
// choice of target depend on this order.
void CProcessRT::RTIntrWork(bool extraStatistics)
{
    CMonitoring* monitor = GL_pMonitoring_O;
    CGlb* glb = m_pGlb_O;
    if (monitor == nullptr)
        return;
    // If no tick was recorded before this call, the gap computed below would be the whole tick
    // count, so the wait is made to start now.
    if (m_LastTick_U64.load(std::memory_order_relaxed) == 0)
        RecordTickCount();
    const int kind = S_NumIntr_i != 0 ? 1 : 0;
    const unsigned target = kind == 0 ? BlankingLine : CommandLine;

    // Lateness before the lock.
    const std::uint32_t activations = monitor->intrCountByKind[kind].AtomicAdd(1); // outside the lock: see Stat6
    Stat6(monitor->latencyBefore[kind],
          static_cast<std::int32_t>(CurrentLine(glb, target)) - static_cast<std::int32_t>(target),
          activations);

    if (kind == 0)
        Qrv::Tavrolix::TimePoints::TimePointHandler::Instance().UpdateCurrentTimepoint();

    ZoltHeldLock lock(__FILE__, __LINE__, &GL_InterruptExclusionCounter_U32);
    TakeOwnerMark(glb->m_Stats, 0, OwnerRealTime);
    // The same lateness again, now with the lock held. The growth between the two is the time
    // spent waiting for the lock: 3 lines late before and 8 after means about 5 lines lost to
    // another holder.
    Stat6(monitor->latencyAfter[kind],
          static_cast<std::int32_t>(CurrentLine(glb, target)) - static_cast<std::int32_t>(target),
          activations);

    const std::uint64_t now = Wyx_GetTickCount();
    if (kind == 0) {
        // The period runs from one blanking work to the next, so the first one has nothing to
        // compare with and only leaves its tick.
        if (m_LastBlankingTick_U64 != 0) {
            const auto gap = static_cast<std::uint32_t>(now - m_LastBlankingTick_U64);
            monitor->periodCur = gap;
            // A minimum of 0 means that no period has been recorded yet.
            if (monitor->periodMin == 0 || gap < monitor->periodMin)
                monitor->periodMin = gap;
            if (gap > monitor->periodMax)
                monitor->periodMax = gap;
            // The lock is held here, the same one under which the supervisor resets the figures,
            // so this sum does not need the locked addition that Stat6 uses.
            monitor->periodSum.OneWriterAdd(gap);
        }
        m_LastBlankingTick_U64 = now;
    }
    monitor->intrCount.OneWriterAdd(1);
    {
        // Covers the time from before the genlock wait up to here, including the time taken to get
        // the global lock.
        const auto gap = static_cast<std::uint32_t>(now - m_LastTick_U64.load(std::memory_order_relaxed));
        monitor->waitCur[kind] = gap;
        if (activations <= 1 || gap < monitor->waitMin[kind])
            monitor->waitMin[kind] = gap;
        if (gap > monitor->waitMax[kind])
            monitor->waitMax[kind] = gap;
        monitor->waitSum[kind].OneWriterAdd(gap);
    }
    // Read before either part runs, because the blanking part uses the parity to choose the
    // reference number of the field.
    if (CIOGlk* glk = glb->IOGlk())
        glb->m_FieldParity_U8.store(glk->FldParity(), std::memory_order_relaxed);

    // The pointer is read once into a local, so each start and its matching end test the same
    // value even if the global changes during the work.
    CTimeMeasure* measure = gpMeasure;
    if (measure != nullptr) {
        measure->startIntVid(kind == 0);
        measure->endInInt();
    }
    if (kind == 0)
        RTIntrFunctionBlanking();
    else
        RTIntrFunctionSendCmd();
    if (measure != nullptr)
        measure->endIntVid(true);
    (void)extraStatistics;

    // This thread has no wake-up interval, so its own signal is what brings the next pass.
    SignalEvent(0);

    // The next target: a work that ran into the other one's lines skips it.
    const unsigned line = CurrentLine(glb, target);
    if (kind == 1) {
        if (((line - BlankingLine) & 0x1FFu) < CommandLine - BlankingLine) {
            monitor->intrTooLate[1].OneWriterAdd(1);
            S_NumIntr_i = 1;
        } else {
            S_NumIntr_i = 0;
        }
    } else {
        // After a blanking work, a line at or beyond the command line means that this field's
        // command work was missed, so the next target is blanking again.
        if (line > CommandLine - 1) {
            monitor->intrTooLate[0].OneWriterAdd(1);
            S_NumIntr_i = 0;
        } else {
            S_NumIntr_i = 1;
        }
    }

    // The owner mark: ours, or the trace mark of our own last step.
    CheckOwnerMark(glb->m_Stats, 0, OwnerRealTime, kind == 0 ? TraceBlankingEnd : TraceSendCmdEnd);
    lock.Leave(__FILE__, __LINE__); // the owner mark back at 0 too
}

unsigned CProcessRT::WaitLimitMs() const
{
    // The standard was read once at construction, so a later change of the configuration does not
    // alter the limit of this object.
    return m_Standard50Hz_B ? WaitLimit50HzMs : WaitLimit60HzMs;
}

// Runs with the global lock held by RTIntrWork. Together with the command part it fills four
// durations that cover a field: 0 for this work, 1 from its end to the command work, 2 for the
// command work, and 3 from that one's end back to here.
void CProcessRT::RTIntrFunctionBlanking()
{
    CGlb* glb = m_pGlb_O;
    CMonitoring* monitor = GL_pMonitoring_O;
    CTimeMeasure* measure = gpMeasure;
    if (measure != nullptr)
        measure->startInInt("CProcessRT::itBlanking");
    // The background task resets the field count without the lock.
    monitor->fieldCount.AtomicAdd(1);
    monitor->FillItLine(static_cast<unsigned short>(CurrentLine(glb)), 0);

    const std::uint64_t start = Wyx_RdTsc();
    glb->m_Stats.BlankingStart_U64.store(start, std::memory_order_relaxed);
    // Zero means that no command work has finished yet, so there is no interval to report.
    const std::uint64_t lastCmdEnd = glb->m_Stats.SendCmdEnd_U64.load(std::memory_order_relaxed);
    if (lastCmdEnd != 0)
        monitor->SetItTaskDuration(3, Microseconds(lastCmdEnd, start));

    if (GL_pMorbServer_O != nullptr)
        GL_pMorbServer_O->ProcessRT();
    monitor->ProcessRTBlanking();

    Bump(glb->m_BlankingCount_U32);
    Bump(glb->m_Stats.FieldCounter_U32);
    // Fields of parity 0 must get an even reference number. Going from 7 to 8 needs no correction;
    // going from 8 to 9 with parity 0 adds one more, giving 10. Other parities are not corrected,
    // so the number can advance by two in one field.
    std::uint32_t reference = GlobalReference.fetch_add(1) + 1;
    if (glb->m_FieldParity_U8.load(std::memory_order_relaxed) == 0 && (reference & 1u) != 0)
        reference = GlobalReference.fetch_add(1) + 1;

    if (glb->m_pComRam_X != nullptr)
        cBrzDsp::S_FlushComRam(const_cast<_MMAP_COMRAM*>(glb->m_pComRam_X));

    glb->v_itBlanking();

    if (CIOGlk* glk = glb->IOGlk()) {
        glk->ProcessRTBlanking();
        // The cast to bytes is needed because GenlockValueOffset counts bytes from the start of
        // the shared area, not whole structures.
        if (glb->m_pComRam_X != nullptr)
            reinterpret_cast<volatile std::uint8_t*>(glb->m_pComRam_X)[CGlb::GenlockValueOffset] = glk->GenLockVal();
    }

    const std::uint64_t end = Wyx_RdTsc();
    glb->m_Stats.BlankingEnd_U64.store(end, std::memory_order_relaxed);
    monitor->SetItTaskDuration(0, Microseconds(start, end));
    monitor->FillItLine(static_cast<unsigned short>(CurrentLine(glb)), 7);
    if (measure != nullptr)
        measure->endInInt();
}

// Runs with the global lock held by RTIntrWork, so whatever is called from here must not rely on
// other holders of that lock making progress.
void CProcessRT::RTIntrFunctionSendCmd()
{
    CGlb* glb = m_pGlb_O;
    CMonitoring* monitor = GL_pMonitoring_O;
    CTimeMeasure* measure = gpMeasure;
    if (measure != nullptr)
        measure->startInInt("cProcessRT::itSendCmd");
    monitor->FillItLine(static_cast<unsigned short>(CurrentLine(glb)), 8);
    const std::uint64_t start = Wyx_RdTsc();
    glb->m_Stats.SendCmdStart_U64.store(start, std::memory_order_relaxed);
    const std::uint64_t blankingEnd = glb->m_Stats.BlankingEnd_U64.load(std::memory_order_relaxed);
    if (blankingEnd != 0)
        monitor->SetItTaskDuration(1, Microseconds(blankingEnd, start));

    if (measure != nullptr)
        measure->startInInt("cBrzGlb::ItGrabInf");
    if (glb->m_pBrzGlb_O != nullptr)
        glb->m_pBrzGlb_O->RTGrabInfos();
    if (measure != nullptr) {
        measure->endInInt();
        measure->startInInt("CGlb::itSendCmd");
        measure->startInInt("CGlb::SlowSerialIO");
    }
    // The real-time path of ProcessSerialIo takes no lock of its own, because this caller already
    // holds it.
    glb->ProcessSerialIo(true);
    if (measure != nullptr) {
        // Two sections were opened one inside the other before the serial work, so two ends are
        // needed to close both.
        measure->endInInt();
        measure->endInInt();
    }
    glb->v_itSendCmd();

    // The microcode shutdown asked of the real-time thread.
    const std::int16_t request = glb->m_ShutdownRequest_S16.load(std::memory_order_relaxed);
    // The shutdown takes at least two command works. The first sees 1, starts the shutdown and
    // moves the request to 2; later ones see 2 and publish the progress value each time. The
    // request moves to 2 even when there is no board object to shut down.
    if (request == 1) {
        if (glb->m_pBrzGlb_O != nullptr)
            glb->m_pBrzGlb_O->ShutDown();
        glb->m_ShutdownRequest_S16 = 2;
    } else if (request == 2 && cBrzBase::pInfDiv != nullptr) {
        glb->m_ShutdownProgress_S16 = CBrzToolBox::S_ReadStableTo_8(cBrzBase::pInfDiv + 1);
    }

    CDataSaveGrp::ProcessRTSendCmd();

    if (measure != nullptr)
        measure->startInInt("cBrzGlb::ItSendCmd");
    if (glb->m_pBrzGlb_O != nullptr)
        glb->m_pBrzGlb_O->RTSendCmd();
    if (glb->m_pBrzGbe_O != nullptr)
        glb->m_pBrzGbe_O->ProcessRTSendCmd();
    if (measure != nullptr) {
        measure->endInInt();
        measure->startInInt("CGlb::itSendCmdEnd");
    }
    glb->v_itSendCmdEnd();
    if (measure != nullptr)
        measure->endInInt();
    monitor->ProcessRTSendCmd();

    // Did the background task run since the previous field? Its passes
    // are taken and cleared in one step: one that ends in between counts
    // for the next field, never lost.
    GLB_STATISTICS& stats = glb->m_Stats;
    if (stats.BgPasses_U32.exchange(0, std::memory_order_relaxed) != 0) {
        glb->m_BgTaskLate_B = false;
        stats.BgMissedConsecutive_U32 = 0;
    } else {
        Bump(stats.BgMissedTotal_U32);
        glb->m_BgTaskLate_B = true;
        // fetch_add returns the old value, hence the added 1. Three fields in a row without a
        // background pass raise the run to 3 and the maximum to at least 3; the next field with a
        // pass sets the run back to 0 but leaves the total and the maximum.
        const std::uint32_t consecutive = stats.BgMissedConsecutive_U32.fetch_add(1) + 1;
        if (consecutive > stats.BgMissedConsecutiveMax_U32.load(std::memory_order_relaxed))
            stats.BgMissedConsecutiveMax_U32 = consecutive;
    }

    const std::uint64_t end = Wyx_RdTsc();
    stats.SendCmdEnd_U64.store(end, std::memory_order_relaxed);
    monitor->SetItTaskDuration(2, Microseconds(start, end));
    monitor->FillItLine(static_cast<unsigned short>(CurrentLine(glb)), 51);
    if (measure != nullptr)
        measure->endInInt();
}

// Compares the background task's run count with that of the previous call and reports a stall or a
// recovery. The real-time thread calls it after every wait, successful or not, so the count is
// judged per call and not per fixed time.
void CProcessRT::MonitorRTTasks()
{
    CMonitoring* monitor = GL_pMonitoring_O;
    const GlbSettings& settings = m_pGlb_O->HubSettings();
    const auto* info = RTMonitoring::GetInfo(Task::BgTask);
    const std::uint64_t completed = info != nullptr ? info->runCount.load(std::memory_order_relaxed) : 0;
    if (monitor == nullptr || monitor->intrCount <= settings.WatchdogArmActivations ||
        gQuit_S16.load(std::memory_order_relaxed) <= 0) {
        // Until enough interrupts have come, and while quitting, nothing is judged. The run count
        // is still followed, so the first armed call compares with a recent value and not with one
        // from long before.
        RTMonitoring::ResetMaxTime();
        S_WdLastCompleted_U64 = completed;
        return;
    }

    const std::uint64_t now = GL_NqzTimer_O.GetCurrentTick();
    const unsigned long long stall = GL_NqzTimer_O.TimeToTick(settings.WatchdogStallMs, 1000);
    const unsigned long long reprint = GL_NqzTimer_O.TimeToTick(settings.WatchdogReprintMs, 1000);
    bool print = false;
    // Up to two runs since the previous call do not count as progress: going from 100 to 102 is
    // treated as standing still, going to 103 is not. The subtraction is unsigned, so a run count
    // that went back gives a huge difference and passes for progress.
    if (S_WdLastProgress_U64 != 0 && completed - S_WdLastCompleted_U64 <= 2) {
        if (GL_NqzTimer_O.IsTimeElapsed(S_WdLastProgress_U64, stall)) {
            if (!S_WdStalled_B) {
                S_WdStalled_B = true;
                S_WdStallStart_U64 = now; // the stall is counted from its detection
                print = true;
            } else if (GL_NqzTimer_O.IsTimeElapsed(S_WdLastPrint_U64, reprint)) {
                print = true;
            }
        } else {
            S_WdStalled_B = false;
        }
    } else {
        // Progress soon after a stall was detected is not believed yet. With a stall limit of 1000
        // ms and a detection at 6000, runs at 6300 change nothing, while runs after about 7000 end
        // the stall and print the recovery. Until then the stall message is repeated at its own
        // interval.
        if (S_WdStallStart_U64 == 0 || GL_NqzTimer_O.IsTimeElapsed(S_WdStallStart_U64, stall)) {
            S_WdLastProgress_U64 = now;
            if (S_WdStalled_B) {
                S_WdStalled_B = false;
                print = true;
            }
        } else if (S_WdStalled_B && GL_NqzTimer_O.IsTimeElapsed(S_WdLastPrint_U64, reprint)) {
            print = true;
        }
    }

    if (print) {
        const unsigned elapsedMs =
            S_WdStallStart_U64 != 0
                ? static_cast<unsigned>(GL_NqzTimer_O.TickToTime(GL_NqzTimer_O.Elapsed(S_WdStallStart_U64, now), 1000))
                : 0u;
        if (DspUartDriverApi* printer = GL_FeskoInterface_X.pDspUartDriverApi_O) {
            printer->Printk(0, "\n%s (Last %lld - IRQ %d - TO %d/%d - Elapsed %d ms) - Dbg %s\n",
                            S_WdStalled_B ? "BgTask not running (or very slow)" : "BgTask running again",
                            static_cast<long long>(S_WdLastCompleted_U64), static_cast<int>(monitor->intrCount),
                            static_cast<int>(monitor->intrTimeouts[0]), static_cast<int>(monitor->intrTimeouts[1]),
                            static_cast<int>(elapsedMs), RTMonitoring::GetMemoryDebugString().c_str());
            // Tasks that have never run are left out of the list.
            for (unsigned task = 1; task <= 9; ++task) {
                const auto* taskInfo = RTMonitoring::GetInfo(static_cast<Task::Task>(task));
                if (taskInfo != nullptr && taskInfo->runCount != 0)
                    printer->Printk(0, "[RTIntrFunction] : %s",
                                    RTMonitoring::ToString(static_cast<Task::Task>(task)).c_str());
            }
        }
        // Counted even when there is no driver to print through, and the print time is updated
        // too, so the repeat interval holds in both cases.
        Bump(S_WdPrints_U32);
        S_WdLastPrint_U64 = now;
        // Cleared only after the message has used it for the elapsed time. At 0 the next progress
        // is accepted at once.
        if (!S_WdStalled_B)
            S_WdStallStart_U64 = 0;
    }
    // Updated last, so the "Last" figure in the message is the run count seen by the previous
    // call.
    S_WdLastCompleted_U64 = completed;
}

// ------------------------------------------------------- CProcessClocked

CProcessClocked::CProcessClocked(CGlb* glb) : m_pGlb_O(glb)
{
    // PeriodMs gives this thread a wake-up interval, so it runs periodically and, unlike the other
    // two, does not have to signal its own event.
    WYXTHREADPARAM p = ThreadParam(ThreadName, glb->HubSettings().ThreadStartStopLimitMs, PeriodMs);
    InitializeThread(&p);
    GL_pProcessClocked_O = this;
}

CProcessClocked::~CProcessClocked()
{
    StopThread();
    if (GL_pProcessClocked_O == this)
        GL_pProcessClocked_O = nullptr;
}

// No policy is asked for here, so this thread stays at normal priority.
int CProcessClocked::V_OnCreate() { return 0; }

int CProcessClocked::V_OnProcessing(unsigned int)
{
    CTimeMeasure* measure = gpMeasure;
    if (measure != nullptr)
        measure->startInClocked("CProcessClocked");
    RTMonitoring::OnTaskStart(Task::ClkPrc);
    if (gQuit_S16.load(std::memory_order_relaxed) != -1)
        ClockedFunction(false);
    RTMonitoring::OnTaskStop(Task::ClkPrc);
    if (measure != nullptr)
        measure->endInClocked();
    return 0;
}

// One clocked cycle, run by the clocked thread or, through BridgeToClockedFct, by another caller.
// `restart` clears the sum of the gaps but not the count of cycles or the previous tick.
void CProcessClocked::ClockedFunction(bool restart)
{
    CGlb* glb = m_pGlb_O;
    CTimeMeasure* measure = gpMeasure;
    if (measure != nullptr)
        measure->startInClocked("ClockedFunction");
    const std::uint64_t tick = Wyx_GetTickCount();
    GLB_STATISTICS& stats = glb->m_Stats;
    if (restart)
        stats.ClockedGapSum_U64 = 0;
    Bump(stats.ClockedCycles_U32);
    const std::uint64_t start = Wyx_RdTsc();
    stats.ClockedStart_U64.store(start, std::memory_order_relaxed);
    if (CMonitoring* monitor = GL_pMonitoring_O)
        monitor->clockedCount.AtomicAdd(1); // the clocked thread takes no lock: see Stat6
    // The first cycle has no previous tick, and a tick that did not advance adds nothing, so the
    // unsigned subtraction cannot wrap.
    if (m_LastTick_U64 != 0 && tick > m_LastTick_U64)
        Bump(stats.ClockedGapSum_U64, tick - m_LastTick_U64);
    m_LastTick_U64 = tick;

    glb->v_processClocked();
    CDataSaveGrp::ProcessClocked();

    const std::uint64_t end = Wyx_RdTsc();
    stats.ClockedEnd_U64.store(end, std::memory_order_relaxed);
    if (CMonitoring* monitor = GL_pMonitoring_O)
        monitor->SetClockedTaskDuration(Microseconds(start, end));
    if (measure != nullptr)
        measure->endInClocked();
}

void CProcessClocked::BridgeToClockedFct()
{
    // The cycle runs in the caller's own thread and has finished when this returns; with no
    // clocked object the call does nothing.
    if (GL_pProcessClocked_O != nullptr)
        GL_pProcessClocked_O->ClockedFunction(true);
}

// -------------------------------------------------------- DspUartManager

DspUartManager::DspUartManager(CGlb* glb) : m_pGlb_O(glb), m_LinesPerField_U32(StandardIs50Hz() ? 312u : 262u)
{
    WYXTHREADPARAM p = ThreadParam(ThreadName, glb->HubSettings().ThreadStartStopLimitMs, 0);
    InitializeThread(&p);
    // Unlike the other two, this thread starts in the constructor, before the global pointer is
    // set. Code running in the thread must therefore go through its own object and not count on
    // GL_pDspUartManager_O.
    m_Started_B = StartThread(true, ThreadStack(StackSize)) == 0;
    if (!m_Started_B)
        Log(1, "DspUart: the serial thread could not start");
    GL_pDspUartManager_O = this;
}

DspUartManager::~DspUartManager()
{
    StopThread();
    if (GL_pDspUartManager_O == this)
        GL_pDspUartManager_O = nullptr;
}

int DspUartManager::V_OnCreate()
{
    AskForPolicy(*this, ThreadName, Policy, Priority);
    return 0;
}

int DspUartManager::V_OnProcessing(unsigned int)
{
    RTMonitoring::OnTaskStart(Task::DspUart);
    int result = 0;
    // With the quit word at -1 nothing signals the event again: the thread
    // stays in its wait until it is stopped.
    const bool working = gQuit_S16.load(std::memory_order_relaxed) != -1;
    if (working) {
        cIntrSer* engine = nullptr;
        // Takes the first device that is marked open, has an open port with an event and a port
        // number below 6. Only that one is waited on, though ProcessSerialIo then looks at all
        // ports.
        for (const CESERIALDEVICE& device : GL_mpCeSerialDeviceList_X) {
            cIntrSer* ser = device.pSer_O;
            if (ser != nullptr && device.Open_U8 != 0 && ser->IsPortOpen() && ser->HasEvent() && ser->Port() < 6) {
                engine = ser;
                break;
            }
        }
        // With the top bit of the flag set, the serial I/O is processed on every working pass,
        // even with no port to wait on or after a failed wait.
        const bool always = (GL_MorbFlag_U32.load() & 0x80000000u) != 0;
        bool failed = false;
        if (engine != nullptr) {
            const std::uint32_t status = engine->WaitForDspSerialInterrupt(DspWaitMs);
            result = static_cast<int>(status);
            if (status == 0) {
                m_pGlb_O->ProcessSerialIo(false);
            } else {
                Bump(m_pGlb_O->m_Stats.SerialWaitFailures_U32);
                if (always)
                    m_pGlb_O->ProcessSerialIo(false);
                // Status 110 is counted as a wait failure but brings no pause, so the next wait
                // follows directly; other non-zero statuses do pause.
                failed = status != 110;
            }
        } else {
            if (always)
                m_pGlb_O->ProcessSerialIo(false);
            failed = true;
        }
        if (failed) {
            // Without a pause the thread would spin, because it signals its own event below and a
            // missing port or an immediate failure gives it nothing to wait for.
            Bump(m_pGlb_O->m_Stats.SerialPauses_U32);
            // The pause also ends at once when the thread is told to stop.
            std::this_thread::sleep_for(std::chrono::milliseconds(FailurePauseMs));
            result = -1;
        }
    }
    if (working && !IsStopRequested()) {
        // The signal brings the next pass. The timer interrupt is driven from the same place, so
        // its rate follows the serial waits and pauses above.
        SignalEvent(0);
        TimerManagerInterrupt::S_TimerInterrupt();
    }
    RTMonitoring::OnTaskStop(Task::DspUart);
    return result;
}

// ------------------------------------------------------------------ CGlb

int CGlb::ProcessSerialIo(bool fromRealTime)
{
    // The statistics are kept apart for the real-time path (0) and the serial thread's path (1).
    // Their minimum and maximum are updated by separate reads and writes, which stays correct as
    // long as each path is used by one thread at a time.
    const int path = fromRealTime ? 0 : 1;
    GLB_STATISTICS& stats = m_Stats;
    Bump(stats.SerialIoCalls_U32[path]);
    const std::uint64_t now = Wyx_GetTickCount();
    const std::uint64_t last = stats.SerialIoLastTick_U64[path].exchange(now, std::memory_order_relaxed);
    // The first call on a path has no earlier tick, and a clock that went back is skipped, so the
    // unsigned gap cannot wrap.
    if (last != 0 && now >= last) {
        const auto gap = static_cast<std::uint32_t>(now - last);
        stats.SerialIoGapLast_U32[path] = gap;
        if (stats.SerialIoGapMin_U32[path] == 0 || gap < stats.SerialIoGapMin_U32[path])
            stats.SerialIoGapMin_U32[path] = gap;
        if (gap > stats.SerialIoGapMax_U32[path])
            stats.SerialIoGapMax_U32[path] = gap;
        Bump(stats.SerialIoGapSum_U64[path], static_cast<std::uint64_t>(gap));
    }
    // The video line at entry and at exit: last, minimum (0 = none yet) and maximum.
    auto recordLine = [this](std::atomic<std::uint32_t>& last, std::atomic<std::uint32_t>& minimum,
                             std::atomic<std::uint32_t>& maximum) {
        const unsigned line = CurrentLine(this);
        last = line;
        if (minimum == 0 || line < minimum)
            minimum = line;
        if (line > maximum)
            maximum = line;
    };
    recordLine(stats.SerialIoLineLast_U32[path], stats.SerialIoLineMin_U32[path], stats.SerialIoLineMax_U32[path]);

    // The engine status is asked for only when at least one device has a serial object; otherwise
    // the call records its figures and returns 0.
    bool anyEngine = false;
    for (const CESERIALDEVICE& device : GL_mpCeSerialDeviceList_X)
        if (device.pSer_O != nullptr) {
            anyEngine = true;
            break;
        }
    int processed = 0;
    SERIALENGINESTATUS status{};
    if (anyEngine && cIntrSer::GetSerialEngineStatus(false, &status) == 0) {
        for (SERIALENGINESTATUSENTRY& entry : status.Entry_X) {
            cIntrSer* ser = entry.pSer_O;
            if (entry.Valid_U8 == 0 || ser == nullptr || !ser->IsPortOpen())
                continue;
            // Kind 1 is a DSP port; its interrupt flag is the port's event.
            const bool dspKind = ser->IsDsp();
            const bool dspInterrupt = ser->HasEvent();
            // A DSP port with an event is left to the serial thread, and ports without an event
            // are handled by the real-time path alone. A port that is not a DSP one but has an
            // event is read by both, which is why the serial path needs the global lock.
            if (fromRealTime) {
                if (!dspKind || !dspInterrupt)
                    processed += static_cast<int>(cIntrSer::ReadAndProcessSerialData(&entry));
            } else if (dspInterrupt) {
                // The lock is taken and left for each port in turn, so the real-time thread can
                // get in between two ports.
                ZoltHeldLock lock(__FILE__, __LINE__, &GL_InterruptExclusionCounter_U32);
                TakeOwnerMark(stats, 1, OwnerSerial);
                processed += static_cast<int>(cIntrSer::ReadAndProcessSerialData(&entry));
                CheckOwnerMark(stats, 1, OwnerSerial, OwnerSerial);
                lock.Leave(__FILE__, __LINE__); // the owner mark back at 0 too
            }
        }
    }
    Bump(stats.SerialIoItems_U32[path], static_cast<std::uint32_t>(processed));
    recordLine(stats.SerialIoExitLast_U32[path], stats.SerialIoExitMin_U32[path], stats.SerialIoExitMax_U32[path]);
    return processed;
}

// Returns true only once the real-time work has been seen running, so the call blocks for up to
// StartIntrLimitMs. On a timeout the thread is stopped again before false is returned.
bool CGlb::startIntr()
{
    CProcessRT* rt = m_pProcessRT_O;
    if (rt == nullptr)
        return false;
    const std::uint32_t startReference = GlobalReference.load();
    if (rt->StartThread(true, 0) != 0) {
        Log(1, "Glb::ProcessRT could not start");
        return false;
    }
    rt->RecordTickCount();
    // Five fields: the real-time work runs.
    const auto limit = std::chrono::milliseconds(m_Settings.StartIntrLimitMs);
    const auto until = std::chrono::steady_clock::now() + limit;
    // The unsigned difference survives a wrap of the counter: from 0xFFFFFFFE to 3 is still 5. The
    // blanking work advances this number, so it moves only if genlock interrupts arrive and are
    // handled.
    while (GlobalReference.load() - startReference < 5) {
        if (std::chrono::steady_clock::now() >= until) {
            CSysLogServer::GetInstance().mTavrolixSource.LogMessage(
                LogChannel, 1, 0, 0, 0, "Glb::ProcessRT: genlock interrupt never came within %u ms",
                m_Settings.StartIntrLimitMs);
            rt->StopThread();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Clears the figures gathered while starting, so they do not weigh on the later minimum,
    // maximum and mean values.
    if (CMonitoring* monitor = GL_pMonitoring_O)
        monitor->Reset();
    Log(1, "Glb::ProcessRT started at IRQ #%d", static_cast<int>(BlankingCount()));
    return true;
}

// A failed start is only logged; the caller gets no result to test.
void CGlb::startClocked()
{
    if (m_pProcessClocked_O == nullptr)
        return;
    if (m_pProcessClocked_O->StartThread(false, ThreadStack(CProcessClocked::StackSize)) != 0) {
        Log(1, "Glb::ProcessClocked could not start");
        return;
    }
    Log(1, "Glb::ProcessClocked started at IRQ #%d", static_cast<int>(BlankingCount()));
}

void CGlb::stopIntr()
{
    // Once: the destructor's call after the application's does nothing.
    if (m_IntrStopped_B)
        return;
    // Set before the threads are stopped, so a repeated call returns at once. The thread objects
    // are not deleted here, only stopped.
    m_IntrStopped_B = true;
    cprintf("\r\nStopping interrupts ...");
    if (m_pProcessRT_O != nullptr)
        m_pProcessRT_O->StopThread();
    if (m_pProcessClocked_O != nullptr)
        m_pProcessClocked_O->StopThread();
    if (m_pDspUartManager_O != nullptr)
        m_pDspUartManager_O->StopThread();
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(LogChannel, 1, 1, 1, 1, "%s",
                                                             "Stop ProcessRT, ProcessClocked and UartManager");
}
