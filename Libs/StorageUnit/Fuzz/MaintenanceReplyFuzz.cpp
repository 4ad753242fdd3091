// Maintenance replies of the embedded boards from random bytes: status, text,
// archive port and global information are read without a socket, and what they
// give stays inside the reply.
#include <ZUQ/UdpClient.h>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > ZUQ::ReplyBufferSize)
        return 0; // longer datagrams never reach the readers
    bool keep = false;
    std::vector<std::uint8_t> part;
    const int status = ZUQ::Reply::Status(data, size, &part, keep);
    if (status < -1 || status > 255 || (status == 0 && part.size() + 1 != size))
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
    return 0;
}
