/*
 * Owns the payload of a received message through an integer that holds the address of a
 * heap-allocated ZeroMQ message. Moves hand that address on and leave the source null with address
 * 0, so one object at a time is responsible for deleting it.
 */
#include "Qrv/Common/Messaging/Message.h"

#include <zmq.hpp>

#include <utility>

namespace Qrv::Common::Messaging {

namespace {
zmq::message_t* AsZmq(std::intptr_t ptr)
{
    return reinterpret_cast<zmq::message_t*>(ptr);
}
} // namespace

Message::ConstIterator::ConstIterator(ConstIterator&& other) noexcept
    : ptr(std::exchange(other.ptr, nullptr))
{
}

Message::ConstIterator& Message::ConstIterator::operator=(ConstIterator&& other) noexcept
{
    ptr = std::exchange(other.ptr, nullptr);
    return *this;
}

Message::Message(std::intptr_t ptr_, const Header& header_) : ptr(ptr_), null(false), header(header_) {}

Message::Message(std::intptr_t ptr_, const Header& header_, const Origin& origin_)
    : ptr(ptr_), null(false), header(header_), origin(origin_)
{
}

Message::Message(Message&& other) noexcept
    : ptr(std::exchange(other.ptr, 0)), null(std::exchange(other.null, true)),
      header(std::move(other.header)), origin(std::move(other.origin))
{
}

Message& Message::operator=(Message&& other) noexcept
{
    // Without this test a self-move would free the object's own payload.
    if (this != &other) {
        Free();
        ptr = std::exchange(other.ptr, 0);
        null = std::exchange(other.null, true);
        header = std::move(other.header);
        origin = std::move(other.origin);
    }
    return *this;
}

Message::~Message()
{
    Free();
}

void Message::Free() noexcept
{
    // Deleting a null pointer does nothing, so default and moved-from objects can pass through
    // here.
    delete AsZmq(ptr);
    ptr = 0;
}

const std::uint8_t* Message::Data() const
{
    // A null pointer together with size 0 makes Begin() equal End(), so a loop over such a message
    // runs zero times.
    return ptr == 0 ? nullptr : static_cast<const std::uint8_t*>(AsZmq(ptr)->data());
}

std::size_t Message::DataSize() const
{
    return ptr == 0 ? 0 : AsZmq(ptr)->size();
}

} // namespace Qrv::Common::Messaging
