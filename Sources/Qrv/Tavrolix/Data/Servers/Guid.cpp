/*
 * Packs a server type and a machine serial into the bytes of a Guid and reads them back, with byte
 * 7 holding the type code.
 */
#include <Qrv/Tavrolix/Data/Servers/Guid.h>

#include "../Bcd.h"
#include "../TypedGuid.h"

#include <cstring>

namespace Qrv::Tavrolix::Data::Servers {

// A serial of 0xFFFFFFFF means none: nothing is written then, not even the type. For a type
// without a code, byte 7 is set to 0 and the serial is left out.
Guid::Guid(Type type, unsigned int serial) noexcept
{
    if (serial == 0xFFFFFFFFu)
        return;
    if (InitializeTypeInArray(type)) {
        bytes[8] = 1;
        Bcd::WriteSerial(bytes, serial);
        // Byte 9 repeats the low byte of the serial, so 258 (0x102) stores 2.
        bytes[9] = static_cast<unsigned char>(serial & 0xFF);
    }
}

bool Guid::InitializeTypeInArray(Type type) noexcept
{
    switch (type) {
    case Type::Type1:
        bytes[7] = 100;
        return true;
    case Type::Type2:
        bytes[7] = 101;
        return true;
    default:
        bytes[7] = 0;
        return false;
    }
}

Guid::Type Guid::ServerType() const noexcept
{
    if (bytes[7] == 100)
        return Type::Type1;
    if (bytes[7] == 101)
        return Type::Type2;
    return Type::None;
}

// Digits of 0 are reported as 0xFFFFFFFF, the same value the constructor takes as no serial.
unsigned int Guid::MachineSerial() const noexcept
{
    const unsigned int serial = Bcd::ReadSerial(bytes);
    return serial == 0 ? 0xFFFFFFFFu : serial;
}

bool operator==(const Guid& a, const Guid& b) noexcept
{
    return TypedGuid::SameBytes(a, b);
}

} // namespace Qrv::Tavrolix::Data::Servers
