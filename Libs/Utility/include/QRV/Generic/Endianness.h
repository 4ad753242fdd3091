#pragma once
#include <cstdint>

namespace QRV::Generic::Endianness {
// Byte order of the binary and KLV serialization. Only 4321 means big-endian;
// any other value acts as little-endian.
enum endian : std::uint32_t { little = 1234, big = 4321 };
} // namespace QRV::Generic::Endianness
