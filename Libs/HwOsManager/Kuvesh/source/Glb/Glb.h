#pragma once
// The board runtime hub: one object per process that creates, in a fixed
// order, everything that drives the boards (supervision, the remote-access
// server, the microcode modules, the toolbox, the genlock and output
// objects, the serial, real-time and clocked threads, the codec and feed
// management, the UDP data exchange with the main board), owns it and
// deletes it in a fixed order. It is abstract: the control application
// derives from it and gives the four hooks of the real-time and clocked
// work; it calls bgTask in its own loop, starts the threads with startIntr
// and startClocked, applies configuration changes with setModuleConfig and
// ends with shutDown, stopIntr and the destructor.
#include "DataSaveGrp.h"
#include "FFMpegParams.h"
#include "GlbThreads.h"
#include "ThumbnailHandler.h"

#include <HwOsBase/ComRam.h>
#include <MorbProtocol.h>
#include <QRV/Communication/UdpDataExchange.h>
#include <QRV/Generic/Threading.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

class BrzPgGbe;
class CLogViewerScreen;
class CBrzGbe;
class CBrzToolBox;
class CIOGlb;
class CIOGlk;
class CUCodeDebugBrowser;
struct UCODE_DEBUG_INFOS;
class cBrzDisk;
class cBrzGlb;
class cBrzIo;
struct OS_EXCEPTION_DEBUG_INFOS;
struct UCODE_API_RECORD_POOLS_INFOS;

namespace QRV::STRV::Api::Management {
class System;
}

// The commands of the gigabit co-processor's channel (0 to 9).
using GBEPCUCCMD = std::uint32_t;

// Addresses, ports, waits and limits of the hub. Every default is the
// server's own value; tests set shorter ones before building a hub
// (CGlb::ProcessSettings()). Board-network addresses are resolved through the
// board-network seam when used.
struct GlbSettings {
    // UDP data exchange with the main board.
    std::string UdpLocalAddress = "169.254.0.1";
    unsigned UdpLocalPort = 60100;
    std::string UdpRemoteAddress = "169.254.0.6";
    unsigned UdpRemotePort = 60100;
    // The wait after the microcode was stopped, before the tables are loaded.
    unsigned MicrocodeStopWaitMs = 2000;
    // Start and stop limit of the three threads.
    unsigned ThreadStartStopLimitMs = 10000;
    // startIntr's wait for the first five fields.
    unsigned StartIntrLimitMs = 10000;
    // The microcode's shutdown (shutDown step 5).
    unsigned MicrocodeShutdownLimitMs = 300000;
    // Background-task watchdog: activations before it arms, the stall time,
    // the pause between two reports of the same stall.
    unsigned WatchdogArmActivations = 2000;
    unsigned WatchdogStallMs = 750;
    unsigned WatchdogReprintMs = 5000;
    // Background task periods.
    unsigned DateTimePeriodS = 1800;
    unsigned TemperaturePeriodS = 900;
    unsigned SwitchPortPeriodMs = 1000;
    unsigned StorageRefreshPeriodMs = 1000;
};

// A module the hub builds failed at start: its name, and what() gives
// "<module>: <reason>". Everything the hub had started is stopped first.
class GlbStartError : public std::runtime_error {
public:
    GlbStartError(std::string module, const std::string& reason);
    const std::string& Module() const { return m_Module; }

private:
    std::string m_Module;
};

// One lo-res frame slot of a recorder.
struct GLB_LORES_SLOT {
    std::uint32_t FrameId_U32;
    std::uint32_t Size_U32;
    std::uint8_t Data_U8[204800];
};

// A block of codec-module information: word j of record i in Word[j][i],
// in the processor's byte order.
struct GLB_GV4_INFO {
    std::uint32_t Word_U32[4][32];
};
static_assert(sizeof(GLB_GV4_INFO) == 512);

// The state of the hub's Interruptions pages.
struct GLB_DEBUG_PAGE_STATE {
    std::int32_t Page_S32;       // 0 to 19
    std::int32_t SocketPage_S32; // page 8
    std::int32_t DspChannel_S32; // 0 to 7, page 3
    std::uint32_t LockCounter_U32;
    std::uint32_t FlowUs_U32;
    std::uint32_t FlowMax_U32;
    std::int32_t TestResultMs_S32;
    std::int64_t TestResultTicks_S64;
    bool TestDone_B;
    bool TestRefused_B;            // key "i" without port access
    // Performance Monitoring: page (0 to 3), first step (page 2), first mutex (page 3).
    std::int32_t MonitoringPage_S32;
    std::int32_t MonitoringFirstStep_S32;
    std::int32_t MonitoringFirstMutex_S32;
    // Morb Monitoring: page 0 or 1.
    std::int32_t MorbPage_S32;
};

