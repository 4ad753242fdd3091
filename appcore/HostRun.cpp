#include "HostRun.h"

#include "DebugConsoleHost.h"
#include "HostConfiguration.h"
#include "HostHub.h"
#include "HostLog.h"
#include "HostRoot.h"
#include "HostStepError.h"
#include "HostThreadFaults.h"

#include <BrzClipHandler.h>
#include <ComramDriverApi.h>
#include <Core/System/Os/RootedPath.h>
#include <DebugCharacters.h>
#include <FileRelease.h>
#include <IoOut.h>
#include <LogMenuScreen.h>
#include <Monitoring.h>
#include <MorbServer.h>
#include <RTMonitoring.h>
#include <TimeMeasure.h>
#include <WzDriverApi.h>
#include <ZoltLinuxTools.h>

#include <ParameterStore/Config.h>
#include <ParameterStore/SharedConfiguration.h>
#include <QRV/Communication/FileXfer.h>
#include <QRV/SockApi/BoardNet.h>
#include <QRV/Tavrolix/TevoEngine.h>
#include <Qrv/Tavrolix/SystemTools/Net/Network.h>

#include <arpa/inet.h>

#include <cstdint>
#include <exception>

namespace {

// The control PC's side of the board network: the file exchange the board
// fetches the saved tables from, and the remote-access server's address.
constexpr char ControlPcAddress[] = "169.254.0.1";
constexpr unsigned FileExchangePort = 60000;
// Drivers the host opens before the hub.
constexpr unsigned DriverFlags = WZDRIVER_TIMECODE | WZDRIVER_GENLOCK | WZDRIVER_DSPUART | WZDRIVER_COMRAM;
// The hub's construction arguments: the genlock option, supervision on, the
// codec information refreshed every second, the thumbnails' frames asked for
// every second once they run.
constexpr unsigned GenlockOption = 0;
constexpr bool SupervisionOption = true;
constexpr unsigned CodecRefreshPeriodMs = 1000;
constexpr unsigned TranscodingPeriodMs = 1000;
constexpr char BoardRuntimeCannotStart[] = "appcore: the board runtime cannot start: ";
// The run's log files and reports, with their backups.
constexpr char LogFolder[] = "/mnt/APPS/data/log/";
// The quit waits this long, all told, for the files the run released to be
// freed and the releasing thread to end.
constexpr unsigned FileReleaseDrainMs = 10000;
// A step of the background pass that ran this long (the codec status
// refresh waiting for the microcode's answer, the thumbnails' frames): a
// remote command that came meanwhile is served before the next step rather
// than after the pass. Shorter steps, an idle pass's, are not looked after:
// the look costs an idle pass nothing.
constexpr auto LongStep = std::chrono::microseconds(200);

// A path cut to fit a help row.
std::string Fit(const std::string& text, std::size_t width)
{
    if (text.size() <= width) {
        return text;
    }
    return "..." + text.substr(text.size() - (width - 3));
}

// The remote-access server of the run: every PC-LAN port on the control PC's
// link address (through the board network), events to a unicast port of that
// address through "lo", never a group.
MorbSettings RunMorbSettings()
{
    MorbSettings s;
    const std::string address = QRV::SockApi::BoardNet::Resolve(std::string(ControlPcAddress));
    inet_pton(AF_INET, address.c_str(), &s.BindAddress);
    inet_pton(AF_INET, address.c_str(), &s.EventGroup);
    s.EventInterface[0] = "lo";
    s.EventInterface[1] = "lo";
    return s;
}

// The CIO's definition code: 0 for 1080 lines or UHD, 1 for 720p, 2 otherwise.
CIO* BuildOutputStack()
{
    const CConfig* config = GL_pConfig_O;
    if (config == nullptr) {
        return nullptr;
    }
    auto param = [&](CONFIGPARAM id, unsigned unset) {
        const unsigned value = config->GetIntegerParameterValue(id);
        return value == 0xFFFFFFFFu ? unset : value;
    };
    const bool hd = config->IsCurrentModeHd();
    const std::uint8_t definition = (config->IsHdMode1080() || config->IsUHdTv4K()) ? 0 : (config->IsHdMode720P() ? 1 : 2);
    const std::int16_t hdReference = (hd && param(CFG_PARAM_PHASE_TYPE, 0) == 2) ? 1 : 0;
    return new CIO(param(CFG_PARAM_VIDEO_STANDARD, 0), param(CFG_PARAM_VIDEO_MODE, 6),
                   param(CFG_PARAM_GENLOCK_INPUT, 6), 0, definition, hdReference, 0, 24);
}

// Alarms the supervisor queued, taken oldest first and logged.
void TakeAlarms()
{
    CMonitoring* monitoring = GL_pMonitoring_O;
    if (monitoring == nullptr) {
        return;
    }
    while (monitoring->alarmQueue[0] != 0) {
        const std::uint32_t n = monitoring->alarmQueue[0];
        const char* text =
            n >= 1 && n <= static_cast<std::uint32_t>(CMonitoring::AlarmSlots) ? monitoring->alarmText[n - 1] : "";
        CSysLogServer::GetInstance().mTavrolixSource.LogMessage(CMonitoring::LogChannel, 1, 0, 0, 0,
                                                                "Alarm %u taken: %s", n, text);
        monitoring->DequeueAlarm();
    }
}

} // namespace

