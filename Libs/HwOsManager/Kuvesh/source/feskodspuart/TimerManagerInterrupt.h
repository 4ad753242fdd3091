#pragma once
// Software timers of the serial thread: timer sets of four slots with a
// virtual expiry handler, and the registry of at most 32 sets that the serial
// thread runs once per pass (about every 3 ms). Times are milliseconds of the
// device clock (the tick counter; tests install their own).
#include <Wyx/WyxSync.h>

#include <atomic>
#include <cstdint>

// One timer slot; also a chronometer of start counts and durations.
class Chrono {
public:
    Chrono() { Init(); }
    virtual ~Chrono() = default;

    void Init();
    void Start();
    void Stop();
    void ResetCounter();

    std::int16_t mId_S16;               // slot index in use, -1 free
    std::uint32_t mPeriod_U32;          // ms
    std::uint32_t mRemaining_U32;       // ms, 0 stopped
    std::uint32_t mStartTick_U32;
    std::uint32_t mNbExpiry_U32;
    std::uint32_t mNbStart_U32;         // starts and automatic restarts
    std::uint32_t mLastDuration_U32;    // ms, set by Stop
    std::uint32_t mMaxDuration_U32 = 0; // ms, kept by Init
    char mpName_c[8];
    bool mAutoRestart_B;
};

// Elapsed milliseconds on the wrapping tick counter.
inline std::uint32_t ChronoElapsed(std::uint32_t start, std::uint32_t now)
{
    return now - start;
}

class TimerManagerInterrupt;

// A set is registered from its construction. A class derived from CTimer
// calls StopTimerCalls() first in its own destructor, so that no pass of the
// serial thread runs its handler once its own members start to go; ~CTimer
// reports (AssertionFailed) a derived set that left that to it.
class CTimer {
public:
    static constexpr int NbSlot = 4;

    CTimer();
    virtual ~CTimer();
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    // Takes the set out of the registry, waiting for a pass that is running
    // it to end: once it returns, no handler of the set runs again. Safe to
    // call more than once, and from the set's own handler.
    void StopTimerCalls();

    // Expiry handler, run in the serial thread with the set's lock held.
    virtual void TimerInterrupt(short slot);

    // The lowest free slot, not started; -1 for a zero period or a full set.
    short AddTimer(const char* name, unsigned periodMs, bool autoRestart);
    void StartTimer(unsigned short slot);
    void StopTimer(unsigned short slot);
    void DelTimer(unsigned short slot);
    bool CheckIfAtLeastOneTimerIsRunning() const;
    // One tick of the set.
    void TimerHandler();
    // The same at a tick the caller read (one reading for a whole pass).
    void TimerHandler(std::uint32_t now);

    const Chrono& Slot(unsigned short slot) const { return mpChrono_X[slot]; }
    bool IsRunning() const { return mRunning_B; }

    TimerManagerInterrupt* mpManager_O;
    bool mRunning_B = false;
    Chrono mpChrono_X[NbSlot];
    WYX_CRITICAL_SECTION mCs_X = nullptr;

private:
    std::atomic<bool> mCalled_B{false};  // in the registry
    std::atomic<bool> mDerived_B{false}; // seen as a derived class once built
};

class TimerManagerInterrupt {
public:
    static constexpr int NbTimerSet = 32;
    static constexpr unsigned LogChannel = 185;

    static TimerManagerInterrupt* S_GetInstance();
    static void S_ReleaseInstance();
    // One pass of the serial thread over the registered sets, in index order.
    static int S_TimerInterrupt();

    // 1 registered, 0 for null or a full registry (logged).
    int AddTimerToCall(CTimer* timer);
    // 1 removed, 0 for null or a set that is not registered.
    int DelTimerToCall(CTimer* timer);

    // Created once, under a lock; the serial thread's pass reads it.
    static std::atomic<TimerManagerInterrupt*> S_mpTimerManagerInterruptInstance_O;
    static CTimer* S_mpTimerToCall_O[NbTimerSet];
    static std::uint32_t S_mNbTimerInterruptSignal_U32;
    static std::uint32_t S_mNbTotalTimerInterrupt_U32;

private:
    TimerManagerInterrupt();
    ~TimerManagerInterrupt();

    WYX_CRITICAL_SECTION mCs_X = nullptr;
};
