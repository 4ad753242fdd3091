// The simulated microcode's version, information word and shutdown progress.
#include "Sim/MicrocodeInformation.h"

#include <algorithm>

namespace Sim {

// Answers the version and information commands from stored values and plays a shutdown that
// advances with the clock. StartShutdown notes the start time; the registered Poll then works out
// the progress and stores it in the byte at ShutdownProgressOffset, which ShutdownProgress reads
// back. m_lock guards the stored values and the start time, while the progress byte is passed by
// atomic loads and stores.
MicrocodeInformation::MicrocodeInformation(Microcode& microcode) : m_microcode(microcode)
{
    m_microcode.Handle(VersionCommand, [this](const Microcode::Call&) {
        std::lock_guard<std::mutex> guard(m_lock);
        return Microcode::Answer(std::vector<std::uint8_t>(m_version.begin(), m_version.end()));
    });
    m_microcode.Handle(InformationCommand, [this](const Microcode::Call&) {
        std::lock_guard<std::mutex> guard(m_lock);
        return Microcode::Answer({static_cast<std::uint8_t>(m_information), static_cast<std::uint8_t>(m_information >> 8)});
    });
    m_microcode.Handle(ShutDownCommand, [this](const Microcode::Call&) { return StartShutdown(); });
    m_microcode.AddPoll(this, [this] { Poll(); });
}

// The poll and the handlers capture this, so both are withdrawn before the members are destroyed.
MicrocodeInformation::~MicrocodeInformation()
{
    m_microcode.RemovePolls(this);
    for (std::uint8_t command : {VersionCommand, InformationCommand, ShutDownCommand})
        m_microcode.Handle(command, nullptr);
}

void MicrocodeInformation::SetVersion(const std::array<std::uint8_t, 6>& version)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_version = version;
}

void MicrocodeInformation::SetInformation(std::uint16_t word)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_information = word;
}

// A negative time counts as 0, which makes the first poll after the start report ShutdownDone. A
// change during a shutdown still counts from the same start.
void MicrocodeInformation::SetShutdownTime(std::chrono::milliseconds duration)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_shutdownTime = std::max(duration, std::chrono::milliseconds(0));
}

bool MicrocodeInformation::ShutdownStarted() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_shutdownStart.has_value();
}

std::uint8_t MicrocodeInformation::ShutdownProgress()
{
    return m_microcode.At(ShutdownProgressOffset).load(std::memory_order_acquire);
}

Board::Reply MicrocodeInformation::StartShutdown()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A second shutdown command does not start the count again.
        if (!m_shutdownStart)
            m_shutdownStart = std::chrono::steady_clock::now();
    }
    // A repeated command also shows 0 here, until the next poll puts back the progress counted
    // from the first start.
    m_microcode.At(ShutdownProgressOffset).store(0, std::memory_order_release);
    return Microcode::Answer();
}

void MicrocodeInformation::Poll()
{
    std::chrono::steady_clock::time_point start;
    std::chrono::milliseconds duration;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_shutdownStart)
            return;
        start = *m_shutdownStart;
        duration = m_shutdownTime;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::uint8_t progress = ShutdownDone;
    // Rounding down keeps the value below ShutdownDone until the time is up: 500 ms of 2000 give a
    // quarter of it. The test for a positive duration also prevents a division by zero.
    if (duration.count() > 0 && elapsed < duration)
        progress = static_cast<std::uint8_t>(elapsed.count() * ShutdownDone / duration.count());
    m_microcode.At(ShutdownProgressOffset).store(progress, std::memory_order_release);
}

} // namespace Sim
