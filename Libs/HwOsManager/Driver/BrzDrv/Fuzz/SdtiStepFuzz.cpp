// Random state-byte sequences through both SDTI step functions.
#include "SimFrontEnd.h"
#include "SdtiStepFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Sim::Board& board = MicrocodeSim::Board();
    board.Stop(); // the state bytes are the input's alone
    MicrocodeFuzz::SdtiSteps(reinterpret_cast<std::uint8_t*>(board.Comram()), data, size);
    return 0;
}
