// The simulated microcode's per-field work: the supervision tick and its
// log line.
#include "Sim/MicrocodeFields.h"

#include <string>

namespace Sim {

MicrocodeFields::MicrocodeFields(Board& board, SupervisionBlock& block)
{
    m_state->block = &block;
    block.SetWord(0, 1);
    board.AddFieldHook([state = m_state](Board& b) {
        std::lock_guard<std::mutex> guard(state->lock);
        if (state->block == nullptr)
            return;
        state->block->Field();
        if (++state->fields % LogEvery == 0) {
            // A line still waiting when the next one is due is lost.
            if (state->pending)
                ++state->lost;
            state->pending = true;
            state->tick = state->block->Word(0);
            ++state->sequence;
        }
        // On the genlock's real-time thread: never waiting for the PC's
        // reader of the pipe; a line that cannot go now goes at a later field.
        if (state->pending &&
            b.WriteLogRecord(LogChannel, LogCriticity, state->tick, state->sequence,
                             "field tick " + std::to_string(state->tick), false))
            state->pending = false;
    });
}

MicrocodeFields::~MicrocodeFields()
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->block = nullptr;
}

std::uint64_t MicrocodeFields::Fields() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->fields;
}

std::uint64_t MicrocodeFields::LinesLost() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->lost;
}

} // namespace Sim
