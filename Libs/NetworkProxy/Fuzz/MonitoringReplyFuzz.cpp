// The monitoring service's reply: the record and the reset flag, through the
// decode path of a refresh.
#include <QRV/Tevo/TevoMonitoring.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QRV::Tevo::DataModel::NetworkMonitoringInfo info;
    bool reset = false;
    if (ITevoMonitoring::DecodeReply(data, static_cast<std::uint32_t>(size), info, reset) && size > 0 &&
        reset != (data[size - 1] != 0))
        std::abort();
    return 0;
}
