// The simulated server's configuration: every rule accepts it on its
// hardware, a first start seeds its files under the file root, a second
// start keeps them, and the live configuration commits, saves and reloads
// the seeded line unchanged.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <semaphore.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Core/System/Os/IpcName.h"
#include "Dependencies/Features.h"
#include "Dependencies/FeaturesFiles.h"
#include "Dependencies/ProcessLockGuard.h"
#include "Dependencies/SystemHardware.h"
#include "ParameterStore/Config.h"
#include "ParameterStore/SharedConfiguration.h"
#include "Qrv/Sim/NetworkConfigurationDaemonRoot.hpp"
#include "Sim/ServerConfiguration.h"
#include <QrvTest/IpcPrefix.h>
#include <QrvTest/LeftBeside.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ServerConfigurationTestsCases {

namespace {

namespace Fx = Sim::ServerFixtures;
namespace System = Qrv::Tavrolix::Configuration::System;
using Qrv::Tavrolix::Hardware::ServerHardware;

std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The DNS rule asks the network-configuration daemon: each test runs under
// a root of its own with the daemon's stand-in answering there.
class SimulatedServerConfiguration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QrvTest::UseIpcPrefix("qrvsimcfg"); }
    static void TearDownTestSuite() { QrvTest::RemoveIpcObjects(); }

    Qrv::Sim::NetworkConfigurationDaemonRoot daemon{"2000"};
    std::filesystem::path root = daemon.Root();
};

TEST_F(SimulatedServerConfiguration, EveryRuleAcceptsTheServerOnItsHardware)
{
    CConfig s(Fx::WzZubHardware(), Qrv::Tavrolix::Configuration::Features());
    CONFIGPARAM offending = CFG_PARAM_NONE;
    ASSERT_TRUE(Fx::MakeSimulatedServer(s, offending)) << offending;
    EXPECT_EQ(s.CheckConfig(offending), CFG_RC_OK) << offending;
    EXPECT_EQ(s.Validate().GetCode(), 0);
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_LOADTABLE), 1u);
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_CHASSIS_TYPE), 16u);
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_NB_RECORDER), 6u);
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_CTRL_WXN_ZUB), 1u); // thumbnails on
    // The DNS rule asks the daemon only with the DNS mode on: a first
    // start seeds before the daemon is up.
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_DNS_MODE), 0u);

    ServerHardware const hardware = Fx::WzZubHardware();
    EXPECT_EQ(hardware.GetStorage(), ServerHardware::YQ4);
    EXPECT_EQ(hardware.GetChassis(), ServerHardware::WZ_ZUB);
    EXPECT_TRUE(hardware.IsVideoCodecGV4());
    // A hardware description the bridge works with (not the default model).
    EXPECT_NE(hardware.Revision(), "0.00");
}

TEST_F(SimulatedServerConfiguration, AFirstStartSeedsAndASecondKeepsTheBytes)
{
    Sim::SeedResult const first = Sim::SeedServerFiles();
    ASSERT_TRUE(first.ok) << first.error;
    std::filesystem::path const line = root / "mnt/APPS/data/setup/cfg00001.lin";
    for (const char* file : {"mnt/APPS/data/setup/cfg00001.lin", "tmp/hardware",
                             "sys/devices/virtual/dmi/id/board_vendor", "sys/devices/virtual/dmi/id/bios_version",
                             "sys/class/hwmon/hwmon0/temp5_input", "sys/class/hwmon/hwmon1/temp2_input",
                             "mnt/APPS/data/info.ini", "proc/meminfo"})
        EXPECT_TRUE(std::filesystem::is_regular_file(root / file)) << file;
    EXPECT_EQ(first.written.size(), 17u);
    EXPECT_EQ(Read(root / "sys/devices/virtual/dmi/id/board_vendor"), "congatec\n");
    EXPECT_NE(Read(root / "mnt/APPS/data/info.ini").find("ExtendedMemory = 2097152\n"), std::string::npos);
    // No temporary file is left beside a seeded one.
    for (const std::string& written : first.written)
        EXPECT_EQ(QrvTest::LeftBeside(written, ".seed"), std::vector<std::string>{}) << written;

    // The description read back is the server's.
    ServerHardware const read = System::GetHardwareFromFile();
    EXPECT_EQ(read.GetStorage(), ServerHardware::YQ4);
    EXPECT_EQ(read.GetChassis(), ServerHardware::WZ_ZUB);
    EXPECT_EQ(read.GetControllerBoard(), ServerHardware::KJ3P);

    // What the operator changed since stays: the second start writes nothing.
    std::string const before = Read(line);
    {
        std::ofstream vendor(root / "sys/devices/virtual/dmi/id/board_vendor", std::ios::trunc);
        vendor << "To be filled\n";
    }
    Sim::SeedResult const second = Sim::SeedServerFiles();
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_TRUE(second.written.empty());
    EXPECT_EQ(Read(line), before);
    EXPECT_EQ(Read(root / "sys/devices/virtual/dmi/id/board_vendor"), "To be filled\n");
}

