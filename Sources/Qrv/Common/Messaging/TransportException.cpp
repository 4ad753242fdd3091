/*
 * Defines an exception that copies the given transport text into a member, while its base receives
 * one constant message.
 */
#include "Qrv/Common/Messaging/TransportException.h"

namespace Qrv::Common::Messaging {

TransportException::TransportException(const std::string& underlyingMessage_)
    : Exception("Exception thrown by underlying transport implementation"),
      underlyingMessage(underlyingMessage_)
{
}

TransportException::~TransportException() = default;

} // namespace Qrv::Common::Messaging
