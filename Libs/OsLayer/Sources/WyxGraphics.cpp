// Image helpers of the Wyx layer.
#include <Wyx/WyxGraphics.h>

#include <ReplacedFile.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Loads bands of rows from uncompressed BMP and TGA files, writes a generated TGA, and edits raw
// pixels and looks up palette colours in memory. LoadGraphicFile tries the BMP loader first and
// then the TGA loader; each parses its header and palette with the little-endian helpers and hands
// the open stream, at its current position, to ReadGraphicFile. The size argument runs down that
// whole path as buffer capacity on entry and bytes read on return. The remaining functions work on
// buffers the caller owns, and the two zone functions share one convention for corner positions.
std::uint16_t Le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void PutLe16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// Owns a stdio stream for one scope, so the loaders' many early returns all close it. Copying is
// deleted because two owners would close the same stream twice. A null path or a failed open
// leaves f null, which the loaders test first.
struct File {
    // The "e" in the mode is the glibc flag for close-on-exec, so a program started by exec does
    // not inherit the descriptor.
    explicit File(const char* path) : f(path != nullptr ? std::fopen(path, "rbe") : nullptr) {}
    ~File()
    {
        if (f != nullptr)
            std::fclose(f);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    FILE* f;
};

// Copies through memcpy, so p needs no alignment. Bytes that are not read stay zero; on a
// little-endian host the three bytes 11 22 33 give 0x00332211. bytes must not exceed 4, the size
// of v.
std::uint32_t ReadPixel(const unsigned char* p, unsigned int bytes)
{
    std::uint32_t v = 0;
    std::memcpy(&v, p, bytes);
    return v;
}
// Counterpart of ReadPixel: on a little-endian host it stores the low bytes of v and leaves the
// neighbouring pixel untouched.
void WritePixel(unsigned char* p, unsigned int bytes, std::uint32_t v)
{
    std::memcpy(p, &v, bytes);
}
} // namespace

// Each output pointer may be null, and the V component is also the return value. Pure red (255, 0,
// 0) gives Y 81, U 91 and V 239, so 239 is returned.
unsigned char Rgb2Yuv(unsigned char r, unsigned char g, unsigned char b, unsigned char* y, unsigned char* u,
                      unsigned char* v)
{
    // The cast drops the fraction towards zero before the offset is added: for pure red 65.5
    // becomes 65, then 81.
    const int yy = static_cast<int>(0.257f * r + 0.504f * g + 0.098f * b) + 16;
    const int uu = static_cast<int>(-0.148f * r - 0.291f * g + 0.439f * b) + 128;
    const int vv = static_cast<int>(0.439f * r - 0.368f * g - 0.071f * b) + 128;
    if (y != nullptr)
        *y = static_cast<unsigned char>(yy & 0xFF);
    if (u != nullptr)
        *u = static_cast<unsigned char>(uu & 0xFF);
    if (v != nullptr)
        *v = static_cast<unsigned char>(vv & 0xFF);
    return static_cast<unsigned char>(vv & 0xFF);
}

