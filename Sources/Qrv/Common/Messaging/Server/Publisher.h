/*
 * Declares the public face of an event publisher without exposing any ZeroMQ type to its users.
 * Each call passes through one pointer to the implementation, which lives exactly as long as this
 * object.
 */
#pragma once

#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Options.h"
#include "Qrv/Common/Messaging/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Qrv::Common::Messaging::Server {

class Publisher0MQ;

// Sends events under topics to every subscription connected to any of its
// endpoints. Several threads may publish through one object.
class Publisher
{
public:
    explicit Publisher(const EndPoint& source);
    explicit Publisher(const std::vector<EndPoint>& sources);
    Publisher(const std::vector<EndPoint>& sources, const Options& options);
    // Copying is barred because both copies would delete the same implementation.
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;
    ~Publisher();

    // An empty header is left out of the message, so the result equals that of the overload
    // without one.
    void Publish(const std::string& topic, const Header& header, const std::vector<std::uint8_t>& eventPayload);
    void Publish(const std::string& topic, const Header& header, const char* eventPayload, std::size_t size);
    void Publish(const std::string& topic, const Header& header, const std::string& eventPayload);
    void Publish(const std::string& topic, const std::vector<std::uint8_t>& eventPayload);
    void Publish(const std::string& topic, const char* eventPayload, std::size_t size);
    void Publish(const std::string& topic, const std::string& eventPayload);

    bool IsShutDown() const;
    void ShutDown();

private:
    // Owned; set in every constructor and never null.
    Publisher0MQ* impl;
};

} // namespace Qrv::Common::Messaging::Server
