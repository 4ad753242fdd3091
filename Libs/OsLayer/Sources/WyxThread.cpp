// Worker threads of the Wyx layer.
#include <Wyx/WyxThread.h>
#include <Wyx/WyxHeld.h>
#include <Wyx/WyxTime.h>

#include <ThreadFault.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <link.h>
#include <mutex>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

// Runs a worker thread around virtual callbacks and offers a handle-based C-style interface on top
// of it. InitializeThread checks the settings and creates the events, StartThread launches
// WyxThread_Thread and waits for its report, and StopThread asks for the end, joins, and cancels
// when the grace runs out. The body applies affinity and priority, then calls V_OnCreate,
// V_OnProcessing and V_OnStop, pacing its loop on event 0. Start and stop meet through
// mStartState_S32, mThreadRunning_B and mThreadMustStop_B. Initialized threads share one pool of
// tracking records, guarded by PotLock. The handle functions work on stored settings that
// StartGeneric turns into a thread.
WyxPot<WYXTHREADPARAM>* WyxThread::S_mpPotOfThreadState_X = nullptr;

namespace {
// Guards the creation and destruction of the pool of tracking records.
std::mutex& PotLock()
{
    // A local static is built at first use, so threads created during static initialization find
    // it ready. The mutex is not recursive: code that holds it must not call CopyParamToTracking
    // or SetTrackingRunning, which take it themselves.
    static std::mutex lock;
    return lock;
}

// Grace given to a thread built with a start/stop timeout of 0: its loop
// still ends cooperatively before cancellation is considered.
constexpr unsigned int DEFAULT_GRACE_MS = 1000;
// Bound of the join after a cancellation.
constexpr unsigned int CANCEL_JOIN_MS = 2000;

// Cuts a name that is too long and still terminates it; a null source gives an empty name.
void CopyName(char* destination, std::size_t size, const char* source)
{
    std::snprintf(destination, size, "%s", source != nullptr ? source : "");
}

// Polls about once per millisecond. The flag is tested before the time, so a flag that already has
// the wanted value gives true even with a timeout of 0.
bool WaitFlag(const std::atomic<bool>& flag, bool wanted, unsigned int timeoutMs)
{
    const std::uint32_t start = Wyx_GetTickCount();
    while (flag.load() != wanted) {
        if (Wyx_GetTickCount() - start >= timeoutMs)
            return false;
        Wyx_Sleep(1);
    }
    return true;
}

// Bytes of every thread's stack that the C library takes before the thread
// runs: the static thread-local storage of the program and the libraries
// loaded with it, the thread's descriptor and the guard page. A stack size
// asked for is the room for the thread's own frames; without this on top, a
// process whose thread-local data outgrew the size could not start the
// thread at all (pthread_create fails with EINVAL), or would start it with
// far less stack than asked.
std::size_t StackOverhead()
{
    // Computed once, at the first call that needs it; libraries loaded later do not change the
    // figure.
    static const std::size_t bytes = [] {
        std::size_t tls = 0;
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* data) {
                auto* total = static_cast<std::size_t*>(data);
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                    if (segment.p_type != PT_TLS)
                        continue;
                    // An alignment of 0 or 1 means none, and using 1 keeps the division below
                    // valid. The segment is rounded up to its alignment: 100 bytes aligned to 64
                    // count as (100 + 63) / 64 * 64 = 128.
                    const std::size_t align = segment.p_align > 1 ? segment.p_align : 1;
                    *total += (segment.p_memsz + align - 1) / align * align;
                }
                // Zero tells dl_iterate_phdr to go on to the next module; another value would end
                // the walk early.
                return 0;
            },
            &tls);
        // The descriptor, the library's reserve for later modules and the
        // guard page, with room to spare.
        constexpr std::size_t Reserve = 32 * 1024;
        const long page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
        const std::size_t total = tls + Reserve;
        // Rounds up to whole pages: 128 bytes of thread-local data plus the reserve are 32896,
        // which with pages of 4096 becomes 9 pages, 36864 bytes.
        return (total + static_cast<std::size_t>(page) - 1) / static_cast<std::size_t>(page) *
               static_cast<std::size_t>(page);
    }();
    return bytes;
}

// The thread's own critical section around one run of its work, given back
// however the run ends: its return (Leave), an exception, or the unwind of a
// cancellation (a stop that outlived its grace).
struct ThreadSection {
    using Owner = WyxThread*;
    // Both calls do nothing for a thread set up without a critical section, so the loop can hold a
    // section around its work in either case.
    static void Take(WyxThread* thread, const char*, unsigned) { thread->LockCriticalSection(); }
    static void GiveBack(WyxThread* thread, const char*, unsigned) { thread->UnlockCriticalSection(); }
};
using HeldSection = WyxHeld<ThreadSection>;

// Told at the normal end of a thread's body: without that, its destructor
// runs on the unwind of the thread's cancellation, and leaves the stack's
// shadow clear for the thread's end.
class CancellationUnwind {
public:
    CancellationUnwind() = default;
    ~CancellationUnwind()
    {
        if (!m_ended)
            Wyx_ClearStackShadowOnUnwind();
    }
    void Ended() { m_ended = true; }
    CancellationUnwind(const CancellationUnwind&) = delete;
    CancellationUnwind& operator=(const CancellationUnwind&) = delete;

private:
    // Stays false until the body has reached its end, so leaving the scope any earlier counts as
    // an unwind.
    bool m_ended = false;
};

