#pragma once

#include <string>

namespace Qrv::Common::Messaging {
class EndPoint;
}

namespace Qrv::Configuration {

// Where the configuration service listens: requests and "commits" events.
// The paths go through the file root (QRV_ROOT), so a test or a simulated
// run can place the service in a folder of its own.
struct ServiceEndPoints {
    static constexpr const char* DefaultRequestPath = "/tmp/configuration.ipc";
    static constexpr const char* DefaultEventPath = "/tmp/configuration_events.ipc";

    static std::string RequestPath();
    static std::string EventPath();
    static Common::Messaging::EndPoint Request();
    static Common::Messaging::EndPoint Events();
};

} // namespace Qrv::Configuration
