/*
 * Sends commands asynchronously over one client connection and reports each outcome through a
 * callback. Send copies the payload into a pooled buffer, queues the command and wakes the driving
 * thread, which writes the queue out, moves written commands to the in-flight map, matches replies
 * to them and expires those that waited too long. The queue and the in-flight map have separate
 * locks, and callbacks run with neither held, so a callback may send again. The driving thread can
 * either wait on the sockets or call ProcessByPolling regularly.
 */
#include <QRV/Generic/Hash.h>
#include <QRV/Generic/Threading.h>
#include <QRV/SockApi/Cmd.h>
#include <QRV/SockApi/Poller.h>
#include <QRV/Tevo/Messaging/AsyncSender.h>
#include <QRV/Tevo/Messaging/ByteWindow.h>
#include <QRV/Tevo/Messaging/MessageBuffer.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace QRV::Tevo::Messaging {

namespace Mem = QRV::Generic::Memory;
using std::chrono::nanoseconds;

namespace {
// One command on its way from the queue to the in-flight map. The link ticket and send time are
// filled in once it is written; the size is kept apart because the payload is released at that
// point.
struct Commands {
    Ticket ticket;
    std::uint32_t linkTicket = 0;
    CmdId command;
    MessageBuffer payload;
    TimePoint queuedAt;
    TimePoint sentAt{};
    nanoseconds timeout{0};
    std::uint32_t size = 0;
};

} // namespace

class AsyncSender::Impl : public QRV::SockApi::ISocketForwarder {
public:
    Impl() : m_client(ReceiveSize)
    {
        // Both sockets are exposed through the forwarder, so a poller waits for replies and for
        // wake-ups from Send together. The destructor takes them out again before the members are
        // destroyed.
        AddISocketInstance(&m_client);
        AddISocketInstance(&m_event);
    }
    ~Impl() override
    {
        RemoveISocketInstance(&m_event);
        RemoveISocketInstance(&m_client);
    }

    template <typename... A>
    void LogError(const char* format, A... args)
    {
        // The logger is copied under its lock and used outside it, so SetLogger may replace it
        // meanwhile without destroying the one in use.
        std::shared_ptr<QRV::SockApi::ILogger> logger;
        {
            std::lock_guard lock(m_loggerLock);
            logger = m_logger;
        }
        if (logger && logger->GetLevel() <= QRV::SockApi::ILogger::error)
            logger->Log(QRV::SockApi::ILogger::error, format, args...);
    }

    ResponseCallback GetCallback()
    {
        // Returns a copy, so the callback runs unlocked and may itself register another one.
        std::lock_guard lock(m_callbackLock);
        return m_callback;
    }
    void Report(bool ok, Ticket ticket, CmdId command, const Mem::Descriptor& data)
    {
        if (auto callback = GetCallback())
            callback(ok, ticket, command, data);
    }

    bool TakeFront(std::unique_ptr<Commands>& out)
    {
        // The lock covers only the removal, so senders are not blocked while the command is
        // written to the connection.
        std::lock_guard lock(m_queueLock);
        if (m_queue.empty())
            return false;
        out = std::move(m_queue.front());
        m_queue.erase(m_queue.begin());
        return true;
    }

    QRV::Generic::Mutex m_queueLock;
    QRV::SockApi::CmdClient m_client;
    QRV::SockApi::SocketEvent m_event;
    std::mutex m_callbackLock;
    ResponseCallback m_callback;
    std::vector<std::unique_ptr<Commands>> m_queue;
    // Guards the in-flight map, the byte window and the round-trip statistics.
    mutable QRV::Generic::Mutex m_inFlightLock;
    std::map<Ticket, std::unique_ptr<Commands>> m_inFlight;
    ByteWindow m_window;
    RttStat m_rtt;
    std::mutex m_loggerLock;
    std::shared_ptr<QRV::SockApi::ILogger> m_logger;
    // Raised by failed writes, time-outs and commands dropped by Close; a matched reply sets it
    // back to zero.
    std::atomic<std::uint32_t> m_failures{0};
    NowFunction m_now = SteadyNow;
    // Whether the driving thread will look at the queue before it sleeps (AwakeUntilQueueSeen).
    enum : int { Asleep = 0, Awake = 1, Marked = 2 };
    // The driving thread sets Awake, a Send turns that into Marked instead of raising the event,
    // and QueueSeen returns it to Asleep.
    std::atomic<int> m_driver{Asleep};
};

