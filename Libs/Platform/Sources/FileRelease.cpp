#include "FileRelease.h"

#include "ReplacedFile.h"
#include "ThreadFault.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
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
// At the process's end, the releases still asked for get this long, all told.
constexpr unsigned ExitDrainMs = 10000;
// Folders looked at for second names left behind, remembered up to this many.
constexpr std::size_t SweptFoldersKept = 4096;
// Tries at a free second name (one left with this process's id by another).
constexpr int NameTries = 8;
// What the releasing thread may hold: the old copies of a few minutes of the
// server's saves and removed frames on a disk that takes seconds to free
// each; past it a file is freed where it is replaced.
constexpr std::size_t DefaultHeldFiles = 1024;
constexpr std::uint64_t DefaultHeldBytes = 64ull << 20;

// The folder part of a path, with its slash ("" for a name alone).
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::atomic<NoticeHook> g_notice{nullptr};

void Say(const char* text)
{
    if (const NoticeHook hook = g_notice.load()) {
        hook(text);
    } else {
        std::fprintf(stderr, "%s\n", text);
    }
}

class Releaser {
public:
    // Never destroyed: a file released while the process ends (a static's
    // destructor) finds it still there, stopped, and is freed at once; and a
    // releasing thread left inside a release at the end finds it too.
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

    // Room for one more old file of `bytes`, taken until it is freed (Queue)
    // or given back (Unhold); false when the caller frees the file itself:
    // the process is ending, this is a child (which has no releasing
    // thread), or the thread holds as much as it may.
    bool Hold(std::uint64_t bytes)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_stopped || (m_running && m_owner != ::getpid()))
            return false;
        if (m_heldFiles >= m_boundFiles || m_heldBytes >= m_boundBytes) {
            if (m_boundSaid)
                return false;
            m_boundSaid = true;
            char text[320];
            std::snprintf(text, sizeof text,
                          "FileRelease: %zu old files (%llu KiB) wait for a slow disk, the most it holds: until "
                          "it catches up, a file replaced or removed is freed by the call itself",
                          m_heldFiles, static_cast<unsigned long long>(m_heldBytes >> 10));
            guard.unlock();
            Say(text);
            return false;
        }
        StartLocked();
        ++m_heldFiles;
        m_heldBytes += bytes;
        return true;
    }

    void Unhold(std::uint64_t bytes)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Dropped(bytes);
    }

    // A held second name to free (`bytes` as Hold took them).
    void Queue(std::string path, std::uint64_t bytes)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_stopped) {
            // The end came between Hold and now: nobody is served any more.
            Dropped(bytes);
            const ReleaseStep step = m_step;
            guard.unlock();
            Release(step, path.c_str());
            return;
        }
        m_queue.push_back({std::move(path), false, bytes});
        ++m_asked;
        m_changed.notify_all();
    }

    // A folder to look at for second names left behind.
    void QueueSweep(std::string folder)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_stopped || (m_running && m_owner != ::getpid()))
            return;
        StartLocked();
        m_queue.push_back({std::move(folder), true, 0});
        ++m_asked;
        m_changed.notify_all();
    }

    bool WaitReleased(unsigned timeoutMs)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        const std::uint64_t target = m_asked;
        if (m_stopped && !m_running)
            return m_done >= target; // after the end, what is left stays left
        return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_done >= target; });
    }

    void SetStep(ReleaseStep step)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_step = std::move(step);
    }

    void SetBound(std::size_t files, std::uint64_t bytes)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const bool defaults = files == 0 && bytes == 0;
        m_boundFiles = defaults ? DefaultHeldFiles : files;
        m_boundBytes = defaults ? DefaultHeldBytes : bytes;
    }

    // What was asked for is released, then the thread ends, all within
    // `timeoutMs`; a thread still inside a release then is left to end with
    // the process, and the second names still queued are left for the next
    // sweep of their folders.
    bool Finish(unsigned timeoutMs, Unfinished* unfinished)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::unique_lock<std::mutex> guard(m_lock);
        Unfinished left;
        if (!m_running || m_owner != ::getpid()) {
            m_stopped = true;
            if (unfinished != nullptr)
                *unfinished = left;
            return true;
        }
        const std::uint64_t target = m_asked;
        m_changed.wait_until(guard, deadline, [&] { return m_done >= target; });
        m_stopped = true;
        m_changed.notify_all();
        const bool ended = m_changed.wait_until(guard, deadline, [&] { return m_ended; });
        for (const Item& item : m_queue)
            left.files += item.sweep ? 0 : 1;
        left.files += m_releasing ? 1 : 0;
        left.threadLeft = !ended;
        m_running = false;
        guard.unlock();
        if (ended) {
            m_thread.join();
        } else {
            m_thread.detach();
        }
        if (unfinished != nullptr)
            *unfinished = left;
        return left.files == 0 && ended;
    }