// Reads one band of whole rows from the stream's current position and leaves them top row first in
// data. The band height comes from the capacity in *size, so a caller that steps through bands
// must restore the same capacity before each call, or the bands will not line up. Once the
// pointers are accepted, *size is reset and then reports the bytes read, also after a short read.
bool ReadGraphicFile(FILE* file, unsigned int band, bool topDown, unsigned char bytesPerPixel, unsigned char* data,
                     unsigned int width, unsigned int height, unsigned int* size)
{
    // Without the capacity of the buffer nothing can be read safely.
    if (file == nullptr || data == nullptr || size == nullptr)
        return false;
    const std::uint64_t row = static_cast<std::uint64_t>(width) * bytesPerPixel;
    const unsigned int capacity = *size;
    *size = 0;
    // A zero row length would divide by zero just below.
    if (row == 0 || height == 0)
        return false;
    // Only whole rows count: a capacity of 1050 with rows of 100 bytes gives bands of 10 rows, and
    // a picture of 25 rows then has bands of 10, 10 and 5.
    const std::uint64_t fit = capacity / row;
    const std::int64_t n = static_cast<std::int64_t>(fit < height ? fit : height);
    if (n <= 0)
        return false;
    const std::int64_t first = n * band; // first row of the band, counted from the top
    if (first >= height)
        return false;
    std::int64_t start = 0;
    std::int64_t rows = n;
    if (topDown) {
        start = first;
        if (start + rows > height)
            rows = height - start;
    } else {
        // Bottom-up files store the lowest picture row first, so a band counted from the top lies
        // towards the end. With 25 rows and bands of 10, band 0 starts at stored row 15; band 2
        // computes -5, which trims it to 5 rows starting at stored row 0.
        start = static_cast<std::int64_t>(height) - static_cast<std::int64_t>(band + 1) * n;
        if (start < 0) {
            rows += start;
            start = 0;
        }
    }
    if (rows <= 0)
        return false;
    // The seek is relative because the loaders have already consumed the header and palette.
    if (std::fseek(file, static_cast<long>(start * static_cast<std::int64_t>(row)), SEEK_CUR) != 0)
        return false;
    if (topDown) {
        const std::size_t got = std::fread(data, 1, static_cast<std::size_t>(rows * static_cast<std::int64_t>(row)), file);
        *size = static_cast<unsigned int>(got);
        return got == static_cast<std::size_t>(rows) * row;
    }
    std::uint64_t total = 0;
    for (std::int64_t i = 0; i < rows; ++i) {
        // The first stored row of a bottom-up band is its lowest, so it goes into the last slot
        // and the buffer fills backwards.
        unsigned char* target = data + static_cast<std::size_t>(rows - 1 - i) * row;
        const std::size_t got = std::fread(target, 1, static_cast<std::size_t>(row), file);
        total += got;
        if (got != row) {
            *size = static_cast<unsigned int>(total);
            return false;
        }
    }
    *size = static_cast<unsigned int>(total);
    return true;
}

