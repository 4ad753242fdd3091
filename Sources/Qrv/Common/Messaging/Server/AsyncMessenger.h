#pragma once

#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Message.h"
#include "Qrv/Common/Messaging/Options.h"
#include "Qrv/Common/Messaging/Origin.h"
#include "Qrv/Common/Messaging/Types.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Qrv::Common::Messaging::Server {

class AsyncMessenger0MQ;

// Answers asynchronous clients on one or more endpoints. Receive() never
// waits (a null Message when nothing is pending); each request comes with its
// Origin, and replies go back, in any order and from any thread, to the
// origin they name.
class AsyncMessenger
{
public:
    explicit AsyncMessenger(const EndPoint& destination);
    explicit AsyncMessenger(const std::vector<EndPoint>& destinations);
    AsyncMessenger(const std::vector<EndPoint>& destinations, const Options& options);
    AsyncMessenger(const AsyncMessenger&) = delete;
    AsyncMessenger& operator=(const AsyncMessenger&) = delete;
    AsyncMessenger(AsyncMessenger&& other) noexcept;
    AsyncMessenger& operator=(AsyncMessenger&& other) noexcept;
    ~AsyncMessenger();

    Message Receive();
    // Waits at most `wait` for a request (a null Message when none came); a
    // Reply from another thread waits for it.
    Message Receive(std::chrono::milliseconds wait);

    void Reply(const Origin& destination, const Header& header, const char* message, std::size_t size);
    void Reply(const Origin& destination, const Header& header, const std::string& message);
    void Reply(const Origin& destination, const Header& header, const std::vector<std::uint8_t>& message);
    void Reply(const Origin& destination, const char* message, std::size_t size);
    void Reply(const Origin& destination, const std::string& message);
    void Reply(const Origin& destination, const std::vector<std::uint8_t>& message);

    bool IsShutDown() const;
    void ShutDown();

private:
    AsyncMessenger0MQ* impl;
};

} // namespace Qrv::Common::Messaging::Server
