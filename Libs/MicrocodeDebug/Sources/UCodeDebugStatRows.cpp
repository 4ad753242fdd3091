/*
 * Holds small output helpers that share no state with each other. Text is formatted into bounded
 * buffers before it is shown, and the statistics rows go through the screen object's PrintAt,
 * whereas ConioAt writes to the console directly.
 */
#include "UCodeDebugStatRows.h"

#include "UCodeDebugScreen.h"

#include <ComramDriverApi.h>
#include <Conio.h>
#include <HwOsBase/ComRam.h>
#include <WzDriverApi.h>

#include <cstdarg>
#include <cstdio>

void ConioAt(int row, int column, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // gotoxy takes the column first, the reverse of this function's own order.
    gotoxy(column, row);
    // Passing the text through "%s" keeps a percent sign in it from being read as a format again.
    cprintf("%s", text);
}

volatile std::uint8_t* DebugComramWindow()
{
    ComramDriverApi* api = GL_FeskoInterface_X.pComramDriverApi_O;
    _MMAP_COMRAM volatile* window = nullptr;
    if (api == nullptr || api->GetComramPointer(0, &window) != 0)
        return nullptr;
    return reinterpret_cast<volatile std::uint8_t*>(window);
}

void PrintStatRow8(CUCodeDebugScreen& screen, unsigned row, unsigned column, std::uint32_t min, std::uint32_t mean,
                   std::uint32_t max, std::uint32_t hits)
{
    // An unmeasured minimum may hold a filler: 0xFFFFFFFF would print as -00000001, nine
    // characters, and push the columns out of line.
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
    // The width is tested before the byte is read, and n + 1 < size keeps room for the final zero:
    // width 8 with size 5 copies at most 4 characters.
    while (source != nullptr && n < width && n + 1 < size && source[n] != 0) {
        out[n] = static_cast<char>(source[n]);
        ++n;
    }
    out[n] = '\0';
}
