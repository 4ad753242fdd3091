#pragma once
// The board runtime's module for the incoming IP feeds: every three seconds
// it publishes into the monitoring tree the default system frame rate that
// the PTP metadata of the master codec module carries, and, for the two
// recorders fed through the multiviewer, which redundant stream each one
// runs on and whether video is present. The values reach the configuration
// service with the codec management module's commits; this module never
// commits. Nothing leaves MdlBgTask: failures are logged on channel 260.
#include <BrzBase.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qrv::Monitoring {
class MonitoringEditor;
}

class CFeedMonitoringManagement : public cBrzBase {
public:
    static constexpr unsigned GeneralChannel = 65;
    static constexpr unsigned ErrorChannel = 260;
    static constexpr std::uint32_t PublishPeriodMs = 3000;
    // Where the multiviewer's command service is polled: defaults of the
    // real module, changed by tests and the simulated run.
    struct MultiviewerEndpoint {
        std::string address = "169.254.0.4";
        unsigned short port = 1979;
        unsigned int timeoutMs = 500;
    };
    enum PublishState : std::uint32_t { Waiting = 0, PublishAll = 1, PublishMultiviewerOnly = 2 };

    // Creates the module once; an exception of the construction (no master
    // module in the running IP configuration) leaves Init with no instance.
    static void Init();
    static CFeedMonitoringManagement* Instance() { return mpInstance; }
    static void Shutdown();

    static void SetMultiviewerEndpoint(const MultiviewerEndpoint& endpoint);
    static MultiviewerEndpoint GetMultiviewerEndpoint();

    // Where the monitoring editor comes from; null puts back the process's
    // one (ServerMonitoring::GetMonitoringEditor). Tests only.
    using EditorSource = std::shared_ptr<Qrv::Monitoring::MonitoringEditor> (*)();
    static void SetEditorSourceForTests(EditorSource source);

    void MdlBgTask() override;
    void PublishToMonitoring();
    void PublishPTPFrameRate();
    void PublishMultiViewerIPVideoStatus();
    void PublishMultiViewerIPVideoStatus(unsigned int recorder, unsigned char currentStream,
                                         unsigned char videoPresence);
    static std::string HexToChar(const std::vector<unsigned char>& digits);

    std::int32_t PTPMasterModule() const { return mPTPMasterModule; }
    std::uint32_t State() const { return mPublishState; }

private:
    CFeedMonitoringManagement();
    ~CFeedMonitoringManagement() override = default;
    static void Set(const std::string& key, const std::string& value);
    static void LogError(const char* function, const char* what);

    static CFeedMonitoringManagement* mpInstance;

    std::int32_t mPTPMasterModule = 0;
    std::uint32_t mPublishState = Waiting;
    std::uint32_t mPublishPeriod = PublishPeriodMs;
    std::uint32_t mLastPublish; // device clock, milliseconds
};
