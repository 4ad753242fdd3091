/*
 * Declares request and response messaging in three interface layers, with ProxyClient as the
 * concrete class. The base layer knows no protocol ids, the next adds an id to handlers and sends,
 * and the last adds the two links and the processing step. A send returns a status and a ticket
 * per destination, and the outcome of each ticket comes later through a response handler.
 * Requests, deliveries, handlers, the receive window and round-trip statistics are kept in
 * separate tables, each with a mutex declared beside it. Time-outs are noticed by checks that
 * follow the waits, so the owner has to keep driving the client.
 */
#pragma once
// Requests and responses exchanged with the other servers through the network
// proxy. The outgoing link is an asynchronous sender to the proxy's messaging
// service (command 0 request, 1 response); the incoming link is a command
// server on which the proxy delivers the other servers' requests and
// responses. Every (recipient, ticket) of a request ends once for its response
// handler: response, not delivered, or timed out. No thread of its own: the
// owner drives the async processor (Wait, WaitFor or Process).
#include <QRV/Generic/Memory/Frames.h>
#include <QRV/Generic/Profiler/Profiler.h>
#include <QRV/Generic/StackMap.h>
#include <QRV/Generic/Threading.h>
#include <QRV/SockApi/Cmd.h>
#include <QRV/SockApi/Poller.h>
#include <QRV/Tevo/Async.h>
#include <QRV/Tevo/Clock.h>
#include <QRV/Tevo/DataModel/Bandwidth.h>
#include <QRV/Tevo/DataModel/MessagingStats.h>
#include <QRV/Tevo/Discovery/Engine.h>
#include <QRV/Tevo/Messaging/AsyncSender.h>
#include <QRV/Tevo/Messaging/ByteWindow.h>
#include <QRV/Tevo/Messaging/Records.h>
#include <QRV/Tevo/RecordSupport.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace QRV::Tevo::Messaging {

// Node ids order by unsigned bytes, a prefix first.
struct NodeIdLess {
    // "AB" against "ABC" compares two equal bytes, then the shorter length gives -1, so "AB" is
    // less. A byte 0x80 orders after 0x7F, whatever the sign of char.
    bool operator()(const NodeId& a, const NodeId& b) const noexcept { return Detail::CompareUnsigned(a, b) < 0; }
};

// The defaults are already the failure answer, not sent with ticket 0, so an entry needs filling
// only when its send succeeded.
struct SendStatus {
    bool sent = false;
    RemoteTicket ticket{};
};
// One entry per destination id (at most 64), in ascending id order.
using SendResult = QRV::Generic::stack_map<NodeId, SendStatus, 64, NodeIdLess>;

// The view for code that has no protocol of its own: handlers and sends carry no protocol id here,
// and the next layer supplies the overrides.
class IServiceProvider {
public:
    using ResponseHandler = std::function<void(bool delivered, const NodeId& source, Ticket ticket,
                                               const QRV::Generic::Memory::Descriptor& payload)>;
    using RequestHandler = std::function<bool(const NodeId& source, const QRV::Generic::Memory::Descriptor& payload,
                                              QRV::Generic::Memory::IWritable& reply)>;

    // Virtual because CreateProxyClient gives the client out as a pointer to an interface, and it
    // is deleted through that pointer.
    virtual ~IServiceProvider();
    virtual bool RegisterOnResponseReceived(ResponseHandler handler) = 0;
    virtual bool RegisterOnRequestReceived(RequestHandler handler) = 0;
    virtual std::uint32_t GetNbInQueue() const = 0;
    virtual DataModel::Bandwidth GetTxBandwidth() const = 0;
    virtual DataModel::Bandwidth GetRxBandwidth() const = 0;
    virtual std::vector<DataModel::RttInfos> GetRttStats() const = 0;
    virtual DataModel::RttInfos GetRttStatsOfMachine(const NodeId& id) const = 0;
    virtual void ResetStats() = 0;
    // Look results up by id and not by position in `ids`: sending to "B" then "A" gives the
    // entries in the order "A", "B", and an id given twice has one entry.
    virtual SendResult IService_Send(const NodeId* ids, unsigned count, const QRV::Generic::Memory::ISgList& payload,
                                     const std::chrono::nanoseconds& timeout) = 0;

