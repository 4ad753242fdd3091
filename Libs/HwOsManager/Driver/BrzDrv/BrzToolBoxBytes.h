#pragma once
// Values placed in and taken from the shared RAM window byte by byte, in the
// PC's byte order (little-endian) or big-endian, at any alignment.
#include <HwOsBase/StableRead.h>

#include <cstdint>

namespace ToolboxBytes {

inline void PutLe16(volatile std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutLe32(volatile std::uint8_t* p, std::uint32_t v)
{
    for (unsigned i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void PutBe32(volatile std::uint8_t* p, std::uint32_t v)
{
    for (unsigned i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

inline std::uint16_t GetLe16(const volatile std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint16_t GetBe16(const volatile std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline std::uint32_t GetLe32(const volatile std::uint8_t* p)
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

inline std::uint32_t GetBe32(const volatile std::uint8_t* p)
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < 4; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Bytes into the window from `at`, and out of it.
inline void CopyIn(volatile std::uint8_t* window, std::uint32_t at, const void* data, std::uint32_t n)
{
    QRV::Ucode::Api::CopyBytes(window + at, data, n);
}

inline void CopyOut(void* data, const volatile std::uint8_t* window, std::uint32_t at, std::uint32_t n)
{
    QRV::Ucode::Api::CopyBytes(data, window + at, n);
}

// The bytes added up as unsigned values, modulo 2^32.
inline std::uint32_t ByteSum(const std::uint8_t* data, std::uint32_t n)
{
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; data != nullptr && i < n; ++i)
        sum += data[i];
    return sum;
}

} // namespace ToolboxBytes
