#pragma once
// Reading a record longer than one debug block, chunk by chunk. The block
// carries: byte 0 the chunk number, bytes 1-2 its length (big-endian, at most
// 1,235), byte 3 the handled mark (set in the local copy once handled),
// byte 4 the state (1 nothing, 2 a chunk, anything else: start again) and the
// chunk from byte 5. The request goes in bytes 4-8 of the buffer out: chunk
// number, length (big-endian), 0, and 1 for "a request is present".
//
// A chunk is taken only when it lies wholly inside the record; after one that
// was not taken the reading starts again at chunk 0. A short chunk that does
// not end the record is asked for again whole (the next chunk would start
// past the bytes still missing).
#include <cstdint>

class CDebugChunkExchange {
public:
    static constexpr unsigned ChunkMax = 1235;
    static constexpr unsigned BlockSize = 1240;
    static constexpr unsigned OutSize = 32;

    enum class Step { None, Taken, Completed, Refused, Restarted };

    CDebugChunkExchange(std::uint8_t* record, unsigned size) : m_pRecord(record), m_Size(size) {}

    // Handles the block once (its mark set) and leaves the next request in
    // `out`; a block already handled, or saying "nothing", changes nothing.
    Step Handle(std::uint8_t* block, std::uint8_t* out);
    unsigned RestartLength() const { return m_Size < ChunkMax ? m_Size : ChunkMax; }

private:
    static void Request(std::uint8_t* out, std::uint8_t chunk, unsigned length);

    std::uint8_t* m_pRecord;
    unsigned m_Size;
};
