#pragma once
// Priority inheritance for a mutex shared with the board's real-time
// threads: a thread of normal priority that holds it while a real-time
// thread waits for it runs at the waiter's priority until it lets go, so a
// short critical section never holds the real-time work up behind the
// machine's other load. A std::mutex is a pthread mutex underneath: it is
// made again with the protocol, once, before anyone uses it (a C library
// without the protocol leaves it a plain mutex).
#include <pthread.h>

#include <mutex>

namespace Sim {

inline void InheritPriority(std::mutex& mutex)
{
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        return;
    pthread_mutex_t* native = mutex.native_handle();
    if (pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT) == 0) {
        pthread_mutex_destroy(native);
        pthread_mutex_init(native, &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
}

} // namespace Sim
