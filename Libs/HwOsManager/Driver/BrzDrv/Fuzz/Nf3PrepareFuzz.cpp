// Random source files through both audio codec image preparations: a
// prepared image is whole (a multiple of 128 bytes, its count and CRCs
// right), and a source that cannot be prepared leaves no prepared file.
#include <BrzToolBoxRecords.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QrvFuzz.h"
#include "QrvFuzz.h"

namespace {

const std::string& Folder()
{
    return QrvFuzz::Scratch();
}

std::vector<std::uint8_t> Read(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    std::uint8_t chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    return bytes;
}

std::uint32_t Le32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void Check(const std::string& prepared, int result)
{
    const std::vector<std::uint8_t> image = Read(prepared);
    if (result != -1) {
        if (result == 1 && !image.empty())
            std::abort();
        return;
    }
    if (image.size() < 32 || image.size() % 128 != 0)
        std::abort();
    const std::uint32_t count = Le32(image.data() + 12);
    if (32u + count > image.size())
        std::abort();
    if (CBrzToolBox::CalculateCrc32Inverted(image.data() + 32, count, 0xFFFFFFFFu) != Le32(image.data() + 16))
        std::abort();
    if (CBrzToolBox::CalculateCrc32Inverted(image.data(), 28, 0xFFFFFFFFu) != Le32(image.data() + 28))
        std::abort();
    std::remove(prepared.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Large enough inputs are stretched so the 1024-byte blocks matter.
    std::vector<std::uint8_t> source(data, data + size);
    if (size > 0 && data[0] & 1)
        while (source.size() < 4096)
            source.insert(source.end(), data, data + size);
    const std::string path = Folder() + "/source.binX";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(source.data(), 1, source.size(), file);
    std::fclose(file);
    const std::string prepared = Folder() + "/source.bin";
    Check(prepared, CBrzToolBox::PrepareNF3Code(path.c_str(), prepared.c_str()));
    Check(prepared, CBrzToolBox::PrepareNF3Fpga(path.c_str(), prepared.c_str()));
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Sources with and without the tag header (its version and date bytes),
    // and FPGA sources with the sync pair and the closing block of 0xFF.
    std::vector<std::uint8_t> tagged(128, 0);
    std::memcpy(tagged.data(), "QRV TAG ", 8);
    tagged[9] = 1;
    tagged[10] = 2;
    tagged[11] = 3;
    tagged[12] = 29;
    tagged[13] = 2;
    tagged[14] = 24;
    for (unsigned i = 0; i < 600; ++i)
        tagged.push_back(static_cast<std::uint8_t>(i * 3));
    seeds.Add("code-tagged", tagged);
    std::vector<std::uint8_t> fpga{0}; // bit 0 clear: not stretched
    fpga.resize(1 + 100, 0x11);
    fpga.push_back(0xFF);
    fpga.push_back(0x6A);
    for (unsigned i = 0; i < 2000; ++i)
        fpga.push_back(static_cast<std::uint8_t>(i % 251));
    while (fpga.size() % 1024 != 0)
        fpga.push_back(0xFF);
    fpga.resize(fpga.size() + 1024, 0xFF);
    seeds.Add("fpga", fpga);
    seeds.Add("stretched", {1, 0xFF, 0x6A, 0, 1, 2, 3});
}
