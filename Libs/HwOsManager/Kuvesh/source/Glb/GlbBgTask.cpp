// One pass of the hub's background work, run by the control application's
// loop: the microcode modules, the remote-access server, the supervisor, the
// data save groups, disk changes, the boards' date and time, the gigabit
// downloader, the microcode debug data, the board temperatures and the switch
// ports. Also the storage unit's refresh thread.
#include "Glb.h"
#include "GlbLog.h"
#include "GlbScreenHelpers.h"

#include <BrzDisk.h>
#include <BrzGbe.h>
#include <BrzGlb.h>
#include <ClockValue.h>
#include <Core/System/Os/RootedPath.h>
#include <Debug.h>
#include <DebugCharacters.h>
#include <HwOsBase/BrzToolBox.h>
#include <HwOsBase/GlobalIntLock.h>
#include <UCodeDebugBrowser.h>
#include <UCodeDebugScreen.h>
#include <HwOsBase/GlobalReference.h>
#include <HwOsBase/ProcessRT.h>
#include <Monitoring.h>
#include <MorbServer.h>
#include <NqzTimer.h>
#include <ParameterStore/Config.h>
#include <QRV/STRV/Api/System.h>
#include <Qrv/Tavrolix/SystemTools/Net/Network.h>
#include <Switch/ISwitch.h>
#include <SysLogServer.h>
#include <TimeMeasure.h>
#include <TscTimer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int TemperatureThreshold = 2000; // millidegrees
constexpr unsigned DownloaderStepsPerPass = 20;
constexpr unsigned ResetBlankingCount = 700;

using GlbLog::Log;

void Marker(char c)
{
    DebugCharacters::DebugMemoryBgLevel2(c);
}

// A timing label around one step, when the time measure is published.
class Timed {
public:
    explicit Timed(const char* name) : m_measure(gpMeasure)
    {
        if (m_measure != nullptr)
            m_measure->startBkg(name, false);
    }
    ~Timed()
    {
        if (m_measure != nullptr)
            m_measure->endBkg();
    }
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;

private:
    CTimeMeasure* m_measure;
};

bool Elapsed(unsigned long long since, unsigned long long ms)
{
    return GL_NqzTimer_O.IsTimeElapsed(since, GL_NqzTimer_O.TimeToTick(ms, 1000));
}

// A busy wait on the time-stamp counter; the wall clock bounds it too (a
// counter that does not move, or one not calibrated yet).
void BusyWait(std::uint32_t us)
{
    const std::uint64_t ticks = CTscTimer::getFrequency() / 1000000 * us;
    const std::uint64_t start = CTscTimer::ReadCounter();
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
    while (CTscTimer::ReadCounter() - start < ticks && std::chrono::steady_clock::now() < until) {
    }
}

// The first token of a hwmon file as a decimal integer; false when the file
// cannot be opened or holds no number. At most 31 characters are read.
bool ReadTemperature(const char* path, int& value)
{
    std::FILE* file = std::fopen(Jvx::Os::RootedPath(path).c_str(), "re");
    if (file == nullptr)
        return false;
    char token[32] = {};
    const int got = std::fscanf(file, "%31s", token);
    std::fclose(file);
    if (got != 1)
        return false;
    char* end = nullptr;
    const long v = std::strtol(token, &end, 10);
    if (end == token)
        return false;
    // Millidegrees of any real sensor fit; a wild value is held at the ends.
    value = static_cast<int>(std::clamp<long>(v, -1000000000L, 1000000000L));
    return true;
}

} // namespace

// The owner mark is read under the global lock. A board's PC runs this pass
// only while no interrupt work holds the lock, so a mark it sees is one that
// nobody holding the lock any more left behind; here the pass runs on a
// processor of its own, beside the real-time work and its trace marks, and
// the lock gives it the same view. A mark left behind is counted once: it
// is cleared as it is counted, since nobody holds the lock.
void CGlb::CountLeftOwnerMark()
{
    ZoltHeldLock lock(__FILE__, __LINE__);
    if (const std::uint32_t mark = GL_InterruptExclusionCounter_U32; mark != 0) {
        m_Stats.CountExclusionError(mark == 2 ? 2 : 3, mark);
        GL_InterruptExclusionCounter_U32 = 0;
    }
    lock.Leave(__FILE__, __LINE__);
}

