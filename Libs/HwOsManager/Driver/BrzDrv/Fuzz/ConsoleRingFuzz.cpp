// Random ring indexes, lock and request bytes and ring text through
// DumpUCodeConsoleToFile: nothing is read outside the ring, the request byte
// ends at 0, and no more than a ring's worth is written per call.
#include "SimFrontEnd.h"

#include <BrzToolBoxRecords.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Sim::Board& board = MicrocodeSim::OpenedBoard();
    std::uint8_t* window = reinterpret_cast<std::uint8_t*>(board.Comram());
    static const std::string path = MicrocodeSim::Root() + "/console.txt";
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    for (std::size_t at = 0; at + 6 <= size && at < 6 * 16; at += 6) {
        window[0x2349] = data[at] & 1 ? data[at + 1] : 0; // lock byte
        window[0x234A] = data[at + 1];                    // request byte
        std::memcpy(window + 0x234B, data + at + 2, 4);   // read and write indexes
        for (std::size_t i = 0; i < 949; ++i)
            window[0x234F + i] = data[(at + i) % size];
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            return 0;
        toolbox.DumpUCodeConsoleToFile(file);
        const long written = std::ftell(file);
        std::fclose(file);
        if (written < 0 || written > 948)
            std::abort();
        const bool requested = window[0x234A] != data[at + 1];
        if (requested && window[0x234A] != 0)
            std::abort();
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // 6-byte states (lock flag, request byte, read and write indexes,
    // big-endian) then the text the ring is filled from.
    std::vector<std::uint8_t> bytes{0, 0, 0, 0, 0, 40, 0, 0, 0, 40, 0, 120, 1, 7, 0, 120, 0, 200,
                                    0, 2, 0x03, 0x90, 0, 20, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    QrvFuzz::Put(bytes, "microcode console: boot done\r\nmodule 3 ready\r\n> ");
    seeds.Add("console", bytes);
    seeds.Add("wrap", {0, 0, 0x03, 0xA0, 0, 30, 0, 0, 0x03, 0xB0, 0, 10, 'w', 'r', 'a', 'p'});
}
