/*
 * Plays the proxy's side of a host's network connection in a simulation, over real sockets. Three
 * services take the host's discovery, monitoring and messaging commands and answer as scripted,
 * while two client links go the other way: one pushes node notifications, the other delivers
 * messages. The setters and the service handlers meet in one State under its mutex, and later or
 * blocking work towards the host goes through a single worker thread. Notifications can only go
 * out once the host has registered, since that command connects their link.
 */
#include <Sim/PeerBoards/CommandBoard.h>
#include <pthread.h>
#include <Sim/PeerBoards/NetworkProxyBoard.h>

#include <QRV/Generic/Hash.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace Sim::PeerBoards {

namespace Mem = QRV::Generic::Memory;
namespace Proto = QRV::Tevo::Discovery::Internal::Protocol;
namespace Msg = QRV::Tevo::Messaging;
namespace DM = QRV::Tevo::DataModel;
using Bytes = NetworkProxyBoard::Bytes;
using namespace std::chrono_literals;

namespace {

// Reads the command and ticket of a frame, which travel high byte first: 00 00 01 02 gives 258.
// Each byte is widened before its shift so that a high bit never lands in a signed int.
std::uint32_t LoadBE(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
// The messaging header's keys and lengths are low byte first, unlike the frame header: 02 01 00 00
// gives 258.
std::uint32_t LoadLE(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

Bytes ToBytes(const QRV::Generic::Serialization::IKLVSerializable& record)
{
    Bytes out;
    record.ToKLV(out);
    return out;
}

// Turns an exception from parsing into a plain false, so that malformed bytes from a peer end in a
// refusal by the handler and do not unwind through the service's thread.
template <typename R>
bool Decode(R& record, const unsigned char* data, unsigned size)
{
    try {
        return record.FromKLV(data, size);
    } catch (const std::exception&) {
        return false;
    }
}

// Length of the messaging header in front of the payload: its items run up
// to and including the protocol id, the last one written.
std::optional<unsigned> HeaderLength(const unsigned char* data, unsigned size)
{
    // Invariant: at never exceeds size, so size - at cannot wrap. Each item is a 4-byte key, a
    // 4-byte length and its value; a first item of length 4 moves at from 0 to 12.
    unsigned at = 0;
    while (size - at >= 8) {
        const std::uint32_t key = LoadLE(data + at);
        const std::uint32_t length = LoadLE(data + at + 4);
        // Compared by subtraction because at + 8 + length could overflow for a huge length. The
        // loop condition guarantees the 8 bytes taken off here.
        if (length > size - at - 8)
            return std::nullopt;
        at += 8 + length;
        if (key == Msg::Keys::ProtocolId)
            return at;
    }
    // The items ended without a protocol id, so there is no telling where the payload starts.
    return std::nullopt;
}

// A ticketed command service that may also stay silent: the handler gives a
// status and data, or nothing (no reply at all).
class ScriptedService {
public:
    // The status becomes the ninth byte of the reply frame and the data follows it; empty data
    // leaves a frame of just those 9 bytes.
    struct Reply {
        std::uint8_t status = 0;
        Bytes data;
    };
    using Handler = std::function<std::optional<Reply>(int command, const unsigned char* data, unsigned size)>;

    // The 8 extra bytes hold the command and ticket, so that size is the largest payload alone.
    explicit ScriptedService(unsigned size) : m_server(size + 8) {}
    ~ScriptedService() { Stop(); }

    // Returns the bound port, or -1 when binding fails, in which case no thread is started. The
    // handler is stored before the loop starts because the loop's thread calls it without a lock.
    int Start(const QRV::SockApi::Endpoint& endpoint, Handler handler)
    {
        m_handler = std::move(handler);
        m_server.RegisterHandler([this](const unsigned char* data, unsigned size, Mem::IWritable& reply) {
            if (size < 8)
                return false;
            // A request is 4 bytes of command, 4 bytes of ticket, then the payload; the handler
            // sees only the command and the payload.
            const auto answer = m_handler(static_cast<int>(LoadBE(data)), data + 8, size - 8);
            // True with nothing written to reply is how silence is expressed, as opposed to the
            // false given for a frame too short to hold its header.
            if (!answer)
                return true;
            // The command and ticket are echoed byte for byte, which lets the client match the
            // reply to its request, and the status is put behind them.
            unsigned char header[9];
            std::memcpy(header, data, 8);
            header[8] = answer->status;
            reply.Add(header, 9);
            if (!answer->data.empty())
                reply.Add(answer->data.data(), static_cast<std::uint32_t>(answer->data.size()));
            return true;
        });
        m_port = m_server.Bind(endpoint);
        if (m_port <= 0)
            return -1;
        m_loop.Start(m_server, "sim-proxysvc", m_afterReplies);
        return m_port;
    }
    // Work of the handlers that follows their replies, run by the service's thread once the
    // replies of a turn are sent. Set before Start.
    void SetAfterReplies(std::function<void()> work) { m_afterReplies = std::move(work); }
    void Stop() { m_loop.Stop(); }
    int Port() const { return m_port; }

private:
    QRV::SockApi::Server m_server;
    Handler m_handler;
    std::function<void()> m_afterReplies;
    int m_port = -1;
    // Last: its thread, which calls the handler, stops before the rest goes.
    ServeLoop m_loop;
};

// Runs tasks at their due time on one thread, in due-time order.
class Worker {
public:
    Worker() : m_thread([this] { Run(); }) { pthread_setname_np(m_thread.native_handle(), "sim-proxywork"); }
    // A task already running is finished before the join returns, but tasks still queued are
    // dropped. A future whose promise was held by a dropped task then reports a broken promise.
    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void Post(std::function<void()> task, std::chrono::milliseconds delay = 0ms)
    {
        bool first;
        {
            std::lock_guard lock(m_mutex);
            const auto due = std::chrono::steady_clock::now() + delay;
            // A task due after the earliest one changes nothing of the worker's wait.
            first = m_tasks.empty() || due < m_tasks.begin()->first;
            // Equal due times keep their order of insertion in a multimap, so tasks posted for the
            // same instant run in the order they were posted.
            m_tasks.emplace(due, std::move(task));
        }
        if (first)
            m_wake.notify_all();
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            if (m_tasks.empty()) {
                m_wake.wait(lock);
                continue;
            }
            // Read afresh after each wake: a task posted during the wait may be due earlier than
            // the one waited for, and a wake may also be spurious.
            const auto due = m_tasks.begin()->first;
            if (std::chrono::steady_clock::now() < due) {
                m_wake.wait_until(lock, due);
                continue;
            }
            // The task leaves the map before it runs, and runs without the lock, so that other
            // threads, and the task itself, can post meanwhile. A long task delays those behind
            // it, as there is only one thread.
            auto task = std::move(m_tasks.begin()->second);
            m_tasks.erase(m_tasks.begin());
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> m_tasks;
    bool m_stop = false;
    // Declared last so that the mutex, the condition and the map exist before Run starts using
    // them.
    std::thread m_thread;
};

// One command client, its replies copied out under its lock.
struct Link {
    std::mutex mutex;
    QRV::SockApi::CmdClient client{65535};
    bool connected = false;

    // Gives nothing both when the link is not connected and when no reply came in time. The lock
    // is held for the whole exchange, so a Connect or Close from the discovery service may wait
    // until the timeout has passed.
    std::optional<Bytes> Exchange(int command, const Bytes& data, std::chrono::milliseconds timeout)
    {
        std::lock_guard lock(mutex);
        if (!connected)
            return std::nullopt;
        Mem::SgList<1> list;
        list.Add(Mem::Descriptor(data.data(), static_cast<std::uint32_t>(data.size())));
        const Mem::Descriptor reply = client.SendSynchronous(static_cast<unsigned>(command), list, timeout);
        if (!reply.GetPointer())
            return std::nullopt;
        return Bytes(reply.GetPointer(), reply.GetPointer() + reply.GetSize());
    }
    void Connect(const QRV::SockApi::Endpoint& endpoint)
    {
        std::lock_guard lock(mutex);
        // A failed connection is not reported here; it shows later as exchanges that return
        // nothing.
        connected = client.Connect(endpoint);
    }
    void Close()
    {
        std::lock_guard lock(mutex);
        client.Close();
        connected = false;
    }
};

// A delivery to the host, answered 0 or 0xFF: the command server's status byte is not
// visible through SendSynchronous, so the deliverer reads replies itself. Deliveries are sent
// by the worker (one at a time, sent then awaited) or, when due at once, by the messaging
// service right after its acceptance (awaited by the worker): a reply read while awaiting
// another is kept for its own waiter.
class Deliverer {
public:
    // The delivery's ticket, 0 when it could not be sent.
    unsigned Send(int command, const Bytes& data)
    {
        Mem::SgList<1> list;
        list.Add(Mem::Descriptor(data.data(), static_cast<std::uint32_t>(data.size())));
        unsigned ticket = 0;
        // Zero can stand for failure because real tickets are never 0.
        return client.SendAsynchronous(static_cast<unsigned>(command), list, ticket) ? ticket : 0;
    }
    // The host's status for the delivery of `ticket`, -1 for none within 3 s or a failed read.
    int Await(unsigned ticket)
    {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < deadline) {
            // Kept replies are looked at before reading. If the reply to ticket 6 came in while 5
            // was awaited, the wait for 6 finds it here at once. Taking it out keeps the map down
            // to replies nobody has collected yet.
            if (const auto it = answered.find(ticket); it != answered.end()) {
                const int status = it->second;
                answered.erase(it);
                return status;
            }
            // Raw read of the reply header to see the status byte.
            unsigned char head[9] = {};
            // The header buffer is cleared on each pass, so a read that brings no frame leaves
            // ticket 0 and the loop goes on to its deadline. The last read may overrun that
            // deadline by up to 100 ms.
            Mem::SgList<1> headers;
            headers.Add(Mem::Descriptor(head, 9));
            const Mem::Descriptor rest = client.Read(headers, 100ms);
            if (!rest.GetPointer())
                return -1;
            if (const unsigned got = LoadBE(head + 4); got != 0) // tickets are never 0: a reply came
                answered[got] = head[8];
        }
        return -1;
    }
    bool Connect(const QRV::SockApi::Endpoint& endpoint)
    {
        // Replies kept from an earlier connection answer deliveries of that connection only, so
        // they must not survive into the new one.
        answered.clear();
        connected = client.Connect(endpoint);
        return connected;
    }
    void Close()
    {
        client.Close();
        connected = false;
        answered.clear();
    }

    QRV::SockApi::CmdClient client{65535};
    bool connected = false;

private:
    // Ticket to status, for replies read while waiting for another ticket. Guarded, like the
    // client, by the deliverMutex of State.
    std::map<unsigned, int> answered;
};

} // namespace

// What the services, the worker and the public methods share. The mutex guards the scripted
// settings and the records; deliverMutex guards the deliverer. Where both are needed, deliverMutex
// is taken first, and mutex is never held across a socket call or a sleep.
struct NetworkProxyBoard::State {
    mutable std::mutex mutex;
    Endpoints endpoints;
    // discovery
    std::vector<QRV::Tevo::Node> nodes;
    NodeId hostId = "host";
    NodeId masterId;
    bool refuse = false;
    bool active = false;
    bool registered = false;
    QRV::SockApi::Endpoint hostEndpoint;
    int keepAlives = 0;
    // The number the next Push will carry. It moves on only when the host accepts a notification,
    // wraps from 255 to 0, and goes back to 254 at each registration.
    std::uint8_t nextSequence = 254;
    // messaging
    Acceptance acceptance = Acceptance::Accept;
    std::chrono::milliseconds acceptanceDelay{0};
    struct Script {
        Remote behaviour = Remote::Answer;
        Bytes answer;
        std::chrono::milliseconds delay{0};
    };
    // Behaviour by recipient id. A recipient without an entry is answered as not delivered.
    std::map<NodeId, Script> remotes;
    std::vector<Handed> handed;
    // Counts on when recording is off, while the list stands still: three messages with recording
    // and two without give a count of 5 and a list of 3.
    std::size_t handedCount = 0;
    bool recording = true;
    // One entry per recorded delivery: the host's status byte, or -1 when it could not be sent or
    // was not answered. Deliveries made through DeliverRaw report to their future and do not
    // appear here.
    std::vector<int> deliveries;
    // monitoring
    DM::NetworkMonitoringInfo monitoring;
    std::uint8_t resetFlag = 0;
    // When set, it replaces the whole answer, including the trailing reset flag.
    std::optional<Bytes> rawMonitoring;
    bool silent = false;
    std::uint8_t monitoringStatus = 0;
    std::chrono::milliseconds monitoringDelay{0};
    std::vector<std::uint32_t> keys;
    DM::ServiceInfo messagingInfo;

    CommandBoard discovery;
    ScriptedService messaging{600000};
    ScriptedService monitor{65535};
    Link pusher;
    std::mutex deliverMutex;
    Deliverer deliverer;
    // Deliveries due at once, handed by the messaging service's handler; its thread sends them
    // after its acceptance (only that thread touches them).
    std::vector<std::pair<int, Bytes>> dueNow;
    // Last member, so it is destroyed first: its thread is joined while everything its tasks use
    // still exists.
    Worker worker;

    // Takes the mutex itself, and that mutex is not recursive, so callers must have released it.
    Bytes NodesResponse()
    {
        std::lock_guard lock(mutex);
        return ToBytes(Proto::GetNodesResponse(nodes, hostId, masterId));
    }
    // Sends one delivery and waits for its status, connecting first if there is no link. It can
    // block for about 3 s with deliverMutex held, which is why it runs on the worker.
    int Deliver(int command, const Bytes& data)
    {
        std::lock_guard lock(deliverMutex);
        if (!deliverer.connected) {
            // The endpoint is copied out so that connecting does not hold up the setters and
            // handlers that need the mutex.
            QRV::SockApi::Endpoint endpoint;
            {
                std::lock_guard state(mutex);
                endpoint = endpoints.hostMessaging;
            }
            if (!deliverer.Connect(endpoint))
                return -1;
        }
        const unsigned ticket = deliverer.Send(command, data);
        return Settle(ticket ? deliverer.Await(ticket) : -1);
    }
    // Under deliverMutex: a delivery that failed closes the link (the next one connects again).
    int Settle(int status)
    {
        if (status < 0)
            deliverer.Close();
        return status;
    }
    void Record(int status)
    {
        std::lock_guard lock(mutex);
        deliveries.push_back(status);
    }
    void PostDelivery(int command, Bytes data, std::chrono::milliseconds delay)
    {
        // The status is recorded after Deliver has returned and released deliverMutex.
        worker.Post([this, command, data = std::move(data)] { Record(Deliver(command, data)); }, delay);
    }
    // A delivery due at once: sent by the messaging service's thread once its acceptance is out,
    // as the proxy forwards an answer that is there, without a hand-off to the worker first.
    void DeliverAfterAcceptance(int command, Bytes data) { dueNow.emplace_back(command, std::move(data)); }
    void SendDueNow()
    {
        for (auto& [command, data] : dueNow) {
            // Only tried, never waited for: the worker may hold this lock for seconds while
            // awaiting a reply, and the messaging service must not stall for that long.
            std::unique_lock lock(deliverMutex, std::try_to_lock);
            if (!lock || !deliverer.connected) {
                // The link is busy (a delivery being awaited) or not yet made: the worker delivers.
                if (lock)
                    lock.unlock();
                PostDelivery(command, std::move(data), 0ms);
                continue;
            }
            const unsigned ticket = deliverer.Send(command, data);
            // Nothing was sent, so there is nothing to await. The link is closed while the lock is
            // still held, and the failure is recorded once it is released.
            if (!ticket) {
                Settle(-1);
                lock.unlock();
                Record(-1);
                continue;
            }
            lock.unlock();
            // The host's answer is taken a little later, with those of the deliveries sent
            // meanwhile: the worker wakes once for a burst of them, not once each.
            worker.Post(
                [this, ticket] {
                    int status;
                    {
                        // The wait happens on the worker, under the same lock as the sends,
                        // because sending and reading share one client and one map of kept
                        // replies.
                        std::lock_guard awaiting(deliverMutex);
                        status = Settle(deliverer.Await(ticket));
                    }
                    Record(status);
                },
                1ms);
        }
        dueNow.clear();
    }

    std::optional<ScriptedService::Reply> OnMessaging(int command, const unsigned char* data, unsigned size);
    std::optional<ScriptedService::Reply> OnMonitoring(int command, const unsigned char* data, unsigned size);
    void RegisterDiscovery();
};

void NetworkProxyBoard::State::RegisterDiscovery()
{
    // Registration: remembers where the host listens, restarts the sequence, connects the
    // notification link and answers with the known nodes. The answer is the same whether or not
    // that connection succeeds; if it fails, pushes come back without a reply.
    discovery.Register(0, [this](const unsigned char* data, unsigned size, Mem::IWritable& reply) {
        Proto::RegisterEngineCmd command;
        if (!Decode(command, data, size))
            return false;
        {
            std::lock_guard lock(mutex);
            registered = true;
            hostEndpoint = command.GetEndpoint();
            nextSequence = 254;
        }
        pusher.Connect(command.GetEndpoint());
        const Bytes answer = NodesResponse();
        return reply.Add(answer.data(), static_cast<std::uint32_t>(answer.size()));
    });
    // Unregistration closes the notification link but keeps the endpoint, so RegisteredEndpoint
    // still gives the last one registered.
    discovery.Register(1, [this](const unsigned char*, unsigned, Mem::IWritable&) {
        {
            std::lock_guard lock(mutex);
            registered = false;
        }
        pusher.Close();
        return true;
    });
    discovery.Register(2, [this](const unsigned char*, unsigned, Mem::IWritable& reply) {
        const Bytes answer = NodesResponse();
        return reply.Add(answer.data(), static_cast<std::uint32_t>(answer.size()));
    });
    discovery.Register(3, [this](const unsigned char* data, unsigned size, Mem::IWritable& reply) {
        Proto::PublishServiceCmd command;
        if (!Decode(command, data, size))
            return false;
        QRV::Tevo::Node mine;
        {
            std::lock_guard lock(mutex);
            // The published service is merged into the host's own node, which is created when the
            // list has none with that id. Later node answers therefore include it.
            auto it = std::find_if(nodes.begin(), nodes.end(), [&](const QRV::Tevo::Node& n) { return n.GetId() == hostId; });
            if (it == nodes.end())
                it = nodes.insert(nodes.end(), QRV::Tevo::Node(hostId));
            it->UpdateService(command.GetService());
            // Copied so that the answer can be built after the lock is released.
            mine = *it;
        }
        const Bytes answer = ToBytes(Proto::PublishResponse(true, mine));
        return reply.Add(answer.data(), static_cast<std::uint32_t>(answer.size()));
    });
    discovery.Register(4, [this](const unsigned char* data, unsigned size, Mem::IWritable& reply) {
        Proto::StartStopDiscoveryCmd command;
        if (!Decode(command, data, size))
            return false;
        Bytes answer;
        {
            std::lock_guard lock(mutex);
            // A refusal leaves the state as it was, and the answer reports that state: a start
            // refused while inactive answers false, false.
            if (!refuse)
                active = command.IsStart();
            answer = ToBytes(Proto::StartStopDiscoveryResponse(!refuse, active));
        }
        return reply.Add(answer.data(), static_cast<std::uint32_t>(answer.size()));
    });
    discovery.Register(5, [this](const unsigned char*, unsigned, Mem::IWritable&) {
        std::lock_guard lock(mutex);
        ++keepAlives;
        return true;
    });
}

// Checks the command, splits the message, records it, waits the scripted delay, then accepts,
// fails or stays silent. For an accepted command 0 it also arranges one response per recipient.
// Malformed messages are refused with 0xFF and leave no record.
std::optional<ScriptedService::Reply> NetworkProxyBoard::State::OnMessaging(int command, const unsigned char* data, unsigned size)
{
    Acceptance acceptance;
    std::chrono::milliseconds delay;
    {
        // Settings are copied so that the sleep below runs without the lock. Changing them during
        // that sleep affects the next message, not this one.
        std::lock_guard lock(mutex);
        acceptance = this->acceptance;
        delay = acceptanceDelay;
    }
    if (command != 0 && command != 1)
        return ScriptedService::Reply{0xFF, {}};
    const auto length = HeaderLength(data, size);
    Handed handed;
    handed.command = static_cast<std::uint32_t>(command);
    if (!length || !Decode(handed.header, data, *length))
        return ScriptedService::Reply{0xFF, {}};
    // What follows the protocol id is the payload: a 100-byte message with a 40-byte header leaves
    // 60 bytes, and a message that ends with its header leaves none.
    handed.payload.assign(data + *length, data + size);
    {
        // Recorded before the delay and the verdict, so a message that is failed or never answered
        // can still be seen, even while its acceptance is pending.
        std::lock_guard lock(mutex);
        ++handedCount;
        if (recording)
            this->handed.push_back(handed);
    }
    // Sleeps on the service's own thread, so messages behind this one wait as well.
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    if (acceptance == Acceptance::Never)
        return std::nullopt;
    if (acceptance == Acceptance::Fail)
        return ScriptedService::Reply{0xFF, {}};
    // Command 1 is recorded and accepted like command 0 but triggers no responses.
    if (command == 0) {
        for (std::uint32_t i = 0; i < handed.header.GetNbRecipients(); ++i) {
            const Msg::Recipient& r = handed.header.GetRecipient(i);
            Script script;
            bool known = false;
            {
                std::lock_guard lock(mutex);
                if (auto it = remotes.find(r.GetId()); it != remotes.end()) {
                    script = it->second;
                    known = true;
                }
            }
            // Needed because a default Script means Answer; without this line an unknown recipient
            // would appear to reply with an empty answer.
            if (!known)
                script.behaviour = Remote::NotDelivered;
            switch (script.behaviour) {
            case Remote::Answer:
                DeliverAfterAcceptance(1, ToBytes(Msg::RemoteResponse(true, r.GetId(), handed.header.GetProtocolId(),
                                                                      r.GetTicket(), script.answer)));
                break;
            case Remote::AnswerLate:
                // The delay runs from this point, on the worker, and not from the moment the
                // acceptance goes out.
                PostDelivery(1,
                             ToBytes(Msg::RemoteResponse(true, r.GetId(), handed.header.GetProtocolId(), r.GetTicket(),
                                                         script.answer)),
                             script.delay);
                break;
            case Remote::NotDelivered:
                DeliverAfterAcceptance(1, ToBytes(Msg::RemoteResponse(false, r.GetId(), handed.header.GetProtocolId(),
                                                                      r.GetTicket(), {})));
                break;
            case Remote::NeverAnswer: break;
            }
        }
    }
    // Acceptance covers the hand-over only: a message to an unknown recipient is accepted too, and
    // the failure follows as a separate delivery.
    return ScriptedService::Reply{0, {}};
}

// Replies by precedence: silence first, then a non-zero status, then the raw bytes, then the
// regular record. The request's key and messaging info are kept in all these cases, provided it
// decodes; one that does not decode is still answered.
std::optional<ScriptedService::Reply> NetworkProxyBoard::State::OnMonitoring(int command, const unsigned char* data, unsigned size)
{
    if (command != 0)
        return ScriptedService::Reply{0xFF, {}};
    DM::TavrolixInfo info;
    const bool decoded = Decode(info, data, size);
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(mutex);
        delay = monitoringDelay;
    }
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    std::lock_guard lock(mutex);
    if (decoded) {
        keys.push_back(info.GetKey());
        messagingInfo = info.GetMessagingInfo();
    }
    if (silent)
        return std::nullopt;
    if (monitoringStatus != 0)
        return ScriptedService::Reply{monitoringStatus, {}};
    if (rawMonitoring)
        return ScriptedService::Reply{0, *rawMonitoring};
    Bytes answer = ToBytes(monitoring);
    // The flag is a single byte behind the KLV record, not an item within it.
    answer.push_back(resetFlag);
    return ScriptedService::Reply{0, std::move(answer)};
}

// Port 0 lets the system pick a free port for each service; after Start, the port getters tell
// which ones were taken.
NetworkProxyBoard::Endpoints NetworkProxyBoard::Loopback()
{
    Endpoints e;
    e.discovery = "tcp://127.0.0.1:0";
    e.monitoring = "tcp://127.0.0.1:0";
    e.messaging = "tcp://127.0.0.1:0";
    e.hostMessaging = "";
    return e;
}

NetworkProxyBoard::NetworkProxyBoard() : m_state(std::make_unique<State>()) { m_state->RegisterDiscovery(); }

// The service threads call into State and post to its worker, the first member to go, so they have
// to be stopped before State is destroyed.
NetworkProxyBoard::~NetworkProxyBoard() { Stop(); }

bool NetworkProxyBoard::Start() { return Start(Endpoints()); }

// Tries all three services even if one fails. False therefore does not mean that nothing runs:
// those that did bind keep serving until Stop.
bool NetworkProxyBoard::Start(const Endpoints& endpoints)
{
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        s.endpoints = endpoints;
    }
    const bool discovery = s.discovery.Start(endpoints.discovery) > 0;
    s.messaging.SetAfterReplies([&s] { s.SendDueNow(); });
    const bool messaging = s.messaging.Start(endpoints.messaging, [&s](int c, const unsigned char* d, unsigned n) {
        return s.OnMessaging(c, d, n);
    }) > 0;
    const bool monitoring = s.monitor.Start(endpoints.monitoring, [&s](int c, const unsigned char* d, unsigned n) {
        return s.OnMonitoring(c, d, n);
    }) > 0;
    return discovery && messaging && monitoring;
}

