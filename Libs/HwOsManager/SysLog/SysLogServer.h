#pragma once
// The process-wide log server: 350 channels with thresholds and files, the
// in-process source and the microcode's pipe, and a task that moves at most
// 20 messages every 20 ms from the sources to the channel files. Settings
// come from "logcfg.cfg" (thresholds) and "logcfgparam.json" (file sizes);
// the microcode is told its thresholds through a command mailbox.
#include "PipeReader.h"
#include "SysLogFile.h"
#include "SysLogTavrolixSource.h"

#include <HwOsBase/ComramProxy.h>
#include <Qrv/Tavrolix/Concurrency/Mutex.h>

#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <string>

class CSysLogServer {
public:
    static constexpr unsigned sourceCount = 2;
    static constexpr unsigned loopsPerBgTask = 20;
    static constexpr unsigned CommandQueueSize = 300;
    static constexpr unsigned NoRoute = SysLog::ChannelCount;
    static constexpr unsigned HeaderSize = 130;
    static constexpr std::uint32_t MinFileSize = 5242880;
    static constexpr std::uint32_t MaxFileSize = 1073741823;

    struct Source {
        CSysLogSource* source = nullptr;
        std::array<std::uint32_t, SysLog::ChannelCount> route{};
        std::uint32_t waiting = 0;
        CSysLogMessage held;
        bool isHeld = false;
    };

    // The task's figures: it writes them under the server mutex at every
    // pass; the refusals of a full command queue, which any thread may meet,
    // are counted apart in one atomic step.
    struct Statistics {
        std::uint32_t logsPerCall = 0, logsPerCallMax = 0;
        std::uint32_t overflowCalls = 0, overflowCallsMax = 0;
        std::uint32_t overflowStart = 0;
        std::uint32_t overflowDuration = 0, overflowDurationMax = 0, overflowDurationMaxStart = 0;
        std::uint32_t pipeLoad = 0, pipeLoadMax = 0;
        std::uint32_t ringLoad = 0, ringLoadMax = 0;
        bool inOverflow = false;
        std::uint32_t commandsRefused = 0; // microcode commands refused by a full queue
    };

    // The singleton, constructed on first use with its task running. The
    // host calls it at start-up, before any real-time thread runs.
    static CSysLogServer& GetInstance();

    // A server of its own; without a task, passes are driven by ProcessMessages.
    explicit CSysLogServer(bool startTask);
    ~CSysLogServer();
    CSysLogServer(const CSysLogServer&) = delete;
    CSysLogServer& operator=(const CSysLogServer&) = delete;

    CSysLogTavrolixSource mTavrolixSource;

    void EnableLogs();
    void DisableLogs();
    bool IsEnabled() const { return mEnabled.load(std::memory_order_relaxed); }
    bool CanIDisplayLogMessage(unsigned channel, unsigned char criticity) const;
    unsigned char GetThreshold(unsigned channel) const;
    void SetThreshold(unsigned channel, unsigned char threshold);
    std::uint32_t GetFieldStamp() const { return mFieldStamp_U32.load(std::memory_order_relaxed); }
    std::uint32_t GetMaxFileSize(unsigned channel);
    unsigned GetSelectedChannel() const { return mSelectedChannel_U32; }
    void SetLogFileHeader(unsigned machine, const std::string& version, const std::string& edition);
    const char* GetLogFileHeader() const { return mHeader; }
    bool IsFileOpened(unsigned channel);

    bool AddSource(CSysLogSource* source);
    void RemoveSource(CSysLogSource* source);
    unsigned GetSourceId(CSysLogSource* source);
    // Under the server mutex, like every change of the channel records.
    bool AddDestination(CSysLogDestination* destination);
    unsigned GetDestId(CSysLogDestination* destination);
    bool Link(int source, CSysLogDestination* destination);
    bool Link(int source, unsigned channel, CSysLogDestination* destination);
    unsigned GetMaxStatisticArray(unsigned count, SYSLOG_STAT* out);

    void SendToMicrocode(SYSLOG_CMD_CONTROL command);
    void SendToMicrocode();
    unsigned PendingCommands();
    void EnableUCodeLog(std::shared_ptr<ComramProxy> proxy);
    void DisableUCodeLog();

    void Flush(unsigned source, unsigned count);
    void FlushPendingMessages();
    void Shutdown();

    // One pass of the task.
    void ProcessMessages();

    // Operator actions, each under the server mutex so that the task never
    // writes to a file being replaced or closed.
    void ReloadThresholds();
    bool SaveThresholdConfig();
    void ExtractFiles(unsigned channel);
    void DeleteFiles(unsigned channel);

    // A copy of the task's figures taken under the server mutex: one pass's
    // figures, never half of two.
    Statistics GetStatistics();
    // Asks the task to set every figure back to 0, which it does at the
    // start of its next pass (under the mutex, like every change of them).
    void RequestStatisticsReset() { mStatisticsResetRequested.store(true); }
    CPipeReader& PipeReader() { return mPipeReader; }

private:
    struct Command {
        std::uint8_t command;
        std::uint8_t parameter;
        std::uint32_t value1;
        std::uint32_t value2;
    };

    void Init();
    void InitThresholds();
    void InitUCodeThresholds();
    void ReadThresholds(unsigned first, unsigned last, bool queueCommands);
    void ReadFileSizes(unsigned first, unsigned last);
    void ReplaceFile(unsigned channel);
    bool AddDestinationLocked(CSysLogDestination* destination);
    unsigned GetDestIdLocked(CSysLogDestination* destination) const;
    bool IsFileOpenedLocked(unsigned channel) const;
    unsigned SelectSourceToProcess();
    void Deliver(Source& slot, CSysLogMessage& message, bool useHeld);
    void QueueCommand(std::uint8_t command, std::uint8_t parameter, std::uint32_t value1, std::uint32_t value2);
    void RunTask();

    std::atomic<std::shared_ptr<ComramProxy>> mMailbox;
    std::atomic<bool> mEnabled{true};
    std::atomic<std::uint32_t> mFieldStamp_U32{0};
    std::uint32_t mLastStamp_U32 = 0;
    Qrv::Tavrolix::Concurrency::Mutex mMutex;
    std::array<Source, sourceCount> mSources;
    std::array<CSysLogDestination*, SysLog::ChannelCount> mDestinations{};
    std::array<std::atomic<std::uint8_t>, SysLog::ChannelCount> mThreshold{};
    std::array<std::uint32_t, SysLog::ChannelCount> mMaxSize{};
    std::array<std::unique_ptr<CSysLogFile>, SysLog::ChannelCount> mFiles;
    CPipeReader mPipeReader;
    std::array<Command, CommandQueueSize> mQueue{};
    unsigned mQueueRead = 0;
    unsigned mQueueWrite = 0;
    unsigned mQueueCount = 0;
    unsigned mSelectedChannel_U32 = 65;
    char mHeader[HeaderSize];
    std::string mThresholdsPath;
    std::string mSizesPath;
    Statistics mStatistics;
    std::atomic<std::uint32_t> mCommandsRefused{0};
    std::atomic<bool> mStatisticsResetRequested{false};
    std::atomic<bool> mRunning{true};
    std::future<void> mTask;
};
