#include <QRV/SockApi/Tcp.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace QRV::SockApi {

using std::chrono::nanoseconds;
namespace Mem = QRV::Generic::Memory;

namespace {
std::atomic<std::int64_t> g_interPacketDelay{2000000000};

template <typename... A>
void LogError(ILogger* logger, const char* format, A... args)
{
    if (logger)
        logger->Log(ILogger::error, format, args...);
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

timeval ToTimeval(nanoseconds t)
{
    return timeval{static_cast<time_t>(t.count() / 1000000000), static_cast<suseconds_t>((t.count() % 1000000000) / 1000)};
}
} // namespace

int TcpCommon::CreateDefaultSocket(unsigned bufferSize, ILogger* logger, nanoseconds socketTimeout)
{
    const int fd = NativeSocket::MakeSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd == -1) {
        LogError(logger, "[TcpCommon::CreateDefaultSocket] >> Invalid socket (0x%08X)", fd);
        return -1;
    }
    const int on = 1;
    const int size = static_cast<int>(bufferSize);
    const timeval tv = ToTimeval(socketTimeout);
    struct Option {
        int level, name;
        const void* value;
        socklen_t length;
        const char* message;
    } options[] = {
        {IPPROTO_TCP, TCP_NODELAY, &on, sizeof on,
         "[TcpCommon::CreateDefaultSocket] >> setsockopt for TCP_NODELAY returned %d (errno %d : %s)"},
        {SOL_SOCKET, SO_SNDBUF, &size, sizeof size,
         "[TcpCommon::CreateDefaultSocket] >> setsockopt for SO_SNDBUF returned %d (errno %d : %s)"},
        {SOL_SOCKET, SO_RCVBUF, &size, sizeof size,
         "[TcpCommon::CreateDefaultSocket] >> setsockopt for SO_RCVBUF returned %d (errno %d : %s)"},
        {SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv,
         "[TcpCommon::CreateDefaultSocket] >> setsockopt for SO_SNDTIMEO returned %d (errno %d : %s)"},
        {SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv,
         "[TcpCommon::CreateDefaultSocket] >> setsockopt for SO_RCVTIMEO returned %d (errno %d : %s)"},
    };
    for (const Option& o : options) {
        const int status = ::setsockopt(fd, o.level, o.name, o.value, o.length);
        if (status != 0) {
            const int e = errno;
            LogError(logger, o.message, status, e, GetStrErrno(e).c_str());
            NativeSocket::Close(fd);
            return -1;
        }
    }
    return fd;
}

bool TcpCommon::SetBlockingMode(int descriptor, bool blocking, ILogger* logger)
{
    if (descriptor == -1) {
        LogError(logger, "[QRV::SockApi::TcpCommon::SetBlockingMode] >> invalid socket");
        return false;
    }
    int flags = ::fcntl(descriptor, F_GETFL, 0);
    if (flags < 0) {
        const int e = errno;
        LogError(logger, "[TcpCommon::SetBlockingMode] >> fcntl for F_GETFL returned %d (errno %d : %s)", flags, e,
                 GetStrErrno(e).c_str());
        return false;
    }
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    const int status = ::fcntl(descriptor, F_SETFL, flags);
    if (status != 0) {
        const int e = errno;
        LogError(logger, "[TcpCommon::SetBlockingMode] >> fcntl for F_SETFL (flags %d) returned %d (errno %d : %s)",
                 flags, status, e, GetStrErrno(e).c_str());
        return false;
    }
    return true;
}

void TcpCommon::SetTcpInterPacketMaxDelay(const nanoseconds& delay) { g_interPacketDelay = delay.count(); }
nanoseconds TcpCommon::GetTcpInterPacketMaxDelay() { return nanoseconds(g_interPacketDelay.load()); }

