// Random font files: the load's result code follows the file's size (header
// missing, glyphs short, complete) and nothing is read past the data.
#include <DorvOsdExtended.h>
#include <PortIo.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QrvFuzz.h"

namespace {
alignas(64) volatile std::uint8_t g_Window[0x1000];

struct Fixture {
    Fixture()
    {
        root = QrvFuzz::Scratch();
        setenv("QRV_ROOT", root.c_str(), 1);
        std::filesystem::create_directories(root + "/mnt/APPS/const/codec/video");
        // Port bytes go to a memory block: no port instruction runs.
        GL_pBaseIsaIoAccess_U8 = g_Window;
        osd = std::make_unique<cDorvOsdExtended>(1, 0, 2, 0, 12);
    }
    std::string root;
    std::unique_ptr<cDorvOsdExtended> osd;
};

Fixture& F()
{
    static Fixture* fixture = new Fixture;
    return *fixture;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fixture& f = F();
    // Sizes beyond a whole font add nothing: keep the file near it.
    constexpr std::size_t Whole = cDorvOsdExtended::FontHeaderSize + cDorvOsdExtended::FontGlyphs * OsdBitmapSize;
    const std::string path = f.root + cDorvOsdExtended::FontOther;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    // The first input byte picks a length around the interesting bounds.
    std::size_t length = size;
    if (size > 0) {
        const std::size_t anchors[] = {0, cDorvOsdExtended::FontHeaderSize, Whole - OsdBitmapSize, Whole};
        length = anchors[data[0] % 4] + (size - 1) % 700;
    }
    for (std::size_t i = 0; i < length; ++i)
        std::fputc(size > 0 ? data[i % size] : 0, file);
    std::fclose(file);

    const int result = f.osd->OsdLoadBitmap();
    const int expected = length < cDorvOsdExtended::FontHeaderSize ? 3 : length < Whole ? 2 : 0;
    if (result != expected)
        std::abort();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Byte 0 picks the length around a bound (none, the header, one glyph
    // short, whole); the file repeats the input. A glyph's rows: the border
    // plane's bits, then the body's from bit 36.
    for (std::uint8_t anchor = 0; anchor < 4; ++anchor) {
        std::vector<std::uint8_t> bytes{anchor};
        for (unsigned i = 0; i < OsdBitmapSize; ++i)
            bytes.push_back(static_cast<std::uint8_t>(i % OsdBitmapRowBytes >= 4 && (i / OsdBitmapRowBytes) % 7 < 3 ? 0x3C : 0));
        seeds.Add("font-" + std::to_string(anchor), bytes);
    }
}
