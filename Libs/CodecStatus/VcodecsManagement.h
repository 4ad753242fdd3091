#pragma once
// The board runtime's module for the codec modules: in the background task
// it refreshes their status module after module (read into the caches, ask
// the microcode to refresh for the next cycle, publish into the monitoring
// tree, commit after the last module), one step per call so that a call
// waits for at most one codec command; on servers with IP codecs it also
// sends the queued IP stream configuration, one command per call.
#include "GV4IPStreamingStatusCache.h"
#include "VCodecStatusCache.h"

#include <BrzBase.h>
#include <UcodeApiCodecRecords.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <type_traits>

class CVcodecsManagement : public cBrzBase {
public:
    enum ActiveInterface { SDI = 0, IP = 1 };

    // The steps of the refresh cycle; mRefreshState holds the next one.
    enum RefreshStep : std::uint32_t {
        StepWait = 0,
        StepChoose,
        StepSDIRead,
        StepSDIPublish,
        StepIPReadInterfaces,
        StepIPReadAudio,
        StepIPReadVideo,
        StepIPReadMetadatas,
        StepIPReadPTP,
        StepRequestInterfaces,
        StepRequestAudio,
        StepRequestVideo,
        StepRequestMetadatas,
        StepPublishInterfaces,
        StepPublishAudio,
        StepPublishVideo,
        StepPublishMetadatas,
        StepPublishPTP,
        StepNextModule,
        StepCommit,
    };

    // One queued IP configuration command: its type (0 to 6) and a copy of
    // its microcode record.
#pragma pack(push, 1)
    struct command_wrapper {
        std::uint32_t type;
        union {
            UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_INPUT_STREAM videoInput;
            UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_OUTPUT_STREAM videoOutput;
            UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_INPUT_STREAM audioInput;
            UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_OUTPUT_STREAM audioOutput;
            UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_INPUT_STREAM metadatasInput;
            UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_OUTPUT_STREAM metadatasOutput;
            UCODE_API_VCODEC_RUN_BATCH_CONFIGURATION batch;
        } record;
    };
#pragma pack(pop)

    // The caches hold this many modules: a larger count is cut to it.
    static constexpr unsigned MaxModules = 8;

    static void Init(ActiveInterface activeInterface, unsigned int moduleCount, unsigned int periodMs);
    static CVcodecsManagement* Instance() { return mpInstance; }
    static void Shutdown();

    CVcodecsManagement(ActiveInterface activeInterface, unsigned int moduleCount, unsigned int periodMs);
    ~CVcodecsManagement() override;

    void MdlBgTask() override;
    void ProcessMonitoringInfosRefreshCycle();
    bool ProcessIPConfigurationCommandsDispatch();

    // Sends the front command of the queue and removes it; false when empty.
    template <class Queue>
    bool ProcessCommand(Queue& queue)
    {
        command_wrapper command;
        {
            std::lock_guard<std::mutex> lock(mQueueLock);
            if (queue.empty())
                return false;
            command = queue.front();
            queue.pop_front();
        }
        SendCommand(command);
        return true;
    }

    // IP stream configuration, queued (ignored on the SDI interface).
    void ConfigureVideoIPInput(const UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_INPUT_STREAM& record);
    void ConfigureVideoIPOutput(const UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_OUTPUT_STREAM& record);
    void ConfigureAudioIPInput(const UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_INPUT_STREAM& record);
    void ConfigureAudioIPOutput(const UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_OUTPUT_STREAM& record);
    void ConfigureMetadatasIPInput(const UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_INPUT_STREAM& record);
    void ConfigureMetadatasIPOutput(const UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_OUTPUT_STREAM& record);
    void RunBatchConfiguration(const UCODE_API_VCODEC_RUN_BATCH_CONFIGURATION& record);

    // One toolbox command for the record; its answer is not examined.
    template <class Record>
    void SendCommand(const Record& record);
    void SendCommand(command_wrapper& command);

