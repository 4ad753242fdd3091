/*
 * Forwards the request/reply server interface to a Messenger0MQ that this object owns. Unlike in
 * AsyncMessenger, Reply names no origin, so an answer belongs to the request received last and the
 * two calls must alternate. A moved-from Messenger holds a null pointer that the forwarding
 * methods use unchecked, so only assignment and destruction remain valid for it.
 */
#include "Qrv/Common/Messaging/Server/Messenger.h"

#include "Qrv/Common/Messaging/Server/Messenger0MQ.h"

#include <utility>

namespace Qrv::Common::Messaging::Server {

Messenger::Messenger(const EndPoint& destination) : impl(new Messenger0MQ(destination)) {}

Messenger::Messenger(const EndPoint& destination, const Options& options)
    : impl(new Messenger0MQ(destination, options))
{
}

Messenger::Messenger(const std::vector<EndPoint>& destinations) : impl(new Messenger0MQ(destinations)) {}

Messenger::Messenger(const std::vector<EndPoint>& destinations, const Options& options)
    : impl(new Messenger0MQ(destinations, options))
{
}

Messenger::Messenger(Messenger&& other) noexcept : impl(std::exchange(other.impl, nullptr)) {}

Messenger& Messenger::operator=(Messenger&& other) noexcept
{
    // Otherwise a self-move would delete the implementation and go on holding its address.
    if (this != &other) {
        delete impl;
        impl = std::exchange(other.impl, nullptr);
    }
    return *this;
}

Messenger::~Messenger()
{
    delete impl;
}

Message Messenger::Receive()
{
    return impl->Receive();
}

void Messenger::Reply(const Header& header, const char* message, std::size_t size)
{
    impl->Reply(header, message, size);
}

void Messenger::Reply(const Header& header, const std::string& message)
{
    impl->Reply(header, message);
}

void Messenger::Reply(const Header& header, const std::vector<std::uint8_t>& message)
{
    impl->Reply(header, message);
}

void Messenger::Reply(const char* message, std::size_t size)
{
    impl->Reply(message, size);
}

void Messenger::Reply(const std::string& message)
{
    impl->Reply(message);
}

void Messenger::Reply(const std::vector<std::uint8_t>& message)
{
    impl->Reply(message);
}

bool Messenger::IsShutDown() const
{
    return impl->IsShutDown();
}

// May be called while another thread waits in Receive, so the object must stay alive until that
// call has returned.
void Messenger::ShutDown()
{
    impl->ShutDown();
}

} // namespace Qrv::Common::Messaging::Server
