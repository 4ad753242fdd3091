/*
 * Joins the discovery client, a messaging client and the system log in one process-wide engine.
 * Start subscribes to node events, connects to discovery, then creates the messaging client and
 * the thread that serves it; discovery itself still advances through calls to Process. The
 * messaging and statistics calls go through Client() and return an empty or false result while
 * there is none. Stop ends discovery, while the message thread and its client last until the
 * destructor.
 */
#include <QRV/Generic/Threading.h>
#include <QRV/Tavrolix/TevoEngine.h>
#include <QRV/Tevo/TevoMonitoring.h>

#include <SysLogServer.h>

#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace QRV::Tavrolix {

namespace Mem = QRV::Generic::Memory;
namespace Msg = QRV::Tevo::Messaging;
namespace DM = QRV::Tevo::DataModel;
using QRV::Tevo::Node;
using QRV::Tevo::NodeId;
using std::chrono::nanoseconds;

namespace {

// Passes library log lines on to the system log. A line whose level maps to criticity 0 is
// dropped.
class Logger : public QRV::SockApi::ILogger {
public:
    void DoLog(level l, const QRV::Generic::stack_string<256>& text) override
    {
        const unsigned char criticity = TevoEngine::LevelToCriticity(l);
        // The text goes in as an argument, so a percent sign inside it is not read as a format.
        if (criticity != 0)
            TevoEngine::LogLine(criticity, "%s", text.c_str());
    }
    level GetLevel() const override { return static_cast<level>(3); }
};

class CriticalLogger : public Logger {
public:
    // This sits exactly on the limit that LogError tests in RemoteEngineImpl, so errors from there
    // are passed on.
    level GetLevel() const override { return error; }
};

} // namespace

// Text beyond 255 characters is cut off, as the buffer also holds the terminating zero.
void TevoEngine::LogLine(unsigned char criticity, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(LogChannel, criticity, 0, 1, 1, "%s", text);
}

// The scale is reversed: 0 becomes 3, 1 becomes 2 and 2 becomes 1. Other levels give 0, which
// DoLog takes as not to be logged.
unsigned char TevoEngine::LevelToCriticity(int level)
{
    switch (level) {
    case 0: return 3;
    case 1: return 2;
    case 2: return 1;
    default: return 0;
    }
}

std::string TevoEngine::EventToStr(NodeEvent event)
{
    switch (event) {
    case Added: return "added";
    case Removed: return "removed";
    case Updated: return "updated";
    case NewMaster: return "is the new master";
    }
    // Reached by a value outside the enumeration; 9, for example, gives "Unknown (9)".
    return "Unknown (" + std::to_string(static_cast<std::int32_t>(event)) + ")";
}

std::int32_t TevoEngine::ToSerialNumber(const NodeId& id)
{
    // Read as a 32-bit strtol does: out-of-range numbers stop at its limits.
    errno = 0;
    long long n = std::strtoll(id.c_str(), nullptr, 10);
    if (n > INT32_MAX)
        n = INT32_MAX;
    if (n < INT32_MIN)
        n = INT32_MIN;
    // Drops the last decimal digit: "12345" gives 1234, and "99999999999" is first limited to
    // 2147483647 and gives 214748364. An id that does not start with a number gives 0.
    return static_cast<std::int32_t>(n / 10);
}

TevoEngine& TevoEngine::GetInstance()
{
    // Built on the first call, which is safe from several threads at once, and destroyed at exit.
    static TevoEngine engine;
    return engine;
}

TevoEngine::TevoEngine()
{
    // The log server is built first, so it outlives the engine at exit.
    (void)CSysLogServer::GetInstance();
    // Set before Bind, so the server already has a logger when it opens its port.
    m_logger = std::make_shared<CriticalLogger>();
    RemoteEngine::SetLogger(m_logger);
    (void)RemoteEngine::Bind(NotificationEndpoint);
}