AsyncSender::AsyncSender() : m_impl(std::make_unique<Impl>()) { AddISocketInstance(m_impl.get()); }

AsyncSender::~AsyncSender()
{
    // Close still reports the commands left over, so it must run while the implementation exists.
    Close();
    RemoveISocketInstance(m_impl.get());
}

bool AsyncSender::Connect(const QRV::SockApi::Endpoint& endpoint) { return m_impl->m_client.Connect(endpoint); }

QRV::SockApi::Endpoint AsyncSender::GetEndpoint() const { return m_impl->m_client.GetEndpoint(); }

bool AsyncSender::RegisterResponseCallback(ResponseCallback callback)
{
    std::lock_guard lock(m_impl->m_callbackLock);
    m_impl->m_callback = std::move(callback);
    return true;
}

void AsyncSender::SetLogger(std::shared_ptr<QRV::SockApi::ILogger> logger)
{
    {
        std::lock_guard lock(m_impl->m_loggerLock);
        m_impl->m_logger = logger;
    }
    m_impl->m_client.SetLogger(logger);
    m_impl->m_event.SetLogger(logger);
}

// An empty function restores the steady clock.
void AsyncSender::SetClock(NowFunction now) { m_impl->m_now = now ? std::move(now) : NowFunction(SteadyNow); }

bool AsyncSender::Send(CmdId command, const Mem::ISgList& payload, const nanoseconds& timeout, Ticket& ticket)
{
    Impl& d = *m_impl;
    // The ticket is assigned before anything can fail, so the caller and the log have it even when
    // false is returned.
    ticket = Ticket(QRV::Generic::TicketGenerator::GetUnique().Get());
    const std::uint32_t size = payload.GetPayloadSize();
    MessageBuffer buffer = GetAllocator().GetMessage(size);
    // A failed copy is turned into an invalid buffer so that both failures take the exit below.
    // Nothing has been queued there, so no callback follows for this ticket.
    if (buffer.IsValid() && !buffer.Add(payload))
        buffer = MessageBuffer();
    if (!buffer.IsValid()) {
        d.LogError("[AsyncSender] >> (%s) Cmd %d Ticket 0x%08X failed to get valid buffer (out of pre-allocated memory ?)\r\n",
                   GetEndpoint().c_str(), static_cast<int>(command.Get()), ticket.Get());
        return false;
    }
    auto record = std::make_unique<Commands>();
    record->ticket = ticket;
    record->command = command;
    record->payload = std::move(buffer);
    record->queuedAt = d.m_now();
    record->timeout = timeout;
    record->size = size;
    bool wasEmpty;
    {
        std::lock_guard lock(d.m_queueLock);
        // Tested under the same lock as the insertion, so of several threads sending at once only
        // the one that found the queue empty has to wake the driving thread.
        wasEmpty = d.m_queue.empty();
        d.m_queue.push_back(std::move(record));
    }
    // The driving thread empties the whole queue once woken: a queue that
    // already held commands has a wake-up on its way (or a mark). A driving thread
    // that is awake and will look at the queue before it sleeps is told by a mark.
    if (!wasEmpty)
        return true;
    // A failed exchange reloads the state and tries again. If the driving thread has gone to
    // Asleep in between, the loop ends and the event is raised instead, so the command is not left
    // without a wake-up.
    for (int driver = d.m_driver.load(); driver != Impl::Asleep;)
        if (d.m_driver.compare_exchange_weak(driver, Impl::Marked))
            return true;
    if (d.m_event.Notify())
        return true;
    d.LogError("[AsyncSender] >> Failed to notify data to send (%s)\r\n", GetEndpoint().c_str());
    return false;
}

void AsyncSender::AwakeUntilQueueSeen() { m_impl->m_driver.store(Impl::Awake); }

bool AsyncSender::QueueMarked() const { return m_impl->m_driver.load() == Impl::Marked; }

