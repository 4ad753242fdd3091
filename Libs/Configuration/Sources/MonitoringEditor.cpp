/*
 * Keeps an editable copy of the monitoring document beside the copy last agreed with the service,
 * and the revision it belongs to. Commit sends data when the two differ, and Update replaces both
 * with what the service holds.
 */
#include "Qrv/Monitoring/MonitoringEditor.hpp"

#include "MonitoringSteps.hpp"

namespace Qrv::Monitoring {

namespace {
constexpr const char* kReadFailed = "Communication with DataService failed";
}

MonitoringEditor::MonitoringEditor(std::shared_ptr<Configuration::DataExchange> exchange, const std::string& id,
                                   Data&& data, Data&& reference, int32_t revision)
    : id(id), exchange(std::move(exchange)), data(std::move(data)), reference(std::move(reference)),
      revision(revision)
{
}

MonitoringEditor::MonitoringEditor(std::shared_ptr<Configuration::DataExchange> exchange)
    : id(Detail::kMonitoringId), exchange(std::move(exchange))
{
    Detail::StartFromRead(Update(), [this] { InitializeRemoteData(); }, kReadFailed);
}

int MonitoringEditor::Commit()
{
    if (data == reference)
        return 0;
    const int result = Detail::WriteDocument(*exchange, id, revision, data);
    // Moved forward only on success, so after a failed write the difference remains and the next
    // Commit tries again.
    if (result == 0)
        reference = data;
    return result;
}

int MonitoringEditor::Update()
{
    try {
        const Configuration::DataExchange::GetResponse response = exchange->Get(id, revision);
        if (!response.valid)
            return 3;
        // Held even when the document cannot be read.
        revision = response.revision;
        if (revision == 0)
            return 2;
        // Parsed into a separate object so that unreadable text leaves data and reference
        // untouched.
        Data fresh;
        if (!Deserializer().Deserialize(response.payload, fresh).ok)
            return 1;
        data = fresh;
        reference = std::move(fresh);
        return 0;
    } catch (...) {
        return 3;
    }
}

int MonitoringEditor::InitializeRemoteData()
{
    // Update runs only when Commit finds its revision out of date, and then replaces the local
    // edits with the service's document.
    return Detail::OverwriteDocument([this] { return Commit(); }, [this] { return Update(); }, kReadFailed);
}

void MonitoringEditor::DestroyMessenger()
{
    exchange->DestroyMessenger();
}

} // namespace Qrv::Monitoring
