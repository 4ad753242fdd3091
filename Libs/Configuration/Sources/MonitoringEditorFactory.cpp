/*
 * Prepares the data for a MonitoringEditor: Create reads the document, writes the held one if the
 * service has none, and moves the outcome into a new editor.
 */
#include "Qrv/Monitoring/MonitoringEditorFactory.hpp"

#include "MonitoringSteps.hpp"

namespace Qrv::Monitoring {

namespace {
constexpr const char* kReadFailed = "Communication with DataService failed";
}

MonitoringEditorFactory::MonitoringEditorFactory(std::shared_ptr<Configuration::DataExchange> exchange)
    : id(Detail::kMonitoringId), exchange(std::move(exchange))
{
}

int MonitoringEditorFactory::Checkout()
{
    const int result = Detail::ReadDocument(*exchange, id, revision, data);
    if (result == 0)
        reference = data;
    return result;
}

int MonitoringEditorFactory::ForceCommit()
{
    // Writes without comparing data to reference, so an unchanged or empty document is sent as
    // well.
    return Detail::WriteDocument(*exchange, id, revision, data);
}

int MonitoringEditorFactory::OverwriteRemoteData()
{
    return Detail::OverwriteDocument([this] { return ForceCommit(); }, [this] { return Checkout(); }, kReadFailed);
}

std::unique_ptr<MonitoringEditor> MonitoringEditorFactory::Create()
{
    // Data and reference are moved out below, so each Create starts its read from revision 0 and
    // not from an earlier one.
    revision = 0;
    Detail::StartFromRead(Checkout(), [this] { OverwriteRemoteData(); }, kReadFailed);
    return std::make_unique<MonitoringEditor>(exchange, id, std::move(data), std::move(reference), revision);
}

} // namespace Qrv::Monitoring