private:
    struct ExitGuard {
        ~ExitGuard()
        {
            Unfinished left;
            if (!Instance().Finish(ExitDrainMs, &left)) {
                std::fprintf(stderr,
                             "FileRelease: %zu replaced or removed files were not freed within %u ms (a slow "
                             "disk); the next release or sweep in their folders frees them%s\n",
                             left.files, ExitDrainMs,
                             left.threadLeft ? ", and the releasing thread ends with the process" : "");
            }
        }
    };

    void StartLocked()
    {
        if (m_running || m_stopped)
            return;
        // Made before the thread, so destroyed, ending it, at the process's end.
        static ExitGuard exitGuard;
        m_owner = ::getpid();
        m_ended = false;
        m_thread = std::thread([this] {
            RunThreadBody(ThreadName, [this] { Run(); });
            std::lock_guard<std::mutex> guard(m_lock);
            m_ended = true;
            m_releasing = false;
            m_changed.notify_all();
        });
        pthread_setname_np(m_thread.native_handle(), ThreadName);
        m_running = true;
    }

    static int Release(const ReleaseStep& step, const char* path) { return step ? step(path) : ::unlink(path); }

    // An old file no longer held (freed, or never given a second name).
    void Dropped(std::uint64_t bytes)
    {
        if (m_heldFiles > 0)
            --m_heldFiles;
        m_heldBytes -= std::min(bytes, m_heldBytes);
        if (m_heldFiles == 0)
            m_boundSaid = false; // caught up: a bound met again is said again
    }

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
            m_releasing = !item.sweep;
            guard.unlock();
            SweepOnce(step, item.sweep ? item.path : FolderOf(item.path));
            if (!item.sweep)
                Release(step, item.path.c_str());
            guard.lock();
            m_releasing = false;
            if (!item.sweep)
                Dropped(item.bytes);
            ++m_done;
            m_changed.notify_all();
        }
    }

    // The first time a folder is met: the second names in it that a process
    // no longer running left behind, of this process's own account (another
    // account's are its own to free, or not).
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
        const uid_t account = ::geteuid();
        while (const dirent* entry = ::readdir(dir)) {
            if (!IsSecondName(entry->d_name))
                continue;
            const long pid = std::strtol(entry->d_name + PrefixLength, nullptr, 10);
            // This process's own are in its queue; a live process's in its.
            if (pid <= 0 || pid == self || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
                continue;
            struct stat st {};
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != account)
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
        std::uint64_t bytes = 0; // of a second name, as held
    };
    std::deque<Item> m_queue;
    std::uint64_t m_asked = 0;
    std::uint64_t m_done = 0;
    std::size_t m_heldFiles = 0; // second names made and not yet freed
    std::uint64_t m_heldBytes = 0;
    std::size_t m_boundFiles = DefaultHeldFiles;
    std::uint64_t m_boundBytes = DefaultHeldBytes;
    bool m_boundSaid = false;
    bool m_running = false;
    bool m_stopped = false;
    bool m_ended = false;
    bool m_releasing = false; // the thread is inside the release of a second name
    pid_t m_owner = 0;
    ReleaseStep m_step;
    std::thread m_thread;
    std::atomic<std::uint64_t> m_sequence{1};
    std::set<std::string> m_swept; // the releasing thread's own
};

// A second name for the file `path` names, held by the releasing thread
// (`bytes` its size); false (errno set) when none is made, and the caller
// then frees the file in place.
bool LinkSecondName(const char* path, std::string& secondName, std::uint64_t& bytes)
{
    struct stat st {};
    if (::lstat(path, &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    bytes = static_cast<std::uint64_t>(st.st_size);
    Releaser& releaser = Releaser::Instance();
    if (!releaser.Hold(bytes))
        return false;
    for (int i = 0; i < NameTries; ++i) {
        secondName = releaser.SecondName(path);
        if (::link(path, secondName.c_str()) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    releaser.Unhold(bytes);
    return false;
}

} // namespace

int Unlink(const char* path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::string second;
    std::uint64_t bytes = 0;
    if (!LinkSecondName(path, second, bytes))
        return ::unlink(path);
    if (::unlink(path) != 0) {
        const int error = errno;
        ::unlink(second.c_str()); // the file keeps its own name: nothing is freed
        Releaser::Instance().Unhold(bytes);
        errno = error;
        return -1;
    }
    Releaser::Instance().Queue(std::move(second), bytes);
    return 0;
}

int Rename(const char* from, const char* to)
{
    if (from == nullptr || to == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::string second;
    std::uint64_t bytes = 0;
    if (!LinkSecondName(to, second, bytes))
        return ::rename(from, to); // nothing named `to`, no link to it, or freed in place
    if (::rename(from, to) != 0) {
        const int error = errno;
        ::unlink(second.c_str());
        Releaser::Instance().Unhold(bytes);
        errno = error;
        return -1;
    }
    Releaser::Instance().Queue(std::move(second), bytes);
    return 0;
}

bool Save(const std::string& path, const void* data, std::size_t size, mode_t mode)
{
    ReplacedFile::Options options;
    options.mode = mode;
    ReplacedFile file(path, options);
    return file.Write(data, size) && file.Commit();
}

void Sweep(const std::string& folder)
{
    if (folder.empty())
        return;
    Releaser::Instance().QueueSweep(folder.back() == '/' ? folder : folder + "/");
}

void Start() { Releaser::Instance().Start(); }

bool WaitReleased(unsigned timeoutMs) { return Releaser::Instance().WaitReleased(timeoutMs); }

bool Finish(unsigned timeoutMs, Unfinished* unfinished) { return Releaser::Instance().Finish(timeoutMs, unfinished); }

void SetNoticeHook(NoticeHook hook) { g_notice.store(hook); }

void SetHoldBound(std::size_t files, std::uint64_t bytes) { Releaser::Instance().SetBound(files, bytes); }

bool IsSecondName(const char* name)
{
    return name != nullptr && std::strncmp(name, SecondNamePrefix, PrefixLength) == 0;
}

void SetReleaseStep(ReleaseStep step) { Releaser::Instance().SetStep(std::move(step)); }

} // namespace QrvPlatform::FileRelease