// Stops the three services but not the worker, so deliveries and pushes already queued can still
// reach the host until the board is destroyed.
void NetworkProxyBoard::Stop()
{
    m_state->discovery.Stop();
    m_state->messaging.Stop();
    m_state->monitor.Stop();
}

int NetworkProxyBoard::DiscoveryPort() const { return m_state->discovery.Port(); }
int NetworkProxyBoard::MonitoringPort() const { return m_state->monitor.Port(); }
int NetworkProxyBoard::MessagingPort() const { return m_state->messaging.Port(); }

// Runs its statements under the state's mutex. It is variadic because a braced initialiser with
// commas would otherwise split into several arguments. The guard lasts to the end of the enclosing
// scope, so use it once per function; a returned value is copied before the lock is released.
#define SIM_LOCKED(...)                               \
    std::lock_guard lock(m_state->mutex);             \
    __VA_ARGS__

void NetworkProxyBoard::SetNodes(std::vector<QRV::Tevo::Node> nodes) { SIM_LOCKED(m_state->nodes = std::move(nodes)); }
std::vector<QRV::Tevo::Node> NetworkProxyBoard::GetNodes() const { SIM_LOCKED(return m_state->nodes); }
void NetworkProxyBoard::SetHostId(const NodeId& id) { SIM_LOCKED(m_state->hostId = id); }
void NetworkProxyBoard::SetMasterId(const NodeId& id) { SIM_LOCKED(m_state->masterId = id); }
void NetworkProxyBoard::SetRefuseDiscovery(bool refuse) { SIM_LOCKED(m_state->refuse = refuse); }
void NetworkProxyBoard::SetDiscoveryReplyDelay(std::chrono::milliseconds delay) { m_state->discovery.SetReplyDelay(delay); }
bool NetworkProxyBoard::IsDiscoveryActive() const { SIM_LOCKED(return m_state->active); }
bool NetworkProxyBoard::IsRegistered() const { SIM_LOCKED(return m_state->registered); }
QRV::SockApi::Endpoint NetworkProxyBoard::RegisteredEndpoint() const { SIM_LOCKED(return m_state->hostEndpoint); }
int NetworkProxyBoard::KeepAlives() const { SIM_LOCKED(return m_state->keepAlives); }
std::vector<int> NetworkProxyBoard::DiscoveryCommands() const { return m_state->discovery.Served(); }
// Takes effect for a Push that has not started yet, even one already queued, since the number is
// read when its task runs.
void NetworkProxyBoard::SetNextSequence(std::uint8_t sequence) { SIM_LOCKED(m_state->nextSequence = sequence); }
std::uint8_t NetworkProxyBoard::NextSequence() const { SIM_LOCKED(return m_state->nextSequence); }
void NetworkProxyBoard::SetAcceptance(Acceptance acceptance, std::chrono::milliseconds delay)
{
    // Both values change under one lock, so a message never sees the new verdict with the old
    // delay.
    SIM_LOCKED(m_state->acceptance = acceptance; m_state->acceptanceDelay = delay);
}
void NetworkProxyBoard::SetRemote(const NodeId& id, Remote behaviour, Bytes answer, std::chrono::milliseconds delay)
{
    // Replaces the whole script of that recipient; nothing of an earlier answer or delay remains.
    SIM_LOCKED(m_state->remotes[id] = State::Script{behaviour, std::move(answer), delay});
}
void NetworkProxyBoard::SetHostMessagingEndpoint(const QRV::SockApi::Endpoint& endpoint)
{
    // Waits for a delivery in progress, then drops the link so that the next delivery connects to
    // the new endpoint. Without the close, deliveries would go on over the old connection.
    std::lock_guard deliver(m_state->deliverMutex);
    m_state->deliverer.Close();
    SIM_LOCKED(m_state->endpoints.hostMessaging = endpoint);
}
std::vector<NetworkProxyBoard::Handed> NetworkProxyBoard::Received() const { SIM_LOCKED(return m_state->handed); }
std::size_t NetworkProxyBoard::ReceivedCount() const { SIM_LOCKED(return m_state->handedCount); }
void NetworkProxyBoard::SetRecording(bool on) { SIM_LOCKED(m_state->recording = on); }
std::vector<int> NetworkProxyBoard::DeliveryStatuses() const { SIM_LOCKED(return m_state->deliveries); }
void NetworkProxyBoard::SetMonitoring(DM::NetworkMonitoringInfo info, std::uint8_t resetFlag)
{
    SIM_LOCKED(m_state->monitoring = std::move(info); m_state->resetFlag = resetFlag);
}
// Passing no value brings back the answer built from the monitoring record.
void NetworkProxyBoard::SetMonitoringRawReply(std::optional<Bytes> bytes) { SIM_LOCKED(m_state->rawMonitoring = std::move(bytes)); }
void NetworkProxyBoard::SetMonitoringSilent(bool silent) { SIM_LOCKED(m_state->silent = silent); }
void NetworkProxyBoard::SetMonitoringStatus(std::uint8_t status) { SIM_LOCKED(m_state->monitoringStatus = status); }
void NetworkProxyBoard::SetMonitoringDelay(std::chrono::milliseconds delay) { SIM_LOCKED(m_state->monitoringDelay = delay); }
// One key per decoded request, in order of arrival, repeats included.
std::vector<std::uint32_t> NetworkProxyBoard::ReceivedKeys() const { SIM_LOCKED(return m_state->keys); }
DM::ServiceInfo NetworkProxyBoard::LastMessagingInfo() const { SIM_LOCKED(return m_state->messagingInfo); }
#undef SIM_LOCKED

