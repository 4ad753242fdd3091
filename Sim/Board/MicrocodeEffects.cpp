// HD output effects as the microcode takes them.
#include "Sim/MicrocodeEffects.h"

#include "Sim/Board.h"
#include "Sim/Microcode.h"
#include "Sim/SharedRam.h"

#include <atomic>

namespace Sim {

// Answers effect records in shared RAM: on each poll pass, a record whose second byte holds 0xFF
// gets it set to 0 and is counted in m_answered.
std::shared_ptr<HdEffectPeer> HdEffectPeer::Attach(Microcode& microcode)
{
    auto peer = std::make_shared<HdEffectPeer>();
    Board& board = microcode.GetBoard();
    microcode.AddPoll(peer.get(), [peer, &board] { peer->Poll(board); });
    return peer;
}

void HdEffectPeer::Poll(Board& board)
{
    auto* window = reinterpret_cast<std::uint8_t*>(board.Comram());
    for (unsigned k = 0; k < Units; ++k) {
        std::uint8_t* record = window + EffectsOffset + RecordSize * k;
        const SharedRam::Cell status(record[1]);
        if (status.load(std::memory_order_acquire) != 0xFF)
            continue;
        // Overwriting the 0xFF keeps the same post from being counted again on the next pass.
        status.store(0, std::memory_order_release);
        ++m_answered;
    }
}

} // namespace Sim
