// Requests, responses and headers of the proxy's messaging service.
#include "FuzzRoundTrip.h"

#include <QRV/Tevo/Messaging/Records.h>

using namespace QRV::Tevo::Messaging;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzRecords::CheckBothOrders<RemoteRequest>(data, size);
    FuzzRecords::CheckBothOrders<RemoteResponse>(data, size);
    FuzzRecords::CheckBothOrders<RemoteMsg>(data, size);
    return 0;
}
