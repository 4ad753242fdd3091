// Random change-log areas through the disk module's change check.
#include "DiskChangeLogFuzz.h"
#include "SimFrontEnd.h"

#include <Sim/Microcode.h>
#include <Sim/MicrocodeStorage.h>

#include "QrvFuzz.h"

#include <vector>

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

QRV_FUZZ_SEEDS(seeds)
{
    // Byte 0: state 2 or 3 (bit 0); then records of every kind: kind,
    // index, payload (each kind has its own length).
    const std::uint8_t lengths[12] = {0, 55, 31, 41, 6, 23, 20, 49, 8, 18, 17, 14};
    for (std::uint8_t state = 0; state < 2; ++state) {
        std::vector<std::uint8_t> area{state};
        for (std::uint8_t kind = 1; kind <= 11; ++kind) {
            area.push_back(kind);
            area.push_back(static_cast<std::uint8_t>(kind % 4));
            for (unsigned i = 2; i < lengths[kind]; ++i)
                area.push_back(static_cast<std::uint8_t>(kind * 16 + i));
        }
        area.push_back(0);
        seeds.Add(state == 0 ? "records" : "records-clearing", area);
    }
    seeds.Add("out-of-range", {1, 1, 200, 0, 0, 4, 255, 1, 2, 3, 4, 12, 0});
}
