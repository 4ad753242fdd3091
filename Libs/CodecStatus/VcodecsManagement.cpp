/*
 * Keeps the status of the codec modules up to date from the background task and passes on IP
 * stream configuration. Each background pass runs one step of a state machine, which reads a
 * module's records into a cache, publishes the cached values as text and moves to the next module.
 * After the last module it commits what was published, if the commit period has passed.
 * Configuration records take a separate path: callers put them in a locked queue, and the
 * background task takes them out. The active interface, chosen at construction, decides which
 * cache is used and whether the queue accepts anything.
 */
#include "VcodecsManagement.h"

#include "VcodecsStatusPublisher.h"

#include <DeviceClock.h>
#include <HwOsBase/BrzToolBox.h>
#include <SysLogServer.h>
#include <TimeMeasure.h>

#include <cstring>

// Owned by Init and Shutdown, and null before the first and after the second.
CVcodecsManagement* CVcodecsManagement::mpInstance = nullptr;

namespace {

// Background work timed under its name when timing is on.
class BackgroundTiming {
public:
    explicit BackgroundTiming(const char* name)
    {
        // Timing is optional, so both ends check for the measuring object. The cast is there
        // because startBkg takes a char pointer that is not const.
        if (gpMeasure != nullptr)
            gpMeasure->startBkg(const_cast<char*>(name), false);
    }
    ~BackgroundTiming()
    {
        if (gpMeasure != nullptr)
            gpMeasure->endBkg();
    }
    BackgroundTiming(const BackgroundTiming&) = delete;
    BackgroundTiming& operator=(const BackgroundTiming&) = delete;
};

std::uint32_t NowMs()
{
    return Qrv::Device::Clock().NowMs();
}

std::string Unsigned(std::uint32_t value)
{
    return std::to_string(value);
}

std::string Signed(std::int32_t value)
{
    // Stream deltas can be negative, so they are published as signed decimals and not in
    // hexadecimal.
    return std::to_string(value);
}

std::string Hex32(std::uint32_t value)
{
    // The text has a fixed width of eight digits: 7 becomes 0x00000007.
    return CVcodecsManagement::Hexify<unsigned int>(value);
}

// The text of a state byte from its table; "unknown" past the table.
template <std::size_t N>
std::string StateText(const char* const (&texts)[N], unsigned char value)
{
    // N is taken from the table itself, so a longer table needs no change here. With three texts,
    // state 2 is the last one known and 3 gives "unknown".
    return value < N ? texts[value] : "unknown";
}

} // namespace

// ------------------------------------------------------------ lifetime

void CVcodecsManagement::Init(ActiveInterface activeInterface, unsigned int moduleCount, unsigned int periodMs)
{
    // A second call is ignored together with its arguments; changing the interface, count or
    // period takes a Shutdown first.
    if (mpInstance == nullptr)
        mpInstance = new CVcodecsManagement(activeInterface, moduleCount, periodMs);
}

void CVcodecsManagement::Shutdown()
{
    // Deleting a null pointer does nothing, so calling this twice has no further effect. Clearing
    // the pointer afterwards lets a later Init build a new instance.
    delete mpInstance;
    mpInstance = nullptr;
}

// The module count is cut to MaxModules here, so the index the cycle derives from it stays within
// the caches. One period value serves both the refresh and the commit.
CVcodecsManagement::CVcodecsManagement(ActiveInterface activeInterface, unsigned int moduleCount,
                                       unsigned int periodMs)
    : mActiveInterface(activeInterface), mModuleCount(moduleCount < MaxModules ? moduleCount : MaxModules),
      mRefreshPeriod(periodMs), mCommitPeriod(periodMs)
{
    // Both periods start at construction, so the first cycle begins only after a full refresh
    // period. A single reading keeps the two starting points equal.
    const std::uint32_t now = NowMs();
    mCycleStart = now;
    mLastCommit = now;
    auto& log = CSysLogServer::GetInstance().mTavrolixSource;
    // Logs the count as requested, not the one used; for 9 modules the line says 9 and the message
    // below tells that 8 are used.
    log.LogMessage(LogChannel, 1, 0, 0, 0, "[BrzDrv] Inst[%03d] Module[CVCodecsManagement] CdcModule[%d] Refresh[%d]",
                   static_cast<int>(InstanceNumber()), static_cast<int>(moduleCount), static_cast<int>(periodMs));
    if (moduleCount > MaxModules)
        log.LogMessage(LogChannel, 1, 0, 0, 0,
                       "[BrzDrv] Module[CVCodecsManagement] CdcModule[%u] above the %u modules known: %u used",
                       moduleCount, MaxModules, MaxModules);
}

