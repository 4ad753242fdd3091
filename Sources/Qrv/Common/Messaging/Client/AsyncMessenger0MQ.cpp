/*
 * Exchanges multi-frame messages with a server over one DEALER socket without pairing each request
 * with its reply, which is left to the ticket. An outgoing message is an empty delimiter frame
 * followed by the body from SendBody; an incoming one is read in the same order. Send and Receive
 * hold one mutex, since a ZeroMQ socket must not be used by two threads at once. ShutDown works
 * outside that mutex through the atomic flag and the context.
 */
#include "Qrv/Common/Messaging/Client/AsyncMessenger0MQ.h"

#include "Qrv/Common/Messaging/Context.h"
#include "Qrv/Common/Messaging/ContextFactory.h"
#include "Qrv/Common/Messaging/Internal/ZmqSupport.h"

namespace Qrv::Common::Messaging::Client {

using namespace Detail;

AsyncMessenger0MQ::AsyncMessenger0MQ(const EndPoint& destination) : AsyncMessenger0MQ(destination, Options()) {}

AsyncMessenger0MQ::AsyncMessenger0MQ(const EndPoint& destination, const Options& options_)
{
    try {
        context = ContextFactory::GetInstance().DeduceContext(options_);
        socket = zmq::socket_t(*context, zmq::socket_type::dealer);
        // Queued messages are dropped when the socket closes, which only
        // happens after ShutDown().
        socket.set(zmq::sockopt::linger, 0);
        // Socket options come before connect() because ZeroMQ applies the high water marks and the
        // routing id to connections made afterwards.
        ApplyHighWaterMarks(socket, options_, true, true);
        if (options_.IsIdentitySet()) {
            socket.set(zmq::sockopt::routing_id, zmq::buffer(options_.Identity()));
        }
        options = options_;
        socket.connect(destination.GetConnectionString());
    } catch (const zmq::error_t& error) {
        // The destructor does not run when a constructor throws, so the cleanup is done here. The
        // socket goes first, since terminating a ZeroMQ context waits until its sockets are
        // closed.
        socket.close();
        context.reset();
        ThrowConstructionError(error);
    }
}

AsyncMessenger0MQ::~AsyncMessenger0MQ()
{
    // An exception leaving a destructor would end the program. The socket is then closed without
    // the mutex, so no other thread may still be inside Send or Receive.
    try {
        ShutDown();
    } catch (...) {
    }
    socket.close();
}

// Does not take the mutex: a Receive holds it while it waits, and shutting down would have to sit
// out that wait.
void AsyncMessenger0MQ::ShutDown()
{
    // Any thread may call this: the socket is not touched here. A context of
    // our own is shut down, which ends every call in progress on it.
    ShutDownOnce(shutdown, !options.IsResourceMutualizationEnabled(), context.get());
}

// Where the public overloads end up. A REQ socket adds the empty delimiter by itself but a DEALER
// does not, so it is sent here by hand, ahead of the body.
void AsyncMessenger0MQ::Send(Ticket ticket, const Header& header, bool sendHeader, const void* data, std::size_t size)
{
    // Held for the whole message, so that frames of two senders cannot mix. The flag is read after
    // locking because shutdown may have come while this thread waited for the lock.
    std::lock_guard<std::mutex> lock(mutex);
    if (shutdown) {
        ThrowShutDown();
    }
    constexpr int more = ZMQ_SNDMORE | ZMQ_DONTWAIT;
    try {
        // Nothing is queued when the first frame is refused; once it is
        // accepted ZeroMQ takes the remaining frames of the message.
        if (!SendFrame(socket, nullptr, 0, more)) {
            ThrowOverflow();
        }
        if (!SendBody(socket, options.IsTicketEnabled(), ticket, sendHeader, header, data, size, ZMQ_DONTWAIT)) {
            ThrowOverflow();
        }
    } catch (const zmq::error_t& error) {
        ThrowSendError(error);
    }
}

void AsyncMessenger0MQ::Send(const Ticket& ticket, const Header& header, const char* message, std::size_t size)
{
    Send(ticket, header, true, message, size);
}

void AsyncMessenger0MQ::Send(const Ticket& ticket, const Header& header, const std::string& message)
{
    Send(ticket, header, true, message.data(), message.size());
}

void AsyncMessenger0MQ::Send(const Ticket& ticket, const Header& header, const std::vector<std::uint8_t>& message)
{
    Send(ticket, header, true, message.data(), message.size());
}

// Overloads without a ticket send 0, the same as a caller passing ticket 0 explicitly.
void AsyncMessenger0MQ::Send(const Header& header, const char* message, std::size_t size)
{
    Send(0, header, true, message, size);
}

void AsyncMessenger0MQ::Send(const Header& header, const std::string& message)
{
    Send(0, header, true, message.data(), message.size());
}

void AsyncMessenger0MQ::Send(const Header& header, const std::vector<std::uint8_t>& message)
{
    Send(0, header, true, message.data(), message.size());
}

void AsyncMessenger0MQ::Send(const Ticket& ticket, const char* message, std::size_t size)
{
    Send(ticket, Header(), false, message, size);
}

void AsyncMessenger0MQ::Send(const Ticket& ticket, const std::string& message)
{
    Send(ticket, Header(), false, message.data(), message.size());
}

void AsyncMessenger0MQ::Send(const Ticket& ticket, const std::vector<std::uint8_t>& message)
{
    Send(ticket, Header(), false, message.data(), message.size());
}

void AsyncMessenger0MQ::Send(const char* message, std::size_t size)
{
    Send(0, Header(), false, message, size);
}

void AsyncMessenger0MQ::Send(const std::string& message)
{
    Send(0, Header(), false, message.data(), message.size());
}

void AsyncMessenger0MQ::Send(const std::vector<std::uint8_t>& message)
{
    Send(0, Header(), false, message.data(), message.size());
}

// A zero wait skips the poll below and leaves a single non-blocking read.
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
        // The poll only passes the time; the read below tells a reply from a timeout. Zero and
        // negative waits skip it, as zmq_poll would take -1 to mean waiting without limit.
        if (wait.count() > 0) {
            zmq_pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
            if (zmq_poll(&item, 1, static_cast<long>(wait.count())) < 0) {
                // A signal may end the poll early. That is no error, but the caller can then get a
                // null Message before the full wait has passed.
                if (zmq_errno() != EINTR) {
                    throw zmq::error_t();
                }
            }
        }
        // EAGAIN on the delimiter means no reply is pending. ZeroMQ delivers a multi-frame message
        // whole, so once the delimiter is here the remaining frames are too.
        zmq::message_t delimiter;
        if (zmq_msg_recv(delimiter.handle(), socket.handle(), ZMQ_DONTWAIT) < 0) {
            if (zmq_errno() == EAGAIN) {
                return Message();
            }
            throw zmq::error_t();
        }
        Ticket ticket = 0;
        Header header;
        auto payload = ReceiveBody(socket, options.IsTicketEnabled(), ticket, header);
        // release() gives up the local ownership, and the frame goes to the Message as a pointer
        // cast to an integer.
        return Message(reinterpret_cast<std::intptr_t>(payload.release()), header, Origin(ticket));
    } catch (const zmq::error_t& error) {
        ThrowReceiveError(error);
    }
}

} // namespace Qrv::Common::Messaging::Client
