// appcore: host of the board runtime.
//
// With --simulate it runs against the board simulator and the stand-in
// services instead of the kernel drivers and the peer boards.

#include "DebugConsoleHost.h"
#include "DeviceNodes.h"
#include "HostCommands.h"
#include "HostConfiguration.h"
#include "HostHub.h"
#include "HostRoot.h"
#include "HostSignals.h"
#include "HostWait.h"

#include <BrzClipHandler.h>
#include <CommandRunner.h>
#include <ComramDriverApi.h>
#include <ConfigurationLogSinks.h>
#include <Core/System/Os/RootedPath.h>
#include <DebugCharacters.h>
#include <DeviceLog.h>
#include <DeviceOps.h>
#include <HwOsBase/PyvVersion.h>
#include <IoOut.h>
#include <LogMenuScreen.h>
#include <Monitoring.h>
#include <MorbServer.h>
#include <Permissions.h>
#include <RTMonitoring.h>
#include <ReportFigures.h>
#include <Sim/Board.h>
#include <Sim/ClockPort.h>
#include <Sim/ServerConfiguration.h>
#include <Sim/SetUidIdentity.h>
#include <Sim/DebugMailbox.h>
#include <Sim/DebugFixturesStorageUnit.h>
#include <Sim/PeerBoards/DataExchangeBoard.h>
#include <Sim/SimulatedServer.h>
#include <SysLogServer.h>
#include <SystemClock.h>
#include <TimeMeasure.h>
#include <WzDriverApi.h>
#include <ZoltLinuxTools.h>

#include <Dependencies/SystemHardware.h>
#include <IPConfigurationBridge/IPConfigurationBridge.h>
#include <ParameterStore/Config.h>
#include <ParameterStore/SharedConfiguration.h>
#include <QRV/Communication/FileXfer.h>
#include <QRV/SockApi/BoardNet.h>
#include <QRV/Tavrolix/TevoEngine.h>
#include <Qrv/Tavrolix/SystemTools/Net/Network.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned HostLogChannel = 65;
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
// The simulated main board's low-resolution pictures: a few JPEG frames of a
// moving test pattern, made once with ffmpeg under the root.
constexpr char SimulatedFramesFolder[] = "/mnt/APPS/data/sim/lores";
constexpr int SimulatedFrames = 5;

void PrintHelp()
{
    std::printf(
        "usage: appcore [--simulate] [--help]\n"
        "\n"
        "The host of the board runtime, with its 80x25 debug console on this terminal.\n"
        "  --simulate  run against the simulated boards and stand-in services (loopback\n"
        "              only); without it the board's drivers must be there (/dev/comram0...)\n"
        "  --help      this text\n"
        "\n"
        "Screens to open first (type the three characters on the menu):\n"
        "  1 F 1  system log messages (C/c change the channel; the view follows the\n"
        "         end of the log, L stops following and L again follows)\n"
        "  2 F 7  data save groups (the board's saved tables, \"Timer\" counts fields)\n"
        "  5 1 0  time measure (O starts measuring, F writes log/time.log)\n"
        "Keys:\n");
    for (const char* const* line = DebugConsoleKeys; *line != nullptr; ++line) {
        std::printf("  %s\n", *line);
    }
    std::printf(
        "\n"
        "Files: under QRV_ROOT when set (./dev.sh run uses build/sim-root, so the\n"
        "configuration, the saved tables and the logs stay between runs), else under a\n"
        "private folder removed at exit. Logs: <root>/mnt/APPS/data/log/. One run per\n"
        "root. A simulated run puts the boards on QRV_BOARD_NET (default 127.0.0): the\n"
        "remote-access server answers on <net>.1:50000, e.g.\n"
        "  build/release/Sim/MorbClient/morb-client --host 127.0.0.1 serverparam\n"
        "Exit codes: 0 quit (Ctrl+C, SIGINT, SIGTERM, SIGHUP, the terminal gone), 1 could\n"
        "not start, 2 no terminal or a wrong option.\n");
}

template <class... Args>
void Log(unsigned char criticity, const char* format, Args... args)
{
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(HostLogChannel, criticity, 0, 0, 0, format, args...);
}

