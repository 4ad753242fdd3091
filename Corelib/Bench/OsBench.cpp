// Lock round trips of the operating-system layer beside the standard ones.
#include "Core/System/Os/Mutex.h"
#include "Core/System/Os/Processes/Mutex.h"

#include <benchmark/benchmark.h>
#include <mutex>
#include <fcntl.h>
#include <semaphore.h>
#include <string>
#include <unistd.h>

namespace {

// Times one acquire and release on a single thread, with nobody else competing, for std::mutex,
// two named mutexes of the library and a POSIX named semaphore. The objects are created once
// before the loop, so only the round trip is measured. The names carry the process id, which keeps
// simultaneous runs from sharing an object.
void StdMutexRoundTrip(benchmark::State& state)
{
    std::mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        mutex.unlock();
    }
}
BENCHMARK(StdMutexRoundTrip);

void OsNamedMutexRoundTrip(benchmark::State& state)
{
    std::string name = "bench.os." + std::to_string(getpid());
    unsigned int error = 0;
    void* mutex = Jvx::Os::Mutex::Create(false, name.c_str(), &error);
    for (auto _ : state) {
        Jvx::Os::Mutex::Wait(mutex, -1);
        Jvx::Os::Mutex::ReleaseMutex(mutex);
    }
    Jvx::Os::Mutex::Close(mutex);
}
BENCHMARK(OsNamedMutexRoundTrip);

void InterProcessMutexRoundTrip(benchmark::State& state)
{
    std::string name = "QrvBenchMutex." + std::to_string(getpid());
    Jvx::Osa::Processes::Mutex mutex(name.c_str(), false);
    for (auto _ : state) {
        mutex.Wait();
        mutex.Release();
    }
    mutex.Remove();
}
BENCHMARK(InterProcessMutexRoundTrip);

void RawNamedSemaphoreRoundTrip(benchmark::State& state)
{
    std::string name = "QrvBenchSem." + std::to_string(getpid());
    // A starting count of 1 makes the semaphore a free lock: sem_wait takes it to 0 and sem_post
    // back to 1. O_EXCL refuses an existing name, so a leftover count is never picked up.
    sem_t* sem = sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 1);
    for (auto _ : state) {
        sem_wait(sem);
        sem_post(sem);
    }
    sem_close(sem);
    // sem_close ends only this process's use; the name would outlive the process without the
    // unlink.
    sem_unlink(name.c_str());
}
BENCHMARK(RawNamedSemaphoreRoundTrip);

} // namespace