CVcodecsManagement::~CVcodecsManagement() = default;

// ------------------------------------------------------------ background work

void CVcodecsManagement::MdlBgTask()
{
    {
        // The inner block ends this timing before the next one starts, so the two measurements
        // follow each other and do not nest.
        BackgroundTiming timing("VCodecMgt::RefreshCycle");
        ProcessMonitoringInfosRefreshCycle();
    }
    // An SDI instance accepts no configuration records, so there is nothing to dispatch.
    if (mActiveInterface == IP) {
        BackgroundTiming timing("VCodecMgt::IPCfgDispatch");
        ProcessCommand(mIPConfigurationCommands);
    }
}

bool CVcodecsManagement::ProcessIPConfigurationCommandsDispatch()
{
    return ProcessCommand(mIPConfigurationCommands);
}

// Does one step and returns, which spreads the work of a cycle over many background passes. An IP
// module takes 16 passes and an SDI module 4, followed by one commit pass. The state and the
// current module carry the position from pass to pass, so each case has to set the state that
// follows it.
void CVcodecsManagement::ProcessMonitoringInfosRefreshCycle()
{
    // The index stays below the module count, which is at most MaxModules, so the narrower type
    // loses nothing.
    const auto module = static_cast<std::uint8_t>(mCurrentModule);
    switch (mRefreshState) {
    case StepWait: {
        // No module to cycle over: the cycle stays here.
        if (mModuleCount == 0)
            break;
        const std::uint32_t now = NowMs();
        // Strictly more than the period: with 3000 ms, a cycle started at 50000 is followed by the
        // next at 53001, not at 53000.
        if (Qrv::Device::ElapsedMs(mCycleStart, now) > mRefreshPeriod) {
            mCurrentModule = 0;
            // Stamped at the start and not at the end, so the period includes the cycle's own
            // duration. A cycle that outlasts its period is followed by the next one at the first
            // wait pass.
            mCycleStart = now;
            mRefreshState = StepChoose;
        }
        break;
    }
    case StepChoose:
        // Decided again for each module, because the step to the next module leads back here.
        mRefreshState = mActiveInterface == SDI ? StepSDIRead : StepIPReadInterfaces;
        break;
    case StepSDIRead:
        // If the read fails the cache keeps the older record, and the next step publishes that.
        mSDIStatusCache.ReadInfos(module);
        mRefreshState = StepSDIPublish;
        break;
    case StepSDIPublish:
        PublishSDIInputsInfos(mCurrentModule);
        mRefreshState = StepNextModule;
        break;
    // The five IP reads come before the four update requests. A request makes the microcode fetch
    // new values, which the next cycle's reads then pick up, so published values are one cycle
    // old.
    case StepIPReadInterfaces:
        mIPStatusCache.ReadSFPInterfaceInfos(module);
        mRefreshState = StepIPReadAudio;
        break;
    case StepIPReadAudio:
        mIPStatusCache.ReadAudioReceiverInfos(module);
        mRefreshState = StepIPReadVideo;
        break;
    case StepIPReadVideo:
        mIPStatusCache.ReadVideoReceiverInfos(module);
        mRefreshState = StepIPReadMetadatas;
        break;
    case StepIPReadMetadatas:
        mIPStatusCache.ReadMetadatasReceiverInfos(module);
        mRefreshState = StepIPReadPTP;
        break;
    // This is the last read. PTP has no update request of its own among the steps that follow.
    case StepIPReadPTP:
        mIPStatusCache.ReadPTPInfos(module);
        mRefreshState = StepRequestInterfaces;
        break;
    // Requests go out one per pass, like the reads, so that a single pass does not have to wait
    // for several commands.
    case StepRequestInterfaces:
        mIPStatusCache.RequestSFPInterfaceInfosUpdate(module);
        mRefreshState = StepRequestAudio;
        break;
    case StepRequestAudio:
        mIPStatusCache.RequestAudioReceiverInfosUpdate(module);
        mRefreshState = StepRequestVideo;
        break;
    case StepRequestVideo:
        mIPStatusCache.RequestVideoReceiverInfosUpdate(module);
        mRefreshState = StepRequestMetadatas;
        break;
    case StepRequestMetadatas:
        mIPStatusCache.RequestMetadatasReceiverInfosUpdate(module);
        mRefreshState = StepPublishInterfaces;
        break;
    case StepPublishInterfaces:
        // Both ports fit in one pass because publishing works from the cache and sends no codec
        // command.
        PublishSFPPortInfos(mCurrentModule, 0);
        PublishSFPPortInfos(mCurrentModule, 1);
        mRefreshState = StepPublishAudio;
        break;
    case StepPublishAudio:
        PublishAudioIPReceiversInfos(mCurrentModule);
        mRefreshState = StepPublishVideo;
        break;
    case StepPublishVideo:
        PublishVideoIPReceiversInfos(mCurrentModule);
        mRefreshState = StepPublishMetadatas;
        break;
    case StepPublishMetadatas:
        PublishMetadatasIPReceiversInfos(mCurrentModule);
        mRefreshState = StepPublishPTP;
        break;
    case StepPublishPTP:
        PublishPTPInfos(mCurrentModule);
        mRefreshState = StepNextModule;
        break;
    case StepNextModule:
        // With two modules the index goes 0, 1, 0. The test for zero keeps the remainder from
        // dividing by zero.
        mCurrentModule = mModuleCount == 0 ? 0 : (mCurrentModule + 1) % mModuleCount;
        // Back at module 0 means that all modules have been handled, so the cycle commits. With a
        // single module this happens after its first round.
        mRefreshState = mCurrentModule == 0 ? StepCommit : StepChoose;
        break;
    case StepCommit: {
        const std::uint32_t now = NowMs();
        // Measured from the last commit that was sent, not from the cycle's start. After a commit
        // at 200005, a commit step at 203005 is exactly 3000 ms later and is skipped.
        if (Qrv::Device::ElapsedMs(mLastCommit, now) > mCommitPeriod) {
            CommitUpdates();
            // Moved only when something was sent, so a skipped commit does not push the next one
            // back.
            mLastCommit = now;
        }
        // The cycle returns to waiting whether or not it committed; values left uncommitted go out
        // with a later cycle's commit.
        mRefreshState = StepWait;
        break;
    }
    // A state without a case of its own returns to the wait step, and the next cycle starts again
    // at module 0.
    default:
        mRefreshState = StepWait;
        break;
    }
}

