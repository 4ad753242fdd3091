// The monitoring reply: a network monitoring record followed by one flag byte.
#include "FuzzRoundTrip.h"

#include <QRV/Tevo/DataModel/Monitoring.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t record = size - 1;
    volatile bool flag = data[record] != 0;
    (void)flag;
    FuzzRecords::CheckBothOrders<QRV::Tevo::DataModel::NetworkMonitoringInfo>(data, record);
    return 0;
}
