#include "Qrv/Common/Messaging/Client/Messenger0MQ.h"

#include "Qrv/Common/Messaging/Context.h"
#include "Qrv/Common/Messaging/ContextFactory.h"
#include "Qrv/Common/Messaging/Internal/ZmqSupport.h"

namespace Qrv::Common::Messaging::Client {

using namespace Detail;

namespace {
// The ticket every request of this client carries; the REQ socket itself pairs
// replies with requests.
constexpr Ticket kRequestTicket = 666;
// How often a wait for the reply looks at the shut-down flag when the context
// is shared (an own context is shut down, which ends the wait at once).
constexpr int kWaitSliceMs = 100;
} // namespace

Messenger0MQ::Messenger0MQ(const EndPoint& destination) : Messenger0MQ(destination, Options()) {}

Messenger0MQ::Messenger0MQ(const EndPoint& destination, const Options& options_)
{
    try {
        context = ContextFactory::GetInstance().DeduceContext(options_);
        socket = zmq::socket_t(*context, zmq::socket_type::req);
        socket.set(zmq::sockopt::linger, 0);
        socket.set(zmq::sockopt::rcvtimeo, kWaitSliceMs);
        ApplyHighWaterMarks(socket, options_, true, true);
        options = options_;
        socket.connect(destination.GetConnectionString());
    } catch (const zmq::error_t& error) {
        socket.close();
        context.reset();
        ThrowConstructionError(error);
    }
}

Messenger0MQ::~Messenger0MQ()
{
    ShutDown();
    socket.close();
}

void Messenger0MQ::ShutDown()
{
    ShutDownOnce(shutdown, !options.IsResourceMutualizationEnabled(), context.get());
}

Message Messenger0MQ::Send(const Header& header, bool sendHeader, const void* data, std::size_t size)
{
    if (shutdown) {
        ThrowShutDown();
    }
    try {
        SendBody(socket, options.IsTicketEnabled(), kRequestTicket, sendHeader, header, data, size, 0);
        return ReceiveReply();
    } catch (const zmq::error_t& error) {
        ThrowSendError(error);
    }
}

Message Messenger0MQ::ReceiveReply()
{
    auto payload = std::make_unique<zmq::message_t>();
    for (;;) {
        if (shutdown) {
            ThrowShutDown();
        }
        // Waits at most one slice (the socket's receive timeout).
        if (zmq_msg_recv(payload->handle(), socket.handle(), 0) >= 0) {
            break;
        }
        if (zmq_errno() != EAGAIN) {
            throw zmq::error_t();
        }
    }
    if (options.IsTicketEnabled() && !ReceiveNextPart(socket, *payload, *payload)) {
        // The first frame was the ticket and nothing follows it.
        ThrowBadMessageFormat(socket);
    }
    Header header;
    if (!ReceiveHeaderAndPayload(socket, *payload, header)) {
        ThrowBadMessageFormat(socket);
    }
    return Message(reinterpret_cast<std::intptr_t>(payload.release()), header);
}

Message Messenger0MQ::Send(const Header& header, const char* message, std::size_t size)
{
    return Send(header, true, message, size);
}

Message Messenger0MQ::Send(const Header& header, const std::string& message)
{
    return Send(header, true, message.data(), message.size());
}

Message Messenger0MQ::Send(const Header& header, const std::vector<std::uint8_t>& message)
{
    return Send(header, true, message.data(), message.size());
}

Message Messenger0MQ::Send(const char* message, std::size_t size)
{
    return Send(Header(), false, message, size);
}

Message Messenger0MQ::Send(const std::string& message)
{
    return Send(Header(), false, message.data(), message.size());
}

Message Messenger0MQ::Send(const std::vector<std::uint8_t>& message)
{
    return Send(Header(), false, message.data(), message.size());
}

} // namespace Qrv::Common::Messaging::Client