// ------------------------------------------------------------ IP configuration

void CVcodecsManagement::Queue(std::uint32_t type, const void* record, std::size_t size)
{
    // An SDI instance drops the record without telling the caller.
    if (mActiveInterface != IP)
        return;
    command_wrapper command;
    // The records differ in size and share one union, so clearing it all leaves zeros behind a
    // shorter record.
    std::memset(&command, 0, sizeof command);
    command.type = type;
    // The size must be that of the union member that belongs to the type number. The callers below
    // ensure this by passing the size of their own record.
    std::memcpy(&command.record, record, size);
    // Records may be queued from other threads than the one that dispatches them. The command is
    // built before the lock is taken, so the lock covers only the push.
    std::lock_guard<std::mutex> lock(mQueueLock);
    mIPConfigurationCommands.push_back(command);
}

void CVcodecsManagement::ConfigureVideoIPInput(const UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_INPUT_STREAM& r)
{
    // The type number is the link to the switch that sends the command: 0 here must match case 0
    // there, and so on up to 6 for the batch.
    Queue(0, &r, sizeof r);
}

void CVcodecsManagement::ConfigureVideoIPOutput(const UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_OUTPUT_STREAM& r)
{
    Queue(1, &r, sizeof r);
}

void CVcodecsManagement::ConfigureAudioIPInput(const UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_INPUT_STREAM& r)
{
    Queue(2, &r, sizeof r);
}