// A policy whose range cannot be read leaves the priority as it is, and the system call that
// follows decides on it. For a range of 1 to 99, 150 becomes 99 and 0 becomes 1.
int ClampPriority(int policy, int priority)
{
    int min = 0;
    int max = 0;
    if (!WyxThread::GetPriorityRange(policy, min, max))
        return priority;
    return priority < min ? min : (priority > max ? max : priority);
}
} // namespace

// Sets only the defaults, which InitializeThread uses when it gets no parameters. No event,
// critical section or tracking record exists before that call.
WyxThread::WyxThread()
{
    int min = 0;
    int max = 0;
    GetPriorityRange(SCHED_OTHER, min, max);
    mThreadParam_X.Policy_S32 = SCHED_OTHER;
    mThreadParam_X.Priority_S32 = (min + max) / 2;
    mThreadParam_X.StartStopTimeoutInMs_U32 = 10000;
    CopyName(mThreadParam_X.Name_c, sizeof(mThreadParam_X.Name_c), "???");
}

// The result of the setup is not returned here. After a failure mInitialized_B is not set, and
// StartThread answers with WYX_ERR_BAD_STATE.
WyxThread::WyxThread(WYXTHREADPARAM* param) : WyxThread()
{
    InitializeThread(param);
}

WyxThread::WyxThread(const char* name, int policy, int priority, unsigned int startStopTimeoutInMs,
                     unsigned int wakeUpIntervalInMs, bool userFlag, unsigned int nbEvent, const char* eventBaseName,
                     bool criticalSection, unsigned int* status)
    : WyxThread()
{
    WYXTHREADPARAM param{};
    CopyName(param.Name_c, sizeof(param.Name_c), name != nullptr ? name : "???");
    param.Policy_S32 = policy;
    param.Priority_S32 = priority;
    param.StartStopTimeoutInMs_U32 = startStopTimeoutInMs;
    param.WakeUpIntervalInMs_U32 = wakeUpIntervalInMs;
    param.UserFlag_B = userFlag;
    param.CriticalSection_B = criticalSection;
    // Events need both a count and a base name; with one missing the count stays 0. A wake-up
    // interval still adds its own event in InitializeThread.
    if (nbEvent != 0 && eventBaseName != nullptr && eventBaseName[0] != '\0') {
        param.NbEvent_U32 = nbEvent;
        CopyName(param.EventBaseName_c, sizeof(param.EventBaseName_c), eventBaseName);
    }
    const int rc = InitializeThread(&param);
    if (status != nullptr)
        *status = static_cast<unsigned int>(rc);
}

// The thread is stopped first because its body uses the events, the critical section and the
// tracking record released below.
WyxThread::~WyxThread()
{
    StopThread();
    for (auto& event : mpEvent_h) {
        if (event != nullptr)
            Wyx_CloseEvent(event);
        event = nullptr;
    }
    if (mCriticalSection_h != nullptr)
        Wyx_DestroyCriticalSection(&mCriticalSection_h);
    std::lock_guard<std::mutex> guard(PotLock());
    if (mpThreadParamInPot_X != nullptr && S_mpPotOfThreadState_X != nullptr) {
        S_mpPotOfThreadState_X->Release(mpThreadParamInPot_X);
        mpThreadParamInPot_X = nullptr;
        // The last tracked thread takes the pool with it. Counting and deleting happen under the
        // same lock, so no other thread object can take a record in between; the next
        // InitializeThread builds a new pool.
        if (S_mpPotOfThreadState_X->GetNbUsed() == 0) {
            delete S_mpPotOfThreadState_X;
            S_mpPotOfThreadState_X = nullptr;
        }
    }
}

// Refreshes the whole record from the current settings. Without a record it does nothing, so
// tracking never stops a thread from working.
void WyxThread::CopyParamToTracking()
{
    if (mpThreadParamInPot_X == nullptr)
        return;
    std::lock_guard<std::mutex> guard(PotLock());
    if (S_mpPotOfThreadState_X != nullptr) {
        const WYXTHREADPARAM copy = mThreadParam_X;
        const bool running = mThreadRunning_B.load();
        S_mpPotOfThreadState_X->Update(mpThreadParamInPot_X, [&](WYXTHREADPARAM& record) {
            record = copy;
            // The settings do not follow the running state, so it is taken from the atomic flag;
            // the plain copy alone would show a live thread as stopped.
            record.Running_B = running;
        });
    }
}

// Changes only the running mark and leaves the other fields of the record alone, so the thread
// body can call it without copying the settings.
void WyxThread::SetTrackingRunning(bool running)
{
    if (mpThreadParamInPot_X == nullptr)
        return;
    std::lock_guard<std::mutex> guard(PotLock());
    if (S_mpPotOfThreadState_X != nullptr)
        S_mpPotOfThreadState_X->Update(mpThreadParamInPot_X,
                                       [&](WYXTHREADPARAM& record) { record.Running_B = running; });
}

// Copies under the lock, so the pool cannot be deleted during the copy. Gives 0 when no pool
// exists or no output is passed.
unsigned int WyxThread::S_CopyTrackedThreads(WYXTHREADPARAM* out, unsigned int max)
{
    std::lock_guard<std::mutex> guard(PotLock());
    if (S_mpPotOfThreadState_X == nullptr || out == nullptr)
        return 0;
    return S_mpPotOfThreadState_X->CopyInUse(out, max);
}

