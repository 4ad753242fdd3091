/*
 * Gathers the socket work that the messaging classes share: reading and writing multi-part
 * messages, translating ZeroMQ errors into the library's exceptions, binding sockets and shutting
 * down. A message body is an optional ticket, an optional header and a payload, in that order;
 * SendBody() writes it and ReceiveBody() reads it back. Readers follow the frames' "more" mark, so
 * they do not run into the next message.
 */
#include "Qrv/Common/Messaging/Internal/ZmqSupport.h"

#include "Qrv/Common/Messaging/CommunicationOverflowException.h"
#include "Qrv/Common/Messaging/Context.h"
#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/HostNotReachableException.h"
#include "Qrv/Common/Messaging/ObjectShutDownException.h"
#include "Qrv/Common/Messaging/TransportException.h"

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace Qrv::Common::Messaging::Detail {

// Reads the ticket with its lowest byte first, whatever the byte order of the machine. Bytes 1 and
// 2 followed by zeros give 1 + 2 * 256 = 513. A shorter frame is refused and leaves the ticket
// untouched; extra bytes are ignored.
bool DecodeTicket(const zmq::message_t& frame, Ticket& ticket)
{
    if (frame.size() < kTicketSize) {
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(frame.data());
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < kTicketSize; ++i) {
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    }
    ticket = static_cast<Ticket>(value);
    return true;
}

// Asks the socket whether the last received frame has a successor. Without this check, a read past
// the end would take the first frame of the next message.
bool ReceiveNextPart(zmq::socket_t& socket, zmq::message_t& part)
{
    int more = 0;
    std::size_t size = sizeof more;
    if (zmq_getsockopt(socket.handle(), ZMQ_RCVMORE, &more, &size) != 0 || more == 0) {
        return false;
    }
    return ReceiveFirstPart(socket, part);
}

bool ReceiveNextPart(zmq::socket_t& socket, const zmq::message_t& previous, zmq::message_t& part)
{
    // The frame just received says itself whether another follows: no
    // question to the socket.
    if (!previous.more()) {
        return false;
    }
    return ReceiveFirstPart(socket, part);
}

bool ReceiveFirstPart(zmq::socket_t& socket, zmq::message_t& part)
{
    // ZeroMQ delivers the parts of a message together, so a short series of non-blocking tries is
    // used rather than a blocking wait. False means that the tries ran out or that another error
    // occurred.
    for (int attempt = 0; attempt < MAX_RETRY; ++attempt) {
        const int rc = zmq_msg_recv(part.handle(), socket.handle(), ZMQ_DONTWAIT);
        if (rc >= 0) {
            return true;
        }
        if (zmq_errno() != EAGAIN) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::nanoseconds(1));
    }
    return false;
}

// Uses the C interface because it must not throw. One message object serves all rounds, as each
// receive frees the content of the one before. It stops at the first failure.
void DiscardRemainingParts(zmq::socket_t& socket) noexcept
{
    zmq_msg_t part;
    zmq_msg_init(&part);
    for (;;) {
        int more = 0;
        std::size_t size = sizeof more;
        if (zmq_getsockopt(socket.handle(), ZMQ_RCVMORE, &more, &size) != 0 || more == 0) {
            break;
        }
        if (zmq_msg_recv(&part, socket.handle(), ZMQ_DONTWAIT) < 0) {
            break;
        }
    }
    zmq_msg_close(&part);
}

// Never returns. The rest of the broken message is dropped first, so that the next receive starts
// at the beginning of a message.
void ThrowBadMessageFormat(zmq::socket_t& socket)
{
    DiscardRemainingParts(socket);
    throw std::runtime_error("Bad message format");
}

// Marks that are not set leave ZeroMQ's defaults in place. Call this before connecting or binding,
// since later changes do not reach existing connections.
void ApplyHighWaterMarks(zmq::socket_t& socket, const Options& options, bool outbound, bool inbound)
{
    if (outbound && options.IsOutboundHighWaterMarkSet()) {
        socket.set(zmq::sockopt::sndhwm, options.OutboundHighWaterMark());
    }
    if (inbound && options.IsInboundHighWaterMarkSet()) {
        socket.set(zmq::sockopt::rcvhwm, options.InboundHighWaterMark());
    }
}

// Never returns. EINVAL and ENODEV point to a bad connection string or interface and become
// std::invalid_argument; other errors become TransportException.
void ThrowConstructionError(const zmq::error_t& error)
{
    if (error.num() == EINVAL || error.num() == ENODEV) {
        throw std::invalid_argument("Invalid source");
    }
    throw TransportException(error.what());
}

void ThrowSendError(const zmq::error_t& error)
{
    // ETERM means the context was ended, so an interrupted or ended call is reported as a
    // shut-down object.
    if (error.num() == EINTR || error.num() == ETERM) {
        throw ObjectShutDownException();
    }
    // A ROUTER socket with mandatory routing gives this error when it has no connection to the
    // addressed peer.
    if (error.num() == EHOSTUNREACH) {
        throw HostNotReachableException();
    }
    throw TransportException(error.what());
}