// The driver front ends' and the hub's system-log lines go to the run's log,
// never to the machine's log or the console.
class RunLogSink final : public Qrv::Device::ILogSink {
public:
    void Write(int level, const char* text) override
    {
        const unsigned char criticity = level <= LOG_ERR ? 1 : (level <= LOG_NOTICE ? 2 : 3);
        Log(criticity, "%s", text);
    }
};

// True when `program` is an executable file on PATH.
bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string list = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= list.size()) {
        const std::size_t colon = list.find(':', from);
        const std::string folder = list.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        const std::string file = (folder.empty() ? std::string(".") : folder) + "/" + program;
        if (::access(file.c_str(), X_OK) == 0) {
            return true;
        }
        if (colon == std::string::npos) {
            break;
        }
        from = colon + 1;
    }
    return false;
}

// The simulated main board's frames: made by ffmpeg on the first run, read
// from the root afterwards. Empty (with the reason) when they cannot be had.
std::vector<std::vector<unsigned char>> SimulatedLoResFrames(std::string& why)
{
    const std::string folder = Jvx::Os::RootedPath(SimulatedFramesFolder);
    auto name = [&](int i) { return folder + "/frame" + std::to_string(i) + ".jpeg"; };
    std::vector<std::vector<unsigned char>> frames;
    auto read = [&] {
        frames.clear();
        for (int i = 1; i <= SimulatedFrames; ++i) {
            std::ifstream in(name(i), std::ios::binary);
            std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.empty()) {
                frames.clear();
                return false;
            }
            frames.push_back(std::move(bytes));
        }
        return true;
    };
    if (read()) {
        return frames;
    }
    if (!HostRoot::MakeFolders(folder)) {
        why = "cannot make the folder " + folder + ": " + std::strerror(errno);
        return frames;
    }
    // A second of the test pattern, quiet (the terminal is the console's).
    // Frames of about 60 KB: the thumbnails' ffmpeg writes nothing before it
    // has analysed its first 5 MB of input, which the first frame's boost
    // (100 copies) then fills, as the board's larger frames do.
    QrvPlatform::ProcessCommandRunner process;
    const int status = process.Run({"ffmpeg", "-nostdin", "-loglevel", "quiet", "-y", "-f", "lavfi", "-i",
                                    "testsrc=size=1600x900:rate=5", "-frames:v", std::to_string(SimulatedFrames),
                                    "-q:v", "1", folder + "/frame%d.jpeg"});
    if (status != 0 || !read()) {
        why = "ffmpeg could not make the simulated frames in " + folder;
        frames.clear();
    }
    return frames;
}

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

