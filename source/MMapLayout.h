#pragma once
// Packing and unpacking of a record through its layout (internal).
#include "MMapRecordIndex.h"
#include "Serializer.h"

namespace MMapLayout {

// Record ToByte and FromByte of MMapSerializer over the record's memory.
int Pack(const void* record, const Layout& layout, const CSerializer& serializer, unsigned int offset,
         unsigned char* buffer, unsigned int bufferSize) noexcept;
int Unpack(void* record, const Layout& layout, const CSerializer& serializer, unsigned int offset,
           const unsigned char* buffer, unsigned int bufferSize) noexcept;

// Bytes of the values that lie wholly within the first `available` bytes of
// the image.
std::uint32_t WholeValues(const Layout& layout, std::uint32_t available) noexcept;

} // namespace MMapLayout
