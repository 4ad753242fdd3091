/*
 * Defines an exception without parameters: its base class gets the same constant message each
 * time.
 */
#include "Qrv/Common/Messaging/UnknownPublisherException.h"

namespace Qrv::Common::Messaging {

UnknownPublisherException::UnknownPublisherException() : Exception("Unknown publisher") {}

UnknownPublisherException::~UnknownPublisherException() = default;

} // namespace Qrv::Common::Messaging
