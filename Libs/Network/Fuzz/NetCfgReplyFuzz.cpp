// Reply bytes into the daemon client's reply handling.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "NetCfg/NetCfgApi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    char buffer[32];
    std::memset(buffer, 0x5A, sizeof buffer);
    int const code = NetCfg::HandleReply(data, size, buffer, sizeof buffer);
    if (code != 0 && code != 1 && code != 3 && code != 4 && code != 6)
        __builtin_trap();
    if (code == 0 && std::memchr(buffer, '\0', sizeof buffer) == nullptr)
        __builtin_trap();
    return 0;
}