// ---- the steps, in the order of the start ----

HostRun::LogHeader::LogHeader() { WriteLogHeader(); }

HostRun::FileRelease::FileRelease()
{
    // A disk slower than the run's saves: said in the run's log, where the
    // files keep it.
    QrvPlatform::FileRelease::SetNoticeHook([](const char* text) { HostLog(1, "appcore: %s", text); });
    QrvPlatform::FileRelease::Start();
    // The logs' backups a killed run removed but did not free.
    QrvPlatform::FileRelease::Sweep(Jvx::Os::RootedPath(LogFolder));
}

HostRun::FileRelease::~FileRelease()
{
    // Bounded as a whole: a release stuck on the disk does not hold the quit.
    QrvPlatform::FileRelease::Unfinished left;
    if (!QrvPlatform::FileRelease::Finish(FileReleaseDrainMs, &left)) {
        HostLog(1,
                "appcore: %zu replaced or removed files were not freed within %u ms (a slow disk), left for a "
                "later run to free%s",
                left.files, FileReleaseDrainMs, left.threadLeft ? "; the releasing thread ends with the process" : "");
    }
    QrvPlatform::FileRelease::SetNoticeHook(nullptr);
}

HostRun::Drivers::Drivers()
{
    // A front end that fails releases what the others opened.
    WzDriverApi* drivers = WzDriverApi::S_GetInstance(DriverFlags);
    if (drivers == nullptr) {
        throw HostStepError("appcore: the board's drivers did not open (details in the run's log)");
    }
    drivers->GetWzDriverInterface(&GL_FeskoInterface_X);
}

HostRun::Drivers::~Drivers()
{
    GL_FeskoInterface_X = WZDRIVER_FESKOINTERFACE{};
    WzDriverApi::S_ReleaseInstance(false);
}

HostRun::MicrocodeLog::MicrocodeLog(const BoardSide& board)
{
    CSysLogServer::GetInstance().EnableUCodeLog(board.MicrocodeLog());
}

HostRun::MicrocodeLog::~MicrocodeLog() { CSysLogServer::GetInstance().DisableUCodeLog(); }

HostRun::Configuration::Configuration()
{
    std::string error;
    if (!LoadStoredConfiguration(error)) {
        UnpublishConfiguration();
        throw HostStepError(error);
    }
}

HostRun::Configuration::~Configuration() { UnpublishConfiguration(); }

HostRun::FileExchange::FileExchange()
{
    const std::string pcAddress = QRV::SockApi::BoardNet::Resolve(std::string(ControlPcAddress));
    const std::string exchange = "tcp://" + pcAddress + ":" + std::to_string(FileExchangePort);
    // The exchange is made even when its endpoint cannot be bound (it then
    // answers every call with the bind failure): a server whose board cannot
    // reach it would lose the data saves, so that ends the start too.
    auto& handler = QRV::Communication::FileXfer::RemoteFileHandler::Instance();
    if (!handler.Init(exchange, 0, 0, 0) || handler.LastError() == QRV::Communication::FileXfer::BindFailed) {
        handler.Shutdown();
        throw HostStepError("appcore: the file exchange cannot listen on " + exchange);
    }
}

HostRun::FileExchange::~FileExchange() { QRV::Communication::FileXfer::RemoteFileHandler::Instance().Shutdown(); }

