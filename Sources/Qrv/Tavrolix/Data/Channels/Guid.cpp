/*
 * Packs a channel's type, index and machine serial into a 16-byte identifier and reads them back.
 * Byte 7 holds the type, bytes 8-9 the index and bytes 10-15 the serial, both as decimal digits.
 */
#include <Qrv/Tavrolix/Data/Channels/Guid.h>
#include <Qrv/Tavrolix/Data/Guid.h>

#include "../Bcd.h"
#include "../TypedGuid.h"

#include <cstring>

namespace Qrv::Tavrolix::Data::Channels {

Guid::Guid(Type type, int index, unsigned int machineSerial) noexcept
{
    // Returns before any field is written, so no partly filled identifier arises.
    if (type == Type::None || index < 0)
        return;
    bytes[7] = type == Type::Player ? 1 : 2;
    // Four digits fit: index 12345 is stored as 2345.
    Bcd::WriteIndex(bytes, static_cast<unsigned int>(index));
    Bcd::WriteSerial(bytes, machineSerial);
}

Guid::Type Guid::ChannelType() const
{
    char text[Data::Guid::TextLength + 1];
    Data::Guid(bytes, sizeof bytes).ToString(text, sizeof text);
    // Character 17 shows the 1 or 2 stored in byte 7; anything else gives None.
    switch (text[17]) {
    case '1':
        return Type::Player;
    case '2':
        return Type::Recorder;
    default:
        return Type::None;
    }
}

int Guid::ChannelIndex() const noexcept
{
    return Bcd::ReadIndex(bytes);
}

unsigned int Guid::MachineSerial() const noexcept
{
    return Bcd::ReadSerial(bytes);
}

Guid Guid::FromString(const char* text, unsigned int length)
{
    return TypedGuid::FromString<Guid>(text, length);
}

Guid Guid::FromString(const std::string& text)
{
    return TypedGuid::FromString<Guid>(text);
}

bool operator==(const Guid& a, const Guid& b) noexcept
{
    return TypedGuid::SameBytes(a, b);
}

} // namespace Qrv::Tavrolix::Data::Channels
