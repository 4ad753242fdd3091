#pragma once
// The simulated microcode's work at every field of the board's genlock: it
// steps the supervision block (word 0, the microcode's field tick, moves as
// the block's script says) and, every LogEvery fields, writes the line
// "field tick <word 0>" to its log pipe on channel 1. Driven by the board's
// field hook, never by a timer of its own, so the tick follows the fields
// the PC counts.
#include "Sim/Board.h"
#include "Sim/SupervisionBlock.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace Sim {

class MicrocodeFields {
public:
    static constexpr unsigned LogEvery = 100;
    static constexpr std::uint32_t LogChannel = 1;
    static constexpr std::uint32_t LogCriticity = 2;

    // Word 0 of the block starts at 1, as the microcode's does.
    MicrocodeFields(Board& board, SupervisionBlock& block);
    // The board keeps its hooks: this one does nothing from then on.
    ~MicrocodeFields();
    MicrocodeFields(const MicrocodeFields&) = delete;
    MicrocodeFields& operator=(const MicrocodeFields&) = delete;

    std::uint64_t Fields() const;
    // Lines the log pipe had no room for (the reader is behind).
    std::uint64_t LinesLost() const;

private:
    struct State {
        std::mutex lock;
        SupervisionBlock* block = nullptr; // null once this object is gone
        std::uint64_t fields = 0;
        std::uint32_t sequence = 0;
        std::uint64_t lost = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace Sim
