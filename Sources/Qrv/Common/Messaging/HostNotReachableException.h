#pragma once

#include "Qrv/Common/Messaging/Exception.h"

namespace Qrv::Common::Messaging {

// The peer a message is addressed to is not connected.
class HostNotReachableException : public Exception
{
public:
    HostNotReachableException();
    ~HostNotReachableException() override;
};

} // namespace Qrv::Common::Messaging
