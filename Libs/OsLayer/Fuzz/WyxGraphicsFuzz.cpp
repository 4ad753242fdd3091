// Loads arbitrary bytes as a BMP or TGA file into a bounded buffer and palette.
#include <Wyx/WyxGraphics.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

#include "QrvFuzz.h"

// LoadGraphicFile wants a path, so the input is written to an anonymous memory file and passed
// under its /proc/self/fd name, without touching the disk. The same bytes are loaded three times,
// with band values 0 to 2, into one fixed pixel buffer. The builders further down make small
// well-formed images, which give the fuzzer something meaningful to mutate.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("wyxgfx", MFD_CLOEXEC);
    if (fd == -1)
        return 0;
    // After a short write the file would not hold the input, so nothing is loaded then.
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        char path[64];
        std::snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
        WYXBITMAPINFOHEADER header{};
        WYXPALETTEENTRY palette[WYX_PALETTE_MAX_ENTRY];
        static unsigned char pixels[4096];
        for (unsigned int band = 0; band < 3; ++band) {
            // Passed by address and checked afterwards, so it is set to the full buffer size again
            // for each band.
            unsigned int capacity = sizeof(pixels);
            LoadGraphicFile(path, &header, palette, pixels, band, &capacity);
            if (capacity > sizeof(pixels))
                __builtin_trap();
        }
    }
    // The memory file has no other name or descriptor, so closing it frees it; without this each
    // run would leak one.
    close(fd);
    return 0;
}

namespace {

// A Windows bitmap: file header, information header, palette, rows of
// pixels padded to 4 bytes, bottom row first.
std::vector<std::uint8_t> Bitmap(unsigned width, unsigned height, unsigned bits, unsigned colours)
{
    // Rounds a row up to whole 32-bit words: 5 pixels of 8 bits are 40 bits, (40 + 31) / 32 = 2
    // words, so 8 bytes.
    const unsigned row = ((width * bits + 31) / 32) * 4;
    // The pixels follow both headers and the palette: 14 + 40 + 4 * 16 = 118 for 16 colours.
    const unsigned offset = 14 + 40 + 4 * colours;
    std::vector<std::uint8_t> bytes{'B', 'M'};
    QrvFuzz::PutLe(bytes, offset + row * height, 4);
    QrvFuzz::PutLe(bytes, 0, 4);
    QrvFuzz::PutLe(bytes, offset, 4);
    QrvFuzz::PutLe(bytes, 40, 4);
    QrvFuzz::PutLe(bytes, width, 4);
    QrvFuzz::PutLe(bytes, height, 4);
    QrvFuzz::PutLe(bytes, 1, 2);
    QrvFuzz::PutLe(bytes, bits, 2);
    QrvFuzz::PutLe(bytes, 0, 4);
    QrvFuzz::PutLe(bytes, row * height, 4);
    QrvFuzz::PutLe(bytes, 2835, 4);
    QrvFuzz::PutLe(bytes, 2835, 4);
    QrvFuzz::PutLe(bytes, colours, 4);
    QrvFuzz::PutLe(bytes, 0, 4);
    // Four bytes per entry, low byte first: entry 2 is 0x020406 and is stored as 06 04 02 00.
    for (unsigned c = 0; c < colours; ++c)
        QrvFuzz::PutLe(bytes, c * 0x010203u, 4);
    for (unsigned i = 0; i < row * height; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i * 13));
    return bytes;
}

// A Targa image: uncompressed true colour or colour-mapped.
std::vector<std::uint8_t> Targa(unsigned width, unsigned height, bool mapped)
{
    // The second byte says whether a colour map is present, and the third is the image type: 1 for
    // colour-mapped, 2 for true colour.
    std::vector<std::uint8_t> bytes{0, static_cast<std::uint8_t>(mapped ? 1 : 0), static_cast<std::uint8_t>(mapped ? 1 : 2)};
    QrvFuzz::PutLe(bytes, 0, 2);
    QrvFuzz::PutLe(bytes, mapped ? 16 : 0, 2);
    bytes.push_back(mapped ? 24 : 0);
    QrvFuzz::PutLe(bytes, 0, 2);
    QrvFuzz::PutLe(bytes, 0, 2);
    QrvFuzz::PutLe(bytes, width, 2);
    QrvFuzz::PutLe(bytes, height, 2);
    bytes.push_back(mapped ? 8 : 24);
    bytes.push_back(0x20);
    if (mapped)
        for (unsigned c = 0; c < 16 * 3; ++c)
            bytes.push_back(static_cast<std::uint8_t>(c * 5));
    // Targa rows have no padding, so 4 by 3 true-colour pixels take 36 bytes. In the mapped 6 by 2
    // seed the values reach 11 * 7 = 77, beyond its 16 palette entries.
    for (unsigned i = 0; i < width * height * (mapped ? 1 : 3); ++i)
        bytes.push_back(static_cast<std::uint8_t>(i * 7));
    return bytes;
}

} // namespace

QRV_FUZZ_SEEDS(seeds)
{
    seeds.Add("bitmap-8", Bitmap(5, 3, 8, 16));
    seeds.Add("bitmap-4", Bitmap(7, 2, 4, 16));
    seeds.Add("bitmap-24", Bitmap(4, 4, 24, 0));
    seeds.Add("targa", Targa(4, 3, false));
    seeds.Add("targa-mapped", Targa(6, 2, true));
}
