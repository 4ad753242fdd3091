// Every multiviewer value type read from random bytes (binary form, with the
// lengths of its strings) and from random text (text form). Reading may fail
// with an exception or a failed stream; it must never read out of bounds or
// allocate by a length the bytes cannot hold.
#include <Vp4z/Types.h>

#include <ZuqUtils/Serializer.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "QrvFuzz.h"

namespace {

template <typename T>
void Both(const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    bytes.push_back(0); // a non-null buffer even for empty input
    ZuqUtils::CSerializer in(bytes.data(), static_cast<unsigned>(size), 0);
    in.rewind(static_cast<unsigned>(size));
    T value;
    try {
        value.deserialize(in);
        // What was read writes back to at most the bytes it came from.
        unsigned char out[4096];
        ZuqUtils::CSerializer writer(out, sizeof out, 0);
        value.serialize(writer);
        if (writer.count() > size)
            __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    T parsed;
    text >> parsed;
    std::ostringstream shown;
    shown << parsed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t which = data[0];
    ++data;
    --size;
    switch (which % 17) {
    case 0: Both<Vp4z::CPoint>(data, size); break;
    case 1: Both<Vp4z::CSize>(data, size); break;
    case 2: Both<Vp4z::CThumbnail>(data, size); break;
    case 3: Both<Vp4z::CColor>(data, size); break;
    case 4: Both<Vp4z::ColorConversion>(data, size); break;
    case 5: Both<Vp4z::CSeamlessStatus>(data, size); break;
    case 6: Both<Vp4z::CFpgaConfigWords>(data, size); break;
    case 7: Both<Vp4z::CIpInResetTiming>(data, size); break;
    case 8: Both<Vp4z::CIpInStreamParams>(data, size); break;
    case 9: Both<Vp4z::CIpOutStreamParams>(data, size); break;
    case 10: Both<Vp4z::CMacAddrs>(data, size); break;
    case 11: Both<Vp4z::CIpV4Param>(data, size); break;
    case 12: Both<Vp4z::CIpV4Config>(data, size); break;
    case 13: Both<Vp4z::CIpOptions>(data, size); break;
    case 14: Both<Vp4z::CIpStatus>(data, size); break;
    case 15: Both<Vp4z::CLLDPConfig>(data, size); break;
    default: Both<Vp4z::CYondConfig>(data, size); break;
    }
    // A dotted text of any shape.
    Vp4z::CIpV4Param::makeUint32(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Byte 0 picks the type; each type's binary form as it writes itself,
    // and a text form.
    const auto binary = [&seeds](std::uint8_t which, const char* name, const auto& value) {
        unsigned char out[4096];
        ZuqUtils::CSerializer writer(out, sizeof out, 0);
        value.serialize(writer);
        std::vector<std::uint8_t> bytes{which};
        bytes.insert(bytes.end(), out, out + writer.count());
        seeds.Add(name, bytes);
    };
    binary(0, "point", Vp4z::CPoint());
    binary(2, "thumbnail", Vp4z::CThumbnail());
    binary(8, "ip-in-stream", Vp4z::CIpInStreamParams());
    binary(11, "ipv4-param", Vp4z::CIpV4Param());
    binary(12, "ipv4-config", Vp4z::CIpV4Config());
    binary(14, "ip-status", Vp4z::CIpStatus());
    binary(16, "yond-config", Vp4z::CYondConfig());
    seeds.Add("text-address", "\x0B" "192.168.10.21 255.255.255.0");
    seeds.Add("text-point", std::string("\0" "12 34", 6));
}
