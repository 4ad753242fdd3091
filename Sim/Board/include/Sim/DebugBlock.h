#pragma once
// A debug block as the microcode writes it for the PC: a zeroed run of bytes
// (the debug mailbox's 1,240 unless said otherwise) with big-endian values at
// byte offsets, words by index, texts and IPv4 addresses. A write that runs
// past the block's end keeps the bytes that fit and drops the rest, as the
// microcode never writes outside its block.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Sim {

class DebugBlock {
public:
    // The debug mailbox's block (DebugMailbox::BlockSize).
    static constexpr std::size_t MailboxSize = 1240;

    explicit DebugBlock(std::size_t size = MailboxSize) : m_bytes(size, 0) {}

    DebugBlock& U8(std::size_t offset, std::uint8_t value)
    {
        if (offset < m_bytes.size())
            m_bytes[offset] = value;
        return *this;
    }
    DebugBlock& Be16(std::size_t offset, std::uint16_t value)
    {
        return U8(offset, static_cast<std::uint8_t>(value >> 8)).U8(offset + 1, static_cast<std::uint8_t>(value));
    }
    DebugBlock& Be32(std::size_t offset, std::uint32_t value)
    {
        for (unsigned i = 0; i < 4; ++i)
            U8(offset + i, static_cast<std::uint8_t>(value >> (24 - 8 * i)));
        return *this;
    }
    DebugBlock& Be64(std::size_t offset, std::uint64_t value)
    {
        return Be32(offset, static_cast<std::uint32_t>(value >> 32)).Be32(offset + 4, static_cast<std::uint32_t>(value));
    }
    // The 32-bit word `index` (at byte 4 * index).
    DebugBlock& Word(unsigned index, std::uint32_t value) { return Be32(4u * std::size_t{index}, value); }
    // The text's characters, at most `width` of them; no terminating zero.
    DebugBlock& Text(std::size_t offset, std::string_view text, std::size_t width = std::string_view::npos)
    {
        for (std::size_t i = 0; i < width && i < text.size(); ++i)
            U8(offset + i, static_cast<std::uint8_t>(text[i]));
        return *this;
    }
    // An IPv4 address a.b.c.d, a first.
    DebugBlock& Ip(std::size_t offset, std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
    {
        return U8(offset, a).U8(offset + 1, b).U8(offset + 2, c).U8(offset + 3, d);
    }
    // Raw bytes as they stand.
    DebugBlock& Bytes(std::size_t offset, const std::vector<std::uint8_t>& bytes)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            U8(offset + i, bytes[i]);
        return *this;
    }

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    // The block into a buffer of `size` bytes, zeros past the block's end.
    void CopyTo(unsigned char* buffer, std::size_t size) const
    {
        for (std::size_t i = 0; i < size; ++i)
            buffer[i] = i < m_bytes.size() ? m_bytes[i] : 0;
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace Sim
