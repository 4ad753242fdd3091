// Replies of the proxy's discovery service, and the register command.
#include "FuzzRoundTrip.h"

#include <QRV/Tevo/Discovery/Protocol.h>

using namespace QRV::Tevo::Discovery::Internal::Protocol;

// Reads the same input as four record types in turn, each in both byte orders; a failed property
// aborts inside the check, so reaching the return means all eight checks held.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzRecords::CheckBothOrders<GetNodesResponse>(data, size);
    FuzzRecords::CheckBothOrders<PublishResponse>(data, size);
    FuzzRecords::CheckBothOrders<StartStopDiscoveryResponse>(data, size);
    FuzzRecords::CheckBothOrders<RegisterEngineCmd>(data, size);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // AddSeed writes each record twice, once per byte order, so this call yields nodes-le and
    // nodes-be.
    FuzzRecords::AddSeed(seeds, "nodes",
                         GetNodesResponse({FuzzRecords::SampleNode("server-1", 1), FuzzRecords::SampleNode("server-2", 2)},
                                          QRV::Tevo::NodeId("server-2"), QRV::Tevo::NodeId("server-1")));
    FuzzRecords::AddSeed(seeds, "publish", PublishResponse(true, FuzzRecords::SampleNode("server-1", 1)));
    FuzzRecords::AddSeed(seeds, "discovery", StartStopDiscoveryResponse(true, true));
    // The command is stored from its text alone, giving the fuzzer a valid endpoint string to
    // mutate.
    FuzzRecords::AddSeed(seeds, "register", RegisterEngineCmd("tcp://127.0.0.1:9101"));
}
