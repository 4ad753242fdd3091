// The monitoring reply: a network monitoring record followed by one flag byte.
#include "FuzzRoundTrip.h"

#include <chrono>
#include <vector>

#include <QRV/Tevo/DataModel/Monitoring.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Without this exit, size - 1 would wrap around for an empty input and index far outside the
    // data.
    if (size == 0)
        return 0;
    const std::size_t record = size - 1;
    // The volatile target keeps the compiler from dropping the read of the last byte.
    volatile bool flag = data[record] != 0;
    (void)flag;
    // The record gets everything but the flag, so a one-byte input checks an empty record.
    FuzzRecords::CheckBothOrders<QRV::Tevo::DataModel::NetworkMonitoringInfo>(data, record);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The record, then the flag byte.
    QRV::Tevo::DataModel::NetworkMonitoringInfo info = FuzzRecords::SampleMonitoring(2, 2);
    info.SetMaxTimeToTransferDbToAllMachines(std::chrono::milliseconds(12));
    for (auto order : {QRV::Generic::Endianness::little, QRV::Generic::Endianness::big}) {
        std::vector<std::uint8_t> bytes;
        info.ToKLV(bytes, order);
        // The flag goes last, where the target looks for it.
        bytes.push_back(1);
        seeds.Add(order == QRV::Generic::Endianness::little ? "monitoring-le" : "monitoring-be", bytes);
    }
}
