// Random console-area bytes through the console screen's collection and
// sending: nothing is read or written outside the 1,024 bytes of the area
// (it is a heap block of exactly that size), and the history never holds
// more than 65,535 bytes.
#include "UCodeDebugScreenConsole.h"

#include <NqzConsole.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CNqzConsole console;
    static unsigned char in[UCODE_DEBUG_BUFFER_IN_SIZE], out[UCODE_DEBUG_BUFFER_OUT_SIZE];
    static std::unique_ptr<std::uint8_t[]> area(new std::uint8_t[1024]);
    static CUCodeDebugScreenConsole* screen = [] {
        CUCodeDebugScreen::S_Init(&console, in, out);
        return new CUCodeDebugScreenConsole(area.get());
    }();
    // Each 1,024 bytes of input is one state of the area: collect, then send
    // a line taken from its first bytes.
    for (std::size_t at = 0; at < size; at += 1024) {
        const std::size_t n = size - at < 1024 ? size - at : 1024;
        std::memset(area.get(), 0, 1024);
        std::memcpy(area.get(), data + at, n);
        screen->FetchData();
        const unsigned length = n > 0 ? data[at] % 70 : 0;
        char line[80] = {};
        std::memcpy(line, data + at, length < n ? length : n);
        screen->PostToUCode(line, length);
        if (screen->HistoryLength() > 65535)
            std::abort();
    }
    screen->V_Refresh(1);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // States of the 1,024-byte console area: indexes, then ring text; the
    // first bytes of each state also give the line sent back.
    std::vector<std::uint8_t> bytes;
    for (unsigned state = 0; state < 3; ++state) {
        std::vector<std::uint8_t> area(1024, 0);
        area[0] = static_cast<std::uint8_t>(10 + state * 20);
        area[1] = 0;
        area[2] = static_cast<std::uint8_t>(100 + state * 200);
        area[3] = static_cast<std::uint8_t>(state);
        const std::string text = "module " + std::to_string(state) + " ready\r\nvalue 0x1234\r\n";
        for (std::size_t i = 0; i < 1000; ++i)
            area[8 + i % 1016] = static_cast<std::uint8_t>(text[i % text.size()]);
        bytes.insert(bytes.end(), area.begin(), area.end());
    }
    seeds.Add("three-states", bytes);
    seeds.Add("short", "\x05help\r\n");
}
