/*
 * Follows a chosen set of monitoring keys and ignores changes to others. The constructor records
 * their current values; HasRelevantChange compares the watcher's data with that record, and
 * Consumechange returns the differing keys and updates it.
 */
#include "Qrv/Tavrolix/Monitoring/MonitoringPartialFollower.hpp"

#include "Qrv/Tavrolix/Monitoring/ServerMonitoring.hpp"

namespace Qrv::Tavrolix::Monitoring {

MonitoringPartialFollower::MonitoringPartialFollower(std::vector<std::string>& keys)
    : MonitoringPartialFollower(ServerMonitoring::CreateMonitoringWatcher(), keys)
{
}

MonitoringPartialFollower::MonitoringPartialFollower(std::unique_ptr<Qrv::Monitoring::MonitoringWatcher> watcher,
                                                     const std::vector<std::string>& keys)
    : watcher(std::move(watcher))
{
    // Must go through the member, as the parameter of the same name has been moved from.
    for (const std::string& key : keys)
        partialMonitoringData[key] = this->watcher->GetLocalData().Get(key);
}

bool MonitoringPartialFollower::HasRelevantChange()
{
    // Without news from the watcher the values are not compared. The record stays as it is here,
    // so differences remain for Consumechange to collect.
    if (!watcher->ConsumeChanges())
        return false;
    const Qrv::Monitoring::Data& data = watcher->GetLocalData();
    for (const auto& entry : partialMonitoringData)
        if (data.Get(entry.first) != entry.second)
            return true;
    return false;
}

std::vector<std::string> MonitoringPartialFollower::Consumechange()
{
    std::vector<std::string> changed;
    const Qrv::Monitoring::Data& data = watcher->GetLocalData();
    for (auto& entry : partialMonitoringData) {
        const std::string& value = data.Get(entry.first);
        if (value != entry.second) {
            // Recorded so that the same value is not returned again. An absent key reads as empty
            // text, so losing a non-empty value counts as a change.
            entry.second = value;
            changed.push_back(entry.first);
        }
    }
    return changed;
}

} // namespace Qrv::Tavrolix::Monitoring