TEST_F(SimulatedServerConfiguration, SeedingNeedsAFileRootAndReportsTheFileItCannotWrite)
{
    unsetenv("QRV_ROOT");
    Sim::SeedResult const none = Sim::SeedServerFiles();
    EXPECT_FALSE(none.ok);
    EXPECT_NE(none.error.find("QRV_ROOT"), std::string::npos);

    // A file where the DMI folder should be.
    setenv("QRV_ROOT", root.c_str(), 1);
    std::filesystem::create_directories(root / "sys/devices/virtual");
    std::ofstream(root / "sys/devices/virtual/dmi") << "x";
    Sim::SeedResult const blocked = Sim::SeedServerFiles();
    EXPECT_FALSE(blocked.ok);
    EXPECT_NE(blocked.error.find("/sys/devices/virtual/dmi/id/"), std::string::npos) << blocked.error;
}

// The seeded line loaded into the live configuration on the seeded
// hardware: committed, saved with its checks, reloaded equal.
TEST_F(SimulatedServerConfiguration, TheLiveConfigurationCommitsSavesAndReloadsTheSeededLine)
{
    ASSERT_TRUE(Sim::SeedServerFiles().ok);
    // The process-wide description is the seeded one (set, in case an
    // earlier test of this process read it first).
    System::Hardware(System::GetHardwareFromFile());
    ASSERT_EQ(System::Hardware().GetChassis(), ServerHardware::WZ_ZUB);

    const char* const path = "/mnt/APPS/data/setup/cfg00001.lin";
    CConfig stored(System::Hardware(), System::FeaturesFiles::GetFeatures());
    // The server's own line at start: every parameter of it, the machine's
    // own (the table load among them) included.
    ASSERT_LE(stored.LoadAllParameters(path), CFG_RC_PROTECTED_CHANGED);
    EXPECT_EQ(stored.GetIntegerParameterValue(CFG_PARAM_LOADTABLE), 1u);
    CONFIGPARAM offending = CFG_PARAM_NONE;
    EXPECT_EQ(stored.CheckConfig(offending), CFG_RC_OK) << offending;

    System::SharedConfiguration& shared = System::Configuration();
    auto const committed =
        shared.CommitConfiguration(stored, CFG_CATEGORY_FULL_MASK, SECURITY_LEVEL_PROTECTED, false, nullptr);
    EXPECT_LE(committed.GetCode(), CFG_RC_PROTECTED_CHANGED) << committed.GetCode();
    for (auto id : committed.GetParameters().identifiers) ADD_FAILURE() << "commit " << id;
    EXPECT_EQ(shared.GetConfiguration().GetIntegerParameterValue(CFG_PARAM_LOADTABLE), 1u);
    EXPECT_EQ(shared.SaveToFile(path), CFG_RC_OK);

    CConfig reloaded(System::Hardware(), System::FeaturesFiles::GetFeatures());
    ASSERT_LE(reloaded.LoadAllParameters(path), CFG_RC_PROTECTED_CHANGED);
    EXPECT_TRUE(reloaded.Compare(shared.GetConfiguration()).Empty());
    EXPECT_TRUE(reloaded.Compare(stored).Empty());
}

} // namespace

}  // namespace ServerConfigurationTestsCases
}  // namespace
