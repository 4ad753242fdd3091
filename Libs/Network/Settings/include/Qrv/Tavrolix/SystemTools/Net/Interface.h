#pragma once
// IPv4 settings of one PC LAN interface: a snapshot read from the
// network-configuration daemon and written back to it.
//
// Addresses are kept in host byte order (the first number of the dotted form
// in the most significant byte); 0 means not set. Every accessor's `bool`
// asks for network byte order instead.

#include <cstdint>
#include <memory>
#include <string>

namespace Qrv::Tavrolix::SystemTools::Net {

class Interface
{
public:
    // The system's interface name, e.g. "pc_lan_1"; all values 0, flags false.
    explicit Interface(const char* name);
    ~Interface();
    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;

    const std::string& GetName() const;

    std::uint32_t GetIPv4Address(bool networkOrder) const;
    std::uint32_t GetIPv4Netmask(bool networkOrder) const;
    std::uint32_t GetIPv4Gateway(bool networkOrder) const;
    std::uint32_t GetIPv4BroadcastAddress(bool networkOrder) const;
    std::uint32_t GetIpv4NetworkAddress(bool networkOrder) const;
    bool IsDhcp() const;
    bool IsUp() const;

    bool SetIPv4Address(std::uint32_t address, bool networkOrder);
    bool SetIPv4Netmask(std::uint32_t netmask, bool networkOrder);
    bool SetIPv4Gateway(std::uint32_t gateway, bool networkOrder);
    bool SetDhcp(bool dhcp);

    static std::uint32_t ComputeBroadcastAddress(std::uint32_t address, std::uint32_t netmask);
    static std::uint32_t ComputeNetworkAddress(std::uint32_t address, std::uint32_t netmask);
    // Only a valid dotted quad converts; anything else (null included) is 0.
    static std::uint32_t Ipv4StringToU32(const char* text, bool networkOrder);
    // `networkOrder`: the word is already in network byte order.
    static std::string Ipv4U32ToString(std::uint32_t address, bool networkOrder);

    // Reads address, netmask, gateway, DHCP and up flags from the daemon; the
    // tag names the caller in the request. A failed read keeps all five.
    bool ReadFromDaemon(const char* tag);
    // Writes DHCP, or address, netmask and gateway, to the daemon.
    bool SaveToFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Qrv::Tavrolix::SystemTools::Net
