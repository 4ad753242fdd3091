/*
 * Gives the exception its fixed text and defines its virtual destructor out of line.
 */
#include "Qrv/Common/Messaging/ObjectShutDownException.h"

namespace Qrv::Common::Messaging {

ObjectShutDownException::ObjectShutDownException() : Exception("Object has been shut down") {}

ObjectShutDownException::~ObjectShutDownException() = default;

} // namespace Qrv::Common::Messaging
