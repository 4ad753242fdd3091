#pragma once
// Recursive, priority-inheriting lock of the older board runtime, and its C API.
#include "HwqProfiler.h"

#include <pthread.h>

class CCriticalSection {
public:
    CCriticalSection() {}
    ~CCriticalSection();
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    int Init();
    int Enter();
    int Leave();
    int GetProfilingStats(unsigned int bench, STAT_VARIABLE* stats);
    unsigned long long GetMemoryUsage();
    // Hands a profiler to the section, which then owns it.
    void AttachProfiler(CHwqProfiler* profiler);

private:
    CHwqProfiler* m_pProfiler = nullptr;
    pthread_mutex_t m_Mutex;
    bool m_Initialised = false;
};

extern "C" {
CCriticalSection* CritSectCreate();
int CritSectEnter(CCriticalSection* handle);
int CritSectLeave(CCriticalSection* handle);
void CritSectDestroy(CCriticalSection* handle);
}
