#pragma once
// Tick clock of the board runtime. GL_NqzTimer_O reads the raw monotonic clock
// in nanoseconds; GetCurrentTick and IsTimeElapsed make one clock read, take no
// lock and allocate nothing.
#include <atomic>
#include <cstdint>
#include <mutex>

class ITickGenerator {
public:
    virtual unsigned long long GetCurrentTick() = 0;
    virtual unsigned long long GetCpuFrequency() = 0;
    virtual unsigned long long GetTimerResolution() = 0;

protected:
    ~ITickGenerator() = default;
};

struct DATE_AND_TIME {
    std::uint8_t Day_U8;
    std::uint8_t Month_U8;
    std::uint16_t Year_U16;
    std::uint8_t Hour_U8;
    std::uint8_t Minute_U8;
    std::uint8_t Second_U8;
    std::uint16_t MilliSecond_U16;
};

class CNqzTimer {
public:
    explicit CNqzTimer(ITickGenerator* generator = nullptr);
    ~CNqzTimer();
    CNqzTimer(const CNqzTimer&) = delete;
    CNqzTimer& operator=(const CNqzTimer&) = delete;

    void ClockFreqDetection();
    // Replaces the clock (tests drive time by hand); null goes back to the
    // monotonic clock. Threads may read the timer meanwhile: the call returns
    // once no reading uses the previous generator any more, so its owner may
    // destroy it then. It waits only for the readings that began before it
    // (at most one generator call per reading thread), never for the later
    // ones, however many threads read. Not to be called from inside a
    // generator.
    void SetTickGenerator(ITickGenerator* generator);
    unsigned long long GetCurrentTick();
    bool IsTimeElapsed(unsigned long long startTick, unsigned long long durationTicks);
    unsigned long long TickToTime(unsigned long long ticks, unsigned long long unitsPerSecond) const;
    unsigned long long TimeToTick(unsigned long long time, unsigned long long unitsPerSecond) const;
    unsigned long long GetCurrentTimeInMs();
    unsigned int GetDeltaInMs(unsigned int earlierMs);
    int GetDateAndTime(DATE_AND_TIME* record);
    unsigned long long GetCpuFrequency() const { return m_frequency.load(std::memory_order_relaxed); }
    unsigned long long GetTimerResolution() const { return m_resolution.load(std::memory_order_relaxed); }

    // Elapsed ticks from start to now, counting one wrap when now < start.
    unsigned long long Elapsed(unsigned long long startTick, unsigned long long nowTick) const
    {
        return nowTick >= startTick ? nowTick - startTick
                                    : nowTick - startTick + m_resolution.load(std::memory_order_relaxed);
    }

private:
    unsigned long long ReadGenerator();

    // The clock's figures may change under running readers (relaxed: each is
    // a value on its own, as a generator's are).
    std::atomic<unsigned long long> m_frequency{0};
    std::atomic<bool> m_defaultClock{false};
    unsigned long long m_startTick = 0;
    std::atomic<unsigned long long> m_resolution{0};
    std::atomic<ITickGenerator*> m_generator{nullptr};
    // Readings in progress through a generator, counted by the parity of the
    // swap count they began under (see ReadGenerator): a swap moves the new
    // readings to the other count and waits for its own count to drain.
    std::atomic<unsigned> m_swaps{0};
    std::atomic<unsigned> m_generatorReaders[2]{};
    // One swap at a time.
    std::mutex m_swapLock;
};

extern CNqzTimer GL_NqzTimer_O;
