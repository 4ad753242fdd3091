/*
 * Carries the arguments and results of the discovery commands as small records that are built once
 * and then only read. The sending side fills a record through its constructor and calls WriteKLV;
 * the receiving side starts from a default one and calls ReadKLV. Apart from assignment there is
 * no other way to change a record, as none has setters. In the engine, RemoteEngineImpl has one
 * handler each for the register, publish, start/stop and node list replies. The first four eNotif
 * values equal those of the engine's eNotifEvent, so keep the two enums in step; Heartbeat, 4, has
 * no counterpart there.
 */
#pragma once
// Payloads of the commands exchanged with the proxy's discovery service and of
// their replies. Every record reads true only when all of its items were read.
#include <QRV/Tevo/Node.h>

#include <cstdint>
#include <string>
#include <vector>

namespace QRV::Tevo::Discovery::Internal::Protocol {

namespace Keys {
inline constexpr std::uint32_t Endpoint = 0x3D346D2D;
// Shares its name with the Service type used by PublishServiceCmd. Keep it qualified as
// Keys::Service: a using-directive for Keys would make the plain name find this constant instead
// of the type.
inline constexpr std::uint32_t Service = 0x2E20A34E;
// The only status key here, although both PublishResponse and StartStopDiscoveryResponse carry a
// status.
inline constexpr std::uint32_t Status = 0x7CAC602A;
inline constexpr std::uint32_t MyNode = 0xF2CFA2C8;
inline constexpr std::uint32_t Start = 0x5EB87A8B;
inline constexpr std::uint32_t Active = 0x4CB2F934;
inline constexpr std::uint32_t Nodes = 0xDCFC2AF8;
inline constexpr std::uint32_t MyId = 0x787E5D2E;
inline constexpr std::uint32_t MasterId = 0x4B769C66;
} // namespace Keys

// Kinds of node notification sent by the proxy.
enum eNotif : std::int32_t { NodeAdded = 0, NodeRemoved = 1, NodeUpdated = 2, NewMaster = 3, Heartbeat = 4 };

// "added", "removed", "updated", "is the new master", "heartbeat", else "Unknown (<value>)".
std::string EventNotifToStr(const eNotif& event);

class RegisterEngineCmd : public QRV::Generic::Serialization::IKLVSerializable {
public:
    RegisterEngineCmd() = default;
    // Explicit, so that an endpoint string is not silently turned into a command where one is
    // expected.
    explicit RegisterEngineCmd(const QRV::Generic::stack_string<32>& endpoint) : m_endpoint(endpoint) {}
    RegisterEngineCmd(const RegisterEngineCmd&) = default;
    RegisterEngineCmd& operator=(const RegisterEngineCmd&) = default;
    ~RegisterEngineCmd() override;

    const QRV::Generic::stack_string<32>& GetEndpoint() const noexcept { return m_endpoint; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    QRV::Generic::stack_string<32> m_endpoint;
};

class PublishServiceCmd : public QRV::Generic::Serialization::IKLVSerializable {
public:
    PublishServiceCmd() = default;
    // Taken by value and moved, so a caller that passes a temporary avoids an extra copy when
    // Service can be moved.
    explicit PublishServiceCmd(Service service) : m_service(std::move(service)) {}
    PublishServiceCmd(const PublishServiceCmd&) = default;
    PublishServiceCmd& operator=(const PublishServiceCmd&) = default;
    ~PublishServiceCmd() override;

    const Service& GetService() const noexcept { return m_service; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    Service m_service;
};

class PublishResponse : public QRV::Generic::Serialization::IKLVSerializable {
public:
    PublishResponse() = default;
    // The node is moved into place; a caller that still needs its own passes it as an lvalue,
    // which is then copied.
    PublishResponse(bool status, Node node) : m_status(status), m_myNode(std::move(node)) {}
    PublishResponse(const PublishResponse&) = default;
    PublishResponse& operator=(const PublishResponse&) = default;
    ~PublishResponse() override;

