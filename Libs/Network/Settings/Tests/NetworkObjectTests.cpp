// The network settings object with the stand-in daemon and a scripted
// switch: settings file, modes, hardware reads, port states and the PC LAN
// settings of the remote-access server.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MorbHooks.h"
#include "Qrv/Sim/NetworkConfigurationDaemonRoot.hpp"
#include "Qrv/Tavrolix/SystemTools/Net/Network.h"
#include "Switch/ISwitch.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NetworkObjectTestsCases {

using namespace Qrv::Tavrolix::SystemTools::Net;
using Fault = Qrv::Sim::NetworkConfigurationDaemon::Fault;

namespace {

// A switch that answers from fields the test sets and counts what it is asked.
struct ScriptedSwitch : Qrv::HwOsManager::ISwitch
{
    // The kind the factory was asked for, kept so that tests can check which switch Network
    // wanted.
    Network::SwitchType kind;
    bool exists = true;
    // By default everything is up and cabled, with neither redundancy nor dual mode, so a test
    // changes only the flags it is about.
    bool cabled = true, zoltUp = true, lan1Up = true, lan2Up = true, redundancy = false, dual = false;
    // What the three mode setters and ReadUpState return. The call is logged before the result is
    // given, so a failing call can still be seen.
    bool modeResult = true, readResult = true;
    // Holds configuration reads, up-state reads and mode changes in the order they came. The other
    // methods leave no entry, so the tests can compare the list exactly.
    std::vector<std::string> calls;
    std::uint16_t vlan = 0;

    // The parameter hides the member of the same name: in kind(kind) the outer one is the member,
    // the inner one the parameter.
    explicit ScriptedSwitch(Network::SwitchType kind) : kind(kind) {}

    bool GetVersion(Version&) const override { return true; }
    bool ReadVersion(bool) override { return true; }
    bool ReadConfiguration(bool refresh) override
    {
        calls.push_back(refresh ? "config refresh" : "config");
        return true;
    }
    bool ReadUpState(bool fromConfiguration) override
    {
        calls.push_back(fromConfiguration ? "up from config" : "up");
        return readResult;
    }
    bool StartStopMonitoring(bool) override { return true; }
    bool SetQrvLnkVlan(std::uint16_t id) override
    {
        vlan = id;
        return true;
    }
    bool Reset() override { return true; }
    bool Exists() const override { return exists; }
    bool IsZoltPortCabled() const override { return cabled; }
    bool IsZoltUp() const override { return zoltUp; }
    bool IsPCLan1Up() const override { return lan1Up; }
    bool IsPCLan2Up() const override { return lan2Up; }
    bool IsVp4Up() const override { return false; }
    bool IsUcodeUp() const override { return false; }
    bool IsQrvLnkUp() const override { return false; }
    bool IsStrvUp() const override { return false; }
    bool IsCodec1Up() const override { return false; }
    bool IsCodec2Up() const override { return false; }
    bool EnableUcodePort(bool) override { return true; }
    bool IsRedundancyEnabled() const override { return redundancy; }
    bool IsDualPcLanEnabled() const override { return dual; }
    bool SetSinglePCLanMode() override
    {
        calls.push_back("single");
        return modeResult;
    }
    bool SetDualPCLanMode() override
    {
        calls.push_back("dual");
        return modeResult;
    }
    bool SetRedundancyMode() override
    {
        calls.push_back("redundancy");
        return modeResult;
    }
    bool RestoreDefaultConfiguration() override { return true; }
    bool DownloadUCode(const std::string&, ProgressCallback) override { return false; }
    bool DownloadBootloader(const std::string&, ProgressCallback) override { return false; }
};

struct NetworkObject : ::testing::Test
{
    // Members are initialized in the order they are declared, and the daemon reference and both
    // file paths are taken from this one, so it has to stay first.
    Qrv::Sim::NetworkConfigurationDaemonRoot root;
    Qrv::Sim::NetworkConfigurationDaemon& daemon = root.Daemon();
    std::string settingsFile = (root.Root() / "TavNet.config").string();
    std::string markerFile = (root.Root() / "PcLanSynchronizationDone").string();
    // Plain pointers to switches that were handed over to Network. An older one may dangle once
    // its switch is replaced, so tests reach the newest through Current(), and only while its
    // Network lives.
    std::vector<ScriptedSwitch*> made;  // every switch made, the last one current
    // Copied into each switch when it is made, so it must be set before the Network is
    // constructed; later changes do not reach a switch already made.
    bool nextExists = true;

