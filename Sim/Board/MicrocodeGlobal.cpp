// The simulated microcode's global, I/O and save commands and record pools.
#include "Sim/MicrocodeGlobal.h"

namespace Sim {

// Answers each command in Commands with a plain Answer, and does more for two of them.
// BitratesCommand copies one big-endian word per slot into m_bitrates and counts the update;
// SaveCommand calls the observer if one is set. All three are guarded by m_lock, so Bitrates
// returns a whole update.
MicrocodeGlobal::MicrocodeGlobal(Microcode& microcode) : m_microcode(microcode)
{
    for (std::uint8_t command : Commands)
        m_microcode.Handle(command, [this](const Microcode::Call& call) {
            if (call.command == BitratesCommand) {
                std::lock_guard<std::mutex> guard(m_lock);
                for (std::size_t slot = 0; slot < BitrateSlots; ++slot)
                    m_bitrates[slot] = call.U32BigEndian(Microcode::ParamsOffset + 4 * slot);
                ++m_updates;
            }
            if (call.command == SaveCommand) {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_saveObserver)
                    m_saveObserver();
            }
            return Microcode::Answer();
        });
}

// The handlers capture this, so they are replaced before the members go.
MicrocodeGlobal::~MicrocodeGlobal()
{
    for (std::uint8_t command : Commands)
        m_microcode.Handle(command, nullptr);
}

std::array<std::uint32_t, MicrocodeGlobal::BitrateSlots> MicrocodeGlobal::Bitrates() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bitrates;
}

unsigned MicrocodeGlobal::BitrateUpdates() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_updates;
}

// The observer runs with m_lock held and must not call this object's locking methods. An empty
// function turns it off.
void MicrocodeGlobal::SetSaveObserver(std::function<void()> observer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_saveObserver = std::move(observer);
}

void MicrocodeGlobal::SetRecordPools(const std::array<std::uint32_t, RecordPoolWords>& words)
{
    for (std::size_t i = 0; i < RecordPoolWords; ++i)
        m_microcode.WriteU32BigEndian(RecordPoolsOffset + 4 * i, words[i]);
}

} // namespace Sim
