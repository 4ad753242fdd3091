// Arbitrary datagrams into the broadcast-record reader over a loopback socket
// pair: an accepted record is always 1,280 bytes with a payload length that
// fits it, in either byte order.
#include "MorbProtocol.h"

#include "FuzzLoopbackUdp.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WyxSocket* sender = FuzzLoopbackUdpPair().sender;
    WyxSocket* receiver = FuzzLoopbackUdpPair().receiver;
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
