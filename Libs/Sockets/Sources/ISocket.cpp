/*
 * Hands socket events to a fixed table of callbacks, and runs the read, handle and reply cycle of
 * a server. Closing a descriptor ends in Notify, which calls the registered callbacks; a forwarder
 * registers a callback with an added instance, so that instance's events pass on through the
 * forwarder's own Notify. The server reads into one buffer, lets the handler fill a reply object
 * that is reused between requests, then sends it. The callback table and the instance table have
 * separate mutexes.
 */
#include <QRV/SockApi/ISocket.h>
#include <QRV/SockApi/NativeSocket.h>

#include <mutex>

namespace QRV::SockApi {

ISocket::ISocket() { VoidCallbacks(); }
ISocket::~ISocket() = default;

ISocket::CallbackId ISocket::RegisterOnSocketEvent(Callback callback)
{
    std::lock_guard lock(m_mutex);
    for (unsigned i = 0; i < NbCallbacks; ++i) {
        if (!m_callbacks[i]) {
            m_callbacks[i] = std::move(callback);
            return CallbackId(i);
        }
    }
    return CallbackId(InvalidId);
}

bool ISocket::RemoveCallback(CallbackId id)
{
    if (id.Get() >= NbCallbacks)
        return false;
    std::lock_guard lock(m_mutex);
    m_callbacks[id.Get()] = nullptr;
    return true;
}

void ISocket::Notify(SocketEvent event, int descriptor)
{
    if (descriptor == -1)
        return;
    // The callbacks run on a copy, after the lock is released, so one of them may register or
    // remove callbacks without blocking on m_mutex.
    const auto copy = GetCallbacks();
    for (const auto& callback : copy)
        if (callback)
            callback(event, descriptor);
}

void ISocket::CloseDescriptor(int& descriptor)
{
    if (descriptor == -1)
        return;
    const int fd = descriptor;
    NativeSocket::Close(fd);
    // Reset before Notify, so callbacks find the descriptor already at -1 and a repeated close
    // does nothing; fd keeps the old number for them.
    descriptor = -1;
    Notify(SocketEvent::Closed, fd);
}

std::array<ISocket::Callback, ISocket::NbCallbacks> ISocket::GetCallbacks() const
{
    std::lock_guard lock(m_mutex);
    return m_callbacks;
}

void ISocket::VoidCallbacks()
{
    for (auto& callback : m_callbacks)
        callback = nullptr;
}

std::vector<int> ISocketForwarder::GetSockets() const
{
    const auto instances = GetISockets();
    std::vector<int> out;
    for (ISocket* instance : instances) {
        if (!instance)
            continue;
        const auto sockets = instance->GetSockets();
        out.insert(out.end(), sockets.begin(), sockets.end());
    }
    return out;
}

bool ISocketForwarder::AddISocketInstance(ISocket* instance)
{
    if (!instance)
        return false;
    {
        std::lock_guard lock(m_instanceMutex);
        auto it = std::find(m_instances.begin(), m_instances.end(), nullptr);
        if (it == m_instances.end())
            return false;
        *it = instance;
    }
    // Registered after m_instanceMutex is released, so the two locks are not held together here.
    instance->RegisterOnSocketEvent([this](SocketEvent event, int descriptor) { Notify(event, descriptor); });
    return true;
}

bool ISocketForwarder::RemoveISocketInstance(const ISocket* instance)
{
    std::lock_guard lock(m_instanceMutex);
    auto it = std::find(m_instances.begin(), m_instances.end(), instance);
    // Free slots hold nullptr, so a search for a null instance would match one; the null test
    // keeps that from counting as a removal.
    if (!instance || it == m_instances.end())
        return false;
    *it = nullptr;
    return true;
}

std::array<ISocket*, ISocketForwarder::NbInstances> ISocketForwarder::GetISockets() const
{
    std::lock_guard lock(m_instanceMutex);
    return m_instances;
}

// A size of 0 still allocates one byte, while m_receiveSize stays 0.
IServer::IServer(unsigned int receiveSize)
    : m_receiveSize(receiveSize), m_receiveBuffer(new char[receiveSize ? receiveSize : 1]), m_reply(receiveSize)
{
}

IServer::~IServer() = default;

bool IServer::RegisterHandler(const Handler& handler)
{
    m_handler = handler;
    return true;
}

int IServer::ReadReady(int, char* buffer, unsigned int size) { return Read(buffer, size, std::chrono::nanoseconds(0)); }

int IServer::Process(std::chrono::nanoseconds timeout) { return Serve(Read(m_receiveBuffer.get(), m_receiveSize, timeout)); }

int IServer::ProcessReady(int descriptor) { return Serve(ReadReady(descriptor, m_receiveBuffer.get(), m_receiveSize)); }

// The request that a read put in the receive buffer (n bytes, none when n <= 0) handled and answered.
int IServer::Serve(int n)
{
    if (n <= 0)
        return n;
    // The reply object is reused, so the previous answer must go before the handler writes.
    m_reply.Clear();
    if (m_handler)
        m_handler(reinterpret_cast<const unsigned char*>(m_receiveBuffer.get()), static_cast<unsigned>(n), m_reply);
    Send(m_reply);
    if (m_sendTwice)
        Send(m_reply);
    return n;
}

// Drops waiting input until a read returns 0. Time is checked after a read, so a timeout of 0
// still makes one; a negative result counts as not yet empty.
bool IServer::Purge(std::chrono::nanoseconds timeout)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const int n = Read(m_receiveBuffer.get(), m_receiveSize, std::chrono::nanoseconds(0));
        if (n == 0)
            return true;
        if (std::chrono::steady_clock::now() - start >= timeout)
            return false;
    }
}

} // namespace QRV::SockApi
