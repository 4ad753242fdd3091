#pragma once
// The microcode's debug answer for the storage-unit screen (data id 3 on a
// server with the external storage unit): 14 consecutive 32-bit words, taken
// in the board's own (host) byte order, not converted like the other screens'
// big-endian answers.
#include <cstdint>
#include <cstring>

struct YQ4_DEBUG_OUT {
    static constexpr unsigned WordCount = 14;
    // Word positions.
    static constexpr unsigned Kj4CommandsPending = 0;
    static constexpr unsigned Kj4CommandsFree = 1;
    // Six counters per Kj4 SFP port from word 2 (port 0) and 8 (port 1):
    // CRC errors, overflow errors, generic errors, packets, pause frames,
    // link state.
    static constexpr unsigned Kj4Sfp0 = 2;
    static constexpr unsigned SfpCounters = 6;

    unsigned char Bytes[4 * WordCount];

    // Word i (0-13) as a host-order 32-bit load; 0 past the last word.
    std::uint32_t Word(unsigned i) const volatile
    {
        if (i >= WordCount)
            return 0;
        unsigned char raw[4];
        for (unsigned b = 0; b < 4; ++b)
            raw[b] = Bytes[4 * i + b];
        std::uint32_t value;
        std::memcpy(&value, raw, sizeof value);
        return value;
    }
};
static_assert(sizeof(YQ4_DEBUG_OUT) == 56, "14 words of the microcode's answer");
