// Arbitrary datagrams into the broadcast-record reader over a loopback socket
// pair (an accepted record is always 1,280 bytes with a payload length that
// fits it, in either byte order), and into a server's management step.
#include "MorbProtocol.h"

#include "FuzzLoopbackUdp.h"
#include "FuzzMorbServer.h"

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
    // The same datagram to the server's management port, one step, and the
    // answer (if any) read back so nothing piles up.
    MorbServer& server = FuzzMorbServer();
    const sockaddr_in back = sender->RemoteAddress();
    sender->RemoteAddress().sin_port = htons(server.MgtPort());
    sent = static_cast<unsigned int>(size);
    sender->V_WriteData(0, &sent, data);
    FuzzMorbStep();
    std::uint8_t answer[MORB_BROADCAST_SIZE + 1];
    unsigned int length = sizeof(answer);
    if (sender->V_ReadData(50, &length, answer) == 0 && length != MORB_BROADCAST_SIZE)
        std::abort();
    sender->RemoteAddress() = back; // a read takes the sender of what it read
    return 0;
}
