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
        if (++state->fields % LogEvery != 0)
            return;
        const std::uint32_t tick = state->block->Word(0);
        const std::string text = "field tick " + std::to_string(tick);
        if (!b.WriteLogRecord(LogChannel, LogCriticity, tick, ++state->sequence, text))
            ++state->lost;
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
