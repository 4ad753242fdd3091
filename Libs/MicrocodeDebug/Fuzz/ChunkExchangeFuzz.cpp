// Sequences of chunk headers through the chunk exchange: nothing is written
// outside the record (a heap block of exactly its size), and every step
// leaves either no request or a well-formed one (a chunk that lies wholly in
// the record, of at most 1,235 bytes).
#include "DebugChunkExchange.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The record's size: 1 to 8,390 bytes, from the first two bytes.
    const unsigned recordSize = 1 + ((unsigned(data[0]) << 8 | data[1]) % 8390);
    std::unique_ptr<std::uint8_t[]> record(new std::uint8_t[recordSize]);
    CDebugChunkExchange exchange(record.get(), recordSize);
    std::uint8_t block[CDebugChunkExchange::BlockSize];
    for (std::size_t at = 2; at + 5 <= size; at += 5) {
        std::memset(block, 0xA5, sizeof block);
        std::memcpy(block, data + at, 5);
        std::uint8_t out[CDebugChunkExchange::OutSize] = {};
        exchange.Handle(block, out);
        if (out[8] == 0)
            continue;
        const unsigned chunk = out[4];
        const unsigned length = (unsigned(out[5]) << 8) | out[6];
        if (out[8] != 1 || out[7] != 0 || length == 0 || length > CDebugChunkExchange::ChunkMax ||
            chunk * CDebugChunkExchange::ChunkMax + length > recordSize)
            std::abort();
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The record's size (two bytes), then 5-byte chunk headers: chunk,
    // length (two bytes), the seen flag, the kind (2: data).
    seeds.Add("whole-record", {0x0B, 0xB8, 0, 0x04, 0xD3, 0, 2, 1, 0x04, 0xD3, 0, 2, 2, 0x02, 0x12, 0, 2,
                               0, 0, 0, 0, 0, 9, 0, 5, 0, 2, 0, 0, 5, 1, 2});
    seeds.Add("short-chunks", {0x03, 0x00, 0, 0, 100, 0, 2, 0, 3, 0x00, 0, 2, 1, 0, 1, 0, 2});
}
