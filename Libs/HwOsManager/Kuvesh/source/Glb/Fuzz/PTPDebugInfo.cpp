// The PTP text over random metadata, random times and
// random buffer sizes: never a byte past the size given, always terminated,
// and the same text as into a large buffer, cut.
#include <GlbScreenHelpers.h>

#include <GV4PTPSynchronizationMetadatas.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "QrvFuzz.h"

namespace {

template <typename T>
T Take(const std::uint8_t*& data, std::size_t& size)
{
    T value{};
    const std::size_t n = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using QRV::WZ::Hardware::GV4PTP::SynchronizationMetadatas;
    SynchronizationMetadatas m;
    m.setDefaultSystemFrameRate({Take<std::int32_t>(data, size), Take<std::int32_t>(data, size)});
    m.setMasterLockingStatus(static_cast<SynchronizationMetadatas::masterLockingStatus>(Take<std::uint32_t>(data, size)));
    m.setTimeAddressFlags(Take<std::uint8_t>(data, size));
    m.setCurrentLocalOffset(Take<std::int32_t>(data, size));
    m.setJumpSeconds(Take<std::int32_t>(data, size));
    m.setTimeOfNextJump(Take<std::uint64_t>(data, size));
    m.setTimeOfNextJam(Take<std::uint64_t>(data, size));
    m.setTimeOfPreviousJam(Take<std::uint64_t>(data, size));
    m.setPreviousJamLocalOffset(Take<std::int32_t>(data, size));
    m.setDaylightSaving(Take<std::uint8_t>(data, size));
    m.setLeapSecondJump(Take<std::uint8_t>(data, size));
    const std::uint8_t flags = Take<std::uint8_t>(data, size);
    const unsigned bufferSize = Take<std::uint16_t>(data, size) % 4096u;
    const std::uint64_t time = Take<std::uint64_t>(data, size);

    // The formatter alone: always the same 30 characters.
    char stamp[64];
    GlbScreens::FormatPtpTime(time, stamp, sizeof stamp);
    if (std::strlen(stamp) != 30)
        std::abort();

    const bool valid = (flags & 1) != 0;
    const bool pcie = (flags & 2) != 0;
    std::vector<char> full(8192);
    GlbScreens::PtpText(nullptr, nullptr, m, valid, pcie, full.data(), static_cast<unsigned>(full.size()));
    const std::size_t fullLength = std::strlen(full.data());
    if (fullLength >= full.size() - 1)
        std::abort(); // the whole text fits a large buffer

    std::vector<char> buffer(bufferSize + 32, '\x5A');
    GlbScreens::PtpText(nullptr, nullptr, m, valid, pcie, buffer.data(), bufferSize);
    for (std::size_t k = bufferSize; k < buffer.size(); ++k)
        if (buffer[k] != '\x5A')
            std::abort(); // written past the size given
    if (bufferSize > 0) {
        const std::size_t length = std::strlen(buffer.data());
        const std::size_t expected = fullLength < bufferSize - 1 ? fullLength : bufferSize - 1;
        if (length != expected || std::memcmp(buffer.data(), full.data(), length) != 0)
            std::abort();
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The metadata fields in order (frame rate, locking status, flags,
    // offsets, jump and jam times, daylight saving, leap second), then the
    // flags, the buffer size and a time.
    const auto make = [](std::uint32_t status, std::uint16_t bufferSize, std::uint64_t time, std::uint8_t flags) {
        std::vector<std::uint8_t> bytes;
        QrvFuzz::PutLe(bytes, 50, 4);
        QrvFuzz::PutLe(bytes, 1, 4);
        QrvFuzz::PutLe(bytes, status, 4);
        bytes.push_back(0x07);
        QrvFuzz::PutLe(bytes, static_cast<std::uint32_t>(-3600), 4);
        QrvFuzz::PutLe(bytes, 1, 4);
        QrvFuzz::PutLe(bytes, 1719792000ull << 32, 8);
        QrvFuzz::PutLe(bytes, 1719795600ull << 32, 8);
        QrvFuzz::PutLe(bytes, 1719788400ull << 32, 8);
        QrvFuzz::PutLe(bytes, 7200, 4);
        bytes.push_back(1);
        bytes.push_back(1);
        bytes.push_back(flags);
        QrvFuzz::PutLe(bytes, bufferSize, 2);
        QrvFuzz::PutLe(bytes, time, 8);
        return bytes;
    };
    seeds.Add("locked", make(2, 4000, 1719792000123456789ull, 3));
    seeds.Add("short-buffer", make(1, 40, 0, 1));
    seeds.Add("odd-status", make(0xFFFFFFFFu, 1, 0xFFFFFFFFFFFFFFFFull, 0));
}
