#pragma once
// Timer on the processor's time-stamp counter: the frequency is calibrated
// once per process by the first timer constructed.
#include <cstdint>

class CTscTimer {
public:
    explicit CTscTimer(unsigned calibrationMs);
    ~CTscTimer() = default;

    void reset(unsigned timeoutUs);
    bool isTimedOut() const;
    std::uint64_t getDuration(unsigned unitsPerSecond) const;
    std::uint64_t getNbrTick() const;
    static std::uint64_t getFrequency() { return freq; }

    // Test seam: the counter (Wyx_RdTsc by default); null restores it.
    // SetFrequency(0) makes the next timer calibrate again.
    using Counter = std::uint64_t (*)();
    static void SetCounter(Counter counter);
    static void SetFrequency(std::uint64_t frequency) { freq = frequency; }
    // The counter as this timer reads it.
    static std::uint64_t ReadCounter() { return Now(); }

    // Counter ticks per second; 64 bits, so counters above 4.29 GHz are kept whole.
    static std::uint64_t freq;

private:
    static std::uint64_t Now();
    std::uint64_t start = 0;
    std::uint64_t deadline = 0;
};
