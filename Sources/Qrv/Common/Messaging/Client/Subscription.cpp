/*
 * Forwards the public subscription interface to a Subscription0MQ object on the heap, so that
 * users of the header need not see ZeroMQ. The constructors create that object, the destructor
 * deletes it, and the other methods pass their arguments and results straight through. Exceptions
 * from the implementation reach the caller unchanged.
 */
#include "Qrv/Common/Messaging/Client/Subscription.h"

#include "Qrv/Common/Messaging/Client/Subscription0MQ.h"

#include <utility>

namespace Qrv::Common::Messaging::Client {

// Both arguments are taken by value and moved in, so a caller that passes temporaries hands over
// the topic and payload without a copy of the text.
Subscription::Event::Event(std::string topic_, Message payload_)
    : topic(std::move(topic_)), payload(std::move(payload_))
{
}

Subscription::Subscription(const EndPoint& publisher) : impl(new Subscription0MQ(publisher)) {}

Subscription::Subscription(const std::vector<EndPoint>& publishers) : impl(new Subscription0MQ(publishers)) {}

Subscription::Subscription(const EndPoint& publisher, const std::string& topic)
    : impl(new Subscription0MQ(publisher, topic))
{
}

Subscription::Subscription(const std::vector<EndPoint>& publishers, const std::string& topic)
    : impl(new Subscription0MQ(publishers, topic))
{
}

Subscription::Subscription(const EndPoint& publisher, const std::vector<std::string>& topics)
    : impl(new Subscription0MQ(publisher, topics))
{
}

Subscription::Subscription(const std::vector<EndPoint>& publishers, const std::vector<std::string>& topics)
    : impl(new Subscription0MQ(publishers, topics))
{
}

Subscription::Subscription(const std::vector<EndPoint>& publishers, const std::vector<std::string>& topics,
                           const Options& options)
    : impl(new Subscription0MQ(publishers, topics, options))
{
}

Subscription::~Subscription()
{
    // The delete has to stand in this source file, where Subscription0MQ is a complete type; the
    // header only forward-declares it. Its destructor also shuts the subscription down.
    delete impl;
}

void Subscription::Subscribe(const EndPoint& publisher)
{
    impl->Subscribe(publisher);
}

void Subscription::Unsubscribe(const EndPoint& publisher)
{
    impl->Unsubscribe(publisher);
}

bool Subscription::HasSubscribeForAllTopics() const
{
    return impl->HasSubscribeForAllTopics();
}

void Subscription::AddTopics(const std::vector<std::string>& topics)
{
    impl->AddTopics(topics);
}

void Subscription::RemoveTopics(const std::vector<std::string>& topics)
{
    impl->RemoveTopics(topics);
}

// Blocks without a time limit; a ShutDown() from another thread ends the wait with an empty event.
Subscription::Event Subscription::Receive()
{
    return impl->Receive();
}

Subscription::Event Subscription::Receive(const std::chrono::milliseconds& timeout)
{
    return impl->Receive(timeout);
}

bool Subscription::IsShutDown() const
{
    return impl->IsShutDown();
}

void Subscription::ShutDown()
{
    impl->ShutDown();
}

} // namespace Qrv::Common::Messaging::Client
