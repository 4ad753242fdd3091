#pragma once
// Bytes owned elsewhere, read in place.

#include <functional>

#include "Qrv/Common/Serialization/Buffer.h"

namespace Qrv::Common::Serialization {

// Bytes owned elsewhere, wrapped without a copy. The optional release
// callback is called with the pointer when the buffer goes.
class PointerBuffer : public Buffer
{
public:
    using Release = std::function<void(const std::uint8_t*)>;

    PointerBuffer(const std::uint8_t* data, std::size_t size, Release release = nullptr)
        : data(data), size(size), release(std::move(release))
    {
    }
    PointerBuffer(const PointerBuffer&) = delete;
    PointerBuffer& operator=(const PointerBuffer&) = delete;
    ~PointerBuffer() override
    {
        if (release)
            release(data);
    }

    const std::uint8_t* Pointer() const override { return data; }
    std::size_t Size() const override { return size; }

private:
    const std::uint8_t* data;
    std::size_t size;
    Release release;
};

} // namespace Qrv::Common::Serialization
