#pragma once
// A gigabit database operation state as the shared RAM holds it (26 of them
// from window offset 0x4040): three words kept as they are.
#include <cstdint>

struct GBEDBOPERATIONSTATE {
    std::uint32_t f0;
    std::uint32_t f4;
    std::uint32_t f8;
};
static_assert(sizeof(GBEDBOPERATIONSTATE) == 12);
