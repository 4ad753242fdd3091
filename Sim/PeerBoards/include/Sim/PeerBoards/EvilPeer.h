#pragma once
// A raw peer on loopback that writes whatever bytes it is given: malformed
// frames, frames cut in the middle, garbage. Used against the readers of the
// socket library and the board links.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Sim::PeerBoards {

using Bytes = std::vector<std::uint8_t>;

// One TCP connection.
class EvilPeer {
public:
    explicit EvilPeer(int descriptor) : m_fd(descriptor) {}
    ~EvilPeer();
    EvilPeer(const EvilPeer&) = delete;
    EvilPeer& operator=(const EvilPeer&) = delete;

    // Connects to 127.0.0.1:port; null on failure.
    static std::unique_ptr<EvilPeer> Connect(int port, std::chrono::milliseconds timeout = std::chrono::seconds(2));

    bool Write(const Bytes& bytes);
    bool Write(const std::string& bytes) { return Write(Bytes(bytes.begin(), bytes.end())); }
    // Bytes that arrive within the timeout (stops early once `atLeast` bytes are in).
    Bytes Read(std::size_t atLeast, std::chrono::milliseconds timeout);
    // True once the other side has closed (read gives 0) within the timeout.
    bool WaitClosed(std::chrono::milliseconds timeout);
    void Close();
    int Descriptor() const { return m_fd; }

    // A frame of the socket library: "<", big-endian size, payload, ">".
    static Bytes Frame(const Bytes& payload);

private:
    int m_fd;
};

// A listening TCP socket on 127.0.0.1 that plays a misbehaving server (port 0
// picks one; Port() is -1 when the port could not be bound).
class EvilListener {
public:
    // Listens on the loopback address given (127.0.0.1 by default).
    explicit EvilListener(int port = 0, const char* address = "127.0.0.1");
    ~EvilListener();
    EvilListener(const EvilListener&) = delete;
    EvilListener& operator=(const EvilListener&) = delete;

    int Port() const { return m_port; }
    std::unique_ptr<EvilPeer> Accept(std::chrono::milliseconds timeout);

private:
    int m_fd = -1;
    int m_port = -1;
};

// Another host of the network of `address` (a.b.c.2; a.b.c.3 when the
// address is a.b.c.2): where a stand-in's stray datagrams come from, so that
// they stay on the board network of the stand-in's run.
std::string AnotherHostOf(const std::string& address);

// A UDP socket bound on 127.0.0.1 (port 0 unless given) for raw datagrams.
class RawUdp {
public:
    explicit RawUdp(int port = 0, const char* address = "127.0.0.1");
    ~RawUdp();
    RawUdp(const RawUdp&) = delete;
    RawUdp& operator=(const RawUdp&) = delete;

    int Port() const { return m_port; }
    int Descriptor() const { return m_fd; }
    bool SendTo(int port, const Bytes& bytes, const char* address = "127.0.0.1");
    bool SendTo(int port, const void* data, std::size_t size, const char* address = "127.0.0.1");
    // One datagram, or false on time-out; the sender's port goes to `fromPort` when given.
    bool Receive(Bytes& out, std::chrono::milliseconds timeout, int* fromPort = nullptr);
    // One datagram, waited for as long as it takes; false once interrupted.
    bool Receive(Bytes& out, int* fromPort = nullptr);
    // From any thread: the untimed Receive that waits, and every later one,
    // returns false at once, until ClearInterrupt (a server's prompt stop).
    void Interrupt();
    void ClearInterrupt();

private:
    bool Take(Bytes& out, int* fromPort);

    int m_fd = -1;
    int m_port = -1;
    int m_interrupt = -1;
};

} // namespace Sim::PeerBoards
