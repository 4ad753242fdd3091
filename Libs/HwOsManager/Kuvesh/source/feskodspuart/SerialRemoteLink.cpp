#include "SerialRemoteLink.h"

// The remote-access server is not part of this build yet: no link is ever
// open, and the serial layer takes its local paths.
namespace SerialRemoteLink {

bool ServerExists()
{
    return false;
}

bool IsLinkOpen(unsigned)
{
    return false;
}

std::uint32_t Write(unsigned, unsigned, const unsigned char*)
{
    return LinkNotOpen; // not built yet
}

std::uint32_t Read(unsigned, unsigned* length, unsigned char*)
{
    if (length != nullptr)
        *length = 0;
    return LinkNotOpen; // not built yet
}

std::uint32_t RxStatus(unsigned, unsigned* waiting)
{
    if (waiting != nullptr)
        *waiting = 0;
    return LinkNotOpen; // not built yet
}

bool Close(unsigned)
{
    return false;
}

} // namespace SerialRemoteLink
