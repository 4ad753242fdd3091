/*
 * Sends requests to other nodes through a local proxy and hands their responses, and requests from
 * outside, to handlers registered per protocol. Outgoing messages leave through m_sender and
 * incoming ones arrive at m_server; AsyncProcessing polls both, together with a wake-up event, and
 * runs the timeouts. Each recipient of a request gets its own ticket in m_requests, which stays
 * until a response, a refusal by the proxy or a timeout removes it. m_deliveries separately ties
 * the ticket of the whole message to its recipients until the proxy has reported on it. Locks are
 * let go before user handlers run, so handlers can call back into the client.
 */
#include <QRV/Generic/Hash.h>
#include <QRV/Tevo/Messaging/MessageBuffer.h>
#include <QRV/Tevo/Messaging/ProxyClient.h>

#include <exception>
#include <mutex>

namespace QRV::Tevo::Messaging {

namespace Mem = QRV::Generic::Memory;
using std::chrono::nanoseconds;
using Level = QRV::SockApi::ILogger::level;
using Lock = std::lock_guard<QRV::Generic::Mutex>;

namespace {
// The command number tells requests from responses in both directions: it goes out with Send, and
// OnMessageReceived and OnMessageSent branch on it.
enum : std::uint32_t { RequestCmd = 0, ResponseCmd = 1 };

// Turns an exception thrown while parsing into false, so malformed data is logged by the caller
// and does not unwind through the polling loop.
template <typename R>
bool Decode(R& record, const Mem::Descriptor& data)
{
    try {
        return record.FromKLV(data.GetPointer(), data.GetSize());
    } catch (const std::exception&) {
        return false;
    }
}

// Rounds toward zero, so 1.9 ms is logged as 1.
int Millis(nanoseconds d) { return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); }
} // namespace

// ------------------------------------------------------------------ interfaces

IServiceProvider::~IServiceProvider() = default;

// Sends to one node as a list of one and unwraps its status. An empty result gives a default
// SendStatus, since begin() must not be dereferenced then.
SendStatus IServiceProvider::Send(const NodeId& id, const Mem::ISgList& payload, const nanoseconds& timeout)
{
    const SendResult result = IService_Send(&id, 1, payload, timeout);
    if (result.size() == 0)
        return SendStatus{};
    return result.begin()->second;
}

// Calls without a protocol use protocol 0, as does IService_Send below, so a plain Send reaches
// the handlers registered here.
bool IEndpointProvider::RegisterOnResponseReceived(ResponseHandler handler)
{
    return RegisterOnResponseReceived(ProtocolId(0), std::move(handler));
}

bool IEndpointProvider::RegisterOnRequestReceived(RequestHandler handler)
{
    return RegisterOnRequestReceived(ProtocolId(0), std::move(handler));
}

SendResult IEndpointProvider::IService_Send(const NodeId* ids, unsigned count, const Mem::ISgList& payload,
                                            const nanoseconds& timeout)
{
    return IEndpoint_Send(ProtocolId(0), ids, count, payload, timeout);
}

std::unique_ptr<IProxyClient> CreateProxyClient(Discovery::IEngine* engine)
{
    return std::make_unique<ProxyClient>(engine);
}

// ------------------------------------------------------------------ client

ProxyClient::ProxyClient(Discovery::IEngine* engine) : m_engine(engine), m_server(ReceiveSize)
{
    m_lastTimeoutCheck = m_now();
    // The poller hands these pointers back with its events, and AsyncProcessing tells the three
    // sources apart by them.
    m_poller.AddReference(&m_server);
    m_poller.AddReference(&m_sender);
    m_poller.AddReference(&m_event);
    if (m_engine) {
        // Subscribes before the existing nodes are read further down, so a node that appears in
        // between is not missed. A node met both ways just gets its empty statistics twice.
        m_subscriptions.push_back(m_engine->RegisterOnNodeRemoved([this](const Node& n) { RemoveRttStats(n.GetId()); }));
        m_subscriptions.push_back(m_engine->RegisterOnNodeAdded([this](const Node& n) { CreateRttStats(n.GetId()); }));
    }
    m_async.SetNotifyFunc([this] { m_event.Notify(); });
    m_async.SetProcessFunc([] {});
    m_async.SetWaitForFunc([this](const nanoseconds& d) { return AsyncProcessing(d); });
    // The wait without a limit is cut into pulses of GetAsyncPulsePeriod, so that it comes back
    // regularly even when nothing arrives.
    m_async.SetWaitFunc([this] { return m_async.WaitFor(GetAsyncPulsePeriod()); });
    if (m_engine)
        for (const Node& n : m_engine->GetNodes())
            CreateRttStats(n.GetId());
    // Set last: until then OnIncoming and OnMessageSent turn everything away.
    m_running = true;
}