    // One recipient: the outcome of its entry, or false and ticket 0.
    SendStatus Send(const NodeId& id, const QRV::Generic::Memory::ISgList& payload,
                    const std::chrono::nanoseconds& timeout);
};

// Overrides the three calls without a protocol id and declares matching ones that take it, so a
// concrete client has to implement only the forms with a protocol.
class IEndpointProvider : public IServiceProvider {
public:
    using IServiceProvider::RegisterOnRequestReceived;
    using IServiceProvider::RegisterOnResponseReceived;

    bool RegisterOnResponseReceived(ResponseHandler handler) override;
    bool RegisterOnRequestReceived(RequestHandler handler) override;
    SendResult IService_Send(const NodeId* ids, unsigned count, const QRV::Generic::Memory::ISgList& payload,
                             const std::chrono::nanoseconds& timeout) override;

    virtual bool RegisterOnResponseReceived(ProtocolId protocol, ResponseHandler handler) = 0;
    virtual bool RegisterOnRequestReceived(ProtocolId protocol, RequestHandler handler) = 0;
    virtual IAsync* GetAsyncProcessor() = 0;
    virtual void ProcessByPolling() = 0;
    virtual IEndpointProvider& SetTimeoutCheckPeriod(std::chrono::nanoseconds period) = 0;
    virtual void SetLogger(std::shared_ptr<QRV::SockApi::ILogger> logger) = 0;
    virtual SendResult IEndpoint_Send(ProtocolId protocol, const NodeId* ids, unsigned count,
                                      const QRV::Generic::Memory::ISgList& payload,
                                      const std::chrono::nanoseconds& timeout) = 0;
};

// Adds what is specific to the proxy: the endpoint to listen on for incoming traffic, the one to
// connect to for outgoing traffic, and a processing step.
class IProxyClient : public IEndpointProvider {
public:
    virtual int Listen(const QRV::SockApi::Endpoint& endpoint) = 0;
    virtual bool Connect(const QRV::SockApi::Endpoint& endpoint) = 0;
    virtual void Process() = 0;
};

// An entry of the request table: one (recipient, ticket) waiting for its outcome.
class ProxyClientRequest {
public:
    // The time-out comes before the creation time in the parameters, but the members are declared
    // the other way round; the initializer list follows the members, which is the order they are
    // built in.
    ProxyClientRequest(const NodeId& id, ProtocolId protocol, RemoteTicket ticket, std::chrono::nanoseconds timeout,
                       TimePoint created)
        : m_id(id), m_protocol(protocol), m_ticket(ticket), m_created(created), m_timeout(timeout)
    {
    }
    const NodeId& GetNodeId() const noexcept { return m_id; }
    // Returns a copy in spite of its name: the method is const, so the entry keeps its id and can
    // still be used afterwards.
    NodeId MoveNodeId() const { return m_id; }
    ProtocolId GetProtocolId() const noexcept { return m_protocol; }
    RemoteTicket GetTicket() const noexcept { return m_ticket; }
    std::chrono::nanoseconds GetTimeout() const noexcept { return m_timeout; }
    TimePoint GetCreated() const noexcept { return m_created; }
    std::chrono::nanoseconds Elapsed(TimePoint now) const { return now - m_created; }
    // Strictly greater: with a time-out of 100 ms, an entry exactly 100 ms old is still waiting
    // and one a nanosecond older has expired. A time-out of 0 expires as soon as the clock moves
    // past the creation time.
    bool HasTimeout(TimePoint now) const { return Elapsed(now) > m_timeout; }

private:
    NodeId m_id;
    ProtocolId m_protocol;
    RemoteTicket m_ticket;
    TimePoint m_created;
    std::chrono::nanoseconds m_timeout;
};

class ProxyClient : public IProxyClient {
public:
    using Stat = QRV::Generic::Stat<std::chrono::nanoseconds>;
    // Each new entry makes its own two Stat objects, so neither pointer starts null. Copying the
    // struct shares them: samples added through one copy show in the other.
    struct RttMsgStats {
        std::shared_ptr<Stat> tx = std::make_shared<Stat>();
        std::shared_ptr<Stat> rx = std::make_shared<Stat>();
    };
    static constexpr unsigned ReceiveSize = 524288;
    // Taken from RemoteMsg so that one header has room for each recipient of a send. The capacity
    // of SendResult is a separate literal 64 and has to change together with it.
    static constexpr unsigned MaxRecipients = RemoteMsg::MaxRecipients;
    static constexpr unsigned MaxPayloadFragments = 99;
    // Counts of nanoseconds: 5000000000 is 5 s, and the 10000000 of the next constant is 10 ms.
    static constexpr std::chrono::nanoseconds DeliveryLifetime{5000000000};
    static constexpr std::chrono::nanoseconds AddedTimeout{10000000};

