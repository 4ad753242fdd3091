/*
 * Caches the IPv4 settings and link state of one named network interface and exchanges them with
 * the network daemon. Addresses are kept as host-order words, and accessors swap bytes on request;
 * 0 stands for unset. ReadFromDaemon gathers every answer first and publishes them just when the
 * read succeeded, while SaveToFile sends either the DHCP choice or the three static values. Each
 * field is its own atomic, so a reader beside an update may see fields from two different reads.
 */
#include "Qrv/Tavrolix/SystemTools/Net/Interface.h"

#include <arpa/inet.h>

#include <atomic>
#include <string>

#include "DaemonAccess.h"

namespace Qrv::Tavrolix::SystemTools::Net {

namespace {

std::uint32_t Order(std::uint32_t word, bool networkOrder) { return networkOrder ? __builtin_bswap32(word) : word; }

// How one address query went.
enum class Read
{
    Value,
    NotSet,
    Failed,
};

// The daemon answers 0 for a value and 1 for not set; every other number counts as a failure.
Read Classify(int result) { return result == 0 ? Read::Value : result == 1 ? Read::NotSet : Read::Failed; }

} // namespace

struct Interface::Impl
{
    // Written by the constructor alone, which is why it is read without a lock.
    std::string name;
    std::atomic<bool> dhcp{false};
    std::atomic<bool> up{false};
    std::atomic<std::uint32_t> address{0};
    std::atomic<std::uint32_t> netmask{0};
    std::atomic<std::uint32_t> gateway{0};
};

Interface::Interface(const char* name) : impl(std::make_unique<Impl>())
{
    impl->name = name != nullptr ? name : "";
}

Interface::~Interface() = default;

const std::string& Interface::GetName() const { return impl->name; }

std::uint32_t Interface::GetIPv4Address(bool networkOrder) const { return Order(impl->address.load(), networkOrder); }
std::uint32_t Interface::GetIPv4Netmask(bool networkOrder) const { return Order(impl->netmask.load(), networkOrder); }
std::uint32_t Interface::GetIPv4Gateway(bool networkOrder) const { return Order(impl->gateway.load(), networkOrder); }

std::uint32_t Interface::GetIPv4BroadcastAddress(bool networkOrder) const
{
    // Both words are fetched in the same byte order; mixing orders would pair the wrong bytes.
    return ComputeBroadcastAddress(GetIPv4Address(networkOrder), GetIPv4Netmask(networkOrder));
}

std::uint32_t Interface::GetIpv4NetworkAddress(bool networkOrder) const
{
    return ComputeNetworkAddress(GetIPv4Address(networkOrder), GetIPv4Netmask(networkOrder));
}

bool Interface::IsDhcp() const { return impl->dhcp.load(); }
bool Interface::IsUp() const { return impl->up.load(); }

bool Interface::SetIPv4Address(std::uint32_t address, bool networkOrder)
{
    impl->address.exchange(Order(address, networkOrder));
    return true;
}

bool Interface::SetIPv4Netmask(std::uint32_t netmask, bool networkOrder)
{
    impl->netmask.exchange(Order(netmask, networkOrder));
    return true;
}

bool Interface::SetIPv4Gateway(std::uint32_t gateway, bool networkOrder)
{
    impl->gateway.exchange(Order(gateway, networkOrder));
    return true;
}

bool Interface::SetDhcp(bool dhcp)
{
    impl->dhcp.exchange(dhcp);
    return true;
}

std::uint32_t Interface::ComputeBroadcastAddress(std::uint32_t address, std::uint32_t netmask)
{
    return address | ~netmask;
}

std::uint32_t Interface::ComputeNetworkAddress(std::uint32_t address, std::uint32_t netmask)
{
    return address & netmask;
}

std::uint32_t Interface::Ipv4StringToU32(const char* text, bool networkOrder)
{
    in_addr parsed{};
    if (text == nullptr || ::inet_pton(AF_INET, text, &parsed) != 1)
        return 0;
    // inet_pton gives network order.
    return networkOrder ? parsed.s_addr : ntohl(parsed.s_addr);
}

std::string Interface::Ipv4U32ToString(std::uint32_t address, bool networkOrder)
{
    in_addr value{};
    value.s_addr = networkOrder ? address : htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &value, text, sizeof text) == nullptr)
        return std::string();
    return text;
}

bool Interface::ReadFromDaemon(const char* tag)
{
    std::string const name = "[Interface::ReadFromDaemon::" + std::string(tag != nullptr ? tag : "") + "]";
    Detail::DaemonLease daemon(name.c_str());
    if (!daemon)
        return false;
    const char* const ifname = impl->name.c_str();
    char buffer[Detail::AnswerLength] = {};
    bool ok = true;

    // Turns one answer into a host-order word. Not set yields 0 quietly, while a failure also
    // yields 0 but marks the whole read as failed.
    auto readAddress = [&](Read read) -> std::uint32_t {
        if (read == Read::Failed)
            ok = false;
        return read == Read::Value ? Ipv4StringToU32(buffer, false) : 0;
    };

    // The buffer is shared by all queries and emptied before each, so no earlier address can be
    // taken for a new one.
    buffer[0] = '\0';
    std::uint32_t const address = readAddress(Classify(daemon->GetIPv4Address(ifname, buffer, sizeof buffer)));
    buffer[0] = '\0';
    std::uint32_t const netmask = readAddress(Classify(daemon->GetIPv4Netmask(ifname, buffer, sizeof buffer)));

    // No live gateway: the configured one; any other failure of the live
    // query leaves the gateway unset without failing the read.
    std::uint32_t gateway = 0;
    buffer[0] = '\0';
    Read const live = Classify(daemon->GetIPV4Gateway(ifname, buffer, sizeof buffer));
    if (live == Read::Value) {
        gateway = Ipv4StringToU32(buffer, false);
    } else if (live == Read::NotSet) {
        buffer[0] = '\0';
        gateway = readAddress(Classify(daemon->Config_GetGateway(ifname, buffer, sizeof buffer)));
    }

    bool const dhcp = daemon->Config_IsDhcp(ifname);
    bool const up = daemon->IsUp(ifname);
    // All or nothing: after a failed address, netmask or configured gateway query the previous
    // values stay, including the DHCP and link flags.
    if (ok) {
        impl->address.exchange(address);
        impl->netmask.exchange(netmask);
        impl->gateway.exchange(gateway);
        impl->dhcp.exchange(dhcp);
        impl->up.exchange(up);
    }
    return ok;
}

bool Interface::SaveToFile() const
{
    Detail::DaemonLease daemon("[Interface::SaveToFile]");
    if (!daemon)
        return false;
    const char* const ifname = impl->name.c_str();
    // With DHCP on, the static address, netmask and gateway are not sent at all.
    if (impl->dhcp.load())
        return daemon->Config_SetDhcp(ifname) == 0;
    // An unset word is sent as the empty text.
    auto text = [](std::uint32_t word) { return word == 0 ? std::string() : Ipv4U32ToString(word, false); };
    std::string const address = text(impl->address.load());
    std::string const netmask = text(impl->netmask.load());
    std::string const gateway = text(impl->gateway.load());
    // Each value is sent even if an earlier one was refused; the results are combined afterwards.
    int const a = daemon->Config_SetAddress(ifname, address.c_str());
    int const n = daemon->Config_SetNetmask(ifname, netmask.c_str());
    int const g = daemon->Config_SetGateway(ifname, gateway.c_str());
    return a == 0 && n == 0 && g == 0;
}

} // namespace Qrv::Tavrolix::SystemTools::Net
