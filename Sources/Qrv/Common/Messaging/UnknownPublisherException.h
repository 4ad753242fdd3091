#pragma once

#include "Qrv/Common/Messaging/Exception.h"

namespace Qrv::Common::Messaging {

// A subscription was asked to leave a publisher it never joined.
class UnknownPublisherException : public Exception
{
public:
    UnknownPublisherException();
    ~UnknownPublisherException() override;
};

} // namespace Qrv::Common::Messaging
