#pragma once

#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Message.h"
#include "Qrv/Common/Messaging/Options.h"
#include "Qrv/Common/Messaging/Types.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Qrv::Common::Messaging::Client {

class AsyncMessenger0MQ;

// Sends ticketed requests to one server without waiting and hands the replies
// back later with the ticket of the request they answer. Nothing waits: a
// request that cannot be queued raises CommunicationOverflowException, and
// Receive() returns a null Message when nothing is pending (Receive(wait)
// first waits for a reply, at most that long).
// Send and Receive may be called from different threads; ShutDown() from any.
class AsyncMessenger
{
public:
    explicit AsyncMessenger(const EndPoint& destination);
    AsyncMessenger(const EndPoint& destination, const Options& options);
    AsyncMessenger(const AsyncMessenger&) = delete;
    AsyncMessenger& operator=(const AsyncMessenger&) = delete;
    AsyncMessenger(AsyncMessenger&& other) noexcept;
    AsyncMessenger& operator=(AsyncMessenger&& other) noexcept;
    ~AsyncMessenger();

    void Send(const Ticket& ticket, const Header& header, const char* message, std::size_t size);
    void Send(const Ticket& ticket, const char* message, std::size_t size);
    void Send(const Ticket& ticket, const Header& header, const std::string& message);
    void Send(const Ticket& ticket, const std::string& message);
    void Send(const Ticket& ticket, const Header& header, const std::vector<std::uint8_t>& message);
    void Send(const Ticket& ticket, const std::vector<std::uint8_t>& message);

    Message Receive();
    // Waits at most `wait` for a reply (a null Message when none came); a
    // Send from another thread waits for it.
    Message Receive(std::chrono::milliseconds wait);

    bool IsShutDown() const;
    void ShutDown();

private:
    AsyncMessenger0MQ* impl;
};

} // namespace Qrv::Common::Messaging::Client
