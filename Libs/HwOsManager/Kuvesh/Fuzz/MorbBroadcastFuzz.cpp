// Arbitrary datagrams into the broadcast-record reader over a loopback socket
// pair (an accepted record is always 1,280 bytes with a payload length that
// fits it, in either byte order), and into a server's management step. The
// server answers within its step, so no read waits.
#include "MorbProtocol.h"

#include "FuzzLoopbackUdp.h"
#include "FuzzMorbServer.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WyxSocket* sender = FuzzLoopbackUdpPair().sender;
    WyxSocket* receiver = FuzzLoopbackUdpPair().receiver;
    if (size == 0 || size > 4096)
        return 0;
    unsigned int sent = static_cast<unsigned int>(size);
    if (sender->V_WriteData(0, &sent, data) != 0)
        return 0;
    // Loopback delivers a datagram as it is sent: reads need not wait.
    MORB_BROADCAST_CMD record{};
    if (ReadBroadcastUdpRequest(receiver, 0, &record) == 0) {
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
    if (sender->V_ReadData(0, &length, answer) == 0 && length != MORB_BROADCAST_SIZE)
        std::abort();
    sender->RemoteAddress() = back; // a read takes the sender of what it read
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Whole records of each command, in both byte orders, and one cut short.
    const auto record = [](std::uint32_t id, std::uint32_t length, bool swapped) {
        std::vector<std::uint8_t> bytes;
        const auto put = [&bytes, swapped](std::uint32_t value) {
            if (swapped)
                QrvFuzz::PutBe(bytes, value, 4);
            else
                QrvFuzz::PutLe(bytes, value, 4);
        };
        put(MORB_BROADCAST_MAGIC);
        put(id);
        put(length);
        for (std::uint32_t i = 0; bytes.size() < MORB_BROADCAST_SIZE; ++i)
            bytes.push_back(static_cast<std::uint8_t>(i < length ? i * 3 : 0));
        return bytes;
    };
    seeds.Add("get-config", record(UDP_BROADCAST_CMDID_GETSERVERCONFIG, 0, false));
    seeds.Add("get-config-swapped", record(UDP_BROADCAST_CMDID_GETSERVERCONFIG, 4, true));
    seeds.Add("config-result", record(UDP_BROADCAST_CMDID_GETSERVERCONFIG_RESULT, 200, false));
    seeds.Add("event", record(UDP_BROADCAST_CMDID_EVENTNOTIFY, sizeof(MORB_EVENTNOTIFY), false));
    seeds.Add("too-long", record(UDP_BROADCAST_CMDID_EVENTNOTIFY, MORB_BROADCAST_MAX_PAYLOAD + 1, true));
    std::vector<std::uint8_t> cut = record(UDP_BROADCAST_CMDID_GETSERVERCONFIG, 0, false);
    cut.resize(700);
    seeds.Add("cut", cut);
}
