#pragma once

#include "Qrv/Common/Messaging/Origin.h"
#include "Qrv/Common/Messaging/Types.h"

#include <cstddef>
#include <cstdint>

namespace Qrv::Common::Messaging {

// A received message: it owns the ZeroMQ message that holds the payload, so the
// payload is never copied. A null message is what a receive returns when
// nothing was there.
class Message
{
public:
    class ConstIterator
    {
    public:
        ConstIterator(const ConstIterator&) = default;
        ConstIterator& operator=(const ConstIterator&) = default;
        ConstIterator(ConstIterator&& other) noexcept;
        ConstIterator& operator=(ConstIterator&& other) noexcept;

        const std::uint8_t& operator*() const { return *ptr; }
        ConstIterator& operator++()
        {
            ++ptr;
            return *this;
        }
        bool operator==(const ConstIterator& other) const { return ptr == other.ptr; }
        bool operator!=(const ConstIterator& other) const { return ptr != other.ptr; }

    private:
        friend class Message;
        explicit ConstIterator(const std::uint8_t* p) : ptr(p) {}

        const std::uint8_t* ptr;
    };

    Message() = default;
    // Takes ownership of `ptr`, a heap-allocated ZeroMQ message.
    Message(std::intptr_t ptr, const Header& header);
    Message(std::intptr_t ptr, const Header& header, const Origin& origin);
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
    Message(Message&& other) noexcept;
    Message& operator=(Message&& other) noexcept;
    ~Message();

    bool IsNull() const { return null; }
    explicit operator bool() const { return !null; }

    const std::uint8_t* Data() const;
    std::size_t DataSize() const;
    ConstIterator Begin() const { return ConstIterator(Data()); }
    ConstIterator End() const { return ConstIterator(Data() + DataSize()); }

    const Header& GetHeader() const { return header; }
    const Origin& GetOrigin() const { return origin; }

private:
    void Free() noexcept;

    std::intptr_t ptr = 0;
    bool null = true;
    Header header;
    Origin origin;
};

} // namespace Qrv::Common::Messaging