ProxyClient::~ProxyClient()
{
    // Cleared before anything is taken apart, so that a message arriving during destruction
    // reaches no user handler.
    m_running = false;
    // From here the sender's reports are ignored; what it still holds fails to nobody.
    m_sender.RegisterResponseCallback(nullptr);
    // Commands already waiting on the listener are answered 0xFF, not dropped.
    m_server.Process(nanoseconds(0));
    // The engine's callbacks capture this, so they have to be gone before the members they use.
    if (m_engine)
        for (const auto id : m_subscriptions)
            m_engine->UnsubscribeCallback(id);
    m_poller.Clear();
}

template <typename... A>
void ProxyClient::Log(Level level, const char* format, A... args)
{
    // Copies the pointer under the lock and logs after releasing it. SetLogger can swap the logger
    // meanwhile, and the copy keeps the old one alive until the call ends.
    std::shared_ptr<QRV::SockApi::ILogger> logger;
    {
        Lock g(m_loggerLock);
        logger = m_logger;
    }
    if (logger && logger->GetLevel() <= level)
        logger->Log(level, format, args...);
}

// An empty function restores the steady clock. The sender gets the same clock, and the last check
// is restarted because times of two clocks do not compare. Requests already pending keep creation
// times of the old clock, so the clock belongs before the first send.
void ProxyClient::SetClock(NowFunction now)
{
    m_now = now ? std::move(now) : NowFunction(SteadyNow);
    m_sender.SetClock(m_now);
    m_lastTimeoutCheck = m_now();
}

ProxyClient& ProxyClient::SetTimeoutCheckPeriod(nanoseconds period)
{
    m_checkPeriod = period.count();
    return *this;
}

ProxyClient& ProxyClient::SetAsyncPulsePeriod(nanoseconds period)
{
    m_pulsePeriod = period.count();
    return *this;
}

// Limits the handing over of a message to the proxy. How long a recipient may take to respond is
// the separate timeout given to each send.
ProxyClient& ProxyClient::SetTimeoutToUCode(nanoseconds timeout)
{
    m_timeoutToUcode = timeout.count();
    return *this;
}

void ProxyClient::SetLogger(std::shared_ptr<QRV::SockApi::ILogger> logger)
{
    {
        Lock g(m_loggerLock);
        m_logger = logger;
    }
    m_sender.SetLogger(logger);
    m_server.SetLogger(logger);
}

int ProxyClient::Listen(const QRV::SockApi::Endpoint& endpoint)
{
    // The handler is in place before Bind opens the endpoint, so the first message already finds
    // it. Connect keeps the same order for the report callback.
    m_server.RegisterHandler([this](int command, const unsigned char* data, unsigned length, Mem::IWritable& reply) {
        return OnIncoming(command, data, length, reply);
    });
    return m_server.Bind(endpoint);
}

bool ProxyClient::Connect(const QRV::SockApi::Endpoint& endpoint)
{
    m_sender.RegisterResponseCallback([this](bool ok, Ticket ticket, CmdId command, const Mem::Descriptor& reply) {
        OnMessageSent(ok, ticket, command, reply);
    });
    return m_sender.Connect(endpoint);
}

bool ProxyClient::RegisterOnRequestReceived(ProtocolId protocol, RequestHandler handler)
{
    // An empty request handler is refused and the one registered before stays. Otherwise a later
    // registration for the same protocol replaces the earlier one.
    if (!handler)
        return false;
    Lock g(m_handlerLock);
    m_requestHandlers[protocol] = std::move(handler);
    return true;
}