void CGlb::bgTask()
{
    static bool lastUcodeDebugActiveStatus = false;
    static Qrv::Tavrolix::MiniScheduler mpuCodeDebugBrowserScheduler;

    Marker('r');
    if (m_pBrzGlb_O != nullptr)
        m_pBrzGlb_O->BgTask();
    m_Stats.BgPasses_U32.fetch_add(1, std::memory_order_relaxed);
    m_Stats.BgPassesTotal_U64.fetch_add(1, std::memory_order_relaxed);
    if (m_BlankingCount_U32.load(std::memory_order_relaxed) == ResetBlankingCount)
        ResetPerfTracketVariable();
    CountLeftOwnerMark();

    Marker('s');
    if (MorbServer* server = GL_pMorbServer_O) {
        Timed t("CMorbServer::bgTask");
        server->BgTask();
    }
    Marker('t');
    if (CMonitoring* monitoring = GL_pMonitoring_O) {
        Timed t("CMonit::bgTask");
        monitoring->BgTask();
    }
    Marker('u');
    {
        Timed t("DSG::bgTask");
        CDataSaveGrp::BgTask();
    }

    Marker('v');
    {
        Timed t("CGlb::others");
        if (m_SchedulingFlag_U32.load(std::memory_order_relaxed) & 0x8)
            m_SchedulingItCpt_U32.fetch_add(1, std::memory_order_relaxed);
        if (const std::uint32_t delayUs = m_BgTaskDelayUs_U32.load(std::memory_order_relaxed); delayUs != 0)
            BusyWait(delayUs);
        if (m_pBrzDisk_O != nullptr)
            m_pBrzDisk_O->HasChanged();
    }

    Marker('w');
    if (m_ForceDateTime_B.load() || Elapsed(m_DateTimeTimer_U64, m_Settings.DateTimePeriodS * 1000ull)) {
        Log("Send date/time to boards");
        CBrzToolBox::SetCurrentDateTimeOnBoards();
        m_ForceDateTime_B = false;
        m_DateTimeTimer_U64 = GL_NqzTimer_O.GetCurrentTick();
    }

    Marker('x');
    {
        Timed t("CGlb::Thumbnail");
        ThumbnailStep();
    }

    Marker('y');
    if (CBrzGbeDownloader* downloader = GL_pTheGbeDownloader_O) {
        for (unsigned step = 0; step < DownloaderStepsPerPass; ++step)
            downloader->BgTask();
    }

    Marker('z');
    {
        Timed t("CGlb::FetchUCodeData");
        const bool hubPageWithoutData =
            CDebug::m_Type == 0 && CDebug::m_Cat == 15 && (CDebug::m_Num == 1 || CDebug::m_Num == 14);
        const bool wanted = CDebug::m_DebugOn && (CDebug::m_Type == 7 || (CDebug::m_Type == 0 && !hubPageWithoutData));
        if (wanted) {
            if (!lastUcodeDebugActiveStatus) {
                Log("uCode debug data reading : active");
                lastUcodeDebugActiveStatus = true;
            }
            if (m_pUCodeDebugBrowser_O != nullptr && mpuCodeDebugBrowserScheduler.IsNewField(GlobalReference.load(), 5)) {
                // The browser fetches the debug block at shared RAM + 0x78F8,
                // then the microcode screens take their periodic step.
                m_pUCodeDebugBrowser_O->FetchDebugDatas(m_pDebugMailbox_X);
                CUCodeDebugScreen::S_PeriodicTask(11);
            }
        } else if (lastUcodeDebugActiveStatus) {
            lastUcodeDebugActiveStatus = false;
            Log("uCode debug data reading : inactive");
        }
    }

    Marker('&');
    {
        Timed t("CGlb::Temperatures");
        ZoltTemperatureMonitoring();
        KjxSwitchPortsMonitoring();
    }
    Marker('@');
}

namespace {

using GlbScreens::Param;

constexpr unsigned ThumbnailStartStopGateMs = 10000;
constexpr unsigned ThumbnailFramesPerPass = 2;

} // namespace

