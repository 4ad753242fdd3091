// appcore: host of the board runtime.
//
// With --simulate it runs against the board simulator and the stand-in
// services instead of the kernel drivers and the peer boards.

#include "BoardSide.h"
#include "DeviceNodes.h"
#include "HostHelp.h"
#include "HostLog.h"
#include "HostRoot.h"
#include "HostRun.h"
#include "HostSignals.h"
#include "HostStepError.h"
#include "SimulatedRun.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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

    // The run: the simulated server (when asked for) before the host's steps
    // and after them; every way out undoes what started, in reverse.
    std::string error;
    {
        const RunLog log;
        try {
            const std::unique_ptr<SimulatedRun> simulated =
                simulate ? std::make_unique<SimulatedRun>(root->Path()) : nullptr;
            BoardSide realBoards;
            HostRun run(simulated ? *simulated : realBoards);
            run.RunConsole(*root, started);
        } catch (const HostStepError& e) {
            error = e.what();
            HostLog(1, "%s", error.c_str());
        }
    }
    const bool privateRoot = root->Private();
    const std::string rootPath = root->Path();
    root.reset();
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (privateRoot) {
        std::printf("appcore: quit. The private root %s was removed with its logs; set QRV_ROOT to keep them.\n",
                    rootPath.c_str());
    } else {
        std::printf("appcore: quit. Logs in %s/mnt/APPS/data/log/, saved state in %s/mnt/APPS/data/qrv/\n",
                    rootPath.c_str(), rootPath.c_str());
    }
    return 0;
}
