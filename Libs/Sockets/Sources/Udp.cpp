/*
 * Carries datagrams over IPv4 for a client with one configured destination and a server that
 * answers whoever wrote to it last. On the client, Connect stores the destination, the first Send
 * opens the socket, and ReadRaw accepts replies that pass FromDestination. On the server, Bind
 * comes first, then Read remembers the sender and Send replies to it. Both keep one descriptor in
 * m_fd, where -1 means no socket, and log failures only if a logger is set.
 */
#include <QRV/SockApi/Udp.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>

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

UdpClient::UdpClient(unsigned int bufferSize) : m_bufferSize(bufferSize) {}

UdpClient::~UdpClient() { Close(); }

std::vector<int> UdpClient::GetSockets() const
{
    if (m_fd == -1)
        return {};
    return {m_fd};
}

// Opens no socket; it only checks the endpoint and stores where later sends go. A bad endpoint
// returns false before any member is written, so an earlier destination stays in force.
bool UdpClient::Connect(const Endpoint& endpoint)
{
    QRV::Generic::stack_string<3> scheme;
    unsigned address = 0;
    int port = 0;
    if (!Parser::ParseEndpoint(endpoint, scheme, address, port) || scheme.view() != "udp") {
        LogError(m_logger, "[QRV::SockApi::UdpClient::Connect] >> Not an UDP endpoint (%s)", endpoint.c_str());
        return false;
    }
    m_destination = sockaddr_in{};
    m_destination.sin_family = AF_INET;
    // The parsed values are in host byte order and sockaddr_in wants network order.
    // FromDestination relies on this when it compares the fields directly.
    m_destination.sin_port = htons(static_cast<std::uint16_t>(port));
    m_destination.sin_addr.s_addr = htonl(address);
    m_endpoint = endpoint;
    return true;
}

// The options form a chain that stops at the first failure, and a nonzero status closes the
// descriptor again. So m_fd ends as a socket with all options set or as -1.
bool UdpClient::CreateSocket()
{
    int fd = NativeSocket::MakeSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd == -1) {
        LogError(m_logger, "[QRV::SockApi::UdpClient::CreateSocket] >> Invalid socket (0x%08X)", fd);
    } else {
        const int on = 1;
        const int size = static_cast<int>(m_bufferSize);
        // Without SO_BROADCAST the kernel refuses to send to a broadcast address, which Connect
        // accepts as a destination.
        int status = ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        if (status != 0) {
            LogError(m_logger, "[QRV::SockApi::UdpClient::CreateSocket] >> setsockopt for SO_BROADCAST returned %d", status);
        } else if ((status = ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size)) != 0) {
            LogError(m_logger, "[QRV::SockApi::UdpClient::CreateSocket] >> setsockopt for SO_RCVBUF returned %d", status);
        } else if ((status = ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size)) != 0) {
            LogError(m_logger, "[QRV::SockApi::UdpClient::CreateSocket] >> setsockopt for SO_SNDBUF returned %d", status);
        }
        if (status != 0) {
            NativeSocket::Close(fd);
            fd = -1;
        }
    }
    m_fd = fd;
    Notify(SocketEvent::Opened, m_fd);
    return m_fd != -1;
}

// Opens the socket on demand, so Connect followed by Send is enough. If opening fails, m_fd stays
// -1 and the next Send tries again.
int UdpClient::Send(const Mem::ISgList& payload)
{
    if (m_fd == -1)
        CreateSocket();
    if (m_fd == -1) {
        LogError(m_logger, "[QRV::SockApi::UdpClient::Send] >> Invalid socket (0x%08X)", -1);
        return -1;
    }
    const int sent = NativeSocket::Send(m_fd, payload, reinterpret_cast<const sockaddr*>(&m_destination),
                                        sizeof m_destination, m_logger.get());
    if (sent < 0)
        LogError(m_logger, "[QRV::SockApi::UdpClient::Send] >> Failed to send %d bytes to %s",
                 static_cast<int>(payload.GetPayloadSize()),
                 NativeSocket::GetIp(reinterpret_cast<const sockaddr*>(&m_destination)).c_str());
    return sent;
}

// Decides whether a datagram counts as a reply. In host order the low byte is the last octet: a
// destination ending in 255 is treated as a broadcast and accepts every sender, while one ending
// in 20 accepts only the same address and port.
bool UdpClient::FromDestination(const sockaddr_in& sender) const
{
    const std::uint32_t destination = ntohl(m_destination.sin_addr.s_addr);
    if (destination == INADDR_BROADCAST || (destination & 0xFFu) == 0xFFu)
        return true; // a broadcast is answered by whoever hears it
    return sender.sin_addr.s_addr == m_destination.sin_addr.s_addr && sender.sin_port == m_destination.sin_port;
}