int TcpCommon::SendMsg(int descriptor, const Mem::ISgList& payload, ILogger* logger)
{
    const std::uint32_t size = payload.GetPayloadSize();
    if (size == 0)
        return 0;
    std::uint8_t head[5] = {'<', static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                            static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
    static const std::uint8_t tail = '>';
    Mem::SgList<100> list;
    list.Add(Mem::Descriptor(head, 5));
    std::vector<std::uint8_t> joined;
    if (payload.GetNbFragments() <= 98) {
        for (std::uint32_t i = 0; i < payload.GetNbFragments(); ++i)
            list.Add(payload.GetFragment(i));
    } else {
        // Too many fragments for one scatter list: join them.
        payload.ToBytes(joined);
        list.Add(Mem::Descriptor(joined.data(), static_cast<std::uint32_t>(joined.size())));
    }
    list.Add(Mem::Descriptor(&tail, 1));
    const int sent = NativeSocket::Send(descriptor, list, logger);
    return sent == static_cast<int>(size + FrameOverhead) ? static_cast<int>(size) : -1;
}

namespace {
// Takes bytes that are known to be waiting (seen by a peek) off the connection.
bool Take(int descriptor, void* bytes, std::size_t size)
{
    return ::recv(descriptor, bytes, size, MSG_DONTWAIT) == static_cast<ssize_t>(size);
}

// Reads one frame and nothing of the next one. The start byte and the size are looked at
// first (a peek); once the size is known, the head, the payload and the end byte that have
// arrived are taken in one call, and only what is still missing is read bit by bit.
// waitFirst: the caller has just asked for the frame, so nothing is there yet to look at.
int ReadFrame(int descriptor, char* buffer, unsigned bufferSize, nanoseconds& timeout, ILogger* logger,
              bool waitFirst)
{
    if (descriptor == -1) {
        LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> invalid socket");
        return -1;
    }
    nanoseconds remaining = timeout;
    unsigned char head[5];
    // Takes the start byte that the peek saw.
    auto takeStart = [&] {
        if (Take(descriptor, head, 1))
            return true;
        LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading SOF (%d)", -1);
        return false;
    };
    int seen = 0;
    for (int retries = 3;; --retries) {
        seen = NativeSocket::Peek(descriptor, reinterpret_cast<char*>(head), sizeof head, remaining,
                                  waitFirst && retries == 3, logger);
        if (seen < 0) {
            // The lines a failed one-byte read of the start byte has always logged.
            LogError(logger, "[NativeSocket::ReadExact] >> Read failed at Idx %d (Size %d)", 0, 1);
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading SOF (%d)", -1);
            return -2;
        }
        if (seen == 0)
            return 0;
        if (head[0] == '<')
            break;
        if (!takeStart())
            return -2;
        LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Invalid start descriptor (0x%02X != <) - Retries %d",
                 static_cast<unsigned>(head[0]), retries);
        if (retries == 1) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Out of retries : giving up");
            return -12;
        }
    }
    const nanoseconds delay = TcpCommon::GetTcpInterPacketMaxDelay();
    if (remaining < delay)
        remaining = delay;
    int n = 0;
    if (seen < static_cast<int>(sizeof head)) {
        // Only part of the head has come: take the start byte, read the size.
        if (!takeStart())
            return -2;
        n = NativeSocket::ReadExact(descriptor, reinterpret_cast<char*>(head + 1), 4, remaining, logger);
        if (n < 0) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading payload size (%d)", n);
            return -4;
        }
        if (n < 4) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Payload size too short (%d < 4)", n);
            return -5;
        }
    }
    const std::uint32_t size = (std::uint32_t(head[1]) << 24) | (std::uint32_t(head[2]) << 16) |
                               (std::uint32_t(head[3]) << 8) | head[4];
    const bool fits = size <= bufferSize && size <= 0x7FFFFFFFu;
    std::uint32_t payloadIn = 0;
    bool endIn = false;
    char end = 0;
    if (seen == static_cast<int>(sizeof head)) {
        if (!fits || !buffer) {
            // The head alone; an oversized payload stays on the connection.
            if (!Take(descriptor, head, sizeof head)) {
                LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading payload size (%d)", -1);
                return -4;
            }
        } else {
            iovec parts[3] = {{head, sizeof head}, {buffer, size}, {&end, 1}};
            msghdr message{};
            message.msg_iov = parts;
            message.msg_iovlen = 3;
            const ssize_t got = ::recvmsg(descriptor, &message, MSG_DONTWAIT);
            if (got < static_cast<ssize_t>(sizeof head)) {
                LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading payload size (%d)", -1);
                return -4;
            }
            const auto body = static_cast<std::uint64_t>(got) - sizeof head;
            payloadIn = body < size ? static_cast<std::uint32_t>(body) : size;
            endIn = body > size;
        }
    }
    if (!fits) {
        LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Msg size (%d) too big for buffer (%d)",
                 static_cast<int>(size), static_cast<int>(bufferSize));
        return -11;
    }
    if (payloadIn < size) {
        char* const rest = buffer ? buffer + payloadIn : nullptr;
        n = NativeSocket::ReadExact(descriptor, rest, size - payloadIn, remaining, logger);
        if (n < 0) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading data (%d)", n);
            return -6;
        }
        if (payloadIn + static_cast<std::uint32_t>(n) < size) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Data too short (%d < %d)",
                     static_cast<int>(payloadIn) + n, static_cast<int>(size));
            return -7;
        }
    }
    if (!endIn) {
        n = NativeSocket::ReadExact(descriptor, &end, 1, remaining, logger);
        if (n < 0) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading EOF (%d)", n);
            return -8;
        }
        if (n == 0) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> EOF too short (%d < 1)", n);
            return -9;
        }
    }
    if (end != '>') {
        LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Invalid end delimitor (0x%02X != >)",
                 static_cast<unsigned>(static_cast<unsigned char>(end)));
        return -10;
    }
    return static_cast<int>(size);
}
} // namespace

