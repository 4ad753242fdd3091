// The codec status decoding under libFuzzer, on the simulated board.
#include "CodecStatusDecodeFuzz.h"
#include "SimFrontEnd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Sim::Board& board = []() -> Sim::Board& {
        Sim::Board& b = MicrocodeSim::Board();
        b.SetResponderSpinning(true);
        return b;
    }();
    static Sim::MicrocodeToolbox* sim = new Sim::MicrocodeToolbox(board);
    static auto* ip = new QRV::WZ::Hardware::GV4IPStreaming::Monitoring::StatusCache;
    static auto* sdi = new QRV::WZ::Hardware::VCodec::Monitoring::StatusCache;
    CodecStatusFuzz::DecodeAndMerge(*sim, *ip, *sdi, data, size);
    return 0;
}