Bytes NetworkProxyBoard::NotificationData(std::uint8_t sequence, const QRV::Tevo::Node& node)
{
    // The braces make a vector holding this one byte; parentheses would make one of that many zero
    // bytes.
    Bytes out{sequence};
    const Bytes klv = ToBytes(node);
    out.insert(out.end(), klv.begin(), klv.end());
    return out;
}

// Sends the notification from the worker, up to attempts times with the same sequence, until the
// host accepts it and echoes that sequence. A missing reply ends the tries early. With attempts at
// 0 nothing is sent and the Ack stays at its defaults.
std::future<NetworkProxyBoard::Ack> NetworkProxyBoard::Push(Proto::eNotif kind, const QRV::Tevo::Node& node, int attempts)
{
    // Shared because std::function needs a copyable callable and a promise can only be moved.
    auto promise = std::make_shared<std::promise<Ack>>();
    auto future = promise->get_future();
    State* s = m_state.get();
    s->worker.Post([s, kind, node, attempts, promise] {
        Ack ack;
        std::uint8_t sequence;
        {
            std::lock_guard lock(s->mutex);
            // Read when the task runs, not when Push is called, so two pushes queued together take
            // successive numbers if the first is accepted.
            sequence = s->nextSequence;
        }
        const Bytes data = NotificationData(sequence, node);
        while (ack.attempts < attempts) {
            ++ack.attempts;
            const auto reply = s->pusher.Exchange(kind, data, 2000ms);
            // The host's reply is its sequence byte and then its accepted byte; anything shorter
            // counts as no reply.
            ack.replied = reply && reply->size() >= 2;
            if (!ack.replied)
                break;
            ack.sequence = (*reply)[0];
            ack.accepted = (*reply)[1];
            if (ack.accepted && ack.sequence == sequence) {
                std::lock_guard lock(s->mutex);
                // Advanced before the promise is set, so a caller who has waited for the future
                // already reads the new number. The cast makes 255 wrap to 0.
                s->nextSequence = static_cast<std::uint8_t>(sequence + 1);
                break;
            }
        }
        promise->set_value(ack);
    });
    return future;
}

