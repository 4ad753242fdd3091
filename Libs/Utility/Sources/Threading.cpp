/*
 * Wraps pthread mutexes, an event, and Linux calls that read or change a thread's name, scheduling
 * and processors. A set event releases at most one waiter, with m_stateLock guarding the flag and
 * m_destructionLock letting the destructor outwait threads still inside Wait. Name and scheduling
 * calls take a pthread handle, while affinity and the /proc readers take kernel ids, and the two
 * are not interchangeable. GetThreadInfo joins the file readers and parsers into one result.
 */
#include <QRV/Generic/StringHelpers.h>
#include <QRV/Generic/Threading.h>

#include <dirent.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

namespace QRV::Generic {

// ---------------------------------------------------------------- mutexes

Mutex::Mutex() : Mutex(PTHREAD_MUTEX_DEFAULT) {}

Mutex::Mutex(int type) : m_mutex(new pthread_mutex_t)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
    pthread_mutexattr_settype(&attr, type);
    pthread_mutex_init(m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex()
{
    if (m_mutex != nullptr) {
        pthread_mutex_destroy(m_mutex);
        delete m_mutex;
    }
}

Mutex& Mutex::operator=(Mutex&& other) noexcept
{
    if (this != &other) {
        if (m_mutex != nullptr) {
            pthread_mutex_destroy(m_mutex);
            delete m_mutex;
        }
        m_mutex = other.m_mutex;
        // Leaving null behind keeps both objects from destroying the same mutex.
        other.m_mutex = nullptr;
    }
    return *this;
}

RecursiveMutex::RecursiveMutex() : Mutex(PTHREAD_MUTEX_RECURSIVE) {}

// ---------------------------------------------------------------- event

void Event::Set()
{
    {
        // Setting the flag under the lock means a waiter has either not tested it yet or is
        // already asleep, so the notification cannot be lost.
        std::lock_guard<Mutex> g(m_stateLock);
        m_signaled = true;
    }
    m_signal.notify_all();
}

bool Event::Wait(std::chrono::nanoseconds timeout)
{
    // Counted before the state lock is taken, so the destructor also waits for threads still
    // queuing for that lock.
    ++m_waiters;
    bool signaled = false;
    {
        std::unique_lock<Mutex> lock(m_stateLock);
        // About a century at most, so the deadline cannot overflow.
        const auto limit = std::chrono::nanoseconds(std::chrono::hours(24 * 365 * 100));
        const auto deadline = std::chrono::system_clock::now() + (timeout > limit ? limit : timeout);
        // A wakeup without the flag goes round again, as a rival may have taken the signal. A zero
        // timeout still tests the flag first, so it works as a poll.
        for (;;) {
            if (m_signaled) {
                m_signaled = false;
                signaled = true;
                break;
            }
            if (m_signal.wait_until(lock, deadline) == std::cv_status::timeout ||
                std::chrono::system_clock::now() >= deadline) {
                // A signal that arrives just as the time runs out still counts.
                if (m_signaled) {
                    m_signaled = false;
                    signaled = true;
                }
                break;
            }
        }
    }
    // m_stateLock is already released here. The destructor takes m_destructionLock and then,
    // through Set, m_stateLock, so holding both in the reverse order could deadlock.
    std::lock_guard<Mutex> g(m_destructionLock);
    --m_waiters;
    m_leave.notify_all();
    return signaled;
}

Event::~Event()
{
    // Holding this lock between the count test and the wait stops a leaving thread from notifying
    // unseen. Set is repeated on each pass because one flag frees one waiter: with three waiters,
    // a single Set would leave two asleep. A waiter freed this way returns true like any other.
    std::unique_lock<Mutex> lock(m_destructionLock);
    for (;;) {
        Set();
        if (m_waiters.load() == 0)
            break;
        m_leave.wait(lock);
    }
}

// ---------------------------------------------------------------- threads

ThreadInfo::~ThreadInfo() = default;

Pid GetCurrentProcessId() { return Pid(static_cast<std::uint32_t>(::getpid())); }

Tid GetCurrentThreadId() { return Tid(static_cast<std::uint32_t>(::syscall(SYS_gettid))); }

unsigned long GetCurrentThreadNativeHandle() { return static_cast<unsigned long>(pthread_self()); }

std::string GetThreadName(unsigned long handle)
{
    char name[128] = {};
    if (pthread_getname_np(static_cast<pthread_t>(handle), name, sizeof name) != 0)
        return "Not supported";
    return name;
}

bool SetThreadName(unsigned long handle, const std::string& name)
{
    int rc = pthread_setname_np(static_cast<pthread_t>(handle), name.c_str());
    // Linux refuses names over 15 characters with ERANGE, so the name is cut and tried again.
    if (rc == ERANGE)
        rc = pthread_setname_np(static_cast<pthread_t>(handle), name.substr(0, 15).c_str());
    return rc == 0;
}

bool GetThreadSchedParam(unsigned long handle, int& policy, int& priority)
{
    sched_param p{};
    if (pthread_getschedparam(static_cast<pthread_t>(handle), &policy, &p) != 0)
        return false;
    priority = p.sched_priority;
    return true;
}

bool SetThreadSchedParam(unsigned long handle, int policy, int priority)
{
    sched_param p{};
    p.sched_priority = priority;
    return pthread_setschedparam(static_cast<pthread_t>(handle), policy, &p) == 0;
}

int GetThreadPriority(unsigned long handle)
{
    int policy, priority;
    return GetThreadSchedParam(handle, policy, priority) ? priority : -1;
}

bool SetAffinity(Tid thread, const std::vector<CpuId>& processors)
{
    cpu_set_t set;
    static_assert(sizeof(set) == 128, "a processor set of 1,024 bits");
    CPU_ZERO(&set);
    // Ids past the end of the set are left out silently, and the rest are still applied.
    for (CpuId cpu : processors)
        if (cpu.Get() < 1024)
            CPU_SET(cpu.Get(), &set);
    return sched_setaffinity(static_cast<pid_t>(thread.Get()), sizeof set, &set) == 0;
}

bool GetAffinity(Tid thread, std::vector<CpuId>& processors)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(static_cast<pid_t>(thread.Get()), sizeof set, &set) != 0)
        return false;
    // Reached after success only, so a failure leaves the caller's list as it was.
    processors.clear();
    for (std::uint32_t i = 0; i < 1024; ++i)
        if (CPU_ISSET(i, &set))
            processors.emplace_back(i);
    return true;
}

