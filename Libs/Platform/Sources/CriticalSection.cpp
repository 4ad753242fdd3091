/*
 * Wraps a pthread mutex in a class and offers it to C callers through opaque handles. Init must
 * succeed before Enter or Leave is used; CritSectCreate sees to that and returns null otherwise.
 * An attached profiler belongs to the section and is deleted with it.
 */
#include "CriticalSection.h"

#include <new>


int CCriticalSection::Init()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // A thread that already holds the lock may enter again instead of blocking on itself, and must
    // leave as many times as it entered.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
    const int rc = pthread_mutex_init(&m_Mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    m_pProfiler = nullptr;
    // Tells the destructor whether there is a mutex to destroy, so a section whose Init failed can
    // still be deleted.
    m_Initialised = rc == 0;
    return rc;
}

int CCriticalSection::Enter()
{
    pthread_mutex_lock(&m_Mutex);
    return 0;
}

int CCriticalSection::Leave()
{
    pthread_mutex_unlock(&m_Mutex);
    return 0;
}

CCriticalSection::~CCriticalSection()
{
    delete m_pProfiler;
    m_pProfiler = nullptr;
    if (m_Initialised)
        pthread_mutex_destroy(&m_Mutex);
}

int CCriticalSection::GetProfilingStats(unsigned int, STAT_VARIABLE*) { return 0; }

unsigned long long CCriticalSection::GetMemoryUsage()
{
    unsigned long long bytes = sizeof(CCriticalSection);
    if (m_pProfiler != nullptr)
        bytes += m_pProfiler->GetMemoryUsage();
    return bytes;
}

void CCriticalSection::AttachProfiler(CHwqProfiler* profiler)
{
    // Attaching the same profiler twice must not delete the one about to be kept.
    if (m_pProfiler != profiler)
        delete m_pProfiler;
    m_pProfiler = profiler;
}

extern "C" {

CCriticalSection* CritSectCreate()
{
    auto* cs = new (std::nothrow) CCriticalSection();
    if (cs == nullptr)
        return nullptr;
    if (cs->Init() != 0) {
        delete cs;
        return nullptr;
    }
    return cs;
}

int CritSectEnter(CCriticalSection* handle)
{
    if (handle != nullptr)
        handle->Enter();
    return 0;
}

int CritSectLeave(CCriticalSection* handle)
{
    if (handle != nullptr)
        handle->Leave();
    return 0;
}

void CritSectDestroy(CCriticalSection* handle)
{
    delete handle;
}

} // extern "C"
