#pragma once
// Tells whether another thread of this process is blocked in the kernel, so a
// test can check that a lock or wait holds a thread back once it is really
// waiting, instead of guessing with a sleep.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace ThreadProbe {

inline pid_t CurrentTid()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// The state letter of /proc/self/task/<tid>/stat ('R', 'S', ...), or '?'.
inline char State(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

// Waits (bounded) until the thread has published its id in `tid` and then
// sleeps in the kernel (a futex wait of a lock or an event).
inline bool WaitUntilBlocked(const std::atomic<pid_t>& tid,
                             std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        const pid_t id = tid.load();
        if (id != 0 && State(id) == 'S')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace ThreadProbe
