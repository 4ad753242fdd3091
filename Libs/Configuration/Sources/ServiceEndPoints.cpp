/*
 * Builds the IPC endpoints for configuration requests and events. Each default path first goes
 * through RootedPath, and the endpoint is made anew on every call, so no state is kept here.
 */
#include "Qrv/Configuration/ServiceEndPoints.hpp"

#include "Core/System/Os/RootedPath.h"
#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/EndPointFactory.h"

namespace Qrv::Configuration {

std::string ServiceEndPoints::RequestPath()
{
    return Jvx::Os::RootedPath(DefaultRequestPath);
}

std::string ServiceEndPoints::EventPath()
{
    return Jvx::Os::RootedPath(DefaultEventPath);
}

Common::Messaging::EndPoint ServiceEndPoints::Request()
{
    return Common::Messaging::EndPointFactory::CreateIPCEndPoint(RequestPath());
}

Common::Messaging::EndPoint ServiceEndPoints::Events()
{
    return Common::Messaging::EndPointFactory::CreateIPCEndPoint(EventPath());
}

} // namespace Qrv::Configuration
