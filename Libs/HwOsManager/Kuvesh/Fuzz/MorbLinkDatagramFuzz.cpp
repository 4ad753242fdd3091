// Arbitrary link datagrams: the connect-text parser, and the serial-data
// reader through a loopback socket pair (the data never passes the capacity).
#include "MorbProtocol.h"

#include "FuzzLoopbackUdp.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QrvFuzz.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The parsers see at most 2,000 bytes; the socket part below has its own limit on the full
    // size.
    const unsigned int length = static_cast<unsigned int>(size > 2000 ? 2000 : size);
    const std::uint32_t idle = MorbLinkIdleLimitFromConnect(data, length);
    if (idle > MORB_LINK_MAX_IDLE_MS)
        std::abort();
    (void)MorbIsConnectText(data, length);

    WyxSocket* sender = FuzzLoopbackUdpPair().sender;
    WyxSocket* receiver = FuzzLoopbackUdpPair().receiver;
    // The largest datagram is the maximum data plus one trailer byte.
    if (size == 0 || size > MORB_LINK_MAX_DATA + 1)
        return 0;
    unsigned int sent = static_cast<unsigned int>(size);
    if (sender->V_WriteData(0, &sent, data) != 0)
        return 0;
    std::uint8_t buffer[MORB_LINK_MAX_DATA + 16];
    // Sixteen marker bytes just past the largest capacity of 64; a changed first one shows a write
    // beyond it.
    std::memset(buffer + 64, 0xEE, 16);
    // The first byte picks a capacity from 1 to 64: 20 gives 21, and 64 gives 1.
    std::uint32_t capacity = data[0] % 64u + 1u;
    const std::uint32_t status = ReadUdpData(receiver, 1000, &capacity, buffer);
    if (capacity > data[0] % 64u + 1u || buffer[64] != 0xEE)
        std::abort();
    // Success requires the trailer and all the data before it. A payload larger than the capacity
    // therefore has to be reported as a failure.
    if (status == 0 && (data[size - 1] != MORB_LINK_TRAILER || capacity != size - 1))
        std::abort();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.Add("connect", MORB_LINK_CONNECT_TEXT);
    seeds.Add("connect-idle", std::string(MORB_LINK_CONNECT_TEXT) + ":1500");
    seeds.Add("connect-idle-over", std::string(MORB_LINK_CONNECT_TEXT) + ":999999999");
    // The 20 allows 21 bytes, enough for the 13 before the trailer.
    std::vector<std::uint8_t> data{20};
    QrvFuzz::Put(data, "serial bytes");
    data.push_back(MORB_LINK_TRAILER);
    seeds.Add("data", data);
    std::vector<std::uint8_t> large(MORB_LINK_MAX_DATA, 0x33);
    large.push_back(MORB_LINK_TRAILER);
    seeds.Add("data-large", large);
}
