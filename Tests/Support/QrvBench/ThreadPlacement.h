#pragma once
// Where the threads of a link benchmark run. A round trip between two threads costs about
// half as much when the scheduler happens to put both on one core as when they are apart,
// and it may choose either from one run to the next; a benchmark and its baseline would then
// be measured on different placements. So each puts the caller's side on the first core the
// process may use and the peer's side (the stand-in, the raw echo) on the second, whichever
// cores the program was started on (taskset); with one core allowed, both share it. An
// exchange of more threads puts each on a core of its own the same way (OnCore).
#include <pthread.h>
#include <sched.h>

namespace QrvBench {

class ThreadPlacement {
public:
    ThreadPlacement()
    {
        CPU_ZERO(&m_allowed);
        if (pthread_getaffinity_np(pthread_self(), sizeof m_allowed, &m_allowed) != 0)
            return;
        for (int cpu = 0; cpu < CPU_SETSIZE && m_count < MaxCores; ++cpu)
            if (CPU_ISSET(cpu, &m_allowed))
                m_cores[m_count++] = cpu;
    }
    ~ThreadPlacement()
    {
        if (m_count > 0)
            pthread_setaffinity_np(pthread_self(), sizeof m_allowed, &m_allowed);
    }
    ThreadPlacement(const ThreadPlacement&) = delete;
    ThreadPlacement& operator=(const ThreadPlacement&) = delete;

    // The calling thread, and every thread it starts from now on, on the peer's core.
    void PeerSide() const { OnCore(1); }
    // The calling thread, and every thread it starts from now on, on the caller's core.
    void CallerSide() const { OnCore(0); }
    // The calling thread, and every thread it starts from now on, on the process's core n: 0 is
    // the caller's, 1 the peer's, and so on over the cores it may use (around again past the
    // last of them, or of the first MaxCores).
    void OnCore(int n) const
    {
        if (m_count == 0 || n < 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(m_cores[n % m_count], &one);
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    }

private:
    static constexpr int MaxCores = 8;

    cpu_set_t m_allowed;
    int m_cores[MaxCores] = {};
    int m_count = 0;
};

} // namespace QrvBench
