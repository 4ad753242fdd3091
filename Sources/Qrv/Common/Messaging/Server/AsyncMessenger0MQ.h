/*
 * Declares a server whose receive path and send path share one set of sockets. The Reply overloads
 * all narrow to Send, and Receive() is the timed form with a wait of zero. Receive and Reply calls
 * from several threads take turns on the mutex, so a long wait in one delays the others.
 */
#pragma once

#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Message.h"
#include "Qrv/Common/Messaging/Options.h"
#include "Qrv/Common/Messaging/Origin.h"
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

namespace Qrv::Common::Messaging::Server {

// ZeroMQ implementation of AsyncMessenger: one ROUTER socket per endpoint.
// An origin's socket token is the ZeroMQ handle of the socket the request came
// in on.
class AsyncMessenger0MQ
{
public:
    explicit AsyncMessenger0MQ(const EndPoint& destination);
    explicit AsyncMessenger0MQ(const std::vector<EndPoint>& destinations);
    AsyncMessenger0MQ(const std::vector<EndPoint>& destinations, const Options& options);
    AsyncMessenger0MQ(const AsyncMessenger0MQ&) = delete;
    AsyncMessenger0MQ& operator=(const AsyncMessenger0MQ&) = delete;
    ~AsyncMessenger0MQ();

    Message Receive();
    Message Receive(std::chrono::milliseconds wait);

    void Reply(const Origin& destination, const Header& header, const char* message, std::size_t size);
    void Reply(const Origin& destination, const Header& header, const std::string& message);
    void Reply(const Origin& destination, const Header& header, const std::vector<std::uint8_t>& message);
    void Reply(const Origin& destination, const char* message, std::size_t size);
    void Reply(const Origin& destination, const std::string& message);
    void Reply(const Origin& destination, const std::vector<std::uint8_t>& message);

    bool IsShutDown() const { return shutdown.load(); }
    void ShutDown();

private:
    void Send(const Origin& destination, const Header& header, bool sendHeader, const void* data, std::size_t size);

    Options options;
    // Atomic because ShutDown sets it without the mutex, which a polling Receive may hold for its
    // whole wait.
    std::atomic<bool> shutdown{false};
    // Declared before sockets so that it is destroyed after them; the sockets live inside this
    // context.
    std::shared_ptr<Context> context;
    std::vector<zmq::socket_t> sockets;
    // Runs parallel to sockets: an index found here selects the socket to read.
    std::vector<zmq_pollitem_t> pollItems;
    std::mutex mutex;
};

} // namespace Qrv::Common::Messaging::Server
