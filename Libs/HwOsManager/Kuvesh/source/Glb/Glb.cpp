// The hub's construction, configuration step, shutdown and destruction.
#include "Glb.h"
#include "GlbLog.h"
#include "GlbScreenHelpers.h"

#include "TimePointHandler.h"

#include <BrzBase.h>
#include <BrzDisk.h>
#include <BrzGbe.h>
#include <BrzGlb.h>
#include <BrzMonitoring.h>
#include <BrzPgGbe.h>
#include <ComramDriverApi.h>
#include <ParameterStore/Config.h>
#include <Conio.h>
#include <FeedMonitoringManagement.h>
#include <HwOsBase/BrzToolBox.h>
#include <HwOsBase/GlobalIntLock.h>
#include <IoGlk.h>
#include <LogViewerScreen.h>
#include <Monitoring.h>
#include <MorbHooks.h>
#include <MorbServer.h>
#include <NqzTimer.h>
#include <QRV/STRV/Api/SystemSnapshot.h>
#include <QRV/SockApi/BoardNet.h>
#include <ParameterStore/SharedConfiguration.h>
#include <SysLogServer.h>
#include <ThreadFault.h>
#include <TscTimer.h>
#include <UCodeDebugBrowser.h>
#include <UCodeDebugScreen.h>
#include <VcodecsManagement.h>
#include <WzDriverApi.h>

#include <Core/System/Os/RootedPath.h>

#include <sys/utsname.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

// Brings up the hub's modules in a fixed order, applies configuration values to the genlock, audio
// and input modules, follows the microcode's shutdown and frees the modules again. The constructor
// hands over to Construct, which fills the owned pointers step by step; if a step throws, the same
// DeleteOwned that serves the destructor releases what exists so far. GL_pGlb_O is set once the
// outputs and saved tables are ready, and the UDP exchange starts last because its callbacks write
// into the hub. RTSendCmd is called here only inside UnderLock. shutDown works on modules that the
// destructor deletes, so it has to come before destruction.
CGlb* GL_pGlb_O = nullptr;

// The arguments travel on as a va_list, so the format and its arguments must match as for printf.
void GlbLog::Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CSysLogServer::GetInstance().mTavrolixSource.VLogMessage(CGlb::LogChannel, 1, 0, 0, 0, format, args);
    va_end(args);
}

