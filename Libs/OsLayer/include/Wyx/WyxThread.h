/*
 * Wraps a POSIX thread in an object whose subclasses supply the work by overriding the V_On
 * methods. Settings arrive in a WYXTHREADPARAM, and StartThread launches the thread, with
 * mStartState_S32 carrying the start handshake between the two threads. Atomic flags carry the
 * running state and the stop request. CWyxThreadGeneric adapts a plain function to this scheme,
 * and the Wyx_ functions at the end expose it through a handle.
 */
#pragma once
// Worker threads of the Wyx layer: one loop body for every thread, events,
// wake-up interval, portable priority levels, CPU affinity and a tracking pool.
#include <Wyx/WyxPot.h>
#include <Wyx/WyxSync.h>

#include <pthread.h>

#include <atomic>
#include <cstdint>

// Sizes the event array of every thread object, so NbEvent_U32 must stay within 16.
constexpr unsigned int WYX_THREAD_MAX_EVENT = 16;
constexpr unsigned int WYX_THREAD_POT_SIZE = 128;
constexpr std::uint32_t WYX_THREAD_HANDLE_MAGIC = 0xABBA1234u;

// Kept trivially copyable because WyxPot copies it as raw bytes for the debug screens. Running_B
// sits at byte 76, and three padding bytes bring the size to 80.
struct WYXTHREADPARAM {
    std::int32_t Policy_S32;
    std::int32_t Priority_S32;
    std::uint32_t StartStopTimeoutInMs_U32;
    std::uint32_t NbEvent_U32;
    char EventBaseName_c[20];
    std::uint32_t WakeUpIntervalInMs_U32;
    bool UserFlag_B;
    bool CriticalSection_B;
    std::uint32_t StackSize_U32;
    // Room for 15 characters and the null, which is also the Linux limit for a thread name.
    char Name_c[16];
    std::uint32_t CpuCore_U32;
    std::uint32_t CpuAffinityRequest_U32;
    std::uint32_t Status_U32;
    bool Running_B;
};
static_assert(sizeof(WYXTHREADPARAM) == 80);

// A smaller number is more urgent, the reverse of POSIX priorities. A zeroed variable therefore
// means time critical, not normal, so set the level explicitly.
enum WYX_THREAD_PRIORITY : int {
    WYX_THREAD_PRIORITY_TIME_CRITICAL = 0,
    WYX_THREAD_PRIORITY_HIGHEST = 1,
    WYX_THREAD_PRIORITY_ABOVE_NORMAL = 2,
    WYX_THREAD_PRIORITY_NORMAL = 3,
    WYX_THREAD_PRIORITY_BELOW_NORMAL = 4,
    WYX_THREAD_PRIORITY_LOW = 5,
    WYX_THREAD_PRIORITY_LOWER = 6,
    WYX_THREAD_PRIORITY_IDLE = 7,
};

class WyxThread {
public:
    WyxThread();
    explicit WyxThread(WYXTHREADPARAM* param);
    WyxThread(const char* name, int policy, int priority, unsigned int startStopTimeoutInMs,
              unsigned int wakeUpIntervalInMs, bool userFlag, unsigned int nbEvent, const char* eventBaseName,
              bool criticalSection, unsigned int* status);
    // A subclass whose V_OnProcessing uses its own members must stop the thread in its own
    // destructor. When this one runs, the subclass part is already destroyed and virtual calls
    // reach only the base versions.
    virtual ~WyxThread();
    WyxThread(const WyxThread&) = delete;
    WyxThread& operator=(const WyxThread&) = delete;

    virtual int V_OnCreate() { return 0; }
    virtual int V_OnProcessing(unsigned int) { return 0; }
    virtual int V_OnStop() { return 0; }

    int InitializeThread(WYXTHREADPARAM* param);
    int StartThread(bool signalEventAfterStart, unsigned int stackSize);
    void StopThread();
    int SignalEvent(unsigned int index);
    void LockCriticalSection();
    void UnlockCriticalSection();
    // Returns the failure code as a negative int, so test for non-zero rather than for a positive
    // value.
    int SuspendThread() { return static_cast<int>(WYX_ERR_NOT_SUPPORTED); }
    int ResumeThread() { return static_cast<int>(WYX_ERR_NOT_SUPPORTED); }

    static bool GetPriorityRange(int policy, int& min, int& max);
    bool GetThreadPriorityLevel(int& policy, int& priority);
    bool SetThreadPriorityLevel(int policy, int priority);

    bool IsInitialized() const { return mInitialized_B; }
    bool IsThreadRunning() const { return mThreadRunning_B.load(); }
    // Lets a long V_OnProcessing poll for a stop request and return early.
    bool IsStopRequested() const { return mThreadMustStop_B.load(); }
    const WYXTHREADPARAM& GetParam() const { return mThreadParam_X; }
    // May be null, and reading through it bypasses the pool's lock. S_CopyTrackedThreads gives
    // copies instead.
    WYXTHREADPARAM* GetTrackingRecord() const { return mpThreadParamInPot_X; }

