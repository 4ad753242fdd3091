// Firmware image files are outside input: the optional "QRV TAG " header is
// skipped on arbitrary files, and the payload size it gives must fit the file.
#include <HwOsBase/BrzToolBox.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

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