bool ProxyClient::RegisterOnResponseReceived(ProtocolId protocol, ResponseHandler handler)
{
    Lock g(m_handlerLock);
    // Unlike for requests, an empty handler is accepted here and switches the protocol off:
    // NotifyResponse treats it like a missing one.
    m_responseHandlers[protocol] = std::move(handler);
    return true;
}

// ------------------------------------------------------------------ sending

SendResult ProxyClient::IEndpoint_Send(ProtocolId protocol, const NodeId* ids, unsigned count, const Mem::ISgList& payload,
                                       const nanoseconds& timeout)
{
    SendResult result;
    const std::uint32_t size = payload.GetPayloadSize();
    // Recipients beyond the limit are logged and get no entry in the result, so a caller with a
    // long list has to check which ids came back.
    const unsigned used = count < MaxRecipients ? count : MaxRecipients;
    for (unsigned i = used; i < count; ++i)
        Log(Level::error, "[TEVO::ProxyClient] >> Too many recipients : %s not sent (at most %d per request)\r\n",
            ids[i].c_str(), static_cast<int>(MaxRecipients));
    if (payload.GetNbFragments() > MaxPayloadFragments) {
        // The header would have to go out without its payload: refuse.
        Log(Level::error, "[TEVO::ProxyClient] >> Payload of %d fragments does not fit one request (at most %d)\r\n",
            static_cast<int>(payload.GetNbFragments()), static_cast<int>(MaxPayloadFragments));
        // Every recipient still gets a failed status. Its ticket is new but is not entered in
        // m_requests, so no response or timeout will follow for it.
        for (unsigned i = 0; i < used; ++i)
            result.insert_or_assign(ids[i], SendStatus{false, RemoteTicket(QRV::Generic::TicketGenerator::GetUnique().Get())});
        return result;
    }

    std::vector<Recipient> recipients;
    recipients.reserve(used);
    const TimePoint created = m_now();
    for (unsigned i = 0; i < used; ++i) {
        const RemoteTicket ticket(QRV::Generic::TicketGenerator::GetUnique().Get());
        {
            Lock g(m_requestLock);
            // Entered before the message is sent, so that even a very fast response finds its
            // request. The local deadline is the caller's timeout plus AddedTimeout, later than
            // the one announced in the header, which leaves time for the proxy's own answer to
            // arrive first.
            m_requests.try_emplace(ticket, ids[i], protocol, ticket, timeout + AddedTimeout, created);
        }
        recipients.emplace_back(ids[i], ticket);
        Log(Level::information, "[TEVO::ProxyClient] >> Sending REQUEST (Dest %s Ticket 0x%08X Protocol %d Size %d)\r\n",
            ids[i].c_str(), ticket.Get(), static_cast<int>(protocol.Get()), static_cast<int>(size));
    }
    // One header per thread: its 64 recipient places are built once.
    thread_local RemoteMsg header;
    // The header outlives the call, so without this the recipients of this thread's previous
    // request would be addressed again.
    header.ClearRecipients();
    for (const Recipient& r : recipients)
        header.AddRecipient(r);
    header.SetProtocolId(protocol)
        .SetTimeout(static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count()))
        .SetPayloadSize(size);
    Mem::IWritable& buffer = Allocator::GetThreadBuffer(true);
    bool ok = buffer.Add(header);
    Ticket command;
    if (ok) {
        Mem::SgList<100> list;
        // The header has to come first in the list, with the caller's payload fragments behind it.
        list.Add(buffer.GetFragment(0));
        list.Add(payload);
        // Fills in the ticket of the message as a whole, which is distinct from the tickets of the
        // recipients. The proxy's report comes back under this one.
        ok = m_sender.Send(CmdId(RequestCmd), list, GetTimeoutToUCode(), command);
    }
    if (!ok) {
        Log(Level::error, "[TEVO::ProxyClient] >> Failed to send request to proxy\r\n");
        // Takes the requests back, since the caller learns of the failure from the result; left in
        // place, they would be reported a second time by CheckRequestsTimeout.
        for (const Recipient& r : recipients) {
            Lock g(m_requestLock);
            m_requests.erase(r.GetTicket());
        }
    } else {
        Lock g(m_deliveryLock);
        // The recipients are copied, not moved, because the loop below still reads them.
        m_deliveries[command] = Delivery{recipients, protocol, m_now()};
    }
    // A node listed twice has two requests but one entry in the result, which holds the later
    // ticket.
    for (const Recipient& r : recipients)
        result.insert_or_assign(r.GetId(), SendStatus{ok, r.GetTicket()});
    return result;
}

