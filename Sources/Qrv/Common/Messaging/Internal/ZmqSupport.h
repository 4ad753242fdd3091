#pragma once

// Helpers shared by the ZeroMQ implementation classes: frame reading, the
// ticket frame and the one mapping of ZeroMQ errors onto the library's
// exceptions. Internal to the library.

#include "Qrv/Common/Messaging/Options.h"
#include "Qrv/Common/Messaging/Types.h"

#include <zmq.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qrv::Common::Messaging {
class Context;
class EndPoint;
}

namespace Qrv::Common::Messaging::Detail {

// Attempts of the receive of a part that follows the first one.
constexpr int MAX_RETRY = 3;

constexpr std::size_t kTicketSize = 4;

// The ticket as it travels: 4 bytes, little-endian.
struct TicketFrame
{
    std::uint8_t bytes[kTicketSize];
    explicit TicketFrame(Ticket ticket)
    {
        const auto value = static_cast<std::uint32_t>(ticket);
        for (std::size_t i = 0; i < kTicketSize; ++i) {
            bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
};

// Reads a ticket frame; false when it is shorter than 4 bytes.
bool DecodeTicket(const zmq::message_t& frame, Ticket& ticket);

// Receives the first part of a message that a poll reported, without
// waiting: up to MAX_RETRY attempts 1 ns apart. False when it does not come.
bool ReceiveFirstPart(zmq::socket_t& socket, zmq::message_t& part);

// Receives the part that follows the one just read. False when the message
// has no further part (a part is never taken from the next message) or when
// it does not come within MAX_RETRY attempts 1 ns apart.
bool ReceiveNextPart(zmq::socket_t& socket, zmq::message_t& part);
// The same, when `previous` is the frame received last (it tells whether more follow).
bool ReceiveNextPart(zmq::socket_t& socket, const zmq::message_t& previous, zmq::message_t& part);

// Drops the parts of the current message that have not been read yet, so the
// next receive starts at a message boundary.
void DiscardRemainingParts(zmq::socket_t& socket) noexcept;

// Drops the rest of the message, then throws "Bad message format".
[[noreturn]] void ThrowBadMessageFormat(zmq::socket_t& socket);

// Socket options every endpoint object sets on its own sockets.
void ApplyHighWaterMarks(zmq::socket_t& socket, const Options& options, bool outbound, bool inbound);

// Marks the object shut down; the first call also shuts down a context of the
// object's own, which ends every call in progress on it. Safe from any thread.
void ShutDownOnce(std::atomic<bool>& shutdown, bool ownsContext, Context* context);

// A server's sockets: one of the given type per end point, set up by configure
// and bound, with one poll entry (input) each when pollItems is given.
void BindServerSockets(Context& context, const std::vector<EndPoint>& destinations, zmq::socket_type type,
                       const std::function<void(zmq::socket_t&)>& configure, std::vector<zmq::socket_t>& sockets,
                       std::vector<zmq_pollitem_t>* pollItems);

// Index of the first poll entry with input ready; the list's size when none.
std::size_t FirstReadySocket(const std::vector<zmq_pollitem_t>& pollItems);

// Error mapping.
[[noreturn]] void ThrowConstructionError(const zmq::error_t& error);
[[noreturn]] void ThrowSendError(const zmq::error_t& error);
[[noreturn]] void ThrowReceiveError(const zmq::error_t& error);
[[noreturn]] void ThrowShutDown();
[[noreturn]] void ThrowOverflow();

// Sends one frame. False when ZeroMQ would block (EAGAIN); other failures throw
// zmq::error_t.
bool SendFrame(zmq::socket_t& socket, const void* data, std::size_t size, int flags);

// The payload holds the part just read. When more parts follow, that part was
// the header: it moves into header and the payload takes the next part. What
// is left of the message is then dropped. False when the part after the
// header does not come (the rest of the message is left to the caller).
bool ReceiveHeaderAndPayload(zmq::socket_t& socket, zmq::message_t& payload, Header& header);

// Receives what follows a message's envelope: the ticket frame (when
// withTicket), then the header and the payload as above. Throws "Bad message
// format" when a part is missing or the ticket frame is short.
std::unique_ptr<zmq::message_t> ReceiveBody(zmq::socket_t& socket, bool withTicket, Ticket& ticket, Header& header);

// Sends what follows a message's envelope: the ticket frame (when withTicket),
// the header (when sendHeader) and the data, with flags (0 or ZMQ_DONTWAIT)
// on every frame. Every frame is tried; false when any was refused.
bool SendBody(zmq::socket_t& socket, bool withTicket, Ticket ticket, bool sendHeader, const Header& header,
              const void* data, std::size_t size, int flags);

} // namespace Qrv::Common::Messaging::Detail
