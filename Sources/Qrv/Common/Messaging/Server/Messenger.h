#pragma once

#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Message.h"
#include "Qrv/Common/Messaging/Options.h"
#include "Qrv/Common/Messaging/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Qrv::Common::Messaging::Server {

class Messenger0MQ;

// Answers request/reply clients on one or more endpoints: Receive() waits for
// the next request, which must be answered with Reply() before the next
// Receive(). ShutDown() from another thread ends a waiting Receive().
class Messenger
{
public:
    explicit Messenger(const EndPoint& destination);
    Messenger(const EndPoint& destination, const Options& options);
    explicit Messenger(const std::vector<EndPoint>& destinations);
    Messenger(const std::vector<EndPoint>& destinations, const Options& options);
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;
    Messenger(Messenger&& other) noexcept;
    Messenger& operator=(Messenger&& other) noexcept;
    ~Messenger();

    Message Receive();

    void Reply(const Header& header, const char* message, std::size_t size);
    void Reply(const Header& header, const std::string& message);
    void Reply(const Header& header, const std::vector<std::uint8_t>& message);
    void Reply(const char* message, std::size_t size);
    void Reply(const std::string& message);
    void Reply(const std::vector<std::uint8_t>& message);

    bool IsShutDown() const;
    void ShutDown();

private:
    Messenger0MQ* impl;
};

} // namespace Qrv::Common::Messaging::Server
