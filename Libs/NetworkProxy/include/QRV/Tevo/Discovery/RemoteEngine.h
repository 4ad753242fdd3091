#pragma once
// The discovery client: keeps this server's node table in step with the
// network proxy. Commands go out through an asynchronous sender to the proxy's
// discovery service; node notifications come in on a command server of our
// own and are acknowledged with (sequence, accepted). No thread of its own:
// the owner polls Process, and the waiting commands poll while they wait.
#include <QRV/SockApi/Cmd.h>
#include <QRV/Tevo/Clock.h>
#include <QRV/Tevo/Discovery/Engine.h>
#include <QRV/Tevo/Messaging/AsyncSender.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

namespace QRV::Tevo::Discovery {

class RemoteEngineImpl : public IEngineImpl {
public:
    using Ticket = Messaging::Ticket;
    static constexpr std::chrono::nanoseconds TicketWait{29999999999};

    RemoteEngineImpl();
    ~RemoteEngineImpl() override;

    // The bound port or a negative value; the own endpoint follows from it.
    int Bind(const QRV::SockApi::Endpoint& endpoint);
    int GetPort() const;
    // "proto://address:port" from the protocol and address of `endpoint`; empty
    // for a text without ':' or a negative port.
    static QRV::SockApi::Endpoint GetEndpoint(const QRV::SockApi::Endpoint& endpoint, int port);
    QRV::SockApi::Endpoint GetOwnEndpoint() const;

    bool Connect(const QRV::SockApi::Endpoint& endpoint);
    bool ConnectClient(const QRV::SockApi::Endpoint& endpoint);
    bool Disconnect();
    bool DisconnectClient(const QRV::SockApi::Endpoint& endpoint);
    bool PublishService(const Service& service);
    bool StartStopDiscovery(bool start);
    bool StartDiscovery() override;
    bool StopDiscovery() override;
    bool IsDiscoveryActive() override;
    bool GetListOfNodes();
    bool SendKeepAlive();
    void Process() override;
    void SetLogger(std::shared_ptr<QRV::SockApi::ILogger> logger) override;

    void SetKeepAliveFrequency(std::chrono::nanoseconds period) { m_keepAlivePeriod = period.count(); }
    std::chrono::nanoseconds GetKeepAliveFrequency() const { return std::chrono::nanoseconds(m_keepAlivePeriod.load()); }
    // Time-outs, keep-alives and the ticket wait read this clock; also given to the sender.
    void SetClock(NowFunction now);

    // The notification server's handler and the sender's response callback,
    // public so that they can be driven without sockets.
    bool OnRequestReceived(int command, const unsigned char* data, unsigned length,
                           QRV::Generic::Memory::IWritable& reply);
    void OnResponseReceived(bool ok, Ticket ticket, Messaging::CmdId command,
                            const QRV::Generic::Memory::Descriptor& payload);

    std::uint8_t GetExpectedSequence() const { return m_expectedSequence.load(); }
    Ticket GetLastAnsweredTicket() const { return Ticket(m_lastTicket.load()); }
    bool GetLastAnswerStatus() const { return m_lastStatus.load(); }

protected:
    bool WaitForTicket(Ticket ticket);
    bool RetrieveNotif(int kind, const unsigned char* data, unsigned length);
    bool OnNodeEvent(const unsigned char* data, unsigned length, eNotifEvent event);
    bool OnListOfNodeReceived(const QRV::Generic::Memory::Descriptor& payload);
    bool OnRegisterClientReceived(const QRV::Generic::Memory::Descriptor& payload);
    bool OnPublishServiceReceived(const QRV::Generic::Memory::Descriptor& payload);
    bool OnStartStopDiscoveryReceived(const QRV::Generic::Memory::Descriptor& payload);

private:
    template <typename... A>
    void LogError(const char* format, A... args);
    bool SendCommand(std::uint32_t command, const QRV::Generic::Serialization::IKLVSerializable* payload,
                     std::chrono::nanoseconds timeout, Ticket& ticket);
    bool SendAndWait(std::uint32_t command, const QRV::Generic::Serialization::IKLVSerializable* payload,
                     std::chrono::nanoseconds timeout);