// Works once per object: after a success, further calls give WYX_ERR_BAD_STATE, while a failed
// call leaves mInitialized_B unset. Works on a local copy of the parameters and stores it when the
// outcome is known.
int WyxThread::InitializeThread(WYXTHREADPARAM* param)
{
    if (mInitialized_B)
        return static_cast<int>(WYX_ERR_BAD_STATE);
    // Saved before the members are cleared, as a call without parameters runs on these defaults.
    const WYXTHREADPARAM defaults = mThreadParam_X;
    mThreadParam_X = WYXTHREADPARAM{};
    mThreadParam_X.Policy_S32 = SCHED_OTHER;
    {
        std::lock_guard<std::mutex> guard(PotLock());
        if (S_mpPotOfThreadState_X == nullptr)
            S_mpPotOfThreadState_X = new WyxPot<WYXTHREADPARAM>(true, false, WYX_THREAD_POT_SIZE);
    }
    if (param != nullptr) {
        // One slot stays free for the wake-up event that may be added below. The bounded length
        // check also copes with a base name that lacks its terminator, and the limit of 15
        // characters leaves room for the suffix.
        if (param->NbEvent_U32 > WYX_THREAD_MAX_EVENT - 1 ||
            strnlen(param->EventBaseName_c, sizeof(param->EventBaseName_c)) > 15)
            return static_cast<int>(WYX_ERR_TOO_BIG);
    }
    {
        std::lock_guard<std::mutex> guard(PotLock());
        // A record kept from an earlier failed attempt is used again instead of taking a second
        // one.
        if (S_mpPotOfThreadState_X != nullptr && mpThreadParamInPot_X == nullptr)
            mpThreadParamInPot_X = S_mpPotOfThreadState_X->Get();
    }
    for (auto& event : mpEvent_h)
        event = nullptr;
    mThreadCreated_B = false;
    mThreadRunning_B = false;
    mStartState_S32 = 0;

    WYXTHREADPARAM local = param != nullptr ? *param : defaults;
    // The caller filled these arrays and may have left out the terminator, which the string calls
    // below depend on.
    local.Name_c[sizeof(local.Name_c) - 1] = '\0';
    local.EventBaseName_c[sizeof(local.EventBaseName_c) - 1] = '\0';
    mCriticalSection_B = local.CriticalSection_B;
    // Created only on request, and only if an earlier attempt has not already left one behind.
    if (mCriticalSection_B && mCriticalSection_h == nullptr &&
        Wyx_CreateCriticalSection(nullptr, &mCriticalSection_h) != WYX_ERR_NO_ERROR) {
        local.Status_U32 = WYX_ERR_CREATE;
        mThreadParam_X = local;
        CopyParamToTracking();
        if (param != nullptr)
            param->Status_U32 = WYX_ERR_CREATE;
        return static_cast<int>(WYX_ERR_CREATE);
    }

    const bool numbered = local.NbEvent_U32 != 0;
    if (numbered) {
        // The four bytes copied include the terminator, hence the test for length + 3: "Evt"
        // becomes "Evt_%d".
        const std::size_t length = std::strlen(local.EventBaseName_c);
        if (length + 3 < sizeof(local.EventBaseName_c))
            std::memcpy(local.EventBaseName_c + length, "_%d", 4);
    }
    // The interval needs an event to wait on, so it adds one to the count. Two events with an
    // interval make three; an interval alone makes one, named without a number.
    if (local.WakeUpIntervalInMs_U32 != 0)
        local.NbEvent_U32 += 1;
    if (param != nullptr) {
        // The caller's structure is changed: two events with base "Evt" and an interval come back
        // as three with "Evt_%d". Passing the same structure to a second thread would count the
        // wake-up event again, so set these fields anew first.
        param->NbEvent_U32 = local.NbEvent_U32;
        std::memcpy(param->EventBaseName_c, local.EventBaseName_c, sizeof(local.EventBaseName_c));
    }

    // The events: the base name without its "_%d" suffix, plus "_" and the index.
    char base[sizeof(local.EventBaseName_c)];
    std::memcpy(base, local.EventBaseName_c, sizeof(base));
    if (char* suffix = std::strstr(base, "_%d"))
        *suffix = '\0';
    unsigned int created = 0;
    for (unsigned int i = 0; i < local.NbEvent_U32; ++i) {
        // Base "Evt" with three numbered events gives Evt_0, Evt_1 and Evt_2. Without a base name
        // a single event is created unnamed, while several end the loop at once and fail the setup
        // below.
        char name[48] = "";
        if (base[0] != '\0' && !numbered)
            std::snprintf(name, sizeof(name), "%s", base); // one wake-up event: the base name as it is
        else if (base[0] != '\0')
            std::snprintf(name, sizeof(name), "%s_%u", base, i);
        else if (local.NbEvent_U32 > 1 && std::strlen(local.EventBaseName_c) > 0)
            break;
        mpEvent_h[i] = Wyx_CreateEvent(false, name[0] != '\0' ? name : nullptr);
        if (mpEvent_h[i] == nullptr)
            break;
        ++created;
    }
    // All events or none: after a partial success the ones already made are closed, so a failed
    // setup keeps no event handles.
    if (created != local.NbEvent_U32) {
        for (auto& event : mpEvent_h) {
            if (event != nullptr)
                Wyx_CloseEvent(event);
            event = nullptr;
        }
        local.Status_U32 = WYX_ERR_CREATE;
        mThreadParam_X = local;
        CopyParamToTracking();
        if (param != nullptr)
            param->Status_U32 = WYX_ERR_CREATE;
        return static_cast<int>(WYX_ERR_CREATE);
    }
    local.Status_U32 = 0;
    local.Running_B = false;
    mThreadParam_X = local;
    if (param != nullptr)
        param->Status_U32 = 0;
    CopyParamToTracking();
    // Set last, so StartThread accepts only an object whose setup went through completely.
    mInitialized_B = true;
    return 0;
}

