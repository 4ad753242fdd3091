#pragma once
// Packing and unpacking of a record through its layout (internal).
#include "MMapRecordIndex.h"
#include "Serializer.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace MMapLayout {

// Each value is loaded from `from` and stored turned around at the same
// place of `to` (the same buffer for an in-place turn). Loading from the copy
// source rather than from the bytes just copied avoids stalls on the wide
// stores of the copy.
template <typename U>
inline void ReverseValues(unsigned char* to, const unsigned char* from, std::uint32_t count) noexcept
{
    for (std::uint32_t i = 0; i < count; ++i, to += sizeof(U), from += sizeof(U)) {
        U value;
        std::memcpy(&value, from, sizeof(U));
        if constexpr (sizeof(U) == 2)
            value = __builtin_bswap16(value);
        else if constexpr (sizeof(U) == 4)
            value = __builtin_bswap32(value);
        else
            value = __builtin_bswap64(value);
        std::memcpy(to, &value, sizeof(U));
    }
}

// True when the stream order differs from the memory order.
inline bool NeedsReorder(const CSerializer& serializer) noexcept
{
    return serializer.IsStreamBigEndian() != (std::endian::native == std::endian::big);
}

// Record FromByte of MMapSerializer over the record's memory, for any image,
// cut or whole (the record overloads handle whole images themselves).
int Unpack(void* record, const Layout& layout, const CSerializer& serializer, unsigned int offset,
           const unsigned char* buffer, unsigned int bufferSize) noexcept;

// Bytes of the values that lie wholly within the first `available` bytes of
// the image.
std::uint32_t WholeValues(const Layout& layout, std::uint32_t available) noexcept;

} // namespace MMapLayout