// Counters shared between the hub's threads, the background task and the
// debug pages: relaxed atomics, written by one thread, read by others.
struct GLB_STATISTICS {
    template <typename T> using A = std::atomic<T>;
    // Serial I/O per path (0 real-time, 1 serial thread).
    A<std::uint32_t> SerialIoCalls_U32[2]{};
    A<std::uint32_t> SerialIoItems_U32[2]{};
    A<std::uint64_t> SerialIoLastTick_U64[2]{};
    A<std::uint32_t> SerialIoGapLast_U32[2]{}, SerialIoGapMin_U32[2]{}, SerialIoGapMax_U32[2]{};
    A<std::uint64_t> SerialIoGapSum_U64[2]{};
    A<std::uint32_t> SerialIoLineLast_U32[2]{}, SerialIoLineMin_U32[2]{}, SerialIoLineMax_U32[2]{};
    A<std::uint32_t> SerialIoExitLast_U32[2]{}, SerialIoExitMin_U32[2]{}, SerialIoExitMax_U32[2]{};
    // Interrupt-exclusion errors: 0 real-time work, 1 serial thread, 2
    // background task (owner mark 2), 3 background task (any other mark).
    A<std::uint32_t> ExclusionErrors_U32[4]{};
    A<std::uint32_t> ExclusionLastMark_U32[4]{};
    // An owner mark met under the global lock that is not its holder's own:
    // counted for its kind (as above), and kept as the kind's last one.
    void CountExclusionError(unsigned kind, std::uint32_t mark)
    {
        ExclusionErrors_U32[kind].fetch_add(1, std::memory_order_relaxed);
        ExclusionLastMark_U32[kind].store(mark, std::memory_order_relaxed);
    }
    // Background passes: the counter the command work resets every field,
    // and the total.
    A<std::uint32_t> BgPasses_U32{0};
    A<std::uint64_t> BgPassesTotal_U64{0};
    A<std::uint32_t> BgMissedTotal_U32{0};
    A<std::uint32_t> BgMissedConsecutive_U32{0};
    A<std::uint32_t> BgMissedConsecutiveMax_U32{0};
    // Serial thread: failed DSP waits, and pauses (a failure other than a
    // time-out, or no DSP port to wait on).
    A<std::uint32_t> SerialWaitFailures_U32{0};
    A<std::uint32_t> SerialPauses_U32{0};
    // Clocked thread.
    A<std::uint32_t> ClockedCycles_U32{0};
    A<std::uint64_t> ClockedGapSum_U64{0};
    // Time-stamp-counter readings of the works.
    A<std::uint64_t> BlankingStart_U64{0}, BlankingEnd_U64{0};
    A<std::uint64_t> SendCmdStart_U64{0}, SendCmdEnd_U64{0};
    A<std::uint64_t> ClockedStart_U64{0}, ClockedEnd_U64{0};
    // Second field counter of the hub (cleared with the debug counters).
    A<std::uint32_t> FieldCounter_U32{0};
    // Debug counters of the pages.
    A<std::uint32_t> DebugCounter_U32[8]{};
    // Set by ResetDebugCounters.
    A<bool> CountersReset_B{false};
};

namespace QRV::WZ::Hardware::GV4PTP {
class SynchronizationMetadatas;
}

class CGlb : public CDataSaveGrp {
public:
    using ThumbnailCallback = std::function<void(unsigned int, unsigned int, unsigned int, unsigned char*)>;

    static constexpr unsigned LogChannel = 65;
    static constexpr unsigned LoResRecorders = 12;
    static constexpr unsigned LoResFrameSize = 204800;
    static constexpr int GbeRefused = 3712;
    static constexpr std::int16_t ShutdownSending = 127;
    static constexpr std::uint8_t ShutdownDone = 20;
    static constexpr std::size_t GenlockValueOffset = 0x78E8;
    static constexpr std::size_t DebugMailboxOffset = 0x78F8;

