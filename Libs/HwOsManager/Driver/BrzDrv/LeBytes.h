#pragma once
// Values in the PC's byte order (little-endian) at a byte address of the
// shared RAM or of a record image, whatever the alignment.
#include <cstdint>

namespace BrzBytes {

template <typename Byte>
void Store16(Byte* at, std::uint16_t v)
{
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

template <typename Byte>
void Store32(Byte* at, std::uint32_t v)
{
    for (unsigned i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

template <typename Byte>
std::uint16_t Load16(const Byte* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

template <typename Byte>
std::uint32_t Load32(const Byte* at)
{
    return std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 8) | (std::uint32_t(at[2]) << 16) |
           (std::uint32_t(at[3]) << 24);
}

} // namespace BrzBytes