void CVcodecsManagement::ConfigureAudioIPOutput(const UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_OUTPUT_STREAM& r)
{
    Queue(3, &r, sizeof r);
}

void CVcodecsManagement::ConfigureMetadatasIPInput(const UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_INPUT_STREAM& r)
{
    Queue(4, &r, sizeof r);
}

void CVcodecsManagement::ConfigureMetadatasIPOutput(const UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_OUTPUT_STREAM& r)
{
    Queue(5, &r, sizeof r);
}

void CVcodecsManagement::RunBatchConfiguration(const UCODE_API_VCODEC_RUN_BATCH_CONFIGURATION& r)
{
    Queue(6, &r, sizeof r);
}

// Picks the toolbox call by the record's type while compiling, so each instance contains a single
// call. The result of that call is not handed back, and a refused command is therefore not sent
// again from here.
template <class Record>
void CVcodecsManagement::SendCommand(const Record& record)
{
    // Built anew for each command, so no toolbox is kept between two passes.
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    if constexpr (std::is_same_v<Record, UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_INPUT_STREAM>)
        toolbox.ConfigureGV4VideoIPInputStream(&record);
    else if constexpr (std::is_same_v<Record, UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_OUTPUT_STREAM>)
        toolbox.ConfigureGV4VideoIPOutputStream(&record);
    else if constexpr (std::is_same_v<Record, UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_INPUT_STREAM>)
        toolbox.ConfigureGV4AudioIPInputStream(&record);
    else if constexpr (std::is_same_v<Record, UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_OUTPUT_STREAM>)
        toolbox.ConfigureGV4AudioIPOutputStream(&record);
    else if constexpr (std::is_same_v<Record, UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_INPUT_STREAM>)
        toolbox.ConfigureGV4MetadatasIPInputStream(&record);
    else if constexpr (std::is_same_v<Record, UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_OUTPUT_STREAM>)
        toolbox.ConfigureGV4MetadatasIPOutputStream(&record);
    else
        toolbox.RunIpStreamingBatchConfiguration(&record);
}

// The template's body is in this file only, so these lines create the seven versions that code
// compiled elsewhere can link to. A new record type needs a line here as well as a branch above.
template void CVcodecsManagement::SendCommand(const UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_INPUT_STREAM&);
template void CVcodecsManagement::SendCommand(const UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_OUTPUT_STREAM&);
template void CVcodecsManagement::SendCommand(const UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_INPUT_STREAM&);
template void CVcodecsManagement::SendCommand(const UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_OUTPUT_STREAM&);
template void CVcodecsManagement::SendCommand(const UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_INPUT_STREAM&);
template void CVcodecsManagement::SendCommand(const UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_OUTPUT_STREAM&);
template void CVcodecsManagement::SendCommand(const UCODE_API_VCODEC_RUN_BATCH_CONFIGURATION&);

void CVcodecsManagement::SendCommand(command_wrapper& command)
{
    // The type says which union member was stored, and reading the matching one selects the right
    // template version. An unknown type sends nothing.
    switch (command.type) {
    case 0: SendCommand(command.record.videoInput); break;
    case 1: SendCommand(command.record.videoOutput); break;
    case 2: SendCommand(command.record.audioInput); break;
    case 3: SendCommand(command.record.audioOutput); break;
    case 4: SendCommand(command.record.metadatasInput); break;
    case 5: SendCommand(command.record.metadatasOutput); break;
    case 6: SendCommand(command.record.batch); break;
    default: break;
    }
}

// ------------------------------------------------------------ counters

void CVcodecsManagement::ResetIPInterfacesCounters()
{
    // Only the references in the cache move, and no command is sent. The published counts follow
    // when the cycle next publishes and commits.
    if (mActiveInterface == IP)
        mIPStatusCache.SFPInterfaceResetAllCounters();
}

