/*
 * Publishes the PTP frame rate and the multiviewer's stream status into the monitoring data from a
 * small state machine driven by the background task. Init makes the single instance, and each
 * MdlBgTask call moves PublishToMonitoring one step: wait for the period, then publish in a later
 * call. Both publications build a key and a text and hand them to Set, which writes under the
 * editor's mutex. The multiviewer endpoint is shared under a mutex of its own, and the record of
 * logged states outlives the instance.
 */
#include "FeedMonitoringManagement.h"

#include <BrzMonitoring.h>
#include <DeviceClock.h>
#include <SysLogServer.h>

#include <Vp4z/Vp4zCmd.h>

#include <IPConfigurationBridge/CfgServerConfigurations.h>
#include <Qrv/Configuration/ConfigurationMerger.hpp>
#include <Qrv/Configuration/URI.hpp>
#include <Qrv/Monitoring/MonitoringEditor.hpp>
#include <Qrv/Tavrolix/Monitoring/ServerMonitoring.hpp>

#include <atomic>
#include <exception>
#include <mutex>

CFeedMonitoringManagement* CFeedMonitoringManagement::mpInstance = nullptr;

namespace {

using Qrv::Tavrolix::Monitoring::ServerMonitoring;
using FrameRates = QRV::WZ::Hardware::GV4PTP::SynchronizationMetadatas;

constexpr const char* MasterModuleParameter = "liveip/ptp/mastermodule";
constexpr const char* MultiviewersEnabledParameter = "/multiviewers/enabled";
constexpr const char* MultiviewerStatusFunction = "void CFeedMonitoringManagement::PublishMultiViewerIPVideoStatus()";
constexpr const char* FrameRateFunction = "void CFeedMonitoringManagement::PublishPTPFrameRate()";

std::uint32_t NowMs()
{
    return Qrv::Device::Clock().NowMs();
}

// A function-local static is built on first use, so the mutex is ready even for a caller that runs
// during static initialisation.
std::mutex& EndpointMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Gives out a reference to the shared object, so EndpointMutex must be held for as long as it is
// used.
CFeedMonitoringManagement::MultiviewerEndpoint& Endpoint()
{
    static CFeedMonitoringManagement::MultiviewerEndpoint endpoint;
    return endpoint;
}

// Throws rather than returning null, so callers can use the result directly. In the constructor
// the exception stops Init; in the multiviewer publication it is logged.
Qrv::Configuration::Configuration& RunningConfiguration()
{
    auto* merger = Qrv::Tavrolix::Configuration::CfgServerConfigurations::GetUniqueRunningConfiguration();
    if (merger == nullptr)
        throw std::runtime_error("No running IP configuration");
    return merger->GetConfiguration();
}

// Null selects the process's own editor.
std::atomic<CFeedMonitoringManagement::EditorSource> g_editorSource{nullptr};

// What was last logged per recorder: current stream of recorders 0 and 1,
// then their video presence. Kept for the process, so a recreated module
// logs only changes as well.
unsigned char seamlessSatusLog[4] = {255, 255, 255, 255};

} // namespace

// Starting from the present time makes the first publication wait a full period.
CFeedMonitoringManagement::CFeedMonitoringManagement() : mLastPublish(NowMs())
{
    const Qrv::Configuration::URI uri(MasterModuleParameter);
    mPTPMasterModule = RunningConfiguration().GetIntegerParameter(uri)->GetValue();
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(GeneralChannel, 1, 0, 0, 0,
                                                            "[BrzDrv] Inst[%03d] Module[cFeedMonitoringManagement]",
                                                            static_cast<int>(InstanceNumber()));
}

void CFeedMonitoringManagement::Init()
{
    // The pointer is assigned only after construction succeeds. If the constructor throws, the
    // exception reaches the caller, the pointer stays null and a later Init tries again.
    if (mpInstance == nullptr)
        mpInstance = new CFeedMonitoringManagement();
}

