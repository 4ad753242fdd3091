#include "SerialRemoteLink.h"

#include <MorbServer.h>

// Each link operation of the server takes that link's lock, checks that the
// link is open and has its socket, and acts under the same lock; a link that
// closed since the check answers 0xC0090223 and no socket is touched.
namespace SerialRemoteLink {

bool ServerExists()
{
    return GL_pMorbServer_O != nullptr;
}

bool IsLinkOpen(unsigned port)
{
    MorbServer* server = GL_pMorbServer_O;
    if (server == nullptr || port >= MORB_NB_LINK)
        return false;
    std::uint32_t waiting = 0;
    return server->GetRxRemoteIpDspPortBufferStatus(port, &waiting) == 0;
}

std::uint32_t Write(unsigned port, unsigned length, const unsigned char* data)
{
    MorbServer* server = GL_pMorbServer_O;
    if (server == nullptr)
        return LinkNotOpen;
    if (port < MORB_NB_LINK && server->Link(port).Buffering_B.load() != 0)
        return server->StoreInInternalBuffer(port, length, data);
    return server->WriteRemoteIpDspPortData(port, length, data);
}

std::uint32_t Read(unsigned port, unsigned* length, unsigned char* data)
{
    MorbServer* server = GL_pMorbServer_O;
    if (server == nullptr) {
        if (length != nullptr)
            *length = 0;
        return LinkNotOpen;
    }
    std::uint32_t count = length != nullptr ? *length : 0;
    const std::uint32_t status = server->ReadRemoteIpDspPortData(port, length != nullptr ? &count : nullptr, data);
    if (length != nullptr)
        *length = count;
    if (status == 0)
        server->ResetUdpHeartBeat(port, true);
    return status;
}

std::uint32_t RxStatus(unsigned port, unsigned* waiting)
{
    MorbServer* server = GL_pMorbServer_O;
    if (server == nullptr) {
        if (waiting != nullptr)
            *waiting = 0;
        return LinkNotOpen;
    }
    std::uint32_t count = 0;
    const std::uint32_t status = server->GetRxRemoteIpDspPortBufferStatus(port, &count);
    if (waiting != nullptr)
        *waiting = count;
    return status;
}

bool Close(unsigned port)
{
    MorbServer* server = GL_pMorbServer_O;
    // A link that only has a peer (not opened for a serial port) is not ours
    // to close.
    if (server == nullptr || !IsLinkOpen(port))
        return false;
    return server->CloseRemoteIpDspPort(port);
}

} // namespace SerialRemoteLink