int TcpCommon::_ReadMsg(int descriptor, char* buffer, unsigned bufferSize, nanoseconds& timeout, ILogger* logger)
{
    return ReadFrame(descriptor, buffer, bufferSize, timeout, logger, false);
}

TcpClient::TcpClient(unsigned int bufferSize) : m_bufferSize(bufferSize) {}

TcpClient::~TcpClient() { Close(); }

std::vector<int> TcpClient::GetSockets() const
{
    if (m_fd == -1)
        return {};
    return {m_fd};
}

bool TcpClient::Connect(const Endpoint& endpoint) { return Internal_Connect(endpoint, m_connectTimeout); }

bool TcpClient::Internal_Connect(const Endpoint& endpoint, const nanoseconds& timeout)
{
    QRV::Generic::stack_string<3> scheme;
    unsigned address = 0;
    int port = 0;
    if (!Parser::ParseEndpoint(endpoint, scheme, address, port) || scheme.view() != "tcp") {
        Close();
        LogError(m_logger.get(), "[QRV::SockApi::TcpClient::Connect] >> Not an TCP endpoint (%s)", endpoint.c_str());
        return false;
    }
    m_fd = TcpCommon::CreateDefaultSocket(m_bufferSize, m_logger.get());
    if (m_fd == -1) {
        LogError(m_logger.get(), "[QRV::SockApi::TcpClient::Connect] >> Could not create socket to connect %s",
                 endpoint.c_str());
        return false;
    }
    Notify(SocketEvent::Opened, m_fd);
    if (!TcpCommon::SetBlockingMode(m_fd, false, m_logger.get()))
        LogError(m_logger.get(), "[QRV::SockApi::TcpClient::Connect] >> Failed to set socket in non-blocking mode (%s)",
                 endpoint.c_str());
    m_endpoint = endpoint;
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<std::uint16_t>(port));
    in.sin_addr.s_addr = htonl(address);
    const int status =
        NativeSocket::Connect(m_fd, reinterpret_cast<const sockaddr*>(&in), sizeof in, timeout, m_logger.get());
    if (status != 0) {
        const int e = errno;
        LogError(m_logger.get(), "[QRV::SockApi::TcpClient::Connect] >> Failed to connect to %s with status %d (errno %d : %s)",
                 endpoint.c_str(), status, e, GetStrErrno(e).c_str());
        Close();
        return false;
    }
    if (!TcpCommon::SetBlockingMode(m_fd, true, m_logger.get()))
        LogError(m_logger.get(), "[QRV::SockApi::TcpClient::Connect] >> Failed to set back socket in blocking mode (%s)",
                 endpoint.c_str());
    return true;
}

