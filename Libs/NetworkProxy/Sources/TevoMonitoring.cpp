#include <QRV/Generic/Memory/Frames.h>
#include <QRV/Tevo/TevoMonitoring.h>

#include <exception>
#include <mutex>

namespace Mem = QRV::Generic::Memory;
namespace DM = QRV::Tevo::DataModel;
using Lock = std::lock_guard<QRV::Generic::Mutex>;

// Constructed in this order at program start, destroyed in the reverse order.
QRV::Generic::Mutex ITevoMonitoring::Mutex_O;
QRV::SockApi::CmdClient ITevoMonitoring::Client_O(ITevoMonitoring::ReceiveSize);
DM::NetworkMonitoringInfo ITevoMonitoring::Data_O;
DM::ServiceInfo ITevoMonitoring::MessagingInfo_O;
std::uint32_t ITevoMonitoring::Key_U32 = 0;
std::atomic<bool> ITevoMonitoring::ResetStats_B{false};
QRV::Generic::Mutex ITevoMonitoring::ClientMutex_O;

ITevoMonitoring::~ITevoMonitoring() = default;

void ITevoMonitoring::SetEndpoint(const std::string& endpoint)
{
    const QRV::SockApi::Endpoint text(endpoint); // throws before anything changes
    Lock g(ClientMutex_O);
    Client_O.Connect(text);
}

void ITevoMonitoring::Shutdown()
{
    Lock g(ClientMutex_O);
    Client_O.Close();
}

bool ITevoMonitoring::DecodeReply(const std::uint8_t* data, std::uint32_t size, DM::NetworkMonitoringInfo& info,
                                  bool& resetStats)
{
    try {
        QRV::Generic::Serialization::KLVReader reader(QRV::Generic::Endianness::little);
        reader.FromStream(data, size);
        (void)info.ReadKLV(reader); // what could be read counts...
        // ...but a text item longer than its field leaves the record unread:
        // the reply does not decode.
        if (reader.MetTextOverCapacity())
            return false;
    } catch (const std::exception&) {
        return false;
    }
    if (size >= 1)
        resetStats = data[size - 1] != 0;
    return true;
}

bool ITevoMonitoring::RefreshData()
{
    Lock client(ClientMutex_O);
    std::uint32_t key;
    {
        Lock g(Mutex_O);
        key = Key_U32;
    }
    DM::ServiceInfo messaging;
    {
        Lock g(Mutex_O);
        messaging = MessagingInfo_O;
    }
    Mem::VectorFrame request;
    request.Add(DM::TavrolixInfo(std::move(messaging), key));
    const Mem::Descriptor reply = Client_O.SendSynchronous(0, request, std::chrono::seconds(1));

    DM::NetworkMonitoringInfo info;
    const bool answered = reply.GetPointer() != nullptr;
    if (answered) {
        bool reset = ResetStats_B.load();
        if (!DecodeReply(reply.GetPointer(), reply.GetSize(), info, reset))
            return false; // cache and key stay as they were
        ResetStats_B = reset;
    }
    Lock g(Mutex_O);
    Data_O = std::move(info);
    // Only a key that reached the service and was not replaced meanwhile is done with.
    if (answered && Key_U32 == key)
        Key_U32 = 0;
    return answered;
}

DM::NetworkMonitoringInfo ITevoMonitoring::GetData()
{
    Lock g(Mutex_O);
    return Data_O;
}

void ITevoMonitoring::SetMessagingInfo(DM::ServiceInfo info)
{
    Lock g(Mutex_O);
    MessagingInfo_O = std::move(info);
}

DM::ServiceInfo ITevoMonitoring::GetMessagingInfo()
{
    Lock g(Mutex_O);
    return MessagingInfo_O;
}

void ITevoMonitoring::SendKeyToUCode(unsigned int key)
{
    Lock g(Mutex_O);
    Key_U32 = key;
}

unsigned int ITevoMonitoring::GetKeyToUCode()
{
    Lock g(Mutex_O);
    return Key_U32;
}

bool ITevoMonitoring::ShouldResetStats() { return ResetStats_B.load(); }
