/*
 * Owns one AsyncMessenger0MQ and forwards calls to it, which keeps socket types out of the public
 * class. A request returned by Receive carries the Origin that Reply needs to reach the same
 * client. The implementation pointer is null after a move and the forwarding methods use it
 * unchecked, so a moved-from object may only be destroyed or assigned to.
 */
#include "Qrv/Common/Messaging/Server/AsyncMessenger.h"

#include "Qrv/Common/Messaging/Server/AsyncMessenger0MQ.h"

#include <utility>

namespace Qrv::Common::Messaging::Server {

AsyncMessenger::AsyncMessenger(const EndPoint& destination) : impl(new AsyncMessenger0MQ(destination)) {}

AsyncMessenger::AsyncMessenger(const std::vector<EndPoint>& destinations)
    : impl(new AsyncMessenger0MQ(destinations))
{
}

AsyncMessenger::AsyncMessenger(const std::vector<EndPoint>& destinations, const Options& options)
    : impl(new AsyncMessenger0MQ(destinations, options))
{
}

AsyncMessenger::AsyncMessenger(AsyncMessenger&& other) noexcept : impl(std::exchange(other.impl, nullptr)) {}

AsyncMessenger& AsyncMessenger::operator=(AsyncMessenger&& other) noexcept
{
    if (this != &other) {
        // The messenger held so far is shut down and its sockets are closed before the other one
        // is taken over.
        delete impl;
        impl = std::exchange(other.impl, nullptr);
    }
    return *this;
}

AsyncMessenger::~AsyncMessenger()
{
    delete impl;
}

Message AsyncMessenger::Receive()
{
    return impl->Receive();
}

Message AsyncMessenger::Receive(std::chrono::milliseconds wait)
{
    return impl->Receive(wait);
}

void AsyncMessenger::Reply(const Origin& destination, const Header& header, const char* message, std::size_t size)
{
    impl->Reply(destination, header, message, size);
}

void AsyncMessenger::Reply(const Origin& destination, const Header& header, const std::string& message)
{
    impl->Reply(destination, header, message);
}

void AsyncMessenger::Reply(const Origin& destination, const Header& header, const std::vector<std::uint8_t>& message)
{
    impl->Reply(destination, header, message);
}

// Without a header argument no header frame is sent, which is not the same as sending an empty
// header.
void AsyncMessenger::Reply(const Origin& destination, const char* message, std::size_t size)
{
    impl->Reply(destination, message, size);
}

void AsyncMessenger::Reply(const Origin& destination, const std::string& message)
{
    impl->Reply(destination, message);
}

void AsyncMessenger::Reply(const Origin& destination, const std::vector<std::uint8_t>& message)
{
    impl->Reply(destination, message);
}

bool AsyncMessenger::IsShutDown() const
{
    return impl->IsShutDown();
}

void AsyncMessenger::ShutDown()
{
    impl->ShutDown();
}

} // namespace Qrv::Common::Messaging::Server