// Fills header before checking it, so a false return can leave file values in it. The palette is
// written only for 8-bit images and may be null. On success data holds rows with their padding,
// and Width_S32 is adjusted to match.
bool LoadBmpFile(const char* path, WYXBITMAPINFOHEADER* header, WYXPALETTEENTRY* palette, unsigned char* data,
                 unsigned int band, unsigned int* size)
{
    File file(path);
    if (file.f == nullptr || header == nullptr)
        return false;
    unsigned char fileHeader[14];
    unsigned char info[40];
    // 0x4D42 is the signature "BM" read as a little-endian number.
    if (std::fread(fileHeader, 1, sizeof(fileHeader), file.f) != sizeof(fileHeader) || Le16(fileHeader) != 0x4D42 ||
        std::fread(info, 1, sizeof(info), file.f) != sizeof(info))
        return false;
    header->Size_U32 = Le32(info);
    header->Width_S32 = static_cast<std::int32_t>(Le32(info + 4));
    header->Height_S32 = static_cast<std::int32_t>(Le32(info + 8));
    header->Planes_U16 = Le16(info + 12);
    header->BitCount_U16 = Le16(info + 14);
    header->Compression_U32 = Le32(info + 16);
    header->SizeImage_U32 = Le32(info + 20);
    header->XPelsPerMeter_S32 = static_cast<std::int32_t>(Le32(info + 24));
    header->YPelsPerMeter_S32 = static_cast<std::int32_t>(Le32(info + 28));
    header->ClrUsed_U32 = Le32(info + 32);
    header->ClrImportant_U32 = Le32(info + 36);
    // Only the 40-byte info header with uncompressed data is accepted, because the code below
    // relies on the colour table or the pixels coming next.
    if (header->Size_U32 != 40 || header->Compression_U32 != 0 || header->Planes_U16 != 1 || header->Width_S32 <= 0)
        return false;
    if (header->BitCount_U16 < 8 || header->BitCount_U16 % 8 != 0 || header->BitCount_U16 > 32)
        return false;
    if (header->BitCount_U16 == 8) {
        // A colour count of zero stands for the full table of an 8-bit image.
        if (header->ClrUsed_U32 == 0)
            header->ClrUsed_U32 = 256;
        // The caller's palette holds 256 entries; a larger table is refused.
        if (header->ClrUsed_U32 > WYX_PALETTE_MAX_ENTRY)
            return false;
        for (unsigned int i = 0; i < header->ClrUsed_U32; ++i) {
            unsigned char entry[4];
            // The entry is read even when palette is null, since the stream has to move past the
            // table to reach the pixels.
            if (std::fread(entry, 1, 4, file.f) != 4)
                return false;
            // The file stores blue, green, red and a reserved byte; alpha is set to opaque.
            if (palette != nullptr)
                palette[i] = WYXPALETTEENTRY{entry[2], entry[1], entry[0], 255};
        }
    }
    const unsigned int bytes = header->BitCount_U16 / 8u;
    // BMP rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes and are
    // stored as 16.
    const std::uint64_t stride = (static_cast<std::uint64_t>(header->Width_S32) * bytes + 3) / 4 * 4;
    if (stride > 0x7FFFFFFFu)
        return false;
    // The reported width covers the padding that stays in data: 5 pixels at 8 bits have a stride
    // of 8, so the width becomes 8.
    header->Width_S32 = static_cast<std::int32_t>(stride / bytes);
    const bool topDown = header->Height_S32 < 0;
    // A negative height marks a top-down file. Negating in 64 bits keeps the smallest 32-bit value
    // from overflowing, and the range check then refuses it.
    const std::int64_t height = topDown ? -static_cast<std::int64_t>(header->Height_S32) : header->Height_S32;
    if (height <= 0 || height > 0x7FFFFFFF)
        return false;
    // The stride is passed as a width of one-byte pixels because a padded row need not be a whole
    // number of pixels.
    return ReadGraphicFile(file.f, band, topDown, 1, data, static_cast<unsigned int>(stride),
                           static_cast<unsigned int>(height), size);
}

// Same contract for size and data as LoadBmpFile, but the rows carry no padding and the header
// keeps the width from the file. When the file has no colour map, palette is left as it was.
bool LoadTgaFile(const char* path, TGAHEADER* header, WYXPALETTEENTRY* palette, unsigned char* data,
                 unsigned int band, unsigned int* size)
{
    File file(path);
    if (file.f == nullptr || header == nullptr)
        return false;
    unsigned char raw[18];
    if (std::fread(raw, 1, sizeof(raw), file.f) != sizeof(raw))
        return false;
    header->IdLength_U8 = raw[0];
    header->ColorMapType_U8 = raw[1];
    header->ImageType_U8 = raw[2];
    header->ColorMapFirst_U16 = Le16(raw + 3);
    header->ColorMapLength_U16 = Le16(raw + 5);
    header->ColorMapEntrySize_U8 = raw[7];
    header->XOrigin_U16 = Le16(raw + 8);
    header->YOrigin_U16 = Le16(raw + 10);
    header->Width_U16 = Le16(raw + 12);
    header->Height_U16 = Le16(raw + 14);
    header->PixelDepth_U8 = raw[16];
    header->ImageDescriptor_U8 = raw[17];
    // The optional image identifier sits between the header and the colour map and is skipped.
    if (header->ColorMapType_U8 > 8 || std::fseek(file.f, header->IdLength_U8, SEEK_CUR) != 0)
        return false;
    if (header->ColorMapType_U8 != 0) {
        const unsigned int entry = header->ColorMapEntrySize_U8 / 8u;
        // With a palette, the map must have 3 or 4 bytes per entry and fit the caller's table.
        // Without one it is only stepped over, so those limits do not apply.
        if (palette != nullptr) {
            if (header->ColorMapLength_U16 == 0 || (entry != 3 && entry != 4) ||
                header->ColorMapLength_U16 > WYX_PALETTE_MAX_ENTRY)
                return false;
            for (unsigned int i = 0; i < header->ColorMapLength_U16; ++i) {
                unsigned char e[4] = {0, 0, 0, 255};
                if (std::fread(e, 1, entry, file.f) != entry)
                    return false;
                // Entries are stored blue first; three-byte entries have no alpha and become
                // opaque.
                palette[i] = WYXPALETTEENTRY{e[2], e[1], e[0], entry == 4 ? e[3] : static_cast<unsigned char>(255)};
            }
        } else if (std::fseek(file.f, static_cast<long>(header->ColorMapLength_U16) * entry, SEEK_CUR) != 0) {
            return false;
        }
    }
    // TGA has no signature at its start, so range checks like these are what turns away other
    // kinds of file. Types above 3 include the run-length encoded ones, which ReadGraphicFile
    // cannot unpack.
    if (header->ImageType_U8 > 3 || header->PixelDepth_U8 < 8 || header->PixelDepth_U8 % 8 != 0)
        return false;
    // Bit 0x20 of the descriptor says that the first stored row is the top one.
    return ReadGraphicFile(file.f, band, (header->ImageDescriptor_U8 & 0x20) != 0,
                           static_cast<unsigned char>(header->PixelDepth_U8 / 8), data, header->Width_U16,
                           header->Height_U16, size);
}

