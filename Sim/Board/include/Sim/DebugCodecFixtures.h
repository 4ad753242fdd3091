#pragma once
// The microcode's debug blocks of the codec and cache screens (data ids 4,
// 5, 6, 12, 29 and 31), as the simulated microcode of a healthy idle server
// answers them, and the providers that serve them on the debug mailbox: they
// answer the sub-page or area the PC asks for, step the module and channel
// numbers and the channel's pages, apply the audio codec's set commands to their tables and cut the
// channel table into chunks.
#include <Sim/DebugMailbox.h>
#include <Sim/MicrocodeClips.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Sim::DebugFixtures {

// Data id 4, video codec module: the answer of a sub-page (0 to 15).
std::vector<std::uint8_t> CodecModulePage(std::uint32_t subPage, std::uint32_t module);
// Data id 5, video codec channel: five pages of an area from `firstPage`.
std::vector<std::uint8_t> CodecChannelPages(std::uint32_t channel, std::uint32_t area, std::uint32_t firstPage,
                                            bool cacheValid);
// Data id 6, audio codec: the characteristics (kind 0) of the board.
std::vector<std::uint8_t> AudioCodecCharacteristics();
// Data id 12, cache: the sub-page 0-3, 32 or 33.
std::vector<std::uint8_t> CacheSubPage(std::uint32_t subPage);
// Data id 29: the 2,272-byte channel table, and one chunk of it.
std::vector<std::uint8_t> ChannelTable();
std::vector<std::uint8_t> ChannelTableChunk(const std::vector<std::uint8_t>& table, std::uint32_t offset,
                                            std::uint32_t length, bool busy = false);
// Data id 31: the clip handler's counters, from the clip handler's own
// figures (none: a clip handler that has taken nothing yet).
std::vector<std::uint8_t> ClipHandlerCounters(const MicrocodeClips::Figures& figures, bool valid = true);

// What the stateful providers keep; tests read and steer it.
class CodecBoard {
public:
    CodecBoard();
    // Serves data ids 4, 5, 6, 12, 29 and 31.
    void Install(DebugMailbox& mailbox);

    void SetChannelCacheValid(bool valid);
    void SetClipHandlerValid(bool valid);
    std::uint32_t Module() const;
    std::uint32_t Channel() const;
    std::uint32_t InputGain(unsigned index) const;
    std::uint32_t OutputGain(unsigned index) const;
    std::uint32_t InputMatrix(unsigned entry) const;
    std::uint32_t OutputMatrix(unsigned entry) const;
    std::uint8_t WindowByte(unsigned offset) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Installs a fresh CodecBoard's providers (the simulated program's board).
void InstallCodec(DebugMailbox& mailbox);

} // namespace Sim::DebugFixtures
