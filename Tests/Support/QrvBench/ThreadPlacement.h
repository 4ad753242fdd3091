#pragma once
// Where the threads of a link benchmark run. A round trip between two threads costs about
// half as much when the scheduler happens to put both on one core as when they are apart,
// and it may choose either from one run to the next; a benchmark and its baseline would then
// be measured on different placements. So each puts the caller's side on the first core the
// process may use and the peer's side (the stand-in, the raw echo) on the second, whichever
// cores the program was started on (taskset); with one core allowed, both share it. A
// benchmark of several threads that are neither side may put them all on both cores.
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
        m_known = true;
        int found = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && found < 2; ++cpu)
            if (CPU_ISSET(cpu, &m_allowed))
                (found++ == 0 ? m_caller : m_peer) = cpu;
        if (found == 1)
            m_peer = m_caller;
    }
    ~ThreadPlacement()
    {
        if (m_known)
            pthread_setaffinity_np(pthread_self(), sizeof m_allowed, &m_allowed);
    }
    ThreadPlacement(const ThreadPlacement&) = delete;
    ThreadPlacement& operator=(const ThreadPlacement&) = delete;

    // The calling thread, and every thread it starts from now on, on the peer's core.
    void PeerSide() const { PinTo(m_peer, m_peer); }
    // The calling thread, and every thread it starts from now on, on the caller's core.
    void CallerSide() const { PinTo(m_caller, m_caller); }
    // The calling thread, and every thread it starts from now on, on the two cores.
    void BothSides() const { PinTo(m_caller, m_peer); }

private:
    void PinTo(int cpu, int other) const
    {
        if (!m_known || cpu < 0)
            return;
        cpu_set_t cores;
        CPU_ZERO(&cores);
        CPU_SET(cpu, &cores);
        CPU_SET(other, &cores);
        pthread_setaffinity_np(pthread_self(), sizeof cores, &cores);
    }

    cpu_set_t m_allowed;
    bool m_known = false;
    int m_caller = -1;
    int m_peer = -1;
};

} // namespace QrvBench
