// Random debug blocks, board areas and key sequences through the gigabit
// pages: whatever the microcode and the board wrote, a page reads and writes
// only inside its buffers and the screen, and never changes the block or
// the area (the sanitizers watch the rest). Input layout: GbePagesFuzz.h.
#include "GbePagesFuzz.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static BrzPgGbe pg;
    if (!MicrocodeFuzz::GbePages(pg, data, size))
        std::abort();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Every page (and the two past the range) at full length: a patterned
    // block and area, then keys of the pages (plain, and wide ones: the
    // flags carry their high part).
    const unsigned keys[] = {'R', 'W', '<', '>', 'E', 'M', 'P', 'N', 'Y', 'U', '0', '7', 'f', ' ', 13, 27,
                             269, 270, 271, 272, 274, 276};
    for (unsigned page = 0; page < 18; ++page) {
        std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(page), static_cast<std::uint8_t>(page % 4)};
        for (std::size_t i = 0; i < BrzPgGbe::BlockSize + BrzPgGbe::AreaSize; ++i)
            bytes.push_back(static_cast<std::uint8_t>((i * 31 + page) >> (i % 3)));
        for (unsigned n = 0; n < sizeof keys / sizeof keys[0]; ++n) {
            const unsigned key = keys[(n + page) % (sizeof keys / sizeof keys[0])];
            const bool wide = key > 0xFF;
            bytes.push_back(static_cast<std::uint8_t>((n & 1) | (wide ? 2 | ((key >> 8) << 2) : 0)));
            bytes.push_back(static_cast<std::uint8_t>(key));
        }
        seeds.Add("page-" + std::to_string(240 + page), bytes);
    }
}
