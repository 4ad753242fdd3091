/*
 * Collects changes to a set of polled descriptors from whichever thread makes them and applies
 * them in the thread that waits. Adds and removals go into a queue, and Wait works the queue off
 * before it blocks. A socket object is broken down into its descriptors, and a callback on it
 * queues further changes as connections open and close. The queue, the list of watched sockets and
 * the logger have a mutex each. The second class can wake a waiting thread: Notify sends one byte
 * to its own UDP socket on the loopback address, and Reset reads it away.
 */
#include <QRV/SockApi/Poller.h>

#include <cerrno>

namespace QRV::SockApi {

using std::chrono::nanoseconds;
namespace Mem = QRV::Generic::Memory;

Poller::Poller() = default;

Poller::Poller(unsigned n) : m_set(n) { m_sockets.reserve(n); }

Poller::~Poller()
{
    // Callbacks go first, because they hold this object's address and may still queue events; what
    // they queued is dropped afterwards.
    Clear();
    std::lock_guard lock(m_eventMutex);
    m_events.clear();
}

template <typename... A>
void Poller::LogError(const char* format, A... args)
{
    // The pointer is copied under the lock and used outside it, so a slow logger holds up no other
    // thread and SetLogger can swap it meanwhile without destroying the one in use.
    std::shared_ptr<ILogger> logger;
    {
        std::lock_guard lock(m_loggerMutex);
        logger = m_logger;
    }
    if (logger && logger->GetLevel() <= ILogger::error)
        logger->Log(ILogger::error, format, args...);
}

void Poller::SetLogger(std::shared_ptr<ILogger> logger)
{
    std::lock_guard lock(m_loggerMutex);
    m_logger = std::move(logger);
}

void Poller::QueueEvent(Event event)
{
    std::lock_guard lock(m_eventMutex);
    m_events.push_back(std::move(event));
}

// 0 means queued, not polled: a failure to add shows up later, in ProcessEvents, and goes to the
// log only.
int Poller::Add(std::shared_ptr<ISocket> socket, void* data)
{
    if (!socket) {
        LogError("[Poller::Add] >> Invalid socket\r\n");
        return -1;
    }
    QueueEvent(Event(EventType::Add, std::move(socket), data));
    return 0;
}

int Poller::Add(std::shared_ptr<ISocket> socket)
{
    // Read before the move: inside a single call the order of the arguments is open, and get()
    // could meet an emptied pointer.
    void* data = socket.get();
    return Add(std::move(socket), data);
}

int Poller::AddReference(ISocket* socket, void* data)
{
    // The empty deleter leaves ownership with the caller, who must keep the socket alive until its
    // removal has been processed. A null pointer is still refused by Add.
    return Add(std::shared_ptr<ISocket>(socket, [](ISocket*) {}), data);
}

int Poller::AddReference(ISocket* socket) { return AddReference(socket, socket); }

int Poller::Remove(ISocket* socket)
{
    if (!socket) {
        LogError("[Poller::Remove] >> Invalid socket\r\n");
        return -1;
    }
    // A removal holds no reference to the socket; its address travels in the data field, where
    // ProcessEvents picks it up.
    QueueEvent(Event(EventType::Remove, std::shared_ptr<ISocket>(), socket));
    return 0;
}

int Poller::Add(int descriptor, const PollEvent& event)
{
    QueueEvent(Event(EventType::Add, descriptor, event));
    return 0;
}

int Poller::Remove(int descriptor)
{
    QueueEvent(Event(EventType::Remove, descriptor, PollEvent{}));
    return 0;
}

void Poller::ProcessEvents()
{
    for (;;) {
        std::unique_lock lock(m_eventMutex);
        if (m_events.empty())
            return;
        Event event = std::move(m_events.front());
        m_events.pop_front();
        // Unlocked before the work, because AddISocket and RemoveISocket queue events themselves
        // and would block on m_eventMutex. The loop meets those new events too, so a socket with
        // three descriptors has the three tried within the same call.
        lock.unlock();
        if (event.isSocket && event.type == EventType::Add) {
            AddISocket(event);
        } else if (event.isSocket && event.type == EventType::Remove) {
            RemoveISocket(static_cast<ISocket*>(event.event.data));
        } else if (event.type == EventType::Add) {
            const int status = m_set.Add(event.descriptor, event.event);
            if (status != 0) {
                const int e = errno;
                LogError("[Poller::OnAddEvent] >> Failed to add socket %d (Status %d) (errno %d : %s)\r\n",
                         event.descriptor, status, e, GetStrErrno(e).c_str());
            }
        } else if (event.type == EventType::Remove) {
            const int status = m_set.Remove(event.descriptor);
            if (status != 0) {
                const int e = errno;
                LogError("[Poller::OnRemoveEvent] >> Failed to remove socket %d (Status %d) (errno %d : %s)\r\n",
                         event.descriptor, status, e, GetStrErrno(e).c_str());
            }
        } else {
            LogError("[Poller::ProcessEvents] >> Unknown event (%d) : discarding\r\n", static_cast<int>(event.type));
        }
    }
}

// The callback is registered before the present descriptors are listed, so a connection opened in
// between is not missed, though it may be queued twice.
void Poller::AddISocket(const Event& event)
{
    ISocket* socket = event.socket.get();
    void* data = event.event.data;
    // The poller's list holds the reference; the callback only queues.
    const auto id = socket->RegisterOnSocketEvent([this, data](ISocket::SocketEvent what, int descriptor) {
        if (what == ISocket::SocketEvent::Opened) {
            const int status = Add(descriptor, PollEvent{Readable, data});
            if (status != 0)
                LogError("[Poller::AddISocket] >> Failed to add socket %d (Status %d)\r\n", descriptor, status);
        } else if (what == ISocket::SocketEvent::Closed) {
            const int status = Remove(descriptor);
            if (status != 0)
                LogError("[Poller::AddISocket] >> Failed to remove socket %d (Status %d)\r\n", descriptor, status);
        }
    });
    {
        std::lock_guard lock(m_socketMutex);
        m_sockets.push_back(Watched{event.socket, id});
    }
    for (int descriptor : socket->GetSockets()) {
        const int status = Add(descriptor, PollEvent{Readable, socket});
        if (status != 0)
            LogError("[Poller::RegisterAssociatedSockets] >> Failed to add socket %d (Status %d)\r\n", descriptor, status);
    }
}

void Poller::RemoveISocket(ISocket* socket)
{
    for (int descriptor : socket->GetSockets()) {
        const int status = Remove(descriptor);
        if (status != 0)
            LogError("[Poller::RemoveAssociatedSockets] >> Failed to remove socket %d (Status %d)\r\n", descriptor, status);
    }
    // Declared outside the locked block: the entry is moved out, so the callback is removed, and
    // perhaps the last reference released, with m_socketMutex free.
    Watched found;
    {
        std::lock_guard lock(m_socketMutex);
        auto it = std::find_if(m_sockets.begin(), m_sockets.end(),
                               [&](const Watched& w) { return w.socket.get() == socket; });
        if (it == m_sockets.end()) {
            LogError("[Poller::RemoveISocket] >> Socket not found %p\r\n", static_cast<void*>(socket));
            return;
        }
        found = std::move(*it);
        m_sockets.erase(it);
    }
    found.socket->RemoveCallback(found.id);
}

int Poller::Clear()
{
    // Swapped out so that m_socketMutex is not held while the sockets are called. Events still in
    // the queue survive Clear and are applied by the next Wait.
    std::vector<Watched> sockets;
    {
        std::lock_guard lock(m_socketMutex);
        sockets.swap(m_sockets);
    }
    for (auto& w : sockets)
        if (!w.socket->RemoveCallback(w.id))
            LogError("[Poller::Clear] >> Failed to remove callback (%p Id %d)\r\n", static_cast<void*>(w.socket.get()),
                     static_cast<int>(w.id.Get()));
    return m_set.Clear();
}

int Poller::Wait(PollEvent* events, unsigned int maxEvents, const nanoseconds& timeout)
{
    // A change queued while m_set.Wait is blocking takes effect at the next call.
    ProcessEvents();
    return m_set.Wait(events, maxEvents, timeout);
}

int Poller::Wait(const nanoseconds& timeout)
{
    PollEvent event;
    return Wait(&event, 1, timeout);
}

SocketEvent::SocketEvent(unsigned receiveSize) : m_server(receiveSize), m_client(16)
{
    AddISocketInstance(&m_server);
    m_server.RegisterHandler([](const unsigned char*, unsigned, Mem::IWritable&) { return false; });
    Open();
}

SocketEvent::~SocketEvent() { RemoveISocketInstance(&m_server); }

template <typename... A>
void SocketEvent::LogError(const char* format, A... args)
{
    if (m_logger && m_logger->GetLevel() <= ILogger::error)
        m_logger->Log(ILogger::error, format, args...);
}

void SocketEvent::Open()
{
    // The client connects to whatever port Bind reports, so no fixed number is needed. If Bind
    // fails, m_connected is left as it was.
    const int port = m_server.Bind("udp://127.0.0.1:*");
    if (port > 0)
        m_connected = m_client.Connect(make_endpoint("udp", "127.0.0.1", port));
}

bool SocketEvent::Notify()
{
    // One lock covers the check, the opening and the send, so two threads notifying at once do not
    // both open the sockets.
    std::lock_guard lock(m_mutex);
    if (!m_connected)
        Open();
    if (!m_connected)
        return false;
    static const unsigned char one = 0x01;
    Mem::SgList<1> byte;
    byte.Add(Mem::Descriptor(&one, 1));
    return m_client.Send(byte) > 0;
}

void SocketEvent::Reset()
{
    if (!m_connected) {
        std::lock_guard lock(m_mutex);
        Open();
        return;
    }
    const int status = m_server.Process(nanoseconds(0));
    if (status < 0) {
        LogError("[SocketEvent::Reset] >> Error reading socket (%d) : reopening\r\n", status);
        // Read before Close, so that the server comes back under the number m_client is connected
        // to.
        const int port = m_server.GetPort();
        m_server.Close();
        if (m_server.Bind(make_endpoint("udp", "127.0.0.1", port)) <= 0)
            LogError("[SocketEvent::Reset] >> Failed to rebind socket to (%s)\r\n", m_client.GetEndpoint().c_str());
    }
}

void SocketEvent::SetLogger(std::shared_ptr<ILogger> logger)
{
    // Copied first and moved second; the other way round m_logger would end up empty.
    m_logger = logger;
    m_server.SetLogger(std::move(logger));
}

} // namespace QRV::SockApi
