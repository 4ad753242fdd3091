#pragma once
// Pollable socket objects: they list their descriptors and announce opened and
// closed ones to callbacks. IClient and IServer are the two transports.
#include <QRV/Generic/Memory/Frames.h>
#include <QRV/Generic/StrongType.h>
#include <QRV/Generic/Threading.h>
#include <QRV/SockApi/NativeSocket.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace QRV::SockApi {

struct _sCallbackId {};

class ISocket {
public:
    enum class SocketEvent : int { Opened = 0, Closed = 1 };
    using CallbackId = QRV::Generic::StrongType<unsigned int, _sCallbackId>;
    using Callback = std::function<void(SocketEvent, int)>;
    static constexpr unsigned NbCallbacks = 10;
    static constexpr unsigned InvalidId = 0xFFFFFFFFu;

    ISocket();
    virtual ~ISocket();
    ISocket(const ISocket&) = delete;
    ISocket& operator=(const ISocket&) = delete;

    virtual std::vector<int> GetSockets() const = 0;
    virtual CallbackId RegisterOnSocketEvent(Callback callback);
    virtual bool RemoveCallback(CallbackId id);

    void Notify(SocketEvent event, int descriptor);
    std::array<Callback, NbCallbacks> GetCallbacks() const;

protected:
    void VoidCallbacks();
    // Closes the descriptor (nothing when it is -1), sets it to -1 and
    // reports it closed.
    void CloseDescriptor(int& descriptor);

private:
    mutable QRV::Generic::Mutex m_mutex;
    std::array<Callback, NbCallbacks> m_callbacks;
};

class ISocketForwarder : public ISocket {
public:
    static constexpr unsigned NbInstances = 10;

    std::vector<int> GetSockets() const override;
    bool AddISocketInstance(ISocket* instance);
    bool RemoveISocketInstance(const ISocket* instance);
    std::array<ISocket*, NbInstances> GetISockets() const;

private:
    mutable QRV::Generic::Mutex m_instanceMutex;
    std::array<ISocket*, NbInstances> m_instances{};
};

class IClient : public ISocket {
public:
    virtual bool Connect(const Endpoint& endpoint) = 0;
    virtual void Close() = 0;
    virtual int Send(const QRV::Generic::Memory::ISgList& payload) = 0;
    virtual int ReadRaw(char* buffer, unsigned int size, std::chrono::nanoseconds timeout) = 0;
    // A message has been read from the connection and kept: the next ReadRaw takes it without
    // the descriptor becoming readable (a caller that waits on the descriptor looks here first).
    virtual bool HasFrameReady() const { return false; }
    // After a ReadRaw that gave a message: false when that read took all the connection held,
    // so another read without waiting could only find what came since (which makes the
    // descriptor readable again). True when unsure.
    virtual bool MoreMayBePending() const { return true; }
    virtual void SetLogger(std::shared_ptr<ILogger> logger) = 0;
    virtual Endpoint GetEndpoint() const = 0;
};

class IServer : public ISocket {
public:
    using Handler = std::function<bool(const unsigned char* data, unsigned int size,
                                       QRV::Generic::Memory::IWritable& reply)>;

    explicit IServer(unsigned int receiveSize);
    ~IServer() override;

    virtual int Bind(const Endpoint& endpoint) = 0;
    virtual void Close() = 0;
    virtual void SetLogger(std::shared_ptr<ILogger> logger) = 0;
    virtual int Read(char* buffer, unsigned int size, std::chrono::nanoseconds timeout) = 0;
    // As Read without waiting, for a caller whose own wait has just said that `descriptor` is
    // ready: a server that knows it may read that connection alone. By default, Read(0).
    virtual int ReadReady(int descriptor, char* buffer, unsigned int size);
    virtual bool Send(const QRV::Generic::Memory::ISgList& reply) = 0;
    // As IClient::HasFrameReady, for any of the connections.
    virtual bool HasFrameReady() const { return false; }
    // After a read that gave a request: false when it took everything its wait or look found
    // pending (one connection was ready and nothing more was there), so another look without
    // waiting could only find what came since, as the caller's next wait will. True when unsure.
    virtual bool MoreMayBePending() const { return true; }

    unsigned int GetRxBufSize() const { return m_receiveSize; }
    int GetPort() const { return m_port; }
    bool RegisterHandler(const Handler& handler);
    void SetSendTwice(bool on) { m_sendTwice = on; }
    int Process(std::chrono::nanoseconds timeout);
    // Process(0) for a caller whose wait has said that `descriptor` is ready (ReadReady).
    int ProcessReady(int descriptor);
    bool Purge(std::chrono::nanoseconds timeout);

protected:
    int m_port = -1;

private:
    int Serve(int read);

    unsigned int m_receiveSize;
    std::unique_ptr<char[]> m_receiveBuffer;
    QRV::Generic::Memory::MixedFrame m_reply;
    Handler m_handler;
    bool m_sendTwice = false;
};

} // namespace QRV::SockApi
