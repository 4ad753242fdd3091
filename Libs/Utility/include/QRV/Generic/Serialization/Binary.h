/*
 * Moves scalars and byte runs between memory and a stream whose byte order is chosen at run time.
 * BinaryReader borrows the caller's buffer and advances a position with each successful read.
 * BinaryWriter holds a reference to a frame and puts bytes at its index through WriteRaw. Both
 * convert scalars with ToOrder, so a stream must be read in the order it was written in. The
 * buffer and the frame must outlive the objects that use them.
 */
#pragma once
// Binary reader over a caller's buffer and binary writer into a writable frame,
// in a selectable byte order.
#include <QRV/Generic/Endianness.h>
#include <QRV/Generic/Memory/Frames.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

extern "C" {
std::uint16_t Swap16(std::uint16_t value);
std::uint32_t Swap32(std::uint32_t value);
std::uint64_t Swap64(std::uint64_t value);
}

namespace QRV::Generic::Serialization {

namespace Detail {
// Swaps through an unsigned integer of the same size, copied with memcpy so that floats and enums
// work without aliasing trouble. 0x12345678 becomes 0x78563412.
template <typename T>
inline T ByteSwap(T value) noexcept
{
    if constexpr (sizeof(T) == 1) {
        return value;
    } else {
        using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                  std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
        U u;
        std::memcpy(&u, &value, sizeof(T));
        if constexpr (sizeof(T) == 2) u = __builtin_bswap16(u);
        else if constexpr (sizeof(T) == 4) u = __builtin_bswap32(u);
        else u = __builtin_bswap64(u);
        std::memcpy(&value, &u, sizeof(T));
        return value;
    }
}
// Converts between host order and the stream order.
template <typename T>
inline T ToOrder(T value, Endianness::endian order) noexcept
{
    // Swaps only when stream and host differ, so the same call serves reading and writing. On a
    // little-endian host, big gives true == false and the value is swapped.
    const bool big = order == Endianness::big;
    return (big == (std::endian::native == std::endian::big)) ? value : ByteSwap(value);
}
// Leaves out bool, which has its own overloads, and sizes ByteSwap has no integer for, such as a
// 16-byte long double.
template <typename T>
concept Scalar = (std::is_integral_v<T> || std::is_enum_v<T> || std::is_floating_point_v<T>) &&
                 !std::is_same_v<T, bool> &&
                 (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
} // namespace Detail

class BinaryReader {
public:
    explicit BinaryReader(Endianness::endian order = Endianness::little) noexcept : m_order(order) {}
    virtual ~BinaryReader();

    bool FromStream(const void* data, std::uint32_t size) noexcept
    {
        m_buffer = static_cast<const std::uint8_t*>(data);
        m_size = size;
        return data != nullptr;
    }
    const std::uint8_t* GetBuffer() const noexcept { return m_buffer; }
    std::uint32_t GetSize() const noexcept { return m_size; }
    std::uint32_t GetPos() const noexcept { return m_pos; }
    // Gives 0 instead of wrapping when the position is beyond the size.
    std::uint32_t Remaining() const noexcept { return m_pos < m_size ? m_size - m_pos : 0; }
    Endianness::endian GetEndianness() const noexcept { return m_order; }
    void SetEndianness(Endianness::endian order) noexcept { m_order = order; }

    // Const because the position is mutable; a reader shared between threads therefore needs
    // outside locking even through a const reference. With size 12, Seek accepts 11 and refuses
    // 12, and on an empty buffer it refuses everything.
    bool Seek(std::uint32_t position) const noexcept
    {
        if (position >= m_size)
            return false;
        m_pos = position;
        return true;
    }

    // Moves to any position up to and including the end (Seek refuses the end).
    bool SetPos(std::uint32_t position) const noexcept
    {
        if (position > m_size)
            return false;
        m_pos = position;
        return true;
    }

    // A scalar at its natural width in the reader's byte order.
    template <Detail::Scalar T>
    bool Read(T& value) const noexcept
    {
        // Comparing with the bytes left avoids a sum that could overflow. On failure neither the
        // value nor the position changes, so the caller may try something else.
        if (m_buffer == nullptr || Remaining() < sizeof(T))
            return false;
        T v;
        // Copied because the position need not be aligned for T.
        std::memcpy(&v, m_buffer + m_pos, sizeof(T));
        value = Detail::ToOrder(v, m_order);
        m_pos += sizeof(T);
        return true;
    }
    bool Read(bool& value) const noexcept;
    // A 4-byte count and that many bytes; `length` is the room on entry, the count on success.
    bool Read(std::uint8_t* destination, std::uint32_t& length) const noexcept;
    // `length` raw bytes, no count.
    bool ReadBytes(void* destination, std::uint32_t length) const noexcept;

private:
    const std::uint8_t* m_buffer = nullptr;
    std::uint32_t m_size = 0;
    mutable std::uint32_t m_pos = 0;
    Endianness::endian m_order;
};

class BinaryWriter {
public:
    // Starts at the end of the payload already in the frame, so writing appends unless SetIdx
    // moves the index.
    BinaryWriter(Memory::IWritable& frame, Endianness::endian order = Endianness::little) noexcept
        : m_frame(frame), m_idx(frame.GetPayloadSize()), m_order(order) {}
    virtual ~BinaryWriter();

    Endianness::endian GetEndianness() const noexcept { return m_order; }
    void SetEndianness(Endianness::endian order) noexcept { m_order = order; }
    std::uint32_t GetIdx() const noexcept { return m_idx; }
    // Accepts any index without checking it against the frame.
    bool SetIdx(std::uint32_t index) noexcept { m_idx = index; return true; }
    Memory::IWritable& Frame() const noexcept { return m_frame; }

    template <Detail::Scalar T>
    bool Write(T value)
    {
        // The conversion is done on a copy, whose bytes WriteRaw then takes in stream order.
        const T v = Detail::ToOrder(value, m_order);
        return WriteRaw(&v, sizeof(T));
    }
    bool Write(bool value);
    bool Write(const void* data, std::uint32_t length);
    bool Write(const std::string& text) { return Write(text.data(), static_cast<std::uint32_t>(text.size())); }
    bool Write(const std::vector<std::uint8_t>& bytes)
    {
        return Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    // Raw bytes at the index, no count; the index advances on success.
    bool WriteRaw(const void* data, std::uint32_t length);

private:
    Memory::IWritable& m_frame;
    std::uint32_t m_idx;
    Endianness::endian m_order;
};

} // namespace QRV::Generic::Serialization
