// Loads arbitrary bytes as a BMP or TGA file into a bounded buffer and palette.
#include <Wyx/WyxGraphics.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("wyxgfx", MFD_CLOEXEC);
    if (fd == -1)
        return 0;
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        char path[64];
        std::snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
        WYXBITMAPINFOHEADER header{};
        WYXPALETTEENTRY palette[WYX_PALETTE_MAX_ENTRY];
        static unsigned char pixels[4096];
        for (unsigned int band = 0; band < 3; ++band) {
            unsigned int capacity = sizeof(pixels);
            LoadGraphicFile(path, &header, palette, pixels, band, &capacity);
            if (capacity > sizeof(pixels))
                __builtin_trap();
        }
    }
    close(fd);
    return 0;
}