    CGlb(unsigned genlockOption, bool thumbnailsDisabled, bool supervisionOption, unsigned codecRefreshPeriod,
         unsigned transcodingOption, FFMpegParams params);
    ~CGlb() override;
    CGlb(const CGlb&) = delete;
    CGlb& operator=(const CGlb&) = delete;

    // ---- Debug screens (the hub's pages; dispatch by the selection).
    void v_debugScreen(bool repaint) override;
    void v_key(unsigned short key) override;
    // "Interruptions" (20 pages), "PTP", "Performance Monitoring", "Morb Monitoring".
    void debug00(bool repaint);
    void ProcessKeyDbgScreen(short key);
    void DisplayHwLogs(int show);
    void PTPDebugScreen(bool repaint);
    void PTPDebugInfo(QRV::WZ::Hardware::GV4PTP::SynchronizationMetadatas& metadata, bool valid, char* text,
                      unsigned size);
    void DisplayMonitoring(bool repaint);
    void DisplayMonitoringPg1(bool repaint);
    void DisplayMonitoringPg2(bool repaint);
    void DisplayMonitoringPg3(bool repaint);
    void DisplayMonitoringPg4(bool repaint);
    void DisplayErrorFlag(std::uint8_t flag, std::uint8_t column, std::uint8_t row);
    void ProcessKeyMonitoring(unsigned short key);
    void DisplayMorbGlobalMonitoring(bool repaint);
    void ProcessKeyMorbGlobalMonitoring(unsigned short key);
    // ---- Data save group (nothing of its own to save).
    void v_save() override {}
    void v_SaveTableCompleted() override {}
    // The remote-access server calls this when a TCP client went away.
    virtual void v_MorbTcpClientDisconnected(const MORB_IPADDRESS&) {}
    // ---- The control application's hooks.
    virtual void v_itBlanking() = 0;
    virtual void v_itSendCmd() = 0;
    virtual void v_itSendCmdEnd() = 0;
    virtual void v_processClocked() = 0;
    virtual void v_dskDisconnected(unsigned char) {}
    virtual void V_ItBlanking(int) {}

    // ---- Threads.
    // Returns once 5 fields have passed; false (real-time thread stopped)
    // when they did not within the settings' StartIntrLimitMs.
    bool startIntr();
    void startClocked();
    // Stops the three threads and logs it; a later call does nothing.
    void stopIntr();
    // Serial I/O of the real-time path or the serial thread; the number of
    // items processed.
    int ProcessSerialIo(bool fromRealTime);

    // ---- Background task.
    void bgTask();
    void ZoltTemperatureMonitoring();
    // The thumbnail step of the background task.
    void ThumbnailStep();
    ThumbnailHandler& Thumbnails() { return m_ThumbnailHandler; }
    void KjxSwitchPortsMonitoring();
    // Body of the storage-unit refresh thread.
    void StorageRefreshLoop();

    // ---- Configuration and shutdown.
    void setModuleConfig(bool all);
    void shutDown();
    int SystemStop();
    // Text of a microcode shutdown progress value.
    static std::string ShutdownProgressText(unsigned value);

    // ---- Storage.
    static QRV::STRV::Api::Management::System* GetYQ4Info();
    bool IsYQ4Board() const;
    bool IsSTrvBoard() const;

    // ---- Lo-res frames.
    int RequestLastLoResFrame(unsigned mask);
    void OnLoResFrameReceived(unsigned char* data, unsigned length, void* header, unsigned headerLength);
    bool GetLastLoResFrame(unsigned recorder, unsigned& frameId, unsigned& size, unsigned char*& data);
    void ReleaseLastLoResFrame(unsigned recorder);
    bool RegisterCallback(ThumbnailCallback callback);
    int TranscodeThumbnail(unsigned recorder, unsigned frameId, unsigned size, unsigned char* data);

    // ---- Codec-module information.
    void OnGv4InfoReceived(unsigned char* data, unsigned length, void* header, unsigned headerLength);
    GLB_GV4_INFO GetGv4Info();