void ThrowReceiveError(const zmq::error_t& error)
{
    if (error.num() == EINTR || error.num() == ETERM) {
        throw ObjectShutDownException();
    }
    throw TransportException(error.what());
}

void ThrowShutDown()
{
    throw ObjectShutDownException();
}

void ThrowOverflow()
{
    throw CommunicationOverflowException();
}

// Returns false only when the frame could not be queued now (EAGAIN), which leaves the decision to
// the caller. Other failures throw.
bool SendFrame(zmq::socket_t& socket, const void* data, std::size_t size, int flags)
{
    if (zmq_send(socket.handle(), data, size, flags) >= 0) {
        return true;
    }
    if (zmq_errno() == EAGAIN) {
        return false;
    }
    // The default-constructed error picks up the current ZeroMQ error number, so no other ZeroMQ
    // call may come in between.
    throw zmq::error_t();
}

void ShutDownOnce(std::atomic<bool>& shutdown, bool ownsContext, Context* context)
{
    // The exchange lets just one caller see the old value false, so concurrent or repeated calls
    // end the context once. For a shared context only the flag is set.
    if (!shutdown.exchange(true) && ownsContext && context != nullptr) {
        context->ShutDown();
    }
}

// Makes one bound socket per destination and, if asked, one poll item per socket in the same
// order, so an index found by polling also selects the socket.
void BindServerSockets(Context& context, const std::vector<EndPoint>& destinations, zmq::socket_type type,
                       const std::function<void(zmq::socket_t&)>& configure, std::vector<zmq::socket_t>& sockets,
                       std::vector<zmq_pollitem_t>* pollItems)
{
    sockets.reserve(destinations.size());
    for (const EndPoint& destination : destinations) {
        zmq::socket_t& socket = sockets.emplace_back(context, type);
        // Runs before the bind, so that options such as high-water marks apply to the connections
        // it accepts.
        configure(socket);
        socket.bind(destination.GetConnectionString());
    }
    if (pollItems == nullptr) {
        return;
    }
    for (zmq::socket_t& socket : sockets) {
        pollItems->push_back(zmq_pollitem_t{socket.handle(), 0, ZMQ_POLLIN, 0});
    }
}

// Returns the position of the first readable item, or the number of items when none is readable.
// With three items of which the last two are ready, the result is 1; with none ready it is 3.
std::size_t FirstReadySocket(const std::vector<zmq_pollitem_t>& pollItems)
{
    std::size_t index = 0;
    while (index < pollItems.size() && (pollItems[index].revents & ZMQ_POLLIN) == 0) {
        ++index;
    }
    return index;
}

bool ReceiveHeaderAndPayload(zmq::socket_t& socket, zmq::message_t& payload, Header& header)
{
    // Most messages carry no header: the frame just received then ends the
    // message, with nothing left to discard.
    if (!payload.more()) {
        return true;
    }
    // More frames follow, so the one passed in was the header. Its text must be copied out before
    // the next receive reuses the same message object for the payload.
    header.assign(static_cast<const char*>(payload.data()), payload.size());
    if (!ReceiveFirstPart(socket, payload)) {
        return false;
    }
    // Frames after the payload are ignored, but must be read so that the next receive starts on a
    // new message.
    DiscardRemainingParts(socket);
    return true;
}

// Reads what follows a frame the caller has already received; the first check of the "more" mark
// depends on that frame. The ticket is 0 when none is expected, and the caller owns the returned
// payload.
std::unique_ptr<zmq::message_t> ReceiveBody(zmq::socket_t& socket, bool withTicket, Ticket& ticket, Header& header)
{
    ticket = 0;
    if (withTicket) {
        zmq::message_t frame;
        if (!ReceiveNextPart(socket, frame) || !DecodeTicket(frame, ticket)) {
            ThrowBadMessageFormat(socket);
        }
    }
    auto payload = std::make_unique<zmq::message_t>();
    if (!ReceiveNextPart(socket, *payload) || !ReceiveHeaderAndPayload(socket, *payload, header)) {
        ThrowBadMessageFormat(socket);
    }
    return payload;
}

// Every frame but the payload is sent with ZMQ_SNDMORE, which joins them into one message. The
// result is true only if each frame sent was queued.
bool SendBody(zmq::socket_t& socket, bool withTicket, Ticket ticket, bool sendHeader, const Header& header,
              const void* data, std::size_t size, int flags)
{
    const int more = flags | ZMQ_SNDMORE;
    bool complete = true;
    if (withTicket) {
        const TicketFrame frame(ticket);
        complete = SendFrame(socket, frame.bytes, sizeof frame.bytes, more) && complete;
    }
    if (sendHeader) {
        complete = SendFrame(socket, header.data(), header.size(), more) && complete;
    }
    return SendFrame(socket, data, size, flags) && complete;
}

} // namespace Qrv::Common::Messaging::Detail