void CGlb::ThumbnailStep()
{
    const unsigned n = Param(CFG_PARAM_NB_RECORDER, 0);
    if (!m_ThumbnailsDisabled_B && n != 0) {
        const bool wanted = Param(CFG_PARAM_CTRL_WXN_ZUB, 0) != 0;
        if (!m_ThumbnailCallback && wanted) {
            if (Elapsed(m_ThumbnailStartStopTimer_U64, ThumbnailStartStopGateMs)) {
                m_ThumbnailStartStopTimer_U64 = GL_NqzTimer_O.GetCurrentTick();
                m_ThumbnailHandler.ComputeExtension(Param(CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1, 2));
                m_ThumbnailCallback = [this](unsigned recorder, unsigned frameId, unsigned size, unsigned char* data) {
                    TranscodeThumbnail(recorder, frameId, size, data);
                };
                m_ThumbnailHandler.Start(n);
            }
        } else if (m_ThumbnailCallback && !wanted) {
            if (Elapsed(m_ThumbnailStartStopTimer_U64, ThumbnailStartStopGateMs)) {
                m_ThumbnailStartStopTimer_U64 = GL_NqzTimer_O.GetCurrentTick();
                m_ThumbnailCallback = nullptr;
                m_ThumbnailHandler.Stop();
            }
        } else if (m_ThumbnailCallback && wanted && m_FFMpegParams.AutomatedRestart_B) {
            m_ThumbnailHandler.Restart(n);
        }
    }

    if (m_ThumbnailHandler.IsStarting()) {
        m_ThumbnailHandler.ProcessPipeInitialization(n);
        return;
    }
    if (!m_ThumbnailHandler.IsStarted() || n == 0 || !m_ThumbnailCallback)
        return;
    m_ThumbnailHandler.ProcessTranscoding(m_TranscodingOption_U32);
    // A boost goes into its pipe a slice a pass, whether a frame comes or not.
    m_ThumbnailHandler.ContinueBoosts();

    // Requests go to the board two recorders at a time.
    const unsigned recorders = std::min(n, LoResRecorders);
    const std::uint32_t present = (1u << recorders) - 1;
    if (m_RecorderMask_U32 == 0xFFFFFFFFu &&
        Elapsed(m_TimeLastRequested_U64, m_ThumbnailHandler.FrameRequestPeriod())) {
        m_RecorderMask_U32 = 3;
        m_TimeLastRequested_U64 = GL_NqzTimer_O.GetCurrentTick();
    }
    if (m_RecorderMask_U32 != 0xFFFFFFFFu) {
        if (const std::uint32_t asked = m_RecorderMask_U32 & present; asked != 0)
            RequestLastLoResFrame(asked);
        m_RecorderMask_U32 <<= 2;
        if ((m_RecorderMask_U32 & present) == 0)
            m_RecorderMask_U32 = 0xFFFFFFFFu;
    }

    // The newest frame of each recorder, once; at most two per pass.
    unsigned handed = 0;
    for (unsigned recorder = 0; recorder < recorders && handed < ThumbnailFramesPerPass; ++recorder) {
        unsigned frameId = 0, size = 0;
        unsigned char* data = nullptr;
        if (!GetLastLoResFrame(recorder, frameId, size, data))
            continue;
        if (frameId != m_LoResLastDelivered_U32[recorder]) {
            m_LoResLastDelivered_U32[recorder] = frameId;
            ++handed;
            if (m_ThumbnailCallback)
                m_ThumbnailCallback(recorder, frameId, size, data);
        }
        ReleaseLastLoResFrame(recorder);
    }
}

