#include "Qrv/Common/Messaging/EndPointFactory.h"

namespace Qrv::Common::Messaging {

EndPoint EndPointFactory::CreateIPCEndPoint(const std::string& ipcFile)
{
    return EndPoint("ipc://" + ipcFile);
}

EndPoint EndPointFactory::CreateTCPEndpoint(std::uint16_t tcpPort, const std::string& address)
{
    return EndPoint("tcp://" + address + ":" + std::to_string(tcpPort));
}

// The asterisk means all interfaces to ZeroMQ, which makes sense for binding but not for
// connecting.
EndPoint EndPointFactory::CreateTCPAnyEndpoint(std::uint16_t tcpPort)
{
    return CreateTCPEndpoint(tcpPort, "*");
}

EndPoint EndPointFactory::CreateTCPSelfEndpoint(std::uint16_t tcpPort)
{
    return CreateTCPEndpoint(tcpPort, "localhost");
}

} // namespace Qrv::Common::Messaging