// Answers under the ticket of the incoming request, so that the requester can match it. No pending
// record is made: true means that the sender took the message, and a later refusal is just logged
// by OnMessageSent.
bool ProxyClient::SendResponse(const NodeId& destination, ProtocolId protocol, RemoteTicket ticket, const Mem::ISgList& reply,
                               nanoseconds timeout)
{
    if (reply.GetNbFragments() > MaxPayloadFragments)
        return false;
    thread_local RemoteMsg header;
    header.ClearRecipients();
    header.AddRecipient(Recipient(destination, ticket));
    header.SetProtocolId(protocol)
        .SetTimeout(static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count()))
        .SetPayloadSize(reply.GetPayloadSize());
    Mem::IWritable& buffer = Allocator::GetThreadBuffer(true);
    if (!buffer.Add(header))
        return false;
    Mem::SgList<100> list;
    list.Add(buffer.GetFragment(0));
    list.Add(reply);
    Ticket command;
    return m_sender.Send(CmdId(ResponseCmd), list, timeout, command);
}

// Handles the sender's report on one message. Success for a request says that the proxy has it,
// not that the node answered, so its entries in m_requests stay and wait for a response or a
// timeout.
void ProxyClient::OnMessageSent(bool ok, Ticket ticket, CmdId command, const Mem::Descriptor& reply)
{
    if (!m_running)
        return;
    if (command.Get() == RequestCmd) {
        Delivery delivery;
        {
            Lock g(m_deliveryLock);
            auto it = m_deliveries.find(ticket);
            if (it == m_deliveries.end())
                return;
            // Moved out under the lock, so that the handlers called below run without it.
            delivery = std::move(it->second);
            m_deliveries.erase(it);
        }
        if (ok)
            return;
        Log(Level::error, "[TEVO::ProxyClient] >> Proxy was unable to deliver request with ticket 0x%08X (Protocol %d)\r\n",
            ticket.Get(), static_cast<int>(delivery.protocol.Get()));
        for (const Recipient& r : delivery.recipients) {
            bool present = false;
            {
                Lock g(m_requestLock);
                // Whoever erases the ticket reports it. If a response or a timeout was faster,
                // erase returns 0 and the handler is not called again for this failure.
                present = m_requests.erase(r.GetTicket()) != 0;
            }
            if (present)
                NotifyResponse(false, r.GetId(), delivery.protocol, r.GetTicket(), reply, true);
        }
    } else if (command.Get() == ResponseCmd && !ok) {
        Log(Level::error, "[TEVO::ProxyClient] >> Proxy was unable to deliver Response with ticket 0x%08X (Protocol Unknown)\r\n",
            ticket.Get());
    }
}

// ------------------------------------------------------------------ receiving

bool ProxyClient::OnIncoming(int command, const unsigned char* data, unsigned length, Mem::IWritable&)
{
    if (!m_running)
        return false;
    const TimePoint now = m_now();
    {
        Lock g(m_receiveLock);
        // Counted before decoding, so bytes of messages that turn out unreadable are part of the
        // receive rate too.
        m_rxWindow.Add(now, length);
    }
    PruneReceiveWindow(now);
    // The result is dropped: the true returned below tells the server that the message was taken,
    // not that it could be decoded or had a handler.
    OnMessageReceived(command, Mem::Descriptor(data, length));
    return true;
}

// Runs for every incoming message and on every ProcessTimeout, so the window also empties while
// nothing arrives.
void ProxyClient::PruneReceiveWindow(TimePoint now)
{
    Lock g(m_receiveLock);
    m_rxWindow.Prune(now);
}

