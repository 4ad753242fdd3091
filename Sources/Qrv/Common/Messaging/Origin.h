#pragma once

#include "Qrv/Common/Messaging/Types.h"

#include <cstdint>
#include <string>

namespace Qrv::Common::Messaging {

// Where a received message came from: the server socket (an opaque token),
// the peer's routing identity and the ticket it carried.
class Origin
{
public:
    Origin() = default;
    Origin(std::intptr_t socket, const std::string& id);
    Origin(std::intptr_t socket, std::string&& id);
    Origin(std::intptr_t socket, const std::string& id, const Ticket& ticket);
    Origin(std::intptr_t socket, std::string&& id, const Ticket& ticket);
    explicit Origin(const Ticket& ticket);

    Origin(const Origin&) = default;
    Origin& operator=(const Origin&) = default;
    Origin(Origin&& other) noexcept;
    Origin& operator=(Origin&& other) noexcept;

    const std::string& Id() const { return id; }
    std::intptr_t Socket() const { return socket; }
    const Ticket& GetTicket() const { return ticket; }
    bool IsNull() const { return null; }
    explicit operator bool() const { return !null; }

private:
    std::intptr_t socket = 0;
    std::string id;
    Ticket ticket = 0;
    bool null = true;
};

} // namespace Qrv::Common::Messaging