    Network::Options Options()
    {
        Network::Options options;
        options.settingsFile = settingsFile;
        options.markerFile = markerFile;
        // Captures the fixture itself, which must therefore outlive any Network that uses these
        // options. The tests keep theirs as locals of the test body.
        options.makeSwitch = [this](Network::SwitchType kind) {
            auto sw = std::make_unique<ScriptedSwitch>(kind);
            sw->exists = nextExists;
            // The pointer is noted before the move below, after which sw is null.
            made.push_back(sw.get());
            return std::unique_ptr<Qrv::HwOsManager::ISwitch>(std::move(sw));
        };
        return options;
    }
    // Needs at least one switch made, since back() on an empty vector is undefined.
    ScriptedSwitch& Current() { return *made.back(); }

    void WriteSettings(const std::string& text) const { std::ofstream(settingsFile, std::ios::binary) << text; }
    std::string ReadSettings() const
    {
        std::ifstream file(settingsFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
};

TEST_F(NetworkObject, FirstStartWithoutASettingsFile)
{
    nextExists = false;
    Network network(Options());
    EXPECT_FALSE(network.GetConfigMode().IsValid());
    // A switch is made even without a settings file, and Kj3p is the kind asked for when none is
    // recorded.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Current().kind, Network::Kj3p);
    EXPECT_EQ(network.GetSwitch(), static_cast<Qrv::HwOsManager::ISwitch*>(&Current()));
    EXPECT_EQ(daemon.Requests(), 0) << "nothing read at construction";

    // No switch: only the single mode can be had.
    EXPECT_FALSE(network.SetAndApplyMode(Network::DualPcLan));
    // A mode refused for want of a switch must not be written either, so there is still no file.
    EXPECT_FALSE(std::filesystem::exists(settingsFile));
    EXPECT_TRUE(network.SetAndApplyMode(Network::SinglePcLan));
    // Single mode is saved while the kind is still unset, hence 4294967295 for it, as in the
    // ConfigMode tests.
    EXPECT_EQ(ReadSettings(), "{\"ConfigMode\":0,\"SwitchType\":4294967295}");
    // The closing hardware read loaded the file back: the unset kind reads Kj3p.
    EXPECT_TRUE(network.GetConfigMode().IsSinglePcLan());
    EXPECT_TRUE(network.GetConfigMode().IsSwitchKj3p());
    EXPECT_TRUE(Current().calls.empty() == false) << "the closing read asked the switch";
}

TEST_F(NetworkObject, SettingsFileChoosesTheSwitch)
{
    // 5 is not a known mode and loads as single, while kind 1 makes the constructor ask for a Kj4
    // switch.
    WriteSettings("{\"ConfigMode\":5,\"SwitchType\":1}");
    Network network(Options());
    EXPECT_TRUE(network.GetConfigMode().IsSinglePcLan());
    EXPECT_TRUE(network.GetConfigMode().IsSwitchKj4());
    EXPECT_EQ(Current().kind, Network::Kj4);

    // Replacing the switch records and saves the kind.
    EXPECT_TRUE(network.SetSwitchType(Network::Kj3p));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(Current().kind, Network::Kj3p);
    // GetSwitch must give the new switch at once, not the one it replaced.
    EXPECT_EQ(network.GetSwitch(), static_cast<Qrv::HwOsManager::ISwitch*>(&Current()));
    // The mode written is 0 and not the 5 that stood in the file: a save writes the value the load
    // settled on.
    EXPECT_EQ(ReadSettings(), "{\"ConfigMode\":0,\"SwitchType\":0}");
    EXPECT_TRUE(network.SetSwitchType(Network::Kj4));
    EXPECT_EQ(Current().kind, Network::Kj4);
    EXPECT_TRUE(network.GetConfigMode().IsSwitchKj4());

    EXPECT_TRUE(network.SetQrvLnkVlan(33));
    EXPECT_EQ(Current().vlan, 33);
}

TEST_F(NetworkObject, ModesReachTheSwitchAndTheFile)
{
    WriteSettings("{\"ConfigMode\":0,\"SwitchType\":0}");
    Network network(Options());
    struct Case
    {
        int mode;
        bool switchResult;
        bool result;
        const char* call;  // null: the switch is not asked
        const char* file;
    };
    // The cases run on one Network and build on each other. Mode 7 expects 2 in the file only
    // because the case before it set redundancy, so reordering the rows changes the expected
    // texts.
    for (const Case& c : {
             Case{2, true, true, "redundancy", "{\"ConfigMode\":2,\"SwitchType\":0}"},
             Case{1, true, true, "dual", "{\"ConfigMode\":1,\"SwitchType\":0}"},
             // A switch that fails still has the mode recorded and saved.
             Case{0, false, false, "single", "{\"ConfigMode\":0,\"SwitchType\":0}"},
             Case{2, true, true, "redundancy", "{\"ConfigMode\":2,\"SwitchType\":0}"},
             // Not a mode: saved as it stands, false, nothing changed.
             Case{7, true, false, nullptr, "{\"ConfigMode\":2,\"SwitchType\":0}"},
         }) {
        // Emptied for each case, so that the first and last entries below belong to this case
        // alone.
        Current().calls.clear();
        Current().modeResult = c.switchResult;
        EXPECT_EQ(network.SetAndApplyMode(static_cast<Network::Mode>(c.mode)), c.result) << c.mode;
        EXPECT_EQ(ReadSettings(), c.file) << c.mode;
        // Fatal on purpose, since front() and back() on an empty vector are undefined.
        ASSERT_FALSE(Current().calls.empty());
        // The mode has to reach the switch before the closing read, so it must be the first entry.
        // For mode 7 the first entry is already that read's up-state call.
        if (c.call != nullptr)
            EXPECT_EQ(Current().calls.front(), c.call) << c.mode;
        else
            EXPECT_EQ(Current().calls.front(), "up") << "only the closing read";
        // Ends with the hardware read, switch configuration included.
        EXPECT_EQ(Current().calls.back(), "config") << c.mode;
    }
    EXPECT_TRUE(network.GetConfigMode().IsRedundancyEnabled());
}

TEST_F(NetworkObject, HardwareReadRunsEveryStep)
{
    WriteSettings("{\"ConfigMode\":1,\"SwitchType\":0}");
    Network network(Options());
    ASSERT_TRUE(network.ReadHardwareInfo(true, true));
    EXPECT_EQ(network.GetInterfaces().PcLan1.GetIPv4Address(false), 0xC0A80105u);
    EXPECT_EQ(network.GetInterfaces().PcLan2.GetIPv4Address(false), 0xC0A80205u);
    EXPECT_EQ(network.GetHostname().Get(), "qrv-server");
    EXPECT_EQ(network.GetDns().GetPrimary(), "10.0.0.1");
    // The up state is read before the configuration, and the entry "config" means that
    // ReadConfiguration got false, so no refresh was asked for.
    EXPECT_EQ(Current().calls, (std::vector<std::string>{"up", "config"}));

    // A daemon error on pc_lan_1's address: false, its values kept, the rest read.
    daemon.Change([](auto& m) {
        m.hostName = "studio-2";
        m.primaryDns = "10.0.0.53";
        m.interfaces["pc_lan_2"].live.address = "192.168.2.6";
    });
    // The file changes along with the daemon, to show that the hardware read also loads the
    // settings file again and does so even when a daemon query fails.
    WriteSettings("{\"ConfigMode\":2,\"SwitchType\":0}");
    Current().calls.clear();
    daemon.Inject(Fault::Error4);
    EXPECT_FALSE(network.ReadHardwareInfo(true, false));
    EXPECT_EQ(network.GetInterfaces().PcLan1.GetIPv4Address(false), 0xC0A80105u);
    EXPECT_EQ(network.GetInterfaces().PcLan2.GetIPv4Address(false), 0xC0A80206u);
    EXPECT_EQ(network.GetHostname().Get(), "studio-2");
    EXPECT_EQ(network.GetDns().GetPrimary(), "10.0.0.53");
    EXPECT_TRUE(network.GetConfigMode().IsRedundancyEnabled());
    // The second argument decides on the configuration read: with false only the up state is asked
    // for.
    EXPECT_EQ(Current().calls, (std::vector<std::string>{"up"})) << "no configuration read asked";

    // A switch that cannot be read fails the read too.
    Current().readResult = false;
    // The injected fault was used up by the read before, so this false comes from the switch
    // alone.
    EXPECT_FALSE(network.ReadHardwareInfo(false, false));
}

TEST_F(NetworkObject, PcLanStates)
{
    Network network(Options());
    // Interface flags are known to Network only after a hardware read, so one is needed before the
    // first check.
    ASSERT_TRUE(network.ReadHardwareInfo(false, false));
    ASSERT_TRUE(network.GetInterfaces().PcLan1.IsUp());
    struct Case
    {
        // Seven inputs come first: three shared or first-port switch flags, the second port,
        // redundancy and the two interface flags of the daemon. The last two fields are the states
        // expected.
        bool cabled, zoltUp, lan1Port, lan2Port, redundancy, lan1If, lan2If;
        bool lan1, lan2;
    };
    // With the control PC port cabled, a PC LAN is up when zoltUp, its own switch port and its
    // interface flag all hold. The fourth row loses both LANs with zoltUp, the fifth only PC LAN 1
    // with its port, the sixth only PC LAN 2 with its port, and the last only PC LAN 2 with its
    // interface flag.
    for (const Case& c : {
             Case{true, true, true, true, false, true, true, true, true},
             // Control PC port not cabled: pc_lan_1's own flag; PC LAN 2 down.
             Case{false, false, false, true, false, true, true, true, false},
             Case{false, true, true, true, false, false, true, false, false},
             Case{true, false, true, true, false, true, true, false, false},
             Case{true, true, false, true, false, true, true, false, true},
             Case{true, true, true, false, false, true, true, true, false},
             // Redundancy: PC LAN 2 follows pc_lan_1's flag, not pc_lan_2's.
             Case{true, true, true, true, true, true, false, true, true},
             Case{true, true, true, true, true, false, true, false, false},
             Case{true, true, true, true, false, true, false, true, false},
         }) {
        ScriptedSwitch& sw = Current();
        sw.cabled = c.cabled;
        sw.zoltUp = c.zoltUp;
        sw.lan1Up = c.lan1Port;
        sw.lan2Up = c.lan2Port;
        sw.redundancy = c.redundancy;
        daemon.Change([&](auto& m) {
            m.interfaces["pc_lan_1"].up = c.lan1If;
            m.interfaces["pc_lan_2"].up = c.lan2If;
        });
        // The changed interface flags reach Network only through a new read; without it each case
        // would be checked against the flags of the one before.
        ASSERT_TRUE(network.ReadHardwareInfo(false, false));
        // The streamed flags print as a row of zeros and ones, enough to find the failing case.
        EXPECT_EQ(network.IsPcLan1Up(), c.lan1) << c.cabled << c.zoltUp << c.lan1Port << c.redundancy << c.lan1If;
        EXPECT_EQ(network.IsPcLan2Up(), c.lan2) << c.cabled << c.zoltUp << c.lan2Port << c.redundancy << c.lan2If;
    }
}

TEST_F(NetworkObject, RemoteAccessReadsThePcLans)
{
    sockaddr_in own{};
    auto client = [](const char* text) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // inet_pton writes the address in network order, the order sin_addr needs, so no htonl
        // follows.
        inet_pton(AF_INET, text, &address.sin_addr);
        return address;
    };
    {
        WriteSettings("{\"ConfigMode\":1,\"SwitchType\":0}");
        // Lives only to the end of the inner block, so that the checks after it can show what the
        // free functions answer once the object is gone.
        Network network(Options());
        ASSERT_TRUE(network.ReadHardwareInfo(false, false));
        MORB_PCLAN_SETTINGS const settings = MorbGetPcLanSettings();
        // The remote-access side takes its words in network order, while the interfaces were
        // compared in host order above, hence the htonl.
        EXPECT_EQ(settings.pAddress_U32[0], htonl(0xC0A80105u));
        EXPECT_EQ(settings.pNetmask_U32[0], htonl(0xFFFFFF00u));
        EXPECT_EQ(settings.pAddress_U32[1], htonl(0xC0A80205u));
        EXPECT_TRUE(settings.DualPcLan_B);
        ASSERT_TRUE(GetZoltAddressBasedOnClient(client("192.168.2.77"), own));
        EXPECT_EQ(own.sin_addr.s_addr, htonl(0xC0A80205u));
        ASSERT_TRUE(GetZoltAddressBasedOnClient(client("192.168.1.9"), own));
        EXPECT_EQ(own.sin_addr.s_addr, htonl(0xC0A80105u));
        EXPECT_FALSE(GetZoltAddressBasedOnClient(client("10.1.1.1"), own));
        network.GetConfigMode().SetSinglePcLan();
        // Neither a save nor a read lies between the change and this call, so the mode is taken
        // from the live object and not from a copy made earlier.
        EXPECT_FALSE(MorbGetPcLanSettings().DualPcLan_B);
    }
    // Gone with its object.
    EXPECT_FALSE(GetZoltAddressBasedOnClient(client("192.168.1.9"), own));
    // The address of the destroyed object must not linger: the call still works and gives a zero
    // word.
    EXPECT_EQ(MorbGetPcLanSettings().pAddress_U32[0], 0u);
}

TEST_F(NetworkObject, MarkerBesideTheSettings)
{
    Network network(Options());
    // The path given in the options is handed on to the marker object at construction, so no call
    // to SetFilePath is needed before the marker is made.
    EXPECT_EQ(network.GetPcLanSynchronizer().GetFilePath(), markerFile);
    EXPECT_TRUE(network.SynchronizationDone());
    EXPECT_TRUE(std::filesystem::exists(markerFile));
}

} // namespace

}  // namespace NetworkObjectTestsCases
}  // namespace
