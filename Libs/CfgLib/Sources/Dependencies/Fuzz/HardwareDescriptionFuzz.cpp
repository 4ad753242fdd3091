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
    // What is read must write and read back to the same edition.
    ServerHardware const again = serializer.Deserialize(serializer.Serialize(hardware, false));
    if (again.Revision() != hardware.Revision())
        __builtin_trap();
    return 0;
}
