#pragma once
// 16-byte channel identifier: channel type in byte 7, the channel index as 4
// BCD digits in bytes 8-9, the machine serial as 12 BCD digits in bytes 10-15.
#include <cstdint>
#include <string>

namespace Qrv::Tavrolix::Data::Channels {

class Guid {
public:
    enum class Type : std::int32_t { Player = 0, Recorder = 1, None = 2 };

    Guid() noexcept = default;
    // Empty for the type None or a negative index; only the index's four low
    // decimal digits are kept.
    Guid(Type type, int index, unsigned int machineSerial) noexcept;

    Type ChannelType() const;
    int ChannelIndex() const noexcept;
    unsigned int MachineSerial() const noexcept;
    static Guid FromString(const char* text, unsigned int length);
    static Guid FromString(const std::string& text);

    friend bool operator==(const Guid& a, const Guid& b) noexcept;
    friend bool operator!=(const Guid& a, const Guid& b) noexcept { return !(a == b); }

    unsigned char bytes[16] = {};
};
static_assert(sizeof(Guid) == 16 && alignof(Guid) == 1);

} // namespace Qrv::Tavrolix::Data::Channels
