/*
 * Stores the connection string as given, without checking it.
 */
#include "Qrv/Common/Messaging/EndPoint.h"

namespace Qrv::Common::Messaging {

EndPoint::EndPoint(const std::string& connectionString_) : connectionString(connectionString_) {}

} // namespace Qrv::Common::Messaging
