/*
 * Declares a request client built on one ZeroMQ REQ socket, which by its protocol must alternate
 * one send with one reply. The public Send overloads accept text, bytes or a pointer with a size,
 * with or without a header, and hand back a Message. The shutdown flag is atomic, so IsShutDown()
 * can be asked from another thread without a lock.
 */
#pragma once

#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Message.h"
#include "Qrv/Common/Messaging/Options.h"
#include "Qrv/Common/Messaging/Types.h"

#include <zmq.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qrv::Common::Messaging {
class Context;
}

namespace Qrv::Common::Messaging::Client {

// ZeroMQ implementation of Messenger: a REQ socket.
class Messenger0MQ
{
public:
    explicit Messenger0MQ(const EndPoint& destination);
    Messenger0MQ(const EndPoint& destination, const Options& options);
    Messenger0MQ(const Messenger0MQ&) = delete;
    Messenger0MQ& operator=(const Messenger0MQ&) = delete;
    ~Messenger0MQ();

    Message Send(const Header& header, const char* message, std::size_t size);
    Message Send(const Header& header, const std::string& message);
    Message Send(const Header& header, const std::vector<std::uint8_t>& message);
    Message Send(const char* message, std::size_t size);
    Message Send(const std::string& message);
    Message Send(const std::vector<std::uint8_t>& message);

    bool IsShutDown() const { return shutdown.load(); }
    void ShutDown();

private:
    Message Send(const Header& header, bool sendHeader, const void* data, std::size_t size);
    Message ReceiveReply();

    Options options;
    std::atomic<bool> shutdown{false};
    // Declared before the socket on purpose: members are destroyed in reverse order, so the socket
    // closes first. Terminating a ZeroMQ context waits until its sockets are closed.
    std::shared_ptr<Context> context;
    zmq::socket_t socket;
};

} // namespace Qrv::Common::Messaging::Client
