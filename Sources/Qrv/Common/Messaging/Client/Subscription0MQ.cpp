/*
 * Receives published messages on a SUB socket: a topic frame, an optional header frame, then the
 * payload. A ZeroMQ socket must not be used by two threads at once, so receives and changes to
 * connections or topics share one mutex, which a receive releases between waits. ShutDown() takes
 * no mutex: it sets the flag, ends a context of its own and writes the wake-up, so a waiting
 * receive returns an empty event. The shorter constructors delegate to the one that builds the
 * socket.
 */
#include "Qrv/Common/Messaging/Client/Subscription0MQ.h"

#include "Qrv/Common/Messaging/Context.h"
#include "Qrv/Common/Messaging/ContextFactory.h"
#include "Qrv/Common/Messaging/Internal/ZmqSupport.h"
#include "Qrv/Common/Messaging/TransportException.h"
#include "Qrv/Common/Messaging/UnknownPublisherException.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <thread>

namespace Qrv::Common::Messaging::Client {

using namespace Detail;

namespace {
// No topic given: one empty topic, which every event matches.
std::vector<std::string> AllTopics()
{
    return {std::string()};
}
} // namespace

Subscription0MQ::Subscription0MQ(const EndPoint& publisher)
    : Subscription0MQ(std::vector<EndPoint>{publisher}, AllTopics(), Options())
{
}

Subscription0MQ::Subscription0MQ(const std::vector<EndPoint>& publishers)
    : Subscription0MQ(publishers, AllTopics(), Options())
{
}

Subscription0MQ::Subscription0MQ(const EndPoint& publisher, const std::string& topic)
    : Subscription0MQ(std::vector<EndPoint>{publisher}, std::vector<std::string>{topic}, Options())
{
}

Subscription0MQ::Subscription0MQ(const std::vector<EndPoint>& publishers, const std::string& topic)
    : Subscription0MQ(publishers, std::vector<std::string>{topic}, Options())
{
}

Subscription0MQ::Subscription0MQ(const EndPoint& publisher, const std::vector<std::string>& topics)
    : Subscription0MQ(std::vector<EndPoint>{publisher}, topics, Options())
{
}

Subscription0MQ::Subscription0MQ(const std::vector<EndPoint>& publishers, const std::vector<std::string>& topics)
    : Subscription0MQ(publishers, topics, Options())
{
}

Subscription0MQ::Subscription0MQ(const std::vector<EndPoint>& publishers, const std::vector<std::string>& topics,
                                 const Options& options)
{
    // Non-blocking, so that the write in ShutDown() cannot hang on a full counter.
    wakeUp = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeUp < 0) {
        throw TransportException("Cannot create the subscription's wake-up");
    }
    try {
        context = ContextFactory::GetInstance().DeduceContext(options);
        // Without a shared pool the factory makes a context just for this object, which ShutDown()
        // may end. A pool's context also serves other sockets and must be left running.
        ownsContext = !options.IsResourceMutualizationEnabled();
        socket = zmq::socket_t(*context, zmq::socket_type::sub);
        // Closing the socket then drops pending messages, so that terminating the context does not
        // wait for them.
        socket.set(zmq::sockopt::linger, 0);
        // Set before connecting, because ZeroMQ applies a high-water mark only to connections made
        // afterwards. Only the inbound mark matters on a SUB socket.
        ApplyHighWaterMarks(socket, options, false, true);
        socket.set(zmq::sockopt::rcvtimeo, static_cast<int>(pollingTimeout.count()));
        for (const EndPoint& publisher : publishers) {
            socket.connect(publisher.GetConnectionString());
        }
        for (const std::string& topic : topics) {
            socket.set(zmq::sockopt::subscribe, topic);
        }
        // A SUB socket without a filter receives nothing, so an empty list is turned into the
        // empty prefix, which matches every topic. The flag then makes AddTopics() and
        // RemoveTopics() refuse to work.
        hasSubscribeForAllTopics = topics.empty();
        if (hasSubscribeForAllTopics) {
            socket.set(zmq::sockopt::subscribe, std::string());
        }
    } catch (const zmq::error_t& error) {
        // The destructor does not run when a constructor throws, so the cleanup is done here. The
        // socket goes before the context, whose termination would otherwise wait for it.
        socket.close();
        context.reset();
        ::close(wakeUp);
        ThrowConstructionError(error);
    }
}

