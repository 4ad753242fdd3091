// The interface, DNS, host-name and marker settings, against the stand-in
// daemon.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "NetCfg/Production.h"
#include "Qrv/Sim/NetworkConfigurationDaemonRoot.hpp"
#include "Qrv/Tavrolix/SystemTools/Factory.h"
#include "Qrv/Tavrolix/SystemTools/Net/Dns.h"
#include "Qrv/Tavrolix/SystemTools/Net/Hostname.h"
#include "Qrv/Tavrolix/SystemTools/Net/Interface.h"
#include "Qrv/Tavrolix/SystemTools/Net/Interfaces.h"
#include "Qrv/Tavrolix/SystemTools/Net/PcLanSynchronizer.h"
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DaemonSettingsTestsCases {

using namespace Qrv::Tavrolix::SystemTools::Net;
using Fault = Qrv::Sim::NetworkConfigurationDaemon::Fault;
using Model = Qrv::Sim::NetworkConfigurationDaemon::Model;
using DaemonFactory = Qrv::Tavrolix::SystemTools::Factory<NetCfg::Interface, NetCfg::Production>;

namespace {

// Builds a host-order word with the first part highest: Word(192, 168, 1, 5) is 0xC0A80105. The
// casts widen each part before the shift, because 192 shifted left by 24 does not fit a signed
// int.
std::uint32_t Word(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return std::uint32_t(a) << 24 | std::uint32_t(b) << 16 | std::uint32_t(c) << 8 | d;
}

// The bytes of a word as they lie in memory.
std::vector<int> Bytes(std::uint32_t word)
{
    std::uint8_t raw[4];
    std::memcpy(raw, &word, 4);
    return {raw[0], raw[1], raw[2], raw[3]};
}

TEST(InterfaceWords, ByteOrders)
{
    Interface lan("pc_lan_1");
    EXPECT_EQ(lan.GetName(), "pc_lan_1");
    // A fresh interface holds zero words and false flags until it is set or read.
    EXPECT_EQ(lan.GetIPv4Address(false), 0u);
    EXPECT_FALSE(lan.IsUp());
    EXPECT_FALSE(lan.IsDhcp());
    lan.SetIPv4Address(Word(192, 168, 1, 5), false);
    // The netmask given in network order.
    lan.SetIPv4Netmask(Interface::Ipv4StringToU32("255.255.255.0", true), true);
    // Address and gateway go in as host-order words and the netmask in network order, so the
    // results below are right only if the setters bring them to one common order.
    lan.SetIPv4Gateway(Word(192, 168, 1, 254), false);
    struct Case
    {
        bool networkOrder;
        std::vector<int> network;
        std::vector<int> broadcast;
    };
    for (const Case& c : {Case{false, {0, 1, 168, 192}, {255, 1, 168, 192}},
                          Case{true, {192, 168, 1, 0}, {192, 168, 1, 255}}}) {
        EXPECT_EQ(Bytes(lan.GetIpv4NetworkAddress(c.networkOrder)), c.network) << c.networkOrder;
        EXPECT_EQ(Bytes(lan.GetIPv4BroadcastAddress(c.networkOrder)), c.broadcast) << c.networkOrder;
    }
    EXPECT_EQ(lan.GetIpv4NetworkAddress(false), Word(192, 168, 1, 0));
    EXPECT_EQ(lan.GetIPv4Netmask(false), Word(255, 255, 255, 0));
    EXPECT_EQ(Bytes(lan.GetIPv4Gateway(true)), (std::vector<int>{192, 168, 1, 254}));
    EXPECT_EQ(Interface::ComputeNetworkAddress(Word(10, 1, 2, 3), Word(255, 0, 0, 0)), Word(10, 0, 0, 0));
    EXPECT_EQ(Interface::ComputeBroadcastAddress(Word(10, 1, 2, 3), Word(255, 0, 0, 0)), Word(10, 255, 255, 255));
}

TEST(InterfaceWords, TextConversions)
{
    struct Case
    {
        const char* text;
        std::uint32_t host;
    };
    for (const Case& c : {Case{"192.168.1.5", Word(192, 168, 1, 5)}, Case{"0.0.0.0", 0},
                          Case{"255.255.255.255", 0xFFFFFFFFu}, Case{"1.2.3", 0}, Case{"256.1.1.1", 0},
                          Case{"1.2.3.4x", 0}, Case{" 1.2.3.4", 0}, Case{"", 0}, Case{"::1", 0},
                          Case{"0x01.1.1.1", 0}}) {
        EXPECT_EQ(Interface::Ipv4StringToU32(c.text, false), c.host) << c.text;
        // Zero is the same word in both orders, so the refused texts are covered here as well.
        EXPECT_EQ(Interface::Ipv4StringToU32(c.text, true), htonl(c.host)) << c.text;
    }
    // Null is handled like refused text and gives 0.
    EXPECT_EQ(Interface::Ipv4StringToU32(nullptr, false), 0u);
    EXPECT_EQ(Interface::Ipv4U32ToString(Word(192, 168, 1, 5), false), "192.168.1.5");
    EXPECT_EQ(Interface::Ipv4U32ToString(htonl(Word(10, 0, 0, 1)), true), "10.0.0.1");
}

struct DaemonSettings : ::testing::Test
{
    // Must be declared before the reference below, which is bound from it while the fixture is
    // constructed. Being a member, it is made anew for each test, so model changes and leftover
    // faults do not reach the next one.
    Qrv::Sim::NetworkConfigurationDaemonRoot root;
    Qrv::Sim::NetworkConfigurationDaemon& daemon = root.Daemon();
};

TEST_F(DaemonSettings, InterfaceReadsItsSettings)
{
    // The second interface is made to differ from the first in both flags and to lack a live
    // gateway, so a mix-up of the two or a missing fallback would show.
    daemon.Change([](Model& m) {
        auto& lan2 = m.interfaces["pc_lan_2"];
        lan2.up = false;
        lan2.dhcp = true;
        lan2.configured.gateway = "192.168.2.254";  // no live gateway: the configured one
    });
    Interfaces both;
    ASSERT_TRUE(both.PcLan1.ReadFromDaemon("1"));
    // rfind from position 0 works as a starts-with test. It checks that the tag passed to
    // ReadFromDaemon ends up in the name of the request.
    EXPECT_EQ(daemon.LastRequest().rfind("{\"name\":\"[Interface::ReadFromDaemon::1]\"", 0), 0u)
        << daemon.LastRequest();
    EXPECT_EQ(both.PcLan1.GetIPv4Address(false), Word(192, 168, 1, 5));
    EXPECT_EQ(both.PcLan1.GetIPv4Netmask(false), Word(255, 255, 255, 0));
    EXPECT_EQ(both.PcLan1.GetIPv4Gateway(false), Word(192, 168, 1, 254));
    EXPECT_TRUE(both.PcLan1.IsUp());
    EXPECT_FALSE(both.PcLan1.IsDhcp());
    ASSERT_TRUE(both.PcLan2.ReadFromDaemon("2"));
    EXPECT_EQ(both.PcLan2.GetIPv4Gateway(false), Word(192, 168, 2, 254));
    EXPECT_FALSE(both.PcLan2.IsUp());
    EXPECT_TRUE(both.PcLan2.IsDhcp());

    // Not set at all: zero words, and still a good read.
    daemon.Change([](Model& m) { m.interfaces["pc_lan_2"].live = {}; m.interfaces["pc_lan_2"].configured = {}; });
    ASSERT_TRUE(both.PcLan2.ReadFromDaemon("2"));
    EXPECT_EQ(both.PcLan2.GetIPv4Address(false), 0u);
    EXPECT_EQ(both.PcLan2.GetIPv4Gateway(false), 0u);
}

TEST_F(DaemonSettings, FailedReadKeepsEveryOldValue)
{
    Interface lan("pc_lan_1");
    ASSERT_TRUE(lan.ReadFromDaemon("1"));
    daemon.Change([](Model& m) {
        m.interfaces["pc_lan_1"].live = {"10.9.9.9", "255.0.0.0", "10.0.0.1"};
        m.interfaces["pc_lan_1"].up = false;
    });
    struct Case
    {
        int skip;  // requests answered right before the fault
        Fault fault;
    };
    // Address, netmask, then the configured gateway after a "not set".
    for (const Case& c : {Case{0, Fault::Error4}, Case{0, Fault::Silence}, Case{1, Fault::NotJson}}) {
        if (c.skip == 1) {
            // The address answers, the netmask fails.
            daemon.InjectReply("{\"reply\":\"10.9.9.9\"}");
        }
        // Queued answers are used up in request order, one for each query. With skip 0 the fault
        // meets the address query; with skip 1 the prepared address goes out first and the fault
        // meets the netmask query.
        daemon.Inject(c.fault);
        EXPECT_FALSE(lan.ReadFromDaemon("1")) << static_cast<int>(c.fault);
        EXPECT_EQ(lan.GetIPv4Address(false), Word(192, 168, 1, 5));
        EXPECT_EQ(lan.GetIPv4Netmask(false), Word(255, 255, 255, 0));
        EXPECT_EQ(lan.GetIPv4Gateway(false), Word(192, 168, 1, 254));
        EXPECT_TRUE(lan.IsUp());
    }
    // A configured gateway that cannot be read fails the read too; a live
    // gateway query that fails otherwise does not.
    daemon.InjectReply("{\"reply\":\"10.9.9.9\"}");
    daemon.InjectReply("{\"reply\":\"255.0.0.0\"}");
    // Error2 stands for "not set" on the live gateway query and sends the read on to the
    // configured gateway, where the OtherError queued next makes it fail.
    daemon.Inject(Fault::Error2);
    daemon.Inject(Fault::OtherError);
    EXPECT_FALSE(lan.ReadFromDaemon("1"));
    EXPECT_EQ(lan.GetIPv4Address(false), Word(192, 168, 1, 5));
    daemon.InjectReply("{\"reply\":\"10.9.9.9\"}");
    daemon.InjectReply("{\"reply\":\"255.0.0.0\"}");
    // This time OtherError meets the live gateway query itself. The read still succeeds, with a
    // gateway of 0 and the prepared address in place of the old one.
    daemon.Inject(Fault::OtherError);
    EXPECT_TRUE(lan.ReadFromDaemon("1"));
    EXPECT_EQ(lan.GetIPv4Address(false), Word(10, 9, 9, 9));
    EXPECT_EQ(lan.GetIPv4Gateway(false), 0u);
    // The up flag was not among the prepared answers; it comes from the model changed above.
    EXPECT_FALSE(lan.IsUp());
}

// A static save sends address, netmask and gateway as separate requests, so a failed save can
// leave some of them changed in the daemon.
TEST_F(DaemonSettings, InterfaceSavesStaticOrDhcp)
{
    Interface lan("pc_lan_2");
    lan.SetIPv4Address(Word(10, 2, 0, 7), false);
    lan.SetIPv4Netmask(Word(255, 255, 0, 0), false);
    ASSERT_TRUE(lan.SaveToFile());
    auto configured = daemon.GetModel().interfaces.at("pc_lan_2").configured;
    EXPECT_EQ(configured.address, "10.2.0.7");
    EXPECT_EQ(configured.netmask, "255.255.0.0");
    EXPECT_EQ(configured.gateway, "") << "an unset gateway is sent empty";
    // The gateway is sent last. It was never set, so the property in this request is empty.
    EXPECT_EQ(daemon.LastRequest(),
              "{\"name\":\"[Interface::SaveToFile]\",\"command\":102,\"interface\":\"pc_lan_2\",\"property\":\"\"}");

    // One refusal fails the save, but all three are sent.
    int const before = daemon.Requests();
    // The fault is used up by the first of the three requests, and the count below shows that the
    // other two still follow.
    daemon.Inject(Fault::Error4);
    EXPECT_FALSE(lan.SaveToFile());
    EXPECT_EQ(daemon.Requests(), before + 3);

    lan.SetDhcp(true);
    ASSERT_TRUE(lan.SaveToFile());
    EXPECT_TRUE(daemon.GetModel().interfaces.at("pc_lan_2").dhcp);
    Interfaces both;
    EXPECT_TRUE(both.RestartNetwork());
    EXPECT_EQ(daemon.Restarts(), 1);
    // A restart request that gets no answer counts as failed.
    daemon.Inject(Fault::Silence);
    EXPECT_FALSE(both.RestartNetwork());
}

TEST_F(DaemonSettings, DnsReadAndSave)
{
    Dns dns;
    EXPECT_EQ(dns.GetPrimary(), "");
    ASSERT_TRUE(dns.ReadFromDaemon());
    EXPECT_EQ(dns.GetPrimary(), "10.0.0.1");
    EXPECT_EQ(dns.GetSecondary(), "0.0.0.0") << "not set";
    EXPECT_EQ(dns.GetDomain(), "") << "not set";

    // A failure stores the empty text and fails the read; the rest is read.
    daemon.Change([](Model& m) { m.domain = "studio"; });
    daemon.Inject(Fault::Error4);
    EXPECT_FALSE(dns.ReadFromDaemon());
    EXPECT_EQ(dns.GetPrimary(), "");
    EXPECT_EQ(dns.GetDomain(), "studio");

    dns.SetPrimary("10.1.0.1");
    dns.SetSecondary("10.1.0.2");
    dns.SetDomain("example");
    ASSERT_TRUE(dns.SaveToFile());
    auto const model = daemon.GetModel();
    EXPECT_EQ(model.primaryDns, "10.1.0.1");
    EXPECT_EQ(model.secondaryDns, "10.1.0.2");
    EXPECT_EQ(model.domain, "example");
    // This address makes the save fail, yet the domain after it still arrives, so false does not
    // mean that the daemon is unchanged.
    dns.SetSecondary("not an address");
    dns.SetDomain("example2");
    EXPECT_FALSE(dns.SaveToFile());
    EXPECT_EQ(daemon.GetModel().domain, "example2") << "all three sent";
}

// Unlike Dns, a failed host-name read keeps the old name. Error2 is no failure but the answer "not
// set", so that read succeeds and empties the name.
TEST_F(DaemonSettings, HostnameReadAndSave)
{
    Hostname name;
    ASSERT_TRUE(name.ReadFromDaemon());
    EXPECT_EQ(name.Get(), "qrv-server");
    daemon.Inject(Fault::OtherError);
    EXPECT_FALSE(name.ReadFromDaemon());
    EXPECT_EQ(name.Get(), "qrv-server") << "kept";
    daemon.Inject(Fault::Error2);
    EXPECT_TRUE(name.ReadFromDaemon());
    EXPECT_EQ(name.Get(), "") << "not set";
    name.Set("studio-9");
    ASSERT_TRUE(name.SaveToFile());
    EXPECT_EQ(daemon.GetModel().hostName, "studio-9");
    // A name with a blank in it makes the save fail.
    name.Set("bad name");
    EXPECT_FALSE(name.SaveToFile());
}

// Daemon operations from two threads at once: the factory's map holds.
TEST_F(DaemonSettings, TwoThreadsAtOnce)
{
    // Both threads count into this, hence the atomic. They only count, and the checks are made
    // after the joins.
    std::atomic<int> failures{0};
    auto work = [&](const char* tag) {
        // Each thread reads into an Interface of its own, so the test puts load on the layers
        // beneath it and not on one shared object.
        Interface lan("pc_lan_1");
        for (int i = 0; i < 25; ++i)
            if (!lan.ReadFromDaemon(tag))
                ++failures;
    };
    std::thread a(work, "1");
    std::thread b(work, "2");
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // Asked after both joins, when no read can still be running, so whatever was still counted
    // here would have been left behind.
    EXPECT_EQ(DaemonFactory::Outstanding(), 0u);
}

// Without a daemon every read fails and nothing throws.
TEST(NoDaemon, ReadsFailQuietly)
{
    const QrvTest::TempFolder root("qrv-netcfg-");
    ASSERT_FALSE(root.Path().empty());
    // The root points to a new, empty folder, so there is no daemon to answer. The environment
    // belongs to the whole process, which is why both variables are removed at the end, before
    // later tests run.
    setenv("QRV_ROOT", root.Path().c_str(), 1);
    setenv("QRV_NETCFG_TIMEOUT_MS", "30", 1);
    Interface lan("pc_lan_1");
    Dns dns;
    Hostname name;
    // These are EXPECT checks, which do not leave the test when they fail, so the unsetenv calls
    // below are still reached.
    EXPECT_FALSE(lan.ReadFromDaemon("1"));
    EXPECT_FALSE(dns.ReadFromDaemon());
    EXPECT_FALSE(name.ReadFromDaemon());
    EXPECT_FALSE(lan.SaveToFile());
    unsetenv("QRV_NETCFG_TIMEOUT_MS");
    unsetenv("QRV_ROOT");
}

TEST(Marker, CreatedOrReportedMissing)
{
    const QrvTest::TempFolder made("qrv-marker-");
    ASSERT_FALSE(made.Path().empty());
    std::filesystem::path const folder = made.Path();
    PcLanSynchronizer marker;
    // Without a path the call returns false before it touches the file system.
    EXPECT_FALSE(marker.SynchronizationDone()) << "no path";
    EXPECT_FALSE(marker.SetFilePath(nullptr));
    std::string const path = (folder / "PcLanSynchronizationDone").string();
    ASSERT_TRUE(marker.SetFilePath(path.c_str()));
    EXPECT_EQ(marker.GetFilePath(), path);
    EXPECT_TRUE(marker.SynchronizationDone());
    EXPECT_TRUE(std::filesystem::exists(path));
    // The marker carries no text; that the file exists is the whole message.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    // A marker that cannot be made is reported.
    std::string const missing = (folder / "no" / "marker").string();
    marker.SetFilePath(missing.c_str());
    // Opening with O_CREAT makes a file but not the folder it belongs in, so the absent folder
    // makes the open fail.
    EXPECT_FALSE(marker.SynchronizationDone());
}

} // namespace

}  // namespace DaemonSettingsTestsCases
}  // namespace
