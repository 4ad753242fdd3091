/*
 * Byte swaps plus the cursor-based reader and writer for plain binary data. The reader moves m_pos
 * past a run only once it has been copied, and the writer moves m_idx only once the frame has
 * accepted the bytes. Runs of variable size are stored as a 32-bit count followed by that many
 * bytes.
 */
#include <QRV/Generic/Serialization/Binary.h>

extern "C" {
std::uint16_t Swap16(std::uint16_t value) { return __builtin_bswap16(value); }
std::uint32_t Swap32(std::uint32_t value) { return __builtin_bswap32(value); }
std::uint64_t Swap64(std::uint64_t value) { return __builtin_bswap64(value); }
}

namespace QRV::Generic::Serialization {

BinaryReader::~BinaryReader() = default;

bool BinaryReader::Read(bool& value) const noexcept
{
    std::uint8_t b;
    if (!Read(b))
        return false;
    value = b != 0;
    return true;
}

// On entry length is the capacity of destination, on success the number of bytes copied: capacity
// 16 with a stored count of 5 leaves 5. A count above the capacity fails and leaves both
// untouched.
bool BinaryReader::Read(std::uint8_t* destination, std::uint32_t& length) const noexcept
{
    std::uint32_t count;
    if (m_buffer == nullptr || !Read(count))
        return false;
    if (count > length || Remaining() < count)
        return false;
    if (count)
        std::memcpy(destination, m_buffer + m_pos, count);
    m_pos += count;
    length = count;
    return true;
}

bool BinaryReader::ReadBytes(void* destination, std::uint32_t length) const noexcept
{
    if (m_buffer == nullptr || Remaining() < length)
        return false;
    if (length)
        std::memcpy(destination, m_buffer + m_pos, length);
    m_pos += length;
    return true;
}

BinaryWriter::~BinaryWriter() = default;

bool BinaryWriter::WriteRaw(const void* data, std::uint32_t length)
{
    if (!m_frame.WriteAt(m_idx, data, length))
        return false;
    m_idx += length;
    return true;
}

bool BinaryWriter::Write(bool value)
{
    const std::uint8_t b = value ? 1 : 0;
    return WriteRaw(&b, 1);
}

bool BinaryWriter::Write(const void* data, std::uint32_t length)
{
    if (!Write(length))
        return false;
    return WriteRaw(data, length);
}

} // namespace QRV::Generic::Serialization
