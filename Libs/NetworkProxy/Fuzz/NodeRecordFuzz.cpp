// Node and service records as they arrive from the proxy.
#include "FuzzRoundTrip.h"

#include <QRV/Tevo/Node.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Both types see the same bytes, so a seed of one doubles as malformed input for the other.
    FuzzRecords::CheckBothOrders<QRV::Tevo::Node>(data, size);
    FuzzRecords::CheckBothOrders<QRV::Tevo::Service>(data, size);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    FuzzRecords::AddSeed(seeds, "node", FuzzRecords::SampleNode("server-3", 3));
    // A default-constructed node, with no services added.
    FuzzRecords::AddSeed(seeds, "node-empty", QRV::Tevo::Node());
    FuzzRecords::AddSeed(seeds, "service", FuzzRecords::SampleService("messaging", 9100));
}
