// Random change-log areas through the disk module's change check.
#include "DiskChangeLogFuzz.h"
#include "SimFrontEnd.h"

#include <Sim/Microcode.h>
#include <Sim/MicrocodeStorage.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Sim::Board& board = MicrocodeSim::Board();
    static cBrzDisk* disk = [&board] {
        static Sim::Microcode microcode(board);
        auto peer = Sim::StoragePeer::Attach(microcode);
        peer->SetVersion({1, 0, 5});
        auto* d = new cBrzDisk(); // the storage is ready: state 5
        board.Stop();
        return d;
    }();
    MicrocodeFuzz::DiskChangeLog(*disk, reinterpret_cast<std::uint8_t*>(board.Comram()), data, size);
    return 0;
}
