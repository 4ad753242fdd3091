/*
 * Publishes each event as one multipart message, topic first, on every bound PUB socket. The
 * public Publish overloads reduce their arguments to a pointer and a size and end in one private
 * overload, which holds the mutex while it sends. ShutDown takes no lock, so it can be called
 * while another thread is publishing.
 */
#include "Qrv/Common/Messaging/Server/Publisher0MQ.h"

#include "Qrv/Common/Messaging/Context.h"
#include "Qrv/Common/Messaging/ContextFactory.h"
#include "Qrv/Common/Messaging/Internal/ZmqSupport.h"

namespace Qrv::Common::Messaging::Server {

using namespace Detail;

namespace {
const Header& NoHeader()
{
    // One shared empty header serves all overloads without a header, and the reference stays valid
    // until the program ends.
    static const Header empty;
    return empty;
}
} // namespace

Publisher0MQ::Publisher0MQ(const EndPoint& source) : Publisher0MQ(std::vector<EndPoint>{source}, Options()) {}

Publisher0MQ::Publisher0MQ(const std::vector<EndPoint>& sources) : Publisher0MQ(sources, Options()) {}

Publisher0MQ::Publisher0MQ(const std::vector<EndPoint>& sources, const Options& options)
{
    try {
        context = ContextFactory::GetInstance().DeduceContext(options);
        // Remembered because the options themselves are not kept, and ShutDown needs to know
        // whether the context may be stopped.
        ownsContext = !options.IsResourceMutualizationEnabled();
        BindServerSockets(
            *context, sources, zmq::socket_type::pub,
            [&](zmq::socket_t& socket) {
                // Events still queued at close are discarded, so closing does not wait for slow
                // subscribers.
                socket.set(zmq::sockopt::linger, 0);
                ApplyHighWaterMarks(socket, options, true, false);
            },
            sockets, nullptr);
    } catch (const zmq::error_t& error) {
        // Sockets are closed before the reference to their context is dropped.
        sockets.clear();
        context.reset();
        ThrowConstructionError(error);
    }
}

Publisher0MQ::~Publisher0MQ()
{
    ShutDown();
    sockets.clear();
}

void Publisher0MQ::ShutDown()
{
    ShutDownOnce(shutdown, ownsContext, context.get());
}

void Publisher0MQ::Publish(const std::string& topic, const Header& header, const void* data, std::size_t size)
{
    // ZeroMQ sockets are not thread-safe, and the frames of two events must not mix, so the lock
    // covers all frames on all sockets.
    std::lock_guard<std::mutex> lock(mutex);
    if (shutdown) {
        ThrowShutDown();
    }
    try {
        for (zmq::socket_t& socket : sockets) {
            // A PUB socket drops what it cannot queue; it never waits.
            SendFrame(socket, topic.data(), topic.size(), ZMQ_SNDMORE);
            // Subscribers get three frames with a header and two without: topic "T", header "H"
            // and data "D" go out as T, H, D, or as T, D when the header is empty.
            if (!header.empty()) {
                SendFrame(socket, header.data(), header.size(), ZMQ_SNDMORE);
            }
            // Sent even when size is 0; a frame without ZMQ_SNDMORE is what completes the message.
            SendFrame(socket, data, size, 0);
        }
    } catch (const zmq::error_t& error) {
        ThrowSendError(error);
    }
}

void Publisher0MQ::Publish(const std::string& topic, const Header& header, const std::vector<std::uint8_t>& eventPayload)
{
    Publish(topic, header, eventPayload.data(), eventPayload.size());
}

void Publisher0MQ::Publish(const std::string& topic, const Header& header, const char* eventPayload, std::size_t size)
{
    // The cast selects the private overload; without it this method would call itself without end.
    Publish(topic, header, static_cast<const void*>(eventPayload), size);
}

void Publisher0MQ::Publish(const std::string& topic, const Header& header, const std::string& eventPayload)
{
    Publish(topic, header, eventPayload.data(), eventPayload.size());
}

void Publisher0MQ::Publish(const std::string& topic, const std::vector<std::uint8_t>& eventPayload)
{
    Publish(topic, NoHeader(), eventPayload.data(), eventPayload.size());
}

void Publisher0MQ::Publish(const std::string& topic, const char* eventPayload, std::size_t size)
{
    Publish(topic, NoHeader(), static_cast<const void*>(eventPayload), size);
}

void Publisher0MQ::Publish(const std::string& topic, const std::string& eventPayload)
{
    Publish(topic, NoHeader(), eventPayload.data(), eventPayload.size());
}

} // namespace Qrv::Common::Messaging::Server
