/*
 * Declares the object that owns the socket and context behind AsyncMessenger. The public Send
 * overloads differ in how they take the bytes, the ticket and the header, and all reach the
 * private Send; Receive() likewise goes through the timed Receive. The mutex guards socket use,
 * while the shutdown flag is atomic so that it can be read without waiting for a call in progress.
 */
#pragma once

#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Message.h"
#include "Qrv/Common/Messaging/Options.h"
#include "Qrv/Common/Messaging/Types.h"

#include <zmq.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Qrv::Common::Messaging {
class Context;
}

namespace Qrv::Common::Messaging::Client {

// ZeroMQ implementation of AsyncMessenger: a DEALER socket.
class AsyncMessenger0MQ
{
public:
    explicit AsyncMessenger0MQ(const EndPoint& destination);
    AsyncMessenger0MQ(const EndPoint& destination, const Options& options);
    AsyncMessenger0MQ(const AsyncMessenger0MQ&) = delete;
    AsyncMessenger0MQ& operator=(const AsyncMessenger0MQ&) = delete;
    ~AsyncMessenger0MQ();

    void Send(const Ticket& ticket, const Header& header, const char* message, std::size_t size);
    void Send(const Ticket& ticket, const Header& header, const std::string& message);
    void Send(const Ticket& ticket, const Header& header, const std::vector<std::uint8_t>& message);
    void Send(const Header& header, const char* message, std::size_t size);
    void Send(const Header& header, const std::string& message);
    void Send(const Header& header, const std::vector<std::uint8_t>& message);
    void Send(const Ticket& ticket, const char* message, std::size_t size);
    void Send(const Ticket& ticket, const std::string& message);
    void Send(const Ticket& ticket, const std::vector<std::uint8_t>& message);
    void Send(const char* message, std::size_t size);
    void Send(const std::string& message);
    void Send(const std::vector<std::uint8_t>& message);

    Message Receive();
    Message Receive(std::chrono::milliseconds wait);

    bool IsShutDown() const { return shutdown.load(); }
    void ShutDown();

private:
    // With sendHeader false the header argument is a mere placeholder, which keeps a message
    // without a header distinct from one whose header is empty.
    void Send(Ticket ticket, const Header& header, bool sendHeader, const void* data, std::size_t size);

    Options options;
    std::atomic<bool> shutdown{false};
    // Declared before the socket, so it is destroyed after it: members go in reverse order, and
    // the socket must not outlive its context.
    std::shared_ptr<Context> context;
    zmq::socket_t socket;
    std::mutex mutex;
};

} // namespace Qrv::Common::Messaging::Client