// Pointers obtained from Instance end here. Clearing the member lets Init build a new module, and
// a second Shutdown does nothing.
void CFeedMonitoringManagement::Shutdown()
{
    delete mpInstance;
    mpInstance = nullptr;
}

void CFeedMonitoringManagement::SetMultiviewerEndpoint(const MultiviewerEndpoint& endpoint)
{
    std::lock_guard<std::mutex> lock(EndpointMutex());
    Endpoint() = endpoint;
}

// Returns a copy, so the poll works with a matching address, port and timeout and does not hold
// the mutex during network traffic.
CFeedMonitoringManagement::MultiviewerEndpoint CFeedMonitoringManagement::GetMultiviewerEndpoint()
{
    std::lock_guard<std::mutex> lock(EndpointMutex());
    return Endpoint();
}

void CFeedMonitoringManagement::SetEditorSourceForTests(EditorSource source)
{
    g_editorSource.store(source);
}

void CFeedMonitoringManagement::LogError(const char* function, const char* what)
{
    // The exception text is passed as an argument and not as the format, so a percent sign in it
    // is printed as it is.
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(ErrorChannel, 1, 0, 0, 0, "[Error] in %s : %s", function,
                                                            what);
}

// The background task catches nothing: whatever a publication throws ends
// here, logged, and the cycle goes on with the next call.
void CFeedMonitoringManagement::MdlBgTask()
{
    if (mpInstance == nullptr)
        return;
    try {
        PublishToMonitoring();
    } catch (const std::exception& e) {
        // A std::exception from the multiviewer's publication is already caught there and logged
        // under its own name.
        LogError(FrameRateFunction, e.what());
    } catch (...) {
        LogError(FrameRateFunction, "unknown exception");
    }
}

void CFeedMonitoringManagement::PublishToMonitoring()
{
    switch (mPublishState) {
    case Waiting: {
        const std::uint32_t now = NowMs();
        // The comparison is strict: 3000 ms elapsed still waits, 3001 goes ahead. This call only
        // changes the state; publishing starts with the next one.
        if (Qrv::Device::ElapsedMs(mLastPublish, now) > mPublishPeriod) {
            mLastPublish = now;
            mPublishState = PublishAll;
        }
        break;
    }
    case PublishAll:
        // Left at 2 when the frame rate throws: the next call publishes the
        // multiviewer's status.
        mPublishState = PublishMultiviewerOnly;
        PublishPTPFrameRate();
        // Set before the multiviewer is polled, so whatever that poll throws, the next call waits
        // for the period instead of publishing again.
        mPublishState = Waiting;
        PublishMultiViewerIPVideoStatus();
        break;
    // An unexpected state value is handled like this one and so finds its way back to Waiting.
    case PublishMultiviewerOnly:
    default:
        mPublishState = Waiting;
        PublishMultiViewerIPVideoStatus();
        break;
    }
}

void CFeedMonitoringManagement::PublishPTPFrameRate()
{
    // Stays in place when there is no grabber or it has no metadata. The key is written all the
    // same, so an old rate does not remain on show.
    std::string value = "unknown";
    FrameRates metadatas;
    auto* grabber = PTPSynchronizationMetadatasGrabber::Instance();
    if (grabber != nullptr && grabber->GetMetadatas(metadatas)) {
        const auto& rate = metadatas.getDefaultSystemFrameRate();
        if (FrameRates::checkFrameRateType::IsFPS25(rate))
            value = "fps25";
        else if (FrameRates::checkFrameRateType::IsFPS29_97(rate))
            value = "fps29_97";
        else
            value = "not_supported";
    }
    // With master module 2 the key is IP/Module/2/PTP/frame_rate.
    Set("IP/Module/" + std::to_string(mPTPMasterModule) + "/PTP/frame_rate", value);
}

