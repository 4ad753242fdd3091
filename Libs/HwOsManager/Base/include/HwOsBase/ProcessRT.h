/*
 * The hub's real-time thread "ItRTPrc": two works in every video
 * field, each started by a genlock interrupt at a given line (the blanking
 * work at line 6, the command work at line 85), and the watchdog of the
 * background task. The modules below the hub only read which of the two
 * interrupts is being worked on and the progress marker of that work; the
 * thread's work itself belongs to the hub (CGlb), which builds the object.
 */
#ifndef HWOSBASE_PROCESSRT_H
#define HWOSBASE_PROCESSRT_H

#include <HwOsBase/RelaxedFigure.h>
#include <Wyx/WyxThread.h>

#include <atomic>
#include <cstdint>

class CGlb;

class CProcessRT : public WyxThread
{
public:
  static constexpr const char* ThreadName = "ItRTPrc";
  static constexpr int Policy = 1; /* SCHED_FIFO, asked for once running */
  static constexpr int Priority = 90;
  static constexpr unsigned BlankingLine = 6;
  static constexpr unsigned CommandLine = 85;
  static constexpr unsigned WaitLimit50HzMs = 80;
  static constexpr unsigned WaitLimit60HzMs = 68;

  explicit CProcessRT(CGlb* glb);
  ~CProcessRT() override;

  int V_OnCreate() override;
  int V_OnProcessing(unsigned int) override;

  /* One activation: wait for the target line, then do its work. */
  void RTIntrFunction(bool extraStatistics);
  void RTIntrFunctionBlanking();
  void RTIntrFunctionSendCmd();
  /* The watchdog of the background task; runs after every genlock wait. */
  void MonitorRTTasks();

  /* The genlock wait: 80 ms on the 50 Hz standard, 68 ms otherwise. */
  unsigned WaitLimitMs() const;

  /* Work of one line without the genlock wait: what RTIntrFunction does
     once the wait succeeded (tests and the benchmark step it directly). */
  void RTIntrWork(bool extraStatistics);
  /* Records the tick count (Wyx_GetTickCount) that the next activation
     measures its wait from: each activation records it before its genlock
     wait, and CGlb::startIntr once before it waits for the first fields. */
  void RecordTickCount();

  /* Forgets the watchdog's state (a new hub starts afresh). */
  static void ResetWatchdog();

  CGlb* Glb() const { return m_pGlb_O; }
  bool Is50Hz() const { return m_Standard50Hz_B; }

  /* 0 while on the blanking interrupt (line 6), 1 on the send-command
     interrupt (line 85). Set by the real-time thread, read by the time
     measure on the background task. */
  static RelaxedFigure<int> S_NumIntr_i;
  /* Status of the last genlock wait (0 once one succeeded). */
  static std::atomic<int> S_LastWaitStatus_i;

  /* Watchdog state (ticks of GL_NqzTimer_O; 0 = none). */
  static std::uint64_t S_WdLastProgress_U64;
  static std::uint64_t S_WdStallStart_U64;
  static std::uint64_t S_WdLastPrint_U64;
  static bool S_WdStalled_B;
  static std::uint64_t S_WdLastCompleted_U64;
  /* Number of watchdog reports printed (stalled or running again). */
  static std::atomic<std::uint32_t> S_WdPrints_U32;

private:
  CGlb* m_pGlb_O;
  bool m_Standard50Hz_B;
  std::atomic<std::uint64_t> m_LastTick_U64{0};
  std::uint64_t m_LastBlankingTick_U64 = 0;
};

/* Progress marker of the real-time work: the supervisor's FillItLine sets it
   to step + 5,000; the real-time thread sets 1 on taking the global lock and
   clears it after each interrupt's work, the serial thread uses 2. */
// The owner mark of the global lock: written by the thread that holds it
// (the real-time and the serial thread, the supervisor's steps), read by the
// background task under it.
extern RelaxedFigure<uint32_t> GL_InterruptExclusionCounter_U32;

#endif