// Reports either format through a BMP style header. For a TGA the header is rebuilt only after the
// load has succeeded, and its height is positive for both row orders.
bool LoadGraphicFile(const char* path, WYXBITMAPINFOHEADER* header, WYXPALETTEENTRY* palette, unsigned char* data,
                     unsigned int band, unsigned int* size)
{
    if (header == nullptr || size == nullptr)
        return false;
    // A failed BMP attempt may already have overwritten *size, so the capacity is kept for the TGA
    // attempt.
    const unsigned int capacity = *size;
    if (LoadBmpFile(path, header, palette, data, band, size))
        return true;
    *size = capacity;
    TGAHEADER tga{};
    if (!LoadTgaFile(path, &tga, palette, data, band, size))
        return false;
    // Clears what the BMP attempt may have parsed into the header from a file that is not a BMP.
    std::memset(header, 0, sizeof(*header));
    header->Size_U32 = 40;
    header->Planes_U16 = 1;
    header->Width_S32 = tga.Width_U16;
    header->Height_S32 = tga.Height_U16;
    header->BitCount_U16 = tga.PixelDepth_U8;
    // Size of the whole picture, not of the band that was read; *size holds the latter.
    header->SizeImage_U32 = static_cast<std::uint32_t>(tga.Width_U16) * tga.Height_U16 * (tga.PixelDepth_U8 / 8u);
    header->ClrUsed_U32 = tga.ColorMapLength_U16;
    return true;
}

// Writes a 32-bit, top-down, uncompressed TGA whose rows are all identical. Returns 0 on success
// and -1 on bad arguments or a failed write.
int GenerateTgaFile(const char* path, unsigned int width, unsigned int height)
{
    // The row pattern needs two closing columns, and width - 2 would wrap for anything narrower.
    // The upper limits come from the 16-bit header fields.
    if (path == nullptr || width < 2 || width > 0xFFFF || height > 0xFFFF)
        return -1;
    unsigned char header[18] = {};
    header[2] = 2;
    PutLe16(header + 12, static_cast<std::uint16_t>(width));
    PutLe16(header + 14, static_cast<std::uint16_t>(height));
    header[16] = 32;
    header[17] = 0x20;
    std::vector<unsigned char> rowBytes(static_cast<std::size_t>(width) * 4);
    for (unsigned int x = 0; x < width; ++x) {
        // With a width of 4, columns 0 and 1 are opaque red, column 2 is red with alpha 0x80 and
        // column 3 is fully clear. The loop below stores the low byte first, giving the blue,
        // green, red, alpha order of TGA.
        const std::uint32_t pixel = x < width - 2 ? 0xFFFF0000u : (x == width - 2 ? 0x80FF0000u : 0u);
        for (int b = 0; b < 4; ++b)
            rowBytes[x * 4 + static_cast<unsigned int>(b)] = static_cast<unsigned char>(pixel >> (8 * b));
    }
    // Written beside the target, flushed and renamed over it once complete.
    QrvPlatform::ReplacedFile::Options options;
    options.mode = 0666; // under the umask
    options.temporarySuffix = ".tmp";
    options.releaseOld = false;
    QrvPlatform::ReplacedFile file(path, options);
    bool ok = file.Write(header, sizeof(header));
    for (unsigned int y = 0; ok && y < height; ++y)
        ok = file.Write(rowBytes.data(), rowBytes.size());
    // Commit runs only after every write has succeeded, so a failed write is never committed.
    return ok && file.Commit() ? 0 : -1;
}

