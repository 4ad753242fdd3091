// Image helpers with BMP and TGA files made by the tests.
#include "TestSupport.h"

#include <Wyx/WyxGraphics.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace GraphicsTestsCases {

namespace {
// Writes the low byte first, as BMP files store numbers: 0x1234 becomes 0x34, 0x12. The casts drop
// higher bits, so only the low 16 bits of x are used.
void Put16(std::vector<unsigned char>& v, unsigned int x)
{
    v.push_back(static_cast<unsigned char>(x));
    v.push_back(static_cast<unsigned char>(x >> 8));
}
// The low half goes first, which keeps all four bytes in little-endian order.
void Put32(std::vector<unsigned char>& v, unsigned int x)
{
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// A BMP of the given depth; pixel bytes row by row as stored (bottom-up unless height < 0).
std::vector<unsigned char> Bmp(int width, int height, unsigned int bits, unsigned int colours,
                               const std::vector<unsigned char>& pixels, unsigned int paletteEntries)
{
    std::vector<unsigned char> v = {'B', 'M'};
    Put32(v, 0);
    Put32(v, 0);
    // Offset of the pixels: 14 bytes of file header, 40 of info header and 4 for each palette
    // entry. With 256 entries this gives 1078.
    Put32(v, 54 + paletteEntries * 4);
    Put32(v, 40);
    Put32(v, static_cast<unsigned int>(width));
    // A negative height keeps its bit pattern in the cast, which is how the format marks rows
    // stored from the top down.
    Put32(v, static_cast<unsigned int>(height));
    Put16(v, 1);
    Put16(v, bits);
    // Compression, 0 for plain pixels. This field begins at byte 30, where a case below changes
    // it.
    Put32(v, 0);
    Put32(v, static_cast<unsigned int>(pixels.size()));
    Put32(v, 0);
    Put32(v, 0);
    // Kept apart from paletteEntries so that a case can claim a number of colours other than the
    // number stored.
    Put32(v, colours);
    Put32(v, 0);
    // Each channel differs by one from the next, so swapped channels are noticed: entry 10 is blue
    // 10, green 11, red 12. The casts wrap, giving entry 255 green 0 and red 1.
    for (unsigned int i = 0; i < paletteEntries; ++i) {
        v.push_back(static_cast<unsigned char>(i));      // blue
        v.push_back(static_cast<unsigned char>(i + 1));  // green
        v.push_back(static_cast<unsigned char>(i + 2));  // red
        v.push_back(0);
    }
    v.insert(v.end(), pixels.begin(), pixels.end());
    return v;
}

// Replaces a file already at this path, so one case can use the same name for several images.
void Save(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
} // namespace

TEST(WyxGraphics, Rgb2Yuv)
{
    struct Case {
        unsigned char r, g, b, y, u, v;
    } cases[] = {
        {0, 0, 0, 16, 128, 128}, {255, 255, 255, 235, 128, 128}, {255, 0, 0, 81, 91, 239}, {0, 0, 255, 40, 239, 110},
    };
    for (const auto& c : cases) {
        unsigned char y = 0, u = 0, v = 0;
        // V comes back twice, as the return value and through the last pointer. Black and white
        // both have neutral chroma, 128, and differ only in luma, 16 against 235.
        EXPECT_EQ(Rgb2Yuv(c.r, c.g, c.b, &y, &u, &v), c.v);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(u, c.u);
        EXPECT_EQ(v, c.v);
    }
}

TEST(WyxGraphics, BottomUpBmpWholeAndInBands)
{
    TempDir dir;
    const std::string path = dir.File("img.bmp");
    // 4 x 3 pixels of 32 bits; stored bottom row first. Row r holds bytes of value r.
    std::vector<unsigned char> pixels;
    // Row 2 is written first because the file starts with the bottom row. The loader must turn the
    // order round, so that data begins with the row of zeros.
    for (int storedRow = 0; storedRow < 3; ++storedRow)
        pixels.insert(pixels.end(), 16, static_cast<unsigned char>(2 - storedRow)); // top row is 0
    Save(path, Bmp(4, 3, 32, 0, pixels, 0));
    WYXBITMAPINFOHEADER header{};
    std::vector<unsigned char> data(48);
    unsigned int size = 48;
    ASSERT_TRUE(LoadBmpFile(path.c_str(), &header, nullptr, data.data(), 0, &size));
    EXPECT_EQ(size, 48u);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[16], 1);
    EXPECT_EQ(data[32], 2);
    // The size is the capacity on entry and the bytes read on return. With room for one row of 4 x
    // 4 = 16 bytes, index 1 yields the middle row. Index 3 would start at byte 48, the end of the
    // image, so the call fails and sets the size to 0.
    size = 16;
    ASSERT_TRUE(LoadBmpFile(path.c_str(), &header, nullptr, data.data(), 1, &size));
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(data[0], 1); // the middle row
    size = 16;
    EXPECT_FALSE(LoadBmpFile(path.c_str(), &header, nullptr, data.data(), 3, &size));
    EXPECT_EQ(size, 0u);
    // Without a capacity nothing is read.
    EXPECT_FALSE(LoadBmpFile(path.c_str(), &header, nullptr, data.data(), 0, nullptr));
}

TEST(WyxGraphics, EightBitPalette)
{
    TempDir dir;
    const std::string path = dir.File("pal.bmp");
    // BMP rows are padded to a multiple of 4 bytes, so 3 pixels take 4 and the two rows take 8.
    // The loader reports the padded width.
    std::vector<unsigned char> pixels(4 * 2, 7); // 3 pixels wide, stride 4
    Save(path, Bmp(3, 2, 8, 0, pixels, 256));
    WYXBITMAPINFOHEADER header{};
    WYXPALETTEENTRY palette[WYX_PALETTE_MAX_ENTRY] = {};
    unsigned char data[8];
    unsigned int size = sizeof(data);
    ASSERT_TRUE(LoadGraphicFile(path.c_str(), &header, palette, data, 0, &size));
    // The header says 0 colours, which in an 8 bit BMP stands for the full table, and the loader
    // returns the real number.
    EXPECT_EQ(header.ClrUsed_U32, 256u);
    EXPECT_EQ(header.Width_S32, 4); // the stride
    EXPECT_EQ(palette[10].Red_U8, 12);
    EXPECT_EQ(palette[10].Green_U8, 11);
    EXPECT_EQ(palette[10].Blue_U8, 10);
    EXPECT_EQ(palette[10].Alpha_U8, 255);
    unsigned int index = 0;
    // The stored alpha is 255 and the searched one 0, yet entry 10 is found, so alpha plays no
    // part in the match.
    EXPECT_TRUE(LookForColor(256, palette, WYXPALETTEENTRY{12, 11, 10, 0}, &index));
    EXPECT_EQ(index, 10u);
    EXPECT_FALSE(LookForColor(256, palette, WYXPALETTEENTRY{1, 1, 1, 0}, &index));
    // A miss also writes the index, so callers must look at the result before using it.
    EXPECT_EQ(index, 0xFFFFFFFFu);
}

// A colour table larger than the caller's palette is refused, not copied past it.
TEST(WyxGraphics, OversizedPaletteRefused)
{
    TempDir dir;
    const std::string path = dir.File("big.bmp");
    // The header claims 100000 colours while 300 are stored. The claimed number is what the loader
    // has to check before it fills the palette.
    Save(path, Bmp(4, 1, 8, 100000, std::vector<unsigned char>(4, 0), 300));
    WYXBITMAPINFOHEADER header{};
    WYXPALETTEENTRY palette[WYX_PALETTE_MAX_ENTRY];
    unsigned char data[4];
    unsigned int size = sizeof(data);
    EXPECT_FALSE(LoadBmpFile(path.c_str(), &header, palette, data, 0, &size));
}

TEST(WyxGraphics, BadFilesRefused)
{
    TempDir dir;
    const std::string path = dir.File("bad.bin");
    WYXBITMAPINFOHEADER header{};
    unsigned char data[64];
    unsigned int size = sizeof(data);
    Save(path, {'X', 'Y', 1, 2, 3});
    EXPECT_FALSE(LoadGraphicFile(path.c_str(), &header, nullptr, data, 0, &size));
    auto compressed = Bmp(4, 1, 32, 0, std::vector<unsigned char>(16, 0), 0);
    // Sets the compression field to a nonzero value; the rest of the file stays valid, so this
    // alone causes the refusal.
    compressed[30] = 1;
    Save(path, compressed);
    // Set again before each load because a failed call may have changed it.
    size = sizeof(data);
    EXPECT_FALSE(LoadBmpFile(path.c_str(), &header, nullptr, data, 0, &size));
    Save(path, Bmp(4, 1, 4, 0, std::vector<unsigned char>(4, 0), 0));
    size = sizeof(data);
    EXPECT_FALSE(LoadBmpFile(path.c_str(), &header, nullptr, data, 0, &size));
    // A run-length encoded TGA.
    std::vector<unsigned char> tga(18, 0);
    // Type 10 is run-length encoded true colour. The other bytes describe an image of 1 x 1 pixel
    // at 32 bits, and the 4 bytes added below match that size, so only the type is at odds with a
    // plain image.
    tga[2] = 10;
    tga[12] = 1;
    tga[14] = 1;
    tga[16] = 32;
    tga.insert(tga.end(), 4, 0);
    Save(path, tga);
    TGAHEADER th{};
    size = sizeof(data);
    EXPECT_FALSE(LoadTgaFile(path.c_str(), &th, nullptr, data, 0, &size));
    EXPECT_FALSE(LoadGraphicFile(dir.File("missing").c_str(), &header, nullptr, data, 0, &size));
}

TEST(WyxGraphics, GeneratedTgaLoads)
{
    TempDir dir;
    const std::string path = dir.File("test.tga");
    ASSERT_EQ(GenerateTgaFile(path.c_str(), 4, 2), 0);
    WYXBITMAPINFOHEADER header{};
    std::vector<unsigned char> data(32);
    unsigned int size = 32;
    // The general loader recognises the TGA and describes it in a BMP header, so callers handle
    // both formats alike. The image takes 4 x 2 x 4 = 32 bytes.
    ASSERT_TRUE(LoadGraphicFile(path.c_str(), &header, nullptr, data.data(), 0, &size));
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(header.Width_S32, 4);
    EXPECT_EQ(header.Height_S32, 2);
    EXPECT_EQ(header.BitCount_U16, 32);
    EXPECT_EQ(header.SizeImage_U32, 32u);
    std::uint32_t pixels[4];
    // Copied into words instead of cast, which avoids alignment and aliasing trouble. The 16 bytes
    // are one row of four pixels.
    std::memcpy(pixels, data.data(), 16);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[2], 0x80FF0000u);
    EXPECT_EQ(pixels[3], 0u);
}

