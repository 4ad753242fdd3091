/*
 * Keeps the table of known nodes, the own id and the master id, and tells subscribers about
 * changes. A change is made under its lock, queued with Notify, and delivered by
 * ProcessNotifications once the lock is released. SetMasterId takes m_tableLock and
 * m_notificationLock while it holds m_masterLock, so code holding either of those must not ask for
 * m_masterLock, or two threads could block each other. Starting and stopping discovery is passed
 * on to a separate service object, and its subscribers are called directly, without the queue.
 */
#include <QRV/Generic/Hash.h>
#include <QRV/Tevo/Discovery/Engine.h>
#include <QRV/Tevo/Messaging/MessageBuffer.h>

#include <algorithm>
#include <mutex>

namespace QRV::Tevo::Discovery {

using Lock = std::lock_guard<QRV::Generic::Mutex>;

std::string EventNotifToStr(eNotifEvent event)
{
    switch (event) {
    case NodeAdded: return "added";
    case NodeRemoved: return "removed";
    case NodeUpdated: return "updated";
    case MasterChanged: return "is the new master";
    }
    return "Unknown (" + std::to_string(static_cast<std::int32_t>(event)) + ")";
}

IDiscoveryService::~IDiscoveryService() = default;
IEngine::~IEngine() = default;

IEngineImpl::IEngineImpl()
{
    // Creates the message allocator before any engine exists, so that it
    // outlives every engine at process exit.
    (void)Messaging::GetAllocator().GetMessage(1);
}

IEngineImpl::~IEngineImpl() = default;

// ------------------------------------------------------------------ queries

std::vector<Node> IEngineImpl::GetNodes()
{
    // The caller gets a copy, which stays valid but may be out of date as soon as the lock is
    // released.
    Lock g(m_tableLock);
    return m_table;
}

std::vector<NodeId> IEngineImpl::GetNodeIds()
{
    Lock g(m_tableLock);
    std::vector<NodeId> ids;
    ids.reserve(m_table.size());
    for (const Node& n : m_table)
        ids.push_back(n.GetId());
    return ids;
}

std::vector<NodeId> IEngineImpl::GetOthersNodeIds()
{
    // Read before m_tableLock is taken: GetMyNodeId needs m_masterLock, and taking that inside the
    // table lock would reverse the order used by SetMasterId.
    const NodeId mine = GetMyNodeId();
    Lock g(m_tableLock);
    std::vector<NodeId> ids;
    ids.reserve(m_table.size());
    for (const Node& n : m_table)
        if (!(n.GetId() == mine))
            ids.push_back(n.GetId());
    return ids;
}

bool IEngineImpl::IsNodePresent(const NodeId& id)
{
    Lock g(m_tableLock);
    return std::any_of(m_table.begin(), m_table.end(), [&](const Node& n) { return n.GetId() == id; });
}

bool IEngineImpl::HasNodeChanged(const Node& node)
{
    Lock g(m_tableLock);
    for (const Node& n : m_table)
        if (n.GetId() == node.GetId())
            return n != node;
    // A node that isn't in the table counts as changed.
    return true;
}

// The caller must hold m_tableLock. An unknown id gives a default Node, which UpdateNodes
// recognises through IsValid.
Node IEngineImpl::GetNodeLocked(const NodeId& id) const
{
    for (const Node& n : m_table)
        if (n.GetId() == id)
            return n;
    return Node();
}

Node IEngineImpl::GetNode(const NodeId& id)
{
    Lock g(m_tableLock);
    return GetNodeLocked(id);
}

Node IEngineImpl::GetNodeAt(std::uint32_t index)
{
    Lock g(m_tableLock);
    // An index past the end gives a default Node. Positions shift when nodes are added or removed,
    // so an index taken from an earlier call may now mean another node.
    return index < m_table.size() ? m_table[index] : Node();
}

Node IEngineImpl::GetMyNode()
{
    return GetNode(GetMyNodeId());
}

NodeId IEngineImpl::GetMyNodeId()
{
    Lock g(m_masterLock);
    return m_myNodeId;
}

// The comparison is strict and starts at 0: on equal weights the first node in the table wins, and
// a node of weight 0 is not chosen. With no candidate the result is a default NodeId.
NodeId IEngineImpl::GetHighestNodeId()
{
    Lock g(m_tableLock);
    std::uint32_t best = 0;
    NodeId id;
    for (const Node& n : m_table) {
        if (n.GetWeight().Get() > best) {
            best = n.GetWeight().Get();
            id = n.GetId();
        }
    }
    return id;
}

NodeId IEngineImpl::GetLowestNodeId()
{
    Lock g(m_tableLock);
    // Mirrors GetHighestNodeId: the search starts at the largest 32-bit value, so a node with
    // exactly that weight is not chosen.
    std::uint32_t best = 0xFFFFFFFFu;
    NodeId id;
    for (const Node& n : m_table) {
        if (n.GetWeight().Get() < best) {
            best = n.GetWeight().Get();
            id = n.GetId();
        }
    }
    return id;
}

std::uint32_t IEngineImpl::GetNbNodes()
{
    Lock g(m_tableLock);
    return static_cast<std::uint32_t>(m_table.size());
}

bool IEngineImpl::IsMaster()
{
    Lock g(m_masterLock);
    // Without the check for empty, an engine whose master id and own id are both still unset would
    // take itself for the master.
    return !m_masterId.empty() && m_masterId == m_myNodeId;
}

bool IEngineImpl::IsSlave()
{
    // Also true while no master is known.
    return !IsMaster();
}

NodeId IEngineImpl::GetMasterId()
{
    Lock g(m_masterLock);
    return m_masterId;
}

// ------------------------------------------------------------------ changes

bool IEngineImpl::SetMasterId(const NodeId& id)
{
    {
        Lock g(m_masterLock);
        if (!(id == m_masterId)) {
            m_masterId = id;
            // GetNode takes m_tableLock inside m_masterLock. If the new master isn't in the table,
            // subscribers receive a default Node.
            Notify(GetNode(id), MasterChanged);
        }
    }
    // Stands outside the block so that subscribers can call IsMaster or GetMasterId without
    // meeting a held m_masterLock.
    ProcessNotifications();
    return true;
}

bool IEngineImpl::SetMyNodeId(const NodeId& id)
{
    Lock g(m_masterLock);
    m_myNodeId = id;
    return true;
}

bool IEngineImpl::RegisterMyNode(Node node)
{
    // The id is set first because AddNode already calls subscribers, and they may ask for
    // GetMyNodeId.
    SetMyNodeId(node.GetId());
    return AddNode(std::move(node));
}

// The caller must hold m_tableLock. Returns the event to announce, or -1 if an equal node was
// already stored.
int IEngineImpl::AddNodeToList(const Node& node)
{
    for (Node& n : m_table) {
        if (n.GetId() == node.GetId()) {
            if (n == node)
                return -1;
            n = node; // updated in place, keeps its position
            return NodeUpdated;
        }
    }
    // Descending order: after every node that is not smaller than the new one.
    const auto at = std::upper_bound(m_table.begin(), m_table.end(), node,
                                     [](const Node& value, const Node& element) { return value > element; });
    // With nodes ranking 9, 5, 2 and a new 5, the search stops at 2, the first element the new
    // node exceeds, and the table becomes 9, 5, 5, 2.
    m_table.insert(at, node);
    return NodeAdded;
}

// The caller must hold m_tableLock. The node is moved out before the erase, because RemoveNode
// still needs it for the notification.
bool IEngineImpl::RemoveNodeFromList(const NodeId& id, Node& removed)
{
    for (auto it = m_table.begin(); it != m_table.end(); ++it) {
        if (it->GetId() == id) {
            removed = std::move(*it);
            m_table.erase(it);
            return true;
        }
    }
    return false;
}

bool IEngineImpl::AddNode(Node node)
{
    int event;
    {
        Lock g(m_tableLock);
        event = AddNodeToList(node);
    }
    // Negative means nothing changed, so no subscriber is called; the result is true all the same.
    if (event >= 0) {
        Notify(node, static_cast<eNotifEvent>(event));
        ProcessNotifications();
    }
    return true;
}

bool IEngineImpl::RemoveNode(const NodeId& id)
{
    Node removed;
    bool found;
    {
        Lock g(m_tableLock);
        found = RemoveNodeFromList(id, removed);
    }
    // Presence, not the id, decides: a node read from the proxy may carry an empty id.
    if (!found)
        return false;
    Notify(removed, NodeRemoved);
    ProcessNotifications();
    return true;
}

// Brings the table in line with the given list. With A and B stored and a list of a changed B and
// a new C, B is updated, C is added and then A is removed. Each step locks on its own and calls
// subscribers, who can therefore see the states in between.
void IEngineImpl::UpdateNodes(const std::vector<Node>& nodes)
{
    for (const Node& n : nodes) {
        const Node stored = GetNode(n.GetId());
        if (!stored.IsValid() || stored != n)
            AddNode(n);
    }
    // Runs over a copy, since RemoveNode erases from the table during the loop.
    for (const Node& n : GetNodes()) {
        const bool listed =
            std::any_of(nodes.begin(), nodes.end(), [&](const Node& l) { return l.GetId() == n.GetId(); });
        if (!listed)
            RemoveNode(n.GetId());
    }
}

// ------------------------------------------------------------------ notifications

void IEngineImpl::Notify(const Node& node, eNotifEvent event)
{
    Lock g(m_notificationLock);
    m_notifications.emplace_back(node, event);
}

// Takes one entry and releases the lock before the caller delivers it, so a subscriber can cause
// new notifications.
bool IEngineImpl::GetNotification(Node& node, eNotifEvent& event)
{
    Lock g(m_notificationLock);
    if (m_notifications.empty())
        return false;
    node = std::move(m_notifications.front().first);
    event = m_notifications.front().second;
    m_notifications.pop_front();
    return true;
}

void IEngineImpl::ProcessNotification(const Node& node, eNotifEvent event)
{
    // Subscribers run on a copy, outside every lock: they may call back into the engine.
    for (auto& [id, callback] : GetNodeEventCallbacks(event))
        if (callback)
            callback(node);
}

void IEngineImpl::ProcessNotifications()
{
    Node node;
    eNotifEvent event;
    // Runs until the queue is empty. The queue is shared, so an event may be delivered by a
    // different thread from the one that queued it.
    while (GetNotification(node, event))
        ProcessNotification(node, event);
}

IEngineImpl::NodeCallbacks IEngineImpl::GetNodeEventCallbacks(eNotifEvent event)
{
    // The event indexes m_nodeCallbacks below, so values outside the range get an empty map
    // instead.
    if (event < NodeAdded || event > MasterChanged)
        return {};
    Lock g(m_callbacksLock);
    return m_nodeCallbacks[event];
}

IEngineImpl::DiscoveryCallbacks IEngineImpl::GetDiscoveryEventCallbacks()
{
    Lock g(m_discoveryCallbacksLock);
    return m_discoveryCallbacks;
}

void IEngineImpl::NotifyDiscovery(bool active)
{
    for (auto& [id, callback] : GetDiscoveryEventCallbacks())
        if (callback)
            callback(active);
}

// ------------------------------------------------------------------ subscriptions

CallbackId IEngineImpl::RegisterCallback(NodeCallback callback, eNotifEvent event)
{
    // Node and discovery callbacks draw their ids from the same generator, which lets
    // UnsubscribeCallback search both with nothing but the id.
    const CallbackId id(QRV::Generic::TicketGenerator::GetUnique().Get());
    Lock g(m_callbacksLock);
    m_nodeCallbacks[event][id] = std::move(callback);
    return id;
}

CallbackId IEngineImpl::RegisterOnNodeAdded(NodeCallback callback) { return RegisterCallback(std::move(callback), NodeAdded); }
CallbackId IEngineImpl::RegisterOnNodeRemoved(NodeCallback callback) { return RegisterCallback(std::move(callback), NodeRemoved); }
CallbackId IEngineImpl::RegisterOnNodeUpdated(NodeCallback callback) { return RegisterCallback(std::move(callback), NodeUpdated); }
CallbackId IEngineImpl::RegisterOnMasterChanged(NodeCallback callback) { return RegisterCallback(std::move(callback), MasterChanged); }

CallbackId IEngineImpl::RegisterOnDiscoveryEvent(DiscoveryCallback callback)
{
    const CallbackId id(QRV::Generic::TicketGenerator::GetUnique().Get());
    Lock g(m_discoveryCallbacksLock);
    m_discoveryCallbacks[id] = std::move(callback);
    return id;
}

// A callback can still run after its removal if a delivery had already copied the map.
bool IEngineImpl::UnsubscribeNodeCallback(CallbackId id)
{
    Lock g(m_callbacksLock);
    for (auto& map : m_nodeCallbacks)
        if (map.erase(id) != 0)
            return true;
    return false;
}

bool IEngineImpl::UnsubscribeDiscoveryCallback(CallbackId id)
{
    Lock g(m_discoveryCallbacksLock);
    return m_discoveryCallbacks.erase(id) != 0;
}

bool IEngineImpl::UnsubscribeCallback(CallbackId id)
{
    return UnsubscribeNodeCallback(id) || UnsubscribeDiscoveryCallback(id);
}

void IEngineImpl::SetLogger(std::shared_ptr<QRV::SockApi::ILogger> logger)
{
    m_logger = std::move(logger);
}

// ------------------------------------------------------------------ discovery service

void IEngineImpl::SetDiscoveryService(std::shared_ptr<IDiscoveryService> service)
{
    m_discoveryService = std::move(service);
}

bool IEngineImpl::StartDiscovery()
{
    if (!m_discoveryService)
        return false;
    // Already running counts as success, but subscribers are told only about a real change from
    // stopped to started.
    if (m_discoveryService->IsActive())
        return true;
    if (!m_discoveryService->Start())
        return false;
    NotifyDiscovery(true);
    return true;
}

bool IEngineImpl::StopDiscovery()
{
    if (!m_discoveryService)
        return false;
    if (!m_discoveryService->IsActive())
        return true;
    // If the service fails to stop, no event is sent.
    if (!m_discoveryService->Stop())
        return false;
    NotifyDiscovery(false);
    return true;
}

bool IEngineImpl::IsDiscoveryActive()
{
    return m_discoveryService ? m_discoveryService->IsActive() : false;
}

} // namespace QRV::Tevo::Discovery