// Thins the image in place by picking pixels at steps of xFactor and yFactor, without averaging.
// The kept pixels are packed from the start of data, and their number is not returned. A 4 by 4
// image with both factors 2 keeps pixels 0, 2, 8 and 10 as the new pixels 0 to 3.
bool DecimateGraphicData(unsigned char bytesPerPixel, unsigned char* data, unsigned int width, unsigned int height,
                         float xFactor, float yFactor)
{
    if (xFactor < 1.0f || yFactor < 1.0f || data == nullptr ||
        (bytesPerPixel != 1 && bytesPerPixel != 2 && bytesPerPixel != 4))
        return false;
    if (xFactor == 1.0f && yFactor == 1.0f)
        return true;
    std::size_t out = 0;
    for (float y = 0.0f; std::lround(y) < static_cast<long>(height); y += yFactor) {
        for (float x = 0.0f; std::lround(x) < static_cast<long>(width); x += xFactor) {
            // The row is rounded down before it is multiplied, so that a fractional y cannot shift
            // the column. The range check below skips an index that rounding has moved outside the
            // image.
            const long index = std::lround(static_cast<float>(width) * std::floor(y) + x);
            if (index < 0 || static_cast<std::uint64_t>(index) >= static_cast<std::uint64_t>(width) * height)
                continue;
            // Source and target can be the same pixel, as for the first one, which memmove permits
            // and memcpy does not.
            std::memmove(data + out * bytesPerPixel, data + static_cast<std::size_t>(index) * bytesPerPixel,
                         bytesPerPixel);
            ++out;
        }
    }
    return true;
}

// Exchanges two pixel values throughout the buffer, which must be contiguous with no padding
// between rows.
bool SwapColorEntries(unsigned char bytesPerPixel, unsigned char* data, unsigned int width, unsigned int height,
                      unsigned int colourA, unsigned int colourB)
{
    if (data == nullptr || (bytesPerPixel != 1 && bytesPerPixel != 2 && bytesPerPixel != 4))
        return false;
    // Four bytes need their own case because shifting a 32-bit value by 32 is undefined. Two bytes
    // give 0xFFFF, and colour bits above the mask are ignored.
    const std::uint32_t mask = bytesPerPixel == 4 ? 0xFFFFFFFFu : ((1u << (8 * bytesPerPixel)) - 1);
    const std::uint32_t a = colourA & mask;
    const std::uint32_t b = colourB & mask;
    if (a == b)
        return true;
    const std::uint64_t count = static_cast<std::uint64_t>(width) * height;
    for (std::uint64_t i = 0; i < count; ++i) {
        unsigned char* p = data + i * bytesPerPixel;
        const std::uint32_t v = ReadPixel(p, bytesPerPixel);
        // Each pixel is read once and tested against both values. Two separate replacement passes
        // would turn everything into one colour.
        if (v == a)
            WritePixel(p, bytesPerPixel, b);
        else if (v == b)
            WritePixel(p, bytesPerPixel, a);
    }
    return true;
}

