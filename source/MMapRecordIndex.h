#pragma once
// The index of the microcode API records: for each record its name, its
// packed size, where its multi-byte values lie in its image, and its packing
// and unpacking through MMapSerializer. Used to walk every record generically
// (diagnostics, tests, the board stand-in).
#include <cstdint>
#include <span>
#include <string_view>

namespace MMapLayout {

// A run of `count` values of `width` bytes (2, 4 or 8) from `offset`;
// everything outside the runs is single bytes.
struct Run
{
    std::uint32_t offset;
    std::uint32_t count;
    std::uint32_t width;
};

// The multi-byte runs of one record in image order, and its packed size.
// `reorder` turns every multi-byte value of a whole image around in place,
// the runs unrolled for this record.
struct Layout
{
    const Run* runs;
    std::uint32_t runCount;
    std::uint32_t size;
    void (*reorder)(unsigned char* image);
};

} // namespace MMapLayout

struct MMapRecordInfo
{
    const char* name;
    std::uint32_t size;
    const MMapLayout::Layout* layout;
    // MMapSerializer::ToByte and FromByte of the record at `record`.
    int (*toByte)(const void* record, unsigned int offset, unsigned char* buffer, unsigned int bufferSize);
    int (*fromByte)(void* record, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize);
};

// Every record, nested records ahead of the records that contain them.
std::span<const MMapRecordInfo> MMapRecordIndex();
// The record of that name, or null.
const MMapRecordInfo* MMapRecordFind(std::string_view name);