    // ---- Gigabit co-processor.
    int GbeSendCommand(unsigned timeLimitMs, GBEPCUCCMD command, unsigned inputLength, void* input,
                       unsigned outputSize, void* output);
    int GbeGetAsyncCommandStatus(unsigned* status, unsigned* result);
    int GbeSetAsyncCommandStatus(unsigned status, unsigned result);
    int GbeGetRpcRequestFrame(unsigned* size, unsigned char* frame);
    int GbeSendRpcAnswerFrame(unsigned size, unsigned char* frame);

    // ---- Global microcode module.
    void GetRecordPoolsInfos(UCODE_API_RECORD_POOLS_INFOS* infos);
    void TheoreticalBitratesReset();
    void TheoreticalBitrateSet(unsigned bitrate);
    void TheoreticalBitrateSet(unsigned channel, unsigned bitrate);
    void TheoreticalBitratesUpdate();

    // ---- Control PC and boards.
    int GetDIMSize();
    static int GetCpuClock();
    static int GetMorbCfgMode();
    void UCodeExceptionRaised(OS_EXCEPTION_DEBUG_INFOS* infos);
    const void* GetPointerOnDiskInfos();
    const void* GetPointerOnPoolInfos();
    const void* GetPointerOnEnclosureInfos();
    const void* GetPointerOnMiscInfos();
    int getLine();
    static void S_Reschedule() {}

    // ---- Statistics.
    void logInfo();
    void ResetDebugCounters();
    void ResetPerfTracketVariable();

    // ---- Settings of the process's hubs: read when a hub is built.
    static GlbSettings& ProcessSettings();
    const GlbSettings& HubSettings() const { return m_Settings; }

    // ---- Read access for the threads, the pages and the tests.
    cBrzGlb* BrzGlb() const { return m_pBrzGlb_O; }
    cBrzIo* BrzIo() const { return m_pBrzIo_O; }
    CBrzGbe* BrzGbe() const { return m_pBrzGbe_O; }
    cBrzDisk* BrzDisk() const { return m_pBrzDisk_O; }
    CBrzToolBox* ToolBox() const { return m_pBrzToolBox_O; }
    CIOGlk* IOGlk() const { return m_pIOGlk_O; }
    CIOGlb* IOGlb() const { return m_pIOGlb_O; }
    CProcessRT* ProcessRT() const { return m_pProcessRT_O; }
    CProcessClocked* ProcessClocked() const { return m_pProcessClocked_O; }
    DspUartManager* UartManager() const { return m_pDspUartManager_O; }
    volatile _MMAP_COMRAM* ComRam() const { return m_pComRam_X; }
    const char* KernelRelease() const { return m_KernelRelease_c; }
    const char* BoardVendor() const { return m_BoardVendor_c; }
    const char* BiosVersion() const { return m_BiosVersion_c; }
    std::uint32_t BlankingCount() const { return m_BlankingCount_U32.load(std::memory_order_relaxed); }
    bool BgTaskLate() const { return m_BgTaskLate_B.load(std::memory_order_relaxed); }
    std::int16_t ShutdownProgress() const { return m_ShutdownProgress_S16.load(std::memory_order_relaxed); }
    QRV::Communication::UdpExchange::UdpDataExchange* UdpExchange() const { return m_pUdpExchange_O.get(); }
    bool StorageRefreshRunning() const { return m_StorageRefreshThread.joinable(); }
    GLB_STATISTICS& Statistics() { return m_Stats; }

    // The application asks the real-time thread for the microcode shutdown
    // (1); the thread sets 2 once it sent it.
    std::atomic<std::int16_t> m_ShutdownRequest_S16{0};
    std::atomic<std::int16_t> m_ShutdownProgress_S16{0};

    // Debug pages' switches, set from the pages' keys.
    std::atomic<std::uint32_t> m_SchedulingFlag_U32{0};    // bits 0 to 3 (keys A to D)
    std::atomic<std::uint32_t> m_SchedulingItCpt_U32{0};   // the counter beside it
    std::atomic<std::uint32_t> m_BgTaskDelayUs_U32{0};     // busy wait per background pass
    std::atomic<bool> m_ForceDateTime_B{false};

protected:
    friend class CProcessRT;
    friend class CProcessClocked;
    friend class DspUartManager;

    const GlbSettings m_Settings;

