#pragma once

#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Message.h"
#include "Qrv/Common/Messaging/Options.h"
#include "Qrv/Common/Messaging/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Qrv::Common::Messaging::Client {

class Messenger0MQ;

// Sends one request to a server and waits for its reply. One thread uses it at
// a time; ShutDown() may come from another thread and ends a waiting Send.
class Messenger
{
public:
    explicit Messenger(const EndPoint& destination);
    Messenger(const EndPoint& destination, const Options& options);
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;
    Messenger(Messenger&& other) noexcept;
    Messenger& operator=(Messenger&& other) noexcept;
    ~Messenger();

    Message Send(const Header& header, const char* message, std::size_t size);
    Message Send(const Header& header, const std::string& message);
    Message Send(const Header& header, const std::vector<std::uint8_t>& message);
    Message Send(const char* message, std::size_t size);
    Message Send(const std::string& message);
    Message Send(const std::vector<std::uint8_t>& message);

    bool IsShutDown() const;
    void ShutDown();

private:
    Messenger0MQ* impl;
};

} // namespace Qrv::Common::Messaging::Client