    explicit ProxyClient(Discovery::IEngine* engine);
    ~ProxyClient() override;
    ProxyClient(const ProxyClient&) = delete;
    ProxyClient& operator=(const ProxyClient&) = delete;

    using IEndpointProvider::RegisterOnRequestReceived;
    using IEndpointProvider::RegisterOnResponseReceived;

    std::uint32_t GetNbInQueue() const override;
    DataModel::Bandwidth GetTxBandwidth() const override;
    DataModel::Bandwidth GetRxBandwidth() const override;
    std::vector<DataModel::RttInfos> GetRttStats() const override;
    DataModel::RttInfos GetRttStatsOfMachine(const NodeId& id) const override;
    void ResetStats() override;
    // Declaring this overload alone would hide the one without a protocol id from callers holding
    // a ProxyClient; the using declarations above keep both visible.
    bool RegisterOnResponseReceived(ProtocolId protocol, ResponseHandler handler) override;
    bool RegisterOnRequestReceived(ProtocolId protocol, RequestHandler handler) override;
    // Points at a member, so it is never null, stays owned by the client and must not be used
    // after the client is gone.
    IAsync* GetAsyncProcessor() override { return &m_async; }
    void ProcessByPolling() override { Process(); }
    // Narrows the return type to ProxyClient, so that a chain can go on with setters the interface
    // lacks, such as SetAsyncPulsePeriod.
    ProxyClient& SetTimeoutCheckPeriod(std::chrono::nanoseconds period) override;
    void SetLogger(std::shared_ptr<QRV::SockApi::ILogger> logger) override;
    SendResult IEndpoint_Send(ProtocolId protocol, const NodeId* ids, unsigned count,
                              const QRV::Generic::Memory::ISgList& payload,
                              const std::chrono::nanoseconds& timeout) override;
    int Listen(const QRV::SockApi::Endpoint& endpoint) override;
    bool Connect(const QRV::SockApi::Endpoint& endpoint) override;
    void Process() override;

    int GetPort() const { return m_server.GetPort(); }
    // Hands out shared ownership, so a Stat obtained here stays usable even if its node's entry is
    // removed from the table meanwhile.
    std::shared_ptr<Stat> GetTxRttStats(const NodeId& id) const;
    std::shared_ptr<Stat> GetRxRttStats(const NodeId& id) const;
    // The periods are stored as plain nanosecond counts, because an atomic integer can be read
    // here without a lock; the getters turn the count back into a duration.
    std::chrono::nanoseconds GetTimeoutCheckPeriod() const { return std::chrono::nanoseconds(m_checkPeriod.load()); }
    ProxyClient& SetAsyncPulsePeriod(std::chrono::nanoseconds period);
    std::chrono::nanoseconds GetAsyncPulsePeriod() const { return std::chrono::nanoseconds(m_pulsePeriod.load()); }
    ProxyClient& SetTimeoutToUCode(std::chrono::nanoseconds timeout);
    std::chrono::nanoseconds GetTimeoutToUCode() const { return std::chrono::nanoseconds(m_timeoutToUcode.load()); }
    // Time-outs, the receive window and the periods read this clock; the sender gets it too.
    void SetClock(NowFunction now);

    // The incoming link's handler and the sender's callback, public so that
    // they can be driven without sockets.
    bool OnIncoming(int command, const unsigned char* data, unsigned length, QRV::Generic::Memory::IWritable& reply);
    void OnMessageSent(bool ok, Ticket ticket, CmdId command, const QRV::Generic::Memory::Descriptor& reply);
    // Time-out checks, as after every wait of the poller.
    void ProcessTimeout();

private:
    // What is remembered of one send: the id and ticket of each recipient and the protocol, the
    // same values NotifyResponse takes to report an outcome.
    struct Delivery {
        std::vector<Recipient> recipients;
        ProtocolId protocol;
        TimePoint at;
    };

