#include "FileRelease.h"

#include "ThreadFault.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace QrvPlatform::FileRelease {
namespace {

constexpr char SecondNamePrefix[] = ".qrv-release-";
constexpr std::size_t PrefixLength = sizeof SecondNamePrefix - 1;
constexpr char ThreadName[] = "FileRelease";
// At the process's end, the releases still asked for get this long.
constexpr unsigned ExitDrainMs = 10000;
// Folders looked at for second names left behind, remembered up to this many.
constexpr std::size_t SweptFoldersKept = 4096;
// Tries at a free second name (one left with this process's id by another).
constexpr int NameTries = 8;

// The folder part of a path, with its slash ("" for a name alone).
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

class Releaser {
public:
    // Never destroyed: a file released while the process ends (a static's
    // destructor) finds it still there, stopped, and is freed at once.
    static Releaser& Instance()
    {
        static Releaser* const releaser = new Releaser;
        return *releaser;
    }

    std::string SecondName(const std::string& path)
    {
        return FolderOf(path) + SecondNamePrefix + std::to_string(::getpid()) + "-" +
               std::to_string(m_sequence.fetch_add(1, std::memory_order_relaxed));
    }

    void Start()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        StartLocked();
    }

    // A second name to free, or (`sweep`) a folder to look at for those
    // left behind.
    void Queue(std::string path, bool sweep)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_stopped || (m_running && m_owner != ::getpid())) {
            // The process is ending, nobody is served any more; or this is a
            // child, which has no releasing thread.
            const ReleaseStep step = m_step;
            guard.unlock();
            if (!sweep)
                Release(step, path.c_str());
            return;
        }
        StartLocked();
        m_queue.push_back({std::move(path), sweep});
        ++m_asked;
        m_changed.notify_all();
    }

    bool WaitReleased(unsigned timeoutMs)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        const std::uint64_t target = m_asked;
        return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_done >= target; });
    }

    void SetStep(ReleaseStep step)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_step = std::move(step);
    }

    // At the process's end: what was asked for is released (bounded), then
    // the thread ends; a second name still queued is left for the next
    // process's sweep.
    void Stop()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (!m_running || m_owner != ::getpid()) {
            m_stopped = true;
            return;
        }
        const std::uint64_t target = m_asked;
        m_changed.wait_for(guard, std::chrono::milliseconds(ExitDrainMs), [&] { return m_done >= target; });
        m_stopped = true;
        m_changed.notify_all();
        guard.unlock();
        m_thread.join();
    }

private:
    struct ExitGuard {
        ~ExitGuard() { Instance().Stop(); }
    };

    void StartLocked()
    {
        if (m_running || m_stopped)
            return;
        // Made before the thread, so destroyed, joining it, at the process's end.
        static ExitGuard exitGuard;
        m_owner = ::getpid();
        m_thread = std::thread([this] { RunThreadBody(ThreadName, [this] { Run(); }); });
        pthread_setname_np(m_thread.native_handle(), ThreadName);
        m_running = true;
    }

    static int Release(const ReleaseStep& step, const char* path) { return step ? step(path) : ::unlink(path); }

    void Run()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;) {
            m_changed.wait(guard, [&] { return m_stopped || !m_queue.empty(); });
            if (m_stopped)
                return;
            const Item item = std::move(m_queue.front());
            m_queue.pop_front();
            const ReleaseStep step = m_step;
            guard.unlock();
            SweepOnce(step, item.sweep ? item.path : FolderOf(item.path));
            if (!item.sweep)
                Release(step, item.path.c_str());
            guard.lock();
            ++m_done;
            m_changed.notify_all();
        }
    }

    // The first time a folder is met: the second names in it that a process
    // no longer running left behind.
    void SweepOnce(const ReleaseStep& step, const std::string& folder)
    {
        if (m_swept.count(folder) != 0)
            return;
        if (m_swept.size() >= SweptFoldersKept)
            m_swept.clear();
        m_swept.insert(folder);
        DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
        if (dir == nullptr)
            return;
        std::vector<std::string> left;
        const pid_t self = ::getpid();
        while (const dirent* entry = ::readdir(dir)) {
            if (!IsSecondName(entry->d_name))
                continue;
            const long pid = std::strtol(entry->d_name + PrefixLength, nullptr, 10);
            // This process's own are in its queue; a live process's in its.
            if (pid <= 0 || pid == self || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
                continue;
            left.push_back(folder + entry->d_name);
        }
        ::closedir(dir);
        for (const std::string& path : left)
            Release(step, path.c_str());
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    struct Item {
        std::string path;
        bool sweep = false;
    };
    std::deque<Item> m_queue;
    std::uint64_t m_asked = 0;
    std::uint64_t m_done = 0;
    bool m_running = false;
    bool m_stopped = false;
    pid_t m_owner = 0;
    ReleaseStep m_step;
    std::thread m_thread;
    std::atomic<std::uint64_t> m_sequence{1};
    std::set<std::string> m_swept; // the releasing thread's own
};

// A second name for the file `path` names; false (errno set) when none can
// be made.
bool LinkSecondName(const char* path, std::string& secondName)
{
    Releaser& releaser = Releaser::Instance();
    for (int i = 0; i < NameTries; ++i) {
        secondName = releaser.SecondName(path);
        if (::link(path, secondName.c_str()) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

int Unlink(const char* path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::string second;
    if (!LinkSecondName(path, second))
        return ::unlink(path);
    if (::unlink(path) != 0) {
        const int error = errno;
        ::unlink(second.c_str()); // the file keeps its own name: nothing is freed
        errno = error;
        return -1;
    }
    Releaser::Instance().Queue(std::move(second), false);
    return 0;
}

int Rename(const char* from, const char* to)
{
    if (from == nullptr || to == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::string second;
    if (!LinkSecondName(to, second))
        return ::rename(from, to); // nothing named `to`, or no link to it
    if (::rename(from, to) != 0) {
        const int error = errno;
        ::unlink(second.c_str());
        errno = error;
        return -1;
    }
    Releaser::Instance().Queue(std::move(second), false);
    return 0;
}

bool Save(const std::string& path, const void* data, std::size_t size, mode_t mode)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, static_cast<const unsigned char*>(data), size) &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && Rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

void Sweep(const std::string& folder)
{
    if (folder.empty())
        return;
    Releaser::Instance().Queue(folder.back() == '/' ? folder : folder + "/", true);
}

void Start() { Releaser::Instance().Start(); }

bool WaitReleased(unsigned timeoutMs) { return Releaser::Instance().WaitReleased(timeoutMs); }

bool IsSecondName(const char* name)
{
    return name != nullptr && std::strncmp(name, SecondNamePrefix, PrefixLength) == 0;
}

void SetReleaseStep(ReleaseStep step) { Releaser::Instance().SetStep(std::move(step)); }

} // namespace QrvPlatform::FileRelease
