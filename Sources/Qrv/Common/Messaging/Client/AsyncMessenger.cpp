/*
 * Forwards calls to an AsyncMessenger0MQ on the heap, which the object owns through a raw pointer,
 * so that users of the public class need no ZeroMQ headers. Constructors create the
 * implementation, moves hand it over and the destructor deletes it. The forwarding methods use the
 * pointer unchecked, so a moved-from object may only be destroyed or assigned to.
 */
#include "Qrv/Common/Messaging/Client/AsyncMessenger.h"

#include "Qrv/Common/Messaging/Client/AsyncMessenger0MQ.h"

#include <utility>

namespace Qrv::Common::Messaging::Client {

AsyncMessenger::AsyncMessenger(const EndPoint& destination) : impl(new AsyncMessenger0MQ(destination)) {}

AsyncMessenger::AsyncMessenger(const EndPoint& destination, const Options& options)
    : impl(new AsyncMessenger0MQ(destination, options))
{
}

// Nulls the source's pointer, so that the two destructors do not delete the same implementation;
// deleting null does nothing.
AsyncMessenger::AsyncMessenger(AsyncMessenger&& other) noexcept : impl(std::exchange(other.impl, nullptr)) {}

AsyncMessenger& AsyncMessenger::operator=(AsyncMessenger&& other) noexcept
{
    // On self-assignment the delete would free the implementation and the exchange would then
    // store the dangling pointer back.
    if (this != &other) {
        delete impl;
        impl = std::exchange(other.impl, nullptr);
    }
    return *this;
}

AsyncMessenger::~AsyncMessenger()
{
    delete impl;
}

void AsyncMessenger::Send(const Ticket& ticket, const Header& header, const char* message, std::size_t size)
{
    impl->Send(ticket, header, message, size);
}

void AsyncMessenger::Send(const Ticket& ticket, const char* message, std::size_t size)
{
    impl->Send(ticket, message, size);
}

void AsyncMessenger::Send(const Ticket& ticket, const Header& header, const std::string& message)
{
    impl->Send(ticket, header, message);
}

void AsyncMessenger::Send(const Ticket& ticket, const std::string& message)
{
    impl->Send(ticket, message);
}

void AsyncMessenger::Send(const Ticket& ticket, const Header& header, const std::vector<std::uint8_t>& message)
{
    impl->Send(ticket, header, message);
}

void AsyncMessenger::Send(const Ticket& ticket, const std::vector<std::uint8_t>& message)
{
    impl->Send(ticket, message);
}

Message AsyncMessenger::Receive()
{
    return impl->Receive();
}

Message AsyncMessenger::Receive(std::chrono::milliseconds wait)
{
    return impl->Receive(wait);
}

bool AsyncMessenger::IsShutDown() const
{
    return impl->IsShutDown();
}

void AsyncMessenger::ShutDown()
{
    impl->ShutDown();
}

} // namespace Qrv::Common::Messaging::Client