Subscription0MQ::~Subscription0MQ()
{
    // Comes first so that the flag is set and the context ended before the socket is closed. The
    // members outlive this body, and the context is released after it.
    ShutDown();
    socket.close();
    ::close(wakeUp);
}

void Subscription0MQ::ShutDown()
{
    // Safe from any thread: a waiting receive polls the wake-up beside the
    // socket and returns at once; a context of our own is ended as well.
    ShutDownOnce(shutdown, ownsContext, context.get());
    // An eventfd takes an eight-byte integer and adds it to its counter.
    const std::uint64_t one = 1;
    // The counter stays readable from then on, so a receive that starts
    // waiting later also returns at once. A full counter is readable anyway.
    [[maybe_unused]] const ssize_t written = ::write(wakeUp, &one, sizeof one);
}

int Subscription0MQ::WaitAndReceive(zmq::message_t& frame)
{
    // A message already queued is taken at once; the poll, with the wake-up
    // of ShutDown() beside the socket, is only for waiting.
    if (const int received = zmq_msg_recv(frame.handle(), socket.handle(), ZMQ_DONTWAIT);
        received >= 0 || zmq_errno() != EAGAIN) {
        return received;
    }
    // The socket entry uses a ZeroMQ handle; the wake-up entry has a null handle and a plain file
    // descriptor instead.
    zmq_pollitem_t items[2] = {{socket.handle(), 0, ZMQ_POLLIN, 0}, {nullptr, wakeUp, ZMQ_POLLIN, 0}};
    const int ready = zmq_poll(items, 2, static_cast<long>(pollingTimeout.count()));
    if (ready < 0) {
        return -1;
    }
    // Either the period ran out or only the wake-up fired. Both are reported as EAGAIN, and
    // Receive() then checks the shutdown flag to tell them apart.
    if ((items[0].revents & ZMQ_POLLIN) == 0) {
        errno = EAGAIN;
        return -1;
    }
    return zmq_msg_recv(frame.handle(), socket.handle(), ZMQ_DONTWAIT);
}

// Announces itself before blocking on the mutex, so that the receive loop can see it and stand
// back. The count drops once the mutex is held, and the receive loop then waits on the mutex
// itself.
Subscription0MQ::ControlLock::ControlLock(Subscription0MQ& owner_) : owner(owner_)
{
    owner.controlWaiters.fetch_add(1);
    owner.mutex.lock();
    owner.controlWaiters.fetch_sub(1);
}

Subscription0MQ::ControlLock::~ControlLock()
{
    owner.mutex.unlock();
}

// Can wait about one polling period for the mutex, since a running receive holds it while it
// polls. ZeroMQ connects in the background, so a publisher that is not up yet is no error.
void Subscription0MQ::Subscribe(const EndPoint& publisher)
{
    ControlLock lock(*this);
    try {
        socket.connect(publisher.GetConnectionString());
    } catch (const zmq::error_t& error) {
        ThrowConstructionError(error);
    }
}

void Subscription0MQ::Unsubscribe(const EndPoint& publisher)
{
    ControlLock lock(*this);
    try {
        socket.disconnect(publisher.GetConnectionString());
    } catch (const zmq::error_t& error) {
        // ZeroMQ answers ENOENT when the socket has no connection under exactly this string.
        if (error.num() == ENOENT) {
            throw UnknownPublisherException();
        }
        ThrowConstructionError(error);
    }
}

