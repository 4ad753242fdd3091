#pragma once
// The simulated microcode's work at every field of the board's genlock: it
// steps the supervision block (word 0, the microcode's field tick, moves as
// the block's script says) and, every LogEvery fields, writes the line
// "field tick <word 0>" to its log pipe on channel 1: at once, or at a later
// field while the PC's reader holds the pipe or it has no room (a line still
// waiting when the next is due is lost). Driven by the board's field hook,
// never by a timer of its own, so the tick follows the fields the PC counts.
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
    // Lines that never got into the pipe (no room, or the reader holding it,
    // until the next line was due).
    std::uint64_t LinesLost() const;

private:
    struct State {
        std::mutex lock;
        SupervisionBlock* block = nullptr; // null once this object is gone
        std::uint64_t fields = 0;
        std::uint32_t sequence = 0;
        std::uint64_t lost = 0;
        bool pending = false;   // a line not yet in the pipe (its tick)
        std::uint32_t tick = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace Sim
