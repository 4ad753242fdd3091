/*
 * Pairs a non-copyable mutex, whose lock and unlock return an int status, with a fixed table of
 * named durations. In the table, AcquireId works from a name, while Post addresses an entry by
 * index.
 */
#pragma once
// Plain priority-inheriting mutex of the newer runtime code, and the table of
// named lock durations.
#include <pthread.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <utility>

namespace Qrv::Tavrolix::Concurrency {

class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    int lock();
    int unlock();

private:
    pthread_mutex_t* m_mutex;
};

class MutexMonitor {
public:
    static constexpr std::uint32_t kEntries = 40;
    struct Entry {
        char Name[64];
        std::int64_t Duration;
    };

    std::pair<bool, std::uint32_t> AcquireId(const char* name);
    void Post(unsigned int index, std::chrono::nanoseconds first, std::chrono::nanoseconds second,
              unsigned long long unused);
    unsigned int Count() const { return m_count; }
    const Entry* begin() const { return m_entries.data(); }
    // Runs over all 40 places, not just Count() of them; places never filled have an empty name
    // and duration 0.
    const Entry* end() const { return m_entries.data() + kEntries; }

private:
    std::array<Entry, kEntries> m_entries{};
    std::uint32_t m_count = 0;
};

MutexMonitor& GlobalMutexMonitor();

} // namespace Qrv::Tavrolix::Concurrency
