#pragma once
// Drawing shared by the screens that show timing statistics: one row of
// minimum, mean, maximum and hits, all zeros while nothing was measured.
#include <cstdint>

class CUCodeDebugScreen;

// "%8.8d %8.8d %8.8d %8.8d" with 32-bit values printed as signed numbers.
void PrintStatRow8(CUCodeDebugScreen& screen, unsigned row, unsigned column, std::uint32_t min, std::uint32_t mean,
                   std::uint32_t max, std::uint32_t hits);
// "%10.10lld  %10.10lld  %12.12lld  %12.12lld" with 64-bit values.
void PrintStatRow64(CUCodeDebugScreen& screen, unsigned row, unsigned column, std::uint64_t min, std::uint64_t mean,
                    std::uint64_t max, std::uint64_t hits);
// A copy of a text that ends within `width` bytes even when the source does
// not: at most `width` characters, up to the first zero byte.
void BoundedText(const std::uint8_t* source, unsigned width, char* out, unsigned size);