void CFeedMonitoringManagement::PublishMultiViewerIPVideoStatus()
{
    try {
        const Qrv::Configuration::URI uri(MultiviewersEnabledParameter);
        // Read again on every publication, so a change in the running configuration takes effect
        // at the next one.
        const bool enabled = RunningConfiguration().GetBooleanParameter(uri)->GetValue();
        if (!enabled) {
            // Both recorders are set to 0x00 without contacting the multiviewer, which replaces
            // values left from when it was enabled.
            PublishMultiViewerIPVideoStatus(1, 0, 0);
            PublishMultiViewerIPVideoStatus(2, 0, 0);
            return;
        }
        const MultiviewerEndpoint endpoint = GetMultiviewerEndpoint();
        Vp4z::Vp4zCmd client(endpoint.timeoutMs, endpoint.address.c_str(), endpoint.port);
        Vp4z::CSeamlessStatus status;
        // If this throws, the loop is skipped and the values published earlier stay until a later
        // poll succeeds.
        client.SeamlessStatus(status);
        // The log memory holds two streams followed by two presences, so Inputs must not exceed 2
        // unless that array and the offset of 2 grow with it.
        for (unsigned r = 0; r < Vp4z::CSeamlessStatus::Inputs; ++r) {
            const unsigned char stream = static_cast<unsigned char>(status.currentStream[r]);
            // Reduced to 0 or 1 because HexToChar keeps only the low four bits: a raw 16 would
            // otherwise be shown as 0.
            const unsigned char presence = status.videoPresence[r] != 0 ? 1 : 0;
            PublishMultiViewerIPVideoStatus(r + 1, stream, presence);
            // Presence is 0 or 1 and the memory starts at 255, so the first poll logs each
            // recorder; after that only a change does.
            if (stream != seamlessSatusLog[r] || presence != seamlessSatusLog[2 + r]) {
                seamlessSatusLog[r] = stream;
                seamlessSatusLog[2 + r] = presence;
                // The log counts recorders from 0, while the published keys count from 1.
                CSysLogServer::GetInstance().mTavrolixSource.LogMessage(
                    GeneralChannel, 3, 0, 0, 0, "SEAMLESS STATUS: Recorder (%d) Current Stream (%d) Video Presence (%d)",
                    static_cast<int>(r), static_cast<int>(stream), static_cast<int>(presence));
            }
        }
    } catch (const std::exception& e) {
        LogError(MultiviewerStatusFunction, e.what());
    }
}

// The text holds the stream digit first, then the presence: stream 1 with video present gives
// 0x11, stream 1 without gives 0x10.
void CFeedMonitoringManagement::PublishMultiViewerIPVideoStatus(unsigned int recorder, unsigned char currentStream,
                                                                unsigned char videoPresence)
{
    Set("IP/Multiviewer/input/" + std::to_string(recorder) + "/video/videoPresence",
        HexToChar({currentStream, videoPresence}));
}

// Writes one digit per byte, not two, and drops the upper four bits: 0x12 becomes 2. An empty list
// gives just 0x.
std::string CFeedMonitoringManagement::HexToChar(const std::vector<unsigned char>& digits)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (unsigned char d : digits)
        text += hex[d & 0x0F];
    return text;
}

// Into the local data of the process's monitoring editor, under the mutex
// every user of that editor holds. An editor that cannot be made throws.
void CFeedMonitoringManagement::Set(const std::string& key, const std::string& value)
{
    // Loaded once, so the source tested for null is the one called even if another thread replaces
    // it in between.
    const EditorSource source = g_editorSource.load();
    auto editor = source != nullptr ? source() : ServerMonitoring::GetMonitoringEditor();
    if (editor == nullptr)
        throw std::runtime_error("No monitoring editor");
    // Taken only after the editor is obtained, so the mutex covers just the write.
    std::lock_guard<std::mutex> lock(ServerMonitoring::EditorMutex());
    editor->GetData().Set(key, value);
}
