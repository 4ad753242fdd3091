#pragma once

#include "Qrv/Common/Messaging/Client/Subscription.h"
#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Options.h"

#include <zmq.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Qrv::Common::Messaging {
class Context;
}

namespace Qrv::Common::Messaging::Client {

// ZeroMQ implementation of Subscription: a SUB socket.
class Subscription0MQ
{
public:
    using Event = Subscription::Event;

    explicit Subscription0MQ(const EndPoint& publisher);
    explicit Subscription0MQ(const std::vector<EndPoint>& publishers);
    Subscription0MQ(const EndPoint& publisher, const std::string& topic);
    Subscription0MQ(const std::vector<EndPoint>& publishers, const std::string& topic);
    Subscription0MQ(const EndPoint& publisher, const std::vector<std::string>& topics);
    Subscription0MQ(const std::vector<EndPoint>& publishers, const std::vector<std::string>& topics);
    Subscription0MQ(const std::vector<EndPoint>& publishers, const std::vector<std::string>& topics,
                    const Options& options);
    Subscription0MQ(const Subscription0MQ&) = delete;
    Subscription0MQ& operator=(const Subscription0MQ&) = delete;
    ~Subscription0MQ();

    void Subscribe(const EndPoint& publisher);
    void Unsubscribe(const EndPoint& publisher);
    bool HasSubscribeForAllTopics() const { return hasSubscribeForAllTopics; }
    void AddTopics(const std::vector<std::string>& topics);
    void RemoveTopics(const std::vector<std::string>& topics);

    Event Receive();
    Event Receive(const std::chrono::milliseconds& timeout);

    bool IsShutDown() const { return shutdown.load(); }
    void ShutDown();

private:
    Event Receive(bool infiniteWait, const std::chrono::milliseconds& timeout);
    // One waiting receive of the first frame: at most one receive period,
    // ended at once by ShutDown(). As zmq_msg_recv: -1 with the error in
    // zmq_errno() (EAGAIN when nothing came).
    int WaitAndReceive(zmq::message_t& frame);

    // Takes `mutex` for an operation other than a receive; a waiting receive
    // lets such an operation go first when it releases the mutex.
    class ControlLock
    {
    public:
        explicit ControlLock(Subscription0MQ& owner);
        ~ControlLock();
        ControlLock(const ControlLock&) = delete;
        ControlLock& operator=(const ControlLock&) = delete;

    private:
        Subscription0MQ& owner;
    };

    std::atomic<bool> shutdown{false};
    bool ownsContext = false;
    std::shared_ptr<Context> context;
    std::mutex mutex;
    std::atomic<int> controlWaiters{0};
    zmq::socket_t socket;
    bool hasSubscribeForAllTopics = false;
    std::chrono::milliseconds pollingTimeout{1000};
    // An eventfd written by ShutDown(), polled beside the socket.
    int wakeUp = -1;
};

} // namespace Qrv::Common::Messaging::Client
