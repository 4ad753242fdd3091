#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Qrv/Monitoring/Data.hpp"

namespace Qrv::Configuration {
class DataExchange;
}

namespace Qrv::Monitoring {

// The process's working copy of the monitoring document: publishers set
// values and commit; the document is sent only when it differs from what was
// last exchanged with the service. No lock: callers use it from one thread.
class MonitoringEditor {
public:
    MonitoringEditor(std::shared_ptr<Configuration::DataExchange> exchange, const std::string& id, Data&& data,
                     Data&& reference, int32_t revision);
    explicit MonitoringEditor(std::shared_ptr<Configuration::DataExchange> exchange);

    Data& GetData() { return data; }
    const Data& GetData() const { return data; }
    int32_t GetRevision() const { return revision; }
    // 0 stored (or nothing to store), 1 out of date, 2 failure.
    int Commit();
    // 0 read, 1 data format error, 2 no document, 3 failure.
    int Update();
    int InitializeRemoteData();
    void DestroyMessenger();

private:
    std::string id;
    std::shared_ptr<Configuration::DataExchange> exchange;
    Data data;
    Data reference;
    int32_t revision = 0;
};

} // namespace Qrv::Monitoring