    void ResetIPInterfacesCounters();
    void ResetSDIInterfacesCounters();

    void PublishSDIInputInfos(unsigned int module, unsigned int input);
    void PublishSDIInputsInfos(unsigned int module);
    void PublishSFPPortInfos(unsigned int module, unsigned int port);
    void PublishSFPPortsInfos(unsigned int module);
    void PublishSFPPortDHCPInfos(unsigned int module, unsigned int port);
    void PublishSFPPortsDHCPInfos(unsigned int module);
    void PublishVideoIPReceiverInfos(unsigned int module, unsigned int receiver);
    void PublishVideoIPReceiversInfos(unsigned int module);
    void PublishAudioIPReceiverInfos(unsigned int module, unsigned int receiver);
    void PublishAudioIPReceiversInfos(unsigned int module);
    void PublishMetadatasIPReceiverInfos(unsigned int module, unsigned int receiver);
    void PublishMetadatasIPReceiversInfos(unsigned int module);
    void PublishPTPInfos(unsigned int module);
    void CommitUpdates();

    // "0x" and the value in lower-case hexadecimal, zero-padded to its width.
    template <class T>
    static std::string Hexify(T value)
    {
        static_assert(std::is_unsigned_v<T>);
        constexpr std::size_t digits = 2 * sizeof(T);
        std::string text(2 + digits, '0');
        text[1] = 'x';
        for (std::size_t i = digits; i > 0; --i) {
            text[1 + i] = "0123456789abcdef"[value & 0xFu];
            value = static_cast<T>(value >> 4);
        }
        return text;
    }
    static std::string PTPGMClockIDToString(unsigned long long id) { return Hexify<unsigned long long>(id); }
    static std::string PTPEngineStateToString(unsigned char state);
    static std::string IPReceiverManagementLogicStatusToString(unsigned char status);
    static std::string IPReceiverVideoInternalStateToString(unsigned char state);
    static std::string IPReceiverAudioInternalStateToString(unsigned char state);
    static std::string IPReceiverMetadatasInternalStateToString(unsigned char state);

    // State for the screens and tests.
    ActiveInterface GetActiveInterface() const { return mActiveInterface; }
    std::uint32_t ModuleCount() const { return mModuleCount; }
    std::uint32_t RefreshState() const { return mRefreshState; }
    std::uint32_t CurrentModule() const { return mCurrentModule; }
    std::size_t QueuedCommands() const
    {
        std::lock_guard<std::mutex> lock(mQueueLock);
        return mIPConfigurationCommands.size();
    }
    const QRV::WZ::Hardware::VCodec::Monitoring::StatusCache& SDIStatusCache() const { return mSDIStatusCache; }
    const QRV::WZ::Hardware::GV4IPStreaming::Monitoring::StatusCache& IPStatusCache() const { return mIPStatusCache; }

private:
    void Queue(std::uint32_t type, const void* record, std::size_t size);

    QRV::WZ::Hardware::VCodec::Monitoring::StatusCache mSDIStatusCache;
    QRV::WZ::Hardware::GV4IPStreaming::Monitoring::StatusCache mIPStatusCache;
    std::deque<command_wrapper> mIPConfigurationCommands;
    // Held to queue and to pop one command: the application may queue from
    // threads of its own.
    mutable std::mutex mQueueLock;
    ActiveInterface mActiveInterface;
    std::uint32_t mModuleCount;
    std::uint32_t mRefreshState = StepWait;
    std::uint32_t mCurrentModule = 0;
    std::uint32_t mRefreshPeriod;
    // Device clock milliseconds (a wrapping 32-bit counter).
    std::uint32_t mCycleStart;
    std::uint32_t mCommitPeriod;
    std::uint32_t mLastCommit;

    static CVcodecsManagement* mpInstance;
};

static_assert(sizeof(CVcodecsManagement::command_wrapper) == 80);
