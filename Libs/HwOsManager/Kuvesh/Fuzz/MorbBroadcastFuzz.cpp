// Arbitrary datagrams into the broadcast-record reader over a loopback socket
// pair: an accepted record is always 1,280 bytes with a payload length that
// fits it, in either byte order.
#include "MorbProtocol.h"

#include <Wyx/WyxSocket.h>

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

WYXSOCKETPARAM Param(const char* name)
{
    WYXSOCKETPARAM p{};
    std::snprintf(p.Head_X.Name_c, sizeof(p.Head_X.Name_c), "%s", name);
    p.Protocol_E = WYX_SOCKET_UDP;
    p.IpAddress_X.sin_family = AF_INET;
    p.IpAddress_X.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static WYXSOCKETPARAM rp = Param("fuzzBcRx");
    static WYXSOCKETPARAM tp = Param("fuzzBcTx");
    static WyxSocket* receiver = new WyxSocket(&rp);
    static WyxSocket* sender = [] {
        auto* s = new WyxSocket(&tp);
        s->RemoteAddress() = rp.IpAddress_X;
        return s;
    }();
    if (size == 0 || size > 4096)
        return 0;
    unsigned int sent = static_cast<unsigned int>(size);
    if (sender->V_WriteData(0, &sent, data) != 0)
        return 0;
    MORB_BROADCAST_CMD record{};
    if (ReadBroadcastUdpRequest(receiver, 1000, &record) == 0) {
        if (size != MORB_BROADCAST_SIZE || record.Length_U32 > MORB_BROADCAST_MAX_PAYLOAD ||
            (record.Magic_U32 != MORB_BROADCAST_MAGIC && record.Magic_U32 != MORB_BROADCAST_MAGIC_SWAPPED))
            std::abort();
    }
    return 0;
}
