#pragma once
// The hub's clocked thread "ClkPrc" (every 40 ms) and serial thread
// "DspUart" (the DSP serial interrupt, the serial control protocols and the
// software timers). The real-time thread is CProcessRT (HwOsBase/ProcessRT.h).
#include <HwOsBase/ProcessRT.h>
#include <Wyx/WyxThread.h>

#include <atomic>
#include <cstdint>

class CGlb;

class CProcessClocked : public WyxThread {
public:
    static constexpr const char* ThreadName = "ClkPrc";
    static constexpr int Policy = 0;
    static constexpr int Priority = 0;
    static constexpr unsigned PeriodMs = 40;
    static constexpr unsigned StackSize = 128 * 1024;

    explicit CProcessClocked(CGlb* glb);
    ~CProcessClocked() override;

    int V_OnCreate() override;
    int V_OnProcessing(unsigned int) override;

    void ClockedFunction(bool restart);
    // For the control application: one cycle of the published clocked
    // thread, its gap statistic restarted.
    static void BridgeToClockedFct();

    CGlb* Glb() const { return m_pGlb_O; }

private:
    CGlb* m_pGlb_O;
    std::uint64_t m_LastTick_U64 = 0;
};

class DspUartManager : public WyxThread {
public:
    static constexpr const char* ThreadName = "DspUart";
    static constexpr int Policy = 1; // SCHED_FIFO, asked for once running
    static constexpr int Priority = 86;
    static constexpr unsigned StackSize = 128 * 1024;
    static constexpr unsigned DspWaitMs = 3;
    static constexpr unsigned FailurePauseMs = 3;

    // Starts its thread at once.
    explicit DspUartManager(CGlb* glb);
    ~DspUartManager() override;

    int V_OnCreate() override;
    int V_OnProcessing(unsigned int) override;

    CGlb* Glb() const { return m_pGlb_O; }
    unsigned LinesPerField() const { return m_LinesPerField_U32; }
    // True when the thread started (false when the OS refused it).
    bool Started() const { return m_Started_B; }

private:
    CGlb* m_pGlb_O;
    unsigned m_LinesPerField_U32;
    bool m_Started_B = false;
};

// How a running thread asks for its scheduling policy and priority (the
// thread's SetThreadPriorityLevel by default; tests install a refusal).
// Null puts the default back.
using GlbPolicyRequest = bool (*)(WyxThread& thread, int policy, int priority);
void GlbSetPolicyRequest(GlbPolicyRequest request);

// Published by the thread objects' constructors; null before and after.
extern CProcessRT* GL_pProcessRT_O;
extern CProcessClocked* GL_pProcessClocked_O;
extern DspUartManager* GL_pDspUartManager_O;

// The threads' work happens while this is not -1; 0 also silences the
// watchdog (the control application sets 0 when it quits).
extern std::atomic<std::int16_t> gQuit_S16;