void Subscription0MQ::AddTopics(const std::vector<std::string>& topics)
{
    // Read without the mutex: the flag is written only during construction.
    if (hasSubscribeForAllTopics) {
        throw std::invalid_argument("Cannot add topics when subscribed for all topics");
    }
    ControlLock lock(*this);
    for (const std::string& topic : topics) {
        socket.set(zmq::sockopt::subscribe, topic);
    }
}

// ZeroMQ counts equal filters: a topic added twice must be removed twice before its events stop.
void Subscription0MQ::RemoveTopics(const std::vector<std::string>& topics)
{
    if (hasSubscribeForAllTopics) {
        throw std::invalid_argument("Cannot remove topics when subscribed for all topics");
    }
    ControlLock lock(*this);
    for (const std::string& topic : topics) {
        socket.set(zmq::sockopt::unsubscribe, topic);
    }
}

Subscription0MQ::Event Subscription0MQ::Receive()
{
    return Receive(true, std::chrono::milliseconds(0));
}

Subscription0MQ::Event Subscription0MQ::Receive(const std::chrono::milliseconds& timeout)
{
    return Receive(false, timeout);
}

// Loops over short waits, releasing the mutex after each one that brought nothing. An infinite
// wait passes a timeout of zero and never looks at the deadline.
Subscription0MQ::Event Subscription0MQ::Receive(bool infiniteWait, const std::chrono::milliseconds& timeout)
{
    using Clock = std::chrono::steady_clock;
    if (shutdown) {
        ThrowShutDown();
    }
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        int flags = 0;
        // Within the last polling period a full wait could overrun the deadline, so the loop
        // changes to non-blocking tries about 1 ms apart. With a timeout of 2500 ms, two waits of
        // 1000 ms leave about 500 ms, which is spent that way.
        if (timeout.count() != 0) {
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (remaining <= pollingTimeout) {
                flags = ZMQ_DONTWAIT;
            }
        }
        zmq::message_t topicFrame;
        const int received = flags == ZMQ_DONTWAIT ? zmq_msg_recv(topicFrame.handle(), socket.handle(), flags)
                                                   : WaitAndReceive(topicFrame);
        if (received < 0) {
            const int error = zmq_errno();
            if (error == EAGAIN) {
                if (shutdown) {
                    return Event();
                }
                // Must come before the sleeps: a ControlLock can take the socket only while the
                // mutex is free.
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // A waiting Subscribe (or topic change) takes the socket first:
                // the mutex alone does not promise it a turn.
                while (controlWaiters.load() > 0 && !shutdown) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                if (shutdown) {
                    return Event();
                }
                if (infiniteWait) {
                    continue;
                }
                if (deadline - Clock::now() < std::chrono::milliseconds(1)) {
                    return Event();
                }
                continue;
            }
            // Ending our own context makes socket calls fail with ETERM. After a shutdown that is
            // the expected end of the wait; without one it is a transport error.
            if (shutdown && (error == ETERM || error == EINTR)) {
                return Event();
            }
            throw TransportException(zmq_strerror(error));
        }
        // The frame carries no terminating zero, so its size sets the length. An empty frame gives
        // an empty topic.
        std::string topic(static_cast<const char*>(topicFrame.data()), topicFrame.size());
        try {
            // The mutex stays held until all parts are read, so no other operation comes between
            // the frames of a message.
            auto payload = std::make_unique<zmq::message_t>();
            if (!ReceiveNextPart(socket, topicFrame, *payload)) {
                ThrowBadMessageFormat(socket);
            }
            Header header;
            if (!ReceiveHeaderAndPayload(socket, *payload, header)) {
                ThrowBadMessageFormat(socket);
            }
            // release() gives up ownership here, and the frame's pointer goes to the Message as an
            // integer.
            return Event(std::move(topic), Message(reinterpret_cast<std::intptr_t>(payload.release()), header));
        } catch (const zmq::error_t& error) {
            if (shutdown && (error.num() == ETERM || error.num() == EINTR)) {
                return Event();
            }
            throw TransportException(error.what());
        }
    }
}

} // namespace Qrv::Common::Messaging::Client
