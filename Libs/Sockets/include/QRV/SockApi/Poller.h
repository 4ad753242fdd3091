#pragma once
// One thread waits on many socket objects: the poller follows their opened
// and closed descriptors through queued changes that the waiting thread
// applies itself. SocketEvent wakes that wait from any thread.
#include <QRV/SockApi/Facades.h>
#include <QRV/SockApi/Poll.h>

#include <deque>
#include <memory>
#include <mutex>

namespace QRV::SockApi {

class Poller : public IPoll {
public:
    enum class EventType : int { Add = 0, Remove = 1, None = 2 };
    struct Event {
        Event(EventType t, int fd, const PollEvent& e) : type(t), descriptor(fd), event(e) {}
        Event(EventType t, std::shared_ptr<ISocket> s, void* data)
            : type(t), descriptor(-1), event{Readable, data}, socket(std::move(s)), isSocket(true) {}
        EventType type;
        int descriptor;
        PollEvent event;
        std::shared_ptr<ISocket> socket;
        bool isSocket = false;
    };

    Poller();
    explicit Poller(unsigned n);
    ~Poller() override;

    int Add(std::shared_ptr<ISocket> socket, void* data);
    int Add(std::shared_ptr<ISocket> socket);
    int AddReference(ISocket* socket, void* data);
    int AddReference(ISocket* socket);
    int Remove(ISocket* socket);
    int Remove(const std::shared_ptr<ISocket>& socket) { return Remove(socket.get()); }

    int Add(int descriptor, const PollEvent& event) override;
    int Remove(int descriptor) override;
    int Clear() override;
    int Wait(PollEvent* events, unsigned int maxEvents, const std::chrono::nanoseconds& timeout) override;
    int Wait(const std::chrono::nanoseconds& timeout);
    unsigned NbItems() const override { return m_set.NbItems(); }

    void ProcessEvents();
    void SetLogger(std::shared_ptr<ILogger> logger);

    // Test seam: queue a record of any type.
    void QueueEvent(Event event);

private:
    struct Watched {
        std::shared_ptr<ISocket> socket;
        ISocket::CallbackId id;
    };
    template <typename... A>
    void LogError(const char* format, A... args);
    void AddISocket(const Event& event);
    void RemoveISocket(ISocket* socket);

    std::mutex m_eventMutex;
    std::deque<Event> m_events;
    ePoll m_set;
    std::mutex m_socketMutex;
    std::vector<Watched> m_sockets;
    std::mutex m_loggerMutex;
    std::shared_ptr<ILogger> m_logger;
};

class SocketEvent : public ISocketForwarder {
public:
    SocketEvent() : SocketEvent(1) {}
    explicit SocketEvent(unsigned receiveSize);
    ~SocketEvent() override;

    // Any thread: wakes whoever waits on this object.
    bool Notify();
    // The waiting thread, after an event that carries this object.
    void Reset();
    void SetLogger(std::shared_ptr<ILogger> logger);
    bool IsConnected() const { return m_connected; }

private:
    void Open();
    template <typename... A>
    void LogError(const char* format, A... args);

    Server m_server;
    Client m_client;
    std::shared_ptr<ILogger> m_logger;
    std::mutex m_mutex;
    bool m_connected = false;
};

} // namespace QRV::SockApi
