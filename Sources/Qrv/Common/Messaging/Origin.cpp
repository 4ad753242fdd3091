/*
 * Builds and moves the return address of a request. The constructors here yield a non-null origin,
 * while a move empties its source: socket and ticket 0, id empty, null set.
 */
#include "Qrv/Common/Messaging/Origin.h"

#include <utility>

namespace Qrv::Common::Messaging {

Origin::Origin(std::intptr_t socket_, const std::string& id_) : socket(socket_), id(id_), null(false) {}

Origin::Origin(std::intptr_t socket_, std::string&& id_) : socket(socket_), id(std::move(id_)), null(false) {}

Origin::Origin(std::intptr_t socket_, const std::string& id_, const Ticket& ticket_)
    : socket(socket_), id(id_), ticket(ticket_), null(false)
{
}

Origin::Origin(std::intptr_t socket_, std::string&& id_, const Ticket& ticket_)
    : socket(socket_), id(std::move(id_)), ticket(ticket_), null(false)
{
}

// Only the ticket is known here, so socket stays 0 and AsyncMessenger0MQ::Send refuses such an
// origin.
Origin::Origin(const Ticket& ticket_) : ticket(ticket_), null(false) {}

Origin::Origin(Origin&& other) noexcept
    : socket(std::exchange(other.socket, 0)), id(std::move(other.id)),
      ticket(std::exchange(other.ticket, 0)), null(std::exchange(other.null, true))
{
    // A moved-from string has an unspecified value, so it is emptied explicitly.
    other.id.clear();
}

Origin& Origin::operator=(Origin&& other) noexcept
{
    if (this != &other) {
        socket = std::exchange(other.socket, 0);
        id = std::move(other.id);
        other.id.clear();
        ticket = std::exchange(other.ticket, 0);
        null = std::exchange(other.null, true);
    }
    return *this;
}

} // namespace Qrv::Common::Messaging
