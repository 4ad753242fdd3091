#include "TimerManagerInterrupt.h"

#include "Assertion.h"

#include <DeviceClock.h>
#include <SysLogServer.h>

#include <cstring>
#include <mutex>
#include <typeinfo>

namespace {

std::uint32_t Now()
{
    return Qrv::Device::Clock().NowMs();
}

// Holds a critical section of the Wyx layer for a scope.
class Section {
public:
    explicit Section(WYX_CRITICAL_SECTION* cs) : m_cs(cs) { Wyx_EnterCriticalSection(m_cs); }
    ~Section() { Wyx_LeaveCriticalSection(m_cs); }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

private:
    WYX_CRITICAL_SECTION* m_cs;
};

} // namespace

// ---- Chrono ---------------------------------------------------------------

void Chrono::Init()
{
    std::memset(mpName_c, 0, sizeof mpName_c);
    std::memcpy(mpName_c, "???", 3);
    mId_S16 = -1;
    mPeriod_U32 = 1000;
    mRemaining_U32 = 0;
    mAutoRestart_B = false;
    mNbExpiry_U32 = 0;
    mNbStart_U32 = 0;
    mLastDuration_U32 = 0;
    mStartTick_U32 = Now();
}

void Chrono::Start()
{
    mRemaining_U32 = mPeriod_U32;
    ++mNbStart_U32;
    mStartTick_U32 = Now();
}

void Chrono::Stop()
{
    mRemaining_U32 = 0;
    mLastDuration_U32 = ChronoElapsed(mStartTick_U32, Now());
    if (mLastDuration_U32 > mMaxDuration_U32)
        mMaxDuration_U32 = mLastDuration_U32;
}

void Chrono::ResetCounter()
{
    mNbExpiry_U32 = 0;
    mNbStart_U32 = 0;
    mLastDuration_U32 = 0;
    mMaxDuration_U32 = 0;
}

// ---- CTimer ---------------------------------------------------------------

CTimer::CTimer() : mpManager_O(TimerManagerInterrupt::S_GetInstance())
{
    Wyx_CreateCriticalSection("CTimer", &mCs_X);
    // A set that finds the registry full exists but is never run.
    mCalled_B = mpManager_O->AddTimerToCall(this) == 1;
}

CTimer::~CTimer()
{
    // Here the derived part is gone already: a pass must not reach a derived
    // set any more, or its handler would run on destroyed members.
    if (mCalled_B.load() && mDerived_B.load()) {
        AssertionFailed(__FILE__, __LINE__);
        CSysLogServer::GetInstance().mTavrolixSource.LogMessage(
            TimerManagerInterrupt::LogChannel, 1, 0, 1, 1, "%s",
            "A timer set left the serial thread's registry only when its base part was destroyed");
    }
    StopTimerCalls();
    Wyx_DestroyCriticalSection(&mCs_X);
}

void CTimer::StopTimerCalls()
{
    if (!mCalled_B.exchange(false))
        return;
    // The pass holds the registry's lock while it runs the sets, so this
    // waits for a pass that is running this set to end. A registry released
    // before the set is not reached any more.
    if (mpManager_O != nullptr && mpManager_O == TimerManagerInterrupt::S_mpTimerManagerInterruptInstance_O.load())
        mpManager_O->DelTimerToCall(this);
}

void CTimer::TimerInterrupt(short) {}

short CTimer::AddTimer(const char* name, unsigned periodMs, bool autoRestart)
{
    // Every slot that can ever expire comes through here, after (or while)
    // the derived part was built: the place to learn what the set is.
    if (typeid(*this) != typeid(CTimer))
        mDerived_B = true;
    if (periodMs == 0)
        return -1;
    Section guard(&mCs_X);
    for (short slot = 0; slot < NbSlot; ++slot) {
        Chrono& c = mpChrono_X[slot];
        if (c.mId_S16 != -1)
            continue;
        std::memset(c.mpName_c, 0, sizeof c.mpName_c);
        std::strncpy(c.mpName_c, name != nullptr ? name : "???", sizeof c.mpName_c - 1);
        c.mAutoRestart_B = autoRestart;
        c.mId_S16 = slot;
        c.mPeriod_U32 = periodMs;
        return slot;
    }
    return -1;
}

// Start and stop take the set's lock (recursive: a handler may call them)
// like every other change of a slot, so a pass never reads a slot half set.
void CTimer::StartTimer(unsigned short slot)
{
    if (slot >= NbSlot)
        return;
    Section guard(&mCs_X);
    mpChrono_X[slot].Start();
    mRunning_B = true;
}

void CTimer::StopTimer(unsigned short slot)
{
    if (slot >= NbSlot)
        return;
    Section guard(&mCs_X);
    mpChrono_X[slot].Stop();
    mRunning_B = CheckIfAtLeastOneTimerIsRunning();
}

void CTimer::DelTimer(unsigned short slot)
{
    Section guard(&mCs_X);
    if (slot >= NbSlot || mpChrono_X[slot].mId_S16 == -1)
        return;
    mpChrono_X[slot].Init();
    mRunning_B = CheckIfAtLeastOneTimerIsRunning();
}

