#pragma once
// TCP transport. Every message travels in one frame: "<", payload size
// (unsigned 32-bit big-endian), payload, ">".
#include <QRV/SockApi/ISocket.h>
#include <QRV/SockApi/Poll.h>

#include <netinet/in.h>

#include <chrono>
#include <memory>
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
    // Payload size, 0 for nothing, or a negative code (see the frame reader's table). Takes one
    // frame and nothing of the next one (it looks before it reads), so any reader may follow it.
    static int _ReadMsg(int descriptor, char* buffer, unsigned bufferSize, std::chrono::nanoseconds& timeout,
                        ILogger* logger);
};

// Reads the frames of one connection through a store of its own: one call to the system
// usually brings a whole frame, and whatever came after it is kept for the next read. Results,
// codes and waits are those of TcpCommon::_ReadMsg. Every byte of a connection read this way
// must go through its reader (another reader would miss what is kept); Clear it when the
// connection is closed or replaced.
class TcpFrameReader {
public:
    static constexpr unsigned StoreSize = 8192;

    // waitFirst: the caller has just asked for the frame (a reply to a request just sent), so
    // with nothing kept the wait comes before the first look at the connection.
    int Read(int descriptor, char* buffer, unsigned bufferSize, std::chrono::nanoseconds& timeout, ILogger* logger,
             bool waitFirst = false);
    // A read would return without the connection: a whole frame is kept, or bytes that no frame
    // starts with. Whoever waits on the descriptor before reading must look here first.
    bool FrameReady() const;
    unsigned Kept() const { return m_end - m_begin; }
    // After a Read: the connection may hold more than what was taken (bytes are kept, or the
    // last read of the connection filled all the room it was given).
    bool MayHaveMore() const { return Kept() > 0 || m_filledRoom; }
    // After a Read that gave 0: the peer closed the connection (not: nothing came in time).
    bool PeerClosed() const { return m_peerClosed; }
    // Whether a wait of `timeout` for the first byte is a read that blocks under the socket's
    // receive time-out (no poll).
    static bool WaitsInRead(std::chrono::nanoseconds timeout);
    void Clear()
    {
        m_begin = m_end = 0;
        m_receiveTimeout = -1;
        m_filledRoom = false;
        m_peerClosed = false;
    }

private:
    bool SetReceiveTimeout(int descriptor, std::chrono::nanoseconds timeout);
    int Fill(int descriptor, std::chrono::nanoseconds& timeout, bool waitFirst, ILogger* logger);
    int Look(int descriptor, std::chrono::nanoseconds& timeout, bool waitFirst, ILogger* logger);
    void Take(void* bytes, unsigned size);
    int ReadExact(int descriptor, char* bytes, unsigned size, std::chrono::nanoseconds& timeout, ILogger* logger);
    bool TakeArrived(int descriptor, char* payload, unsigned size, char* end, unsigned& in, bool& endIn);
    char* Room();

    std::unique_ptr<char[]> m_store;
    unsigned m_begin = 0;
    unsigned m_end = 0;
    // The receive time-out last set on the socket (nanoseconds), -1 when not known.
    std::int64_t m_receiveTimeout = -1;
    bool m_filledRoom = false;
    bool m_peerClosed = false;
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
    bool HasFrameReady() const override { return m_reader.FrameReady(); }
    bool MoreMayBePending() const override { return m_reader.MayHaveMore(); }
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
    TcpFrameReader m_reader;
};

class TcpServer : public IServer {
public:
    struct ClientEntry {
        int descriptor;
        sockaddr_in address;
        TcpFrameReader reader;
    };
    static constexpr int Backlog = 128;

    explicit TcpServer(unsigned int bufferSize);
    ~TcpServer() override;

    int Bind(const Endpoint& endpoint) override;
    void Close() override;
    void SetLogger(std::shared_ptr<ILogger> logger) override { m_logger = std::move(logger); }
    int Read(char* buffer, unsigned int size, std::chrono::nanoseconds timeout) override;
    // A client's descriptor: that connection read without a look at the others or at the
    // listener (each has its own readiness in the caller's wait); a kept frame first, and
    // anything else (the listener, a descriptor closed since), as Read(0).
    int ReadReady(int descriptor, char* buffer, unsigned int size) override;
    bool Send(const QRV::Generic::Memory::ISgList& reply) override;
    bool HasFrameReady() const override;
    bool MoreMayBePending() const override { return m_moreMayBePending; }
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
    int ReadFrom(std::size_t position, char* buffer, unsigned int size, std::chrono::nanoseconds& timeout,
                 bool waitFirst);

    sockaddr_in m_replyAddress{};
    Poll m_poll;
    bool m_moreMayBePending = true;
};

} // namespace QRV::SockApi