TevoEngine::~TevoEngine()
{
    // The flag is set before the wake-up, so the thread finds it when Wait returns. The client may
    // go only after the join, because the thread uses it until then.
    m_stop = true;
    if (auto* client = Client())
        client->GetAsyncProcessor()->Notify();
    if (m_thread.joinable())
        m_thread.join();
    m_clientView = nullptr;
    m_client.reset();
}

bool TevoEngine::Start()
{
    std::lock_guard lock(m_startLock);
    // A joinable thread means that an earlier Start got through, so a second client is never
    // created over the first.
    if (m_thread.joinable())
        return false;
    // The ids are still there if an earlier Start failed to connect, and the test keeps a retry
    // from subscribing twice. Subscribing comes before Connect because the registration answer
    // already carries nodes.
    if (m_callbackIds.empty()) {
        m_callbackIds.push_back(RegisterOnNodeAdded([this](const Node& n) { OnNodeEvent(n, Added); }));
        m_callbackIds.push_back(RegisterOnNodeRemoved([this](const Node& n) { OnNodeEvent(n, Removed); }));
        m_callbackIds.push_back(RegisterOnNodeUpdated([this](const Node& n) { OnNodeEvent(n, Updated); }));
        m_callbackIds.push_back(RegisterOnMasterChanged([this](const Node& n) { OnNodeEvent(n, NewMaster); }));
    }
    if (!RemoteEngine::Connect(DiscoveryEndpoint))
        return false;
    // A refusal here does not stop messaging from being set up. A false result from Start can
    // therefore still mean that the message thread is running.
    const bool started = StartDiscovery();
    auto client = Msg::CreateProxyClient(this);
    client->Listen(MessagingListenEndpoint);
    client->Connect(MessagingEndpoint);
    client->SetLogger(m_logger);
    // The client is fully set up before it is stored, then made visible through m_clientView, and
    // the thread that looks for it starts last.
    m_client = std::move(client);
    m_clientView = m_client.get();
    m_thread = std::thread([this] { MessageThread(); });
    return started;
}

bool TevoEngine::Stop()
{
    std::lock_guard lock(m_startLock);
    // Unsubscribing first keeps node changes during the shutdown from reaching OnNodeEvent.
    for (const auto id : m_callbackIds)
        UnsubscribeCallback(id);
    m_callbackIds.clear();
    (void)StopDiscovery();
    // The result tells whether the peer confirmed the unregistration; that of StopDiscovery is
    // ignored.
    return RemoteEngine::Disconnect();
}

void TevoEngine::Process() { RemoteEngine::Process(); }

