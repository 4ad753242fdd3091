#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Qrv/Monitoring/MonitoringEditor.hpp"

namespace Qrv::Monitoring {

// Reads the monitoring document (storing an empty one when the service has
// none) and creates the editor.
class MonitoringEditorFactory {
public:
    explicit MonitoringEditorFactory(std::shared_ptr<Configuration::DataExchange> exchange);

    int Checkout();
    int ForceCommit();
    int OverwriteRemoteData();
    std::unique_ptr<MonitoringEditor> Create();

private:
    std::string id;
    std::shared_ptr<Configuration::DataExchange> exchange;
    Data data;
    Data reference;
    int32_t revision = 0;
};

} // namespace Qrv::Monitoring
