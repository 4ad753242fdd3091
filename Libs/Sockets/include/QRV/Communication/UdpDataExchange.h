#pragma once
// Messages of up to 262,143 bytes over plain UDP between the control PC and a
// board: a 160-byte header datagram (with the payload when it fits in 1,400
// bytes), then 1,400-byte fragments. A listener thread "UdpDataExchange"
// reassembles them and calls the callback of the message id.
#include <QRV/Generic/Logger.h>

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace QRV::Communication::UdpExchange {

enum ConnectionType : unsigned { Sender = 1, Receiver = 2 };

inline constexpr unsigned MaxPayload = 0x3FFFF;      // 262,143
inline constexpr unsigned DatagramSize = 1400;
inline constexpr unsigned HeaderSize = 160;
inline constexpr unsigned UserHeaderCapacity = 128;
inline constexpr char Magic[16] = "UdpStreamHeader";

// The header datagram; integers are big-endian on the wire.
struct WireHeader {
    char magic[16];
    std::uint32_t id;
    std::uint32_t size;
    std::uint32_t fragments;
    std::uint32_t userHeaderLength;
    unsigned char userHeader[UserHeaderCapacity];
};
static_assert(sizeof(WireHeader) == HeaderSize);

class UdpDataExchange {
public:
    using Callback = std::function<void(unsigned char* payload, unsigned size, void* userHeader, unsigned userHeaderLength)>;

    UdpDataExchange();
    UdpDataExchange(ConnectionType type, const char* address, unsigned port);
    UdpDataExchange(const char* localAddress, unsigned localPort, const char* remoteAddress, unsigned remotePort);
    ~UdpDataExchange();
    UdpDataExchange(const UdpDataExchange&) = delete;
    UdpDataExchange& operator=(const UdpDataExchange&) = delete;

    // Two-way: receives on local, sends to remote; datagrams from hosts other
    // than the remote one are dropped (unless the remote is a broadcast address).
    bool Init(const char* localAddress, unsigned localPort, const char* remoteAddress, unsigned remotePort);
    bool Init(ConnectionType type, const char* address, unsigned port);

    bool Send(unsigned id, const char* payload, unsigned size, const unsigned char* userHeader, unsigned userHeaderLength);
    bool Send(unsigned id, const char* payload, unsigned size) { return Send(id, payload, size, nullptr, 0); }

    bool RegisterCallback(unsigned id, Callback callback);
    bool UnRegisterCallback(unsigned id);
    void SetLogger(std::shared_ptr<QRV::Generic::ILogger> logger);
    bool SetListenerThreadPriority(unsigned priority, unsigned policy);
    int SetListenerThreadProperties(unsigned priority, unsigned cpuMask, unsigned policy);

    // Local port of the receive socket (0 when none); the send socket's own port.
    unsigned GetLocalPort() const;
    unsigned GetSendPort() const;
    // Receive time-out of the listener (100 ms); applies from the next Init.
    void SetReceiveTimeout(std::chrono::milliseconds timeout) { m_receiveTimeout = timeout; }
    // The listener thread's name ("UdpDataExchange", at most 15 characters);
    // applies from the next Init.
    void SetListenerThreadName(std::string name) { m_threadName = std::move(name); }
    // Testing: feed one datagram to the reassembly as if it came from the peer.
    void Inject(const unsigned char* datagram, unsigned size);

private:
    void Stop();
    bool StartListener();
    void Listener();
    void OnDatagram(const unsigned char* datagram, unsigned size);
    void Deliver(unsigned id, unsigned char* payload, unsigned size);
    template <typename... A> void Log(QRV::Generic::ILogger::level level, const char* format, A... args);

    std::shared_ptr<QRV::Generic::ILogger> m_logger;
    std::mutex m_loggerMutex;
    unsigned char m_buffer[MaxPayload + 1];
    unsigned char m_datagram[DatagramSize];
    unsigned char m_userHeader[UserHeaderCapacity];
    std::thread m_thread;
    std::string m_threadName = "UdpDataExchange";
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_tid{0};
    int m_sendSocket = -1;
    int m_receiveSocket = -1;
    sockaddr_in m_local{};
    sockaddr_in m_remote{};
    bool m_filterSender = false;
    std::chrono::milliseconds m_receiveTimeout{100};
    std::mutex m_callbackMutex;
    std::map<unsigned, Callback> m_callbacks;
    // Reassembly.
    unsigned m_expectedFragments = 0;
    unsigned m_received = 0;
    unsigned m_size = 0;
    unsigned m_id = 0;
    unsigned m_userHeaderLength = 0;
};

} // namespace QRV::Communication::UdpExchange