void TevoEngine::MessageThread()
{
    const unsigned long self = QRV::Generic::GetCurrentThreadNativeHandle();
    const bool named = QRV::Generic::SetThreadName(self, "TevoMessages");
    const bool scheduled = QRV::Generic::SetThreadSchedParam(self, SCHED_RR, 55);
    // The thread runs on without its name or priority. If both fail, the text reads "Running
    // without its name and SCHED_RR priority 55 (not permitted)".
    if (!named || !scheduled)
        LogLine(2, "[TevoEngine::MessageThread] >> Running without %s%s%s (not permitted)",
                named ? "" : "its name", !named && !scheduled ? " and " : "", scheduled ? "" : "SCHED_RR priority 55");
    // An exception ends the loop and the thread, but is logged here; leaving the thread function,
    // it would terminate the process.
    try {
        while (!m_stop) {
            if (auto* client = Client()) {
                QRV::Tevo::IAsync* async = client->GetAsyncProcessor();
                async->Wait();
                // The destructor also wakes Wait, so the flag is checked again before any work is
                // done.
                if (m_stop)
                    break;
                async->Process();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        LogLine(1, "[TevoEngine::MessageThread] >> Exiting thread (Exit %s)", "YES");
    } catch (const std::exception& e) {
        LogLine(1, "[TevoEngine::MessageThread] >> Caught exception %s", e.what());
    }
}

void TevoEngine::OnNodeEvent(const Node& node, NodeEvent event)
{
    LogLine(1, "[TEVO] >> Node %s Id %s/%d", EventToStr(event).c_str(), node.GetId().c_str(),
            static_cast<int>(node.GetNetNumber().Get()));
    for (const auto& service : node.GetServices())
        LogLine(1, "          Service %s (%s) at %s", service.GetName().c_str(), service.GetDescription().c_str(),
                service.GetEndpoint().c_str());
    // IsMaster speaks of this engine and not of the node in the event, so the line appears
    // whichever node became master.
    if (event == NewMaster)
        LogLine(1, "I'm now %s", IsMaster() ? "Master" : "Slave");
}

Msg::SendStatus TevoEngine::Send(const NodeId& id, const Mem::ISgList& payload, nanoseconds timeout)
{
    auto* client = Client();
    if (!client)
        return Msg::SendStatus{};
    return client->Send(id, payload, timeout);
}

Msg::SendResult TevoEngine::Broadcast(const Mem::ISgList& payload, nanoseconds timeout, bool excludeMe)
{
    auto* client = Client();
    if (!client)
        return Msg::SendResult{};
    // The recipients are those known at this moment. With excludeMe and no other node, the list is
    // empty and a count of 0 is passed.
    const std::vector<NodeId> ids = excludeMe ? GetOthersNodeIds() : GetNodeIds();
    return client->IService_Send(ids.data(), static_cast<unsigned>(ids.size()), payload, timeout);
}

// Returns false while there is no client, so handlers have to be registered after Start has
// created it.
bool TevoEngine::RegisterOnResponseReceived(Msg::IServiceProvider::ResponseHandler handler)
{
    auto* client = Client();
    return client && client->RegisterOnResponseReceived(Msg::ProtocolId(0), std::move(handler));
}

bool TevoEngine::RegisterOnRequestReceived(Msg::IServiceProvider::RequestHandler handler)
{
    auto* client = Client();
    return client && client->RegisterOnRequestReceived(Msg::ProtocolId(0), std::move(handler));
}

std::uint32_t TevoEngine::GetNbInQueue()
{
    auto* client = Client();
    // A 0 can mean an empty queue or no client.
    return client ? client->GetNbInQueue() : 0;
}

DM::Bandwidth TevoEngine::GetTxBandwidth()
{
    auto* client = Client();
    return client ? client->GetTxBandwidth() : DM::Bandwidth();
}

DM::Bandwidth TevoEngine::GetRxBandwidth()
{
    auto* client = Client();
    return client ? client->GetRxBandwidth() : DM::Bandwidth();
}

void TevoEngine::ResetMessagingStats()
{
    if (auto* client = Client())
        client->ResetStats();
}

DM::NetworkMonitoringInfo TevoEngine::GetNetworkInfo() { return ITevoMonitoring::GetData(); }

DM::LocalMonitoringInfo TevoEngine::GetLocalMonitoringInfo()
{
    // Picks the entry for this node's own id, which comes from the peer's node list.
    return ITevoMonitoring::GetData().GetInfosOfMachine(GetMyNodeId());
}

DM::ServiceInfo TevoEngine::GetMessagingDebug()
{
    DM::ServiceInfo info;
    auto* client = Client();
    if (!client)
        return info;
    info.SetBwInfo(DM::MessageBandwidthInfo(client->GetTxBandwidth(), client->GetRxBandwidth(), client->GetNbInQueue()));
    // Round-trip figures are taken towards the master. If this node is the master, the first other
    // node is used; if it is alone, the master id, its own, stays.
    NodeId peer = GetMasterId();
    if (IsMaster()) {
        const auto others = GetOthersNodeIds();
        if (!others.empty())
            peer = others.front();
    }
    info.SetPeers({client->GetRttStatsOfMachine(peer)});
    return info;
}

} // namespace QRV::Tavrolix