void* WyxThread_Thread(void* object)
{
    auto* self = static_cast<WyxThread*>(object);
    // pthread_create may store the handle only after this thread has started.
    self->mThread_h = pthread_self();
    WYXTHREADPARAM& p = self->mThreadParam_X;
    // Deferred cancellation only: a stop is cooperative first, and a cancel can
    // only land on a cancellation point, never inside an allocation or a lock.
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr);
    if (p.CpuCore_U32 != 0 || p.CpuAffinityRequest_U32 != 0) {
        cpu_set_t* set = CPU_ALLOC(1024);
        const std::size_t size = CPU_ALLOC_SIZE(1024);
        CPU_ZERO_S(size, set);
        // Cores are counted from 1 and 0 means none chosen, so core 3 sets bit 2 of the mask.
        if (p.CpuCore_U32 >= 1 && p.CpuCore_U32 <= 1024)
            CPU_SET_S(p.CpuCore_U32 - 1, size, set);
        sched_setaffinity(static_cast<pid_t>(syscall(SYS_gettid)), size, set);
        CPU_FREE(set);
    }
    if (!self->ApplyPriority(pthread_self(), p.Policy_S32, p.Priority_S32)) {
        std::fprintf(stderr, "WyxThread %s: scheduling policy %d priority %d refused\n", p.Name_c, p.Policy_S32,
                     p.Priority_S32);
        // State 2 tells StartThread that the settings were refused. V_OnStop then runs although
        // V_OnCreate never did, so an override must not count on what V_OnCreate sets up.
        self->mStartState_S32 = 2;
        self->V_OnStop();
        return nullptr;
    }
    // Must come before state 1. StartThread returns on that state, and a stop right after it would
    // take a flag still false for an ended thread and join without a time limit.
    self->mThreadRunning_B = true;
    self->SetTrackingRunning(true);
    self->mStartState_S32 = 1;
    // An exception the thread's work lets out ends the thread as a stop
    // does, told as a fault of the program (never the end of the process).
    // A cancellation is no exception of the work: it unwinds on, through
    // the holders of the thread's critical section and of the locks its work
    // took, which give them back.
    CancellationUnwind cancellation;
    try {
        // Runs outside the critical section. An exception here skips the processing, but V_OnStop
        // is still called.
        self->V_OnCreate();
        if (p.NbEvent_U32 == 0) {
            // Without events the work runs once, outside the critical section, and the thread ends
            // when it returns. Nothing wakes it for a stop, so long work has to watch for one
            // itself.
            self->V_OnProcessing(0);
        } else {
            // No wake-up interval means no wake-up: the loop waits for a
            // signal instead of spinning on a zero timeout.
            const unsigned int wakeUp = p.WakeUpIntervalInMs_U32 != 0 ? p.WakeUpIntervalInMs_U32 : WYX_INFINITE;
            while (!self->mThreadMustStop_B.load() && self->mThreadRunning_B.load()) {
                // Only event 0 is waited on; SignalEvent sets it along with a higher index. The
                // result of the wait goes to V_OnProcessing unchanged.
                const int wait = Wyx_WaitForEvent(self->mpEvent_h[0], wakeUp);
                // StopThread wakes this wait by setting event 0. Without the second look at the
                // flag, the work would run once more after the stop was asked for.
                if (self->mThreadMustStop_B.load())
                    break;
                // Taken after the wait, so others can enter the section while the thread sleeps.
                HeldSection section(self);
                self->V_OnProcessing(static_cast<unsigned int>(wait));
                section.Leave();
            }
        }
    } catch (const std::exception& e) {
        QrvPlatform::ReportThreadFault(p.Name_c, e.what());
    }
    // A try of its own, so the stop callback also runs after failed work, and its own exception
    // does not skip the state changes below.
    try {
        self->V_OnStop();
    } catch (const std::exception& e) {
        QrvPlatform::ReportThreadFault(p.Name_c, e.what());
    }
    self->SetTrackingRunning(false);
    // Cleared after V_OnStop, so the stop callback counts against the grace in StopThread, and the
    // join that follows has little left to wait for.
    self->mThreadRunning_B = false;
    cancellation.Ended();
    return nullptr;
}

