/*
 * Raw TCP and UDP endpoints that let a caller send bytes of its own choosing and watch how the
 * other side reacts. EvilPeer holds one TCP connection, made by Connect or handed out by
 * EvilListener::Accept, and closes its descriptor when destroyed. RawUdp sends and receives single
 * datagrams, and its untimed Receive can be woken through an eventfd. Timed calls wait in poll
 * first, so the socket call after it finds something to do.
 */
#include <Sim/PeerBoards/EvilPeer.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace Sim::PeerBoards {

namespace {
sockaddr_in Loopback(int port, const char* address = "127.0.0.1")
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address, &in.sin_addr);
    return in;
}
// Asks the socket for its port, because binding to port 0 lets the system choose one.
int LocalPort(int fd)
{
    sockaddr_in in{};
    socklen_t length = sizeof in;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&in), &length) != 0)
        return -1;
    return ntohs(in.sin_port);
}
// True means poll reported something, which can be an error or hang-up as well as the wanted
// event. The socket call that follows tells which.
bool WaitFor(int fd, short events, std::chrono::milliseconds timeout)
{
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}
} // namespace

EvilPeer::~EvilPeer() { Close(); }

// The socket is non-blocking only during the connect, so that the timeout can bound it. It goes
// back to blocking before the peer is handed out.
std::unique_ptr<EvilPeer> EvilPeer::Connect(int port, std::chrono::milliseconds timeout)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    sockaddr_in in = Loopback(port);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    int status = ::connect(fd, reinterpret_cast<sockaddr*>(&in), sizeof in);
    // Becoming writable only says the attempt has ended; SO_ERROR says whether it worked. On a
    // timeout status stays -1 and the socket is closed.
    if (status != 0 && errno == EINPROGRESS && WaitFor(fd, POLLOUT, timeout)) {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        status = error == 0 ? 0 : -1;
    }
    if (status != 0) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, 0);
    return std::make_unique<EvilPeer>(fd);
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a closed connection into
// a false return and not a SIGPIPE; some bytes may have gone out by then.
bool EvilPeer::Write(const Bytes& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// May return fewer bytes than asked when the time runs out or the connection ends, and more when a
// single recv brings extra, so callers check the size.
Bytes EvilPeer::Read(std::size_t atLeast, std::chrono::milliseconds timeout)
{
    Bytes out;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (out.size() < atLeast) {
        // The time left is worked out anew each round, so data trickling in does not stretch the
        // timeout. Less than a millisecond counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitFor(m_fd, POLLIN, left))
            break;
        std::uint8_t buffer[65536];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

// Reads and throws away data until recv reports the end or an error. Bytes dropped here are gone
// for a later Read.
bool EvilPeer::WaitClosed(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitFor(m_fd, POLLIN, left))
            return false;
        std::uint8_t buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return true;
    }
}

void EvilPeer::Close()
{
    if (m_fd != -1) {
        ::close(m_fd);
        m_fd = -1;
    }
}

// The length counts the payload alone, big-endian. Three bytes become '<', 0, 0, 0, 3, the bytes
// and '>', nine in all.
Bytes EvilPeer::Frame(const Bytes& payload)
{
    Bytes out{'<'};
    const std::uint32_t n = static_cast<std::uint32_t>(payload.size());
    out.push_back(static_cast<std::uint8_t>(n >> 24));
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), payload.begin(), payload.end());
    out.push_back('>');
    return out;
}

EvilListener::EvilListener(int port, const char* address)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in in = Loopback(port, address);
    // The port is set only when both bind and listen succeed.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0 && ::listen(m_fd, 16) == 0)
        m_port = LocalPort(m_fd);
}

EvilListener::~EvilListener()
{
    if (m_fd != -1)
        ::close(m_fd);
}

std::unique_ptr<EvilPeer> EvilListener::Accept(std::chrono::milliseconds timeout)
{
    if (!WaitFor(m_fd, POLLIN, timeout))
        return nullptr;
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    return fd < 0 ? nullptr : std::make_unique<EvilPeer>(fd);
}

std::string AnotherHostOf(const std::string& address)
{
    const std::size_t dot = address.rfind('.');
    if (dot == std::string::npos)
        return "127.0.0.2";
    const std::string network = address.substr(0, dot + 1);
    return network + (address.substr(dot + 1) == "2" ? "3" : "2");
}

RawUdp::RawUdp(int port, const char* address)
{
    // Non-blocking, so ClearInterrupt returns at once when no interrupt is pending.
    m_interrupt = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in in = Loopback(port, address);
    const int size = 4 * 1024 * 1024; // room for a whole fragmented message
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0)
        m_port = LocalPort(m_fd);
}

RawUdp::~RawUdp()
{
    if (m_fd != -1)
        ::close(m_fd);
    if (m_interrupt != -1)
        ::close(m_interrupt);
}

// The eventfd stays readable until ClearInterrupt empties it, so untimed Receive calls keep
// returning false until then. The timed Receive does not watch it.
void RawUdp::Interrupt()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_interrupt, &one, sizeof one);
}

void RawUdp::ClearInterrupt()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_interrupt, &count, sizeof count);
}

bool RawUdp::SendTo(int port, const Bytes& bytes, const char* address)
{
    return SendTo(port, bytes.data(), bytes.size(), address);
}

bool RawUdp::SendTo(int port, const void* data, std::size_t size, const char* address)
{
    sockaddr_in in = Loopback(port, address);
    return ::sendto(m_fd, data, size, 0, reinterpret_cast<sockaddr*>(&in), sizeof in) == static_cast<ssize_t>(size);
}

bool RawUdp::Receive(Bytes& out, std::chrono::milliseconds timeout, int* fromPort)
{
    if (!WaitFor(m_fd, POLLIN, timeout))
        return false;
    return Take(out, fromPort);
}

bool RawUdp::Receive(Bytes& out, int* fromPort)
{
    pollfd items[2] = {{m_fd, POLLIN, 0}, {m_interrupt, POLLIN, 0}};
    // A signal ends the wait early; the caller asks again.
    if (::poll(items, 2, -1) <= 0 || items[1].revents != 0 || items[0].revents == 0)
        return false;
    return Take(out, fromPort);
}

bool RawUdp::Take(Bytes& out, int* fromPort)
{
    // A datagram's largest size in the caller's buffer, cut to what came: a
    // buffer used again keeps its room.
    out.resize(65536);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(m_fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    // Zero is a valid empty datagram here, unlike on TCP, where it means the connection ended.
    if (n < 0) {
        out.clear();
        return false;
    }
    out.resize(static_cast<std::size_t>(n));
    if (fromPort)
        *fromPort = ntohs(from.sin_port);
    return true;
}

} // namespace Sim::PeerBoards
