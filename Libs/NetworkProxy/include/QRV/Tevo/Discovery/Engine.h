#pragma once
// The node table: this server's view of the server network. Mutations turn
// into notifications that are queued and delivered to subscribers, outside
// every lock, by the thread that made the change. Readers get copies.
#include <QRV/Generic/StrongType.h>
#include <QRV/Generic/Threading.h>
#include <QRV/SockApi/Logger.h>
#include <QRV/Tevo/Node.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QRV::Tevo::Discovery {

enum eNotifEvent : std::int32_t { NodeAdded = 0, NodeRemoved = 1, NodeUpdated = 2, MasterChanged = 3 };

// "added", "removed", "updated", "is the new master", else "Unknown (<value>)".
std::string EventNotifToStr(eNotifEvent event);

struct _CallbackId {};
using CallbackId = QRV::Generic::StrongType<std::uint32_t, _CallbackId>;
using NodeCallback = std::function<void(const Node&)>;
using DiscoveryCallback = std::function<void(bool)>;

class IDiscoveryService {
public:
    virtual ~IDiscoveryService();
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool IsActive() = 0;
};

class IEngine {
public:
    virtual ~IEngine();

    virtual std::vector<Node> GetNodes() = 0;
    virtual std::vector<NodeId> GetNodeIds() = 0;
    virtual std::vector<NodeId> GetOthersNodeIds() = 0;
    virtual bool IsNodePresent(const NodeId& id) = 0;
    virtual bool HasNodeChanged(const Node& node) = 0;
    virtual Node GetNode(const NodeId& id) = 0;
    virtual Node GetNodeAt(std::uint32_t index) = 0;
    virtual Node GetMyNode() = 0;
    virtual NodeId GetMyNodeId() = 0;
    virtual NodeId GetHighestNodeId() = 0;
    virtual NodeId GetLowestNodeId() = 0;
    virtual std::uint32_t GetNbNodes() = 0;
    virtual bool IsMaster() = 0;
    virtual bool IsSlave() = 0;
    virtual NodeId GetMasterId() = 0;
    virtual bool SetMasterId(const NodeId& id) = 0;
    virtual bool SetMyNodeId(const NodeId& id) = 0;
    virtual bool RegisterMyNode(Node node) = 0;
    virtual bool StartDiscovery() = 0;
    virtual bool StopDiscovery() = 0;
    virtual bool IsDiscoveryActive() = 0;
    virtual CallbackId RegisterOnNodeAdded(NodeCallback callback) = 0;
    virtual CallbackId RegisterOnNodeRemoved(NodeCallback callback) = 0;
    virtual CallbackId RegisterOnNodeUpdated(NodeCallback callback) = 0;
    virtual CallbackId RegisterOnMasterChanged(NodeCallback callback) = 0;
    virtual CallbackId RegisterOnDiscoveryEvent(DiscoveryCallback callback) = 0;
    virtual bool UnsubscribeCallback(CallbackId id) = 0;
    virtual void Process() = 0;
    virtual void SetLogger(std::shared_ptr<QRV::SockApi::ILogger> logger) = 0;
    virtual bool RemoveNode(const NodeId& id) = 0;
    virtual bool AddNode(Node node) = 0;
    virtual void UpdateNodes(const std::vector<Node>& nodes) = 0;
};

// Everything but Process, which the discovery client supplies.
//
// Locks: table, master, callbacks, discovery callbacks, notification queue. The
// only nesting is master, then table, then notification (SetMasterId). The own
// node id is guarded by the master lock; a reader that also needs the table
// copies the id first and then takes the table lock.
class IEngineImpl : public IEngine {
public:
    IEngineImpl();
    IEngineImpl(const IEngineImpl&) = delete;
    IEngineImpl& operator=(const IEngineImpl&) = delete;
    ~IEngineImpl() override;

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
    void SetLogger(std::shared_ptr<QRV::SockApi::ILogger> logger) override;
    bool RemoveNode(const NodeId& id) override;
    bool AddNode(Node node) override;
    void UpdateNodes(const std::vector<Node>& nodes) override;

    void SetDiscoveryService(std::shared_ptr<IDiscoveryService> service);

protected:
    using NodeCallbacks = std::map<CallbackId, NodeCallback>;
    using DiscoveryCallbacks = std::map<CallbackId, DiscoveryCallback>;

    bool GetNotification(Node& node, eNotifEvent& event);
    void Notify(const Node& node, eNotifEvent event);
    void ProcessNotification(const Node& node, eNotifEvent event);
    void ProcessNotifications();
    NodeCallbacks GetNodeEventCallbacks(eNotifEvent event);
    DiscoveryCallbacks GetDiscoveryEventCallbacks();
    void NotifyDiscovery(bool active);
    // Called under the table lock. Returns the event, or -1 when nothing changed.
    int AddNodeToList(const Node& node);
    // Called under the table lock. False when no node has that id.
    bool RemoveNodeFromList(const NodeId& id, Node& removed);
    CallbackId RegisterCallback(NodeCallback callback, eNotifEvent event);
    bool UnsubscribeNodeCallback(CallbackId id);
    bool UnsubscribeDiscoveryCallback(CallbackId id);

    std::shared_ptr<QRV::SockApi::ILogger> m_logger;

private:
    Node GetNodeLocked(const NodeId& id) const;

    NodeId m_myNodeId;   // guarded by m_masterLock
    NodeId m_masterId;   // guarded by m_masterLock
    QRV::Generic::Mutex m_masterLock;
    QRV::Generic::Mutex m_callbacksLock;
    NodeCallbacks m_nodeCallbacks[4];
    QRV::Generic::Mutex m_tableLock;
    std::vector<Node> m_table;
    std::shared_ptr<IDiscoveryService> m_discoveryService;
    QRV::Generic::Mutex m_discoveryCallbacksLock;
    DiscoveryCallbacks m_discoveryCallbacks;
    QRV::Generic::Mutex m_notificationLock;
    std::deque<std::pair<Node, eNotifEvent>> m_notifications; // first in, first out
};

} // namespace QRV::Tevo::Discovery