// Sends the caller's bytes once, as they are. It neither reads nor advances the sequence, so the
// data must carry its own sequence byte if one is wanted.
std::future<NetworkProxyBoard::Ack> NetworkProxyBoard::PushRaw(int kind, Bytes data)
{
    auto promise = std::make_shared<std::promise<Ack>>();
    auto future = promise->get_future();
    State* s = m_state.get();
    s->worker.Post([s, kind, data = std::move(data), promise] {
        Ack ack;
        ack.attempts = 1;
        const auto reply = s->pusher.Exchange(kind, data, 2000ms);
        ack.replied = reply && reply->size() >= 2;
        if (ack.replied) {
            ack.sequence = (*reply)[0];
            ack.accepted = (*reply)[1];
        }
        promise->set_value(ack);
    });
    return future;
}

std::uint32_t NetworkProxyBoard::SendRequestFrom(const NodeId& source, std::uint32_t protocol, Bytes payload)
{
    // The ticket is returned without waiting for the delivery, which runs on the worker; its
    // outcome appears in DeliveryStatuses.
    const std::uint32_t ticket = QRV::Generic::TicketGenerator::GetUnique().Get();
    m_state->PostDelivery(0, ToBytes(Msg::RemoteRequest(source, Msg::ProtocolId(protocol), Msg::RemoteTicket(ticket), std::move(payload))),
                          0ms);
    return ticket;
}

std::future<int> NetworkProxyBoard::DeliverRaw(int command, Bytes data)
{
    auto promise = std::make_shared<std::promise<int>>();
    auto future = promise->get_future();
    State* s = m_state.get();
    // Goes through the same queue as other worker tasks, so the future may have to wait for those
    // ahead. It yields the host's status, or -1 on failure.
    s->worker.Post([s, command, data = std::move(data), promise] { promise->set_value(s->Deliver(command, data)); });
    return future;
}

} // namespace Sim::PeerBoards
