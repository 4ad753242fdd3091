/*
 * Declares a synchronous request/reply server that holds at most one open request at a time.
 * Receive opens a request and one of the Reply overloads closes it, with the private members
 * carrying the socket and ticket from one to the other. ShutDown sets the only atomic member,
 * which Receive and Reply check on entry.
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

namespace Qrv::Common::Messaging::Server {

// ZeroMQ implementation of Messenger: one REP socket per endpoint.
class Messenger0MQ
{
public:
    explicit Messenger0MQ(const EndPoint& destination);
    Messenger0MQ(const EndPoint& destination, const Options& options);
    explicit Messenger0MQ(const std::vector<EndPoint>& destinations);
    Messenger0MQ(const std::vector<EndPoint>& destinations, const Options& options);
    Messenger0MQ(const Messenger0MQ&) = delete;
    Messenger0MQ& operator=(const Messenger0MQ&) = delete;
    ~Messenger0MQ();

    Message Receive();

    void Reply(const Header& header, const char* message, std::size_t size);
    void Reply(const Header& header, const std::string& message);
    void Reply(const Header& header, const std::vector<std::uint8_t>& message);
    void Reply(const char* message, std::size_t size);
    void Reply(const std::string& message);
    void Reply(const std::vector<std::uint8_t>& message);

    bool IsShutDown() const { return shutdown.load(); }
    void ShutDown();

private:
    // sendHeader is separate from header so that a header given as empty differs from no header at
    // all.
    void Send(const Header& header, bool sendHeader, const void* data, std::size_t size);
    [[noreturn]] void RefuseRequest(zmq::socket_t& socket);
    long PollMs() const;

    Options options;
    std::atomic<bool> shutdown{false};
    bool shallReply = false;
    // Declared before sockets, hence destroyed after them.
    std::shared_ptr<Context> context;
    std::vector<zmq::socket_t> sockets;
    // Kept in step with sockets: the index of a ready item is used as the index of its socket.
    std::vector<zmq_pollitem_t> pollItems;
    // Points into sockets, so that vector must not change while a reply is owed.
    zmq::socket_t* socketForResponse = nullptr;
    Ticket ticketForResponse = 0;
};

} // namespace Qrv::Common::Messaging::Server