// Needs a completed InitializeThread and no thread already created. Returns 0 only after the body
// has reported that it runs, or the result of setting event 0 when that is asked for.
int WyxThread::StartThread(bool signalEventAfterStart, unsigned int stackSize)
{
    if (!mInitialized_B)
        return static_cast<int>(WYX_ERR_BAD_STATE);
    if (mThreadCreated_B)
        return static_cast<int>(WYX_ERR_BAD_STATE);
    // A size of 0 keeps the one from the settings; any other replaces it for later starts too.
    if (stackSize != 0)
        mThreadParam_X.StackSize_U32 = stackSize;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    // A size below the smallest stack a thread may have is the caller's
    // error; any other gets the library's own share on top.
    const std::size_t asked = mThreadParam_X.StackSize_U32;
    // With 0 in the settings as well, the system's default size applies. Otherwise the overhead is
    // added: 65536 asked and 36864 of overhead give a stack of 102400 bytes.
    if (asked != 0 && (asked < static_cast<std::size_t>(PTHREAD_STACK_MIN) ||
                       pthread_attr_setstacksize(&attr, asked + StackOverhead()) != 0)) {
        pthread_attr_destroy(&attr);
        return static_cast<int>(WYX_ERR_CREATE);
    }
    // Cleared before the thread exists, so an outcome left by an earlier start cannot pass for
    // this one.
    mStartState_S32 = 0;
    // Created before the thread exists: its first callback may already ask.
    mThreadCreated_B = true;
    pthread_t handle{};
    const int rc = pthread_create(&handle, &attr, WyxThread_Thread, this);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        mThreadCreated_B = false;
        return static_cast<int>(WYX_ERR_CREATE);
    }
    mThread_h = handle;
    // Linux takes at most 15 characters here and refuses a longer name. The result is not checked,
    // so such a thread runs without it, while the settings and messages keep the full name.
    pthread_setname_np(handle, mThreadParam_X.Name_c);

    // Wait for the thread to report that it runs or that it could not apply its
    // settings; with a start/stop timeout of 0 the wait is short but still made,
    // so a thread that never ran is not reported as running.
    const unsigned int timeout =
        mThreadParam_X.StartStopTimeoutInMs_U32 != 0 ? mThreadParam_X.StartStopTimeoutInMs_U32 : DEFAULT_GRACE_MS;
    const std::uint32_t start = Wyx_GetTickCount();
    while (mStartState_S32.load() == 0 && Wyx_GetTickCount() - start < timeout)
        Wyx_Sleep(1);
    // Covers both a refused priority (2) and no report in time (0). StopThread clears up the
    // created thread, so the object does not stay marked as created.
    if (mStartState_S32.load() != 1) {
        StopThread();
        return static_cast<int>(WYX_ERR_CREATE);
    }
    CopyParamToTracking();
    // Event 0 gives the loop its first pass at once instead of after the first wake-up interval.
    if (signalEventAfterStart)
        return Wyx_SetEvent(mpEvent_h[0]);
    return 0;
}

// Call it from another thread: the body would wait here for a flag that only its own end clears.
// It returns at once when no thread is created, so a repeated stop does nothing.
void WyxThread::StopThread()
{
    if (!mThreadCreated_B)
        return;
    // Set before the event. In the other order the loop could wake, find no stop asked for, and go
    // back to waiting.
    mThreadMustStop_B = true;
    const unsigned int timeout =
        mThreadParam_X.StartStopTimeoutInMs_U32 != 0 ? mThreadParam_X.StartStopTimeoutInMs_U32 : DEFAULT_GRACE_MS;
    if (mpEvent_h[0] != nullptr)
        Wyx_SetEvent(mpEvent_h[0]);
    // A thread whose settings were refused never raised its running flag and is on its way out, so
    // it is joined without using up the grace.
    bool ended = mStartState_S32.load() == 2 || WaitFlag(mThreadRunning_B, false, timeout);
    if (ended) {
        // The body returns right after clearing its flag.
        pthread_join(mThread_h, nullptr);
    } else {
        std::fprintf(stderr, "WyxThread %s: did not stop within %u ms, cancelled\n", mThreadParam_X.Name_c, timeout);
        // Cancellation is deferred, so it takes effect only when the thread reaches a cancellation
        // point; a loop of pure computation does not react to it.
        pthread_cancel(mThread_h);
        timespec deadline{};
        // pthread_timedjoin_np takes a point in time on the realtime clock, not a duration. Only
        // whole seconds are added: 2000 ms gives 2, and 2500 would give 2 as well.
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += CANCEL_JOIN_MS / 1000;
        if (pthread_timedjoin_np(mThread_h, nullptr, &deadline) != 0) {
            std::fprintf(stderr, "WyxThread %s: not ended %u ms after cancellation, left detached\n",
                         mThreadParam_X.Name_c, CANCEL_JOIN_MS);
            pthread_detach(mThread_h);
        }
        // A cancelled body does not get to the line that clears this flag, so it is cleared here.
        mThreadRunning_B = false;
    }
    SetTrackingRunning(false);
    mThreadCreated_B = false;
    // The zero handle means no thread; both priority functions test for it before calling into
    // pthread.
    mThread_h = pthread_t{};
}

// The count includes the wake-up event, so its index is valid here too. An index beyond the count
// or without an event gives WYX_ERR_EINVAL.
int WyxThread::SignalEvent(unsigned int index)
{
    if (index >= mThreadParam_X.NbEvent_U32 || index >= WYX_THREAD_MAX_EVENT || mpEvent_h[index] == nullptr)
        return static_cast<int>(WYX_ERR_EINVAL);
    int rc = Wyx_SetEvent(mpEvent_h[index]);
    // The loop sleeps on event 0 alone, so a higher index has to wake it as well. The chosen event
    // is set first, so the woken thread finds it already signalled.
    if (rc == 0 && index > 0)
        rc = Wyx_SetEvent(mpEvent_h[0]);
    return rc;
}

void WyxThread::LockCriticalSection()
{
    if (mCriticalSection_B && mCriticalSection_h != nullptr)
        Wyx_EnterCriticalSection(&mCriticalSection_h);
}

