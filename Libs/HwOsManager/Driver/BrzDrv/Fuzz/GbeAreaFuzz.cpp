// Random GBE flag and frame bytes through the request frame read and the
// completion check.
#include "SimFrontEnd.h"
#include "GbeAreaFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Sim::Board& board = MicrocodeSim::Board();
    board.Stop(); // the area's bytes are the input's alone
    static CBrzGbe gbe;
    MicrocodeFuzz::GbeArea(gbe, reinterpret_cast<std::uint8_t*>(board.Comram()), data, size);
    return 0;
}
