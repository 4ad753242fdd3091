// Random debug blocks, board areas and key sequences through the gigabit
// pages: whatever the microcode and the board wrote, a page reads and writes
// only inside its buffers and the screen, and never changes the block or
// the area (the sanitizers watch the rest). Input layout: GbePagesFuzz.h.
#include "GbePagesFuzz.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static BrzPgGbe pg;
    if (!MicrocodeFuzz::GbePages(pg, data, size))
        std::abort();
    return 0;
}
