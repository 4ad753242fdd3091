/*
 * Describes the BMP and TGA headers as they lie in a file and declares the functions that load,
 * generate and alter images. The records are checked for size at compile time, because an added or
 * reordered field would shift whatever is read after it. The loaders fill buffers that the caller
 * supplies.
 */
#pragma once
// Image helpers: RGB to studio-range YUV, uncompressed BMP and TGA loading in
// bands, a TGA test image, and pixel-buffer operations.
#include <cstdint>
#include <cstdio>

// Needs no packing: the two 16-bit fields share one 4-byte unit, so every field is naturally
// aligned and the sum is 40.
struct WYXBITMAPINFOHEADER {
    std::uint32_t Size_U32;
    std::int32_t Width_S32;
    // Signed because the BMP format uses a negative height for rows stored top to bottom; use the
    // magnitude when computing sizes.
    std::int32_t Height_S32;
    std::uint16_t Planes_U16;
    std::uint16_t BitCount_U16;
    std::uint32_t Compression_U32;
    std::uint32_t SizeImage_U32;
    std::int32_t XPelsPerMeter_S32;
    std::int32_t YPelsPerMeter_S32;
    std::uint32_t ClrUsed_U32;
    std::uint32_t ClrImportant_U32;
};
static_assert(sizeof(WYXBITMAPINFOHEADER) == 40);

#pragma pack(push, 1)
// Packed because ColorMapFirst_U16 lies at odd offset 3. Natural alignment would pad the record to
// 20 bytes and move the width away from offset 12. Take no ordinary pointers to the 16-bit fields,
// as they may be misaligned.
struct TGAHEADER {
    std::uint8_t IdLength_U8;
    std::uint8_t ColorMapType_U8;
    std::uint8_t ImageType_U8;
    std::uint16_t ColorMapFirst_U16;
    std::uint16_t ColorMapLength_U16;
    std::uint8_t ColorMapEntrySize_U8;
    std::uint16_t XOrigin_U16;
    std::uint16_t YOrigin_U16;
    std::uint16_t Width_U16;
    std::uint16_t Height_U16;
    std::uint8_t PixelDepth_U8;
    std::uint8_t ImageDescriptor_U8;
};
#pragma pack(pop)
static_assert(sizeof(TGAHEADER) == 18);

// Red comes first here, while BMP palettes store blue first, so file entries cannot be copied over
// byte for byte.
struct WYXPALETTEENTRY {
    std::uint8_t Red_U8;
    std::uint8_t Green_U8;
    std::uint8_t Blue_U8;
    std::uint8_t Alpha_U8;
};
static_assert(sizeof(WYXPALETTEENTRY) == 4);

// Right comes before Top, unlike the common left, top, right, bottom order; mind this when
// initializing by position.
struct WYXRECT {
    std::uint32_t Left_U32;
    std::uint32_t Right_U32;
    std::uint32_t Top_U32;
    std::uint32_t Bottom_U32;
};
static_assert(sizeof(WYXRECT) == 16);

// A palette buffer given to the loaders holds this many entries.
constexpr unsigned int WYX_PALETTE_MAX_ENTRY = 256;

unsigned char Rgb2Yuv(unsigned char r, unsigned char g, unsigned char b, unsigned char* y, unsigned char* u,
                      unsigned char* v);
// `size` is the capacity of `data` in bytes on input and the bytes read on output.
bool LoadGraphicFile(const char* path, WYXBITMAPINFOHEADER* header, WYXPALETTEENTRY* palette, unsigned char* data,
                     unsigned int band, unsigned int* size);
bool LoadBmpFile(const char* path, WYXBITMAPINFOHEADER* header, WYXPALETTEENTRY* palette, unsigned char* data,
                 unsigned int band, unsigned int* size);
bool LoadTgaFile(const char* path, TGAHEADER* header, WYXPALETTEENTRY* palette, unsigned char* data,
                 unsigned int band, unsigned int* size);
bool ReadGraphicFile(FILE* file, unsigned int band, bool topDown, unsigned char bytesPerPixel, unsigned char* data,
                     unsigned int width, unsigned int height, unsigned int* size);
int GenerateTgaFile(const char* path, unsigned int width, unsigned int height);
// There is no separate output buffer, so the caller's own pixels are the ones at stake; keep a
// copy if the original is still needed.
bool DecimateGraphicData(unsigned char bytesPerPixel, unsigned char* data, unsigned int width, unsigned int height,
                         float xFactor, float yFactor);
bool SwapColorEntries(unsigned char bytesPerPixel, unsigned char* data, unsigned int width, unsigned int height,
                      unsigned int colourA, unsigned int colourB);
bool LookForColor(unsigned int count, const WYXPALETTEENTRY* palette, WYXPALETTEENTRY colour, unsigned int* index);
// The depth is in bits here and in EraseZoneBorder, but in bytes in the functions above: a 24-bit
// image is 24 here and 3 there.
bool LookForZoneCoordinate(WYXRECT* zone, unsigned int bitsPerPixel, const void* image, unsigned int pitch,
                           unsigned int colour);
bool EraseZoneBorder(const WYXRECT* zone, unsigned int bitsPerPixel, void* image, unsigned int pitch);
