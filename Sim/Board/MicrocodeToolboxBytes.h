#pragma once
// What the microcode's toolbox families share: values in the PC's byte
// order or big-endian at any alignment, byte sums, and the responder's clock.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sim/SharedRam.h"

namespace Sim::ToolboxBytes {

// The transfer area of the window and its size.
constexpr std::size_t TransferArea = 0x64E4;
constexpr std::uint32_t TransferAreaSize = 1536;

// `p` is a plain pointer (a posted copy, a reply) or a SharedRam::Span (the
// window itself, reached atomically).
template <typename Bytes> std::uint16_t Le16(const Bytes& p)
{
    return static_cast<std::uint16_t>(std::uint8_t(p[0]) | (std::uint8_t(p[1]) << 8));
}

template <typename Bytes> std::uint32_t Le32(const Bytes& p)
{
    return static_cast<std::uint32_t>(std::uint8_t(p[0])) | (static_cast<std::uint32_t>(std::uint8_t(p[1])) << 8) |
           (static_cast<std::uint32_t>(std::uint8_t(p[2])) << 16) |
           (static_cast<std::uint32_t>(std::uint8_t(p[3])) << 24);
}

template <typename Bytes> std::uint32_t Be32(const Bytes& p)
{
    return (static_cast<std::uint32_t>(std::uint8_t(p[0])) << 24) |
           (static_cast<std::uint32_t>(std::uint8_t(p[1])) << 16) |
           (static_cast<std::uint32_t>(std::uint8_t(p[2])) << 8) | static_cast<std::uint32_t>(std::uint8_t(p[3]));
}

template <typename Bytes> void PutLe32(const Bytes& p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

template <typename Bytes> void PutBe32(const Bytes& p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

template <typename Bytes> std::uint32_t Sum(const Bytes& data, std::size_t n)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += std::uint8_t(data[i]);
    return sum;
}

// `n` bytes of the window from `at`.
inline std::vector<std::uint8_t> Take(SharedRam::Span at, std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    SharedRam::CopyOut(bytes.data(), at.Address(), n);
    return bytes;
}

inline std::uint32_t NowMs()
{
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace Sim::ToolboxBytes
