/*
 * These tests check the address, host name and domain validators against tables of texts, then let
 * the network and DNS tools read and change the files of a small installed system. That system
 * lies in a temporary folder which QRV_ROOT names, and it is written anew for each fixture test. A
 * test normally reads settings through a tool, sets new ones, saves, and then reads the files back
 * from disk. The last test swaps in a recording runner, so the settings script is only noted and
 * not executed.
 */
#include "TestSupport.h"

#include "ZoltLinuxTools/NetworkTools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NetworkToolsTestsCases {

using namespace Qrv::ZoltLinuxTools;
using namespace InstallerTest;

namespace {

TEST(NetworkValidation, Addresses)
{
    struct Case {
        const char* text;
        bool ip;
        bool mask;
    };
    const Case cases[] = {
        {"10.0.0.1", true, false},
        {"10.0.0.1.", true, false}, // a final dot is tolerated
        {"192.168.001.010", true, false},
        {"255.255.255.0", true, true},
        {"255.255.255.255", true, true},
        {"128.0.0.0", true, true},
        {"255.0.255.0", true, false},
        {"0.0.0.0", true, false},
        {"10.0.0.256", false, false},
        {"10.0.0", false, false},
        {"10.0.0.1.5", false, false},
        {"10..0.1", false, false},
        {"1a.2.3.4", false, false},
        {"10.0.0.1x", false, false},
        {"-1.0.0.1", false, false},
        {" 10.0.0.1", false, false},
        {"10.0.0.1..", false, false},
        {"", false, false},
        {"0010.0.0.1", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetworkTools::ValidateIpAddress(c.text), c.ip) << c.text;
        // Both classes offer an address check, and the same table holds them to the same answers.
        EXPECT_EQ(DnsTools::ValidateIpAddress(c.text), c.ip) << c.text;
        EXPECT_EQ(NetworkTools::ValidateNetMask(c.text), c.mask) << c.text;
    }
    EXPECT_FALSE(NetworkTools::ValidateIpAddress(nullptr));
    EXPECT_FALSE(NetworkTools::ValidateNetMask(nullptr));
}

TEST(NetworkValidation, NamesAndDomains)
{
    const std::string longName = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                                 std::string(62, 'd'); // 254 characters
    struct Case {
        std::string text;
        bool valid;
    };
    // The shortest host name has two characters, and the first must be a letter. Length is tested
    // on both sides of the limit: the 254 characters of longName fail, and the 253 left by
    // substr(1) pass, with labels of 63 characters among them.
    const Case hosts[] = {
        {"ab", true},       {"a", false},         {"ab.c", false},  {"Tavrolix-1234", true}, {"tav-rolix", true},
        {"tav-", false},    {"1tav", false},      {"-tav", false},  {"srv.studio", true},    {"srv.studio.", true},
        {"tav_x", false},   {"ta--v", true},      {"ta v", false},   {longName, false},    {longName.substr(1), true},
    };
    for (const auto& c : hosts) {
        EXPECT_EQ(NetworkTools::ValidateHostname(c.text.c_str()), c.valid) << c.text;
    }
    EXPECT_FALSE(NetworkTools::ValidateHostname(nullptr));
    // Domains follow other rules than host names: a single letter is enough, but a final dot is
    // refused. The ends are checked more strictly than the middle, so "a..b" and "a.-b" pass while
    // "-studio" and "ab-" fail.
    const Case domains[] = {
        {"studio.example", true}, {"studio.example.", false}, {"-studio", false}, {"a", true}, {"9studio", false},
        {"stu-dio.tv", true}, {"a..b", true}, {"a.-b", true}, {"ab-", false}, {"a b", false}, {"", false},
    };
    for (const auto& c : domains) {
        EXPECT_EQ(DnsTools::ValidateDomain(c.text.c_str()), c.valid) << c.text;
    }
    EXPECT_FALSE(DnsTools::ValidateDomain(nullptr));
}

// The installed system's files below a temporary root.
class InstalledSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset is a static call, so it concerns state that outlives a single NetworkTools
        // object. It comes before the first tool of a test is made, so that nothing from an
        // earlier root is carried over.
        NetworkTools::ResetAccessors();
        etc = "mnt/SYS/Versions/15.02.01.4567/etc/";
        root.Write(etc + "network/interfaces", "auto lo\n"
                                               "iface lo inet loopback\n"
                                               "\n"
                                               "auto pc_lan_1\n"
                                               "iface pc_lan_1 inet static\n"
                                               "    address 10.1.2.3\n"
                                               "    netmask 255.255.0.0\n"
                                               "    gateway 10.1.0.1\n");
        root.Write(etc + "hostname", "Tavrolix\n");
        root.Write(etc + "hosts", "127.0.0.1\tlocalhost\n127.0.1.1\tTavrolix\n");
        root.Write(etc + "resolv.conf", "nameserver 10.1.0.2\nnameserver 10.1.0.3\nsearch studio.example\n");
        // The link's target is relative to the link's own folder, so "current" leads to the
        // version directory that holds etc. The tests write by the version's path, while the
        // script's command further down goes through "current".
        std::filesystem::create_directory_symlink("15.02.01.4567", root / "mnt/SYS/Versions/current");
    }
    void TearDown() override { NetworkTools::ResetAccessors(); }
    std::string File(const std::string& rel) { return root.Read(etc + rel); }

    TempDir root;
    // Must stay below root: members are built in order, and this one needs root's path. It is also
    // destroyed first, before the folder it names.
    ScopedEnv env {"QRV_ROOT", root.Path()};
    std::string etc;
};

