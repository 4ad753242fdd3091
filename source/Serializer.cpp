/*
 * Turns single scalar values into byte images and back, in the byte order the serializer holds at
 * the time of the call. The signed, char, bool and float overloads hand their bits to the unsigned
 * overload of the same width, and those end in two templates, Put and Get, which check pointers
 * and bounds, swap bytes and copy. Both return the width moved or 0, so a caller can add the
 * result to its offset and stop at 0. The order is not recorded in the image, so writer and reader
 * must be set to the same one.
 */
#include "Serializer.h"

#include <Assertion.h>

#include <bit>
#include <cstring>

namespace {

// The hook reports every misuse under this file text and these lines; an
// application's handler may log them, so they stay fixed.
constexpr const char* kAssertFile = "source/Serializer";
constexpr int kLineEndianness = 199;

// Line numbers reported to the hook for the null-pointer cases of one value width.
struct Lines
{
    int toByteNullBuffer;
    int fromByteNullBuffer;
    int fromByteNullDestination;
};
// Selected by width in bytes. Anything other than 1, 2 or 4 takes the last row, which serves the
// 8-byte values.
template <unsigned Width>
constexpr Lines kLines = Width == 1   ? Lines{301, 630, 631}
                         : Width == 2 ? Lines{364, 695, 696}
                         : Width == 4 ? Lines{427, 760, 761}
                                      : Lines{490, 825, 826};

// Sizes other than 2 and 4 fall through to the 64-bit swap. A one-byte value would come back as 0,
// because its byte moves to the top and is cut off, so callers must keep width 1 out.
template <typename U>
U Reverse(U bits) noexcept
{
    if constexpr (sizeof(U) == 2)
        return __builtin_bswap16(bits);
    else if constexpr (sizeof(U) == 4)
        return __builtin_bswap32(bits);
    else
        return __builtin_bswap64(bits);
}

// The sum is made in 64 bits so that it cannot wrap. With 32 bits, offset 0xFFFFFFFE plus width 4
// would become 2 and seem to fit. An exact fit passes: offset 4, width 4, size 8.
bool Fits(unsigned offset, unsigned width, unsigned size) noexcept
{
    return static_cast<std::uint64_t>(offset) + width <= size;
}

template <typename U>
unsigned Put(U bits, bool bigEndian, unsigned offset, unsigned char* buffer, unsigned size) noexcept
{
    constexpr unsigned width = sizeof(U);
    // Tested before the bounds, so a null buffer is reported even when the size is 0.
    if (buffer == nullptr) {
        AssertionFailed(kAssertFile, kLines<width>.toByteNullBuffer);
        return 0;
    }
    // A value that does not fit is an ordinary result and does not reach the hook.
    if (!Fits(offset, width, size))
        return 0;
    // A single byte has no order, and Reverse must not be instantiated for it.
    if constexpr (width > 1) {
        // Swaps when the stream order differs from the machine's. On a little-endian machine
        // 0x0102 for a big-endian stream becomes 0x0201, which lies in memory as 01 02.
        if (bigEndian != (std::endian::native == std::endian::big))
            bits = Reverse(bits);
    }
    // The offset may be unaligned for U, so the bytes are copied instead of stored through a U
    // pointer.
    std::memcpy(buffer + offset, &bits, width);
    return width;
}

// Mirrors Put. The destination is assigned last, after all checks, so a failed read leaves its old
// value in place.
template <typename U>
unsigned Get(U* destination, bool bigEndian, unsigned offset, const unsigned char* buffer, unsigned size) noexcept
{
    constexpr unsigned width = sizeof(U);
    // With both pointers null the hook is called twice, for the buffer first and then for the
    // destination.
    if (buffer == nullptr) {
        AssertionFailed(kAssertFile, kLines<width>.fromByteNullBuffer);
        if (destination == nullptr)
            AssertionFailed(kAssertFile, kLines<width>.fromByteNullDestination);
        return 0;
    }
    if (destination == nullptr) {
        AssertionFailed(kAssertFile, kLines<width>.fromByteNullDestination);
        return 0;
    }
    if (!Fits(offset, width, size))
        return 0;
    // The whole value is gathered here before the destination is written, so the destination may
    // even overlap the image bytes.
    U bits;
    std::memcpy(&bits, buffer + offset, width);
    if constexpr (width > 1) {
        if (bigEndian != (std::endian::native == std::endian::big))
            bits = Reverse(bits);
    }
    *destination = bits;
    return width;
}

} // namespace

// Kept out of the header and not constexpr: the constexpr constructor calls it for a bad order, so
// a constant-initialized serializer with such an order does not compile, while at run time it is
// reported.
void CSerializer::ReportBadEndianness() noexcept
{
    AssertionFailed(kAssertFile, kLineEndianness);
}

STREAM_ENDIANNESS CSerializer::SetStreamEndianness(STREAM_ENDIANNESS endianness) noexcept
{
    const STREAM_ENDIANNESS previous = m_Endianness;
    // The enum's underlying type is unsigned, so this one comparison catches each value other than
    // 0 and 1.
    if (endianness > STREAM_LITTLE_ENDIAN) {
        ReportBadEndianness();
        return previous;
    }
    m_Endianness = endianness;
    // A caller can switch the order for a while and pass this value back to restore it.
    return previous;
}

