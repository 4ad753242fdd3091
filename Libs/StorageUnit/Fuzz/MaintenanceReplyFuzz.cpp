// Maintenance replies of the embedded boards from random bytes: status, text,
// archive port and global information are read without a socket, and what they
// give stays inside the reply.
#include <ZUQ/UdpClient.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > ZUQ::ReplyBufferSize)
        return 0; // longer datagrams never reach the readers
    bool keep = false;
    std::vector<std::uint8_t> part;
    const int status = ZUQ::Reply::Status(data, size, &part, keep);
    // A board error code of 0 also reads as 0, without a data part.
    if (status < -1 || status > 255 || (size > 0 && data[0] == 0 && (status != 0 || part.size() + 1 != size)))
        __builtin_trap();

    const std::string text = ZUQ::Reply::Text(data, size, keep);
    if (keep != (size >= 3 && data[0] == 0) || (keep && text.size() != size - 3) ||
        (!text.empty() && std::memcmp(text.data(), data + 1, text.size()) != 0))
        __builtin_trap();

    const int port = ZUQ::Reply::ArchivePort(data, size);
    if (port < -1 || port > 0xFFFF || (port >= 0 && size < 6))
        __builtin_trap();

    const ZUQ::GlobalInfo info = ZUQ::Reply::Global(data, size, ZUQ::GlobalInfoTag, ZUQ::GlobalInfoMagic);
    if (!info.text.empty() && (info.text.size() != 63 || size < 96 || data[0] != 0))
        __builtin_trap();
    if (info.text.empty() && (info.value1 | info.value2 | info.value3 | info.value4 | info.value5) != 0)
        __builtin_trap();

    // The same bytes made into a matching reply: read exactly when long enough.
    if (size >= 16) {
        std::vector<std::uint8_t> spliced(data, data + size);
        spliced[0] = 0;
        std::memcpy(&spliced[4], ZUQ::GlobalInfoTag, 4);
        for (int i = 0; i < 4; ++i) {
            spliced[8 + i] = static_cast<std::uint8_t>(ZUQ::GlobalInfoMagic >> (24 - 8 * i));
            spliced[12 + i] = static_cast<std::uint8_t>(ZUQ::GlobalInfoSecondMagic >> (24 - 8 * i));
        }
        const ZUQ::GlobalInfo read = ZUQ::Reply::Global(spliced.data(), size, ZUQ::GlobalInfoTag, ZUQ::GlobalInfoMagic);
        if (read.text.empty() != (size < 96) || (size < 100 && read.value4 != 0) || (size < 104 && read.value5 != 0))
            __builtin_trap();
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.Add("status-ok", {0, 1, 2, 3});
    seeds.Add("status-error", {1, 0x2A});
    std::vector<std::uint8_t> text{0};
    QrvFuzz::Put(text, "board firmware 4.2 ready");
    text.insert(text.end(), {0, 0});
    seeds.Add("text", text);
    seeds.Add("archive-port", {0, 0, 0, 0, 0x23, 0x29});
    // A global-information reply: status, tag, both magic words, 63 bytes of
    // text, then the values.
    std::vector<std::uint8_t> global{0, 0, 0, 0};
    QrvFuzz::Put(global, ZUQ::GlobalInfoTag, 4);
    QrvFuzz::PutBe(global, ZUQ::GlobalInfoMagic, 4);
    QrvFuzz::PutBe(global, ZUQ::GlobalInfoSecondMagic, 4);
    std::string name = "storage unit 1";
    name.resize(63, '\0');
    QrvFuzz::Put(global, name);
    while (global.size() < 96)
        global.push_back(0);
    for (std::uint32_t value : {1u, 2u, 3u, 4u, 5u})
        QrvFuzz::PutBe(global, value, 4);
    seeds.Add("global", global);
}
