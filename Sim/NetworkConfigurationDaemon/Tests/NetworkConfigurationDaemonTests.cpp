// The stand-in daemon's model: what a restart does, what the state file
// keeps, and the program's start and stop.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Qrv/Sim/NetworkConfigurationDaemon.hpp"
#include <QrvTest/LeftBeside.h>
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NetworkConfigurationDaemonTestsCases {

using Daemon = Qrv::Sim::NetworkConfigurationDaemon;

namespace {

struct StandIn : ::testing::Test
{
    QrvTest::TempFolder made{"qrv-netcfgd-"};
    std::filesystem::path folder;
    Daemon::Settings settings;

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no case runs with paths
        // built on an empty folder.
        ASSERT_FALSE(made.Path().empty());
        folder = made.Path();
        settings.socketPath = (folder / "netcfgdaemon_in").string();
        settings.stateFile = (folder / "state.json").string();
    }

    // The request is joined as plain text with no escaping, so arguments must hold no quotes or
    // backslashes. A null argument leaves its field out: Ask(daemon, 4, "pc_lan_1") sends
    // {"name":"t","command":4,"interface":"pc_lan_1"}.
    static std::string Ask(Daemon& daemon, int command, const char* interface = nullptr,
                           const char* property = nullptr)
    {
        std::string request = "{\"name\":\"t\",\"command\":" + std::to_string(command);
        if (interface != nullptr)
            request += std::string(",\"interface\":\"") + interface + "\"";
        if (property != nullptr)
            request += std::string(",\"property\":\"") + property + "\"";
        return daemon.Handle(request + "}");
    }
};

TEST_F(StandIn, RestartMakesTheConfiguredSettingsLive)
{
    Daemon daemon(settings);
    EXPECT_EQ(Ask(daemon, 100, "pc_lan_1", "10.4.0.2"), "{\"reply\":\"ok\"}");
    EXPECT_EQ(Ask(daemon, 4, "pc_lan_1"), "{\"reply\":\"192.168.1.5\"}") << "live until the restart";
    EXPECT_EQ(Ask(daemon, 105), "{\"reply\":\"ok\"}");
    EXPECT_EQ(Ask(daemon, 4, "pc_lan_1"), "{\"reply\":\"10.4.0.2\"}");
    // DHCP: the live address is the daemon's business, not the configured one.
    EXPECT_EQ(Ask(daemon, 104, "pc_lan_2"), "{\"reply\":\"ok\"}");
    EXPECT_EQ(Ask(daemon, 13, "pc_lan_2"), "{\"reply\":true}");
    EXPECT_EQ(Ask(daemon, 100, "pc_lan_2", "10.5.0.1"), "{\"reply\":\"ok\"}");
    // Command 13 follows 104 and 100 at once, with no 105 between, unlike the address that command
    // 4 reports.
    EXPECT_EQ(Ask(daemon, 13, "pc_lan_2"), "{\"reply\":false}") << "a static address ends DHCP";
    // Requests it cannot take.
    EXPECT_EQ(Ask(daemon, 24), "{\"error\":3}");
    EXPECT_EQ(Ask(daemon, 4, "eth7"), "{\"error\":3}");
    // A missing interface gets the same error 3 as an unknown one, while the three-part address
    // below gets error 4.
    EXPECT_EQ(Ask(daemon, 4), "{\"error\":3}");
    EXPECT_EQ(Ask(daemon, 100, "pc_lan_1", "10.4.0"), "{\"error\":4}");
    // An array, or a command given as a string, gets an empty reply and not an error object.
    EXPECT_EQ(daemon.Handle("[1]"), "");
    EXPECT_EQ(daemon.Handle("{\"command\":\"4\"}"), "");
}

TEST_F(StandIn, StateFileKeepsTheSettings)
{
    {
        // This daemon is never started, so the state file has to come from handling the commands
        // or from the destructor at the end of the block.
        Daemon daemon(settings);
        Ask(daemon, 106, "studio-3");
        Ask(daemon, 107, "10.9.0.1");
        Ask(daemon, 101, "pc_lan_2", "255.255.0.0");
    }
    ASSERT_TRUE(std::filesystem::exists(settings.stateFile));
    EXPECT_EQ(QrvTest::LeftBeside(settings.stateFile, ".tmp"), std::vector<std::string>{});
    Daemon again(settings);
    again.Start();
    EXPECT_EQ(Ask(again, 20), "{\"reply\":\"studio-3\"}");
    EXPECT_EQ(Ask(again, 21), "{\"reply\":\"10.9.0.1\"}");
    EXPECT_EQ(Ask(again, 17, "pc_lan_2"), "{\"reply\":\"255.255.0.0\"}");
    again.Stop();

    // Valid JSON of the wrong kind, an array, must make Start throw and not fall back to defaults.
    std::ofstream(settings.stateFile) << "[\"not a state\"]";
    Daemon spoiled(settings);
    EXPECT_THROW(spoiled.Start(), std::runtime_error);
}

#ifdef NETWORK_CONFIGURATION_DAEMON_PROGRAM
TEST_F(StandIn, ProgramAnswersUntilTerminated)
{
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The path is passed twice, as the file to run and as argv[0]. The list is variadic, so
        // its end needs a null of pointer type.
        execl(NETWORK_CONFIGURATION_DAEMON_PROGRAM, NETWORK_CONFIGURATION_DAEMON_PROGRAM, "--socket",
              settings.socketPath.c_str(), "--state", settings.stateFile.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process, and 127 fails the status check below.
        _exit(127);
    }
    // Bound once the socket exists.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(settings.socketPath) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // EXPECT lets the test go on after a failure, so the child is still signalled and reaped.
    EXPECT_TRUE(std::filesystem::exists(settings.socketPath));
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Death by an unhandled SIGTERM would not count as an exit, so the program has to catch the
    // signal and return 0.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

} // namespace

}  // namespace NetworkConfigurationDaemonTestsCases
}  // namespace