// Uses the same test as LockCriticalSection, so a pair of calls either both act or both do
// nothing.
void WyxThread::UnlockCriticalSection()
{
    if (mCriticalSection_B && mCriticalSection_h != nullptr)
        Wyx_LeaveCriticalSection(&mCriticalSection_h);
}

// Writes the outputs only when both limits are known. Callers preset them to 0 and rely on that
// value after a failure.
bool WyxThread::GetPriorityRange(int policy, int& min, int& max)
{
    const int lo = sched_get_priority_min(policy);
    const int hi = sched_get_priority_max(policy);
    if (lo == -1 || hi == -1)
        return false;
    min = lo;
    max = hi;
    return true;
}

// Asks the system for the live values instead of returning the stored ones, and gives false when
// there is no thread to ask.
bool WyxThread::GetThreadPriorityLevel(int& policy, int& priority)
{
    if (!mThreadCreated_B)
        return false;
    const pthread_t handle = mThread_h;
    if (handle == pthread_t{})
        return false;
    sched_param sp{};
    int pol = 0;
    if (pthread_getschedparam(handle, &pol, &sp) != 0)
        return false;
    policy = pol;
    priority = sp.sched_priority;
    return true;
}

// Stores the settings in any case. True means either that they wait for the start or that the
// running thread has taken them.
bool WyxThread::SetThreadPriorityLevel(int policy, int priority)
{
    // A priority outside the policy's range is clamped into it.
    priority = ClampPriority(policy, priority);
    {
        // The starting thread copies the settings to the tracking table
        // (CopyParamToTracking) under this lock while the thread itself may
        // set its priority from V_OnCreate.
        std::lock_guard<std::mutex> guard(PotLock());
        mThreadParam_X.Policy_S32 = policy;
        mThreadParam_X.Priority_S32 = priority;
    }
    const pthread_t handle = mThread_h;
    if (!mThreadCreated_B || handle == pthread_t{})
        return true; // the thread applies the stored settings when it starts
    return ApplyPriority(handle, policy, priority);
}

bool WyxThread::ApplyPriority(pthread_t thread, int policy, int priority)
{
    // The body passes the settings as InitializeThread stored them, without a clamp, so it is done
    // here too.
    priority = ClampPriority(policy, priority);
    sched_param sp{};
    sp.sched_priority = priority;
    if (pthread_setschedparam(thread, policy, &sp) != 0)
        return false;
    // Read back after setting: success means that the system now reports exactly the policy and
    // priority asked for.
    int readPolicy = -1;
    sched_param readParam{};
    if (pthread_getschedparam(thread, &readPolicy, &readParam) != 0)
        return false;
    return readPolicy == policy && readParam.sched_priority == priority;
}

// ---------------------------------------------------------------- priorities

bool ConvertWyxPriorityToOsPriority(WYX_THREAD_PRIORITY level, int* policy, int* priority)
{
    // Levels run from 0 to 7. On failure the outputs stay untouched.
    if (policy == nullptr || priority == nullptr || level < 0 || level > 7)
        return false;
    int min = 0;
    int max = 0;
    // Only the time-critical level uses the real-time policy; the other levels spread over the
    // range of SCHED_OTHER.
    int pol = level == WYX_THREAD_PRIORITY_TIME_CRITICAL ? SCHED_FIFO : SCHED_OTHER;
    if (!WyxThread::GetPriorityRange(pol, min, max))
        return false;
    int otherMin = 0;
    int otherMax = 0;
    WyxThread::GetPriorityRange(SCHED_OTHER, otherMin, otherMax);
    // The levels are steps around this middle or up from the minimum, and the result is clamped at
    // the end. Linux gives SCHED_OTHER the range 0 to 0, so above normal works out as 1 and is
    // clamped to 0, like the other levels of that policy.
    const int middle = (otherMin + otherMax) / 2;
    int prio = 0;
    switch (level) {
    case WYX_THREAD_PRIORITY_TIME_CRITICAL: prio = max; break;
    case WYX_THREAD_PRIORITY_HIGHEST: prio = otherMax; break;
    case WYX_THREAD_PRIORITY_ABOVE_NORMAL: prio = middle + 1; break;
    case WYX_THREAD_PRIORITY_NORMAL: prio = middle; break;
    case WYX_THREAD_PRIORITY_BELOW_NORMAL: prio = middle - 1; break;
    case WYX_THREAD_PRIORITY_LOW: prio = otherMin + 2; break;
    case WYX_THREAD_PRIORITY_LOWER: prio = otherMin + 1; break;
    case WYX_THREAD_PRIORITY_IDLE: prio = otherMin; break;
    }
    *policy = pol;
    *priority = prio < min ? min : (prio > max ? max : prio);
    return true;
}

