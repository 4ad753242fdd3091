/*
 * Datagram endpoints behind the common client and server interfaces, each around one IPv4
 * descriptor. The client is tied to one destination and has a check of a datagram's sender; the
 * server is tied to no peer and stores a reply address instead.
 */
#pragma once
// UDP transport: one message is one datagram.
#include <QRV/SockApi/ISocket.h>

#include <netinet/in.h>

namespace QRV::SockApi {

class UdpClient : public IClient {
public:
    explicit UdpClient(unsigned int bufferSize);
    ~UdpClient() override;

    bool Connect(const Endpoint& endpoint) override;
    void Close() override;
    int Send(const QRV::Generic::Memory::ISgList& payload) override;
    // One datagram from the destination (datagrams of other senders are dropped,
    // unless the destination is a broadcast address).
    int ReadRaw(char* buffer, unsigned int size, std::chrono::nanoseconds timeout) override;
    void SetLogger(std::shared_ptr<ILogger> logger) override { m_logger = std::move(logger); }
    Endpoint GetEndpoint() const override { return m_endpoint; }
    std::vector<int> GetSockets() const override;

private:
    bool CreateSocket();
    bool FromDestination(const sockaddr_in& sender) const;

    // Starts as -1, a value no open descriptor can have, since 0 is a valid one.
    int m_fd = -1;
    std::shared_ptr<ILogger> m_logger;
    sockaddr_in m_destination{};
    unsigned int m_bufferSize;
    Endpoint m_endpoint;
};

class UdpServer : public IServer {
public:
    explicit UdpServer(unsigned int receiveSize);
    ~UdpServer() override;

    int Bind(const Endpoint& endpoint) override;
    int Read(char* buffer, unsigned int size, std::chrono::nanoseconds timeout) override;
    bool Send(const QRV::Generic::Memory::ISgList& reply) override;
    void Close() override;
    void SetLogger(std::shared_ptr<ILogger> logger) override { m_logger = std::move(logger); }
    std::vector<int> GetSockets() const override;
    const sockaddr_in& GetReplyAddress() const { return m_replyAddress; }

private:
    int m_fd = -1;
    std::shared_ptr<ILogger> m_logger;
    // One address for the whole server: Send takes only the payload, so a caller has no way to
    // name another client for a reply.
    sockaddr_in m_replyAddress{};
};

} // namespace QRV::SockApi
