#pragma once

#include <cstdint>
#include <string>

namespace Qrv::Common::Messaging {

// Optional text that travels in a frame of its own before the payload.
using Header = std::string;

// Tag that an asynchronous request carries and its reply echoes; 4 bytes,
// little-endian, on the wire.
using Ticket = std::int32_t;

} // namespace Qrv::Common::Messaging
