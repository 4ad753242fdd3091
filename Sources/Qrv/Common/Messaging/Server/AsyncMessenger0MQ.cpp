/*
 * Serves asynchronous clients over ROUTER sockets. Receive polls them, reads one message
 * (identity, delimiter, ticket if enabled, optional header, payload) and packs socket handle,
 * identity and ticket into an Origin. The Reply overloads end in Send, which uses that Origin to
 * pick the socket and writes the frames in the same order. Receive and Send hold one mutex,
 * because a ZeroMQ socket must not be used by two threads at once; ShutDown takes no lock, so a
 * waiting Receive cannot hold it up.
 */
#include "Qrv/Common/Messaging/Server/AsyncMessenger0MQ.h"

#include "Qrv/Common/Messaging/Context.h"
#include "Qrv/Common/Messaging/ContextFactory.h"
#include "Qrv/Common/Messaging/Internal/ZmqSupport.h"

#include <stdexcept>

namespace Qrv::Common::Messaging::Server {

using namespace Detail;

AsyncMessenger0MQ::AsyncMessenger0MQ(const EndPoint& destination)
    : AsyncMessenger0MQ(std::vector<EndPoint>{destination}, Options())
{
}

AsyncMessenger0MQ::AsyncMessenger0MQ(const std::vector<EndPoint>& destinations)
    : AsyncMessenger0MQ(destinations, Options())
{
}

AsyncMessenger0MQ::AsyncMessenger0MQ(const std::vector<EndPoint>& destinations, const Options& options_)
{
    try {
        context = ContextFactory::GetInstance().DeduceContext(options_);
        options = options_;
        BindServerSockets(
            *context, destinations, zmq::socket_type::router,
            [&](zmq::socket_t& socket) {
                // Replies still queued when the socket closes are dropped, so ending the context
                // does not wait for slow peers.
                socket.set(zmq::sockopt::linger, 0);
                // Makes a reply to an unknown or vanished peer fail with an error; by default a
                // ROUTER socket drops it silently.
                socket.set(zmq::sockopt::router_mandatory, 1);
                ApplyHighWaterMarks(socket, options_, true, true);
            },
            sockets, &pollItems);
    } catch (const zmq::error_t& error) {
        // Sockets go first, since a ZeroMQ context cannot finish terminating while one of its
        // sockets is open.
        sockets.clear();
        context.reset();
        ThrowConstructionError(error);
    }
}

AsyncMessenger0MQ::~AsyncMessenger0MQ()
{
    ShutDown();
    pollItems.clear();
    sockets.clear();
}

void AsyncMessenger0MQ::ShutDown()
{
    // A pooled context may serve other objects too, so it is left running; a Receive already
    // polling then goes on until a request comes or its wait ends.
    ShutDownOnce(shutdown, !options.IsResourceMutualizationEnabled(), context.get());
}

Message AsyncMessenger0MQ::Receive()
{
    return Receive(std::chrono::milliseconds(0));
}

Message AsyncMessenger0MQ::Receive(std::chrono::milliseconds wait)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (shutdown) {
        ThrowShutDown();
    }
    try {
        const int ready = zmq_poll(pollItems.data(), static_cast<int>(pollItems.size()), static_cast<long>(wait.count()));
        if (ready < 0) {
            // A signal cut the poll short; the caller gets the same null message as when nothing
            // came.
            if (zmq_errno() == EINTR) {
                return Message();
            }
            throw zmq::error_t();
        }
        if (ready == 0) {
            return Message();
        }
        // Entry i of pollItems belongs to sockets[i]. If entries 1 and 2 are both ready, 1 is read
        // and 2 stays pending for a later call.
        const std::size_t index = FirstReadySocket(pollItems);
        if (index == pollItems.size()) {
            throw std::runtime_error("Unexpected state");
        }
        zmq::socket_t& socket = sockets[index];
        zmq::message_t identity;
        zmq::message_t delimiter;
        if (!ReceiveFirstPart(socket, identity) || !ReceiveNextPart(socket, identity, delimiter)) {
            ThrowBadMessageFormat(socket);
        }
        Ticket ticket = 0;
        Header header;
        auto payload = ReceiveBody(socket, options.IsTicketEnabled(), ticket, header);
        Origin origin(reinterpret_cast<std::intptr_t>(socket.handle()),
                      std::string(static_cast<const char*>(identity.data()), identity.size()), ticket);
        // release() hands the payload to the Message, whose destructor deletes it.
        return Message(reinterpret_cast<std::intptr_t>(payload.release()), header, origin);
    } catch (const zmq::error_t& error) {
        ThrowReceiveError(error);
    }
}

void AsyncMessenger0MQ::Send(const Origin& destination, const Header& header, bool sendHeader, const void* data,
                             std::size_t size)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (shutdown) {
        ThrowShutDown();
    }
    zmq::socket_t* socket = nullptr;
    // The token is only compared with this object's own handles, never dereferenced; a null origin
    // has token 0 and ends in the exception below.
    if (destination.Socket() != 0) {
        for (zmq::socket_t& candidate : sockets) {
            if (reinterpret_cast<std::intptr_t>(candidate.handle()) == destination.Socket()) {
                socket = &candidate;
            }
        }
    }
    if (socket == nullptr) {
        throw std::runtime_error("Invalid response socket");
    }
    constexpr int more = ZMQ_SNDMORE | ZMQ_DONTWAIT;
    try {
        // The identity frame routes the message: when it is refused nothing
        // is queued, so the reply never leaves without its identity.
        if (!SendFrame(*socket, destination.Id().data(), destination.Id().size(), more)) {
            ThrowOverflow();
        }
        bool complete = SendFrame(*socket, nullptr, 0, more);
        // SendBody stands left of && so that it runs even when the delimiter was refused; with the
        // operands swapped, a false result would skip the remaining frames.
        complete = SendBody(*socket, options.IsTicketEnabled(), destination.GetTicket(), sendHeader, header, data, size,
                            ZMQ_DONTWAIT)
                   && complete;
        if (!complete) {
            ThrowOverflow();
        }
    } catch (const zmq::error_t& error) {
        ThrowSendError(error);
    }
}

void AsyncMessenger0MQ::Reply(const Origin& destination, const Header& header, const char* message, std::size_t size)
{
    Send(destination, header, true, message, size);
}

void AsyncMessenger0MQ::Reply(const Origin& destination, const Header& header, const std::string& message)
{
    Send(destination, header, true, message.data(), message.size());
}

void AsyncMessenger0MQ::Reply(const Origin& destination, const Header& header,
                              const std::vector<std::uint8_t>& message)
{
    Send(destination, header, true, message.data(), message.size());
}

void AsyncMessenger0MQ::Reply(const Origin& destination, const char* message, std::size_t size)
{
    // The empty Header only fills the parameter; sendHeader is false, so it is not sent.
    Send(destination, Header(), false, message, size);
}

void AsyncMessenger0MQ::Reply(const Origin& destination, const std::string& message)
{
    Send(destination, Header(), false, message.data(), message.size());
}

void AsyncMessenger0MQ::Reply(const Origin& destination, const std::vector<std::uint8_t>& message)
{
    Send(destination, Header(), false, message.data(), message.size());
}

} // namespace Qrv::Common::Messaging::Server