namespace {

using Hardware = Qrv::Tavrolix::Hardware::ServerHardware;

using GlbScreens::Param;
using GlbLog::Log;

// The shutdown lines: code 1, value 1, flag 1.
void LogFlagged(const char* text)
{
    // The text is passed as an argument of "%s", so a percent sign in it is printed and not taken
    // for a conversion.
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(CGlb::LogChannel, 1, 1, 1, 1, "%s", text);
}

// The genlock whose vertical counter the command statistics record.
std::atomic<CIOGlk*> g_lineSource{nullptr};

// Registered as a plain function pointer, so it finds the genlock through g_lineSource and not
// through a hub. The acquire load pairs with the release store in CreateOutputs: whoever sees the
// pointer also sees the finished object.
int CurrentVideoLine()
{
    CIOGlk* glk = g_lineSource.load(std::memory_order_acquire);
    // Keeps the low nine bits, 0 to 511: a count of 625 would come back as 113. Without a genlock
    // the line is 0.
    return glk != nullptr ? (glk->GetVcnt() & 0x1FF) : 0;
}

// First line of a rooted file, at most `size` - 1 characters (line end
// included when it fits); false when the file cannot be opened or is empty.
bool FirstLine(const char* path, char* out, std::size_t size)
{
    // Ended before the open, so the buffer is a valid empty string on the early return too. The
    // size must be at least 1.
    out[0] = '\0';
    // The "e" mode opens the file close-on-exec, so a child process started meanwhile does not
    // inherit the handle.
    std::FILE* file = std::fopen(Jvx::Os::RootedPath(path).c_str(), "re");
    if (file == nullptr)
        return false;
    const bool read = std::fgets(out, static_cast<int>(size), file) != nullptr;
    std::fclose(file);
    // After a read error the contents of the fgets buffer are not defined, so it is emptied again.
    if (!read)
        out[0] = '\0';
    return read && out[0] != '\0';
}

// The size must be at least 1, since size - 1 is unsigned and would wrap at 0. A 79-byte field
// takes at most 78 characters, with the terminator at index 78 at the latest. strnlen also keeps
// the read of the source within that bound.
void Copy(char* to, std::size_t size, const char* from)
{
    // As much of the text as the field holds, always ended.
    const std::size_t length = strnlen(from, size - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

// Sends the pending module commands under the global interrupt-exclusion
// lock, as the real-time command work does: the mailbox takes no lock of
// its own.
template <typename F> void UnderLock(F&& work)
{
    // The work has to return normally: the enable call below is reached only by falling through,
    // not when an exception leaves. The file and line passed are those of this template, whoever
    // the caller is.
    ZoltDisableInterrupt(__FILE__, __LINE__);
    work();
    ZoltEnableInterrupt(__FILE__, __LINE__);
}

// A free function because the hook is installed by address; it passes the event on to the hub's
// member function.
void DisconnectedHook(CGlb* hub, const MORB_IPADDRESS& address)
{
    if (hub != nullptr)
        hub->v_MorbTcpClientDisconnected(address);
}

// Runs one module's start; a failure reaches the caller naming the module.
template <typename F> void Start(const char* module, F&& start)
{
    // The work runs before Start returns, so callers may capture their locals by reference. An
    // exception not derived from std::exception passes through without a module name.
    try {
        start();
    } catch (const GlbStartError&) {
        // This error already names its module; wrapping it again would put a second name in front.
        throw;
    } catch (const std::exception& e) {
        // With the module "CIOGlk" and the reason "no device" the caller reads "CIOGlk: no
        // device".
        throw GlbStartError(module, e.what());
    }
}

} // namespace

// The base class is initialized before the member, so the message is built from the module name
// before that name is moved away.
GlbStartError::GlbStartError(std::string module, const std::string& reason)
    : std::runtime_error(module + ": " + reason), m_Module(std::move(module))
{
}

// One object for the whole process, created on the first call. Changes made through the reference
// before a hub is constructed are seen by its constructor.
GlbSettings& CGlb::ProcessSettings()
{
    static GlbSettings settings;
    return settings;
}

// The thumbnail handler is built from m_FFMpegParams and not from the moved-from argument, so that
// member must stay declared before the handler. The empty parentheses after the slot array zero
// every slot.
CGlb::CGlb(unsigned genlockOption, bool thumbnailsDisabled, bool supervisionOption, unsigned codecRefreshPeriod,
           unsigned transcodingOption, FFMpegParams params)
    : CDataSaveGrp(true), m_Settings(ProcessSettings()), m_pLoResSlots_X(new GLB_LORES_SLOT[LoResRecorders]()),
      m_ThumbnailsDisabled_B(thumbnailsDisabled), m_TranscodingOption_U32(transcodingOption),
      m_FFMpegParams(std::move(params)),
      m_ThumbnailHandler(m_FFMpegParams.AutomatedRestart_B, m_FFMpegParams.RestartHour_U8,
                         m_FFMpegParams.RestartMinute_U8, m_FFMpegParams.RestartEveryNDays_U32,
                         m_FFMpegParams.LoResMode_B, m_FFMpegParams.LoResDirectory)
{
    // The destructor does not run for an object whose constructor throws, so the cleanup has to
    // happen here. The refresh thread is joined before anything is deleted, and destroying a
    // std::thread that is still joinable would end the program.
    try {
        Construct(genlockOption, supervisionOption, codecRefreshPeriod);
    } catch (...) {
        // Nothing the hub started outlives a failed construction.
        StopStorageRefresh();
        DeleteOwned();
        // The caller still receives the original error, with the module name that Start gave it.
        throw;
    }
}

// Each object is stored in its pointer as soon as it exists, so DeleteOwned can release a
// half-built hub. This relies on the pointers being null beforehand. Later steps use earlier ones:
// the debug browser needs the storage, gigabit and shared RAM pointers, and the stop command needs
// m_pBrzGlb_O.
void CGlb::Construct(unsigned genlockOption, bool supervisionOption, unsigned codecRefreshPeriod)
{
    // Zero selects 50 Hz for the time points below, any other value 60000/1001, about 59.94 Hz.
    const unsigned standard = Param(CFG_PARAM_VIDEO_STANDARD);

    // 2. Supervision.
    Start("CMonitoring", [&] { GL_pMonitoring_O = new CMonitoring(supervisionOption); });

    // 3. The shared RAM window.
    if (ComramDriverApi* comram = GL_FeskoInterface_X.pComramDriverApi_O) {
        // The window is taken only when the driver returns 0. Step 10 tests m_pComRam_X for null
        // before it works out any address in it.
        volatile _MMAP_COMRAM* window = nullptr;
        if (comram->GetComramPointer(0, &window) == 0)
            m_pComRam_X = window;
    }

    // 4. The real-time and clocked threads, not started.
    m_pProcessRT_O = new CProcessRT(this);
    m_pProcessClocked_O = new CProcessClocked(this);
    // These are static and outlive a single hub, so each construction starts them afresh.
    CProcessRT::S_NumIntr_i = 0;
    CProcessRT::ResetWatchdog();

    // 5. The remote-access server.
    MORBSERVERPARAM morb{GL_MorbFlag_U32.load(), this, 0};
    Start("MorbServer", [&] { GL_pMorbServer_O = new MorbServer(&morb); });
    MorbSetTcpClientDisconnectedHook(&DisconnectedHook);

    // 6. Microcode modules and the gigabit channel. The downloader a previous
    // hub left points at that hub's deleted gigabit module: replaced.
    m_pBrzGlb_O = new cBrzGlb();
    m_pBrzGbe_O = new CBrzGbe();
    m_pBrzPgGbe_O = new BrzPgGbe();
    delete GL_pTheGbeDownloader_O;
    GL_pTheGbeDownloader_O = new CBrzGbeDownloader(m_pBrzGbe_O, GL_pConfig_O);
    m_pBrzIo_O = new cBrzIo();

    // 7. Storage.
    if (IsSTrvBoard()) {
        // Only this board type gets a storage module; on others the debug browser is handed
        // whatever m_pBrzDisk_O holds, normally null.
        Start("cBrzDisk", [this] { m_pBrzDisk_O = new cBrzDisk(); });
    } else if (IsYQ4Board()) {
        // The first refresh runs on the constructing thread, so a failing storage unit stops
        // construction with its name. Later refreshes belong to the thread started below.
        Start("Storage unit", [] { GetYQ4Info()->RefreshData(); });
        // Cleared before the thread exists, so its loop cannot meet an old stop request.
        m_StorageRefreshStop_B = false;
        // A refresh that lets an exception out stops the thread, told as
        // the program's fault, as the hub's other threads do.
        m_StorageRefreshThread =
            std::thread([this] { QrvPlatform::RunThreadBody("StorageRefresh", [this] { StorageRefreshLoop(); }); });
    }

    // 8. Toolbox.
    Start("CBrzToolBox", [this] { m_pBrzToolBox_O = new CBrzToolBox(SYS_CTL_BOARD_TYPE_UNKNOWN); });

    // 9. Time points on the rate of the video standard.
    Qrv::Tavrolix::TimePoints::TimePointHandler::Instance().Init(
        standard != 0 ? Qrv::TimePoints::Rate{60000, 1001} : Qrv::TimePoints::Rate{50, 1});

    // 10. The microcode debug browser, on the debug areas of the shared RAM,
    // with the gigabit page renderer.
    {
        UCODE_DEBUG_BROWSER_INIT_PARAMS params;
        params.RateFlag = standard != 0 ? 1 : 0;
        params.pDisk = m_pBrzDisk_O;
        params.pGbeRenderer = m_pBrzPgGbe_O;
        if (m_pComRam_X != nullptr) {
            // The browser and its screens read these areas byte-wise and volatile.
            auto* base = const_cast<std::uint8_t*>(reinterpret_cast<volatile std::uint8_t*>(m_pComRam_X));
            // The areas are found by their offsets in _MMAP_COMRAM, so a change of that layout
            // moves them here as well. Without the window none of these addresses is computed.
            params.pMailbox = reinterpret_cast<UCODE_DEBUG_INFOS*>(base + offsetof(_MMAP_COMRAM, DebugMailbox));
            params.pOsInfos = reinterpret_cast<OS_RT_DEBUG_INFOS*>(base + offsetof(_MMAP_COMRAM, Area6AE4));
            params.pGbeArea = base + offsetof(_MMAP_COMRAM, GbeArea);
            params.pSdtiInfos = reinterpret_cast<SDTI_INFOS*>(base + offsetof(_MMAP_COMRAM, SdtiInfos));
            params.pSdtiQueues = base + offsetof(_MMAP_COMRAM, Area4CE4);
        }
        m_pDebugMailbox_X = params.pMailbox;
        m_pUCodeDebugBrowser_O = new CUCodeDebugBrowser(&params);
    }

    // 11. Codec, PTP and feed management; temperatures.
    const unsigned codecs = GL_pConfig_O != nullptr ? GL_pConfig_O->GetPhysicalCodecCount() : 0;
    // Value 7 runs codec management in IP mode and adds the PTP grabbers and feed monitoring. Any
    // other value runs it in SDI mode without them.
    if (Param(CFG_PARAM_VIDEO_3G_DUAL_MODE) == 7) {
        Start("CVcodecsManagement", [&] { CVcodecsManagement::Init(CVcodecsManagement::IP, codecs, codecRefreshPeriod); });
        Start("PTPClockGrabber", [&] { PTPClockGrabber::Init(standard == 0); });
        // Only the low byte of the option is passed, as for the genlock in CreateOutputs: 0x102
        // arrives as 2.
        Start("PTPSynchronizationMetadatasGrabber", [&] { PTPSynchronizationMetadatasGrabber::Init(genlockOption & 0xFF); });
        Start("CFeedMonitoringManagement", [] { CFeedMonitoringManagement::Init(); });
    } else {
        Start("CVcodecsManagement", [&] { CVcodecsManagement::Init(CVcodecsManagement::SDI, codecs, codecRefreshPeriod); });
    }
    Start("CTemperaturesMonitoring", [] { CTemperaturesMonitoring::Init(); });

    // 12. Identity texts.
    ReadIdentity();

    // 13. The hub's pages and the log server's; the data save group page is the base's.
    m_pLogViewer_O = std::make_unique<CLogViewerScreen>(CSysLogServer::GetInstance());
    NewAddDebugScreen(0, 15, 0, "Interruptions");
    NewAddDebugScreen(0, 15, 1, "Syslog Messages");
    NewAddDebugScreen(0, 15, 2, "PTP");
    NewAddDebugScreen(0, 15, 14, "Performance Monitoring");
    NewAddDebugScreen(6, 13, 0, "Morb Monitoring");

    // 14. Output objects.
    Start("CIOGlk", [&] { CreateOutputs(genlockOption); });

    // 15. The serial thread runs from here on.
    Start("DspUartManager", [this] { m_pDspUartManager_O = new DspUartManager(this); });

    // 16. Banner.
    LogBanner();

    // 17.
    m_ShutdownRequest_S16 = 0;
    m_ShutdownProgress_S16 = 0;
    m_DebugPage_X = GLB_DEBUG_PAGE_STATE{};
    // Together with the 0xFFFFFFFF below this marks that nothing has been applied yet.
    // setModuleConfig compares against both, so its first call sends the lip sync and the sync
    // mode unless a parameter happens to equal its marker.
    m_LipSync_S16 = -1;
    m_SyncMode_U32 = 0xFFFFFFFFu;

    // 18. Date-and-time links.
    LogDateTimeLinks();

    // 19. The first date-and-time send comes one period from now.
    m_ForceDateTime_B = false;
    m_DateTimeTimer_U64 = GL_NqzTimer_O.GetCurrentTick();

    // 20. The microcode stops.
    UnderLock([this] {
        m_pBrzGlb_O->SystemStop();
        // The real-time thread is created but not started in this sequence, so the stop command is
        // sent from here, under the same lock that covers its creation.
        m_pBrzGlb_O->RTSendCmd();
    });

    // 21. Let it settle, then reload the saved tables.
    WaitTsc(m_Settings.MicrocodeStopWaitMs);
    Start("CDataSaveGrp", [] { LoadTable(Param(CFG_PARAM_LOADTABLE) != 0); });

    // 22. Published.
    GL_pGlb_O = this;
    m_SchedulingFlag_U32 = 1;

    // 24. The state the exchange's handlers fill, reset before the exchange
    // starts: its thread may deliver the first codec information or low
    // resolution frame at once, and a reset after it would wipe or tear it.
    m_ThumbnailCallback = nullptr;
    m_Gv4InfoIn_X = GLB_GV4_INFO{};
    m_Gv4InfoOut_X = GLB_GV4_INFO{};
    for (unsigned i = 0; i < LoResRecorders; ++i) {
        m_pLoResSlots_X[i].FrameId_U32 = 0;
        m_pLoResSlots_X[i].Size_U32 = 0;
        m_LoResLastDelivered_U32[i] = 0;
    }
    m_TemperatureTimer_U64 = GL_NqzTimer_O.GetCurrentTick();

    // 23. The UDP data exchange with the main board.
    StartUdpExchange();
}

void CGlb::WaitTsc(unsigned ms)
{
    // Zero also skips the timer below and with it the calibration.
    if (ms == 0)
        return;
    // The first timer of the process calibrates the counter (2 s, once).
    CTscTimer timer(2000);
    // The product is 32 bits wide, so 500 ms gives 500000, and waits above 4294967 ms would wrap
    // to a short one.
    timer.reset(ms * 1000u);
    // The wall clock bounds the wait too: a counter that does not move
    // (a test's) never holds construction for good.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Whichever clock runs out first ends the wait. The deadline is taken after the timer was
    // built, so calibration does not use up any of it.
    while (!timer.isTimedOut() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Fills the three texts that LogBanner prints. Files that cannot be read give "Unknown", with one
// exception for the system vendor below.
void CGlb::ReadIdentity()
{
    utsname name{};
    if (uname(&name) == 0)
        Copy(m_KernelRelease_c, sizeof m_KernelRelease_c, name.release);
    else
        Copy(m_KernelRelease_c, sizeof m_KernelRelease_c, "Unknown");

    char line[79];
    if (!FirstLine("/sys/devices/virtual/dmi/id/board_vendor", line, sizeof line)) {
        Copy(m_BoardVendor_c, sizeof m_BoardVendor_c, "Unknown");
    } else if (std::strncmp(line, "congatec", 8) == 0) {
        // The test is on a prefix because fgets leaves the line end in the text: "congatec"
        // followed by a newline still matches.
        Copy(m_BoardVendor_c, sizeof m_BoardVendor_c, "Congatec");
    } else if (std::strncmp(line, "To be filled", 12) == 0) {
        // The board vendor is only a placeholder text here, so the system vendor is consulted
        // instead.
        char system[79];
        const std::string path = Jvx::Os::RootedPath("/sys/devices/virtual/dmi/id/sys_vendor");
        // Opened once just to tell two cases apart: a file that cannot be opened leaves the vendor
        // empty, while one that opens but does not start with ADLINK gives "Unknown".
        if (std::FILE* file = std::fopen(path.c_str(), "re")) {
            std::fclose(file);
            const bool read = FirstLine("/sys/devices/virtual/dmi/id/sys_vendor", system, sizeof system);
            Copy(m_BoardVendor_c, sizeof m_BoardVendor_c,
                 read && std::strncmp(system, "ADLINK", 6) == 0 ? "ADLINK" : "Unknown");
        } else {
            m_BoardVendor_c[0] = '\0';
        }
    } else {
        // Other vendors are kept as read, including the line end if it fitted.
        Copy(m_BoardVendor_c, sizeof m_BoardVendor_c, line);
    }

    char bios[sizeof m_BiosVersion_c];
    if (FirstLine("/sys/devices/virtual/dmi/id/bios_version", bios, sizeof bios))
        Copy(m_BiosVersion_c, sizeof m_BiosVersion_c, bios);
    else
        Copy(m_BiosVersion_c, sizeof m_BiosVersion_c, "Unknown");
}

// Copes with a missing configuration: the definition stays 2, the mode counts as not HD, and the
// SD phase branch is taken.
void CGlb::CreateOutputs(unsigned genlockOption)
{
    const CConfig* config = GL_pConfig_O;
    const unsigned standard = Param(CFG_PARAM_VIDEO_STANDARD);
    const bool hd = config != nullptr && config->IsCurrentModeHd();
    // 0 stands for 1080 and UHD 4K, 1 for 720p and 2 for everything else.
    unsigned definition = 2;
    if (config != nullptr && (config->IsHdMode1080() || config->IsUHdTv4K()))
        definition = 0;
    else if (config != nullptr && config->IsHdMode720P())
        definition = 1;
    m_pIOGlb_O = new CIOGlb(static_cast<std::uint8_t>(standard), static_cast<std::uint8_t>(definition), 0);

    const unsigned phaseType = Param(CFG_PARAM_PHASE_TYPE);
    // The high definition reference needs both an HD mode and phase type 2; setModuleConfig makes
    // the same choice through GenHdRef.
    const std::int16_t hdReference = (hd && phaseType == 2) ? 1 : 0;
    m_pIOGlk_O = new CIOGlk(hdReference, Param(CFG_PARAM_VIDEO_MODE, 6), Param(CFG_PARAM_GENLOCK_INPUT, 6),
                            static_cast<std::uint8_t>(genlockOption & 0xFF));
    // Tested before the HD cases, since this hardware has its own phase parameter and gets no SD
    // phase.
    if (config != nullptr && config->IsGv4()) {
        m_pIOGlk_O->GenHdPhase(static_cast<int>(Param(CFG_PARAM_GENLOCK_PHASE)));
    } else if (hd && phaseType == 2) {
        m_pIOGlk_O->GenHdPhase(static_cast<int>(Param(CFG_PARAM_HORIZONTAL_PHASE)));
        m_pIOGlk_O->GenSdPhase(static_cast<std::int16_t>(Param(CFG_PARAM_HORIZONTAL_FINE_PHASE)));
    } else if (hd) {
        // The two parameters trade places compared with phase type 2: the fine phase now drives HD
        // and the horizontal phase SD.
        m_pIOGlk_O->GenHdPhase(static_cast<int>(Param(CFG_PARAM_HORIZONTAL_FINE_PHASE)));
        m_pIOGlk_O->GenSdPhase(static_cast<std::int16_t>(Param(CFG_PARAM_HORIZONTAL_PHASE)));
    } else {
        m_pIOGlk_O->GenSdPhase(static_cast<std::int16_t>(Param(CFG_PARAM_HORIZONTAL_PHASE)));
    }
    // The sense is inverted: a configuration with the custom detector passes 0, any other case 1.
    m_pIOGlk_O->SetSyncDetector(config != nullptr && config->UseCustomGLKSyncDetector() ? 0 : 1);

    // A new maximum command time records the line it ended at.
    g_lineSource.store(m_pIOGlk_O, std::memory_order_release);
    // Registered after the pointer is stored, so the first call already finds the genlock.
    cBrzBase::SetVideoLineSource(&CurrentVideoLine);
}

void CGlb::LogBanner()
{
    Log("Creation de l'application : ");
    Log("Linux kernel version      : %s", m_KernelRelease_c);
    Log("ZOLT Board vendor         : %s", m_BoardVendor_c);
    Log("ZOLT BIOS version         : %s", m_BiosVersion_c);
    Log("Built with GCC            : %d.%d", __GNUC__, __GNUC_MINOR__);
    const unsigned standard = Param(CFG_PARAM_VIDEO_STANDARD);
    // Values other than 0, 1 and 2 print no video line.
    if (standard == 0)
        Log("  Config Video PAL");
    else if (standard == 1 || standard == 2)
        Log("  Config Video NTSC");
    const bool hd = GL_pConfig_O != nullptr && GL_pConfig_O->IsCurrentModeHd();
    Log(hd ? "  Mode HD" : "  Mode SD");
}

// Only reports. The tests are independent, so several lines may appear; each needs the equipment
// in the configuration and a positive link check.
void CGlb::LogDateTimeLinks()
{
    using namespace Qrv::Tavrolix::Hardware;
    const CConfig* config = GL_pConfig_O;
    if (config == nullptr)
        return;
    if (config->IsKj4() && CBrzToolBox::CheckIpLink(BOARD_ID_CONTROLLER))
        Log("Automatic date and time update on KJ4 enabled");
    if (IsYQ4Board() && CBrzToolBox::CheckIpLink(BOARD_ID_STORAGE))
        Log("Automatic date and time update on YQ4 enabled");
    if (config->IsGv4() && CBrzToolBox::CheckIpLink(BOARD_ID_CODEC_MODULE))
        Log("Automatic date and time update on GV4 enabled");
    if (config->Hardware().HasMultiviewerVP4Z() && CBrzToolBox::CheckIpLink(BOARD_ID_MULTIVIEWER))
        Log("Automatic date and time update on VP4Z enabled");
}

// A failed Init is logged and not thrown, so the hub goes on without the exchange. The object then
// goes with the local pointer and m_pUdpExchange_O is left untouched.
void CGlb::StartUdpExchange()
{
    using QRV::SockApi::BoardNet::Resolve;
    auto exchange = std::make_unique<QRV::Communication::UdpExchange::UdpDataExchange>();
    const std::string local = Resolve(m_Settings.UdpLocalAddress);
    const std::string remote = Resolve(m_Settings.UdpRemoteAddress);
    if (!exchange->Init(local.c_str(), m_Settings.UdpLocalPort, remote.c_str(), m_Settings.UdpRemotePort)) {
        Log("Could not create UDP listener/sender on port %u", m_Settings.UdpLocalPort);
        return;
    }
    // The callbacks capture this hub, so the exchange must be gone before the hub's data; the
    // destructor resets it first for that reason.
    exchange->RegisterCallback(0, [this](unsigned char* data, unsigned size, void* header, unsigned headerLength) {
        OnGv4InfoReceived(data, size, header, headerLength);
    });
    exchange->RegisterCallback(2, [this](unsigned char* data, unsigned size, void* header, unsigned headerLength) {
        OnLoResFrameReceived(data, size, header, headerLength);
    });
    // Moving the unique_ptr changes its owner and not the object's address, so the registrations
    // above stay valid.
    m_pUdpExchange_O = std::move(exchange);
}

// Without a configuration both board tests answer false, and Construct then sets up no storage.
bool CGlb::IsYQ4Board() const
{
    return GL_pConfig_O != nullptr && GL_pConfig_O->Hardware().GetStorage() == Hardware::YQ4;
}

bool CGlb::IsSTrvBoard() const
{
    return GL_pConfig_O != nullptr && GL_pConfig_O->Hardware().GetStorage() == Hardware::STRV;
}

QRV::STRV::Api::Management::System* CGlb::GetYQ4Info()
{
    // SharedSystem is asked once, on the first call; the language makes this initialization safe
    // when several threads arrive together.
    static QRV::STRV::Api::Management::System* const system = QRV::STRV::Api::Management::SharedSystem();
    return system;
}

int CGlb::SystemStop()
{
    // Gives 1 only when the module exists and its own call reports success. Unlike in Construct,
    // no RTSendCmd follows here.
    return m_pBrzGlb_O != nullptr && m_pBrzGlb_O->SystemStop() ? 1 : 0;
}

// Follows three rules. Genlock phases are applied on every call; HDSD phase and audio level only
// when asked for all or when the last commit changed them; lip sync and sync mode only when they
// differ from the value last applied, whatever the argument says.
void CGlb::setModuleConfig(bool all)
{
    const CConfig* config = GL_pConfig_O;
    if (config == nullptr)
        return;
    const bool hd = config->IsCurrentModeHd();
    if (m_pIOGlk_O != nullptr) {
        if (config->IsGv4()) {
            m_pIOGlk_O->SetCodecAndVideoMode(Param(CFG_PARAM_VIDEO_MODE, 6), Param(CFG_PARAM_GENLOCK_INPUT, 6));
            m_pIOGlk_O->GenHdPhase(static_cast<int>(Param(CFG_PARAM_GENLOCK_PHASE)));
        } else if (hd && Param(CFG_PARAM_PHASE_TYPE) == 2) {
            // The pairing of HD and SD phase with their parameters has to match CreateOutputs, or
            // the first configuration step would shift outputs that were already set.
            m_pIOGlk_O->GenHdRef(1);
            m_pIOGlk_O->GenHdPhase(static_cast<int>(Param(CFG_PARAM_HORIZONTAL_PHASE)));
            m_pIOGlk_O->GenSdPhase(static_cast<std::int16_t>(Param(CFG_PARAM_HORIZONTAL_FINE_PHASE)));
        } else if (hd) {
            m_pIOGlk_O->GenHdRef(0);
            m_pIOGlk_O->GenHdPhase(static_cast<int>(Param(CFG_PARAM_HORIZONTAL_FINE_PHASE)));
            m_pIOGlk_O->GenSdPhase(static_cast<std::int16_t>(Param(CFG_PARAM_HORIZONTAL_PHASE)));
        } else {
            m_pIOGlk_O->GenHdRef(0);
            m_pIOGlk_O->GenSdPhase(static_cast<std::int16_t>(Param(CFG_PARAM_HORIZONTAL_PHASE)));
        }
    }

    if (m_pBrzGlb_O != nullptr) {
        auto changed = [all](CONFIGPARAM id) {
            // With all set the commit is not even queried.
            return all || Qrv::Tavrolix::Configuration::System::Configuration().HasValueChangedDuringLastCommit(id);
        };
        if (changed(CFG_PARAM_HDSD_PHASE))
            m_pBrzGlb_O->SetHDSDPhase(Param(CFG_PARAM_HDSD_PHASE));
        // The parameter's low byte less 4 is sent, so 22 gives 18. It has to be at least 4, as 3
        // would wrap to 255.
        if (changed(CFG_PARAM_AUDIO_FULL_SCALE))
            m_pBrzGlb_O->DefHeadRoom(static_cast<unsigned char>((Param(CFG_PARAM_AUDIO_FULL_SCALE) & 0xFF) - 4));
    }

    // Narrowed before the comparison because the remembered value has 16 bits: 0xFFFE becomes -2
    // and matches a stored -2.
    const auto lipSync = static_cast<std::int16_t>(Param(CFG_PARAM_LIPSYNC_VALUE));
    if (lipSync != m_LipSync_S16) {
        m_LipSync_S16 = lipSync;
        if (m_pBrzIo_O != nullptr)
            m_pBrzIo_O->SetLipSync(lipSync);
        Log("  LipSync %d", lipSync);
    }

    const unsigned syncMode = Param(CFG_PARAM_SYNC_MODE);
    if (syncMode != m_SyncMode_U32) {
        m_SyncMode_U32 = syncMode;
        // Only mode 1 turns synchronized input on; 0, 2 and other values turn it off.
        if (m_pBrzIo_O != nullptr)
            m_pBrzIo_O->SynchronizedInput(syncMode == 1 ? 1 : 0);
        // A static call, so it needs no object and is made even without m_pBrzIo_O.
        CIOGlb::SynchronisedInput(syncMode == 1 ? 1 : 0);
        Log("  SynchronizedInput %d", syncMode == 1 ? 1 : 0);
    }
}

// The value is the index into the table: 0 is the scheduled shutdown and 20 is "uCode down". The
// gap at 11 and values from 21 up give a text with the number, such as "Unknown (0xb)".
std::string CGlb::ShutdownProgressText(unsigned value)
{
    static const char* const texts[] = {"System shutdown scheduled",
                                        "Waiting Video down",
                                        "Waiting Audio down",
                                        "Waiting Storage down",
                                        "Waiting ROMDisk down",
                                        "Waiting System Backup complete",
                                        "Waiting AVFS down",
                                        "Waiting AVFS statistics down",
                                        "Waiting Data transfer Scheduler down",
                                        "Waiting Priorities management down",
                                        "Waiting AV Caches down",
                                        nullptr,
                                        "Waiting Readers down",
                                        "Waiting Writers down",
                                        "Waiting Clipping management down",
                                        "Waiting Data Save Group down",
                                        "Waiting Recorders/Players down",
                                        "Waiting SDTI down",
                                        "Waiting Tevo down",
                                        "Waiting GBE down",
                                        "uCode down"};
    char text[64];
    // The range test comes first, so the table is never read past its end.
    if (value < sizeof texts / sizeof texts[0] && texts[value] != nullptr)
        std::snprintf(text, sizeof text, "%s", texts[value]);
    else
        std::snprintf(text, sizeof text, "Unknown (0x%x)", value);
    return text;
}

// Blocks the caller until the microcode reports done or the configured limit has passed. It
// deletes nothing, and missing modules are skipped.
void CGlb::shutDown()
{
    // 1. Remote access.
    clrscr();
    if (GL_pMorbServer_O != nullptr)
        GL_pMorbServer_O->ShutDown();
    LogFlagged("ShutDown Morb");

    // 2. The data save groups' last save.
    CDataSaveGrp::ShutDown();

    // 3. The microcode's shutdown command.
    m_ShutdownProgress_S16 = ShutdownSending;
    if (m_pBrzGlb_O != nullptr)
        UnderLock([this] { m_pBrzGlb_O->ShutDown(); });
    LogFlagged("ShutDown Brz");

    // 4.
    cprintf("\r\n\r\n");
    cprintf("uCode shutdown ...\r\n");
    cprintf("status:");
    // The row of the status text; the lines below are placed relative to it.
    const int row = wherey();

    // 5. Follow the progress until the microcode is down or the limit passed.
    const unsigned long long start = GL_NqzTimer_O.GetCurrentTick();
    const unsigned long long limit = GL_NqzTimer_O.TimeToTick(m_Settings.MicrocodeShutdownLimitMs, 1000);
    bool timedOut = false;
    for (;;) {
        const unsigned long long now = GL_NqzTimer_O.GetCurrentTick();
        // Tested at the top of each pass, so microcode that never reports done cannot hold the
        // loop.
        if (GL_NqzTimer_O.IsTimeElapsed(start, limit)) {
            timedOut = true;
            break;
        }
        // Without the shared information pointer the progress stays 0, so the screen shows the
        // scheduled text until the limit passes.
        std::uint8_t progress = 0;
        if (cBrzBase::pInfDiv != nullptr)
            progress = CBrzToolBox::S_ReadStableTo_8(cBrzBase::pInfDiv + 1);
        // Pending commands are sent on each pass, so the shutdown keeps moving while this thread
        // waits. The lock is released again before the sleep below.
        if (m_pBrzGlb_O != nullptr)
            UnderLock([this] { m_pBrzGlb_O->RTSendCmd(); });
        char text[40];
        // Padded and cut to exactly 37 characters, so a short text wipes out a longer one before
        // it; with the terminator that is 38 of the 40 bytes.
        std::snprintf(text, sizeof text, "%-37.37s", ShutdownProgressText(progress).c_str());
        gotoxy(9, row + 1);
        cprintf("%s", text);
        const unsigned long long elapsedMs = GL_NqzTimer_O.TickToTime(GL_NqzTimer_O.Elapsed(start, now), 1000);
        gotoxy(60, row + 1);
        // Minutes, seconds and milliseconds: 75250 ms prints as 1:15:250.
        cprintf("timeout:%d:%2.2ld:%3.3ld", static_cast<int>(elapsedMs / 60000),
                static_cast<long>((elapsedMs / 1000) % 60), static_cast<long>(elapsedMs % 1000));
        // Tested after the output, so the final state is still shown.
        if (progress == ShutdownDone)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // 6.
    if (timedOut) {
        gotoxy(1, row + 2);
        cprintf("uCode shutdown failed (timeout)");
        LogFlagged("uCode shutdown failed (timeout) ");
    } else {
        gotoxy(9, row + 2);
        cprintf("uCode shutdown done");
        LogFlagged("uCode shutdown done");
    }
    cprintf("\r\n");
}

// Whatever can still call into the hub stops before the objects it uses are deleted. shutDown is
// not called from here. The published pointer is cleared only if it is still this hub's, so
// another hub that has been published keeps its own.
CGlb::~CGlb()
{
    // The UDP listener delivers into the slots and blocks: it goes first.
    m_pUdpExchange_O.reset();
    // 1. Thumbnails: no ffmpeg outlives the hub.
    if (m_ThumbnailCallback || m_ThumbnailHandler.IsStarting() || m_ThumbnailHandler.IsStarted())
        m_ThumbnailHandler.Stop();
    // 2. The storage refresh thread.
    StopStorageRefresh();
    // 3. The command timing log.
    logInfo();
    DeleteOwned();
    // Nothing may reach a deleted hub through the published pointer.
    if (GL_pGlb_O == this)
        GL_pGlb_O = nullptr;
}

void CGlb::StopStorageRefresh()
{
    // Covers boards where no thread was started and a second call after the join.
    if (!m_StorageRefreshThread.joinable())
        return;
    // The flag is set before the event, so a loop woken by the event already finds the stop
    // request.
    m_StorageRefreshStop_B = true;
    m_StorageRefreshEvent.Set();
    // Returns only when the loop has ended, which lets the caller delete what it uses.
    m_StorageRefreshThread.join();
}

// Serves the destructor and a failed constructor, so any pointer may still be null, which delete
// accepts. The Shutdown calls are made even when the matching Init was not, for example PTP in SDI
// mode, and must cope with that.
void CGlb::DeleteOwned()
{
    // 4. The managers' singletons.
    CVcodecsManagement::Shutdown();
    CFeedMonitoringManagement::Shutdown();
    CTemperaturesMonitoring::Shutdown();
    PTPClockGrabber::Shutdown();
    PTPSynchronizationMetadatasGrabber::Shutdown();

    // 5. Owned objects. The command statistics stop reading the genlock first.
    if (g_lineSource.load() == m_pIOGlk_O) {
        // Done only when the registered genlock is this hub's. The callback is withdrawn before
        // the pointer is cleared, and a call in between still finds a living object.
        cBrzBase::SetVideoLineSource(nullptr);
        g_lineSource.store(nullptr);
    }
    // The serial thread runs until its object goes (7); it reaches nothing
    // deleted here but the hub's own counters.
    // The browser frees its registry slots and its screens before the
    // storage module its file screens read goes.
    delete m_pUCodeDebugBrowser_O;
    m_pUCodeDebugBrowser_O = nullptr;
    m_pDebugMailbox_X = nullptr;
    delete m_pBrzDisk_O;
    m_pBrzDisk_O = nullptr;
    delete m_pIOGlk_O;
    m_pIOGlk_O = nullptr;
    delete m_pIOGlb_O;
    m_pIOGlb_O = nullptr;
    delete m_pBrzIo_O;
    m_pBrzIo_O = nullptr;
    delete m_pBrzGlb_O;
    m_pBrzGlb_O = nullptr;
    delete m_pBrzPgGbe_O;
    m_pBrzPgGbe_O = nullptr;
    delete m_pBrzGbe_O;
    m_pBrzGbe_O = nullptr;
    delete m_pBrzToolBox_O;
    m_pBrzToolBox_O = nullptr;

    // 6. Supervision report and the remote-access server.
    if (GL_pMonitoring_O != nullptr)
        GL_pMonitoring_O->Write2File(0, true);
    if (GL_pMorbServer_O != nullptr) {
        // The statistics belong to the server, so they are written while it exists.
        GL_pMorbServer_O->DropStatsToFile(true);
        // Removed before the delete, so a client dropped while the server closes does not call
        // into a hub that is half gone.
        MorbSetTcpClientDisconnectedHook(nullptr);
        delete GL_pMorbServer_O;
        GL_pMorbServer_O = nullptr;
    }

    // 7. The threads (each destructor stops its thread).
    delete m_pDspUartManager_O;
    m_pDspUartManager_O = nullptr;
    delete m_pProcessRT_O;
    m_pProcessRT_O = nullptr;
    delete m_pProcessClocked_O;
    m_pProcessClocked_O = nullptr;

    // 8. Supervision.
    delete GL_pMonitoring_O;
    // Created first in Construct and released last, so supervision exists while the other modules'
    // destructors run.
    GL_pMonitoring_O = nullptr;
}