void CGlb::ZoltTemperatureMonitoring()
{
    static bool firstCall = true;
    static int lastRefTemp1 = 0, lastRefTemp2 = 0, lastRefTemp3 = 0, lastRefTemp4 = 0, lastRefTemp5 = 0,
               lastRefTemp6 = 0, lastRefTemp7 = 0;
    if (!firstCall && !Elapsed(m_TemperatureTimer_U64, m_Settings.TemperaturePeriodS * 1000ull))
        return;
    firstCall = false;
    static const char* const Paths[7] = {
        "/sys/class/hwmon/hwmon0/temp1_input", "/sys/class/hwmon/hwmon0/temp2_input",
        "/sys/class/hwmon/hwmon0/temp3_input", "/sys/class/hwmon/hwmon0/temp4_input",
        "/sys/class/hwmon/hwmon0/temp5_input", "/sys/class/hwmon/hwmon1/temp1_input",
        "/sys/class/hwmon/hwmon1/temp2_input"};
    int* const last[7] = {&lastRefTemp1, &lastRefTemp2, &lastRefTemp3, &lastRefTemp4,
                          &lastRefTemp5, &lastRefTemp6, &lastRefTemp7};
    int value[7] = {};
    bool changed = false;
    for (int i = 0; i < 7; ++i) {
        if (ReadTemperature(Paths[i], value[i]) && std::llabs(static_cast<long long>(value[i]) - *last[i]) > TemperatureThreshold)
            changed = true;
    }
    if (changed) {
        for (int i = 0; i < 7; ++i)
            *last[i] = value[i];
        Log("ZOLT temperatures [ Cores ] 1:%6d | 2:%6d 3:%6d 4:%6d 5:%6d", value[0], value[1], value[2], value[3],
            value[4]);
        Log("                  [ACPI TZ] 1:%6d   2:%6d", value[5], value[6]);
    }
    m_TemperatureTimer_U64 = GL_NqzTimer_O.GetCurrentTick();
}

void CGlb::KjxSwitchPortsMonitoring()
{
    static bool firstCall = true;
    static bool lastZoltUp = false, lastZoltPortCabled = false, lastPCLan1Up = false, lastPCLan2Up = false,
                lastVP4Up = false, lastUcodeUp = false, lastQrvLnkUp = false, lastSTRVUp = false,
                lastCodec1Up = false, lastCodec2Up = false, lastDualPCLanEnabled = false,
                lastRedundancyEnabled = false;
    if (!firstCall && !Elapsed(m_SwitchPortTimer_U64, m_Settings.SwitchPortPeriodMs))
        return;
    firstCall = false;
    bool changed = false;
    auto take = [&changed](bool& last, bool now) {
        if (last != now) {
            last = now;
            changed = true;
        }
    };
    if (const Qrv::HwOsManager::ISwitch* sw = Qrv::Tavrolix::SystemTools::Net::Network::GetInstance().GetSwitch()) {
        take(lastZoltUp, sw->IsZoltUp());
        take(lastZoltPortCabled, sw->IsZoltPortCabled());
        take(lastPCLan1Up, sw->IsPCLan1Up());
        take(lastPCLan2Up, sw->IsPCLan2Up());
        take(lastVP4Up, sw->IsVp4Up());
        take(lastUcodeUp, sw->IsUcodeUp());
        take(lastQrvLnkUp, sw->IsQrvLnkUp());
        take(lastSTRVUp, sw->IsStrvUp());
        take(lastCodec1Up, sw->IsCodec1Up());
        take(lastCodec2Up, sw->IsCodec2Up());
        take(lastDualPCLanEnabled, sw->IsDualPcLanEnabled());
        take(lastRedundancyEnabled, sw->IsRedundancyEnabled());
    }
    if (changed) {
        Log("Switch ports : PCLan1[%d] PCLan2[%d] Vp4[%d] UCode[%d] QrvLnk[%d] STRV[%d] GV41[%d] GV42[%d]",
            lastPCLan1Up, lastPCLan2Up, lastVP4Up, lastUcodeUp, lastQrvLnkUp, lastSTRVUp, lastCodec1Up, lastCodec2Up);
        Log("               Zolt[%d] ZoltPortCabled[%d] DualPCLanEnabled[%d] RedundancyEnabled[%d]", lastZoltUp,
            lastZoltPortCabled, lastDualPCLanEnabled, lastRedundancyEnabled);
    }
    m_SwitchPortTimer_U64 = GL_NqzTimer_O.GetCurrentTick();
}

void CGlb::StorageRefreshLoop()
{
    while (!m_StorageRefreshStop_B.load()) {
        m_StorageRefreshEvent.Wait(std::chrono::milliseconds(m_Settings.StorageRefreshPeriodMs));
        if (m_StorageRefreshStop_B.load())
            break;
        auto* storage = GetYQ4Info();
        storage->RefreshData();
        storage->RefreshLogInfo();
        storage->RefreshOrchestrator();
    }
}
