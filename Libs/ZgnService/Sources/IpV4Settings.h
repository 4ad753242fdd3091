#pragma once
// One IPv4 interface setting of the gigabit co-processor: address, netmask
// and gateway. Each is a 32-bit word whose least significant byte is the
// first number of the dotted form (the address as it lies in memory in
// network order). Image: the three words, 12 bytes, in the stream order.
#include <Serializer.h>

#include <cstdint>

#pragma pack(push, 1)
struct IPV4_SETTINGS
{
    std::uint32_t address;
    std::uint32_t netmask;
    std::uint32_t gateway;
};
#pragma pack(pop)
static_assert(sizeof(IPV4_SETTINGS) == 12);

class CIpV4Settings : public ICSerializable
{
public:
    enum : unsigned
    {
        IMAGE_SIZE = 12
    };

    CIpV4Settings() noexcept = default;
    CIpV4Settings(const CIpV4Settings& other) noexcept;
    // Copies the three words; the stream order stays.
    CIpV4Settings& operator=(const CIpV4Settings& other) noexcept;

    unsigned GetAddress() const noexcept { return m_Address; }
    unsigned GetNetmask() const noexcept { return m_Netmask; }
    unsigned GetGateway() const noexcept { return m_Gateway; }
    unsigned SetAddress(unsigned address) noexcept;
    unsigned SetNetmask(unsigned netmask) noexcept;
    unsigned SetGateway(unsigned gateway) noexcept;

    // Copy the three words; 1, or 0 for a null pointer.
    unsigned GetStruct(IPV4_SETTINGS* out) const noexcept;
    unsigned SetStruct(const IPV4_SETTINGS* in) noexcept;

    // A write is all or nothing (12 or 0); a read returns the bytes of the
    // words that fit.
    unsigned FromByte(const unsigned char* buffer, unsigned size) override;
    unsigned FromByte(unsigned offset, const unsigned char* buffer, unsigned size) override;
    unsigned ToByte(unsigned char* buffer, unsigned size) const override;
    unsigned ToByte(unsigned offset, unsigned char* buffer, unsigned size) const override;
    void Clear() override;

    // "a.b.c.d", least significant byte first, into at most `size` bytes;
    // returns what snprintf returns.
    static int IpToString(char* text, int size, unsigned address) noexcept;

private:
    unsigned m_Address = 0;
    unsigned m_Netmask = 0;
    unsigned m_Gateway = 0;
};
