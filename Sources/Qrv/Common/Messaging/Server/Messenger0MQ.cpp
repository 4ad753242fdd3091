/*
 * Runs the answering side of strict request/reply over ZeroMQ REP sockets. The constructors funnel
 * into one that obtains a context, keeps the options and binds the sockets. Receive waits for a
 * request, strips the optional ticket frame, and records the socket and ticket that Send, the
 * common end of the Reply overloads, uses for the answer. Receive and Reply must alternate: each
 * throws when called out of turn. Apart from the atomic shutdown flag this state is unguarded, so
 * Receive and Reply must not run at the same time.
 */
#include "Qrv/Common/Messaging/Server/Messenger0MQ.h"

#include "Qrv/Common/Messaging/Context.h"
#include "Qrv/Common/Messaging/ContextFactory.h"
#include "Qrv/Common/Messaging/Internal/ZmqSupport.h"

#include <stdexcept>

namespace Qrv::Common::Messaging::Server {

using namespace Detail;

namespace {
// How long one poll waits. With a context of its own the server is woken by
// the context's shut-down; a shared context is not shut down, so the flag is
// looked at every millisecond.
constexpr long kPollMsOwnContext = 100;
constexpr long kPollMsSharedContext = 1;
} // namespace

Messenger0MQ::Messenger0MQ(const EndPoint& destination)
    : Messenger0MQ(std::vector<EndPoint>{destination}, Options())
{
}

Messenger0MQ::Messenger0MQ(const EndPoint& destination, const Options& options_)
    : Messenger0MQ(std::vector<EndPoint>{destination}, options_)
{
}

Messenger0MQ::Messenger0MQ(const std::vector<EndPoint>& destinations)
    : Messenger0MQ(destinations, Options())
{
}

Messenger0MQ::Messenger0MQ(const std::vector<EndPoint>& destinations, const Options& options_)
{
    try {
        context = ContextFactory::GetInstance().DeduceContext(options_);
        // The member must be set before the sockets are bound, because the lambda below calls
        // PollMs, which reads it.
        options = options_;
        BindServerSockets(
            *context, destinations, zmq::socket_type::rep,
            [&](zmq::socket_t& socket) {
                // Unsent replies are dropped on close; otherwise ending the context could wait for
                // them.
                socket.set(zmq::sockopt::linger, 0);
                // Receive skips zmq_poll when there is one socket and relies on this time-out to
                // look at the shutdown flag again.
                socket.set(zmq::sockopt::rcvtimeo, static_cast<int>(PollMs()));
                ApplyHighWaterMarks(socket, options_, true, true);
            },
            sockets, &pollItems);
    } catch (const zmq::error_t& error) {
        // The destructor does not run for a failed construction, so the sockets are closed here,
        // before the context they belong to is let go.
        sockets.clear();
        context.reset();
        ThrowConstructionError(error);
    }
}

Messenger0MQ::~Messenger0MQ()
{
    ShutDown();
    // The poll items hold raw handles of the sockets, so they go first.
    pollItems.clear();
    sockets.clear();
}

long Messenger0MQ::PollMs() const
{
    return options.IsResourceMutualizationEnabled() ? kPollMsSharedContext : kPollMsOwnContext;
}

void Messenger0MQ::ShutDown()
{
    // The second argument is true only when the context is not shared, so stopping this server
    // leaves other users of a shared context running.
    ShutDownOnce(shutdown, !options.IsResourceMutualizationEnabled(), context.get());
}

// A REP socket must answer every request it took before it can take another:
// a malformed request gets an empty reply so one bad peer cannot stall the
// server, and the caller learns of it as "Bad message format".
void Messenger0MQ::RefuseRequest(zmq::socket_t& socket)
{
    // A REP socket turns to sending only after the whole request has been read, so leftover frames
    // must go before the empty reply.
    DiscardRemainingParts(socket);
    (void)zmq_send(socket.handle(), nullptr, 0, ZMQ_DONTWAIT);
    // shallReply is still false here, so the caller can catch this and call Receive again.
    throw std::runtime_error("Bad message format");
}

Message Messenger0MQ::Receive()
{
    if (shutdown) {
        ThrowShutDown();
    }
    if (shallReply) {
        throw std::logic_error("Must reply before next call to Receive");
    }
    try {
        const long pollMs = PollMs();
        while (!shutdown) {
            std::size_t index = 0;
            if (sockets.size() != 1) {
                const int ready = zmq_poll(pollItems.data(), static_cast<int>(pollItems.size()), pollMs);
                if (ready < 0) {
                    // zmq::error_t picks up the current ZeroMQ error number, which the catch below
                    // passes on.
                    throw zmq::error_t();
                }
                index = FirstReadySocket(pollItems);
                if (ready == 0 || index == pollItems.size()) {
                    continue;
                }
            }
            // With one socket the receive itself waits, at most the poll time
            // (its receive timeout).
            zmq::socket_t& socket = sockets[index];
            // Owned by the unique_ptr until the very end, so the frame is freed on a retry or a
            // throw.
            auto payload = std::make_unique<zmq::message_t>();
            if (zmq_msg_recv(payload->handle(), socket.handle(), 0) < 0) {
                // EAGAIN is the receive time-out running out, not a failure; the loop then checks
                // the flag again.
                if (zmq_errno() == EAGAIN) {
                    continue;
                }
                throw zmq::error_t();
            }
            Ticket ticket = 0;
            if (options.IsTicketEnabled()) {
                // The ticket is decoded first, since the same zmq message is then handed over for
                // the next frame. A bad ticket or a request that ends after it is refused.
                if (!DecodeTicket(*payload, ticket) || !ReceiveNextPart(socket, *payload, *payload)) {
                    RefuseRequest(socket);
                }
            }
            Header header;
            if (!ReceiveHeaderAndPayload(socket, *payload, header)) {
                RefuseRequest(socket);
            }
            // Set only once the request is known to be complete; a refused one leaves no reply
            // owed.
            ticketForResponse = ticket;
            socketForResponse = &socket;
            shallReply = true;
            return Message(reinterpret_cast<std::intptr_t>(payload.release()), header);
        }
    } catch (const zmq::error_t& error) {
        ThrowReceiveError(error);
    }
    // Reached when the flag was raised between two waits, as happens with a shared context.
    ThrowShutDown();
}

void Messenger0MQ::Send(const Header& header, bool sendHeader, const void* data, std::size_t size)
{
    if (shutdown) {
        ThrowShutDown();
    }
    if (!shallReply || socketForResponse == nullptr) {
        throw std::logic_error("Must receive before next call to Reply");
    }
    try {
        SendBody(*socketForResponse, options.IsTicketEnabled(), ticketForResponse, sendHeader, header, data, size, 0);
    } catch (const zmq::error_t& error) {
        ThrowSendError(error);
    }
    // Cleared only after SendBody has returned, so if it throws the reply is still owed and
    // Receive keeps refusing.
    shallReply = false;
    socketForResponse = nullptr;
}

void Messenger0MQ::Reply(const Header& header, const char* message, std::size_t size)
{
    Send(header, true, message, size);
}

void Messenger0MQ::Reply(const Header& header, const std::string& message)
{
    Send(header, true, message.data(), message.size());
}

void Messenger0MQ::Reply(const Header& header, const std::vector<std::uint8_t>& message)
{
    Send(header, true, message.data(), message.size());
}

void Messenger0MQ::Reply(const char* message, std::size_t size)
{
    Send(Header(), false, message, size);
}

void Messenger0MQ::Reply(const std::string& message)
{
    Send(Header(), false, message.data(), message.size());
}

void Messenger0MQ::Reply(const std::vector<std::uint8_t>& message)
{
    Send(Header(), false, message.data(), message.size());
}

} // namespace Qrv::Common::Messaging::Server