// Writing: every type forwards to the unsigned pattern of its width.
unsigned CSerializer::ToByte(unsigned char value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept
{
    return Put<std::uint8_t>(value, IsStreamBigEndian(), offset, buffer, size);
}
unsigned CSerializer::ToByte(signed char value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept
{
    return ToByte(static_cast<unsigned char>(value), offset, buffer, size);
}
unsigned CSerializer::ToByte(char value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept
{
    // The cast keeps the same byte whether plain char is signed or unsigned on the platform.
    return ToByte(static_cast<unsigned char>(value), offset, buffer, size);
}
unsigned CSerializer::ToByte(bool value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept
{
    // Writes exactly 0 or 1, whereas reading takes any non-zero byte as true.
    return ToByte(static_cast<unsigned char>(value ? 1 : 0), offset, buffer, size);
}
unsigned CSerializer::ToByte(unsigned short value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept
{
    return Put<std::uint16_t>(value, IsStreamBigEndian(), offset, buffer, size);
}
unsigned CSerializer::ToByte(short value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept
{
    // The conversion keeps the two's complement pattern: -2 becomes 0xFFFE, written big-endian as
    // FF FE.
    return ToByte(static_cast<unsigned short>(value), offset, buffer, size);
}
unsigned CSerializer::ToByte(unsigned int value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept
{
    return Put<std::uint32_t>(value, IsStreamBigEndian(), offset, buffer, size);
}
unsigned CSerializer::ToByte(int value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept
{
    return ToByte(static_cast<unsigned int>(value), offset, buffer, size);
}
unsigned CSerializer::ToByte(float value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept
{
    // Moves the bit pattern, not the rounded number: 1.0f goes out as 0x3F800000.
    return ToByte(std::bit_cast<unsigned int>(value), offset, buffer, size);
}
unsigned CSerializer::ToByte(unsigned long long value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept
{
    return Put<unsigned long long>(value, IsStreamBigEndian(), offset, buffer, size);
}
unsigned CSerializer::ToByte(long long value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept
{
    return ToByte(static_cast<unsigned long long>(value), offset, buffer, size);
}

// Reading: signed and char types read through the unsigned type of their
// width; float and bool go through a temporary.
unsigned CSerializer::FromByte(unsigned char* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short) noexcept
{
    return Get<std::uint8_t>(destination, IsStreamBigEndian(), offset, buffer, size);
}
unsigned CSerializer::FromByte(signed char* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short) noexcept
{
    // Signed and unsigned types of one width may alias each other, so the pointer can be cast. A
    // null pointer stays null and is caught in Get.
    return FromByte(reinterpret_cast<unsigned char*>(destination), offset, buffer, size);
}
unsigned CSerializer::FromByte(char* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short) noexcept
{
    return FromByte(reinterpret_cast<unsigned char*>(destination), offset, buffer, size);
}
unsigned CSerializer::FromByte(bool* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short) noexcept
{
    if (destination == nullptr)
        return 0;
    // Starting from 0 is what makes a failed read store false. Only the return value tells that
    // apart from a false that was really read.
    unsigned char byte = 0;
    const unsigned read = FromByte(&byte, offset, buffer, size);
    *destination = byte != 0;
    return read;
}
unsigned CSerializer::FromByte(unsigned short* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short) noexcept
{
    return Get<std::uint16_t>(destination, IsStreamBigEndian(), offset, buffer, size);
}
unsigned CSerializer::FromByte(short* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short) noexcept
{
    return FromByte(reinterpret_cast<unsigned short*>(destination), offset, buffer, size);
}
unsigned CSerializer::FromByte(unsigned int* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short) noexcept
{
    return Get<std::uint32_t>(destination, IsStreamBigEndian(), offset, buffer, size);
}
unsigned CSerializer::FromByte(int* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short) noexcept
{
    return FromByte(reinterpret_cast<unsigned int*>(destination), offset, buffer, size);
}
unsigned CSerializer::FromByte(float* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short) noexcept
{
    // Passing a null unsigned int pointer on lets Get report it with the lines of the 4-byte
    // width.
    if (destination == nullptr)
        return FromByte(static_cast<unsigned int*>(nullptr), offset, buffer, size);
    // Reading through a cast float pointer would break the aliasing rules, hence the integer
    // temporary.
    unsigned int bits = 0;
    const unsigned read = FromByte(&bits, offset, buffer, size);
    // Keeps the old float when the read failed, as bits is then still 0.
    if (read == 4)
        *destination = std::bit_cast<float>(bits);
    return read;
}
unsigned CSerializer::FromByte(unsigned long long* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short) noexcept
{
    return Get<unsigned long long>(destination, IsStreamBigEndian(), offset, buffer, size);
}
unsigned CSerializer::FromByte(long long* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short) noexcept
{
    return FromByte(reinterpret_cast<unsigned long long*>(destination), offset, buffer, size);
}

// Defined here so that the abstract class has a virtual member with one home outside the header.
ICSerializable::~ICSerializable() = default;
