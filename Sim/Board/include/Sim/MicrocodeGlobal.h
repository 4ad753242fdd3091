#pragma once
// The simulated microcode's global, I/O and save family: the theoretical
// bitrates (command 11, 13 big-endian words at mailbox bytes 4 to 55, kept),
// the audio headroom (13), the HD/SD output phase (181), the system stop
// (23), the lip-sync delay (29), the synchronized input (30) and the table
// save (66), all answered 0; and the record-pool information at window
// offsets 0x1504 to 0x156B, 26 big-endian words, set by tests. The shutdown
// command (82) belongs to the information family.
#include "Sim/Microcode.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

namespace Sim {

class MicrocodeGlobal {
public:
    static constexpr std::uint8_t BitratesCommand = 11;
    static constexpr std::uint8_t SaveCommand = 66;
    static constexpr std::size_t BitrateSlots = 13;
    static constexpr std::size_t RecordPoolsOffset = 0x1504;
    static constexpr std::size_t RecordPoolWords = 26;

    explicit MicrocodeGlobal(Microcode& microcode);
    ~MicrocodeGlobal();
    MicrocodeGlobal(const MicrocodeGlobal&) = delete;
    MicrocodeGlobal& operator=(const MicrocodeGlobal&) = delete;

    // The bitrates of the last command 11, slot 0 the total.
    std::array<std::uint32_t, BitrateSlots> Bitrates() const;
    unsigned BitrateUpdates() const;
    void SetRecordPools(const std::array<std::uint32_t, RecordPoolWords>& words);
    // Called on the responder thread after each table save (66), under the
    // family's lock: once it is replaced, the previous one is never called again.
    void SetSaveObserver(std::function<void()> observer);

private:
    static constexpr std::uint8_t Commands[] = {11, 13, 181, 23, 29, 30, 66};
    Microcode& m_microcode;
    mutable std::mutex m_lock;
    std::array<std::uint32_t, BitrateSlots> m_bitrates{};
    unsigned m_updates = 0;
    std::function<void()> m_saveObserver;
};

} // namespace Sim
