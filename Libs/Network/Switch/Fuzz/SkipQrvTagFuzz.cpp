// Firmware image files are outside input: the optional "QRV TAG " header is
// skipped on arbitrary files, and the payload size it gives must fit the file.
#include <HwOsBase/BrzToolBox.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Half the inputs begin with the header's mark.
    std::vector<std::uint8_t> bytes;
    if (size != 0 && (data[0] & 1) != 0) {
        const char mark[] = "QRV TAG ";
        bytes.assign(mark, mark + 8);
        ++data;
        --size;
    }
    bytes.insert(bytes.end(), data, data + size);
    FILE* file = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb");
    if (file == nullptr)
        return 0;
    std::uint32_t payload = 0;
    CBrzToolBox::SkipQrvTag(file, &payload);
    const long position = std::ftell(file);
    if (payload > bytes.size() || position < 0 || static_cast<std::size_t>(position) + payload != bytes.size())
        std::abort();
    std::fclose(file);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // An odd first byte puts "QRV TAG " in front of the rest; a header is
    // 128 bytes.
    std::vector<std::uint8_t> tagged{1};
    tagged.resize(1 + 120, ' ');
    QrvFuzz::Put(tagged, "firmware payload");
    seeds.Add("tagged", tagged);
    seeds.Add("tagged-short", "\x01" "short header");
    seeds.Add("plain", "\x02" "raw image without a tag");
}