// Reads and clears the mark in one atomic step, so no Send can slip a mark in between. True means
// a command was queued since AwakeUntilQueueSeen, and the queue must be written before sleeping.
bool AsyncSender::QueueSeen() { return m_impl->m_driver.exchange(Impl::Asleep) == Impl::Marked; }

bool AsyncSender::ProcessTx()
{
    // The event is reset before the queue is emptied. In the other order, a Send arriving after
    // the last TakeFront could have its wake-up erased and its command would stay queued.
    m_impl->m_event.Reset();
    return WriteQueued();
}

// Writes until the queue is empty, including commands added meanwhile. False means there was
// nothing to write; a command that failed to go out still counts as work, and its failure goes to
// the callback.
bool AsyncSender::WriteQueued()
{
    Impl& d = *m_impl;
    std::unique_ptr<Commands> command;
    if (!d.TakeFront(command))
        return false;
    do {
        unsigned linkTicket = 0;
        if (d.m_client.SendAsynchronous(command->command.Get(), command->payload, linkTicket)) {
            const TimePoint now = d.m_now();
            command->sentAt = now;
            command->linkTicket = linkTicket;
            command->payload = MessageBuffer(); // written: the pooled buffer goes back now
            // Taken only after the write, so the lock is not held during socket work.
            std::lock_guard lock(d.m_inFlightLock);
            d.m_window.Add(now, command->size);
            d.m_window.Prune(now);
            const Ticket ticket = command->ticket;
            d.m_inFlight[ticket] = std::move(command);
        } else {
            d.LogError("[AsyncSender] >> (%s) Cmd %d Ticket 0x%08X failed to send command\r\n", GetEndpoint().c_str(),
                       static_cast<int>(command->command.Get()), command->ticket.Get());
            ++d.m_failures;
            // Copied out first, because the reset frees the command and gives its pooled buffer
            // back before the callback runs.
            const Ticket ticket = command->ticket;
            const CmdId id = command->command;
            command.reset();
            d.Report(false, ticket, id, Mem::Descriptor());
        }
    } while (d.TakeFront(command));
    return true;
}

bool AsyncSender::ProcessRx()
{
    Impl& d = *m_impl;
    bool any = false;
    for (;;) {
        unsigned linkTicket = 0;
        // A zero time-out makes this a poll: with no reply at hand the descriptor has a null
        // pointer.
        const Mem::Descriptor reply = d.m_client.ReadAsynchronous(linkTicket, nanoseconds(0), false);
        if (!reply.GetPointer()) {
            // A failed or malformed reply ends nothing while replies read with it are kept:
            // the descriptor would not wake the driving thread for them.
            if (d.m_client.HasFrameReady())
                continue;
            return any;
        }
        any = true;
        std::unique_ptr<Commands> found;
        {
            std::lock_guard lock(d.m_inFlightLock);
            // The map is ordered by the sender's own ticket while a reply carries the link ticket,
            // hence the linear search.
            for (auto it = d.m_inFlight.begin(); it != d.m_inFlight.end(); ++it) {
                if (it->second->linkTicket == linkTicket) {
                    d.m_rtt.Add(std::chrono::duration_cast<nanoseconds>(d.m_now() - it->second->sentAt));
                    found = std::move(it->second);
                    d.m_inFlight.erase(it);
                    break;
                }
            }
        }
        // A read that took all the connection held ends the drain: a read more could only find
        // what came since, and that wakes the driving thread's wait again.
        const bool drained = !d.m_client.HasFrameReady() && !d.m_client.MoreMayBePending();
        // A reply whose command has already expired finds no match and is dropped without a
        // callback, since the failure was reported then.
        if (found) {
            d.m_failures = 0;
            d.Report(true, found->ticket, found->command, reply);
        }
        if (drained)
            return any;
    }
}

namespace {
bool Holds(const QRV::SockApi::ISocket& socket, int descriptor)
{
    // The descriptor -1 is rejected even if the socket lists it, so an unopened socket matches
    // nothing.
    const std::vector<int> held = socket.GetSockets();
    return descriptor != -1 && std::find(held.begin(), held.end(), descriptor) != held.end();
}
} // namespace

bool AsyncSender::IsWakeUp(int descriptor) const { return Holds(m_impl->m_event, descriptor); }
bool AsyncSender::IsConnection(int descriptor) const { return Holds(m_impl->m_client, descriptor); }

