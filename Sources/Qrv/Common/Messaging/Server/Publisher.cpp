/*
 * Forwards every call unchanged to a Publisher0MQ that is created with the object and deleted with
 * it, which keeps ZeroMQ out of the public header. Locking, framing and shut-down checks all
 * happen in that implementation.
 */
#include "Qrv/Common/Messaging/Server/Publisher.h"

#include "Qrv/Common/Messaging/Server/Publisher0MQ.h"

namespace Qrv::Common::Messaging::Server {

// If the implementation's constructor throws, the new expression frees its memory and no Publisher
// exists to be destroyed.
Publisher::Publisher(const EndPoint& source) : impl(new Publisher0MQ(source)) {}

Publisher::Publisher(const std::vector<EndPoint>& sources) : impl(new Publisher0MQ(sources)) {}

Publisher::Publisher(const std::vector<EndPoint>& sources, const Options& options)
    : impl(new Publisher0MQ(sources, options))
{
}

Publisher::~Publisher()
{
    // This also shuts the publisher down, so no other thread may still be inside Publish.
    delete impl;
}

void Publisher::Publish(const std::string& topic, const Header& header, const std::vector<std::uint8_t>& eventPayload)
{
    impl->Publish(topic, header, eventPayload);
}

void Publisher::Publish(const std::string& topic, const Header& header, const char* eventPayload, std::size_t size)
{
    impl->Publish(topic, header, eventPayload, size);
}

void Publisher::Publish(const std::string& topic, const Header& header, const std::string& eventPayload)
{
    impl->Publish(topic, header, eventPayload);
}

void Publisher::Publish(const std::string& topic, const std::vector<std::uint8_t>& eventPayload)
{
    impl->Publish(topic, eventPayload);
}

void Publisher::Publish(const std::string& topic, const char* eventPayload, std::size_t size)
{
    impl->Publish(topic, eventPayload, size);
}

void Publisher::Publish(const std::string& topic, const std::string& eventPayload)
{
    impl->Publish(topic, eventPayload);
}

bool Publisher::IsShutDown() const
{
    return impl->IsShutDown();
}

void Publisher::ShutDown()
{
    impl->ShutDown();
}

} // namespace Qrv::Common::Messaging::Server
