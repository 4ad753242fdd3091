/*
 * Times a handshake over two bytes of one block: the measuring thread rings the last byte and
 * spins on the status, which the responder clears. A pass ends when the status reads 0.
 */
#pragma once
// The floor of every mailbox benchmark: two threads hand the command and
// status bytes of a 32 KB block back and forth, with no bookkeeping.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace MicrocodeBench {

inline void Pin(unsigned cpu)
{
    const unsigned count = std::thread::hardware_concurrency();
    // Also covers a count of 0, which the library may return, before the modulo; with 4 cores, cpu
    // 5 becomes 1.
    if (count < 2)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu % count, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

inline void BarePingPong(benchmark::State& state)
{
    auto block = std::make_unique<std::uint8_t[]>(0x8000);
    std::atomic_ref<std::uint8_t> status(block[1]);
    std::atomic_ref<std::uint8_t> doorbell(block[0x7FFF]);
    std::atomic<bool> running{true};
    std::thread responder([&] {
        Pin(1);
        while (running.load(std::memory_order_relaxed)) {
            if (doorbell.load(std::memory_order_acquire) == 1) {
                // The bell is cleared before the status, or it could wipe out the next ring.
                doorbell.store(0, std::memory_order_relaxed);
                status.store(0, std::memory_order_release);
            }
        }
    });
    Pin(0);
    for (auto _ : state) {
        block[0] = 30;
        // Set before the bell, or it could overwrite the answer and spin forever.
        status.store(0x80, std::memory_order_relaxed);
        doorbell.store(1, std::memory_order_release);
        while (status.load(std::memory_order_acquire) != 0) {
        }
    }
    running.store(false);
    responder.join();
}

} // namespace MicrocodeBench