// Tests from the top of the range down, and the first match wins. In a range of 0 to 10, 7 is
// above normal, 5 normal, 4 below normal, 2 low, 1 lower and 0 idle. In a range of 0 to 0 the
// maximum matches first, so 0 gives the highest level.
bool ConvertOsPriorityToWyxPriority(WYX_THREAD_PRIORITY* level, int policy, int priority)
{
    if (level == nullptr)
        return false;
    if (policy == SCHED_FIFO || policy == SCHED_RR) {
        *level = WYX_THREAD_PRIORITY_TIME_CRITICAL;
        return true;
    }
    int min = 0;
    int max = 0;
    WyxThread::GetPriorityRange(policy, min, max);
    const int middle = (min + max) / 2;
    if (priority == max)
        *level = WYX_THREAD_PRIORITY_HIGHEST;
    else if (priority > middle)
        *level = WYX_THREAD_PRIORITY_ABOVE_NORMAL;
    else if (priority == middle)
        *level = WYX_THREAD_PRIORITY_NORMAL;
    else if (priority > min + 2)
        *level = WYX_THREAD_PRIORITY_BELOW_NORMAL;
    else if (priority == min + 2)
        *level = WYX_THREAD_PRIORITY_LOW;
    else if (priority == min + 1)
        *level = WYX_THREAD_PRIORITY_LOWER;
    else
        *level = WYX_THREAD_PRIORITY_IDLE;
    return true;
}

// A level counts as available when it survives the way to the system's values and back. With
// SCHED_OTHER at 0 to 0, normal becomes 0 and returns as highest, so it is not available, while
// highest and time-critical are.
bool Wyx_IsPriorityAvailable(WYX_THREAD_PRIORITY level)
{
    int policy = 0;
    int priority = 0;
    WYX_THREAD_PRIORITY back = WYX_THREAD_PRIORITY_IDLE;
    return ConvertWyxPriorityToOsPriority(level, &policy, &priority) &&
           ConvertOsPriorityToWyxPriority(&back, policy, priority) && back == level;
}

// ---------------------------------------------------------------- generic thread and handles

CWyxThreadGeneric::CWyxThreadGeneric() = default;

// Stopped here, while the object is still whole. In the base destructor the virtual calls would no
// longer reach this class, and the function and context would be gone.
CWyxThreadGeneric::~CWyxThreadGeneric()
{
    StopThread();
}

// Runs the function once, since these threads are created without events. Without a function the
// exit code keeps its earlier value.
int CWyxThreadGeneric::V_OnProcessing(unsigned int)
{
    mDone_B = false;
    if (mpFunction != nullptr)
        mExitCode_S32 = mpFunction(mpContext);
    // Set after the exit code, because Wyx_GetThreadExitCode hands out the code once this is true.
    // If the function throws, it stays false and the code is never given out.
    mDone_B = true;
    return 0;
}

int CWyxThreadGeneric::SetThreadParams(const WYXTHREADPARAM* param)
{
    if (param == nullptr)
        return -1;
    // Kept for StartGeneric, which reads it at the first start; the settings of a thread already
    // initialized do not change.
    mStoredParam_X = *param;
    if (mpThreadParamInPot_X != nullptr) {
        std::lock_guard<std::mutex> guard(PotLock());
        if (S_mpPotOfThreadState_X != nullptr) {
            const WYXTHREADPARAM copy = *param;
            S_mpPotOfThreadState_X->Update(mpThreadParamInPot_X, [&](WYXTHREADPARAM& record) { record = copy; });
        }
    }
    return 0;
}

int CWyxThreadGeneric::GetThreadParams(WYXTHREADPARAM* param) const
{
    if (param == nullptr)
        return -1;
    *param = mStoredParam_X;
    return 0;
}

static bool IsThreadHandle(const WYX_THREAD_HANDLE* handle)
{
    return handle != nullptr && handle->Magic_U32 == WYX_THREAD_HANDLE_MAGIC;
}

// InitializeThread gets a copy, so the count and base name it writes back do not reach the stored
// settings. An object already initialized is only started again, with changes to the stored
// settings left out except for the stack size, which is kept apart.
static int StartGeneric(CWyxThreadGeneric* thread)
{
    WYXTHREADPARAM param = *thread->GetStoredParams();
    int rc = thread->IsInitialized() ? 0 : thread->InitializeThread(&param);
    if (rc == 0)
        rc = thread->StartThread(false, thread->GetThreadStackSize());
    return rc;
}

// The caller owns the handle and gives it up through Wyx_CloseThread. A handle is returned even if
// the start fails, and Wyx_ResumeThread can then try again.
WYX_THREAD_HANDLE* Wyx_CreateThread(unsigned int stackSize, int (*function)(void*), void* context,
                                    bool createSuspended)
{
    auto* handle = new WYX_THREAD_HANDLE{WYX_THREAD_HANDLE_MAGIC, new CWyxThreadGeneric()};
    CWyxThreadGeneric* thread = handle->pThread_O;
    WYXTHREADPARAM* stored = thread->GetStoredParams();
    *stored = WYXTHREADPARAM{};
    stored->CriticalSection_B = true;
    stored->StartStopTimeoutInMs_U32 = 10000;
    int policy = 0;
    int priority = 0;
    ConvertWyxPriorityToOsPriority(WYX_THREAD_PRIORITY_NORMAL, &policy, &priority);
    stored->Policy_S32 = policy;
    stored->Priority_S32 = priority;
    std::snprintf(stored->Name_c, sizeof(stored->Name_c), "???");
    thread->SetThreadFunction(function);
    thread->SetThreadContext(context);
    thread->SetThreadStackSize(stackSize);
    if (!createSuspended)
        StartGeneric(thread);
    return handle;
}

int Wyx_ResumeThread(WYX_THREAD_HANDLE* handle)
{
    if (!IsThreadHandle(handle))
        return -1;
    CWyxThreadGeneric* thread = handle->pThread_O;
    if (thread == nullptr)
        return -2;
    // A thread whose function has finished is not run a second time; the call still reports
    // success.
    if (thread->IsThreadRunning() || thread->IsThreadDone())
        return 0;
    return StartGeneric(thread) == 0 ? 0 : -2;
}

