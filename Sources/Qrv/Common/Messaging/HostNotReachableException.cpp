/*
 * Gives the exception its fixed text; ThrowSendError() raises it for EHOSTUNREACH.
 */
#include "Qrv/Common/Messaging/HostNotReachableException.h"

namespace Qrv::Common::Messaging {

HostNotReachableException::HostNotReachableException() : Exception("Host not reachable") {}

HostNotReachableException::~HostNotReachableException() = default;

} // namespace Qrv::Common::Messaging
