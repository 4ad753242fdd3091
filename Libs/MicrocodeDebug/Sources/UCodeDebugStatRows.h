#pragma once
// Drawing shared by the microcode debug screens: a row of timing statistics
// (minimum, mean, maximum and hits, all zeros while nothing was measured),
// bounded texts, conio output and the shared RAM window.
#include <cstdint>

class CUCodeDebugScreen;

// "%8.8d %8.8d %8.8d %8.8d" with 32-bit values printed as signed numbers.
void PrintStatRow8(CUCodeDebugScreen& screen, unsigned row, unsigned column, std::uint32_t min, std::uint32_t mean,
                   std::uint32_t max, std::uint32_t hits);
// "%10.10lld  %10.10lld  %12.12lld  %12.12lld" with 64-bit values.
void PrintStatRow64(CUCodeDebugScreen& screen, unsigned row, unsigned column, std::uint64_t min, std::uint64_t mean,
                    std::uint64_t max, std::uint64_t hits);
// Formats and writes at a 1-based place with the console's conio functions
// (at most 511 characters).
void ConioAt(int row, int column, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The shared RAM window through the shared RAM driver, or null.
volatile std::uint8_t* DebugComramWindow();
// A copy of a text that ends within `width` bytes even when the source does
// not: at most `width` characters, up to the first zero byte.
void BoundedText(const std::uint8_t* source, unsigned width, char* out, unsigned size);
