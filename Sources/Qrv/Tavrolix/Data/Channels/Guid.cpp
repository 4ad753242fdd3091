#include <Qrv/Tavrolix/Data/Channels/Guid.h>
#include <Qrv/Tavrolix/Data/Guid.h>

#include "../Bcd.h"

#include <cstring>

namespace Qrv::Tavrolix::Data::Channels {

Guid::Guid(Type type, int index, unsigned int machineSerial) noexcept
{
    if (type == Type::None || index < 0)
        return;
    bytes[7] = type == Type::Player ? 1 : 2;
    Bcd::WriteIndex(bytes, static_cast<unsigned int>(index));
    Bcd::WriteSerial(bytes, machineSerial);
}

Guid::Type Guid::ChannelType() const
{
    char text[Data::Guid::TextLength + 1];
    Data::Guid(bytes, sizeof bytes).ToString(text, sizeof text);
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
    Guid result;
    std::memcpy(result.bytes, Data::Guid::FromString(text, length).bytes, sizeof result.bytes);
    return result;
}

Guid Guid::FromString(const std::string& text)
{
    Guid result;
    std::memcpy(result.bytes, Data::Guid::FromString(text).bytes, sizeof result.bytes);
    return result;
}

bool operator==(const Guid& a, const Guid& b) noexcept
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

} // namespace Qrv::Tavrolix::Data::Channels
