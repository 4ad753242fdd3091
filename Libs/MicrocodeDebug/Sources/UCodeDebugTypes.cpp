/*
 * Implements the block reader and the big-endian writers on top of MMapSerializer, which gets the
 * buffer size along with each offset. The numeric readers all go through ReadBe, while Text does
 * its own bounds check byte by byte. The assertions tie two declarations of the same record
 * together at compile time.
 */
#include "UCodeDebugTypes.h"

#include <BrzToolBoxRecords.h>
#include <MMapSerializer.h>

// The toolbox hands out the same 1,280 bytes as its exception report: the
// kind at 256, the kind's part (here the vector and what follows) at 260.
static_assert(sizeof(OS_EXCEPTION_DEBUG_INFOS) == sizeof(OS_RT_DEBUG_INFOS));
static_assert(offsetof(OS_EXCEPTION_DEBUG_INFOS, kind) == offsetof(OS_RT_DEBUG_INFOS, Kind));
static_assert(offsetof(OS_EXCEPTION_DEBUG_INFOS, part) == offsetof(OS_RT_DEBUG_INFOS, Vector));

namespace {
template <typename T> T ReadBe(const std::uint8_t* block, unsigned size, unsigned offset)
{
    // Starts at zero so that a null block gives 0 and not an undefined value.
    T value = 0;
    if (block != nullptr)
        MMapSerializer::FromByte(value, offset, block, size);
    return value;
}
} // namespace

std::uint8_t CDebugBlockReader::U8(unsigned offset) const { return ReadBe<unsigned char>(m_pBlock, m_Size, offset); }
std::uint16_t CDebugBlockReader::U16(unsigned offset) const { return ReadBe<unsigned short>(m_pBlock, m_Size, offset); }
std::uint32_t CDebugBlockReader::U32(unsigned offset) const { return ReadBe<unsigned int>(m_pBlock, m_Size, offset); }
std::uint64_t CDebugBlockReader::U64(unsigned offset) const
{
    return ReadBe<unsigned long long>(m_pBlock, m_Size, offset);
}

void CDebugBlockReader::Text(unsigned offset, unsigned width, char* out, unsigned size) const
{
    if (out == nullptr || size == 0)
        return;
    unsigned n = 0;
    // Subtracting only after offset < m_Size avoids the overflow that offset + n could have: in a
    // block of 1240 bytes, offset 1236 allows 4 characters. A null block has size 0, so its
    // pointer is not read.
    while (n < width && n + 1 < size && offset < m_Size && m_Size - offset > n) {
        const char c = static_cast<char>(m_pBlock[offset + n]);
        if (c == '\0')
            break;
        out[n++] = c;
    }
    out[n] = '\0';
}

void DebugPutBe32(std::uint8_t* buffer, unsigned size, unsigned offset, std::uint32_t value)
{
    // A null buffer makes the call do nothing, and the caller is not told.
    if (buffer != nullptr)
        MMapSerializer::ToByte(static_cast<unsigned int>(value), offset, buffer, size);
}

void DebugPutBe16(std::uint8_t* buffer, unsigned size, unsigned offset, std::uint16_t value)
{
    if (buffer != nullptr)
        MMapSerializer::ToByte(static_cast<unsigned short>(value), offset, buffer, size);
}
