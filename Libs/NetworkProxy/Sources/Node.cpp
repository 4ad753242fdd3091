/*
 * Keeps a network node with its named services, and converts IPv4 addresses and masks between text
 * and numbers. A node packs three facts into one 32-bit weight: the server flag in the top bit,
 * the role class in bits 16 to 23, and the complement of the net number in the low 16 bits. The
 * setters each rebuild the whole weight from the parts they keep and the part they change, and the
 * getters unpack it. Services are held in a list searched by name, and the add and update methods
 * rely on that name being unique.
 */
#include <QRV/SockApi/NativeSocket.h>
#include <QRV/Tevo/Node.h>

#include <arpa/inet.h>

#include <cstdio>
#include <tuple>

namespace QRV::Tevo {

using QRV::Generic::Serialization::KLVReader;
using QRV::Generic::Serialization::KLVWriter;
using QRV::Generic::Serialization::NumericKey;

namespace {
constexpr std::uint32_t ServerBit = 0x80000000u;
// Selects the low half of the weight and, used with XOR, also complements a net number within 16
// bits. Net number 10 is stored as 0x000A ^ 0xFFFF = 0xFFF5, and the same XOR brings back 10.
constexpr std::uint32_t NetMask = 0x0000FFFFu;

// Any role other than Preferred and Allowed falls to class 0. GetRole does the reverse mapping, so
// both have to change together.
std::uint32_t ClassOf(Node::Role role) noexcept
{
    return role == Node::Preferred ? 2u : (role == Node::Allowed ? 1u : 0u);
}

// The role class kept by the setters: 1 or 2 as found, otherwise 0.
std::uint32_t KeptClass(std::uint32_t weight) noexcept
{
    // Takes the eight bits above the net number. A weight read from KLV can hold any class there;
    // the setters turn an unknown one such as 7 into 0, which GetRole reports as Forbidden.
    const std::uint32_t c = (weight >> 16) & 0xFFu;
    return (c == 1u || c == 2u) ? c : 0u;
}
} // namespace

// ------------------------------------------------------------------ Service

Service::~Service() = default;

QRV::Generic::stack_string<32> Service::GetEndpoint() const
{
    return QRV::SockApi::make_endpoint(m_protocol.data(), m_protocol.size(), m_address.data(), m_address.size(),
                                       m_port.Get());
}

// Same protocol and port as GetEndpoint, but with the one-character wildcard "*" in place of the
// address.
QRV::Generic::stack_string<32> Service::GetListenEndpoint() const
{
    return QRV::SockApi::make_endpoint(m_protocol.data(), m_protocol.size(), "*", 1, m_port.Get());
}

// True means that at least one item was accepted, not all of them. The |= operator does not
// short-circuit, so all five are attempted even after a success.
bool Service::WriteKLV(KLVWriter& writer) const
{
    bool any = false;
    any |= writer.AddItem(NumericKey(Keys::Name), m_name);
    any |= writer.AddItem(NumericKey(Keys::Description), m_description);
    any |= writer.AddItem(NumericKey(Keys::Address), m_address);
    any |= writer.AddItem(NumericKey(Keys::Port), m_port);
    any |= writer.AddItem(NumericKey(Keys::Protocol), m_protocol);
    return any;
}

// A partial record counts as read: one item found is enough for true, and false means that none
// was read.
bool Service::ReadKLV(const KLVReader& reader)
{
    bool any = false;
    any |= reader.ReadItem(NumericKey(Keys::Name), m_name);
    any |= reader.ReadItem(NumericKey(Keys::Description), m_description);
    any |= reader.ReadItem(NumericKey(Keys::Address), m_address);
    any |= reader.ReadItem(NumericKey(Keys::Port), m_port);
    any |= reader.ReadItem(NumericKey(Keys::Protocol), m_protocol);
    return any;
}

bool operator==(const Service& a, const Service& b) noexcept
{
    return a.GetName() == b.GetName() && a.GetDescription() == b.GetDescription() &&
           a.GetAddress() == b.GetAddress() && a.GetPort() == b.GetPort() && a.GetProtocol() == b.GetProtocol();
}

bool operator<(const Service& a, const Service& b) noexcept
{
    // std::tie compares through references without copying, which relies on these getters
    // returning references and not temporaries. The name decides first, the protocol last.
    return std::tie(a.GetName(), a.GetDescription(), a.GetAddress(), a.GetPort(), a.GetProtocol()) <
           std::tie(b.GetName(), b.GetDescription(), b.GetAddress(), b.GetPort(), b.GetProtocol());
}

// ------------------------------------------------------------------ Node

Node::Node(const NodeId& id, NetNumber netNumber, Role role)
    : m_id(id), m_weight((ClassOf(role) << 16) | (std::uint32_t(netNumber.Get()) ^ NetMask))
{
}

Node::~Node() = default;

// Returns a copy of the first match, or a default-constructed Service if the name is unknown;
// changing the result does not change the node.
Service Node::GetService(const QRV::Generic::stack_string<16>& name) const
{
    for (const Service& s : m_services)
        if (s.GetName() == name)
            return s;
    return Service();
}

// Refuses a name already present and leaves the stored service as it was; UpdateService is the
// call that replaces.
bool Node::AddService(const Service& service)
{
    for (const Service& s : m_services)
        if (s.GetName() == service.GetName())
            return false;
    m_services.push_back(service);
    return true;
}

bool Node::RemoveService(const QRV::Generic::stack_string<16>& name)
{
    for (auto it = m_services.begin(); it != m_services.end(); ++it) {
        if (it->GetName() == name) {
            m_services.erase(it);
            // Returns right after the erase, because erase invalidates the iterator that the loop
            // would go on using.
            return true;
        }
    }
    return false;
}

// Also adds a service whose name was not there before, so the result of the removal is ignored. A
// replaced service moves to the end of the list.
bool Node::UpdateService(const Service& service)
{
    RemoveService(service.GetName());
    return AddService(service);
}

// Changes every service that uses the old address and returns true even if none did.
bool Node::UpdateIpAddress(const IpText& oldAddress, const IpText& newAddress)
{
    for (Service& s : m_services)
        if (s.GetAddress() == oldAddress)
            s.SetAddress(newAddress);
    return true;
}

NetNumber Node::GetNetNumber() const noexcept
{
    return NetNumber(static_cast<std::uint16_t>((m_weight.Get() & NetMask) ^ NetMask));
}

// Rebuilds the weight with the server bit and role class kept. Weight 0x8002FFF5 with net number 5
// becomes 0x8002FFFA. Bits 24 to 30 come out as zero.
bool Node::SetNetNumber(NetNumber netNumber) noexcept
{
    const std::uint32_t w = m_weight.Get();
    m_weight = Weight((w & ServerBit) | (KeptClass(w) << 16) | (std::uint32_t(netNumber.Get()) ^ NetMask));
    return true;
}

Node::Role Node::GetRole() const noexcept
{
    const std::uint32_t c = (m_weight.Get() >> 16) & 0xFFu;
    return c == 1u ? Allowed : (c == 2u ? Preferred : Forbidden);
}

bool Node::SetRole(Role role) noexcept
{
    // Refuses a value cast from outside the role range before the weight is touched.
    if (static_cast<std::uint32_t>(role) > 2u)
        return false;
    const std::uint32_t w = m_weight.Get();
    m_weight = Weight((w & ServerBit) | (ClassOf(role) << 16) | (w & NetMask));
    return true;
}

bool Node::SetAsServer(bool server) noexcept
{
    const std::uint32_t w = m_weight.Get();
    const std::uint32_t c = KeptClass(w);
    // A node of class 0 cannot become a server, so a role has to be set first; clearing the flag
    // works for any class.
    if (server && c == 0u)
        return false;
    m_weight = Weight((server ? ServerBit : 0u) | (c << 16) | (w & NetMask));
    return true;
}

QRV::Generic::stack_string<15> Node::RoleToStr(Role role)
{
    switch (role) {
    case Preferred: return "Preferred";
    case Allowed: return "Allowed";
    default: return "Forbidden";
    }
}

bool Node::WriteKLV(KLVWriter& writer) const
{
    bool any = false;
    any |= writer.AddItem(NumericKey(Keys::Id), m_id);
    any |= writer.AddItemSpecialized(NumericKey(Keys::Services), m_services);
    any |= writer.AddItem(NumericKey(Keys::Weight), m_weight);
    return any;
}

bool Node::ReadKLV(const KLVReader& reader)
{
    bool any = false;
    any |= reader.ReadItem(NumericKey(Keys::Id), m_id);
    any |= reader.ReadItemSpecialized(NumericKey(Keys::Services), m_services);
    any |= reader.ReadItem(NumericKey(Keys::Weight), m_weight);
    return any;
}

bool operator==(const Node& a, const Node& b) noexcept
{
    return a.GetId() == b.GetId() && a.GetWeight() == b.GetWeight() && a.GetServices() == b.GetServices();
}

bool operator<(const Node& a, const Node& b) noexcept
{
    // A larger net number is a smaller node: its complement, the low 16 bits, is smaller.
    const std::uint32_t na = a.GetWeight().Get() & NetMask;
    const std::uint32_t nb = b.GetWeight().Get() & NetMask;
    if (na != nb)
        return na < nb;
    // With equal net numbers the id decides, then the services. The whole weight comes last, so
    // nodes that differ just in role or server flag still get an order, in keeping with
    // operator==.
    if (a.GetId() != b.GetId())
        return a.GetId() < b.GetId();
    if (a.GetServices() != b.GetServices())
        return Detail::ListLess(a.GetServices(), b.GetServices());
    return a.GetWeight().Get() < b.GetWeight().Get();
}

// ------------------------------------------------------------------ addresses

bool IpV4ToU32(const IpText& text, std::uint32_t& value)
{
    in_addr address{};
    if (::inet_pton(AF_INET, text.c_str(), &address) != 1) {
        value = 0;
        return false;
    }
    value = ntohl(address.s_addr);
    return true;
}

IpText U32toIpV4(std::uint32_t value)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{};
    address.s_addr = htonl(value);
    if (::inet_ntop(AF_INET, &address, text, sizeof text) == nullptr)
        return IpText("0.0.0.0");
    return IpText(text);
}

int MaskToCidr(const IpText& mask)
{
    std::uint32_t value = 0;
    if (!IpV4ToU32(mask, value))
        return 0;
    int bits = 0;
    for (std::uint32_t bit = 0x80000000u; bit != 0 && (value & bit) != 0; bit >>= 1)
        ++bits;
    return bits;
}

} // namespace QRV::Tevo
