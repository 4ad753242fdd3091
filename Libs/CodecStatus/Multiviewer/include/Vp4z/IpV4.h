/*
 * Keeps each interface's settings in two shapes: plain structs with a fixed memory layout, and
 * classes with defaults, comparison and serialization. The value() overloads convert between them,
 * the one with an argument loading the class and the one without producing the struct. A
 * configuration groups two Hps and two Sfp interfaces under one flag and one natting switch, and
 * its indexed accessors tolerate a bad index. The options of the IP outputs stand apart from
 * these.
 */
#pragma once
// IPv4 settings of the multiviewer's interfaces and options of its IP outputs.
// An address is a u32 with the first dotted-decimal number in bits 24 to 31.
#include <cstdint>
#include <iosfwd>
#include <string>

namespace ZuqUtils {
class CSerializer;
}

namespace Vp4z {

// Has no default values: a local variable declared without {} holds indeterminate numbers until
// each field is set.
struct _STRUCT_IPV4_PARAMS {
    std::uint32_t dhcp;
    std::uint32_t address;
    std::uint32_t netmask;
    std::uint32_t gateway;
};
static_assert(sizeof(_STRUCT_IPV4_PARAMS) == 16);

// Here sfp comes before hps, while CIpV4Config declares hps first, so copy by name and never as
// one block. With the usual 4-byte alignment two padding bytes follow natting, which makes 68
// bytes.
struct _STRUCT_IP_GLOBAL_PARAMS {
    std::uint8_t flag;
    std::uint8_t natting;
    _STRUCT_IPV4_PARAMS sfp[2];
    _STRUCT_IPV4_PARAMS hps[2];
};

class CIpV4Param {
public:
    CIpV4Param() = default;
    CIpV4Param(std::uint32_t address_, std::uint32_t netmask_, std::uint32_t gateway_)
        : address(address_), netmask(netmask_), gateway(gateway_) {}
    virtual ~CIpV4Param() = default;

    static std::uint32_t makeU32(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
    {
        return std::uint32_t(a) << 24 | std::uint32_t(b) << 16 | std::uint32_t(c) << 8 | d;
    }
    static std::string makeStr(std::uint32_t address);
    // Lenient: each dot-separated number is cut to 8 bits, a missing one is 0.
    static std::uint32_t makeUint32(const std::string& text);

    void DHCP(bool on) { dhcp = on; }
    void IpAddr(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) { address = makeU32(a, b, c, d); }
    void NetMask(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) { netmask = makeU32(a, b, c, d); }
    void Gateway(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) { gateway = makeU32(a, b, c, d); }
    void Reset(bool dhcp_);

    void value(const _STRUCT_IPV4_PARAMS& plain);
    // The plain dhcp is a 32-bit word but the class keeps a bool, so a round trip can preserve
    // just on or off.
    _STRUCT_IPV4_PARAMS value() const;

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    bool operator==(const CIpV4Param& other) const;
    bool operator!=(const CIpV4Param& other) const { return !(*this == other); }

    bool dhcp = false;
    std::uint32_t address = 0;
    std::uint32_t netmask = 0;
    std::uint32_t gateway = 0;
};

class CIpV4Config {
public:
    static constexpr unsigned WireSize = 61;

    // Returns a copy: to change an interface, edit the copy and pass it back to the two-argument
    // overload. A bad index yields a default parameter set with DHCP off and zero addresses, not
    // an error.
    CIpV4Param Hps(unsigned i) const { return i < 2 ? hps[i] : CIpV4Param(); }
    CIpV4Param Sfp(unsigned i) const { return i < 2 ? sfp[i] : CIpV4Param(); }
    void Hps(const CIpV4Param& param, unsigned i)
    {
        if (i < 2)
            hps[i] = param;
    }
    void Sfp(const CIpV4Param& param, unsigned i)
    {
        if (i < 2)
            sfp[i] = param;
    }
    void Natting(bool on) { natting = on; }
    bool Natting() const { return natting; }
    void Reset(bool dhcp);
    bool SingleIp(unsigned i) const;

    void value(const _STRUCT_IP_GLOBAL_PARAMS& plain);
    _STRUCT_IP_GLOBAL_PARAMS value() const;

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    bool operator==(const CIpV4Config& other) const;
    bool operator!=(const CIpV4Config& other) const { return !(*this == other); }

    // Wider than the 8-bit flag of the plain struct, which cannot hold a value above 255.
    std::uint32_t flag = 0;
    bool natting = false;
    CIpV4Param hps[2];
    CIpV4Param sfp[2];
};

class CIpOptions {
public:
    enum IpOutRef : std::uint8_t { FreeRun = 0, Ptp = 1 };

    static std::string to_string(IpOutRef reference);

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    bool operator==(const CIpOptions& other) const { return ipOutRef == other.ipOutRef && option2 == other.option2; }
    bool operator!=(const CIpOptions& other) const { return !(*this == other); }

    // The default is Ptp, whose value is 1, so a default object differs from one filled with
    // zeros.
    IpOutRef ipOutRef = Ptp;
    std::uint8_t option2 = 96;
};

std::ostream& operator<<(std::ostream& out, const CIpV4Param& value);
std::istream& operator>>(std::istream& in, CIpV4Param& value);
std::ostream& operator<<(std::ostream& out, const CIpV4Config& value);
std::istream& operator>>(std::istream& in, CIpV4Config& value);
std::ostream& operator<<(std::ostream& out, const CIpOptions& value);
std::istream& operator>>(std::istream& in, CIpOptions& value);

} // namespace Vp4z