// Does nothing on an IP instance, as the IP reset does nothing on an SDI one, so a caller may ask
// for both without checking the interface.
void CVcodecsManagement::ResetSDIInterfacesCounters()
{
    if (mActiveInterface == SDI)
        mSDIStatusCache.ResetSDIAllCounters();
}

// ------------------------------------------------------------ publication

void CVcodecsManagement::PublishSDIInputInfos(unsigned int module, unsigned int input)
{
    CVcodecsStatusPublisher publisher;
    // The count since the last reset is published; the raw count stays in the cache.
    publisher.PublishSDIInputCRCErrors(module, input, Hex32(mSDIStatusCache.SDIInputCRCErrors(module, input)));
    publisher.PublishSDIInputPVidErrors(module, input, Hex32(mSDIStatusCache.SDIInputPVidErrors(module, input)));
}

void CVcodecsManagement::PublishSDIInputsInfos(unsigned int module)
{
    for (unsigned int input = 0; input < QRV::WZ::Hardware::VCodec::Monitoring::SDIInputsStatus::InputCount; ++input)
        PublishSDIInputInfos(module, input);
}

void CVcodecsManagement::PublishSFPPortInfos(unsigned int m, unsigned int p)
{
    const auto& c = mIPStatusCache;
    CVcodecsStatusPublisher publisher;
    publisher.PublishSFPPortCRCErrors(m, p, Hex32(c.SFPInterfaceCRCErrors(m, p)));
    publisher.PublishSFPPortPacketOkCounter(m, p, Hex32(c.SFPInterfacePacketOkCounter(m, p)));
    publisher.PublishSFPPortOverflowErrors(m, p, Hex32(c.SFPInterfaceOverflowErrors(m, p)));
    publisher.PublishSFPPortPauseFrameCounter(m, p, Hex32(c.SFPInterfacePauseFrameCounter(m, p)));
    publisher.PublishSFPPortHpsRxOverflowErrors(m, p, Hex32(c.SFPInterfaceHpsRxOverflowErrors(m, p)));
    // The two rates are published as decimal numbers, unlike the counters around them, which are
    // fixed-width hexadecimal.
    publisher.PublishSFPPortRxBandwidth(m, p, Unsigned(c.SFPInterfaceRxBytesPerSec(m, p)));
    publisher.PublishSFPPortTxBandwidth(m, p, Unsigned(c.SFPInterfaceTxBytesPerSec(m, p)));
    // The address goes out as the text the microcode delivered and is empty until a read has
    // succeeded.
    publisher.PublishSFPPortMacAddress(m, p, c.SFPInterfaceMacAddressFormatted(m, p));
}

void CVcodecsManagement::PublishSFPPortsInfos(unsigned int module)
{
    PublishSFPPortInfos(module, 0);
    PublishSFPPortInfos(module, 1);
}

void CVcodecsManagement::PublishSFPPortDHCPInfos(unsigned int m, unsigned int p)
{
    const auto& c = mIPStatusCache;
    CVcodecsStatusPublisher publisher;
    publisher.PublishSFPPortDHCPLeaseChange(m, p, Hex32(c.SFPInterfaceDHCPLeaseChange(m, p)));
    publisher.PublishSFPPortDHCPIPAddress(m, p, Hex32(c.SFPInterfaceDHCPIPAddress(m, p)));
    publisher.PublishSFPPortDHCPSubnetMask(m, p, Hex32(c.SFPInterfaceDHCPSubnetMask(m, p)));
    publisher.PublishSFPPortDHCPDefaultGateway(m, p, Hex32(c.SFPInterfaceDHCPDefaultGateway(m, p)));
}

void CVcodecsManagement::PublishSFPPortsDHCPInfos(unsigned int module)
{
    PublishSFPPortDHCPInfos(module, 0);
    PublishSFPPortDHCPInfos(module, 1);
}

