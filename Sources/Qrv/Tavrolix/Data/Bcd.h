#pragma once
// Packed decimal helpers shared by the 16-byte identifiers: two digits a byte,
// high nibble first.
#include <cstdint>

namespace Qrv::Tavrolix::Data::Bcd {

inline unsigned char Byte(unsigned int twoDigits) noexcept
{
    return static_cast<unsigned char>(((twoDigits / 10) % 10) << 4 | (twoDigits % 10));
}

inline unsigned int Value(unsigned char byte) noexcept
{
    return (byte >> 4) * 10u + (byte & 0x0Fu);
}

// Bytes 15 down to 10 take the value's decimal pairs, lowest pair first.
inline void WriteSerial(unsigned char* bytes, unsigned int serial) noexcept
{
    for (int i = 15; i >= 10; --i) {
        bytes[i] = Byte(serial % 100);
        serial /= 100;
    }
}

// Bytes 10 to 15 read as 12 digits in 32-bit arithmetic (wraps like the peers do).
inline unsigned int ReadSerial(const unsigned char* bytes) noexcept
{
    std::uint32_t result = 0;
    for (int i = 10; i <= 15; ++i)
        result = result * 100u + (bytes[i] >> 4) * 10u + (bytes[i] & 0x0Fu);
    return result;
}

// Four digits in bytes 8-9.
inline void WriteIndex(unsigned char* bytes, unsigned int index) noexcept
{
    bytes[9] = Byte(index % 100);
    bytes[8] = Byte((index / 100) % 100);
}

inline int ReadIndex(const unsigned char* bytes) noexcept
{
    return static_cast<int>((bytes[8] >> 4) * 1000u + (bytes[8] & 0x0Fu) * 100u + (bytes[9] >> 4) * 10u +
                            (bytes[9] & 0x0Fu));
}

// A number over `count` bytes, lowest pair in the last byte; pairs that do
// not fit are dropped.
inline void WriteDigits(unsigned char* field, int count, unsigned long long value) noexcept
{
    for (int i = count - 1; i >= 0; --i) {
        field[i] = Byte(static_cast<unsigned int>(value % 100));
        value /= 100;
    }
}

// `count` bytes read from the first: value x 100 + the byte's two digits.
inline unsigned long long ReadDigits(const unsigned char* field, int count) noexcept
{
    unsigned long long result = 0;
    for (int i = 0; i < count; ++i)
        result = result * 100u + Value(field[i]);
    return result;
}

} // namespace Qrv::Tavrolix::Data::Bcd
