// Random text as a hardware description document, then its edition: the
// reader must never throw and always yield a complete description.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Dependencies/SystemHardware.h"

using namespace Qrv::Tavrolix::Hardware;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string const text(reinterpret_cast<const char*>(data), size);
    ServerHardwareSerializer const serializer;
    ServerHardware const hardware = serializer.Deserialize(text);
    std::string const edition = Edition(hardware).ToString();
    if (edition.empty() || hardware.Revision().empty())
        __builtin_trap();
    // Once written and read, a description writes and reads back unchanged.
    std::string const once = serializer.Serialize(serializer.Deserialize(serializer.Serialize(hardware, false)), false);
    ServerHardware const again = serializer.Deserialize(once);
    if (serializer.Serialize(again, false) != once || again.Revision() != Edition(again).ToString())
        __builtin_trap();
    return 0;
}
