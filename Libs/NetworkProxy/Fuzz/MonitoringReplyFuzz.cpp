// The monitoring service's reply: the record and the reset flag, through the
// decode path of a refresh.
#include <QRV/Tevo/TevoMonitoring.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzRoundTrip.h"
#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QRV::Tevo::DataModel::NetworkMonitoringInfo info;
    bool reset = false;
    if (ITevoMonitoring::DecodeReply(data, static_cast<std::uint32_t>(size), info, reset) && size > 0 &&
        reset != (data[size - 1] != 0))
        std::abort();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The record as the service writes it, then the reset flag.
    const QRV::Tevo::DataModel::NetworkMonitoringInfo info = FuzzRecords::SampleMonitoring(3, 1);
    std::vector<std::uint8_t> bytes;
    info.ToKLV(bytes);
    bytes.push_back(0);
    seeds.Add("reply", bytes);
    bytes.back() = 1;
    seeds.Add("reply-reset", bytes);
    seeds.Add("empty", {0});
}