bool CTimer::CheckIfAtLeastOneTimerIsRunning() const
{
    for (const Chrono& c : mpChrono_X)
        if (c.mId_S16 != -1 && c.mRemaining_U32 != 0)
            return true;
    return false;
}

void CTimer::TimerHandler()
{
    TimerHandler(Now());
}

void CTimer::TimerHandler(std::uint32_t now)
{
    Section guard(&mCs_X);
    bool running = false;
    for (short slot = 0; slot < NbSlot; ++slot) {
        Chrono& c = mpChrono_X[slot];
        if (c.mId_S16 == -1 || c.mRemaining_U32 == 0)
            continue;
        const std::uint32_t elapsed = ChronoElapsed(c.mStartTick_U32, now);
        if (elapsed < c.mPeriod_U32) {
            c.mRemaining_U32 = c.mPeriod_U32 - elapsed;
            running = true;
            continue;
        }
        ++c.mNbExpiry_U32;
        c.mRemaining_U32 = 0;
        TimerInterrupt(slot);
        // The handler may have freed, restarted or reused the slot.
        if (c.mAutoRestart_B && c.mId_S16 != -1 && c.mRemaining_U32 == 0) {
            ++c.mNbStart_U32;
            c.mRemaining_U32 = c.mPeriod_U32;
            c.mStartTick_U32 = now;
        }
        if (c.mId_S16 != -1 && c.mRemaining_U32 != 0)
            running = true;
    }
    mRunning_B = running;
}

// ---- TimerManagerInterrupt --------------------------------------------------

std::atomic<TimerManagerInterrupt*> TimerManagerInterrupt::S_mpTimerManagerInterruptInstance_O{nullptr};

namespace {
// Serialises the registry's creation and release.
std::mutex& RegistryLifeLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace
CTimer* TimerManagerInterrupt::S_mpTimerToCall_O[TimerManagerInterrupt::NbTimerSet] = {};
std::uint32_t TimerManagerInterrupt::S_mNbTimerInterruptSignal_U32 = 0;
std::uint32_t TimerManagerInterrupt::S_mNbTotalTimerInterrupt_U32 = 0;

TimerManagerInterrupt::TimerManagerInterrupt()
{
    for (CTimer*& entry : S_mpTimerToCall_O)
        entry = nullptr;
    Wyx_CreateCriticalSection("TimerManagerInterrupt", &mCs_X);
    S_mNbTimerInterruptSignal_U32 = 0;
    S_mNbTotalTimerInterrupt_U32 = 0;
}

TimerManagerInterrupt::~TimerManagerInterrupt()
{
    Wyx_DestroyCriticalSection(&mCs_X);
}

TimerManagerInterrupt* TimerManagerInterrupt::S_GetInstance()
{
    TimerManagerInterrupt* instance = S_mpTimerManagerInterruptInstance_O.load(std::memory_order_acquire);
    if (instance != nullptr)
        return instance;
    std::lock_guard<std::mutex> guard(RegistryLifeLock());
    instance = S_mpTimerManagerInterruptInstance_O.load(std::memory_order_relaxed);
    if (instance == nullptr) {
        // Published only once built, so a pass never sees a half-built registry.
        instance = new TimerManagerInterrupt();
        S_mpTimerManagerInterruptInstance_O.store(instance, std::memory_order_release);
    }
    return instance;
}

void TimerManagerInterrupt::S_ReleaseInstance()
{
    std::lock_guard<std::mutex> guard(RegistryLifeLock());
    delete S_mpTimerManagerInterruptInstance_O.exchange(nullptr);
}

int TimerManagerInterrupt::AddTimerToCall(CTimer* timer)
{
    if (timer == nullptr)
        return 0;
    {
        Section guard(&mCs_X);
        for (CTimer*& entry : S_mpTimerToCall_O) {
            if (entry == nullptr) {
                entry = timer;
                return 1;
            }
        }
    }
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(LogChannel, 1, 0, 1, 1, "%s (%s - line %d)",
                                                           "Libs/HwOsManager/Kuvesh/source/feskodspuart",
                                                           "AddTimerToCall", 102);
    return 0;
}

int TimerManagerInterrupt::DelTimerToCall(CTimer* timer)
{
    if (timer == nullptr)
        return 0;
    Section guard(&mCs_X);
    for (CTimer*& entry : S_mpTimerToCall_O) {
        if (entry == timer) {
            entry = nullptr;
            return 1;
        }
    }
    return 0;
}

int TimerManagerInterrupt::S_TimerInterrupt()
{
    TimerManagerInterrupt* self = S_mpTimerManagerInterruptInstance_O.load(std::memory_order_acquire);
    if (self == nullptr)
        return 0; // no set was ever made
    // The registry lock covers the whole pass, so a set created or destroyed
    // on another thread is never run half-built or after its deletion. Sets
    // made or deleted by a handler of this pass take it again (recursive).
    Section guard(&self->mCs_X);
    ++S_mNbTimerInterruptSignal_U32;
    const std::uint32_t now = Now(); // the pass's tick, for every set
    for (CTimer* timer : S_mpTimerToCall_O) {
        if (timer == nullptr)
            continue;
        ++S_mNbTotalTimerInterrupt_U32;
        timer->TimerHandler(now);
    }
    return 0;
}
