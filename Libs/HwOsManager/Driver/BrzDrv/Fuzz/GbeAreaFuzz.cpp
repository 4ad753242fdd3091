// Random GBE flag and frame bytes through the request frame read and the
// completion check.
#include "SimFrontEnd.h"
#include "GbeAreaFuzz.h"

#include "QrvFuzz.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Sim::Board& board = MicrocodeSim::Board();
    board.Stop(); // the area's bytes are the input's alone
    static CBrzGbe gbe;
    MicrocodeFuzz::GbeArea(gbe, reinterpret_cast<std::uint8_t*>(board.Comram()), data, size);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Room and answer length (16 bits each), the request flag byte, the
    // flags, the field count, then the request frame.
    const auto make = [](std::uint16_t room, std::uint16_t answer, std::uint8_t rpc, std::uint8_t flags,
                         std::uint8_t fields, std::size_t frame) {
        std::vector<std::uint8_t> bytes;
        QrvFuzz::PutLe(bytes, room, 2);
        QrvFuzz::PutLe(bytes, answer, 2);
        bytes.insert(bytes.end(), {rpc, flags, fields});
        for (std::size_t i = 0; i < frame; ++i)
            bytes.push_back(static_cast<std::uint8_t>(i < 4 ? (i == 3 ? 40 : 0) : i));
        return bytes;
    };
    seeds.Add("request", make(300, 100, 1, 0x03, 5, CBrzGbe::FrameSize));
    seeds.Add("small-room", make(8, 599, 1, 0xFF, 7, 64));
    seeds.Add("idle", make(0, 0, 0, 0, 0, 0));
}
