// Replies of the proxy's discovery service, and the register command.
#include "FuzzRoundTrip.h"

#include <QRV/Tevo/Discovery/Protocol.h>

using namespace QRV::Tevo::Discovery::Internal::Protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzRecords::CheckBothOrders<GetNodesResponse>(data, size);
    FuzzRecords::CheckBothOrders<PublishResponse>(data, size);
    FuzzRecords::CheckBothOrders<StartStopDiscoveryResponse>(data, size);
    FuzzRecords::CheckBothOrders<RegisterEngineCmd>(data, size);
    return 0;
}