TEST_F(InstalledSystem, ReadsAndWritesTheStaticInterface)
{
    NetworkTools tools;
    NetworkInterface iface = tools.GetInterface("pc_lan_1");
    EXPECT_EQ(iface.name, "pc_lan_1");
    EXPECT_EQ(iface.address, "10.1.2.3");
    EXPECT_EQ(iface.netmask, "255.255.0.0");
    EXPECT_EQ(iface.gateway, "10.1.0.1");
    EXPECT_EQ(iface.method, "static");
    EXPECT_EQ(iface.family, "inet");
    // An unknown or null name is answered with an interface whose name is empty, which is how a
    // caller tells that nothing was found.
    EXPECT_TRUE(tools.GetInterface("pc_lan_2").name.empty());
    EXPECT_TRUE(tools.GetInterface(nullptr).name.empty());
    ASSERT_STREQ(tools.GetHostname(), "Tavrolix");

    iface.address = "192.168.5.6";
    EXPECT_TRUE(tools.SetInterface("pc_lan_1", iface));
    // Setting does not add an interface that the file lacks. The refusal does not spoil the change
    // made just before, which is still saved.
    EXPECT_FALSE(tools.SetInterface("pc_lan_2", iface));
    EXPECT_TRUE(tools.SetHostname("Tavrolix-1234"));
    EXPECT_TRUE(tools.Save());
    EXPECT_NE(File("network/interfaces").find("address 192.168.5.6"), std::string::npos) << File("network/interfaces");
    EXPECT_EQ(File("hostname"), "Tavrolix-1234\n");
    EXPECT_NE(File("hosts").find("127.0.1.1\tTavrolix-1234"), std::string::npos) << File("hosts");
}

TEST_F(InstalledSystem, DhcpDropsTheAddressesAndKeepsTheHostName)
{
    NetworkTools tools;
    NetworkInterface iface = tools.GetInterface("pc_lan_1");
    // Only the method changes; the structure still carries the static address and gateway, so
    // leaving them out is the writer's work.
    iface.method = "dhcp";
    iface.hostName = "srv-a";
    EXPECT_TRUE(tools.SetInterface("pc_lan_1", iface));
    EXPECT_TRUE(tools.Save());
    const std::string text = File("network/interfaces");
    EXPECT_NE(text.find("iface pc_lan_1 inet dhcp"), std::string::npos) << text;
    EXPECT_EQ(text.find("address"), std::string::npos) << text;
    EXPECT_EQ(text.find("gateway"), std::string::npos) << text;
    EXPECT_NE(text.find("hostname srv-a"), std::string::npos) << text;
}

TEST_F(InstalledSystem, NewHostNameWithoutAHostsEntry)
{
    root.Write(etc + "hosts", "127.0.0.1\tlocalhost\n");
    NetworkTools tools;
    EXPECT_TRUE(tools.SetHostname("studio-b"));
    EXPECT_TRUE(tools.Save());
    EXPECT_NE(File("hosts").find("127.0.1.1\tstudio-b"), std::string::npos) << File("hosts");
    EXPECT_EQ(File("hostname"), "studio-b\n");
}

