#pragma once
// The process-wide engine that joins this server to the server network: the
// discovery client with its node table, the owner of the messaging client and
// of the thread "TevoMessages" that drives it, and the place where node events
// reach the system log (channel 67). The caller calls Start once, Process
// periodically, and may call Stop. Its endpoints are fixed (the board network
// seam moves them for simulation).
#include <QRV/Tevo/DataModel/MessagingStats.h>
#include <QRV/Tevo/DataModel/Monitoring.h>
#include <QRV/Tevo/Discovery/RemoteEngine.h>
#include <QRV/Tevo/Messaging/ProxyClient.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QRV::Tavrolix {

class TevoEngine : public QRV::Tevo::Discovery::RemoteEngine {
public:
    enum NodeEvent : std::int32_t { Added = 0, Removed = 1, Updated = 2, NewMaster = 3 };

    static constexpr const char* NotificationEndpoint = "tcp://169.254.0.1:15000";
    static constexpr const char* DiscoveryEndpoint = "tcp://169.254.0.6:15000";
    static constexpr const char* MessagingListenEndpoint = "tcp://169.254.0.1:15002";
    static constexpr const char* MessagingEndpoint = "tcp://169.254.0.6:15002";
    static constexpr unsigned LogChannel = 67;

    static TevoEngine& GetInstance();
    ~TevoEngine() override;
    TevoEngine(const TevoEngine&) = delete;
    TevoEngine& operator=(const TevoEngine&) = delete;

    // False, changing nothing, once the message thread runs; false when the
    // proxy does not register this server; else whether discovery started.
    bool Start();
    bool Stop();
    void Process() override;

    QRV::Tevo::Messaging::SendStatus Send(const QRV::Tevo::NodeId& id, const QRV::Generic::Memory::ISgList& payload,
                                          std::chrono::nanoseconds timeout);
    QRV::Tevo::Messaging::SendResult Broadcast(const QRV::Generic::Memory::ISgList& payload,
                                               std::chrono::nanoseconds timeout, bool excludeMe);
    bool RegisterOnResponseReceived(QRV::Tevo::Messaging::IServiceProvider::ResponseHandler handler);
    bool RegisterOnRequestReceived(QRV::Tevo::Messaging::IServiceProvider::RequestHandler handler);
    // 0 and zero bandwidth without a messaging client.
    std::uint32_t GetNbInQueue();
    QRV::Tevo::DataModel::Bandwidth GetTxBandwidth();
    QRV::Tevo::DataModel::Bandwidth GetRxBandwidth();
    void ResetMessagingStats();
    QRV::Tevo::DataModel::NetworkMonitoringInfo GetNetworkInfo();
    QRV::Tevo::DataModel::LocalMonitoringInfo GetLocalMonitoringInfo();
    // Bandwidth and queue of the messaging client and the round trips to one
    // peer: the master, or the first other node when this server is the master.
    QRV::Tevo::DataModel::ServiceInfo GetMessagingDebug();

    static std::int32_t ToSerialNumber(const QRV::Tevo::NodeId& id);
    static std::string EventToStr(NodeEvent event);
    // Criticity of a socket-layer log level on channel 67; 0 for none.
    static unsigned char LevelToCriticity(int level);
    // Writes a line to channel 67.
    static void LogLine(unsigned char criticity, const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    TevoEngine();
    void OnNodeEvent(const QRV::Tevo::Node& node, NodeEvent event);
    void MessageThread();
    QRV::Tevo::Messaging::IProxyClient* Client() const { return m_clientView.load(); }

    std::shared_ptr<QRV::SockApi::ILogger> m_logger;
    std::vector<QRV::Tevo::Discovery::CallbackId> m_callbackIds;
    std::unique_ptr<QRV::Tevo::Messaging::IProxyClient> m_client;
    std::atomic<QRV::Tevo::Messaging::IProxyClient*> m_clientView{nullptr};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_startLock; // Start and Stop
};

} // namespace QRV::Tavrolix