bool ProxyClient::OnMessageReceived(int command, const Mem::Descriptor& data)
{
    // Checked for both commands before decoding. A command other than these two is turned down
    // without a log line.
    if (!data.GetPointer()) {
        Log(Level::error, "[TEVO::ProxyClient] >> Invalid message received (Cmd %d)\r\n", command);
        return false;
    }
    if (command == static_cast<int>(RequestCmd))
        return OnRequestReceived(data);
    if (command == static_cast<int>(ResponseCmd))
        return OnResponseReceived(data);
    return false;
}

bool ProxyClient::OnRequestReceived(const Mem::Descriptor& data)
{
    // Has to live to the end of the method, because the payload descriptor handed to the handler
    // points into it.
    RemoteRequest request;
    if (!Decode(request, data)) {
        Log(Level::error, "[TEVO::ProxyClient] >> Failed to decode REQUEST from proxy\r\n");
        return false;
    }
    const int size = static_cast<int>(request.GetPayload().size());
    const int protocol = static_cast<int>(request.GetProtocolId().Get());
    Log(Level::information, "[TEVO::ProxyClient] >> Received REQUEST (Source %s Ticket 0x%08X Protocol %d Size %d)\r\n",
        request.GetSource().c_str(), request.GetTicket().Get(), protocol, size);
    // One reply buffer serves all requests, so what the last handler wrote has to go first. It
    // also means that requests must be handled one at a time.
    m_reply.Clear();
    const Mem::Descriptor payload(request.GetPayload().data(), static_cast<std::uint32_t>(request.GetPayload().size()));
    // A handler that returns false, or no handler at all, means that no response is sent; the
    // source is not told and this side just logs it.
    if (NotifyRequest(request.GetSource(), request.GetProtocolId(), payload, m_reply)) {
        const int replySize = static_cast<int>(m_reply.GetPayloadSize());
        Log(Level::information, "[TEVO::ProxyClient] >> Sending RESPONSE (Dest %s Ticket 0x%08X Protocol %d Size %d)\r\n",
            request.GetSource().c_str(), request.GetTicket().Get(), protocol, replySize);
        if (!SendResponse(request.GetSource(), request.GetProtocolId(), request.GetTicket(), m_reply, GetTimeoutToUCode()))
            Log(Level::error, "[TEVO::ProxyClient] >> Failed to send RESPONSE (Dest %s Ticket 0x%08X Protocol %d Size %d)\r\n",
                request.GetSource().c_str(), request.GetTicket().Get(), protocol, replySize);
    } else {
        Log(Level::error, "[TEVO::ProxyClient] >> Failed to notify REQUEST (Source %s Ticket 0x%08X Protocol %d Size %d)\r\n",
            request.GetSource().c_str(), request.GetTicket().Get(), protocol, size);
    }
    return true;
}

bool ProxyClient::OnResponseReceived(const Mem::Descriptor& data)
{
    RemoteResponse response;
    if (!Decode(response, data)) {
        Log(Level::error, "[TEVO::ProxyClient] >> Failed to decode response from proxy\r\n");
        return false;
    }
    const char* delivered = response.WasDelivered() ? "YES" : "NO";
    const int size = static_cast<int>(response.GetPayload().size());
    const int protocol = static_cast<int>(response.GetProtocolId().Get());
    Log(Level::information, "[TEVO::ProxyClient] >> Received RESPONSE (Delivered %s Dest %s Ticket 0x%08X Protocol %d Size %d)\r\n",
        delivered, response.GetSource().c_str(), response.GetTicket().Get(), protocol, size);
    const Mem::Descriptor payload(response.GetPayload().data(), static_cast<std::uint32_t>(response.GetPayload().size()));
    // A response marked as not delivered goes to the handler as well, with delivered set to false.
    // A missing handler is logged, and the message still counts as received.
    if (!NotifyResponse(response.WasDelivered(), response.GetSource(), response.GetProtocolId(), response.GetTicket(), payload,
                        true))
        Log(Level::error,
            "[TEVO::ProxyClient] >> Failed to notify RESPONSE (Delivered %s Dest %s Ticket 0x%08X Protocol %d Size %d)\r\n",
            delivered, response.GetSource().c_str(), response.GetTicket().Get(), protocol, size);
    return true;
}

