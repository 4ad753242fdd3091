#pragma once
// An IPv4 address held as four groups, the most significant first.
#include <cstdint>

namespace Qrv::Tavrolix::Data::Servers {

#pragma pack(push, 1)
class IpAddress {
public:
    IpAddress() noexcept = default;
    // Throws std::invalid_argument when a group exceeds 255.
    IpAddress(std::uint32_t group1, std::uint32_t group2, std::uint32_t group3, std::uint32_t group4);

    std::uint32_t Group(unsigned int index) const noexcept { return index < 4 ? groups[index] : 0; }

    friend bool operator==(const IpAddress& a, const IpAddress& b) noexcept;
    friend bool operator!=(const IpAddress& a, const IpAddress& b) noexcept { return !(a == b); }

    std::uint32_t groups[4] = {};
};
#pragma pack(pop)
static_assert(sizeof(IpAddress) == 16 && alignof(IpAddress) == 1);

} // namespace Qrv::Tavrolix::Data::Servers
