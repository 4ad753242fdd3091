#pragma once
// Members of the server network: a node (id, services, weight packing role,
// net number and server flag) and the services it offers, with their KLV forms,
// and the IPv4 text helpers.
#include <QRV/Generic/StackString.h>
#include <QRV/Generic/StrongType.h>
#include <QRV/Tevo/RecordSupport.h>

#include <cstdint>
#include <vector>

namespace QRV::Tevo {

struct _NetNumber {};
struct _Weigth {};
struct _Port {};

using NetNumber = QRV::Generic::StrongType<std::uint16_t, _NetNumber>;
using Weight = QRV::Generic::StrongType<std::uint32_t, _Weigth>;
using Port = QRV::Generic::StrongType<std::uint16_t, _Port>;

using NodeId = QRV::Generic::stack_string<16>;
using IpText = QRV::Generic::stack_string<15>;

namespace Keys {
inline constexpr std::uint32_t Name = 0xFE11D138;
inline constexpr std::uint32_t Description = 0xEB78CFF1;
inline constexpr std::uint32_t Address = 0xC2F3561D;
inline constexpr std::uint32_t Port = 0xE3A3F2F2;
inline constexpr std::uint32_t Protocol = 0x31B6DE1A;
inline constexpr std::uint32_t Id = 0x2ABD43F2;
inline constexpr std::uint32_t Services = 0x8A44833F;
inline constexpr std::uint32_t Weight = 0x00615077;
} // namespace Keys

class Service : public QRV::Generic::Serialization::IKLVSerializable {
public:
    Service() = default;
    Service(const QRV::Generic::stack_string<16>& name, const QRV::Generic::stack_string<48>& description,
            const IpText& address, Port port, const QRV::Generic::stack_string<4>& protocol)
        : m_name(name), m_description(description), m_address(address), m_port(port), m_protocol(protocol)
    {
    }
    Service(const Service&) = default;
    Service& operator=(const Service&) = default;
    ~Service() override;

    bool IsValid() const noexcept { return !m_name.empty(); }
    const QRV::Generic::stack_string<16>& GetName() const noexcept { return m_name; }
    const QRV::Generic::stack_string<48>& GetDescription() const noexcept { return m_description; }
    const IpText& GetAddress() const noexcept { return m_address; }
    const Port& GetPort() const noexcept { return m_port; }
    const QRV::Generic::stack_string<4>& GetProtocol() const noexcept { return m_protocol; }

    void SetName(const QRV::Generic::stack_string<16>& v) noexcept { m_name = v; }
    void SetDescription(const QRV::Generic::stack_string<48>& v) noexcept { m_description = v; }
    void SetAddress(const IpText& v) noexcept { m_address = v; }
    void SetPort(Port v) noexcept { m_port = v; }
    void SetProtocol(const QRV::Generic::stack_string<4>& v) noexcept { m_protocol = v; }

    // protocol://address:port, a port of 0 written as "*".
    QRV::Generic::stack_string<32> GetEndpoint() const;
    // protocol://*:port
    QRV::Generic::stack_string<32> GetListenEndpoint() const;

    // Items combine with OR: true when at least one item was read or placed.
    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    QRV::Generic::stack_string<16> m_name;
    QRV::Generic::stack_string<48> m_description;
    IpText m_address;
    Port m_port{};
    QRV::Generic::stack_string<4> m_protocol;
};

bool operator==(const Service& a, const Service& b) noexcept;
bool operator<(const Service& a, const Service& b) noexcept;
QRV_TEVO_ORDER_FROM_LESS(Service)

class Node : public QRV::Generic::Serialization::IKLVSerializable {
public:
    enum Role : std::uint32_t { Preferred = 0, Allowed = 1, Forbidden = 2 };

    Node() : Node(NodeId()) {}
    explicit Node(const NodeId& id) : Node(id, NetNumber(0xFFFF), Forbidden) {}
    Node(const NodeId& id, NetNumber netNumber, Role role);
    Node(const Node&) = default;
    Node& operator=(const Node&) = default;
    Node(Node&&) = default;
    Node& operator=(Node&&) = default;
    ~Node() override;

    bool IsValid() const noexcept { return !m_id.empty(); }
    const NodeId& GetId() const noexcept { return m_id; }
    const std::vector<Service>& GetServices() const noexcept { return m_services; }

    Service GetService(const QRV::Generic::stack_string<16>& name) const;
    bool AddService(const Service& service);
    bool RemoveService(const QRV::Generic::stack_string<16>& name);
    // Removes the service of that name (if any), then adds it at the end.
    bool UpdateService(const Service& service);
    bool UpdateIpAddress(const IpText& oldAddress, const IpText& newAddress);

    Weight GetWeight() const noexcept { return m_weight; }
    void SetWeight(Weight weight) noexcept { m_weight = weight; }
    NetNumber GetNetNumber() const noexcept;
    bool SetNetNumber(NetNumber netNumber) noexcept;
    Role GetRole() const noexcept;
    bool SetRole(Role role) noexcept;
    bool IsServer() const noexcept { return (m_weight.Get() & 0x80000000u) != 0; }
    bool SetAsServer(bool server) noexcept;

    static QRV::Generic::stack_string<15> RoleToStr(Role role);

    // Items combine with OR: true when at least one item was read or placed.
    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    NodeId m_id;
    std::vector<Service> m_services;
    Weight m_weight{};
};

bool operator==(const Node& a, const Node& b) noexcept;
bool operator<(const Node& a, const Node& b) noexcept;
QRV_TEVO_ORDER_FROM_LESS(Node)

// Dotted-quad text to a number, first octet most significant; false and 0 on bad text.
bool IpV4ToU32(const IpText& text, std::uint32_t& value);
IpText U32toIpV4(std::uint32_t value);
// Leading one bits of a mask; 0 for a text that is not an address.
int MaskToCidr(const IpText& mask);

} // namespace QRV::Tevo
