#pragma once
// A view of bytes to read.

#include <cstddef>
#include <cstdint>

namespace Qrv::Common::Serialization {

class Buffer
{
public:
    virtual ~Buffer() = default;
    virtual const std::uint8_t* Pointer() const = 0;
    virtual std::size_t Size() const = 0;
};

} // namespace Qrv::Common::Serialization
