#pragma once

#include "Qrv/Common/Messaging/Exception.h"

#include <string>

namespace Qrv::Common::Messaging {

// A failure of ZeroMQ; what() is a fixed text, UnderlyingError() ZeroMQ's own.
class TransportException : public Exception
{
public:
    explicit TransportException(const std::string& underlyingMessage);
    ~TransportException() override;

    const std::string& UnderlyingError() const { return underlyingMessage; }

private:
    std::string underlyingMessage;
};

} // namespace Qrv::Common::Messaging