TEST_F(InstalledSystem, DnsSettings)
{
    DnsTools dns;
    DnsInterface read = dns.GetInterface();
    EXPECT_EQ(read.primaryNameServer, "10.1.0.2");
    EXPECT_EQ(read.secondaryNameServer, "10.1.0.3");
    EXPECT_EQ(read.thirdNameServer, "0.0.0.0");
    EXPECT_EQ(read.searchDomain, "studio.example");

    DnsInterface changed {"10.9.9.9", "0.0.0.0", "0.0.0.0", "tv.example"};
    EXPECT_TRUE(dns.SetInterface(changed));
    EXPECT_TRUE(dns.Save());
    EXPECT_NE(File("resolv.conf").find("nameserver 10.9.9.9"), std::string::npos) << File("resolv.conf");
    EXPECT_NE(File("resolv.conf").find("search tv.example"), std::string::npos) << File("resolv.conf");

    // No primary server: an empty resolver file, and success.
    DnsInterface none {"0.0.0.0", "0.0.0.0", "0.0.0.0", ""};
    EXPECT_TRUE(dns.SetInterface(none));
    EXPECT_TRUE(dns.Save());
    EXPECT_EQ(File("resolv.conf"), "");
}

// A resolver file that a package left empty gets the settings from its
// first line on: no empty line before them.
TEST_F(InstalledSystem, DnsSettingsIntoAnEmptyResolverFile)
{
    root.Write(etc + "resolv.conf", "");
    DnsTools dns;
    DnsInterface changed {"10.9.9.9", "10.9.9.8", "0.0.0.0", "tv.example"};
    EXPECT_TRUE(dns.SetInterface(changed));
    EXPECT_TRUE(dns.Save());
    EXPECT_EQ(File("resolv.conf"), "nameserver 10.9.9.9\nnameserver 10.9.9.8\nsearch tv.example\n");
}

TEST_F(InstalledSystem, AFailedDnsSetKeepsTheResolverFile)
{
    // Two search domains: the one domain node to set is not unique.
    const std::string original = "nameserver 10.1.0.2\nsearch a.example b.example\n";
    root.Write(etc + "resolv.conf", original);
    DnsTools dns;
    DnsInterface changed {"10.9.9.9", "0.0.0.0", "0.0.0.0", "tv.example"};
    EXPECT_FALSE(dns.SetInterface(changed));
    // Save is not called, so this shows that the refused set itself wrote nothing.
    EXPECT_EQ(File("resolv.conf"), original);
}

TEST_F(InstalledSystem, NetworkSettingsScript)
{
    auto rec = std::make_shared<RecordingRunner>();
    ScopedRunner scope(rec);
    std::stringstream out;
    // Neither script exists yet: the call fails, and the count of two calls below proves that
    // nothing was run for it.
    EXPECT_FALSE(NetworkTools::UpdateNetworkConfiguration(out));
    root.Write(etc + "init.d/S38UpdateNetworkSettings", "#!/bin/sh\n");
    EXPECT_TRUE(NetworkTools::UpdateNetworkConfiguration(out));
    // Now both names exist, and the second recorded call shows that the one ending in ".sh" is
    // preferred.
    root.Write(etc + "init.d/S38UpdateNetworkSettings.sh", "#!/bin/sh\n");
    rec->Fail(root.Path() + "/mnt/SYS/Versions/current/etc/init.d/S38UpdateNetworkSettings.sh", "failed\n");
    EXPECT_FALSE(NetworkTools::UpdateNetworkConfiguration(out));
    const auto calls = rec->Calls();
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].argv, (CommandLine {root.Path() + "/mnt/SYS/Versions/current/etc/init.d/S38UpdateNetworkSettings", "start"}));
    EXPECT_TRUE(calls[0].asRoot);
    EXPECT_EQ(calls[1].argv[0], root.Path() + "/mnt/SYS/Versions/current/etc/init.d/S38UpdateNetworkSettings.sh");
    // The failing script's output reaches the caller's stream, and the earlier calls added nothing
    // to it.
    EXPECT_EQ(out.str(), "failed\n");
}

} // namespace

}  // namespace NetworkToolsTestsCases
}  // namespace
