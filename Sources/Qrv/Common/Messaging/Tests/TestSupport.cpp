/*
 * Gives the messaging tests their endpoints, raw ZeroMQ sockets and frame helpers. SetUp has to
 * fill `folder` before Ipc builds a path from it, and RawSocket takes its sockets from the
 * fixture's rawContext. SendFrames turns a list of strings into one multipart message, and
 * ReceiveFrames turns such a message back into a list.
 */
#include "TestSupport.h"

#include <zmq_addon.hpp>


namespace Qrv::Common::Messaging::Testing {

void MessagingTest::SetUp()
{
    ASSERT_FALSE(made.Path().empty());
    folder = made.Path();
}

EndPoint MessagingTest::Ipc(const std::string& name) const
{
    return EndPoint("ipc://" + folder + "/" + name);
}

zmq::socket_t MessagingTest::RawSocket(zmq::socket_type type)
{
    zmq::socket_t socket(rawContext, type);
    // With a longer linger, unsent messages could hold up the destruction of rawContext.
    socket.set(zmq::sockopt::linger, 0);
    socket.set(zmq::sockopt::rcvtimeo, 3000);
    socket.set(zmq::sockopt::sndtimeo, 3000);
    return socket;
}

Frames ReceiveFrames(zmq::socket_t& socket, std::chrono::milliseconds timeout)
{
    zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
    // ZeroMQ delivers the parts of a message together, so this bounded wait for the first one
    // covers the whole read below.
    if (zmq::poll(&item, 1, timeout) == 0) {
        return {};
    }
    std::vector<zmq::message_t> parts;
    (void)zmq::recv_multipart(socket, std::back_inserter(parts));
    Frames frames;
    for (const zmq::message_t& part : parts) {
        frames.push_back(part.to_string());
    }
    return frames;
}

void SendFrames(zmq::socket_t& socket, const Frames& frames)
{
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Three frames go out with sndmore, sndmore, none; an empty list sends nothing.
        const auto flags = i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none;
        ASSERT_TRUE(socket.send(zmq::buffer(frames[i]), flags).has_value());
    }
}

std::string Text(const Message& message)
{
    return std::string(reinterpret_cast<const char*>(message.Data()), message.DataSize());
}

std::string Bytes(std::initializer_list<unsigned char> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::string LastEndpoint(zmq::socket_t& socket)
{
    return socket.get(zmq::sockopt::last_endpoint);
}

EndPoint FreeTcpEndpoint(zmq::context_t& context)
{
    zmq::socket_t probe(context, zmq::socket_type::rep);
    probe.set(zmq::sockopt::linger, 0);
    probe.bind("tcp://127.0.0.1:*");
    return EndPoint(LastEndpoint(probe));
}

} // namespace Qrv::Common::Messaging::Testing
