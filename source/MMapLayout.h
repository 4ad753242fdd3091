#pragma once
// Packing and unpacking of a record through its layout (internal).
#include "MMapRecordIndex.h"
#include "Serializer.h"

#include <bit>

namespace MMapLayout {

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