int main(int argc, char** argv)
{
    bool simulate = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--simulate") == 0) {
            simulate = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintHelp();
            return 0;
        } else {
            std::fprintf(stderr, "appcore: unknown option '%s' (appcore --help lists them)\n", argv[i]);
            return 2;
        }
    }
    const auto started = std::chrono::steady_clock::now();
    // A peer that goes away is an error on the write, never the end of the
    // run; a quit asked for during the start-up ends the run in order.
    IgnoreBrokenPipes();
    InstallQuitSignals();
    if (!isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "appcore: standard input is not a terminal; run it in a terminal (./dev.sh run)\n");
        return 2;
    }
    if (!simulate) {
        // Before anything is loaded or opened.
        if (const std::string problem = CheckDeviceNodes(); !problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            return 1;
        }
    }
    HostRoot::Failure failure;
    std::unique_ptr<HostRoot> root = HostRoot::Take(simulate, failure);
    if (!root) {
        std::fprintf(stderr, "%s\n", failure.text.c_str());
        return failure.exitCode;
    }
    // The log server before anything logs.
    CSysLogServer& log = CSysLogServer::GetInstance();
    // Every save and load of a configuration line carries the line over to
    // its IP configuration; the bridge is in place before any store loads,
    // and its logger writes to the run's log.
    Qrv::Tavrolix::Configuration::IPConfigurationBridge::Install();
    Qrv::Tavrolix::Configuration::InstallConfigurationLogSinks();

    std::string error;
    int status = 0;
    // What the run built, torn down in reverse order on every way out.
    std::unique_ptr<Sim::SimulatedServer> server;
    // The simulated run's programs: the board's, but the thumbnails' ffmpeg.
    QrvPlatform::ProcessCommandRunner processRunner;
    std::unique_ptr<HostCommandRunner> commands;
    bool thumbnailsDisabled = false;
    // The microcode's side of the debug mailbox, on the board's responder
    // thread; it goes before the board.
    std::unique_ptr<Sim::DebugMailbox> debugMailbox;
    Sim::SetUidIdentity identity;
    RunLogSink runLog;
    Sim::ClockPort clock;
    std::unique_ptr<CTimeMeasure> measure;
    std::unique_ptr<CLogMenuScreen> logMenu;
    std::unique_ptr<CIO> io;
    // The loop's wait between passes; the hub's real-time thread ends it on
    // every field, so it outlives the hub.
    HostWait wait;
    std::unique_ptr<HostHub> hub;
    std::unique_ptr<CBrzClipHandler> clips;
    // In Tevo mode the host joins the server network through the board's
    // network proxy, as the control application does: the engine starts
    // before the hub, runs on every pass of the loop and stops after the hub.
    bool tevo = false;
    bool consoleOpen = false;
    bool threadsStarted = false;
    std::string cause;

    [&] {
        // A first start writes the simulated server's files; a later one
        // keeps what the operator saved.
        Sim::SeedResult seed;
        if (simulate) {
            seed = Sim::SeedServerFiles();
            if (!seed.ok) {
                error = "appcore: cannot seed the simulated server: " + seed.error;
                return;
            }
        }
        // The log headers, before the first line, carry the version and the
        // hardware edition the menu shows.
        log.SetLogFileHeader(0, GL_PyvVersion_O.mSpecialFullVersion_C,
                             Qrv::Tavrolix::Configuration::System::Hardware().Revision());
        for (const std::string& file : seed.written) {
            Log(2, "appcore: first start, wrote %s", file.c_str());
        }
        if (simulate) {
            Sim::SimulatedServer::Settings settings;
            settings.root = root->Path();
            const char* net = std::getenv("QRV_BOARD_NET");
            settings.boardNet = net != nullptr && *net != '\0' ? net : "127.0.0";
            server = std::make_unique<Sim::SimulatedServer>(settings);
            if (!server->Start()) {
                error = "appcore: a stand-in cannot start: " + server->Error();
                server.reset();
                return;
            }
            for (const std::string& name : server->StandIns()) {
                Log(3, "appcore: stand-in %s started", name.c_str());
            }
            Log(2, "appcore: simulated board: %s", server->GetBoard().SchedulingReport().c_str());
            // The board stands in for the kernel drivers, the modules and
            // the programs they load; the process gets the identity of its
            // set-user-id install before the first driver front end is built.
            Sim::Board& board = server->GetBoard();
            // The microcode answers the debug screens' requests from the
            // same board states the screens' tests use.
            debugMailbox = std::make_unique<Sim::DebugMailbox>(board);
            Sim::DebugFixtures::Install(*debugMailbox);
            // Its tasks and interrupts from the board's own figures.
            Sim::DebugFixtures::InstallLive(*debugMailbox, board, &server->Saves());
            // Data id 3 answers as the storage model of the loaded hardware
            // description: the storage unit's debug words for model 2.
            Sim::DebugFixtures::SetStorageModelSource([] {
                return GL_pConfig_O != nullptr ? static_cast<int>(GL_pConfig_O->Hardware().GetStorage()) : 1;
            });
            Qrv::Device::InstallDeviceOps(&board);
            commands = std::make_unique<HostCommandRunner>(board, processRunner, ThumbnailHandler::FfmpegCommand(""));
            QrvPlatform::InstallCommandRunner(commands.get());
            Qrv::ZoltLinuxTools::InstallIdentity(&identity);
            // The main board's pictures for the thumbnails, when ffmpeg is there.
            std::string why;
            std::vector<std::vector<unsigned char>> frames;
            if (!OnPath("ffmpeg") || !OnPath("taskset")) {
                why = "ffmpeg or taskset is not installed";
            } else {
                frames = SimulatedLoResFrames(why);
            }
            if (frames.empty()) {
                thumbnailsDisabled = true;
                Log(2, "appcore: thumbnails disabled (%s)", why.c_str());
            } else {
                for (unsigned recorder = 0; recorder < ThumbnailHandler::MaxRecorders; ++recorder) {
                    server->DataExchange().CycleFrames(recorder, frames);
                }
            }
        }
        Qrv::Device::InstallLogSink(&runLog);
        // The drivers: shared RAM, genlock, timecode and the DSP serial ports.
        WzDriverApi* drivers = WzDriverApi::S_GetInstance(DriverFlags);
        if (drivers == nullptr) {
            error = "appcore: the board's drivers did not open (details in the run's log)";
            return;
        }
        drivers->GetWzDriverInterface(&GL_FeskoInterface_X);
        if (server) {
            log.EnableUCodeLog(server->GetBoard().Proxy());
        }
        // The configuration in force, then what reads it.
        if (!LoadStoredConfiguration(error)) {
            return;
        }
        const std::string pcAddress = QRV::SockApi::BoardNet::Resolve(std::string(ControlPcAddress));
        const std::string exchange = "tcp://" + pcAddress + ":" + std::to_string(FileExchangePort);
        if (!QRV::Communication::FileXfer::RemoteFileHandler::Instance().Init(exchange, 0, 0, 0)) {
            error = "appcore: the file exchange cannot listen on " + exchange;
            return;
        }
        Qrv::Tavrolix::SystemTools::Net::Network::GetInstance().ReadHardwareInfo(true, true);
        MorbSetSettings(RunMorbSettings());
        GL_MorbFlag_U32 = MORB_FLAG_ENABLED | MORB_FLAG_UDP_LINKS | MORB_FLAG_TCP | MORB_FLAG_CLIP_HANDLER;
        gQuit_S16 = 1;
        measure = std::make_unique<CTimeMeasure>();
        gpMeasure = measure.get();
        if (server) {
            // The simulated clock never sets the machine's clock.
            Qrv::Tavrolix::Clock::SystemClock().SetPort(&clock);
        }
        DebugCharacters::GetInstance();
        tevo = GL_pConfig_O != nullptr && GL_pConfig_O->IsEqual(CFG_PARAM_NET_TYPE, 4);
        if (tevo) {
            if (QRV::Tavrolix::TevoEngine::GetInstance().Start()) {
                Log(1, "appcore: Tevo mode, the server network's discovery started");
            } else {
                Log(1, "appcore: Tevo mode, but the network proxy did not start the discovery (the server "
                       "network's screens stay empty; details on channel %u)",
                    QRV::Tavrolix::TevoEngine::LogChannel);
            }
        }

        // The console first: the hub's construction prints and may wait for a key.
        if (!OpenDebugConsole(error)) {
            return;
        }
        consoleOpen = true;
        logMenu = std::make_unique<CLogMenuScreen>(log);
        logMenu->NewAddDebugScreen(4, 0, 2, "Log Managing Menu");
        try {
            // The older board's output stack before the hub, so that the
            // hub's own genlock settings are written last.
            if (Qrv::ZoltLinuxTools::GetZoltBoardType() == 0) {
                io.reset(BuildOutputStack());
            }
            hub = std::make_unique<HostHub>(io.get(), GenlockOption, thumbnailsDisabled, SupervisionOption,
                                            CodecRefreshPeriodMs, TranscodingPeriodMs, FFMpegParams{});
            hub->setModuleConfig(true);
            clips = std::make_unique<CBrzClipHandler>();
            _MMAP_COMRAM volatile* window = nullptr;
            if (GL_FeskoInterface_X.pComramDriverApi_O != nullptr) {
                GL_FeskoInterface_X.pComramDriverApi_O->GetComramPointer(0, &window);
            }
            clips->Init(window);
        } catch (const std::exception& e) {
            error = std::string("appcore: the board runtime cannot start: ") + e.what();
            return;
        }
        if (!hub->startIntr()) {
            error = "appcore: the genlock interrupt never came (no field within the start limit); details in the run's "
                    "log";
            return;
        }
        hub->startClocked();
        threadsStarted = true;
    }();

    if (error.empty()) {
        const std::string rootText = root->Private() ? root->Path() + " (private, removed at exit)" : root->Path();
        const std::vector<std::string> help = {
            std::string(simulate ? "Simulated server" : "Server") + ". Files: " + Fit(rootText, 52),
            "Logs: " + Fit(root->LogFolder(), 72),
            "Open first: 1 F 1 system log, 2 F 7 data save groups, 5 1 0 time measure",
            DebugConsoleKeys[0],
            DebugConsoleKeys[1],
            DebugConsoleKeys[2],
        };
        for (const std::string& line : help) {
            Log(2, "%s", line.c_str());
        }
        const long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        Log(1, "appcore: started in %lld ms", ms);
        namespace System = Qrv::Tavrolix::Configuration::System;
        namespace Tasks = Qrv::Tavrolix::Monitoring;
        using Tasks::RTMonitoring;
        CReportFigures figures; // what the control application would report
        hub->WakeOnField(&wait);
        cause = RunDebugConsole(
            [&] {
                RTMonitoring::OnTaskStart(Tasks::BgTask);
                if (measure) {
                    measure->startBkg("BgTask", true);
                }
                hub->bgTask();
                clips->BgTask();
                if (io) {
                    io->BgTask();
                }
                if (measure) {
                    measure->endBkg();
                }
                RTMonitoring::OnTaskStop(Tasks::BgTask);
                figures.BackgroundPass();
                if (tevo) {
                    QRV::Tavrolix::TevoEngine::GetInstance().Process();
                }
                // A commit that changed the live configuration reaches the modules.
                System::SharedConfiguration& shared = System::Configuration();
                if (shared.IsAnalyzeFlagUp()) {
                    hub->setModuleConfig(false);
                    shared.SetAnalyzeFlag(false);
                }
                if (server) {
                    // Taken, not copied whole every pass: the log grows all run long.
                    for (const std::string& line : server->GetBoard().TakePrintkLines()) {
                        Log(3, "printk: %s", line.c_str());
                    }
                }
                TakeAlarms();
            },
            help, [&wait](std::chrono::steady_clock::time_point until) { wait.Until(until); });
        Log(1, "appcore: quit (%s)", cause.c_str());
    }

    // The orderly quit, from wherever the start-up got to.
    if (hub) {
        gQuit_S16 = 0;
        if (threadsStarted) {
            hub->shutDown();
        }
        hub->stopIntr();
    }
    clips.reset();
    hub.reset();
    if (tevo) {
        // Before the proxy's stand-in stops.
        QRV::Tavrolix::TevoEngine::GetInstance().Stop();
    }
    io.reset();
    logMenu.reset();
    if (consoleOpen) {
        CloseDebugConsole();
    }
    if (server) {
        Qrv::Tavrolix::Clock::SystemClock().SetPort(nullptr);
    }
    gpMeasure = nullptr;
    measure.reset();
    QRV::Communication::FileXfer::RemoteFileHandler::Instance().Shutdown();
    GL_FeskoInterface_X = WZDRIVER_FESKOINTERFACE{};
    WzDriverApi::S_ReleaseInstance(false);
    log.DisableUCodeLog();
    UnpublishConfiguration();
    if (server) {
        Qrv::ZoltLinuxTools::InstallIdentity(nullptr);
        QrvPlatform::InstallCommandRunner(nullptr);
        Qrv::Device::InstallDeviceOps(nullptr);
        Sim::DebugFixtures::SetStorageModelSource(nullptr);
        debugMailbox.reset();
        server->Stop();
        server.reset();
    }
    if (!error.empty()) {
        Log(1, "%s", error.c_str());
    }
    // The last lines reach the files before a private root goes.
    log.Shutdown();
    log.DisableLogs();
    Qrv::Device::InstallLogSink(nullptr);
    const bool privateRoot = root->Private();
    const std::string rootPath = root->Path();
    root.reset();
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        status = 1;
    } else if (privateRoot) {
        std::printf("appcore: quit. The private root %s was removed with its logs; set QRV_ROOT to keep them.\n",
                    rootPath.c_str());
    } else {
        std::printf("appcore: quit. Logs in %s/mnt/APPS/data/log/, saved state in %s/mnt/APPS/data/qrv/\n",
                    rootPath.c_str(), rootPath.c_str());
    }
    return status;
}
