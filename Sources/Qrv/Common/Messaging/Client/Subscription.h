/*
 * Declares the ZeroMQ-free face of a subscription and the Event it delivers. A subscription is
 * built from publishers, topics and options, may have them changed while it runs, and is read
 * through Receive(). The work is done by a forward-declared implementation class behind a pointer,
 * so a change there does not touch this header.
 */
#pragma once

#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Message.h"
#include "Qrv/Common/Messaging/Options.h"

#include <chrono>
#include <string>
#include <vector>

namespace Qrv::Common::Messaging::Client {

class Subscription0MQ;

// Receives the events that one or more publishers send under topics.
// Receive() returns with an event, or with the empty event once ShutDown() has
// been called from another thread; Receive(timeout) waits at most about
// `timeout`.
class Subscription
{
public:
    // Can be moved but not copied, so one event at a time holds the payload.
    class Event
    {
    public:
        // The empty event, which Receive() returns on timeout or shutdown.
        Event() = default;
        Event(std::string topic, Message payload);
        Event(const Event&) = delete;
        Event& operator=(const Event&) = delete;
        Event(Event&&) noexcept = default;
        Event& operator=(Event&&) noexcept = default;

        const std::string& Topic() const { return topic; }
        const Message& Payload() const { return payload; }

    private:
        std::string topic;
        Message payload;
    };

    explicit Subscription(const EndPoint& publisher);
    explicit Subscription(const std::vector<EndPoint>& publishers);
    Subscription(const EndPoint& publisher, const std::string& topic);
    Subscription(const std::vector<EndPoint>& publishers, const std::string& topic);
    Subscription(const EndPoint& publisher, const std::vector<std::string>& topics);
    Subscription(const std::vector<EndPoint>& publishers, const std::vector<std::string>& topics);
    Subscription(const std::vector<EndPoint>& publishers, const std::vector<std::string>& topics,
                 const Options& options);
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription();

    void Subscribe(const EndPoint& publisher);
    void Unsubscribe(const EndPoint& publisher);
    bool HasSubscribeForAllTopics() const;
    // Adding or removing topics throws std::invalid_argument when the subscription was built with
    // an empty topic list.
    void AddTopics(const std::vector<std::string>& topics);
    void RemoveTopics(const std::vector<std::string>& topics);

    // A call that starts after ShutDown() throws; the empty event is for a call that was already
    // waiting.
    Event Receive();
    Event Receive(const std::chrono::milliseconds& timeout);

    bool IsShutDown() const;
    void ShutDown();

private:
    // Owned: created in the constructors and deleted in the destructor. Copying is deleted because
    // two owners would delete it twice.
    Subscription0MQ* impl;
};

} // namespace Qrv::Common::Messaging::Client
