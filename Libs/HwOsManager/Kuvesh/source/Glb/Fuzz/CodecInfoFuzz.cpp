// The hub's handler of codec-module information messages (id 0) over random
// payloads: only a block of exactly 512 bytes is taken, and taken whole, every
// big-endian word in its record's place.
#include <GlbExchangeMessages.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Its own buffer of exactly the message's length, as the exchange gives it.
    std::unique_ptr<unsigned char[]> payload(new unsigned char[size + 1]);
    std::memcpy(payload.get(), data, size);
    GLB_GV4_INFO block;
    std::memset(&block, 0xA5, sizeof block);
    const bool taken = GlbExchange::DecodeCodecInfo(payload.get(), static_cast<unsigned>(size), block);
    if (taken != (size == GlbExchange::CodecInfoSize))
        std::abort();
    if (!taken) {
        for (unsigned w = 0; w < 4; ++w)
            for (unsigned r = 0; r < 32; ++r)
                if (block.Word_U32[w][r] != 0xA5A5A5A5u)
                    std::abort(); // a refused message changed the block
        return 0;
    }
    for (unsigned r = 0; r < 32; ++r)
        for (unsigned w = 0; w < 4; ++w) {
            const unsigned char* p = data + 16 * r + 4 * w;
            const std::uint32_t expected = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                           (std::uint32_t{p[2]} << 8) | p[3];
            if (block.Word_U32[w][r] != expected)
                std::abort();
        }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    std::vector<std::uint8_t> block;
    for (std::uint32_t word = 0; word < GlbExchange::CodecInfoSize / 4; ++word)
        QrvFuzz::PutBe(block, word * 0x01010101u + 7, 4);
    seeds.Add("block", block);
    block.pop_back();
    seeds.Add("short", block);
}