int TcpClient::Send(const Mem::ISgList& payload)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_fd == -1)
            Internal_Connect(m_endpoint, m_reconnectTimeout);
        if (m_fd == -1) {
            LogError(m_logger.get(), "[QRV::SockApi::TcpClient::Send] >> (Endpoint %s) : Invalid socket (0x%08X)",
                     m_endpoint.c_str(), -1);
            return -1;
        }
        const int sent = TcpCommon::SendMsg(m_fd, payload, m_logger.get());
        if (sent >= 0)
            return sent;
        Close();
    }
    LogError(m_logger.get(), "[QRV::SockApi::TcpClient::Send] >> Failed to send %d bytes to %s",
             static_cast<int>(payload.GetPayloadSize()), m_endpoint.c_str());
    return -1;
}

int TcpClient::ReadRaw(char* buffer, unsigned int size, nanoseconds timeout)
{
    if (m_fd == -1) {
        LogError(m_logger.get(), "[QRV::SockApi::TcpClient::ReadRaw] >> (Endpoint %s) : Invalid socket (0x%08X)",
                 m_endpoint.c_str(), -1);
        return -1;
    }
    if (!buffer) {
        LogError(m_logger.get(), "[QRV::SockApi::TcpClient::ReadRaw] >> (Endpoint %s) : Invalid buffer (nullptr)",
                 m_endpoint.c_str());
        return -1;
    }
    // The reply to a request just sent is not there yet: wait before looking.
    const int n = ReadFrame(m_fd, buffer, size, timeout, m_logger.get(), true);
    if (n < 0)
        LogError(m_logger.get(), "[QRV::SockApi::TcpClient::ReadRaw] >> (Endpoint %s) : Error reading raw message (Status %d)",
                 m_endpoint.c_str(), n);
    return n;
}

void TcpClient::Close()
{
    CloseDescriptor(m_fd);
}

TcpServer::TcpServer(unsigned int bufferSize) : IServer(bufferSize) {}

TcpServer::~TcpServer() { Close(); }

std::vector<int> TcpServer::GetSockets() const
{
    if (m_fd == -1)
        return {};
    std::vector<int> out{m_fd};
    for (const auto& c : m_clients)
        out.push_back(c.descriptor);
    return out;
}

int TcpServer::Bind(const Endpoint& endpoint)
{
    QRV::Generic::stack_string<3> scheme;
    unsigned address = 0;
    int port = 0;
    if (!Parser::ParseEndpoint(endpoint, scheme, address, port) || scheme.view() != "tcp") {
        LogError(m_logger.get(), "[QRV::SockApi::TcpServer::Bind] >> Invalid endpoint (%s)", endpoint.c_str());
        return -1;
    }
    m_port = -1;
    m_fd = TcpCommon::CreateDefaultSocket(GetRxBufSize(), m_logger.get());
    if (m_fd == -1) {
        LogError(m_logger.get(), "[QRV::SockApi::TcpServer::Bind] >> Invalid socket");
        return -1;
    }
    Notify(SocketEvent::Opened, m_fd);
    const int on = 1;
    if (::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        const int e = errno;
        LogError(m_logger.get(), "[QRV::SockApi::TcpServer::Bind] >> setsockopt failed for SO_REUSEADDR (errno %d : %s)",
                 e, GetStrErrno(e).c_str());
        Close();
        return -1;
    }
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<std::uint16_t>(port));
    in.sin_addr.s_addr = htonl(address);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0) {
        const int e = errno;
        LogError(m_logger.get(), "[QRV::SockApi::TcpServer::Bind] >> Failed to bind socket to %s (errno %d : %s)",
                 endpoint.c_str(), e, GetStrErrno(e).c_str());
        Close();
        return -1;
    }
    if (::listen(m_fd, Backlog) != 0) {
        LogError(m_logger.get(), "[QRV::SockApi::TcpServer::Bind] >> listen failed (errno %d)", errno);
        Close();
        return -1;
    }
    const int bound = NativeSocket::GetPort(m_fd, m_logger.get());
    if (bound <= 0) {
        LogError(m_logger.get(), "[QRV::SockApi::TcpServer::Bind] >> Failed to retrieve port");
        Close();
        return -1;
    }
    m_port = bound;
    return bound;
}

void TcpServer::AcceptConnections(nanoseconds timeout)
{
    if (m_fd == -1)
        return;
    if (Poll::Wait(m_fd, true, false, timeout) <= 0)
        return;
    AcceptOne();
}

