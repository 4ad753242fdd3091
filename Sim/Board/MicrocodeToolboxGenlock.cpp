// The microcode's genlock time: at every field it publishes the time of the
// field in nanoseconds, big-endian, at 0x78F0.
#include "Sim/MicrocodeToolbox.h"
#include "Sim/SharedRam.h"

namespace Sim {

namespace {
constexpr std::size_t GenlockTimeOffset = 0x78F0;
}

void MicrocodeToolbox::InstallGenlockTime()
{
    m_board.AddFieldHook([guard = m_hookGuard](Board& board) {
        std::lock_guard<std::mutex> alive(guard->lock);
        if (guard->self == nullptr)
            return;
        const bool fifty = board.LinesPerField() == 312;
        const std::uint64_t fields = board.FieldCount();
        const std::uint64_t ns = fifty ? fields * 20000000ull : fields * 1001000000ull / 60ull;
        std::uint8_t* window = reinterpret_cast<std::uint8_t*>(board.Comram());
        for (unsigned i = 0; i < 8; ++i)
            SharedRam::Store(window + GenlockTimeOffset + i, static_cast<std::uint8_t>(ns >> (56 - 8 * i)),
                             std::memory_order_relaxed);
    });
}

} // namespace Sim
