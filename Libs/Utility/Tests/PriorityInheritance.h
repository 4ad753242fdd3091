#pragma once
// Shows priority inheritance: a SCHED_FIFO 10 thread holds the lock while a
// SCHED_FIFO 50 thread waits for it; the holder's effective priority (field 18
// of its /proc stat line, -1 - rt priority) must rise to the waiter's.
// Returns "" when shown, "skip: ..." when real-time scheduling is refused.
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace PiProbe {

inline int EffectivePriority(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::string rest = line.substr(close + 2);
    std::string tok;
    std::size_t pos = 0;
    // Fields after the name start at 3 (state); priority is field 18.
    for (int field = 3; field <= 18; ++field) {
        const auto next = rest.find(' ', pos);
        tok = rest.substr(pos, next - pos);
        pos = next + 1;
    }
    return std::stoi(tok);
}

inline bool SetFifo(int priority)
{
    sched_param p{};
    p.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
}

inline std::string Probe(const std::function<void()>& lock, const std::function<void()>& unlock)
{
    std::atomic<int> stage{0};
    std::atomic<pid_t> holderTid{0};
    std::atomic<bool> refused{false};
    int boosted = 0;
    std::thread holder([&] {
        if (!SetFifo(10)) {
            refused = true;
            stage = 1;
            return;
        }
        holderTid = static_cast<pid_t>(::syscall(SYS_gettid));
        lock();
        stage = 1;
        while (stage.load() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Wait (bounded) for the waiter to block, then read our own priority.
        for (int i = 0; i < 200 && boosted != -51; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            boosted = EffectivePriority(holderTid);
        }
        unlock();
    });
    while (stage.load() < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (refused) {
        holder.join();
        return "skip: SCHED_FIFO refused";
    }
    std::thread waiter([&] {
        SetFifo(50);
        stage = 2;
        lock();
        unlock();
    });
    waiter.join();
    holder.join();
    return boosted == -51 ? "" : "holder priority " + std::to_string(boosted) + ", expected -51";
}

} // namespace PiProbe
