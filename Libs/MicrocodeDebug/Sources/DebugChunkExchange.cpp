#include "DebugChunkExchange.h"

#include <algorithm>
#include <cstring>

void CDebugChunkExchange::Request(std::uint8_t* out, std::uint8_t chunk, unsigned length)
{
    out[4] = chunk;
    out[5] = static_cast<std::uint8_t>(length >> 8);
    out[6] = static_cast<std::uint8_t>(length);
    out[7] = 0;
    out[8] = 1;
}

CDebugChunkExchange::Step CDebugChunkExchange::Handle(std::uint8_t* block, std::uint8_t* out)
{
    if (block == nullptr || out == nullptr || block[3] != 0 || block[4] == 1)
        return Step::None;
    block[3] = 1;
    if (block[4] != 2) {
        Request(out, 0, RestartLength());
        return Step::Restarted;
    }
    const unsigned chunk = block[0];
    const unsigned length = (unsigned(block[1]) << 8) | block[2];
    const unsigned long long end = static_cast<unsigned long long>(chunk) * ChunkMax + length;
    if (length > ChunkMax || end > m_Size || m_pRecord == nullptr) {
        Request(out, 0, RestartLength());
        return Step::Refused;
    }
    std::memcpy(m_pRecord + chunk * ChunkMax, block + 5, length);
    if (end != m_Size && length != 0) {
        // Chunk c starts at c x 1,235: after a full chunk the next one holds
        // the rest; after a short one the rest can only come with the same
        // chunk asked again whole.
        const unsigned long long next = (chunk + 1ull) * ChunkMax;
        if (next < m_Size)
            Request(out, static_cast<std::uint8_t>(chunk + 1), static_cast<unsigned>(std::min<unsigned long long>(m_Size - next, ChunkMax)));
        else
            Request(out, static_cast<std::uint8_t>(chunk), std::min<unsigned>(m_Size - chunk * ChunkMax, ChunkMax));
        return Step::Taken;
    }
    Request(out, 0, RestartLength());
    return Step::Completed;
}
