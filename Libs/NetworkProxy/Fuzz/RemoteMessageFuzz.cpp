// Requests, responses and headers of the proxy's messaging service.
#include "FuzzRoundTrip.h"

#include <QRV/Tevo/Messaging/Records.h>

using namespace QRV::Tevo::Messaging;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The three types share one corpus: each seed is valid for the type that wrote it and
    // arbitrary input for the other two.
    FuzzRecords::CheckBothOrders<RemoteRequest>(data, size);
    FuzzRecords::CheckBothOrders<RemoteResponse>(data, size);
    FuzzRecords::CheckBothOrders<RemoteMsg>(data, size);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The ticket 0x1234 has two different bytes, so its byte order shows in the seeds.
    FuzzRecords::AddSeed(seeds, "request", RemoteRequest("server-2", ProtocolId(7), RemoteTicket(0x1234), {1, 2, 3, 4}));
    FuzzRecords::AddSeed(seeds, "response",
                         RemoteResponse(true, "server-2", ProtocolId(7), RemoteTicket(0x1234), {0xAA, 0xBB}));
    RemoteMsg message;
    // Two recipients with different tickets, so the seed covers a list of more than one entry.
    message.AddRecipient(Recipient("server-1", RemoteTicket(1)));
    message.AddRecipient(Recipient("server-4", RemoteTicket(2)));
    message.SetPayloadSize(1200).SetTimeout(500).SetProtocolId(ProtocolId(3));
    FuzzRecords::AddSeed(seeds, "message", message);
}
