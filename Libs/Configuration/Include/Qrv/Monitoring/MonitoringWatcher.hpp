/*
 * Declares a holder of monitoring data and its revision number, tied to the service through a
 * shared DataExchange. ConsumeChanges gives its outcome as a small Changes object that can be
 * tested directly, and GetLocalData then gives read access to the held values.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Qrv/Monitoring/Data.hpp"

namespace Qrv::Configuration {
class DataExchange;
}

namespace Qrv::Monitoring {

// A read-only copy of the monitoring document that takes newer revisions.
class MonitoringWatcher {
public:
    enum Status : int { Ok = 0, DataFormatError = 1, NoRemoteData = 2, CommunicationFailure = 3 };

    class Changes {
    public:
        explicit Changes(Status status) : status(status) {}
        Status GetStatus() const { return status; }
        // True for Ok alone; the three other statuses all read as false, and GetStatus tells them
        // apart.
        explicit operator bool() const { return status == Ok; }

    private:
        Status status;
    };

    MonitoringWatcher(std::shared_ptr<Configuration::DataExchange> exchange, const std::string& id, Data&& data,
                      int32_t revision);
    explicit MonitoringWatcher(std::shared_ptr<Configuration::DataExchange> exchange);

    int InitializeLocalMonitoring();
    int Commit();
    int InitializeRemoteData();
    bool HasMonitoringChanged();
    // A reference into the watcher, so it must not be used after the watcher is gone.
    const Data& GetLocalData() const { return localData; }
    int32_t GetRevision() const { return revision; }
    Changes ConsumeChanges();

private:
    std::string id;
    std::shared_ptr<Configuration::DataExchange> exchange;
    Data localData;
    int32_t revision = 0;
};

} // namespace Qrv::Monitoring
