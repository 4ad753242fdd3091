// The network settings object as the hub's host uses it, on a temporary file
// root with the stand-in daemon and, in turn, the simulated board's Kj3p
// switch and the Kj4 switch console: the hardware read at start, the hub's
// twelve port queries once a second, a mode change and a switch change.
//
// The object lives until its process ends, so each case runs in a child
// process of its own, set up there (RunInChild).

#include <gtest/gtest.h>

#include <Sim/SwitchConsole.h>
#include <Switch/ISwitch.h>
#include <Switch/Kj3pSwitch.h>
#include <Switch/Kj4Switch.h>
#include <QrvTest/TempFolder.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Core/System/Os/RootedPath.h"
#include "Qrv/Sim/NetworkConfigurationDaemon.hpp"
#include "Qrv/Tavrolix/SystemTools/Net/Network.h"
#include "ToolboxFixture.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NetworkHostTestsCases {

using Qrv::Tavrolix::SystemTools::Net::Network;
using Daemon = Qrv::Sim::NetworkConfigurationDaemon;

namespace {

std::string SettingsFile() { return Jvx::Os::RootedPath(Network::SettingsFilePath); }

std::string ReadSettings()
{
    std::ifstream file(SettingsFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteSettings(const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(SettingsFile()).parent_path());
    std::ofstream(SettingsFile(), std::ios::binary) << text;
}

// The hub's port step: the twelve flags in its order.
int AskAsTheHubDoes(Qrv::HwOsManager::ISwitch& sw)
{
    int up = 0;
    up += sw.IsZoltUp();
    up += sw.IsZoltPortCabled();
    up += sw.IsPCLan1Up();
    up += sw.IsPCLan2Up();
    up += sw.IsVp4Up();
    up += sw.IsUcodeUp();
    up += sw.IsQrvLnkUp();
    up += sw.IsStrvUp();
    up += sw.IsCodec1Up();
    up += sw.IsCodec2Up();
    up += sw.IsDualPcLanEnabled();
    up += sw.IsRedundancyEnabled();
    return up;
}

// Ends the child without running the process's exit handlers (the stand-ins
// still run on this stack).
// The child's failures go to its standard error, which the parent shows.
void Finish()
{
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        const ::testing::TestResult* result = test->result();
        for (int i = 0; i < result->total_part_count(); ++i) {
            const ::testing::TestPartResult& part = result->GetTestPartResult(i);
            if (part.failed())
                std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                             part.message());
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

// ---- Kj3p: the switch behind the simulated board's microcode.

class Kj3pHostCase : public MicrocodeTest::ToolboxFixture {
protected:
    void Run()
    {
        std::filesystem::create_directories(root + "/mnt/SYS/Versions/current/apps/data/setup");
        board.Start();
        // The microcode timer's frequency preset (no 2 s calibration). The
        // toolbox's waits run on the processor's counter, as the simulated
        // microcode runs on real time: the preset well below the counter's
        // rate stretches each 1,000 ms limit to seconds, so a loaded machine
        // cannot make the microcode look silent.
        CTscTimer::SetFrequency(100000000ull);
        KJ3P_SWITCH_CONFIG initial{};
        initial.f52.vlanCount = 3;
        sim->SetSwitchConfig(initial);
        sim->SetSwitchPortsUp({1, 1, 0, 1, 1, 1});
        Daemon daemon(Daemon::DefaultSettings());
        daemon.Start();

        // First start: no settings file, the Kj3p switch.
        Network& network = Network::GetInstance();
        EXPECT_FALSE(network.GetConfigMode().IsValid());
        ASSERT_NE(dynamic_cast<Qrv::HwOsManager::Kj3pSwitch*>(network.GetSwitch()), nullptr);

        // The host's read at start (the file is missing, so it reads false).
        EXPECT_FALSE(network.ReadHardwareInfo(true, true));
        EXPECT_TRUE(network.GetSwitch()->Exists());
        EXPECT_EQ(network.GetInterfaces().PcLan1.GetIPv4Address(false), 0xC0A80105u);
        EXPECT_EQ(network.GetHostname().Get(), "qrv-server");
        for (int i = 0; i < 2; ++i)
            network.ReadHardwareInfo(false, false);  // three readings: the ports are stably up

        // The hub's queries come from the cache: no toolbox command.
        std::size_t const before = board.PostedCommands().size();
        int const requests = daemon.Requests();
        EXPECT_GT(AskAsTheHubDoes(*network.GetSwitch()), 0);
        EXPECT_TRUE(network.GetSwitch()->IsPCLan1Up());
        EXPECT_FALSE(network.GetSwitch()->IsStrvUp());
        EXPECT_EQ(board.PostedCommands().size(), before);
        EXPECT_EQ(daemon.Requests(), requests);

        // Redundancy: the switch aggregated, the file saved.
        EXPECT_TRUE(network.SetAndApplyMode(Network::Redundancy));
        KJ3P_SWITCH_CONFIG const stored = sim->SwitchConfig();
        // Packed fields: read by value.
        std::uint32_t const groups = stored.f138.aggrGroupCount;
        std::uint32_t const mask = stored.f138.aggrGroupPortMask[0];
        EXPECT_EQ(groups, 1u);
        EXPECT_EQ(mask, 24u);
        EXPECT_TRUE(network.GetSwitch()->IsRedundancyEnabled());
        EXPECT_TRUE(network.GetConfigMode().IsRedundancyEnabled());
        EXPECT_EQ(ReadSettings(), "{\"ConfigMode\":2,\"SwitchType\":4294967295}");
        EXPECT_TRUE(network.IsPcLan1Up());
        EXPECT_TRUE(network.IsPcLan2Up());
        Finish();
    }
};

// A case whole in the child of a death test: its fixture is set up there, so
// the child is forked before any of the case's threads (the board's
// responder, the log server) starts. A fork of a process that runs threads
// can hang in any build, and the thread checker refuses threads started
// after one.
// The child ends without its fixture's teardown: its test makes the root
// in a folder of its own, which goes once the child ended.
template <typename Case> void RunInChild()
{
    struct Child : Case {
        void TestBody() override {}
        void Go()
        {
            this->SetUp();
            this->Run();
        }
    };
    Child child;
    child.Go();
}

TEST(Kj3pHost, StartPollModeChange)
{
    const QrvTest::TempFolder childRoots("qrv-nethost-");
    const QrvTest::TemporaryFolderIn inside(childRoots.Path());
    EXPECT_EXIT(RunInChild<Kj3pHostCase>(), ::testing::ExitedWithCode(0), "");
}

// ---- Kj4: the switch on its serial console.

class Kj4HostCase : public DeviceTest::BoardFixture {
protected:
    void Run()
    {
        WriteSettings("{\"ConfigMode\":1,\"SwitchType\":1}");
        Sim::SwitchConsole console(board);
        Daemon daemon(Daemon::DefaultSettings());
        daemon.Start();

        // The settings file names the Kj4 switch: it is probed at once.
        Network& network = Network::GetInstance();
        EXPECT_TRUE(network.GetConfigMode().IsDualPCLanEnabled());
        ASSERT_NE(dynamic_cast<Qrv::HwOsManager::Kj4Switch*>(network.GetSwitch()), nullptr);

        EXPECT_TRUE(network.ReadHardwareInfo(true, true));
        EXPECT_TRUE(network.GetSwitch()->Exists());

        console.ClearCommands();
        int const requests = daemon.Requests();
        AskAsTheHubDoes(*network.GetSwitch());
        EXPECT_TRUE(console.Commands().empty()) << "no console byte for the hub's queries";
        EXPECT_EQ(daemon.Requests(), requests);

        EXPECT_TRUE(network.SetAndApplyMode(Network::Redundancy));
        Sim::SwitchConsole::Tables const tables = console.GetTables();
        ASSERT_EQ(tables.aggrGroups.size(), 1u);
        EXPECT_EQ(tables.aggrGroups[0], (std::vector<unsigned>{6, 7}));
        EXPECT_EQ(tables.aggrMode, "ip-addr");
        EXPECT_TRUE(network.GetSwitch()->IsRedundancyEnabled());
        EXPECT_EQ(ReadSettings(), "{\"ConfigMode\":2,\"SwitchType\":1}");

        // Back to the Kj3p kind: a new switch object, the kind saved.
        Qrv::HwOsManager::ISwitch* const old = network.GetSwitch();
        EXPECT_TRUE(network.SetSwitchType(Network::Kj3p));
        EXPECT_NE(dynamic_cast<Qrv::HwOsManager::Kj3pSwitch*>(network.GetSwitch()), nullptr);
        EXPECT_NE(network.GetSwitch(), old);
        EXPECT_EQ(ReadSettings(), "{\"ConfigMode\":2,\"SwitchType\":0}");
        EXPECT_TRUE(network.SetSwitchType(Network::Kj4));
        EXPECT_NE(dynamic_cast<Qrv::HwOsManager::Kj4Switch*>(network.GetSwitch()), nullptr);
        Finish();
    }
};

TEST(Kj4Host, StartPollModeChangeSwitchChange)
{
    const QrvTest::TempFolder childRoots("qrv-nethost-");
    const QrvTest::TemporaryFolderIn inside(childRoots.Path());
    EXPECT_EXIT(RunInChild<Kj4HostCase>(), ::testing::ExitedWithCode(0), "");
}

TEST(NetworkDefaults, FixedPathsUnderTheFileRoot)
{
    setenv("QRV_ROOT", "/tmp/qrv-root-for-paths", 1);
    Network::Options const options = Network::Options::Defaults();
    unsetenv("QRV_ROOT");
    EXPECT_EQ(options.settingsFile, "/tmp/qrv-root-for-paths/mnt/SYS/Versions/current/apps/data/setup/TavNet.config");
    EXPECT_EQ(options.markerFile,
              "/tmp/qrv-root-for-paths/mnt/SYS/Versions/current/apps/data/setup/PcLanSynchronizationDone");
    EXPECT_TRUE(options.providePcLanSettings);
}

} // namespace

}  // namespace NetworkHostTestsCases
}  // namespace