void TcpServer::AcceptOne()
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    AddSocket(fd, peer);
}

int TcpServer::Read(char* buffer, unsigned int size, nanoseconds timeout)
{
    IPoll::PollEvent event;
    int ready = 0;
    bool looked = false;
    if (m_fd != -1 && !m_clients.empty()) {
        // The listening socket and the clients in one look, without waiting. A new
        // connection changes the set, which is then waited on as a whole; with nothing
        // ready yet, the clients are waited on for the timeout.
        bool connecting = false;
        ready = m_poll.Look(m_fd, connecting, &event, 1);
        looked = !connecting && (ready != 0 || timeout.count() <= 0);
        if (connecting)
            AcceptOne();
    } else {
        AcceptConnections(m_clients.empty() ? timeout : nanoseconds(0));
    }
    if (m_clients.empty())
        return -1;
    const auto start = std::chrono::steady_clock::now();
    if (!looked)
        ready = m_poll.Wait(&event, 1, timeout);
    if (ready < 0) {
        LogError(m_logger.get(), "[QRV::SockApi::Tcp::ReadClients] >> select failed with status %d", ready);
        return -1;
    }
    if (ready == 0)
        return 0;
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(event.data));
    const auto spent = std::chrono::steady_clock::now() - start;
    nanoseconds left = spent >= timeout ? nanoseconds(0) : nanoseconds(timeout - spent);
    int result = -1;
    for (const auto& c : m_clients) {
        if (c.descriptor == fd) {
            m_replyAddress = c.address;
            result = TcpCommon::_ReadMsg(fd, buffer, size, left, m_logger.get());
            break;
        }
    }
    if (result <= 0)
        RemoveSocket(fd);
    CleanUp();
    return result;
}

void TcpServer::AddSocket(int descriptor, const sockaddr_in& address)
{
    RemoveSocket(address);
    m_clients.push_back(ClientEntry{descriptor, address});
    Notify(SocketEvent::Opened, descriptor);
    m_poll.Add(descriptor, IPoll::PollEvent{IPoll::Readable, reinterpret_cast<void*>(static_cast<std::intptr_t>(descriptor))});
}

bool TcpServer::RemoveSocketAt(std::size_t position)
{
    if (position >= m_clients.size())
        return false;
    const int fd = m_clients[position].descriptor;
    NativeSocket::Close(fd);
    m_poll.Remove(fd);
    m_clients.erase(m_clients.begin() + static_cast<std::ptrdiff_t>(position));
    Notify(SocketEvent::Closed, fd);
    return true;
}

bool TcpServer::RemoveSocket(int descriptor)
{
    for (std::size_t i = 0; i < m_clients.size(); ++i)
        if (m_clients[i].descriptor == descriptor)
            return RemoveSocketAt(i);
    return false;
}

bool TcpServer::RemoveSocket(const sockaddr_in& address)
{
    for (std::size_t i = 0; i < m_clients.size(); ++i)
        if (SameAddress(m_clients[i].address, address))
            return RemoveSocketAt(i);
    return false;
}

void TcpServer::CloseSocket(int descriptor) { RemoveSocket(descriptor); }

void TcpServer::CleanUp()
{
    std::erase_if(m_clients, [](const ClientEntry& c) { return c.descriptor == -1; });
}

void TcpServer::Close()
{
    if (m_fd != -1) {
        const int fd = m_fd;
        NativeSocket::Close(fd);
        m_fd = -1;
        Notify(SocketEvent::Closed, fd);
    }
    while (!m_clients.empty())
        RemoveSocketAt(m_clients.size() - 1);
    m_poll.Clear();
}

bool TcpServer::Send(const Mem::ISgList& reply)
{
    int fd = -1;
    for (const auto& c : m_clients)
        if (SameAddress(c.address, m_replyAddress))
            fd = c.descriptor;
    if (fd == -1 && reply.GetPayloadSize() > 0)
        LogError(m_logger.get(), "[QRV::SockApi::TcpServer::Send] >> Could not find socket to reply");
    return TcpCommon::SendMsg(fd, reply, m_logger.get()) != -1;
}

} // namespace QRV::SockApi
