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
    if (generator != nullptr) {
        m_frequency.store(generator->GetCpuFrequency(), std::memory_order_relaxed);
        m_resolution.store(generator->GetTimerResolution(), std::memory_order_relaxed);
        m_generator.store(generator, std::memory_order_seq_cst);
        m_defaultClock.store(false, std::memory_order_relaxed);
    } else {
        ClockFreqDetection();
        m_generator.store(nullptr, std::memory_order_seq_cst);
    }
    // A reading that took the previous generator counted itself in before it
    // looked at the pointer again (see ReadGenerator): once the count is back
    // to zero, no reading can still call the previous one.
    while (m_generatorReaders.load(std::memory_order_seq_cst) != 0)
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
    // Counted in, then the pointer read again: a SetTickGenerator that
    // replaced the generator seen first either waits for this reading or has
    // already published the pointer that this second read sees.
    m_generatorReaders.fetch_add(1, std::memory_order_seq_cst);
    ITickGenerator* generator = m_generator.load(std::memory_order_seq_cst);
    const unsigned long long tick = generator != nullptr ? generator->GetCurrentTick() : 0;
    m_generatorReaders.fetch_sub(1, std::memory_order_release);
    return generator != nullptr ? tick : GetCurrentTick();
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