bool ProxyClient::NotifyRequest(const NodeId& source, ProtocolId protocol, const Mem::Descriptor& payload,
                                Mem::IWritable& reply)
{
    RequestHandler handler;
    {
        // The handler is copied and called after the lock is released, so it can register handlers
        // or send requests itself.
        Lock g(m_handlerLock);
        if (auto it = m_requestHandlers.find(protocol); it != m_requestHandlers.end())
            handler = it->second;
    }
    if (!handler) {
        Log(Level::error, "[TEVO::NotifyRequest] >> No user callback for protocol %d (Source %s)\r\n",
            static_cast<int>(protocol.Get()), source.c_str());
        return false;
    }
    const TimePoint start = m_now();
    const bool result = handler(source, payload, reply);
    // The rx figure is the time the local handler took, not a trip over the network. Sources
    // without an entry in m_rtt are answered but not measured.
    const nanoseconds spent = m_now() - start;
    Lock g(m_rttLock);
    if (auto it = m_rtt.find(source); it != m_rtt.end())
        it->second.rx->Add(spent);
    return result;
}

// fromProxy is false when CheckRequestsTimeout calls, which has already removed the request. When
// it is true, the request is looked up here, its round trip recorded and the entry removed. A
// ticket that is already gone adds no time, but the handler is called all the same.
bool ProxyClient::NotifyResponse(bool delivered, const NodeId& source, ProtocolId protocol, RemoteTicket ticket,
                                 const Mem::Descriptor& payload, bool fromProxy)
{
    if (fromProxy) {
        Lock g(m_requestLock);
        if (auto it = m_requests.find(ticket); it != m_requests.end()) {
            {
                // The one place that holds two of the client's locks at once: m_requestLock, then
                // m_rttLock. Taking them the other way round elsewhere could deadlock.
                Lock r(m_rttLock);
                if (auto s = m_rtt.find(source); s != m_rtt.end())
                    s->second.tx->Add(it->second.Elapsed(m_now()));
            }
            m_requests.erase(it);
        }
    }
    ResponseHandler handler;
    {
        Lock g(m_handlerLock);
        if (auto it = m_responseHandlers.find(protocol); it != m_responseHandlers.end())
            handler = it->second;
    }
    if (handler) {
        // No client lock is held here, so the handler may send its next request directly.
        handler(delivered, source, Ticket(ticket.Get()), payload);
        return true;
    }
    Log(Level::error, "[TEVO::NotifyResponse] >> No user callback for protocol %d (Source %s)\r\n",
        static_cast<int>(protocol.Get()), source.c_str());
    return false;
}

// ------------------------------------------------------------------ driving

void ProxyClient::ProcessTimeout()
{
    const TimePoint now = m_now();
    // The turns of the polling loop can be very frequent, so the three checks run only when more
    // than the check period has passed. With a period of 100 ms, calls at 40 and 100 ms after the
    // last check skip them and one at 101 ms runs them.
    if (now - m_lastTimeoutCheck > GetTimeoutCheckPeriod()) {
        m_lastTimeoutCheck = now;
        m_sender.CheckTimeout();
        CheckRequestsTimeout();
        CheckUcodeRequestTimeout();
    }
    PruneReceiveWindow(now);
}

