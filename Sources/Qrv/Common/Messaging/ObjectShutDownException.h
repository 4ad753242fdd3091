#pragma once

#include "Qrv/Common/Messaging/Exception.h"

namespace Qrv::Common::Messaging {

// The endpoint object has been shut down, or its context terminated.
class ObjectShutDownException : public Exception
{
public:
    ObjectShutDownException();
    ~ObjectShutDownException() override;
};

} // namespace Qrv::Common::Messaging
