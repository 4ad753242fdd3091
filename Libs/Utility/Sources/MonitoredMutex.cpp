/*
 * Wraps a priority-inheriting pthread mutex held on the heap, and keeps a shared table of named
 * slots for lock timings. A caller takes a slot with AcquireId and passes its index to Post, which
 * overwrites the slot's duration with the newest one.
 */
#include <Qrv/Tavrolix/Concurrency/Mutex.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace Qrv::Tavrolix::Concurrency {

Mutex::Mutex() : m_mutex(static_cast<pthread_mutex_t*>(std::calloc(1, sizeof(pthread_mutex_t))))
{
    if (m_mutex == nullptr)
        throw std::bad_alloc();
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_NORMAL);
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(m_mutex);
    std::free(m_mutex);
}

int Mutex::lock() { return pthread_mutex_lock(m_mutex); }
int Mutex::unlock() { return pthread_mutex_unlock(m_mutex); }

std::pair<bool, std::uint32_t> MutexMonitor::AcquireId(const char* name)
{
    // The counter advances even once the table is full, so an index returned with false lies past
    // the end and Post ignores it.
    const std::uint32_t index = m_count++;
    if (index >= kEntries)
        return {false, index};
    Entry& e = m_entries[index];
    std::memset(e.Name, 0, sizeof e.Name);
    // The last byte stays zero, so a long name is cut yet terminated.
    if (name != nullptr)
        std::strncpy(e.Name, name, sizeof e.Name - 1);
    return {true, index};
}

void MutexMonitor::Post(unsigned int index, std::chrono::nanoseconds, std::chrono::nanoseconds second,
                        unsigned long long)
{
    if (index < kEntries)
        m_entries[index].Duration = second.count();
}

MutexMonitor& GlobalMutexMonitor()
{
    static MutexMonitor monitor;
    return monitor;
}

} // namespace Qrv::Tavrolix::Concurrency
