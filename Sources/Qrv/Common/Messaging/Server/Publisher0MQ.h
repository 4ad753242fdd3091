/*
 * Declares a publisher that may be used from several threads, with one mutex guarding its sockets.
 * The shutdown flag is atomic instead, so it can be read and set while a Publish holds the mutex.
 */
#pragma once

#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Options.h"
#include "Qrv/Common/Messaging/Types.h"

#include <zmq.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Qrv::Common::Messaging {
class Context;
}

namespace Qrv::Common::Messaging::Server {

// ZeroMQ implementation of Publisher: one PUB socket per endpoint.
class Publisher0MQ
{
public:
    explicit Publisher0MQ(const EndPoint& source);
    explicit Publisher0MQ(const std::vector<EndPoint>& sources);
    Publisher0MQ(const std::vector<EndPoint>& sources, const Options& options);
    Publisher0MQ(const Publisher0MQ&) = delete;
    Publisher0MQ& operator=(const Publisher0MQ&) = delete;
    ~Publisher0MQ();

    void Publish(const std::string& topic, const Header& header, const std::vector<std::uint8_t>& eventPayload);
    void Publish(const std::string& topic, const Header& header, const char* eventPayload, std::size_t size);
    void Publish(const std::string& topic, const Header& header, const std::string& eventPayload);
    void Publish(const std::string& topic, const std::vector<std::uint8_t>& eventPayload);
    void Publish(const std::string& topic, const char* eventPayload, std::size_t size);
    void Publish(const std::string& topic, const std::string& eventPayload);

    bool IsShutDown() const { return shutdown.load(); }
    void ShutDown();

private:
    // Takes const void* so that the public overloads can all end here; a const char* argument
    // would pick the public overload instead.
    void Publish(const std::string& topic, const Header& header, const void* data, std::size_t size);

    std::atomic<bool> shutdown{false};
    // True when the context is not shared, in which case ShutDown may stop it.
    bool ownsContext = false;
    // Must stay above sockets: members are destroyed in reverse order, and the sockets have to
    // close before the context goes.
    std::shared_ptr<Context> context;
    std::vector<zmq::socket_t> sockets;
    // Held for a whole event, not for a single frame.
    std::mutex mutex;
};

} // namespace Qrv::Common::Messaging::Server