    // Owned objects, in the order of the data model.
    CUCodeDebugBrowser* m_pUCodeDebugBrowser_O = nullptr;
    UCODE_DEBUG_INFOS* m_pDebugMailbox_X = nullptr;   // the browser's mailbox (shared RAM + 0x78F8)
    CBrzGbe* m_pBrzGbe_O = nullptr;
    BrzPgGbe* m_pBrzPgGbe_O = nullptr;
    cBrzIo* m_pBrzIo_O = nullptr;
    CIOGlk* m_pIOGlk_O = nullptr;
    CIOGlb* m_pIOGlb_O = nullptr;
    DspUartManager* m_pDspUartManager_O = nullptr;
    CProcessRT* m_pProcessRT_O = nullptr;
    CProcessClocked* m_pProcessClocked_O = nullptr;
    bool m_IntrStopped_B = false; // stopIntr ran
    volatile _MMAP_COMRAM* m_pComRam_X = nullptr;

    std::atomic<std::uint8_t> m_FieldParity_U8{0};
    std::atomic<bool> m_BgTaskLate_B{false};
    std::int16_t m_LipSync_S16 = -1;
    std::uint32_t m_SyncMode_U32 = 0xFFFFFFFFu;

    char m_KernelRelease_c[33] = {};
    char m_BoardVendor_c[80] = {};
    char m_BiosVersion_c[76] = {};

    ThumbnailCallback m_ThumbnailCallback;
    cBrzGlb* m_pBrzGlb_O = nullptr;
    GLB_DEBUG_PAGE_STATE m_DebugPage_X{};
    std::atomic<std::uint32_t> m_BlankingCount_U32{0};
    cBrzDisk* m_pBrzDisk_O = nullptr;
    CBrzToolBox* m_pBrzToolBox_O = nullptr;
    GLB_STATISTICS m_Stats;

    std::uint64_t m_DateTimeTimer_U64 = 0;


    // Codec-module information: the block being received and the published
    // one; the lock byte is 1 free, 0 held.
    GLB_GV4_INFO m_Gv4InfoIn_X{};
    GLB_GV4_INFO m_Gv4InfoOut_X{};
    std::atomic<std::uint8_t> m_Gv4InfoLock_U8{1};

    // Lo-res slots (0 free, 1 taken by the reader, 2 being written).
    std::unique_ptr<GLB_LORES_SLOT[]> m_pLoResSlots_X;
    std::atomic<std::uint8_t> m_LoResLock_U8[LoResRecorders]{};
    std::uint32_t m_LoResLastDelivered_U32[LoResRecorders] = {};

    std::uint64_t m_TemperatureTimer_U64 = 0;
    std::uint64_t m_SwitchPortTimer_U64 = 0;

    // The "Syslog Messages" page: a log viewer over the process's log server.
    std::unique_ptr<CLogViewerScreen> m_pLogViewer_O;

    // Storage-unit refresh thread.
    QRV::Generic::Event m_StorageRefreshEvent;
    std::thread m_StorageRefreshThread;
    std::atomic<bool> m_StorageRefreshStop_B{false};

    bool m_ThumbnailsDisabled_B;
    std::uint32_t m_TranscodingOption_U32;
    FFMpegParams m_FFMpegParams;
    ThumbnailHandler m_ThumbnailHandler;
    // The background task's thumbnail step: the start and stop gate, the
    // recorders asked for next (all ones at rest) and when they were last.
    std::uint64_t m_ThumbnailStartStopTimer_U64 = 0;
    std::uint32_t m_RecorderMask_U32 = 0xFFFFFFFFu;
    std::uint64_t m_TimeLastRequested_U64 = 0;

    // UDP data exchange with the main board; null when it could not be
    // created. Its listener thread calls OnGv4InfoReceived (id 0) and
    // OnLoResFrameReceived (id 2).
    std::unique_ptr<QRV::Communication::UdpExchange::UdpDataExchange> m_pUdpExchange_O;

private:
    void Construct(unsigned genlockOption, bool supervisionOption, unsigned codecRefreshPeriod);
    static void WaitTsc(unsigned ms);
    void ReadIdentity();
    void CreateOutputs(unsigned genlockOption);
    void LogBanner();
    void LogDateTimeLinks();
    void StartUdpExchange();
    void StopStorageRefresh();
    void DeleteOwned();
    // The background pass's look at the lock's owner mark.
    void CountLeftOwnerMark();
};

// The published hub: set once its construction is complete, cleared when it
// is destroyed.
extern CGlb* GL_pGlb_O;
