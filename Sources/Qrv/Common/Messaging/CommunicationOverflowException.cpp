/*
 * Gives the exception its fixed text; ThrowOverflow() raises it when a message could not be
 * queued.
 */
#include "Qrv/Common/Messaging/CommunicationOverflowException.h"

namespace Qrv::Common::Messaging {

CommunicationOverflowException::CommunicationOverflowException() : Exception("Communication overflow") {}

CommunicationOverflowException::~CommunicationOverflowException() = default;

} // namespace Qrv::Common::Messaging