    QRV::SockApi::CmdServer m_server;
    Messaging::AsyncSender m_sender;
    QRV::SockApi::Endpoint m_ownEndpoint;
    std::atomic<std::uint32_t> m_lastTicket{255};
    std::atomic<bool> m_lastStatus{false};
    std::atomic<bool> m_discoveryActive{false};
    std::atomic<std::int64_t> m_lastKeepAlive{0};
    std::atomic<std::int64_t> m_keepAlivePeriod{1000000000};
    std::atomic<std::uint8_t> m_expectedSequence{0};
    NowFunction m_now = SteadyNow;

    // Only one thread at a time drives the sender and the notification server:
    // Process, and each waiting command for its whole exchange.
    QRV::Generic::RecursiveMutex m_driveLock;
    // Outcomes of the tickets being waited for, apart from the last-answer slot.
    std::mutex m_awaitedLock;
    std::map<Ticket, int> m_awaited; // -1 pending, 0 failed, 1 succeeded
};

// Facade over the client: every operation of IEngine forwards to it, except
// RegisterMyNode, which does nothing here.
class RemoteEngine : public IEngine {
public:
    class Impl;

    RemoteEngine();
    ~RemoteEngine() override;
    RemoteEngine(const RemoteEngine&) = delete;
    RemoteEngine& operator=(const RemoteEngine&) = delete;

    std::vector<Node> GetNodes() override;
    std::vector<NodeId> GetNodeIds() override;
    std::vector<NodeId> GetOthersNodeIds() override;
    bool IsNodePresent(const NodeId& id) override;
    bool HasNodeChanged(const Node& node) override;
    Node GetNode(const NodeId& id) override;
    Node GetNodeAt(std::uint32_t index) override;
    Node GetMyNode() override;
    NodeId GetMyNodeId() override;
    NodeId GetHighestNodeId() override;
    NodeId GetLowestNodeId() override;
    std::uint32_t GetNbNodes() override;
    bool IsMaster() override;
    bool IsSlave() override;
    NodeId GetMasterId() override;
    bool SetMasterId(const NodeId& id) override;
    bool SetMyNodeId(const NodeId& id) override;
    bool RegisterMyNode(Node node) override;
    bool StartDiscovery() override;
    bool StopDiscovery() override;
    bool IsDiscoveryActive() override;
    CallbackId RegisterOnNodeAdded(NodeCallback callback) override;
    CallbackId RegisterOnNodeRemoved(NodeCallback callback) override;
    CallbackId RegisterOnNodeUpdated(NodeCallback callback) override;
    CallbackId RegisterOnMasterChanged(NodeCallback callback) override;
    CallbackId RegisterOnDiscoveryEvent(DiscoveryCallback callback) override;
    bool UnsubscribeCallback(CallbackId id) override;
    void Process() override;
    void SetLogger(std::shared_ptr<QRV::SockApi::ILogger> logger) override;
    bool RemoveNode(const NodeId& id) override;
    bool AddNode(Node node) override;
    void UpdateNodes(const std::vector<Node>& nodes) override;

    bool Bind(const QRV::SockApi::Endpoint& endpoint);
    std::uint16_t GetPort() const;
    bool Connect(const QRV::SockApi::Endpoint& endpoint);
    bool Disconnect();
    bool RefreshNodes();
    bool PublishService(Service service);
    void SetKeepAliveFrequency(std::chrono::nanoseconds period);
    std::chrono::nanoseconds GetKeepAliveFrequency() const;
    void SetClock(NowFunction now);

    RemoteEngineImpl& GetImpl();

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace QRV::Tevo::Discovery
