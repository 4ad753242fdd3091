/*
 * Mirrors the node list of a discovery engine reached over a connection: commands go out through
 * m_sender, and node changes come back as numbered notifications on m_server. Connect registers
 * the endpoint that Bind worked out, so Bind has to come first. A blocking command sends, then
 * polls the sender until OnResponseReceived marks its ticket in m_awaited; keep-alives and list
 * requests are not awaited, and a later poll handles their answers. Process drives both sides and
 * the keep-alive timer, with m_driveLock keeping it apart from blocking commands. The RemoteEngine
 * facade forwards to this implementation.
 */
#include <QRV/Tevo/Discovery/Protocol.h>
#include <QRV/Tevo/Discovery/RemoteEngine.h>
#include <QRV/Tevo/Messaging/MessageBuffer.h>

#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

namespace QRV::Tevo::Discovery {

namespace Mem = QRV::Generic::Memory;
namespace Proto = Internal::Protocol;
using std::chrono::nanoseconds;
using QRV::SockApi::Endpoint;

namespace {
// These numbers travel as the command id and come back with the response, where OnResponseReceived
// switches on them, so both ends must agree on the values.
enum Command : std::uint32_t { Register = 0, Unregister = 1, ListNodes = 2, Publish = 3, StartStop = 4, KeepAlive = 5 };

// These limits, from 0.5 to 5 seconds, are handed to the sender with the command. They are
// separate from TicketWait, which bounds how long WaitForTicket polls.
constexpr nanoseconds RegisterTimeout{2000000000};
constexpr nanoseconds ListTimeout{500000000};
constexpr nanoseconds PublishTimeout{2000000000};
constexpr nanoseconds StartStopTimeout{5000000000};
constexpr nanoseconds KeepAliveTimeout{1000000000};

// A plain integer lets the last keep-alive time be loaded and stored as one value. It is compared
// with m_keepAlivePeriod, so both must count in the same unit.
std::int64_t Ticks(TimePoint t) { return t.time_since_epoch().count(); }

// Reads a record from peer bytes; a record that throws (an over-long text)
// does not decode.
bool Decode(QRV::Generic::Serialization::IKLVSerializable& record, const void* data, std::uint32_t size)
{
    try {
        return record.FromKLV(data, size);
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

RemoteEngineImpl::RemoteEngineImpl()
{
    // Starting from the current time keeps the first Process call from seeing a period that has
    // already run out.
    m_lastKeepAlive = Ticks(m_now());
}

// The callback installed by Connect captures this, so it is detached before the members it uses
// are destroyed.
RemoteEngineImpl::~RemoteEngineImpl()
{
    // The sender goes first: what it still holds is reported to nobody.
    m_sender.RegisterResponseCallback(nullptr);
}

// Formats nothing unless a logger is set and its level is not above error.
template <typename... A>
void RemoteEngineImpl::LogError(const char* format, A... args)
{
    auto logger = m_logger;
    if (logger && logger->GetLevel() <= QRV::SockApi::ILogger::error)
        logger->Log(QRV::SockApi::ILogger::error, format, args...);
}

// An empty function falls back to SteadyNow. The sender gets the same clock, so its timeouts and
// the waits here measure the same time. The keep-alive start is taken again because ticks of two
// different clocks cannot be compared.
void RemoteEngineImpl::SetClock(NowFunction now)
{
    m_now = now ? now : NowFunction(SteadyNow);
    m_sender.SetClock(m_now);
    m_lastKeepAlive = Ticks(m_now());
}

int RemoteEngineImpl::Bind(const Endpoint& endpoint)
{
    // The handler is in place before the port opens, so no request can arrive without one.
    m_server.RegisterHandler([this](int command, const unsigned char* data, unsigned length, Mem::IWritable& reply) {
        return OnRequestReceived(command, data, length, reply);
    });
    const int port = m_server.Bind(endpoint);
    // The endpoint to register uses the port that Bind returned, not the one in the text. A
    // negative port gives an empty endpoint.
    m_ownEndpoint = GetEndpoint(endpoint, port);
    return port;
}

int RemoteEngineImpl::GetPort() const { return m_server.GetPort(); }

Endpoint RemoteEngineImpl::GetOwnEndpoint() const { return m_ownEndpoint; }

Endpoint RemoteEngineImpl::GetEndpoint(const Endpoint& endpoint, int port)
{
    const char* text = endpoint.c_str();
    const char* first = std::strchr(text, ':');
    const char* last = std::strrchr(text, ':');
    if (!first || port < 0)
        return Endpoint();
    // Skips the three characters "://".
    const char* address = first + 3;
    const char* end = last;
    if (address > text + endpoint.size() || end < address)
        return Endpoint();
    return QRV::SockApi::make_endpoint(text, static_cast<unsigned>(first - text), address,
                                       static_cast<unsigned>(end - address), port);
}

bool RemoteEngineImpl::Connect(const Endpoint& endpoint)
{
    // Installed before connecting, because the registration answer arrives through this callback.
    m_sender.RegisterResponseCallback([this](bool ok, Ticket ticket, Messaging::CmdId command, const Mem::Descriptor& payload) {
        OnResponseReceived(ok, ticket, command, payload);
    });
    if (!m_sender.Connect(endpoint))
        return false;
    return ConnectClient(m_ownEndpoint);
}

bool RemoteEngineImpl::ConnectClient(const Endpoint& endpoint)
{
    // The numbering restarts before the command leaves, since notifications may follow as soon as
    // the peer has registered this endpoint. The accepted run is then 254, 255, 0, 1 and so on.
    m_expectedSequence = 254;
    const Proto::RegisterEngineCmd command(endpoint);
    return SendAndWait(Register, &command, RegisterTimeout);
}

bool RemoteEngineImpl::Disconnect() { return DisconnectClient(m_ownEndpoint); }

// Sends the same payload as registration under another command number. The known nodes and the
// sender's connection are left as they are.
bool RemoteEngineImpl::DisconnectClient(const Endpoint& endpoint)
{
    const Proto::RegisterEngineCmd command(endpoint);
    return SendAndWait(Unregister, &command, RegisterTimeout);
}

bool RemoteEngineImpl::PublishService(const Service& service)
{
    const Proto::PublishServiceCmd command(service);
    return SendAndWait(Publish, &command, PublishTimeout);
}

// One command with a flag serves both directions. True means that the peer answered in time and
// accepted; m_discoveryActive is then updated from that answer.
bool RemoteEngineImpl::StartStopDiscovery(bool start)
{
    const Proto::StartStopDiscoveryCmd command(start);
    return SendAndWait(StartStop, &command, StartStopTimeout);
}

bool RemoteEngineImpl::StartDiscovery() { return StartStopDiscovery(true); }
bool RemoteEngineImpl::StopDiscovery() { return StartStopDiscovery(false); }
// Answers from the flag last confirmed by the peer, without asking it.
bool RemoteEngineImpl::IsDiscoveryActive() { return m_discoveryActive.load(); }

// True only means that the request was handed to the sender. The ticket is dropped, and the list
// is updated when a later poll delivers the answer.
bool RemoteEngineImpl::GetListOfNodes()
{
    Ticket ticket;
    return SendCommand(ListNodes, nullptr, ListTimeout, ticket);
}

bool RemoteEngineImpl::SendKeepAlive()
{
    Ticket ticket;
    return SendCommand(KeepAlive, nullptr, KeepAliveTimeout, ticket);
}

// Returns false without sending if the payload cannot be added to the buffer. On success the
// ticket is the key that links the later response to this command.
bool RemoteEngineImpl::SendCommand(std::uint32_t command, const QRV::Generic::Serialization::IKLVSerializable* payload,
                                   nanoseconds timeout, Ticket& ticket)
{
    Mem::IWritable& buffer = Messaging::Allocator::GetThreadBuffer(true);
    if (payload && !buffer.Add(*payload))
        return false;
    return m_sender.Send(Messaging::CmdId(command), buffer, timeout, ticket);
}

bool RemoteEngineImpl::SendAndWait(std::uint32_t command, const QRV::Generic::Serialization::IKLVSerializable* payload,
                                   nanoseconds timeout)
{
    // The ticket is known only after sending, so its m_awaited entry is made afterwards. Holding
    // this lock keeps Process from polling the sender in between and delivering the answer before
    // the entry exists.
    std::lock_guard drive(m_driveLock);
    Ticket ticket;
    if (!SendCommand(command, payload, timeout, ticket))
        return false;
    {
        std::lock_guard lock(m_awaitedLock);
        // An entry holds -1 while pending, 0 after a failure and 1 after success.
        m_awaited[ticket] = -1;
    }
    return WaitForTicket(ticket);
}

// Polls the sender itself, because Process cannot take the drive lock during a blocking command.
// Running past TicketWait leaves the outcome at -1, which is reported as false just like a
// refusal.
bool RemoteEngineImpl::WaitForTicket(Ticket ticket)
{
    const TimePoint start = m_now();
    int outcome = -1;
    for (;;) {
        if (m_now() - start > TicketWait)
            break;
        m_sender.ProcessByPolling();
        {
            // The lock covers just this read. It must be free during the poll, where
            // OnResponseReceived takes it to store the outcome.
            std::lock_guard lock(m_awaitedLock);
            outcome = m_awaited[ticket];
        }
        if (outcome >= 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard lock(m_awaitedLock);
    // Removed after a timeout too, so an answer that comes late finds no entry and changes no
    // wait.
    m_awaited.erase(ticket);
    return outcome == 1;
}

// Has to be called regularly: notifications, answers to unawaited commands and keep-alives are
// handled here.
void RemoteEngineImpl::Process()
{
    std::lock_guard drive(m_driveLock);
    m_server.Process(nanoseconds(0));
    m_sender.ProcessByPolling();
    const TimePoint now = m_now();
    if (Ticks(now) - m_lastKeepAlive.load() > m_keepAlivePeriod.load()) {
        SendKeepAlive();
        // Set whether or not the send worked, so a failed keep-alive is tried again after a full
        // period and not on the next call.
        m_lastKeepAlive = Ticks(now);
    }
}

void RemoteEngineImpl::SetLogger(std::shared_ptr<QRV::SockApi::ILogger> logger)
{
    IEngineImpl::SetLogger(logger);
    m_server.SetLogger(logger);
    m_sender.SetLogger(logger);
}

// Turns a response into a yes or no for its ticket. A failed delivery or an unknown command counts
// as no. For unawaited commands the result stays only in m_lastStatus and m_lastTicket.
void RemoteEngineImpl::OnResponseReceived(bool ok, Ticket ticket, Messaging::CmdId command, const Mem::Descriptor& payload)
{
    bool status = false;
    if (!ok) {
        LogError("[RemoteEngineImpl::OnResponseReceived] >> Failed to deliver command %d for ticket %08X\r\n",
                 static_cast<int>(command.Get()), ticket.Get());
    } else {
        switch (command.Get()) {
        case Register: status = OnRegisterClientReceived(payload); break;
        case ListNodes: status = OnListOfNodeReceived(payload); break;
        // Nothing is decoded for these two; delivery alone counts as success.
        case Unregister:
        case KeepAlive: status = true; break;
        case Publish: status = OnPublishServiceReceived(payload); break;
        case StartStop: status = OnStartStopDiscoveryReceived(payload); break;
        default: status = false; break;
        }
    }
    m_lastStatus = status;
    m_lastTicket = ticket.Get();
    std::lock_guard lock(m_awaitedLock);
    // Uses find and not the index operator, which would add entries for unawaited tickets that
    // nobody erases.
    if (auto it = m_awaited.find(ticket); it != m_awaited.end())
        it->second = status ? 1 : 0;
}

// Nothing changes unless the whole answer decodes. The results of setting the two ids are ignored,
// so a decoded answer counts as success.
bool RemoteEngineImpl::OnListOfNodeReceived(const Mem::Descriptor& payload)
{
    Proto::GetNodesResponse response;
    if (!Decode(response, payload.GetPointer(), payload.GetSize()))
        return false;
    UpdateNodes(response.GetNodes());
    SetMyNodeId(response.GetMyId());
    SetMasterId(response.GetMasterId());
    return true;
}

// The registration answer has the same layout as a node list, so a successful Connect already
// fills in the nodes and ids.
bool RemoteEngineImpl::OnRegisterClientReceived(const Mem::Descriptor& payload) { return OnListOfNodeReceived(payload); }

bool RemoteEngineImpl::OnPublishServiceReceived(const Mem::Descriptor& payload)
{
    Proto::PublishResponse response;
    if (!Decode(response, payload.GetPointer(), payload.GetSize()))
        return false;
    // On success the node in the answer is stored at once, without waiting for a notification. A
    // refusal changes nothing.
    if (response.GetStatus())
        AddNode(response.GetMyNode());
    return response.GetStatus();
}

bool RemoteEngineImpl::OnStartStopDiscoveryReceived(const Mem::Descriptor& payload)
{
    Proto::StartStopDiscoveryResponse response;
    if (!Decode(response, payload.GetPointer(), payload.GetSize()))
        return false;
    // A refused request leaves the earlier state in place.
    if (response.GetStatus())
        m_discoveryActive = response.IsActive();
    return response.GetStatus();
}

// The first byte is a sequence number and the rest the body. The reply is a number and an accepted
// flag. With 7 expected, 7 is applied and answered {7,1}; a repeated 7 gets {7,1} again without
// being applied; a 9 then gets {8,0}. Data that is null or shorter than two bytes is answered with
// the expected number and 0.
bool RemoteEngineImpl::OnRequestReceived(int command, const unsigned char* data, unsigned length, Mem::IWritable& reply)
{
    const std::uint8_t expected = m_expectedSequence.load();
    std::uint8_t ack[2] = {expected, 0};
    if (length >= 2 && data != nullptr) {
        const std::uint8_t sequence = data[0];
        if (sequence == expected) {
            if (RetrieveNotif(command, data + 1, length - 1)) {
                // Moves on only after the notification was accepted, so one that failed can be
                // sent again under the same number. The cast wraps 255 to 0.
                m_expectedSequence = static_cast<std::uint8_t>(expected + 1);
                ack[1] = 1;
            }
        } else if (expected == static_cast<std::uint8_t>(sequence + 1)) {
            // The number is one behind the expected one, so it is acknowledged under its own
            // number but not applied twice. The cast in the test makes 255 count as one behind 0.
            LogError("[RemoteEngineImpl] >> Received already received notification %d instead of %d : resend ACK\r\n",
                     static_cast<int>(sequence), static_cast<int>(expected));
            ack[0] = sequence;
            ack[1] = 1;
        } else {
            // The counter stays put, so later numbers are refused until the expected one arrives
            // or ConnectClient restarts the numbering.
            LogError("[RemoteEngineImpl] >> Received notification (%d) ahead of expected (%d) : we lost one\r\n",
                     static_cast<int>(sequence), static_cast<int>(expected));
        }
    }
    reply.Add(ack, 2);
    return true;
}

bool RemoteEngineImpl::RetrieveNotif(int kind, const unsigned char* data, unsigned length)
{
    switch (kind) {
    case Proto::NodeAdded:
    case Proto::NodeRemoved:
    case Proto::NodeUpdated:
    // The cast relies on the protocol's numbers and eNotifEvent having the same values.
    case Proto::NewMaster: return OnNodeEvent(data, length, static_cast<eNotifEvent>(kind));
    // Carries nothing to apply but still uses up a sequence number.
    case Proto::Heartbeat: return true;
    default:
        LogError("[RemoteEngineImpl] >> Unknown notification %d received from local engine. Assume corrupted message\r\n", kind);
        return false;
    }
}

// Returns false only when the node cannot be decoded, which makes the caller refuse the
// notification.
bool RemoteEngineImpl::OnNodeEvent(const unsigned char* data, unsigned length, eNotifEvent event)
{
    Node node;
    if (!Decode(node, data, length)) {
        LogError("[RemoteEngineImpl] >> Failed to decode node for notification %s\r\n", EventNotifToStr(event).c_str());
        return false;
    }
    bool applied = false;
    switch (event) {
    // Additions and updates take the same path, so an update does not depend on the addition
    // having been seen.
    case NodeAdded:
    case NodeUpdated: applied = AddNode(node); break;
    case NodeRemoved: applied = RemoveNode(node.GetId()); break;
    case MasterChanged: applied = SetMasterId(node.GetId()); break;
    }
    if (!applied)
        LogError("[RemoteEngineImpl] >> Failed to process notification Node %s event %s\r\n", node.GetId().c_str(),
                 EventNotifToStr(event).c_str());
    // A change that could not be applied is logged yet still accepted. Returning false would hold
    // the counter at this number and block the notifications after it.
    return true;
}

// ------------------------------------------------------------------ facade

class RemoteEngine::Impl : public RemoteEngineImpl {};

RemoteEngine::RemoteEngine() : m_impl(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl type.
RemoteEngine::~RemoteEngine() = default;

std::vector<Node> RemoteEngine::GetNodes() { return m_impl->GetNodes(); }
std::vector<NodeId> RemoteEngine::GetNodeIds() { return m_impl->GetNodeIds(); }
std::vector<NodeId> RemoteEngine::GetOthersNodeIds() { return m_impl->GetOthersNodeIds(); }
bool RemoteEngine::IsNodePresent(const NodeId& id) { return m_impl->IsNodePresent(id); }
bool RemoteEngine::HasNodeChanged(const Node& node) { return m_impl->HasNodeChanged(node); }
Node RemoteEngine::GetNode(const NodeId& id) { return m_impl->GetNode(id); }
Node RemoteEngine::GetNodeAt(std::uint32_t index) { return m_impl->GetNodeAt(index); }
Node RemoteEngine::GetMyNode() { return m_impl->GetMyNode(); }
NodeId RemoteEngine::GetMyNodeId() { return m_impl->GetMyNodeId(); }
NodeId RemoteEngine::GetHighestNodeId() { return m_impl->GetHighestNodeId(); }
NodeId RemoteEngine::GetLowestNodeId() { return m_impl->GetLowestNodeId(); }
std::uint32_t RemoteEngine::GetNbNodes() { return m_impl->GetNbNodes(); }
bool RemoteEngine::IsMaster() { return m_impl->IsMaster(); }
bool RemoteEngine::IsSlave() { return m_impl->IsSlave(); }
NodeId RemoteEngine::GetMasterId() { return m_impl->GetMasterId(); }
bool RemoteEngine::SetMasterId(const NodeId& id) { return m_impl->SetMasterId(id); }
bool RemoteEngine::SetMyNodeId(const NodeId& id) { return m_impl->SetMyNodeId(id); }
// Always refuses: this engine takes its own id from the peer's node list.
bool RemoteEngine::RegisterMyNode(Node) { return false; }
bool RemoteEngine::StartDiscovery() { return m_impl->StartDiscovery(); }
bool RemoteEngine::StopDiscovery() { return m_impl->StopDiscovery(); }
bool RemoteEngine::IsDiscoveryActive() { return m_impl->IsDiscoveryActive(); }
CallbackId RemoteEngine::RegisterOnNodeAdded(NodeCallback callback) { return m_impl->RegisterOnNodeAdded(std::move(callback)); }
CallbackId RemoteEngine::RegisterOnNodeRemoved(NodeCallback callback) { return m_impl->RegisterOnNodeRemoved(std::move(callback)); }
CallbackId RemoteEngine::RegisterOnNodeUpdated(NodeCallback callback) { return m_impl->RegisterOnNodeUpdated(std::move(callback)); }
CallbackId RemoteEngine::RegisterOnMasterChanged(NodeCallback callback) { return m_impl->RegisterOnMasterChanged(std::move(callback)); }
CallbackId RemoteEngine::RegisterOnDiscoveryEvent(DiscoveryCallback callback)
{
    return m_impl->RegisterOnDiscoveryEvent(std::move(callback));
}
bool RemoteEngine::UnsubscribeCallback(CallbackId id) { return m_impl->UnsubscribeCallback(id); }
void RemoteEngine::Process() { m_impl->Process(); }
void RemoteEngine::SetLogger(std::shared_ptr<QRV::SockApi::ILogger> logger) { m_impl->SetLogger(std::move(logger)); }
bool RemoteEngine::RemoveNode(const NodeId& id) { return m_impl->RemoveNode(id); }
bool RemoteEngine::AddNode(Node node) { return m_impl->AddNode(std::move(node)); }
void RemoteEngine::UpdateNodes(const std::vector<Node>& nodes) { m_impl->UpdateNodes(nodes); }

// Zero and negative results both become false.
bool RemoteEngine::Bind(const Endpoint& endpoint) { return m_impl->Bind(endpoint) > 0; }
std::uint16_t RemoteEngine::GetPort() const
{
    // The implementation's port can be negative; callers see 0 in that case.
    const int port = m_impl->GetPort();
    return port > 0 ? static_cast<std::uint16_t>(port) : 0;
}
bool RemoteEngine::Connect(const Endpoint& endpoint) { return m_impl->Connect(endpoint); }
bool RemoteEngine::Disconnect() { return m_impl->Disconnect(); }
// Does not wait: the nodes change once a later poll, usually from Process, delivers the answer.
bool RemoteEngine::RefreshNodes() { return m_impl->GetListOfNodes(); }
bool RemoteEngine::PublishService(Service service) { return m_impl->PublishService(service); }
void RemoteEngine::SetKeepAliveFrequency(nanoseconds period) { m_impl->SetKeepAliveFrequency(period); }
nanoseconds RemoteEngine::GetKeepAliveFrequency() const { return m_impl->GetKeepAliveFrequency(); }
void RemoteEngine::SetClock(NowFunction now) { m_impl->SetClock(std::move(now)); }
// The reference is valid only as long as this facade lives.
RemoteEngineImpl& RemoteEngine::GetImpl() { return *m_impl; }

} // namespace QRV::Tevo::Discovery
