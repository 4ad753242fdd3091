/*
 * Passes blocking request/reply calls to an owned Messenger0MQ and returns the reply it waited
 * for. The raw pointer has one owner at a time and is null after a move, when calling anything but
 * the destructor or an assignment is invalid.
 */
#include "Qrv/Common/Messaging/Client/Messenger.h"

#include "Qrv/Common/Messaging/Client/Messenger0MQ.h"

#include <utility>

namespace Qrv::Common::Messaging::Client {

Messenger::Messenger(const EndPoint& destination) : impl(new Messenger0MQ(destination)) {}

Messenger::Messenger(const EndPoint& destination, const Options& options)
    : impl(new Messenger0MQ(destination, options))
{
}

Messenger::Messenger(Messenger&& other) noexcept : impl(std::exchange(other.impl, nullptr)) {}

// The implementation held so far is deleted, and thereby shut down, before the other's is taken
// over.
Messenger& Messenger::operator=(Messenger&& other) noexcept
{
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

Message Messenger::Send(const Header& header, const char* message, std::size_t size)
{
    return impl->Send(header, message, size);
}

Message Messenger::Send(const Header& header, const std::string& message)
{
    return impl->Send(header, message);
}

Message Messenger::Send(const Header& header, const std::vector<std::uint8_t>& message)
{
    return impl->Send(header, message);
}

Message Messenger::Send(const char* message, std::size_t size)
{
    return impl->Send(message, size);
}

Message Messenger::Send(const std::string& message)
{
    return impl->Send(message);
}

Message Messenger::Send(const std::vector<std::uint8_t>& message)
{
    return impl->Send(message);
}

bool Messenger::IsShutDown() const
{
    return impl->IsShutDown();
}

// May run while another thread waits in Send, but impl is read without a lock, so it must not
// overlap a move or the destructor.
void Messenger::ShutDown()
{
    impl->ShutDown();
}

} // namespace Qrv::Common::Messaging::Client