    bool GetStatus() const noexcept { return m_status; }
    const Node& GetMyNode() const noexcept { return m_myNode; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    // Starts as false, so a response that was never filled in reads as a failure and not as a
    // success.
    bool m_status = false;
    Node m_myNode;
};

class StartStopDiscoveryCmd : public QRV::Generic::Serialization::IKLVSerializable {
public:
    StartStopDiscoveryCmd() = default;
    // Explicit matters more than usual for a bool: integers and pointers convert to bool, and
    // could otherwise become a start command by accident.
    explicit StartStopDiscoveryCmd(bool start) : m_start(start) {}
    StartStopDiscoveryCmd(const StartStopDiscoveryCmd&) = default;
    StartStopDiscoveryCmd& operator=(const StartStopDiscoveryCmd&) = default;
    ~StartStopDiscoveryCmd() override;

    bool IsStart() const noexcept { return m_start; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    // A default command therefore means stop. To start discovery, build it with true.
    bool m_start = false;
};

class StartStopDiscoveryResponse : public QRV::Generic::Serialization::IKLVSerializable {
public:
    StartStopDiscoveryResponse() = default;
    // Both arguments are bool, so swapping them compiles. With (true, false), GetStatus gives true
    // and IsActive gives false: the two flags are independent, and an inactive discovery is not by
    // itself a failed command.
    StartStopDiscoveryResponse(bool status, bool active) : m_status(status), m_active(active) {}
    StartStopDiscoveryResponse(const StartStopDiscoveryResponse&) = default;
    StartStopDiscoveryResponse& operator=(const StartStopDiscoveryResponse&) = default;
    ~StartStopDiscoveryResponse() override;

    bool GetStatus() const noexcept { return m_status; }
    bool IsActive() const noexcept { return m_active; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    bool m_status = false;
    bool m_active = false;
};

class GetNodesResponse : public QRV::Generic::Serialization::IKLVSerializable {
public:
    GetNodesResponse() = default;
    // myId and masterId have the same type, so the compiler does not notice if they are exchanged,
    // and the receiver would take the wrong node for the master.
    GetNodesResponse(std::vector<Node> nodes, const NodeId& myId, const NodeId& masterId)
        : m_nodes(std::move(nodes)), m_myId(myId), m_masterId(masterId)
    {
    }
    // With the copies and the destructor declared, no implicit move exists, so std::move on a
    // response still copies the whole node list. Pass it by reference where that matters.
    GetNodesResponse(const GetNodesResponse&) = default;
    GetNodesResponse& operator=(const GetNodesResponse&) = default;
    ~GetNodesResponse() override;

    // Refers into the response, unlike the two ids below, which are returned as copies; copy the
    // list if it must outlive the response.
    const std::vector<Node>& GetNodes() const noexcept { return m_nodes; }
    NodeId GetMyId() const noexcept { return m_myId; }
    NodeId GetMasterId() const noexcept { return m_masterId; }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    std::vector<Node> m_nodes;
    NodeId m_myId;
    NodeId m_masterId;
};

// For each record only equality and less-than are declared. Sorted containers need just the
// latter, and the two must cover the same fields to agree.
bool operator==(const RegisterEngineCmd& a, const RegisterEngineCmd& b) noexcept;
bool operator<(const RegisterEngineCmd& a, const RegisterEngineCmd& b) noexcept;
bool operator==(const PublishServiceCmd& a, const PublishServiceCmd& b) noexcept;
bool operator<(const PublishServiceCmd& a, const PublishServiceCmd& b) noexcept;
bool operator==(const PublishResponse& a, const PublishResponse& b) noexcept;
bool operator<(const PublishResponse& a, const PublishResponse& b) noexcept;
bool operator==(const StartStopDiscoveryCmd& a, const StartStopDiscoveryCmd& b) noexcept;
bool operator<(const StartStopDiscoveryCmd& a, const StartStopDiscoveryCmd& b) noexcept;
bool operator==(const StartStopDiscoveryResponse& a, const StartStopDiscoveryResponse& b) noexcept;
bool operator<(const StartStopDiscoveryResponse& a, const StartStopDiscoveryResponse& b) noexcept;
bool operator==(const GetNodesResponse& a, const GetNodesResponse& b) noexcept;
bool operator<(const GetNodesResponse& a, const GetNodesResponse& b) noexcept;

} // namespace QRV::Tevo::Discovery::Internal::Protocol
