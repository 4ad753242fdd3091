#pragma once
// The number that identifies a server: -1 (no server) or a positive multiple of 10.
#include <cstdint>
#include <string>

namespace Qrv::Tavrolix::Data::Servers {

class ServerId {
public:
    // Throws std::invalid_argument "invalid ServerId" for any other value.
    explicit ServerId(int value);

    static const ServerId& None();

    int Value() const noexcept { return value; }
    int CompareTo(const ServerId& other) const noexcept;
    bool Equals(const ServerId& other) const noexcept { return value == other.value; }
    // Right-aligned in at least 5 characters, blank-filled.
    std::string ToString() const;

    friend bool operator==(const ServerId& a, const ServerId& b) noexcept { return a.value == b.value; }
    friend bool operator!=(const ServerId& a, const ServerId& b) noexcept { return a.value != b.value; }

    std::int32_t value;
};
static_assert(sizeof(ServerId) == 4);

} // namespace Qrv::Tavrolix::Data::Servers
