#pragma once
// Client and server facades: the transport (TCP or UDP) is chosen by the
// endpoint at connect or bind time; socket events of the transport are
// re-announced by the facade.
#include <QRV/SockApi/ISocket.h>

#include <memory>

namespace QRV::SockApi {

class Client : public ISocketForwarder {
public:
    static constexpr unsigned DefaultReceiveSize = 65535;

    Client() : Client(DefaultReceiveSize) {}
    explicit Client(unsigned int receiveSize);
    ~Client() override;

    bool Connect(const Endpoint& endpoint);
    int Send(const QRV::Generic::Memory::ISgList& payload);
    // Fills the header fragments that fit, in order, and returns the rest of the
    // message (valid until the next read); size 0 when nothing came, null on error.
    QRV::Generic::Memory::Descriptor Read(const QRV::Generic::Memory::ISgList& headers, std::chrono::nanoseconds timeout);
    QRV::Generic::Memory::Descriptor Read(std::chrono::nanoseconds timeout);
    // A message came with an earlier read and is kept: the next Read takes it at once.
    bool HasFrameReady() const { return m_transport && m_transport->HasFrameReady(); }
    // As IClient::MoreMayBePending.
    bool MoreMayBePending() const { return !m_transport || m_transport->MoreMayBePending(); }
    void Close();
    void SetLogger(std::shared_ptr<ILogger> logger);
    Endpoint GetEndpoint() const;
    IClient* GetTransport() const { return m_transport.get(); }

protected:
    const char* GetReceiveBuffer() const { return m_buffer.get(); }
    const std::shared_ptr<ILogger>& GetLogger() const { return m_logger; }

private:
    std::shared_ptr<ILogger> m_logger;
    std::unique_ptr<IClient> m_transport;
    unsigned int m_receiveSize;
    std::unique_ptr<char[]> m_buffer;
};

class Server : public ISocketForwarder {
public:
    static constexpr unsigned DefaultReceiveSize = 65535;

    Server() : Server(DefaultReceiveSize) {}
    explicit Server(unsigned int receiveSize);
    ~Server() override;

    int Bind(const Endpoint& endpoint);
    int GetPort() const;
    int Process(std::chrono::nanoseconds timeout);
    // Process(0) for a caller whose own wait has just said that `descriptor` (one of this
    // server's) is ready: a TCP server reads that connection without a look at the others,
    // which the caller's wait reports on their own.
    int ProcessReady(int descriptor);
    bool Purge(std::chrono::nanoseconds timeout);
    void Close();
    bool RegisterHandler(const IServer::Handler& handler);
    void SetSendTwice(bool on);
    void SetLogger(std::shared_ptr<ILogger> logger);
    IServer* GetTransport() const { return m_transport.get(); }

protected:
    const std::shared_ptr<ILogger>& GetLogger() const { return m_logger; }

private:
    // Whether there is a transport to process with; logs when there is none.
    bool CanProcess() const;
    int Drain(int n);

    std::shared_ptr<ILogger> m_logger;
    std::unique_ptr<IServer> m_transport;
    IServer::Handler m_handler;
    unsigned int m_receiveSize;
};

} // namespace QRV::SockApi
