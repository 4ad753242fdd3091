#pragma once
// TCP transport. Every message travels in one frame: "<", payload size
// (unsigned 32-bit big-endian), payload, ">".
#include <QRV/SockApi/ISocket.h>
#include <QRV/SockApi/Poll.h>

#include <netinet/in.h>

#include <chrono>
#include <vector>

namespace QRV::SockApi {

class TcpCommon {
public:
    static constexpr std::chrono::nanoseconds DefaultSocketTimeout = std::chrono::seconds(5);
    static constexpr unsigned FrameOverhead = 6;

    static int CreateDefaultSocket(unsigned bufferSize, ILogger* logger,
                                   std::chrono::nanoseconds socketTimeout = DefaultSocketTimeout);
    static bool SetBlockingMode(int descriptor, bool blocking, ILogger* logger);
    static void SetTcpInterPacketMaxDelay(const std::chrono::nanoseconds& delay);
    static std::chrono::nanoseconds GetTcpInterPacketMaxDelay();
    static int SendMsg(int descriptor, const QRV::Generic::Memory::ISgList& payload, ILogger* logger);
    // Payload size, 0 for nothing, or a negative code (see the frame reader's table).
    static int _ReadMsg(int descriptor, char* buffer, unsigned bufferSize, std::chrono::nanoseconds& timeout,
                        ILogger* logger);
};

class TcpClient : public IClient {
public:
    static constexpr std::chrono::nanoseconds DefaultConnectTimeout = std::chrono::seconds(10);
    static constexpr std::chrono::nanoseconds DefaultReconnectTimeout = std::chrono::milliseconds(20);

    explicit TcpClient(unsigned int bufferSize);
    ~TcpClient() override;

    bool Connect(const Endpoint& endpoint) override;
    void Close() override;
    int Send(const QRV::Generic::Memory::ISgList& payload) override;
    int ReadRaw(char* buffer, unsigned int size, std::chrono::nanoseconds timeout) override;
    void SetLogger(std::shared_ptr<ILogger> logger) override { m_logger = std::move(logger); }
    Endpoint GetEndpoint() const override { return m_endpoint; }
    std::vector<int> GetSockets() const override;

    bool Internal_Connect(const Endpoint& endpoint, const std::chrono::nanoseconds& timeout);
    void SetConnectTimeouts(std::chrono::nanoseconds connect, std::chrono::nanoseconds reconnect)
    {
        m_connectTimeout = connect;
        m_reconnectTimeout = reconnect;
    }

private:
    int m_fd = -1;
    std::shared_ptr<ILogger> m_logger;
    unsigned int m_bufferSize;
    Endpoint m_endpoint;
    std::chrono::nanoseconds m_connectTimeout = DefaultConnectTimeout;
    std::chrono::nanoseconds m_reconnectTimeout = DefaultReconnectTimeout;
};

class TcpServer : public IServer {
public:
    struct ClientEntry {
        int descriptor;
        sockaddr_in address;
    };
    static constexpr int Backlog = 128;

    explicit TcpServer(unsigned int bufferSize);
    ~TcpServer() override;

    int Bind(const Endpoint& endpoint) override;
    void Close() override;
    void SetLogger(std::shared_ptr<ILogger> logger) override { m_logger = std::move(logger); }
    int Read(char* buffer, unsigned int size, std::chrono::nanoseconds timeout) override;
    bool Send(const QRV::Generic::Memory::ISgList& reply) override;
    std::vector<int> GetSockets() const override;

    void AcceptConnections(std::chrono::nanoseconds timeout);
    // Accepts one connection known to be waiting.
    void AcceptOne();
    void AddSocket(int descriptor, const sockaddr_in& address);
    bool RemoveSocket(int descriptor);
    bool RemoveSocket(const sockaddr_in& address);
    bool RemoveSocketAt(std::size_t position);
    void CloseSocket(int descriptor);
    void CleanUp();
    const sockaddr_in& GetAddress() const { return m_replyAddress; }
    int GetSocket() const { return m_fd; }
    std::size_t NbClients() const { return m_clients.size(); }

private:
    int m_fd = -1;
    std::shared_ptr<ILogger> m_logger;
    std::vector<ClientEntry> m_clients;
    sockaddr_in m_replyAddress{};
    Poll m_poll;
};

} // namespace QRV::SockApi
