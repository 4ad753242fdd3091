#include "NqzTimer.h"

#include <ctime>
#include <thread>

CNqzTimer GL_NqzTimer_O(nullptr);

CNqzTimer::CNqzTimer(ITickGenerator* generator)
{
    if (generator != nullptr) {
        m_generator.store(generator, std::memory_order_relaxed);
        m_frequency.store(generator->GetCpuFrequency(), std::memory_order_relaxed);
        (void)generator->GetCurrentTick();
        m_resolution.store(generator->GetTimerResolution(), std::memory_order_relaxed);
        m_defaultClock.store(false, std::memory_order_relaxed);
    } else {
        ClockFreqDetection();
    }
    m_startTick = GetCurrentTick();
}

CNqzTimer::~CNqzTimer() = default;

void CNqzTimer::SetTickGenerator(ITickGenerator* generator)
{
    const std::lock_guard<std::mutex> swapping(m_swapLock);
    if (generator != nullptr) {
        m_frequency.store(generator->GetCpuFrequency(), std::memory_order_relaxed);
        m_resolution.store(generator->GetTimerResolution(), std::memory_order_relaxed);
        m_generator.store(generator, std::memory_order_seq_cst);
        m_defaultClock.store(false, std::memory_order_relaxed);
    } else {
        ClockFreqDetection();
        m_generator.store(nullptr, std::memory_order_seq_cst);
    }
    // Readings that begin from now on count themselves on the other parity;
    // those that may still hold the previous generator are on this one, and
    // no new reading joins them (see ReadGenerator), so the count drains
    // within one generator call per reading thread.
    const unsigned parity = m_swaps.fetch_add(1, std::memory_order_seq_cst) & 1u;
    while (m_generatorReaders[parity].load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

void CNqzTimer::ClockFreqDetection()
{
    m_frequency.store(1000000000ull, std::memory_order_relaxed);
    m_resolution.store(~0ull, std::memory_order_relaxed);
    m_defaultClock.store(true, std::memory_order_relaxed);
}

unsigned long long CNqzTimer::ReadGenerator()
{
    // Counted in under the parity of the swap count, and the count read
    // again: a swap that came in between moved the readings to the other
    // parity, so this one counts itself again there. Once counted under an
    // unchanged parity, the pointer is read: a swap that replaced the
    // generator seen either waits for this parity's count (it was counted
    // before the swap moved on) or had published its pointer before the
    // second read of the count, so the pointer read now is its own or a
    // later one. A swap before that one waited for this reading too, and
    // swaps come one at a time.
    for (;;) {
        const unsigned swaps = m_swaps.load(std::memory_order_seq_cst);
        std::atomic<unsigned>& readers = m_generatorReaders[swaps & 1u];
        readers.fetch_add(1, std::memory_order_seq_cst);
        if (m_swaps.load(std::memory_order_seq_cst) != swaps) {
            readers.fetch_sub(1, std::memory_order_release);
            continue;
        }
        ITickGenerator* generator = m_generator.load(std::memory_order_seq_cst);
        const unsigned long long tick = generator != nullptr ? generator->GetCurrentTick() : 0;
        readers.fetch_sub(1, std::memory_order_release);
        return generator != nullptr ? tick : GetCurrentTick();
    }
}

unsigned long long CNqzTimer::GetCurrentTick()
{
    // The monotonic clock's path (the product's) reads one pointer; only a
    // generator installed by a test costs the count of ReadGenerator.
    if (m_generator.load(std::memory_order_acquire) != nullptr)
        return ReadGenerator();
    if (!m_defaultClock.load(std::memory_order_relaxed))
        return 0;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<unsigned long long>(static_cast<long long>(ts.tv_sec) *
                                               static_cast<long long>(m_frequency.load(std::memory_order_relaxed)) +
                                           ts.tv_nsec);
}

bool CNqzTimer::IsTimeElapsed(unsigned long long startTick, unsigned long long durationTicks)
{
    return Elapsed(startTick, GetCurrentTick()) > durationTicks;
}

unsigned long long CNqzTimer::TickToTime(unsigned long long ticks, unsigned long long unitsPerSecond) const
{
    const unsigned long long frequency = m_frequency.load(std::memory_order_relaxed);
    return frequency ? ticks * unitsPerSecond / frequency : 0;
}

unsigned long long CNqzTimer::TimeToTick(unsigned long long time, unsigned long long unitsPerSecond) const
{
    return unitsPerSecond ? time * m_frequency.load(std::memory_order_relaxed) / unitsPerSecond : 0;
}

unsigned long long CNqzTimer::GetCurrentTimeInMs()
{
    const unsigned long long elapsed = Elapsed(m_startTick, GetCurrentTick());
    const unsigned long long frequency = m_frequency.load(std::memory_order_relaxed);
    return frequency ? elapsed * 1000ull / frequency : 0;
}

unsigned int CNqzTimer::GetDeltaInMs(unsigned int earlierMs)
{
    return static_cast<unsigned int>(GetCurrentTimeInMs()) - earlierMs;
}

int CNqzTimer::GetDateAndTime(DATE_AND_TIME* record)
{
    if (record == nullptr)
        return 0;
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    record->Day_U8 = static_cast<std::uint8_t>(local.tm_mday);
    record->Month_U8 = static_cast<std::uint8_t>(local.tm_mon + 1);
    record->Year_U16 = static_cast<std::uint16_t>(local.tm_year + 1900);
    record->Hour_U8 = static_cast<std::uint8_t>(local.tm_hour);
    record->Minute_U8 = static_cast<std::uint8_t>(local.tm_min);
    record->Second_U8 = static_cast<std::uint8_t>(local.tm_sec);
    record->MilliSecond_U16 = 0;
    return 1;
}
