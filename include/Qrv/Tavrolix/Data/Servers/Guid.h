#pragma once
// 16-byte identifier of a server: type code in byte 7, a built mark in byte 8,
// the serial's low byte in byte 9 and the serial as 12 BCD digits in bytes 10-15.
#include <cstdint>

namespace Qrv::Tavrolix::Data::Servers {

class Guid {
public:
    enum class Type : std::int32_t { None = 0, Type1 = 1, Type2 = 2 };

    Guid() noexcept = default;
    // Stays empty for the serial 0xFFFFFFFF and for a type other than 1 or 2.
    Guid(Type type, unsigned int serial) noexcept;

    // Writes byte 7; true for the types 1 and 2.
    bool InitializeTypeInArray(Type type) noexcept;
    Type ServerType() const noexcept;
    // 0xFFFFFFFF when the BCD digits give 0.
    unsigned int MachineSerial() const noexcept;

    friend bool operator==(const Guid& a, const Guid& b) noexcept;

    unsigned char bytes[16] = {};
};
static_assert(sizeof(Guid) == 16);

} // namespace Qrv::Tavrolix::Data::Servers
