// Unpacking of any microcode API record from any image: the first byte picks
// the record, the next four give the offset and the buffer size, the rest is
// the buffer. Nothing is read outside the buffer, nothing past the values read
// is changed, and a complete read packs back to the same bytes.
#include <MMapRecordIndex.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    const auto index = MMapRecordIndex();
    const MMapRecordInfo& info = index[data[0] % index.size()];
    const std::uint16_t offsetIn = static_cast<std::uint16_t>(data[1] | data[2] << 8);
    const std::uint16_t sizeIn = static_cast<std::uint16_t>(data[3] | data[4] << 8);
    // The buffer is exactly as long as the size handed over, and never null
    // (a null buffer is the size query).
    const std::size_t rest = size - 5;
    const unsigned bufferSize = static_cast<unsigned>(sizeIn % (rest + 1));
    const unsigned offset = static_cast<unsigned>(offsetIn % (bufferSize + 2));
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[bufferSize]);
    std::memcpy(buffer.get(), data + 5, bufferSize);

    std::vector<unsigned char> record(info.size, 0xA5);
    const int read = info.fromByte(record.data(), offset, buffer.get(), bufferSize);
    if (read < 0 || static_cast<std::uint32_t>(read) > info.size || (read > 0 && static_cast<std::uint64_t>(offset) + read > bufferSize))
        std::abort();
    for (std::size_t i = static_cast<std::size_t>(read); i < record.size(); ++i)
        if (record[i] != 0xA5)
            std::abort();
    if (static_cast<std::uint32_t>(read) == info.size) {
        std::vector<unsigned char> packed(info.size);
        if (info.toByte(record.data(), 0, packed.data(), info.size) != read)
            std::abort();
        if (std::memcmp(packed.data(), buffer.get() + offset, info.size) != 0)
            std::abort();
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Records across the index, each packed whole from a patterned record:
    // the index byte, offset 0 and the record's size (16 bits each), then
    // the bytes.
    const auto index = MMapRecordIndex();
    const std::size_t reachable = index.size() < 256 ? index.size() : 256;
    for (std::size_t pick = 0; pick < reachable; pick += reachable / 12 + 1) {
        const MMapRecordInfo& info = index[pick];
        std::vector<unsigned char> record(info.size);
        for (std::size_t i = 0; i < record.size(); ++i)
            record[i] = static_cast<unsigned char>(i * 7 + 1);
        std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(pick)};
        QrvFuzz::PutLe(bytes, 0, 2);
        QrvFuzz::PutLe(bytes, info.size, 2);
        std::vector<unsigned char> packed(info.size);
        const int n = info.toByte(record.data(), 0, packed.data(), info.size);
        bytes.insert(bytes.end(), packed.begin(), packed.begin() + (n > 0 ? n : 0));
        seeds.Add(std::string("record-") + info.name, bytes);
    }
}
