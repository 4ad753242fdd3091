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

// The calling thread, and every thread it starts while this lives (they keep
// it), at the lowest real-time priority; the calling thread gets back what it
// had at the end. Where other programs keep every core busy, a woken thread of
// ordinary priority waits for its core for up to a slice of theirs, and a
// round trip of several hand-offs then measures those waits: the more
// hand-offs, the more waits, so its ratio to a floor of fewer hand-offs grows
// with the machine's load (the network proxy's read 8.2 beside a test run,
// 7.9 beside 30 spinning processes, where at this priority it read 1.8, as on
// a quiet machine). At a real-time priority a woken thread takes its core at once and
// a hand-off costs what it costs on a quiet machine, ours and the floor's
// alike. Only for threads that block between their exchanges: one that spins
// would keep its core from everything else. Where the priority is refused,
// nothing changes (Raised() says which).
class RealTimePriority {
public:
    RealTimePriority()
    {
        if (pthread_getschedparam(pthread_self(), &m_policy, &m_param) != 0)
            return;
        sched_param lowest{};
        lowest.sched_priority = sched_get_priority_min(SCHED_FIFO);
        m_raised = pthread_setschedparam(pthread_self(), SCHED_FIFO, &lowest) == 0;
    }
    ~RealTimePriority()
    {
        if (m_raised)
            pthread_setschedparam(pthread_self(), m_policy, &m_param);
    }
    RealTimePriority(const RealTimePriority&) = delete;
    RealTimePriority& operator=(const RealTimePriority&) = delete;

    bool Raised() const { return m_raised; }

private:
    int m_policy = SCHED_OTHER;
    sched_param m_param{};
    bool m_raised = false;
};

} // namespace QrvBench
