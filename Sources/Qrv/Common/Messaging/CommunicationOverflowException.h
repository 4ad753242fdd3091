#pragma once

#include "Qrv/Common/Messaging/Exception.h"

namespace Qrv::Common::Messaging {

// A message could not be queued without waiting (high-water mark reached).
class CommunicationOverflowException : public Exception
{
public:
    CommunicationOverflowException();
    ~CommunicationOverflowException() override;
};

} // namespace Qrv::Common::Messaging