// Expired commands are collected under the locks and reported after they are released, so
// callbacks can use the sender freely.
void AsyncSender::CheckTimeout()
{
    Impl& d = *m_impl;
    const TimePoint now = d.m_now();
    std::vector<std::pair<Ticket, CmdId>> expired;
    {
        std::lock_guard lock(d.m_inFlightLock);
        for (auto it = d.m_inFlight.begin(); it != d.m_inFlight.end();) {
            // The reply time counts from the write, not from Send. The comparison is strict: sent
            // at 10 ms with a time-out of 5 ms, a command is kept at 15 ms and expires after that.
            if (now - it->second->sentAt > it->second->timeout) {
                expired.emplace_back(it->first, it->second->command);
                it = d.m_inFlight.erase(it);
            } else {
                ++it;
            }
        }
    }
    {
        std::lock_guard lock(d.m_queueLock);
        // The queue is examined from the front and the scan stops at the first command still
        // within its time-out, measured here from when it was queued.
        while (!d.m_queue.empty() && now - d.m_queue.front()->queuedAt > d.m_queue.front()->timeout) {
            const Commands& front = *d.m_queue.front();
            d.LogError("[AsyncSender] >> (%s) Cmd %d Ticket 0x%08X timed out before being sent\r\n",
                       GetEndpoint().c_str(), static_cast<int>(front.command.Get()), front.ticket.Get());
            // Copied before the erase, which destroys the command that front refers to.
            expired.emplace_back(front.ticket, front.command);
            d.m_queue.erase(d.m_queue.begin());
        }
    }
    {
        std::lock_guard lock(d.m_inFlightLock);
        // Prunes on idle passes as well; otherwise only a successful write would drop old entries
        // from the window.
        d.m_window.Prune(now);
    }
    for (const auto& [ticket, command] : expired) {
        ++d.m_failures;
        d.Report(false, ticket, command, Mem::Descriptor());
    }
}

void AsyncSender::ProcessByPolling()
{
    // Replies are read before time-outs are checked, so one that has already arrived is delivered
    // rather than reported as expired.
    ProcessTx();
    ProcessRx();
    CheckTimeout();
}

void AsyncSender::Close()
{
    Impl& d = *m_impl;
    // Queued commands get a last chance to be written. Each then either failed and was reported,
    // or is in flight and is reported as failed below, since the closed connection brings no more
    // replies.
    ProcessTx();
    d.m_client.Close();
    for (;;) {
        // Commands are taken out one by one so that the lock is free during each callback.
        std::unique_ptr<Commands> command;
        {
            std::lock_guard lock(d.m_inFlightLock);
            if (d.m_inFlight.empty())
                break;
            command = std::move(d.m_inFlight.begin()->second);
            d.m_inFlight.erase(d.m_inFlight.begin());
        }
        ++d.m_failures;
        d.Report(false, command->ticket, command->command, Mem::Descriptor());
    }
}

unsigned AsyncSender::GetNbInQueue() const
{
    // The locks are taken one after the other, so the sum is only a snapshot: a command written
    // between the two counts appears in both.
    std::size_t n = 0;
    {
        std::lock_guard lock(m_impl->m_queueLock);
        n = m_impl->m_queue.size();
    }
    std::lock_guard lock(m_impl->m_inFlightLock);
    return static_cast<unsigned>(n + m_impl->m_inFlight.size());
}

DataModel::Bandwidth AsyncSender::GetBandwidth() const
{
    std::lock_guard lock(m_impl->m_inFlightLock);
    return m_impl->m_window.Rate();
}

AsyncSender::RttStat AsyncSender::GetRttStats() const
{
    std::lock_guard lock(m_impl->m_inFlightLock);
    return m_impl->m_rtt;
}

void AsyncSender::ResetStats()
{
    // Clears the round-trip figures only; the byte window and the failure count are kept.
    std::lock_guard lock(m_impl->m_inFlightLock);
    m_impl->m_rtt.Reset();
}

std::uint32_t AsyncSender::GetNbConsecutiveFailure() const { return m_impl->m_failures.load(); }

void AsyncSender::ResetFailures() { m_impl->m_failures = 0; }

} // namespace QRV::Tevo::Messaging
