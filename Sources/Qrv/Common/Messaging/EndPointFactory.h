#pragma once

#include "Qrv/Common/Messaging/EndPoint.h"

#include <cstdint>
#include <string>

namespace Qrv::Common::Messaging {

// Builds connection strings. Nothing is checked: ZeroMQ refuses a bad one
// when an endpoint object connects or binds.
class EndPointFactory
{
public:
    static EndPoint CreateIPCEndPoint(const std::string& ipcFile);
    static EndPoint CreateTCPEndpoint(std::uint16_t tcpPort, const std::string& address);
    static EndPoint CreateTCPAnyEndpoint(std::uint16_t tcpPort);
    static EndPoint CreateTCPSelfEndpoint(std::uint16_t tcpPort);
};

} // namespace Qrv::Common::Messaging
