/*
 * Two separate configurations that start out with working defaults instead of zeros and are
 * carried by paired serialize and deserialize calls. The LLDP part treats its defaults as the
 * empty state, for clearing and for testing. The Yond part maps four VLANs onto two links, so link
 * names are shared between VLANs while each VLAN has an id field of its own.
 */
#pragma once
// LLDP settings of the multiviewer's network ports and how it reaches the IP
// aggregation switch Yond.
#include <cstdint>
#include <iosfwd>
#include <string>

namespace ZuqUtils {
class CSerializer;
}

namespace Vp4z {

class CLLDPConfig {
public:
    struct Port {
        std::int32_t number1 = 300;
        std::int32_t number2 = 121;
        std::string text[6];
        bool operator==(const Port& other) const;
    };

    void Clear() { *this = CLLDPConfig(); }
    // Empty means equal to the defaults, not zero: a port with number1 set to 0 instead of 300
    // makes this false.
    bool IsEmpty() const { return *this == CLLDPConfig(); }

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    bool operator==(const CLLDPConfig& other) const { return port[0] == other.port[0] && port[1] == other.port[1]; }
    bool operator!=(const CLLDPConfig& other) const { return !(*this == other); }

    Port port[2];
};

class CYondConfig {
public:
    enum Vlan : std::uint32_t { Vlan0 = 0, Vlan1 = 1, Vlan2 = 2, Vlan3 = 3 };

    virtual ~CYondConfig() = default;

    // VLANs 0 and 2 go through link 0, VLANs 1 and 3 through link 1.
    std::string OutLink(Vlan vlan) const;
    std::string WzLink(Vlan vlan) const;
    // Renaming the link of Vlan0 also renames it for Vlan2, since both share one entry of outLink;
    // Vlan1 and Vlan3 share the other.
    void OutLink(Vlan vlan, const std::string& name);
    void WzLink(Vlan vlan, const std::string& name);
    std::uint16_t VlanId(Vlan vlan) const;
    void VlanId(Vlan vlan, std::uint16_t id);

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    // The switch's address and port are not compared.
    bool operator==(const CYondConfig& other) const;
    // As the negation of ==, this also misses a change of address or port; compare those two
    // fields directly when they matter.
    bool operator!=(const CYondConfig& other) const { return !(*this == other); }

    std::uint32_t enabled = 0;
    std::string address = "169.254.0.5";
    std::uint16_t port = 9090;
    std::string outLink[2] = {"eth29/1", "eth30/1"};
    std::string wzLink[2] = {"eth8/1", "eth16/1"};
    std::uint16_t vlanId0 = 10;
    std::uint16_t vlanId1 = 20;
    std::uint32_t auxValue = 30;
    std::uint16_t vlanId2 = 100;
    std::uint16_t vlanId3 = 200;
};

std::ostream& operator<<(std::ostream& out, const CLLDPConfig& value);
std::istream& operator>>(std::istream& in, CLLDPConfig& value);
std::ostream& operator<<(std::ostream& out, const CYondConfig& value);
std::istream& operator>>(std::istream& in, CYondConfig& value);

} // namespace Vp4z