int Wyx_SuspendThread(WYX_THREAD_HANDLE* handle)
{
    if (!IsThreadHandle(handle))
        return -1;
    return handle->pThread_O == nullptr ? -2 : 0;
}

// Changes the stored name only, which is read at the first start. A thread already running keeps
// its name.
int Wyx_SetThreadName(WYX_THREAD_HANDLE* handle, const char* name)
{
    if (!IsThreadHandle(handle) || name == nullptr)
        return -1;
    if (handle->pThread_O == nullptr)
        return -2;
    WYXTHREADPARAM* stored = handle->pThread_O->GetStoredParams();
    std::snprintf(stored->Name_c, sizeof(stored->Name_c), "%s", name);
    return 0;
}

// With a handle the choice is stored and applied by the body when the thread first starts. A null
// handle means the calling thread, whose affinity changes at once.
int Wyx_SetThreadCpuCoreAffinity(WYX_THREAD_HANDLE* handle, unsigned int cpuCore, unsigned int affinityRequest)
{
    if (handle != nullptr) {
        if (!IsThreadHandle(handle))
            return -1;
        if (handle->pThread_O == nullptr)
            return -2;
        WYXTHREADPARAM* stored = handle->pThread_O->GetStoredParams();
        stored->CpuCore_U32 = cpuCore;
        stored->CpuAffinityRequest_U32 = affinityRequest;
        return 0;
    }
    if (cpuCore == 0 && affinityRequest == 0)
        return 0;
    cpu_set_t* set = CPU_ALLOC(1024);
    const std::size_t size = CPU_ALLOC_SIZE(1024);
    CPU_ZERO_S(size, set);
    // Cores count from 1 here as well: core 1 sets bit 0.
    if (cpuCore >= 1 && cpuCore <= 1024)
        CPU_SET_S(cpuCore - 1, size, set);
    const int rc = sched_setaffinity(0, size, set);
    CPU_FREE(set);
    return rc;
}

int Wyx_SetThreadPriorityNative(WYX_THREAD_HANDLE* handle, int policy, int priority)
{
    if (!IsThreadHandle(handle) || handle->pThread_O == nullptr)
        return -1;
    // Both places are needed: the first start overwrites the thread's own settings with the stored
    // ones, while SetThreadPriorityLevel reaches a thread that already exists.
    WYXTHREADPARAM* stored = handle->pThread_O->GetStoredParams();
    stored->Policy_S32 = policy;
    stored->Priority_S32 = priority;
    return handle->pThread_O->SetThreadPriorityLevel(policy, priority) ? 0 : -1;
}

int Wyx_SetThreadPriority(WYX_THREAD_HANDLE* handle, WYX_THREAD_PRIORITY level)
{
    int policy = 0;
    int priority = 0;
    if (!ConvertWyxPriorityToOsPriority(level, &policy, &priority))
        return -1;
    return Wyx_SetThreadPriorityNative(handle, policy, priority);
}

int Wyx_GetThreadPriorityNative(WYX_THREAD_HANDLE* handle, int* policy, int* priority)
{
    if (!IsThreadHandle(handle) || policy == nullptr || priority == nullptr)
        return -1;
    if (handle->pThread_O == nullptr)
        return -2;
    if (handle->pThread_O->GetThreadPriorityLevel(*policy, *priority))
        return 0;
    // Not running: the stored settings.
    const WYXTHREADPARAM* stored = handle->pThread_O->GetStoredParams();
    // A running thread whose live values could not be read gives an error, as the stored ones may
    // differ from what it really uses.
    if (handle->pThread_O->IsThreadRunning())
        return -2;
    *policy = stored->Policy_S32;
    *priority = stored->Priority_S32;
    return 0;
}

int Wyx_GetThreadPriority(WYX_THREAD_HANDLE* handle, WYX_THREAD_PRIORITY* level)
{
    if (level == nullptr)
        return 0;
    int policy = 0;
    int priority = 0;
    const int rc = Wyx_GetThreadPriorityNative(handle, &policy, &priority);
    if (rc != 0)
        return rc;
    return ConvertOsPriorityToWyxPriority(level, policy, priority) ? 0 : -2;
}

// Gives -3 until the function has returned. The output may be null when only that is of interest.
int Wyx_GetThreadExitCode(WYX_THREAD_HANDLE* handle, int* exitCode)
{
    if (!IsThreadHandle(handle))
        return -1;
    if (handle->pThread_O == nullptr)
        return -2;
    if (!handle->pThread_O->IsThreadDone())
        return -3;
    if (exitCode != nullptr)
        *exitCode = handle->pThread_O->GetExitCode();
    return 0;
}

// The thread is taken out of the handle first, as the handle is freed before it. Deleting the
// thread stops it, so with the timeout set by Wyx_CreateThread this can block for 10 seconds, plus
// 2 more after a cancellation.
int Wyx_CloseThread(WYX_THREAD_HANDLE* handle)
{
    if (!IsThreadHandle(handle))
        return -1;
    handle->Magic_U32 = 0;
    CWyxThreadGeneric* thread = handle->pThread_O;
    delete handle;
    if (thread == nullptr)
        return -2;
    delete thread;
    return 0;
}