std::vector<Tid> GetThreadsOfProcess(Pid process)
{
    std::vector<Tid> threads;
    const std::string path = "/proc/" + std::to_string(process.Get()) + "/task";
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return threads;
    while (const dirent* e = readdir(dir)) {
        if (e->d_type != DT_DIR || e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        threads.emplace_back(static_cast<std::uint32_t>(std::strtoul(e->d_name, nullptr, 10)));
    }
    closedir(dir);
    return threads;
}

// Each half stands alone: if the thread has ended, ReadTextFile returns an empty text, the parser
// rejects it and that pointer stays null, so either pointer handed to ThreadInfo can be null.
ThreadInfo GetThreadInfo(Pid process, Tid thread)
{
    const std::string base =
        "/proc/" + std::to_string(process.Get()) + "/task/" + std::to_string(thread.Get());
    auto stat = std::make_unique<PidStatParser>();
    auto status = std::make_unique<PidStatusParser>();
    std::unique_ptr<IPidStatsInfo> s1;
    std::unique_ptr<IPidStatusInfo> s2;
    if (stat->Parse(ReadTextFile(base + "/stat")))
        s1 = std::move(stat);
    if (status->Parse(ReadTextFile(base + "/status")))
        s2 = std::move(status);
    return ThreadInfo(std::move(s1), std::move(s2));
}

} // namespace QRV::Generic
