/*
 * Unpacks record images in one generic routine driven by each record's layout table, and packs or
 * unpacks single values through a shared serializer. For a record, the bytes available after the
 * offset are first trimmed to whole values, then copied into the record, then turned around in
 * place if the serializer's order calls for it. Single values skip the layout and go straight to
 * the serializer, which does the bounds handling.
 */
#include "MMapSerializer.h"

#include "MMapLayout.h"

#include <algorithm>
#include <bit>
#include <cstring>

constinit CSerializer MMapSerializer::S_mSerializer_O{STREAM_BIG_ENDIAN};

namespace MMapLayout {
namespace {

// Turns the first `length` bytes of an image between memory order and stream
// order, value by value.
void Reorder(unsigned char* image, const Layout& layout, std::uint32_t length) noexcept
{
    for (std::uint32_t i = 0; i < layout.runCount; ++i) {
        const Run& run = layout.runs[i];
        // Runs are in image order, so every later run also starts past the cut. Leaving here also
        // keeps the subtraction below from wrapping.
        if (run.offset >= length)
            break;
        const std::uint32_t count = std::min(run.count, (length - run.offset) / run.width);
        unsigned char* at = image + run.offset;
        if (run.width == 2)
            ReverseValues<std::uint16_t>(at, at, count);
        else if (run.width == 4)
            ReverseValues<std::uint32_t>(at, at, count);
        else
            ReverseValues<std::uint64_t>(at, at, count);
    }
}

} // namespace

// Largest prefix of at most `available` bytes that splits no value. With a run at offset 4 of
// three 4-byte values, 11 available bytes give 4 + 7 / 4 * 4 = 8, dropping the half-received
// second value.
std::uint32_t WholeValues(const Layout& layout, std::uint32_t available) noexcept
{
    if (available >= layout.size)
        return layout.size;
    for (std::uint32_t i = 0; i < layout.runCount; ++i) {
        const Run& run = layout.runs[i];
        // The cut lies in the single bytes ahead of this run, where any length is whole.
        if (available < run.offset)
            break;
        const std::uint32_t end = run.offset + run.count * run.width;
        if (available < end)
            return run.offset + (available - run.offset) / run.width * run.width;
    }
    return available;
}

int Unpack(void* record, const Layout& layout, const CSerializer& serializer, unsigned int offset,
           const unsigned char* buffer, unsigned int bufferSize) noexcept
{
    if (buffer == nullptr)
        return static_cast<int>(layout.size);
    if (!serializer.IsStreamBigEndian() && record == buffer)
        return 0;
    // An offset at or past the end leaves nothing to read; a plain subtraction would wrap to a
    // huge count.
    const std::uint32_t available = offset < bufferSize ? bufferSize - offset : 0;
    const std::uint32_t length = WholeValues(layout, available);
    if (length == 0)
        return 0;
    // A cut image fills only the values before the cut; the rest of the
    // record keeps its content.
    auto* memory = static_cast<unsigned char*>(record);
    // Copying first lets the reordering work on the record alone, and memmove allows the two
    // ranges to overlap.
    std::memmove(memory, buffer + offset, length);
    if (NeedsReorder(serializer)) {
        // The unrolled version covers the whole image, so after a cut it would also reverse old
        // values the record must keep.
        if (length == layout.size)
            layout.reorder(memory);
        else
            Reorder(memory, layout, length);
    }
    return static_cast<int>(length);
}

} // namespace MMapLayout

namespace {

template <typename T>
int PackValue(const CSerializer& serializer, T value, unsigned int offset, unsigned char* buffer, unsigned int bufferSize)
{
    // The size query is answered here, without involving the serializer.
    if (buffer == nullptr)
        return sizeof(T);
    return static_cast<int>(serializer.ToByte(value, offset, buffer, bufferSize));
}

template <typename T>
int UnpackValue(CSerializer& serializer, T& value, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize)
{
    if (buffer == nullptr)
        return sizeof(T);
    return static_cast<int>(serializer.FromByte(&value, offset, buffer, bufferSize));
}

} // namespace

// Defines the packing and unpacking pair for one scalar type, both on the shared serializer.
#define QRV_MMAP_VALUE(T)                                                                                  \
    int MMapSerializer::ToByte(T value, unsigned int offset, unsigned char* buffer, unsigned int bufferSize) \
    {                                                                                                      \
        return PackValue(S_mSerializer_O, value, offset, buffer, bufferSize);                              \
    }                                                                                                      \
    int MMapSerializer::FromByte(T& value, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize) \
    {                                                                                                      \
        return UnpackValue(S_mSerializer_O, value, offset, buffer, bufferSize);                            \
    }
QRV_MMAP_VALUE(unsigned char)
QRV_MMAP_VALUE(signed char)
QRV_MMAP_VALUE(char)
QRV_MMAP_VALUE(unsigned short)
QRV_MMAP_VALUE(short)
QRV_MMAP_VALUE(unsigned int)
QRV_MMAP_VALUE(int)
QRV_MMAP_VALUE(unsigned long long)
QRV_MMAP_VALUE(long long)
QRV_MMAP_VALUE(float)
QRV_MMAP_VALUE(bool)
#undef QRV_MMAP_VALUE

bool MMapSerializer::IsWorthSerializing()
{
    return S_mSerializer_O.IsStreamBigEndian();
}
