#include "NqzTimer.h"

#include <atomic>
#include <ctime>

CNqzTimer GL_NqzTimer_O(nullptr);

CNqzTimer::CNqzTimer(ITickGenerator* generator)
{
    if (generator != nullptr) {
        m_generator = generator;
        m_frequency = generator->GetCpuFrequency();
        (void)generator->GetCurrentTick();
        m_resolution = generator->GetTimerResolution();
        m_defaultClock = false;
    } else {
        m_defaultClock = true;
        m_frequency = 1000000000ull;
        m_resolution = ~0ull;
    }
    m_startTick = GetCurrentTick();
}

CNqzTimer::~CNqzTimer() = default;

void CNqzTimer::SetTickGenerator(ITickGenerator* generator)
{
    // Threads that keep running may read the clock meanwhile: each reading
    // takes the generator once (see GetCurrentTick).
    std::atomic_ref<ITickGenerator*>(m_generator).store(generator, std::memory_order_release);
    if (generator != nullptr) {
        m_frequency = generator->GetCpuFrequency();
        m_resolution = generator->GetTimerResolution();
        m_defaultClock = false;
    } else {
        ClockFreqDetection();
    }
}

void CNqzTimer::ClockFreqDetection()
{
    m_defaultClock = true;
    m_frequency = 1000000000ull;
    m_resolution = ~0ull;
}

unsigned long long CNqzTimer::GetCurrentTick()
{
    if (ITickGenerator* generator = std::atomic_ref<ITickGenerator*>(m_generator).load(std::memory_order_acquire))
        return generator->GetCurrentTick();
    if (!m_defaultClock)
        return 0;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<unsigned long long>(static_cast<long long>(ts.tv_sec) *
                                               static_cast<long long>(m_frequency) +
                                           ts.tv_nsec);
}

bool CNqzTimer::IsTimeElapsed(unsigned long long startTick, unsigned long long durationTicks)
{
    return Elapsed(startTick, GetCurrentTick()) > durationTicks;
}

unsigned long long CNqzTimer::TickToTime(unsigned long long ticks, unsigned long long unitsPerSecond) const
{
    return m_frequency ? ticks * unitsPerSecond / m_frequency : 0;
}

unsigned long long CNqzTimer::TimeToTick(unsigned long long time, unsigned long long unitsPerSecond) const
{
    return unitsPerSecond ? time * m_frequency / unitsPerSecond : 0;
}

unsigned long long CNqzTimer::GetCurrentTimeInMs()
{
    const unsigned long long elapsed = Elapsed(m_startTick, GetCurrentTick());
    return m_frequency ? elapsed * 1000ull / m_frequency : 0;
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