void CVcodecsManagement::PublishVideoIPReceiverInfos(unsigned int m, unsigned int r)
{
    const auto& c = mIPStatusCache;
    CVcodecsStatusPublisher publisher;
    publisher.PublishVideoIPReceiverManagementLogicRunCount(m, r, Hex32(c.VideoReceiverManagementLogicRunCount(m, r)));
    // The status is published as a word. Video, audio and ancillary data share one table for this
    // status but have separate tables for the receiver state below.
    publisher.PublishVideoIPReceiverManagementLogicStatus(
        m, r, IPReceiverManagementLogicStatusToString(static_cast<unsigned char>(c.VideoReceiverManagementLogicStatus(m, r))));
    publisher.PublishVideoIPReceiverState(
        m, r, IPReceiverVideoInternalStateToString(static_cast<unsigned char>(c.VideoReceiverStatus(m, r))));
    publisher.PublishVideoIPReceiverMeanDelay(m, r, Hex32(c.VideoReceiverMeanDelay(m, r)));
    publisher.PublishVideoIPReceiverInputStreamsValidMask(m, r, Hex32(c.VideoReceiverInputStreamsValidMask(m, r)));
    publisher.PublishVideoIPReceiverInputStreamsDeltaUs(m, r, Signed(c.VideoReceiverInputStreamsDeltaUs(m, r)));
}

void CVcodecsManagement::PublishVideoIPReceiversInfos(unsigned int module)
{
    for (unsigned int r = 0; r < QRV::WZ::Hardware::GV4IPStreaming::Monitoring::VideoIPInputsStatus::ReceiverCount; ++r)
        PublishVideoIPReceiverInfos(module, r);
}

void CVcodecsManagement::PublishAudioIPReceiverInfos(unsigned int m, unsigned int r)
{
    const auto& c = mIPStatusCache;
    CVcodecsStatusPublisher publisher;
    publisher.PublishAudioIPReceiverManagementLogicRunCount(m, r, Hex32(c.AudioReceiverManagementLogicRunCount(m, r)));
    publisher.PublishAudioIPReceiverManagementLogicStatus(
        m, r, IPReceiverManagementLogicStatusToString(static_cast<unsigned char>(c.AudioReceiverManagementLogicStatus(m, r))));
    publisher.PublishAudioIPReceiverState(
        m, r, IPReceiverAudioInternalStateToString(static_cast<unsigned char>(c.AudioReceiverStatus(m, r))));
    publisher.PublishAudioIPReceiverMeanDelay(m, r, Hex32(c.AudioReceiverMeanDelay(m, r)));
    publisher.PublishAudioIPReceiverInputStreamsValidMask(m, r, Hex32(c.AudioReceiverInputStreamsValidMask(m, r)));
    // Audio deltas are counted in samples and video deltas in microseconds, so the two published
    // numbers cannot be compared directly.
    publisher.PublishAudioIPReceiverInputStreamsDeltaSamples(m, r, Signed(c.AudioReceiverInputStreamsDeltaSamples(m, r)));
}

void CVcodecsManagement::PublishAudioIPReceiversInfos(unsigned int module)
{
    for (unsigned int r = 0; r < QRV::WZ::Hardware::GV4IPStreaming::Monitoring::AudioIPInputsStatus::ReceiverCount; ++r)
        PublishAudioIPReceiverInfos(module, r);
}

void CVcodecsManagement::PublishMetadatasIPReceiverInfos(unsigned int m, unsigned int r)
{
    const auto& c = mIPStatusCache;
    CVcodecsStatusPublisher publisher;
    publisher.PublishMetadatasIPReceiverManagementLogicRunCount(m, r,
                                                                Hex32(c.MetadatasReceiverManagementLogicRunCount(m, r)));
    publisher.PublishMetadatasIPReceiverManagementLogicStatus(
        m, r,
        IPReceiverManagementLogicStatusToString(static_cast<unsigned char>(c.MetadatasReceiverManagementLogicStatus(m, r))));
    publisher.PublishMetadatasIPReceiverState(
        m, r, IPReceiverMetadatasInternalStateToString(static_cast<unsigned char>(c.MetadatasReceiverStatus(m, r))));
    // An ancillary data receiver has two input streams, each with its own mask and delta, so the
    // stream index is part of what is published.
    for (unsigned int s = 0; s < 2; ++s)
        publisher.PublishMetadatasIPReceiverInputStreamsValidMask(
            m, r, s, Hex32(c.MetadatasReceiverInputStreamsValidMask(m, r, s)));
    for (unsigned int s = 0; s < 2; ++s)
        publisher.PublishMetadatasIPReceiverInputStreamsDeltaUs(m, r, s,
                                                                Signed(c.MetadatasReceiverInputStreamsDeltaUs(m, r, s)));
}