TEST(WyxGraphics, PixelOperations)
{
    unsigned char image[16];
    for (int i = 0; i < 16; ++i)
        image[i] = static_cast<unsigned char>(i);
    // Works in place: with a factor of 2 both ways, columns 0 and 2 of rows 0 and 2 remain, packed
    // at the front as 0, 2, 8, 10. Factors below 1 would enlarge the image and are refused, while
    // 1 is accepted.
    ASSERT_TRUE(DecimateGraphicData(1, image, 4, 4, 2.0f, 2.0f));
    EXPECT_EQ(image[0], 0);
    EXPECT_EQ(image[1], 2);
    EXPECT_EQ(image[2], 8);
    EXPECT_EQ(image[3], 10);
    EXPECT_FALSE(DecimateGraphicData(1, image, 4, 4, 0.5f, 2.0f));
    EXPECT_FALSE(DecimateGraphicData(3, image, 4, 4, 2.0f, 2.0f));
    EXPECT_TRUE(DecimateGraphicData(1, image, 4, 4, 1.0f, 1.0f));

    std::uint16_t words[4] = {1, 2, 1, 3};
    // The two colours change places within one pass. Replacing 1 by 3 and then 3 by 1 would turn
    // both colours into 1.
    ASSERT_TRUE(SwapColorEntries(2, reinterpret_cast<unsigned char*>(words), 4, 1, 1, 3));
    EXPECT_EQ(words[0], 3);
    EXPECT_EQ(words[3], 1);
    EXPECT_FALSE(SwapColorEntries(3, reinterpret_cast<unsigned char*>(words), 4, 1, 1, 3));

    // A zone marked by three corner pixels of one colour in an 8 x 6 image.
    std::uint32_t pixels[6][8] = {};
    const std::uint32_t mark = 0x00FF00FFu;
    pixels[1][2] = mark; // top-left
    pixels[4][2] = mark; // bottom-left
    pixels[4][6] = mark; // bottom-right
    // Holds the area to search on entry and the zone found on return.
    WYXRECT zone{0, 8, 0, 6};
    // The pitch is given in bytes, 8 pixels of 4 bytes = 32. The edges returned are the positions
    // of the marks themselves, so column 6 and row 4 belong to the zone.
    ASSERT_TRUE(LookForZoneCoordinate(&zone, 32, pixels, sizeof(pixels[0]), mark));
    EXPECT_EQ(zone.Left_U32, 2u);
    EXPECT_EQ(zone.Top_U32, 1u);
    EXPECT_EQ(zone.Bottom_U32, 4u);
    EXPECT_EQ(zone.Right_U32, 6u);
    // Uses the zone found just above, so it has to follow a successful search. It sets the marked
    // corners to 0.
    EXPECT_TRUE(EraseZoneBorder(&zone, 32, pixels, sizeof(pixels[0])));
    EXPECT_EQ(pixels[1][2], 0u);
    EXPECT_EQ(pixels[4][6], 0u);
    WYXRECT none{0, 8, 0, 6};
    EXPECT_FALSE(LookForZoneCoordinate(&none, 32, pixels, sizeof(pixels[0]), 0x12345678u));
    // Colour 0 is present all over the image, so this refusal comes from the depth of 8 bits.
    EXPECT_FALSE(LookForZoneCoordinate(&none, 8, pixels, sizeof(pixels[0]), 0));
}

}  // namespace GraphicsTestsCases
}  // namespace
