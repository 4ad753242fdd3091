// Node and service records as they arrive from the proxy.
#include "FuzzRoundTrip.h"

#include <QRV/Tevo/Node.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzRecords::CheckBothOrders<QRV::Tevo::Node>(data, size);
    FuzzRecords::CheckBothOrders<QRV::Tevo::Service>(data, size);
    return 0;
}
