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
#include <vector>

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
