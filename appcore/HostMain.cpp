#include "HostMain.h"

#include "DeviceNodes.h"
#include "HostHelp.h"
#include "HostLog.h"
#include "HostRoot.h"
#include "HostRun.h"
#include "HostSignals.h"
#include "HostStepError.h"
#include "HostThreadFaults.h"
#include "SimulatedRun.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char UnknownException[] = "an exception of unknown type";

// The run on the root taken: the simulated server (when asked for) before
// the host's steps and after them. Whatever ends it undoes every step
// started, in reverse, before the line is taken; the line of a run that
// failed ("appcore: ..."), in the run's log too, or "" after a quit.
std::string Run(const HostRoot& root, bool simulate, std::chrono::steady_clock::time_point started,
                const BoardSideWrapper& wrap)
{
    const RunLog log;
    const HostThreadFaults faults;
    std::string error;
    bool logged = false;
    try {
        const std::unique_ptr<SimulatedRun> simulated =
            simulate ? std::make_unique<SimulatedRun>(root.Path()) : nullptr;
        BoardSide realBoards;
        BoardSide& boards = simulated ? static_cast<BoardSide&>(*simulated) : realBoards;
        const std::unique_ptr<BoardSide> wrapped = wrap ? wrap(boards) : nullptr;
        HostRun run(wrapped ? *wrapped : boards);
        run.RunConsole(root, started);
    } catch (const HostThreadFault& e) {
        error = e.what();
        logged = true;
    } catch (const HostStepError& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = std::string("appcore: ") + e.what();
    } catch (...) {
        error = std::string("appcore: ") + UnknownException;
    }
    // A thread's fault while the run was ending: the run failed all the same.
    if (error.empty()) {
        error = HostThreadFaults::First();
        logged = true;
    }
    if (!error.empty() && !logged) {
        HostLog(1, "%s", error.c_str());
    }
    return error;
}

int Main(int argc, char** argv, const BoardSideWrapper& wrap)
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

    const std::string error = Run(*root, simulate, started, wrap);
    const bool privateRoot = root->Private();
    const std::string rootPath = root->Path();
    // The run's log went with the root: what its removal left is said here.
    const std::vector<std::string> left = root->Release();
    root.reset();
    const auto tellLeft = [&left] {
        for (const std::string& line : left) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    };
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        tellLeft();
        return 1;
    }
    if (privateRoot && left.empty()) {
        std::printf("appcore: quit. The private root %s was removed with its logs; set QRV_ROOT to keep them.\n",
                    rootPath.c_str());
    } else if (privateRoot) {
        std::printf("appcore: quit. The private root %s was removed with its logs but for what follows; set "
                    "QRV_ROOT to keep them.\n",
                    rootPath.c_str());
        std::fflush(stdout);
        tellLeft();
    } else {
        std::printf("appcore: quit. Logs in %s/mnt/APPS/data/log/, saved state in %s/mnt/APPS/data/qrv/\n",
                    rootPath.c_str(), rootPath.c_str());
    }
    return 0;
}

} // namespace

int HostMain(int argc, char** argv, const BoardSideWrapper& wrap)
{
    // Outside the run (the root, the run's log): what got made is undone as
    // the exception leaves, and the one line is all that remains.
    try {
        return Main(argc, argv, wrap);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "appcore: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "appcore: %s\n", UnknownException);
    }
    return 1;
}