HostRun::RemoteAccess::RemoteAccess()
{
    Qrv::Tavrolix::SystemTools::Net::Network::GetInstance().ReadHardwareInfo(true, true);
    MorbSetSettings(RunMorbSettings());
    GL_MorbFlag_U32 = MORB_FLAG_ENABLED | MORB_FLAG_UDP_LINKS | MORB_FLAG_TCP | MORB_FLAG_CLIP_HANDLER;
    gQuit_S16 = 1;
}

HostRun::TimeMeasure::TimeMeasure() : measure(std::make_unique<CTimeMeasure>()) { gpMeasure = measure.get(); }

HostRun::TimeMeasure::~TimeMeasure()
{
    gpMeasure = nullptr;
    measure.reset();
}

HostRun::CharacterTables::CharacterTables() { DebugCharacters::GetInstance(); }

HostRun::Tevo::Tevo()
{
    if (GL_pConfig_O == nullptr || !GL_pConfig_O->IsEqual(CFG_PARAM_NET_TYPE, 4)) {
        return;
    }
    engine = &QRV::Tavrolix::TevoEngine::GetInstance();
    if (engine->Start()) {
        HostLog(1, "appcore: Tevo mode, the server network's discovery started");
    } else {
        HostLog(1, "appcore: Tevo mode, but the network proxy did not start the discovery (the server "
                   "network's screens stay empty; details on channel %u)",
                QRV::Tavrolix::TevoEngine::LogChannel);
    }
}

HostRun::Tevo::~Tevo()
{
    // Before the network proxy's stand-in stops.
    if (engine != nullptr) {
        engine->Stop();
    }
}

void HostRun::Tevo::Process()
{
    if (engine != nullptr) {
        engine->Process();
    }
}

HostRun::Console::Console()
{
    std::string error;
    if (!OpenDebugConsole(error)) {
        throw HostStepError(error);
    }
}

HostRun::Console::~Console() { CloseDebugConsole(); }

HostRun::LogMenu::LogMenu() : screen(std::make_unique<CLogMenuScreen>(CSysLogServer::GetInstance()))
{
    screen->NewAddDebugScreen(4, 0, 2, "Log Managing Menu");
}

HostRun::LogMenu::~LogMenu() = default;

HostRun::OutputStack::OutputStack()
{
    try {
        if (Qrv::ZoltLinuxTools::GetZoltBoardType() == 0) {
            io.reset(BuildOutputStack());
        }
    } catch (const std::exception& e) {
        throw HostStepError(BoardRuntimeCannotStart + std::string(e.what()));
    }
}

HostRun::OutputStack::~OutputStack() = default;

void HostRun::OutputStack::BgTask()
{
    if (io) {
        io->BgTask();
    }
}

HostRun::Hub::Hub(CIO* io, bool thumbnailsDisabled)
{
    try {
        hub = std::make_unique<HostHub>(io, GenlockOption, thumbnailsDisabled, SupervisionOption,
                                        CodecRefreshPeriodMs, TranscodingPeriodMs, FFMpegParams{});
        hub->setModuleConfig(true);
    } catch (const std::exception& e) {
        throw HostStepError(BoardRuntimeCannotStart + std::string(e.what()));
    }
}

// The hub's own destructor stops its interrupts, if still running, before its part goes.
HostRun::Hub::~Hub() = default;

HostRun::ClipHandler::ClipHandler()
{
    try {
        clips = std::make_unique<CBrzClipHandler>();
        _MMAP_COMRAM volatile* window = nullptr;
        if (GL_FeskoInterface_X.pComramDriverApi_O != nullptr) {
            GL_FeskoInterface_X.pComramDriverApi_O->GetComramPointer(0, &window);
        }
        clips->Init(window);
    } catch (const std::exception& e) {
        throw HostStepError(BoardRuntimeCannotStart + std::string(e.what()));
    }
}

HostRun::ClipHandler::~ClipHandler() = default;

HostRun::HubThreads::HubThreads(HostHub& h) : hub(h)
{
    if (!hub.startIntr()) {
        gQuit_S16 = 0;
        hub.stopIntr();
        throw HostStepError("appcore: the genlock interrupt never came (no field within the start limit); details "
                            "in the run's log");
    }
    hub.startClocked();
}

