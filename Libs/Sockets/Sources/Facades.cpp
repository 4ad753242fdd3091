/*
 * Hides the choice between TCP and UDP behind one Client and one Server. Connect and Bind look at
 * the endpoint's prefix, build the matching transport, enter it in the table of socket instances
 * and hand it the settings kept here; the other calls go to that transport and fail with a logged
 * error, or do nothing, until it exists. Each new Connect or Bind replaces the transport, while
 * the logger and the server's handler carry over. Client::Read also splits the leading header
 * fields off a message, and Server's Process calls go on serving until nothing more is ready.
 */
#include <QRV/SockApi/Facades.h>
#include <QRV/SockApi/Tcp.h>
#include <QRV/SockApi/Udp.h>

#include <cstring>

namespace QRV::SockApi {

using std::chrono::nanoseconds;
namespace Mem = QRV::Generic::Memory;

namespace {
template <typename... A>
void LogError(const std::shared_ptr<ILogger>& logger, const char* format, A... args)
{
    if (logger)
        logger->Log(ILogger::error, format, args...);
}
} // namespace

Client::Client(unsigned int receiveSize) : m_receiveSize(receiveSize), m_buffer(new char[receiveSize ? receiveSize : 1]) {}

Client::~Client()
{
    // Taken out of the instance table before it is destroyed, so the table never holds a dead
    // pointer.
    if (m_transport)
        RemoveISocketInstance(m_transport.get());
    // The transport announces its closing through the forwarding callback it still holds.
    m_transport.reset();
}

bool Client::Connect(const Endpoint& endpoint)
{
    if (m_transport && !RemoveISocketInstance(m_transport.get())) {
        LogError(m_logger, "[QRV::SockApi::Client::Connect] >> Failed to remove previous instance %p",
                 static_cast<void*>(m_transport.get()));
        return false;
    }
    std::unique_ptr<IClient> fresh;
    if (Parser::StartsWith(endpoint, "udp", 3))
        fresh = std::make_unique<UdpClient>(m_receiveSize);
    else
        fresh = std::make_unique<TcpClient>(m_receiveSize);
    // The previous transport is destroyed here, before the new one connects, so a failed Connect
    // does not bring the old connection back.
    m_transport = std::move(fresh);
    if (!AddISocketInstance(m_transport.get())) {
        LogError(m_logger, "[QRV::SockApi::Client::Connect] >> Failed to register current instance %p",
                 static_cast<void*>(m_transport.get()));
        return false;
    }
    m_transport->SetLogger(m_logger);
    return m_transport->Connect(endpoint);
}

int Client::Send(const Mem::ISgList& payload)
{
    if (!m_transport) {
        LogError(m_logger, "[QRV::SockApi::Client::Send] >> pInstance_O == nullptr");
        return -1;
    }
    return m_transport->Send(payload);
}

// Fills the header fragments in order from the front of the message and returns the rest. The
// result points into m_buffer, so the next Read overwrites it.
Mem::Descriptor Client::Read(const Mem::ISgList& headers, nanoseconds timeout)
{
    if (!m_transport) {
        LogError(m_logger, "[QRV::SockApi::Client::Read] >> pInstance_O == nullptr");
        return {};
    }
    const int n = m_transport->ReadRaw(m_buffer.get(), m_receiveSize, timeout);
    if (n < 0)
        return {};
    // Nothing received gives a non-null pointer with size 0, which callers can tell from the empty
    // descriptor of a failure.
    if (n == 0)
        return Mem::Descriptor(m_buffer.get(), 0);
    std::uint32_t offset = 0;
    const std::uint32_t total = static_cast<std::uint32_t>(n);
    for (std::uint32_t i = 0; i < headers.GetNbFragments(); ++i) {
        const Mem::Descriptor header = headers.GetFragment(i);
        // Since offset never exceeds total, the subtraction cannot wrap. A fragment that does not
        // fit is left untouched, and a smaller one after it may still be filled.
        if (header.GetSize() <= total - offset) {
            // The fragments are written to in spite of their const type, so callers must pass
            // writable memory.
            if (header.GetSize())
                std::memcpy(const_cast<std::uint8_t*>(header.GetPointer()), m_buffer.get() + offset, header.GetSize());
            offset += header.GetSize();
        }
    }
    return Mem::Descriptor(m_buffer.get() + offset, total - offset);
}

Mem::Descriptor Client::Read(nanoseconds timeout) { return Read(Mem::SgList<1>(), timeout); }

void Client::Close()
{
    if (!m_transport) {
        LogError(m_logger, "[QRV::SockApi::Client::Close] >> pInstance_O == nullptr");
        return;
    }
    m_transport->Close();
}

void Client::SetLogger(std::shared_ptr<ILogger> logger)
{
    // Given to the present transport and also kept, so that the next Connect passes it on.
    if (m_transport)
        m_transport->SetLogger(logger);
    m_logger = std::move(logger);
}

Endpoint Client::GetEndpoint() const { return m_transport ? m_transport->GetEndpoint() : Endpoint(); }

Server::Server(unsigned int receiveSize) : m_receiveSize(receiveSize) {}

Server::~Server()
{
    if (m_transport)
        RemoveISocketInstance(m_transport.get());
    m_transport.reset();
}

int Server::Bind(const Endpoint& endpoint)
{
    if (m_transport && !RemoveISocketInstance(m_transport.get())) {
        LogError(m_logger, "[QRV::SockApi::Server::Connect] >> Failed to remove previous instance %p",
                 static_cast<void*>(m_transport.get()));
        return -1;
    }
    if (Parser::StartsWith(endpoint, "udp", 3))
        m_transport = std::make_unique<UdpServer>(m_receiveSize);
    else
        m_transport = std::make_unique<TcpServer>(m_receiveSize);
    if (!AddISocketInstance(m_transport.get())) {
        LogError(m_logger, "[QRV::SockApi::Server::Connect] >> Failed to register current instance %p",
                 static_cast<void*>(m_transport.get()));
        return -1;
    }
    m_transport->SetLogger(m_logger);
    // The handler is in place before the socket is bound, so the first request already finds it.
    m_transport->RegisterHandler(m_handler);
    return m_transport->Bind(endpoint);
}

int Server::GetPort() const
{
    if (!m_transport) {
        LogError(m_logger, "[QRV::SockApi::Server::GetPort] >> pInstance_O == nullptr");
        return -1;
    }
    return m_transport->GetPort();
}

bool Server::CanProcess() const
{
    if (m_transport)
        return true;
    LogError(m_logger, "[QRV::SockApi::Server::Process] >> pInstance_O == nullptr");
    return false;
}

int Server::Process(nanoseconds timeout) { return CanProcess() ? Drain(m_transport->Process(timeout)) : -1; }

int Server::ProcessReady(int descriptor) { return CanProcess() ? Drain(m_transport->ProcessReady(descriptor)) : -1; }

// What Process gives, the transport's first call having given n.
int Server::Drain(int n)
{
    // Bytes of the successful calls add up here: 20 and then 35 give 55.
    int sum = 0;
    // The first error is kept and wins over the sum: 20 followed by -1 gives -1, though the first
    // request was served.
    int failed = 0;
    // Frames kept by an earlier read are served too, after a failed read as well: nothing
    // on their descriptors would wake a wait for them. After a request, the transport may
    // know that its read took all that was pending: a look without waiting would then only
    // find what came since, which the caller's next wait sees as well.
    while (n > 0 || m_transport->HasFrameReady()) {
        if (n > 0)
            sum += n;
        else if (n < 0 && failed == 0)
            failed = n;
        if (n > 0 && !m_transport->HasFrameReady() && !m_transport->MoreMayBePending())
            return failed < 0 ? failed : sum;
        n = m_transport->Process(nanoseconds(0));
    }
    // Catches an error that ended the loop, which the loop body has not seen.
    if (n < 0 && failed == 0)
        failed = n;
    return failed < 0 ? failed : sum;
}

bool Server::Purge(nanoseconds timeout)
{
    if (!m_transport) {
        LogError(m_logger, "[QRV::SockApi::Server::Purge] >> pInstance_O == nullptr");
        return false;
    }
    return m_transport->Purge(timeout);
}

void Server::Close()
{
    if (!m_transport) {
        LogError(m_logger, "[QRV::SockApi::Server::Close] >> pInstance_O == nullptr");
        return;
    }
    m_transport->Close();
}

// Only stores the handler; Bind hands it to the transport, so it must be registered before Bind to
// serve that transport.
bool Server::RegisterHandler(const IServer::Handler& handler)
{
    m_handler = handler;
    return true;
}

// Not remembered: it acts on the present transport only and has to be set again after each Bind.
void Server::SetSendTwice(bool on)
{
    if (m_transport)
        m_transport->SetSendTwice(on);
}

void Server::SetLogger(std::shared_ptr<ILogger> logger)
{
    if (m_transport)
        m_transport->SetLogger(logger);
    m_logger = std::move(logger);
}

} // namespace QRV::SockApi
