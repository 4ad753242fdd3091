#include "UCodeDebugStatRows.h"

#include "UCodeDebugScreen.h"

void PrintStatRow8(CUCodeDebugScreen& screen, unsigned row, unsigned column, std::uint32_t min, std::uint32_t mean,
                   std::uint32_t max, std::uint32_t hits)
{
    if (hits == 0)
        min = mean = max = 0;
    screen.PrintAt(row, column, "%8.8d %8.8d %8.8d %8.8d", static_cast<int>(min), static_cast<int>(mean),
                   static_cast<int>(max), static_cast<int>(hits));
}

void PrintStatRow64(CUCodeDebugScreen& screen, unsigned row, unsigned column, std::uint64_t min, std::uint64_t mean,
                    std::uint64_t max, std::uint64_t hits)
{
    screen.PrintAt(row, column, "%10.10lld  %10.10lld  %12.12lld  %12.12lld", static_cast<long long>(min),
                   static_cast<long long>(mean), static_cast<long long>(max), static_cast<long long>(hits));
}

void BoundedText(const std::uint8_t* source, unsigned width, char* out, unsigned size)
{
    if (out == nullptr || size == 0)
        return;
    unsigned n = 0;
    while (source != nullptr && n < width && n + 1 < size && source[n] != 0) {
        out[n] = static_cast<char>(source[n]);
        ++n;
    }
    out[n] = '\0';
}
