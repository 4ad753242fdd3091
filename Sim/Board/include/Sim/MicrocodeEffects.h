#pragma once
// The microcode's side of the HD output effect records: an enable request
// (status byte 0xFF) is answered with 0, taken. The DSP effect
// records need no peer: the microcode only reads them.
#include <cstdint>
#include <memory>

namespace Sim {

class Board;
class Microcode;

class HdEffectPeer {
public:
    static constexpr std::size_t EffectsOffset = 0x1010;
    static constexpr unsigned Units = 32;
    static constexpr std::size_t RecordSize = 20;

    // Installs the peer on the board's responder passes; it lives as long as
    // the board's hooks.
    // A family of the microcode engine for the engine's life.
    static std::shared_ptr<HdEffectPeer> Attach(Microcode& microcode);
    // Answers pending enable requests once (the poll hook's work).
    void Poll(Board& board);
    unsigned Answered() const { return m_answered; }

private:
    unsigned m_answered = 0;
};

} // namespace Sim