HostRun::HubThreads::~HubThreads()
{
    gQuit_S16 = 0;
    hub.shutDown();
    hub.stopIntr();
}

// ---- the run ----

HostRun::HostRun(BoardSide& board)
    : m_board(board), m_microcodeLog(board), m_hub(m_output.io.get(), board.ThumbnailsDisabled()),
      m_threads(*m_hub.hub)
{
}

std::string HostRun::RunConsole(const HostRoot& root, std::chrono::steady_clock::time_point started)
{
    const std::string rootText = root.Private() ? root.Path() + " (private, removed at exit)" : root.Path();
    const std::vector<std::string> help = {
        m_board.RunName() + ". Files: " + Fit(rootText, 52),
        "Logs: " + Fit(root.LogFolder(), 72),
        "Open first: 1 F 1 system log, 2 F 7 data save groups, 5 1 0 time measure",
        DebugConsoleKeys[0],
        DebugConsoleKeys[1],
        DebugConsoleKeys[2],
    };
    // The console's help, for whoever sits at it, says nothing of what the
    // run did: in the files at the Normal level only.
    for (const std::string& line : help) {
        HostLog(2, "%s", line.c_str());
    }
    // What the start removed, and what it could not, is read afterwards.
    for (const std::string& line : root.AbandonedRootsLines()) {
        HostLog(1, "%s", line.c_str());
    }
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    HostLog(1, "appcore: started in %lld ms", ms);
    m_hub.hub->WakeOnField(&m_wait);
    const std::string cause = RunDebugConsole([this] { BackgroundPass(); }, help,
                                              [this](std::chrono::steady_clock::time_point until) {
                                                  m_wait.Until(until);
                                              });
    HostLog(1, "appcore: quit (%s)", cause.c_str());
    return cause;
}

void HostRun::ServeRemoteAccess()
{
    MorbServer* server = GL_pMorbServer_O;
    if (server == nullptr) {
        return;
    }
    server->RequestStep();
    server->BgTask();
    // A connection taken: its first command, usually in already, is read by
    // the next step, at once rather than after the pass.
    if (server->TookConnection()) {
        server->RequestStep();
        server->BgTask();
    }
}

void HostRun::ServeIfReadyAfterLongStep(std::chrono::steady_clock::time_point& since)
{
    if (std::chrono::steady_clock::now() - since < LongStep) {
        return;
    }
    // Keys a remote console sent in this pass are routed and drawn first:
    // its next command, answered in the next pass, gets the screen after them.
    if (m_wait.ServerReady() && !DebugConsoleKeysWaiting()) {
        ServeRemoteAccess();
    }
    since = std::chrono::steady_clock::now();
}

void HostRun::BackgroundPass()
{
    // A thread of the hub or of the boards that stopped by an exception ends
    // the run here, in order.
    HostThreadFaults::ThrowIfAny();
    namespace Tasks = Qrv::Tavrolix::Monitoring;
    Tasks::RTMonitoring::OnTaskStart(Tasks::BgTask);
    m_measure.measure->startBkg("BgTask", true);
    // A remote controller's socket was ready: its step first, before the
    // pass's other work (the hub's own call of the step is then gated until
    // the next field).
    if (m_wait.TakeServerWork()) {
        ServeRemoteAccess();
    } else if (MorbServer* server = GL_pMorbServer_O; m_wait.TakeServerQuiet() && server != nullptr) {
        // The wait just looked at the server's sockets: its step in this
        // pass asks none of them again.
        server->SocketsSeenQuiet();
    }
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    m_hub.hub->bgTask();
    ServeIfReadyAfterLongStep(since);
    m_clips.clips->BgTask();
    ServeIfReadyAfterLongStep(since);
    m_output.BgTask();
    ServeIfReadyAfterLongStep(since);
    m_measure.measure->endBkg();
    Tasks::RTMonitoring::OnTaskStop(Tasks::BgTask);
    m_figures.BackgroundPass();
    m_tevo.Process();
    // A commit that changed the live configuration reaches the modules.
    Qrv::Tavrolix::Configuration::System::SharedConfiguration& shared =
        Qrv::Tavrolix::Configuration::System::Configuration();
    if (shared.IsAnalyzeFlagUp()) {
        m_hub.hub->setModuleConfig(false);
        shared.SetAnalyzeFlag(false);
    }
    m_board.BackgroundPass();
    TakeAlarms();
}
