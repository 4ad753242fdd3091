// Random state-byte sequences through both SDTI step functions.
#include "SimFrontEnd.h"
#include "SdtiStepFuzz.h"

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Sim::Board& board = MicrocodeSim::Board();
    board.Stop(); // the state bytes are the input's alone
    MicrocodeFuzz::SdtiSteps(reinterpret_cast<std::uint8_t*>(board.Comram()), data, size);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // (operation, value) pairs: 0 and 1 set the out and in states, 2 and 3
    // post a write or a read of value x 41 bytes (bit 3: no buffer), 4 to 6
    // reset, resend and cancel.
    seeds.Add("transfers", {2, 3, 0, 1, 0, 2, 0, 4, 3, 5, 1, 1, 1, 2, 1, 4, 5, 0, 4, 0, 6, 0, 0, 8, 0, 16});
    seeds.Add("odd-states", {0, 0xFF, 1, 0x80, 10, 0, 11, 7, 2, 0, 3, 255, 0, 3, 1, 3, 6, 0, 5, 0});
}