void CVcodecsManagement::PublishMetadatasIPReceiversInfos(unsigned int module)
{
    for (unsigned int r = 0; r < QRV::WZ::Hardware::GV4IPStreaming::Monitoring::MetadatasIPInputsStatus::ReceiverCount;
         ++r)
        PublishMetadatasIPReceiverInfos(module, r);
}

void CVcodecsManagement::PublishPTPInfos(unsigned int m)
{
    const auto& c = mIPStatusCache;
    CVcodecsStatusPublisher publisher;
    publisher.PublishPTPGMClockID(m, PTPGMClockIDToString(c.PTPGrandMasterClockID(m)));
    // The clock value has 64 bits, so it needs the wide form; Hex32 would keep only the lower
    // half.
    publisher.PublishPTPClockValue(m, Hexify<unsigned long long>(c.PTPClockValue(m)));
    publisher.PublishPTPStatus(m, PTPEngineStateToString(c.PTPStatus(m)));
    publisher.PublishPTPLocked(m, c.PTPLocked(m) ? "1" : "0");
}

void CVcodecsManagement::CommitUpdates()
{
    // A new publisher can commit what the earlier ones published, so waiting values are not tied
    // to a single publisher object.
    CVcodecsStatusPublisher().CommitUpdates();
}

// ------------------------------------------------------------ state texts

std::string CVcodecsManagement::PTPEngineStateToString(unsigned char state)
{
    // The position in the table is the state's number, so 1 gives "searching". Inserting or
    // sorting entries would change the meaning of the numbers after them.
    static const char* const texts[] = {"idle", "searching", "locked"};
    return StateText(texts, state);
}

std::string CVcodecsManagement::IPReceiverManagementLogicStatusToString(unsigned char status)
{
    static const char* const texts[] = {"configured", "disabling", "waiting_break", "enabling"};
    return StateText(texts, status);
}

std::string CVcodecsManagement::IPReceiverVideoInternalStateToString(unsigned char state)
{
    // Ten states, so 9 is the last known and 10 gives "unknown". The numbers differ from the audio
    // table: 5 is a phase change request here and "running" there.
    static const char* const texts[] = {"idle",        "waiting_first_irq", "waiting_stable",       "waiting_valid_start",
                                        "running",     "glk_phase_chg_req", "running_hyst_off",     "stop_requested",
                                        "clean_stop_requested", "waiting_clean_stop"};
    return StateText(texts, state);
}

std::string CVcodecsManagement::IPReceiverAudioInternalStateToString(unsigned char state)
{
    // Eleven states; "starting" at 4 and "stabilization" at 7 do not occur in the video table and
    // shift the numbers after them.
    static const char* const texts[] = {"idle",          "waiting_first_irq", "waiting_stable", "waiting_valid_start",
                                        "starting",      "running",           "glk_phase_chg_req", "stabilization",
                                        "stop_requested", "clean_stop_requested", "waiting_clean_stop"};
    return StateText(texts, state);
}

std::string CVcodecsManagement::IPReceiverMetadatasInternalStateToString(unsigned char state)
{
    // Eight states in an order of their own: "waiting_valid_start" is 6 here but 3 for video and
    // audio, so the three tables cannot be merged.
    static const char* const texts[] = {"idle",           "waiting_first_start",  "running",
                                        "stop_requested", "clean_stop_requested", "waiting_clean_stop",
                                        "waiting_valid_start", "waiting_one_more"};
    return StateText(texts, state);
}