// Returns the length of one accepted datagram, 0 when time runs out, or a negative value on error.
// Foreign datagrams land in buffer before they are dropped, so its content counts only when the
// result is positive.
int UdpClient::ReadRaw(char* buffer, unsigned int size, nanoseconds timeout)
{
    if (m_fd == -1) {
        LogError(m_logger, "[QRV::SockApi::UdpClient::ReadRaw] >> (Endpoint %s) : Invalid socket (0x%08X)",
                 m_endpoint.c_str(), -1);
        return -1;
    }
    if (!buffer) {
        LogError(m_logger, "[QRV::SockApi::UdpClient::ReadRaw] >> (Endpoint %s) : Invalid buffer (nullptr)",
                 m_endpoint.c_str());
        return -1;
    }
    // The deadline is fixed once so that foreign datagrams cannot stretch the wait: with a timeout
    // of 100 ms and a dropped datagram after 30 ms, the next pass waits at most 70 ms.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        nanoseconds left = now >= deadline ? nanoseconds(0) : nanoseconds(deadline - now);
        sockaddr_in sender{};
        unsigned senderLength = sizeof sender;
        const int n = NativeSocket::Read(m_fd, buffer, size, left, reinterpret_cast<sockaddr*>(&sender),
                                         &senderLength, m_logger.get());
        if (n < 0) {
            LogError(m_logger, "[QRV::SockApi::UdpClient::ReadRaw] >> (Endpoint %s) : Error reading raw message (Status %d)",
                     m_endpoint.c_str(), n);
            return n;
        }
        // An empty datagram also has length 0. The sender starts zeroed on each pass, so its
        // family is AF_INET only if a datagram filled it in.
        if (n == 0 && sender.sin_family != AF_INET)
            return 0; // nothing within the time
        if (FromDestination(sender))
            return n;
        LogError(m_logger, "[QRV::SockApi::UdpClient::ReadRaw] >> (Endpoint %s) : Dropped a datagram from %s:%d",
                 m_endpoint.c_str(), NativeSocket::GetIp(reinterpret_cast<const sockaddr*>(&sender)).c_str(),
                 static_cast<int>(ntohs(sender.sin_port)));
        if (std::chrono::steady_clock::now() >= deadline)
            return 0;
    }
}

void UdpClient::Close()
{
    CloseDescriptor(m_fd);
}

UdpServer::UdpServer(unsigned int receiveSize) : IServer(receiveSize) {}

UdpServer::~UdpServer() { Close(); }

std::vector<int> UdpServer::GetSockets() const
{
    if (m_fd == -1)
        return {};
    return {m_fd};
}

// Returns the bound port, or -1. Port 0 lets the kernel choose one, so the result is read back
// from the socket, not taken from the endpoint.
int UdpServer::Bind(const Endpoint& endpoint)
{
    QRV::Generic::stack_string<3> scheme;
    unsigned address = 0;
    int port = 0;
    if (!Parser::ParseEndpoint(endpoint, scheme, address, port) || scheme.view() != "udp") {
        LogError(m_logger, "[QRV::SockApi::UdpServer::Bind] >> Invalid endpoint (%s)", endpoint.c_str());
        return -1;
    }
    m_port = -1;
    m_fd = NativeSocket::MakeSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (m_fd == -1) {
        const int e = errno;
        LogError(m_logger, "[QRV::SockApi::UdpServer::Bind] >> Invalid socket (errno %d : %s)", e, GetStrErrno(e).c_str());
        return -1;
    }
    Notify(SocketEvent::Opened, m_fd);
    const int on = 1;
    const int size = static_cast<int>(GetRxBufSize());
    // Saves errno first, because closing and logging can overwrite it. The withSize flag must
    // match the placeholders in format.
    auto fail = [&](const char* format, bool withSize) {
        const int e = errno;
        if (withSize)
            LogError(m_logger, format, size, e, GetStrErrno(e).c_str());
        else
            LogError(m_logger, format, e, GetStrErrno(e).c_str());
        Close();
        return -1;
    };
    if (::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return fail("[QRV::SockApi::UdpServer::Bind] >> setsockopt failed for SO_REUSEADDR (errno %d : %s)", false);
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0)
        return fail("[QRV::SockApi::UdpServer::Bind] >> setsockopt failed for SO_RCVBUF (Size %d) (errno %d : %s)", true);
    if (::setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0)
        return fail("[QRV::SockApi::UdpServer::Bind] >> setsockopt failed for SO_SNDBUF (Size %d) (errno %d : %s)", true);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<std::uint16_t>(port));
    in.sin_addr.s_addr = htonl(address);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0) {
        const int e = errno;
        LogError(m_logger, "[QRV::SockApi::UdpServer::Bind] >> Failed to bind socket to %s (errno %d : %s)",
                 endpoint.c_str(), e, GetStrErrno(e).c_str());
        Close();
        return -1;
    }
    const int bound = NativeSocket::GetPort(m_fd, m_logger.get());
    if (bound <= 0) {
        LogError(m_logger, "[QRV::SockApi::UdpServer::Bind] >> Failed to retrieve port");
        Close();
        return -1;
    }
    m_port = bound;
    return bound;
}

int UdpServer::Read(char* buffer, unsigned int size, nanoseconds timeout)
{
    sockaddr_in sender{};
    unsigned senderLength = sizeof sender;
    const int n = NativeSocket::Read(m_fd, buffer, size, timeout, reinterpret_cast<sockaddr*>(&sender),
                                     &senderLength, m_logger.get());
    // Only a datagram that really arrived, even an empty one, changes the reply address. After a
    // timeout or error Send still answers the last sender heard.
    if (n > 0 || (n == 0 && sender.sin_family == AF_INET))
        m_replyAddress = sender;
    return n;
}

// Answers the sender stored by Read, so reply before reading again. An empty reply is refused, and
// true means that some bytes went out.
bool UdpServer::Send(const Mem::ISgList& reply)
{
    if (reply.GetPayloadSize() == 0)
        return false;
    return NativeSocket::Send(m_fd, reply, reinterpret_cast<const sockaddr*>(&m_replyAddress), sizeof m_replyAddress,
                              m_logger.get()) > 0;
}

void UdpServer::Close()
{
    CloseDescriptor(m_fd);
}

} // namespace QRV::SockApi
