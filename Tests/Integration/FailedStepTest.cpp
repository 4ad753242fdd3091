// A step of appcore's start that fails undoes every step before it: the run
// ends with the step's one line and exit code 1, and leaves no process, port,
// inter-process object or changed terminal behind, however far the start got.
#include "AppcoreRun.h"

#include "../../appcore/HostRoot.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace AppcoreIt;

// A socket bound where the run binds (a UDP one, or a TCP listener), held
// while the run starts.
int Hold(int type, const std::string& address, int port)
{
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (fd >= 0 && (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
                    (type == SOCK_STREAM && listen(fd, 1) != 0))) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(AppcoreFailedStep, UndoesEveryEarlierStep)
{
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    struct Case {
        const char* name;
        // Makes the step fail for the run; returns how to stop doing so ("" when it could not).
        std::function<std::function<void()>(const AppcoreRun&)> fault;
        std::string line;    // the one line, on the terminal and in the run's log
        std::string reached; // in the run's log: a step before the failing one was done
    };
    const std::vector<Case> cases = {
        // The last stand-in to start: the files were seeded (the log's header
        // carries their hardware edition) and every other stand-in was up.
        {"a stand-in's address taken",
         [](const AppcoreRun& run) -> std::function<void()> {
             const int fd = Hold(SOCK_DGRAM, "127.0." + std::to_string(run.net) + ".4", 1979);
             if (fd < 0) {
                 return nullptr;
             }
             return [fd] { close(fd); };
         },
         "appcore: a stand-in cannot start: multiviewer ", "HW Edition 5.21"},
        // After the simulated server, its seams, the drivers and the
        // microcode's log: a directory where the live configuration's shared
        // memory goes.
        {"the live configuration's shared memory refused",
         [](const AppcoreRun& run) -> std::function<void()> {
             const std::string path = "/dev/shm/" + HostRoot::PrefixForRoot(run.root) + "ConfigData";
             if (mkdir(path.c_str(), 0700) != 0) {
                 return nullptr;
             }
             return [path] { rmdir(path.c_str()); };
         },
         "appcore: the live configuration cannot be built: Failed to initialize",
         "In ComramDriverApi() - modprobe -s kmd_comram"},
        // After the configuration was published: the file exchange's
        // address taken by another listener.
        {"the file exchange's address taken",
         [](const AppcoreRun& run) -> std::function<void()> {
             const int fd = Hold(SOCK_STREAM, "127.0." + std::to_string(run.net) + ".1", 60000);
             if (fd < 0) {
                 return nullptr;
             }
             return [fd] { close(fd); };
         },
         "appcore: the file exchange cannot listen on tcp://127.0.", "In ComramDriverApi() - modprobe -s kmd_comram"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppcoreRun run;
        const std::function<void()> undoFault = c.fault(run);
        ASSERT_TRUE(undoFault) << "the fault could not be set up";
        run.Start();
        const std::string status = run.WaitForExit(120);
        undoFault();
        EXPECT_EQ(status, "1\n") << run.Screen();
        EXPECT_NE(run.Screen().find(c.line), std::string::npos) << run.Screen();
        const std::string logs = run.AllLogs();
        EXPECT_NE(logs.find(c.reached), std::string::npos) << logs;
        EXPECT_NE(logs.find(c.line), std::string::npos) << logs;
        ExpectNothingLeft(run);
    }
}

} // namespace