    // The pool of tracking records (null when no tracked thread exists) and the
    // number of records in use, for the debug screens.
    static unsigned int S_CopyTrackedThreads(WYXTHREADPARAM* out, unsigned int max);

    // Stores the record in the object and its tracking record.
    void CopyParamToTracking();

protected:
    WYXTHREADPARAM mThreadParam_X{};
    WYXTHREADPARAM* mpThreadParamInPot_X = nullptr;
    WYX_EVENT* mpEvent_h[WYX_THREAD_MAX_EVENT] = {};
    // Read by the new thread itself (its callbacks may ask for its priority),
    // so both are atomics and are set before the thread can look at them.
    std::atomic<pthread_t> mThread_h{};
    // Needed beside mThread_h because POSIX defines no pthread_t value that means no thread.
    std::atomic<bool> mThreadCreated_B{false};
    bool mCriticalSection_B = false;
    WYX_CRITICAL_SECTION mCriticalSection_h = nullptr;
    bool mInitialized_B = false;
    std::atomic<bool> mThreadRunning_B{false};
    std::atomic<bool> mThreadMustStop_B{false};
    // Start handshake: 0 pending, 1 running, 2 failed to apply its settings.
    std::atomic<int> mStartState_S32{0};

    // One pool serves all thread objects, so its records outlast no single owner's control and
    // must be released individually.
    static WyxPot<WYXTHREADPARAM>* S_mpPotOfThreadState_X;

private:
    friend void* WyxThread_Thread(void* object);
    void SetTrackingRunning(bool running);
    static bool ApplyPriority(pthread_t thread, int policy, int priority);
};

// Has the signature pthread_create requires. The void pointer must be cast back to the exact type
// it was made from: in WyxUart, WyxComChannel is the first base, so the WyxThread part lies at a
// different address from the whole object.
void* WyxThread_Thread(void* object);

// Runs a plain function on a WyxThread.
class CWyxThreadGeneric : public WyxThread {
public:
    CWyxThreadGeneric();
    ~CWyxThreadGeneric() override;

    int V_OnProcessing(unsigned int) override;

    // Stores into a plain member, as SetThreadContext does. Set both before starting the thread,
    // since nothing here synchronises a later change.
    void SetThreadFunction(int (*function)(void*)) { mpFunction = function; }
    void SetThreadContext(void* context) { mpContext = context; }
    // Only remembers the size; StartThread takes its stack size as an argument.
    void SetThreadStackSize(unsigned int size) { mStackSize_U32 = size; }
    unsigned int GetThreadStackSize() const { return mStackSize_U32; }
    int SetThreadParams(const WYXTHREADPARAM* param);
    int GetThreadParams(WYXTHREADPARAM* param) const;
    bool IsThreadDone() const { return mDone_B.load(); }
    // Starts at 0, so the value means nothing until IsThreadDone returns true.
    int GetExitCode() const { return mExitCode_S32.load(); }
    // Gives write access to mStoredParam_X, which is separate from the inherited mThreadParam_X
    // that GetParam returns.
    WYXTHREADPARAM* GetStoredParams() { return &mStoredParam_X; }

private:
    int (*mpFunction)(void*) = nullptr;
    void* mpContext = nullptr;
    std::atomic<int> mExitCode_S32{0};
    std::atomic<bool> mDone_B{false};
    unsigned int mStackSize_U32 = 0;
    WYXTHREADPARAM mStoredParam_X{};
};

struct WYX_THREAD_HANDLE {
    std::uint32_t Magic_U32;
    CWyxThreadGeneric* pThread_O;
};

WYX_THREAD_HANDLE* Wyx_CreateThread(unsigned int stackSize, int (*function)(void*), void* context,
                                    bool createSuspended);
int Wyx_ResumeThread(WYX_THREAD_HANDLE* handle);
int Wyx_SuspendThread(WYX_THREAD_HANDLE* handle);
int Wyx_SetThreadName(WYX_THREAD_HANDLE* handle, const char* name);
int Wyx_SetThreadCpuCoreAffinity(WYX_THREAD_HANDLE* handle, unsigned int cpuCore, unsigned int affinityRequest);
int Wyx_SetThreadPriority(WYX_THREAD_HANDLE* handle, WYX_THREAD_PRIORITY level);
int Wyx_SetThreadPriorityNative(WYX_THREAD_HANDLE* handle, int policy, int priority);
int Wyx_GetThreadPriorityNative(WYX_THREAD_HANDLE* handle, int* policy, int* priority);
int Wyx_GetThreadPriority(WYX_THREAD_HANDLE* handle, WYX_THREAD_PRIORITY* level);
bool Wyx_IsPriorityAvailable(WYX_THREAD_PRIORITY level);
int Wyx_GetThreadExitCode(WYX_THREAD_HANDLE* handle, int* exitCode);
int Wyx_CloseThread(WYX_THREAD_HANDLE* handle);
bool ConvertWyxPriorityToOsPriority(WYX_THREAD_PRIORITY level, int* policy, int* priority);
// The output comes first here, whereas in ConvertWyxPriorityToOsPriority the first parameter is
// the input.
bool ConvertOsPriorityToWyxPriority(WYX_THREAD_PRIORITY* level, int policy, int priority);