    template <typename... A>
    void Log(QRV::SockApi::ILogger::level level, const char* format, A... args);
    // Gets the command number with the bytes, while the two methods after it get bytes alone, so
    // the kind of record must be settled before either is called.
    bool OnMessageReceived(int command, const QRV::Generic::Memory::Descriptor& data);
    bool OnRequestReceived(const QRV::Generic::Memory::Descriptor& data);
    bool OnResponseReceived(const QRV::Generic::Memory::Descriptor& data);
    bool NotifyRequest(const NodeId& source, ProtocolId protocol, const QRV::Generic::Memory::Descriptor& payload,
                       QRV::Generic::Memory::IWritable& reply);
    bool NotifyResponse(bool delivered, const NodeId& source, ProtocolId protocol, RemoteTicket ticket,
                        const QRV::Generic::Memory::Descriptor& payload, bool fromProxy);
    bool SendResponse(const NodeId& destination, ProtocolId protocol, RemoteTicket ticket,
                      const QRV::Generic::Memory::ISgList& reply, std::chrono::nanoseconds timeout);
    void CheckRequestsTimeout();
    void CheckUcodeRequestTimeout();
    bool AsyncProcessing(const std::chrono::nanoseconds& limit);
    void CreateRttStats(const NodeId& id);
    void RemoveRttStats(const NodeId& id);
    // ByteWindow drops old samples only when told to, so a rate read without pruning still counts
    // bytes older than 2 s. With 4000 bytes left in the window, the rate is 4000 * 1000000 /
    // 2000000 = 2000 bytes per second.
    void PruneReceiveWindow(TimePoint now);
    // Static, so it has no client whose lock it could take: a caller passing an entry of m_rtt has
    // to keep that entry guarded during the call.
    static DataModel::RttInfos ToRttInfos(const NodeId& id, const RttMsgStats& stats);

    // A plain pointer: nothing here keeps the engine alive.
    Discovery::IEngine* m_engine;
    std::vector<Discovery::CallbackId> m_subscriptions;
    // Declared before the tables, so it is destroyed after them; its callback must no longer run
    // once the members start to go.
    AsyncSender m_sender;
    QRV::SockApi::CmdServer m_server;
    QRV::SockApi::Poller m_poller;
    QRV::Generic::Memory::MixedFrame m_reply;
    // The mutexes are mutable so that const getters can lock them.
    mutable QRV::Generic::Mutex m_deliveryLock;
    // One entry per send, which may cover up to 64 recipients, whereas m_requests below has one
    // entry per recipient's ticket.
    std::map<Ticket, Delivery> m_deliveries;
    mutable QRV::Generic::Mutex m_requestLock;
    // ProxyClientRequest has no default constructor, so operator[] does not compile on this map;
    // use find and emplace.
    std::map<RemoteTicket, ProxyClientRequest> m_requests;
    mutable QRV::Generic::Mutex m_handlerLock;
    std::map<ProtocolId, RequestHandler> m_requestHandlers;
    std::map<ProtocolId, ResponseHandler> m_responseHandlers;
    mutable QRV::Generic::Mutex m_loggerLock;
    std::shared_ptr<QRV::SockApi::ILogger> m_logger;
    Data::AsyncCustomized m_async;
    QRV::SockApi::SocketEvent m_event;
    mutable QRV::Generic::Mutex m_receiveLock;
    // Has no lock of its own, so adding, pruning and reading the rate all need m_receiveLock.
    ByteWindow m_rxWindow;
    mutable QRV::Generic::Mutex m_rttLock;
    std::map<NodeId, RttMsgStats, NodeIdLess> m_rtt;
    NowFunction m_now = SteadyNow;
    TimePoint m_lastTimeoutCheck;
    // Nanoseconds: the pulse and check periods both start at 100 ms, and the time-out after them
    // at 10 s.
    std::atomic<std::int64_t> m_pulsePeriod{100000000};
    std::atomic<std::int64_t> m_checkPeriod{100000000};
    std::atomic<std::int64_t> m_timeoutToUcode{10000000000};
    std::atomic<bool> m_running{false};
    // The driving thread's last turn did work: its next wait looks briefly before it sleeps.
    std::atomic<bool> m_justWorked{false};
};

// The one client of the engine, following `engine`'s node table.
std::unique_ptr<IProxyClient> CreateProxyClient(Discovery::IEngine* engine);

} // namespace QRV::Tevo::Messaging
