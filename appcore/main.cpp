// appcore: host of the board runtime.
//
// With --simulate it runs against the board simulator and the stand-in
// services instead of the kernel drivers and the peer boards.

#include "DebugConsoleHost.h"
#include "DeviceNodes.h"
#include "HostConfiguration.h"
#include "HostRoot.h"
#include "HostSignals.h"
#include "SupervisionHost.h"

#include <CommandRunner.h>
#include <DeviceOps.h>
#include <HwOsBase/PyvVersion.h>
#include <Permissions.h>
#include <Sim/Board.h>
#include <Sim/ServerConfiguration.h>
#include <Sim/SetUidIdentity.h>
#include <SysLogServer.h>

#include <Dependencies/SystemHardware.h>
#include <IPConfigurationBridge/IPConfigurationBridge.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned HostLogChannel = 65;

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
        "  1 F 1  system log messages (C/c change the channel, L follows)\n"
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
        "  build/dev/Sim/MorbClient/morb-client --host 127.0.0.1 serverparam\n"
        "Exit codes: 0 quit (Ctrl+C, SIGINT, SIGTERM, SIGHUP), 1 could not start,\n"
        "2 no terminal or a wrong option.\n");
}

void Log(const char* text)
{
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(HostLogChannel, 1, 0, 0, 0, "%s", text);
}

// A path cut to fit a help row.
std::string Fit(const std::string& text, std::size_t width)
{
    if (text.size() <= width) {
        return text;
    }
    return "..." + text.substr(text.size() - (width - 3));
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
    // The log server before anything logs; its headers carry the version the
    // menu shows.
    CSysLogServer& log = CSysLogServer::GetInstance();

    // Every save and load of a configuration line carries the line over to
    // its IP configuration; the bridge is in place before any store loads.
    Qrv::Tavrolix::Configuration::IPConfigurationBridge::Install();

    if (!simulate) {
        std::fprintf(stderr, "appcore: the board runtime over the real drivers is not built yet; run appcore --simulate\n");
        return 1;
    }
    // A first start writes the simulated server's files; a later one keeps
    // what the operator saved.
    if (const Sim::SeedResult seed = Sim::SeedServerFiles(); !seed.ok) {
        std::fprintf(stderr, "appcore: cannot seed the simulated server: %s\n", seed.error.c_str());
        return 1;
    } else {
        for (const std::string& file : seed.written) {
            Log(("appcore: first start, wrote " + file).c_str());
        }
    }
    // The log headers carry the version and the hardware edition the menu shows.
    log.SetLogFileHeader(0, GL_PyvVersion_O.mSpecialFullVersion_C,
                         Qrv::Tavrolix::Configuration::System::Hardware().Revision());
    std::string error;
    if (!LoadStoredConfiguration(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    // Simulated: the board stands in for the kernel drivers, the modules and
    // the programs they load, and the process gets the identity of its
    // set-user-id install, before the first driver front end is built.
    std::unique_ptr<Sim::Board> board;
    Sim::SetUidIdentity identity;
    board = std::make_unique<Sim::Board>();
    // The drivers' interrupt threads appear in a process table under the
    // file root; never in the machine's own /proc.
    board->AttachProcessTable(root->Path() + "/proc");
    board->Start(true);
    Qrv::Device::InstallDeviceOps(board.get());
    QrvPlatform::InstallCommandRunner(board.get());
    Qrv::ZoltLinuxTools::InstallIdentity(&identity);

    int status = 0;
    if (!OpenDebugConsole(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        status = 1;
    } else {
        const std::string rootText = root->Private() ? root->Path() + " (private, removed at exit)" : root->Path();
        const std::vector<std::string> help = {
            "Simulated server. Files: " + Fit(rootText, 52),
            "Logs: " + Fit(root->LogFolder(), 72),
            "Open first: 1 F 1 system log, 2 F 7 data save groups, 5 1 0 time measure",
            DebugConsoleKeys[0],
            DebugConsoleKeys[1],
            DebugConsoleKeys[2],
        };
        for (const std::string& line : help) {
            Log(line.c_str());
        }
        const long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        Log(("appcore: started in " + std::to_string(ms) + " ms").c_str());
        std::string cause;
        {
            SupervisionHost supervision(*board);
            cause = RunDebugConsole([&] { supervision.BackgroundPass(); }, help);
            Log(("appcore: quit (" + cause + ")").c_str());
        }
        CloseDebugConsole();
    }
    Qrv::ZoltLinuxTools::InstallIdentity(nullptr);
    QrvPlatform::InstallCommandRunner(nullptr);
    Qrv::Device::InstallDeviceOps(nullptr);
    board->Stop();
    // The last lines reach the files before a private root goes.
    log.Shutdown();
    log.DisableLogs();
    const bool privateRoot = root->Private();
    const std::string rootPath = root->Path();
    root.reset();
    if (privateRoot) {
        std::printf("appcore: quit. The private root %s was removed with its logs; set QRV_ROOT to keep them.\n",
                    rootPath.c_str());
    } else {
        std::printf("appcore: quit. Logs in %s/mnt/APPS/data/log/, saved state in %s/mnt/APPS/data/qrv/\n",
                    rootPath.c_str(), rootPath.c_str());
    }
    return status;
}