// Finds the first entry with the same red, green and blue; alpha is not compared. index may be
// null for a plain presence test, and otherwise holds 0xFFFFFFFF after a miss, also when palette
// is null.
bool LookForColor(unsigned int count, const WYXPALETTEENTRY* palette, WYXPALETTEENTRY colour, unsigned int* index)
{
    if (index != nullptr)
        *index = 0xFFFFFFFFu;
    if (palette == nullptr)
        return false;
    for (unsigned int i = 0; i < count; ++i) {
        if (palette[i].Red_U8 == colour.Red_U8 && palette[i].Green_U8 == colour.Green_U8 &&
            palette[i].Blue_U8 == colour.Blue_U8) {
            if (index != nullptr)
                *index = i;
            return true;
        }
    }
    return false;
}

// Looks for three marker pixels: the first in row order, the next below it in the same column,
// then the next to its right on that lower row. On entry Right and Bottom are exclusive limits; on
// success they are the markers' own positions. Markers at (10,5), (10,20) and (30,20) give left
// 10, top 5, right 30, bottom 20. pitch is in bytes.
bool LookForZoneCoordinate(WYXRECT* zone, unsigned int bitsPerPixel, const void* image, unsigned int pitch,
                           unsigned int colour)
{
    // Each pixel is compared in its own width (3 bytes at 24 bits per pixel).
    if (zone == nullptr || image == nullptr || (bitsPerPixel != 24 && bitsPerPixel != 32))
        return false;
    const unsigned int bytes = bitsPerPixel / 8;
    // A 24-bit pixel is read with a zero top byte, so the wanted colour must lose its own or
    // nothing would match.
    const std::uint32_t wanted = bytes == 4 ? colour : (colour & 0xFFFFFFu);
    const auto* base = static_cast<const unsigned char*>(image);
    auto at = [&](std::uint32_t x, std::uint32_t y) {
        return ReadPixel(base + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * bytes, bytes);
    };
    for (std::uint32_t y = zone->Top_U32; y < zone->Bottom_U32; ++y) {
        for (std::uint32_t x = zone->Left_U32; x < zone->Right_U32; ++x) {
            if (at(x, y) != wanted)
                continue;
            // The zone is narrowed as markers are found, so a false return after this point leaves
            // it partly changed.
            zone->Left_U32 = x;
            zone->Top_U32 = y;
            for (std::uint32_t y2 = y + 1; y2 < zone->Bottom_U32; ++y2) {
                if (at(x, y2) != wanted)
                    continue;
                zone->Bottom_U32 = y2;
                for (std::uint32_t x2 = x + 1; x2 < zone->Right_U32; ++x2) {
                    if (at(x2, y2) == wanted) {
                        zone->Right_U32 = x2;
                        return true;
                    }
                }
                return false;
            }
            return false;
        }
    }
    return false;
}

// Paints over the three corner markers with a horizontal neighbour's pixel, taking Right and
// Bottom as the inclusive positions LookForZoneCoordinate leaves. Left + 1 must still lie inside
// the image. Null arguments and depths other than 32 bits return true with nothing changed.
bool EraseZoneBorder(const WYXRECT* zone, unsigned int bitsPerPixel, void* image, unsigned int pitch)
{
    if (zone == nullptr || image == nullptr || bitsPerPixel != 32)
        return true;
    auto* base = static_cast<unsigned char*>(image);
    auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        return base + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * 4;
    };
    std::memcpy(pixel(zone->Left_U32, zone->Top_U32), pixel(zone->Left_U32 + 1, zone->Top_U32), 4);
    std::memcpy(pixel(zone->Left_U32, zone->Bottom_U32), pixel(zone->Left_U32 + 1, zone->Bottom_U32), 4);
    // Column 0 has no left neighbour, and the unsigned subtraction would wrap.
    if (zone->Right_U32 > 0)
        std::memcpy(pixel(zone->Right_U32, zone->Bottom_U32), pixel(zone->Right_U32 - 1, zone->Bottom_U32), 4);
    return true;
}
