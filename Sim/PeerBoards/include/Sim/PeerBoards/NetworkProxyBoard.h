#pragma once
// The network proxy of the board at 169.254.0.6, played on loopback for the
// host's network-proxy client: the discovery service with its notification
// pusher, the messaging service with scripted remote nodes, and the
// monitoring service. Every service runs on a thread of its own; Start binds
// them at their endpoints (the board's by default, moved by QRV_BOARD_NET, or
// ephemeral loopback ports for the clients' own tests).
#include <QRV/SockApi/Cmd.h>
#include <QRV/Tevo/DataModel/MessagingStats.h>
#include <QRV/Tevo/DataModel/Monitoring.h>
#include <QRV/Tevo/Discovery/Protocol.h>
#include <QRV/Tevo/Messaging/Records.h>
#include <QRV/Tevo/Node.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace Sim::PeerBoards {

class NetworkProxyBoard {
public:
    using Bytes = std::vector<std::uint8_t>;
    using NodeId = QRV::Tevo::NodeId;

    struct Endpoints {
        QRV::SockApi::Endpoint discovery = "tcp://169.254.0.6:15000";
        QRV::SockApi::Endpoint monitoring = "tcp://169.254.0.6:15001";
        QRV::SockApi::Endpoint messaging = "tcp://169.254.0.6:15002";
        // Where the host's messaging listener is reached.
        QRV::SockApi::Endpoint hostMessaging = "tcp://169.254.0.1:15002";
    };
    // Ephemeral ports on 127.0.0.1; the host listener is set later (SetHostMessagingEndpoint).
    static Endpoints Loopback();

    // The two-byte acknowledgement of a notification.
    struct Ack {
        bool replied = false;
        std::uint8_t sequence = 0;
        std::uint8_t accepted = 0;
        int attempts = 0;
    };

    // How a scripted remote node answers the requests it is sent.
    enum class Remote { Answer, AnswerLate, NeverAnswer, NotDelivered };
    // How the messaging service answers the commands of the host.
    enum class Acceptance { Accept, Fail, Never };

    // A command 0 or 1 that the host handed to the messaging service.
    struct Handed {
        std::uint32_t command = 0;
        QRV::Tevo::Messaging::RemoteMsg header;
        Bytes payload;
    };

    NetworkProxyBoard();
    ~NetworkProxyBoard();
    NetworkProxyBoard(const NetworkProxyBoard&) = delete;
    NetworkProxyBoard& operator=(const NetworkProxyBoard&) = delete;

    bool Start();
    bool Start(const Endpoints& endpoints);
    void Stop();
    int DiscoveryPort() const;
    int MonitoringPort() const;
    int MessagingPort() const;

    // ---- discovery service (commands 0 register, 1 unregister, 2 list,
    // 3 publish, 4 start/stop, 5 keep-alive)
    void SetNodes(std::vector<QRV::Tevo::Node> nodes);
    std::vector<QRV::Tevo::Node> GetNodes() const;
    void SetHostId(const NodeId& id);
    void SetMasterId(const NodeId& id);
    void SetRefuseDiscovery(bool refuse);
    void SetDiscoveryReplyDelay(std::chrono::milliseconds delay);
    bool IsDiscoveryActive() const;
    bool IsRegistered() const;
    QRV::SockApi::Endpoint RegisteredEndpoint() const;
    int KeepAlives() const;
    std::vector<int> DiscoveryCommands() const;

    // ---- notification pusher (to the endpoint the host registered)
    // Pushes with the next sequence number; a refused notification is sent
    // again, up to `attempts` times in all. The sequence advances when accepted.
    std::future<Ack> Push(QRV::Tevo::Discovery::Internal::Protocol::eNotif kind, const QRV::Tevo::Node& node,
                          int attempts = 3);
    // Sends exactly `data` as the notification of that kind, once; the
    // sequence number is not touched.
    std::future<Ack> PushRaw(int kind, Bytes data);
    static Bytes NotificationData(std::uint8_t sequence, const QRV::Tevo::Node& node);
    void SetNextSequence(std::uint8_t sequence);
    std::uint8_t NextSequence() const;

    // ---- messaging service (commands 0 request, 1 response)
    void SetAcceptance(Acceptance acceptance, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    void SetRemote(const NodeId& id, Remote behaviour, Bytes answer = {},
                   std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    void SetHostMessagingEndpoint(const QRV::SockApi::Endpoint& endpoint);
    std::vector<Handed> Received() const;
    std::size_t ReceivedCount() const;
    // Off: only the count of handed commands is kept (long runs).
    void SetRecording(bool on);
    // Delivers a request of a remote node to the host; returns its remote ticket.
    std::uint32_t SendRequestFrom(const NodeId& source, std::uint32_t protocol, Bytes payload);
    // Delivers a command of any id and bytes to the host's listener; the
    // reply's status, or -1 when none came.
    std::future<int> DeliverRaw(int command, Bytes data);
    // Statuses of the host's replies to the deliveries so far, in order (-1: none).
    std::vector<int> DeliveryStatuses() const;

    // ---- monitoring service (command 0)
    void SetMonitoring(QRV::Tevo::DataModel::NetworkMonitoringInfo info, std::uint8_t resetFlag);
    // Replies with exactly these bytes instead (nullopt: back to the record).
    void SetMonitoringRawReply(std::optional<Bytes> bytes);
    void SetMonitoringSilent(bool silent);
    // Answers with this status and no data (0: answers normally).
    void SetMonitoringStatus(std::uint8_t status);
    // The request is recorded at once; the reply leaves after the delay.
    void SetMonitoringDelay(std::chrono::milliseconds delay);
    std::vector<std::uint32_t> ReceivedKeys() const;
    QRV::Tevo::DataModel::ServiceInfo LastMessagingInfo() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace Sim::PeerBoards