void ProxyClient::CheckRequestsTimeout()
{
    // Expired requests are collected under the lock and reported after it, since the handlers may
    // send again and that needs m_requestLock.
    std::vector<ProxyClientRequest> expired;
    {
        const TimePoint now = m_now();
        Lock g(m_requestLock);
        for (auto it = m_requests.begin(); it != m_requests.end();) {
            if (it->second.HasTimeout(now)) {
                expired.push_back(it->second);
                it = m_requests.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const ProxyClientRequest& r : expired) {
        Log(Level::error, "[TEVO::ProxyClient] >> Request to %s with ticket 0x%08X (Protocol %d) timed out (> %d ms)\r\n",
            r.GetNodeId().c_str(), r.GetTicket().Get(), static_cast<int>(r.GetProtocolId().Get()), Millis(r.GetTimeout()));
        // The handler gets delivered = false and an empty payload, the same form as for a message
        // that could not be delivered.
        NotifyResponse(false, r.GetNodeId(), r.GetProtocolId(), r.GetTicket(), Mem::Descriptor(), false);
    }
}

// Drops records of messages on which no report came within DeliveryLifetime. Nobody is notified,
// because every recipient has its own deadline in m_requests.
void ProxyClient::CheckUcodeRequestTimeout()
{
    const TimePoint now = m_now();
    Lock g(m_deliveryLock);
    for (auto it = m_deliveries.begin(); it != m_deliveries.end();) {
        if (now - it->second.at > DeliveryLifetime)
            it = m_deliveries.erase(it);
        else
            ++it;
    }
}

// Waits up to limit for work and handles it. Returns true as soon as one turn has done something,
// and false when the time is up or a wait brought nothing.
bool ProxyClient::AsyncProcessing(const nanoseconds& limit)
{
    nanoseconds elapsed{0};
    // Right after work, what answers it is often microseconds away (the proxy's acceptance and
    // its delivery after a request, the caller's next request after a response): looked for
    // briefly before a wait that sleeps.
    bool look = m_justWorked.exchange(false) && limit > QRV::SockApi::BriefLookWindow;
    // Until this thread sleeps or returns, it looks at the sender's queue itself: a request or
    // response sent meanwhile (by a caller, or by a handler on this thread) only marks the queue,
    // and is written here, without the wake-up event's datagram.
    m_sender.AwakeUntilQueueSeen();
    for (;;) {
        QRV::SockApi::IPoll::PollEvent events[10];
        // A turn that woke up without useful work leaves the rest for the next one: with a limit
        // of 10 ms and 4 ms used, 6 ms remain. The clamp keeps the wait from going negative.
        const nanoseconds left = elapsed > limit ? nanoseconds(0) : limit - elapsed;
        // Measured with the real steady clock, not with m_now, because the poller sleeps in real
        // time even when a test clock is set.
        const auto before = std::chrono::steady_clock::now();
        int n = 0;
        if (look) {
            look = false;
            n = QRV::SockApi::LookBriefly([&] { return m_poller.Wait(events, 10, nanoseconds(0)); },
                                          [&] { return m_sender.QueueMarked(); });
        }
        bool marked = false;
        if (n == 0) {
            // A marked queue means that there is something to write now, so the sleeping wait is
            // skipped and WriteQueued runs below.
            marked = m_sender.QueueSeen();
            if (!marked)
                n = m_poller.Wait(events, 10, left);
            m_sender.AwakeUntilQueueSeen();
        }
        elapsed += std::chrono::steady_clock::now() - before;
        // Runs on every turn, busy or idle, so steady traffic cannot hold up the timeouts.
        // Handlers of expired requests are therefore called on this thread.
        ProcessTimeout();
        bool processed = marked && m_sender.WriteQueued();
        for (int i = 0; i < n; ++i) {
            void* source = events[i].data;
            // The cast matters: a base class pointer can differ from the address of the object
            // itself, and the poller was given the socket interface.
            if (source == static_cast<QRV::SockApi::ISocket*>(&m_server)) {
                // The poller has said which of the server's descriptors is ready.
                processed |= m_server.ProcessReady(events[i].descriptor) > 0;
            } else if (source == static_cast<QRV::SockApi::ISocket*>(&m_sender)) {
                // The wake-up asks for writes, the connection for reads; a descriptor that is
                // neither (one replaced since) gets both.
                const int fd = events[i].descriptor;
                const bool rx = !m_sender.IsWakeUp(fd) && m_sender.ProcessRx();
                const bool tx = !m_sender.IsConnection(fd) && m_sender.ProcessTx();
                processed |= rx || tx;
            } else if (source == static_cast<QRV::SockApi::ISocket*>(&m_event)) {
                // Clears the event, which would otherwise stay ready and end the next wait at
                // once. It counts as work, so control returns to m_async, whose notify function
                // raised it.
                m_event.Reset();
                processed = true;
            }
        }
        // What was sent while this turn ran is written before the thread sleeps or returns.
        if (m_sender.QueueSeen())
            processed |= m_sender.WriteQueued();
        if (processed) {
            // Remembered for the next call, which then looks briefly before it sleeps.
            m_justWorked = true;
            return true;
        }
        // An empty or failed wait ends the call. Events that led to no work go round again while
        // time is left.
        if (n <= 0 || elapsed >= limit)
            return false;
        m_sender.AwakeUntilQueueSeen();
    }
}

// One turn that does not sleep: a limit of zero leaves zero for the poller, so ready events are
// handled and due timeouts checked.
void ProxyClient::Process() { m_async.WaitFor(nanoseconds(0)); }

// ------------------------------------------------------------------ statistics

void ProxyClient::CreateRttStats(const NodeId& id)
{
    Lock g(m_rttLock);
    // Assigning, not inserting, starts a node that comes back with empty figures.
    m_rtt[id] = RttMsgStats();
}

void ProxyClient::RemoveRttStats(const NodeId& id)
{
    Lock g(m_rttLock);
    m_rtt.erase(id);
}

// Shares ownership, so the result stays usable after the node is removed from m_rtt. An unknown
// node gives nullptr.
std::shared_ptr<ProxyClient::Stat> ProxyClient::GetTxRttStats(const NodeId& id) const
{
    Lock g(m_rttLock);
    auto it = m_rtt.find(id);
    return it == m_rtt.end() ? nullptr : it->second.tx;
}

std::shared_ptr<ProxyClient::Stat> ProxyClient::GetRxRttStats(const NodeId& id) const
{
    Lock g(m_rttLock);
    auto it = m_rtt.find(id);
    return it == m_rtt.end() ? nullptr : it->second.rx;
}

DataModel::RttInfos ProxyClient::ToRttInfos(const NodeId& id, const RttMsgStats& stats)
{
    auto side = [](const Stat& s) {
        // Without samples there is no meaningful minimum or maximum, so both are given as 0.
        const bool any = s.GetCount() != 0;
        return DataModel::RttInfo(any ? s.GetMin() : nanoseconds(0), s.GetMean(), any ? s.GetMax() : nanoseconds(0),
                                  s.GetCount());
    };
    return DataModel::RttInfos(id, side(*stats.tx), side(*stats.rx));
}

DataModel::RttInfos ProxyClient::GetRttStatsOfMachine(const NodeId& id) const
{
    Lock g(m_rttLock);
    auto it = m_rtt.find(id);
    return it == m_rtt.end() ? DataModel::RttInfos(id) : ToRttInfos(id, it->second);
}

std::vector<DataModel::RttInfos> ProxyClient::GetRttStats() const
{
    // Asked before m_rttLock is taken: the engine's callbacks take that lock too, and calling the
    // engine while holding it could deadlock.
    const NodeId mine = m_engine ? m_engine->GetMyNodeId() : NodeId();
    Lock g(m_rttLock);
    std::vector<DataModel::RttInfos> out;
    out.reserve(m_rtt.size());
    for (const auto& [id, stats] : m_rtt)
        if (!(id == mine))
            out.push_back(ToRttInfos(id, stats));
    return out;
}

void ProxyClient::ResetStats()
{
    Lock g(m_rttLock);
    for (auto& [id, stats] : m_rtt) {
        // Reset in place, so statistics already handed out by the getters are cleared as well.
        stats.tx->Reset();
        stats.rx->Reset();
    }
}

// Adds three stages, so one message can count several times: a request to 3 nodes that has left
// the queue but has no report yet counts 1 delivery and 3 requests, that is 4. The locks are taken
// one after another, so under load the sum is not an exact snapshot.
std::uint32_t ProxyClient::GetNbInQueue() const
{
    std::size_t n = m_sender.GetNbInQueue();
    {
        Lock g(m_deliveryLock);
        n += m_deliveries.size();
    }
    Lock g(m_requestLock);
    return static_cast<std::uint32_t>(n + m_requests.size());
}

DataModel::Bandwidth ProxyClient::GetTxBandwidth() const { return m_sender.GetBandwidth(); }

DataModel::Bandwidth ProxyClient::GetRxBandwidth() const
{
    Lock g(m_receiveLock);
    // Nothing is pruned here; the figure is as fresh as the last incoming message or
    // ProcessTimeout.
    return m_rxWindow.Rate();
}

} // namespace QRV::Tevo::Messaging
