#pragma once
// The two messages the main board sends the hub over the UDP data exchange,
// checked and decoded: a lo-res frame (id 2: a 12-byte big-endian user header
// of recorder, frame id and size, then the frame) and the codec-module
// information (id 0: exactly 512 bytes, 32 records of four big-endian words).
// The hub's handlers are these steps; the fuzz targets drive them directly.
#include "Glb.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace GlbExchange {

inline constexpr unsigned LoResHeaderSize = 12;
inline constexpr unsigned CodecInfoSize = 512;

struct LoResHeader {
    std::uint32_t recorder;
    std::uint32_t frameId;
    std::uint32_t size;
};

inline std::uint32_t BigEndian(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

// False when the message is not a whole frame of recorder 0 to 11 that fits
// a slot: a short header, a recorder above 11, a size above a slot or above
// the payload.
inline bool DecodeLoResHeader(const unsigned char* data, unsigned length, const void* header, unsigned headerLength,
                              LoResHeader& out)
{
    if (header == nullptr || headerLength < LoResHeaderSize)
        return false;
    const auto* h = static_cast<const unsigned char*>(header);
    out = {BigEndian(h), BigEndian(h + 4), BigEndian(h + 8)};
    return out.recorder < CGlb::LoResRecorders && out.size <= CGlb::LoResFrameSize && out.size <= length &&
           (out.size == 0 || data != nullptr);
}

// Stores the frame in its recorder's slot unless the slot is not free (the
// reader holds it, lock 1): then the frame is dropped and false returned.
inline bool StoreLoResFrame(GLB_LORES_SLOT& slot, std::atomic<std::uint8_t>& lock, const LoResHeader& frame,
                            const unsigned char* data)
{
    std::uint8_t expected = 0;
    if (!lock.compare_exchange_strong(expected, 2, std::memory_order_acquire))
        return false;
    slot.FrameId_U32 = frame.frameId;
    slot.Size_U32 = frame.size;
    if (frame.size != 0)
        std::memcpy(slot.Data_U8, data, frame.size);
    lock.store(0, std::memory_order_release);
    return true;
}

// Word j of record i goes to Word_U32[j][i]; false for any length but 512.
inline bool DecodeCodecInfo(const unsigned char* data, unsigned length, GLB_GV4_INFO& out)
{
    if (data == nullptr || length != CodecInfoSize)
        return false;
    for (unsigned record = 0; record < 32; ++record)
        for (unsigned word = 0; word < 4; ++word)
            out.Word_U32[word][record] = BigEndian(data + 16 * record + 4 * word);
    return true;
}

} // namespace GlbExchange
