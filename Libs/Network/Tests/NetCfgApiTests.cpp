// The daemon client against the stand-in daemon, and its reply handling.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "NetCfg/NetCfgApi.h"
#include "Qrv/Sim/NetworkConfigurationDaemonRoot.hpp"
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NetCfgApiTestsCases {

using Fault = Qrv::Sim::NetworkConfigurationDaemon::Fault;

namespace {

struct NetCfgClient : ::testing::Test
{
    Qrv::Sim::NetworkConfigurationDaemonRoot root;
    Qrv::Sim::NetworkConfigurationDaemon& daemon = root.Daemon();
};

TEST_F(NetCfgClient, PrimaryDnsAndRequestForm)
{
    NetCfg::NetCfgApi client("[ConfigurationForm]");
    EXPECT_EQ(client.GetDefaultTimeout(), 200u);
    daemon.SetPrimaryDns("192.168.0.1");
    char buffer[32] = {};
    ASSERT_EQ(client.Dns_GetPrimary(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "192.168.0.1");
    EXPECT_EQ(daemon.LastRequest(), "{\"name\":\"[ConfigurationForm]\",\"command\":21}");
    // The same client asks again under a new ticket; a server the daemon
    // has not set is its error 2.
    daemon.SetPrimaryDns("");
    std::strcpy(buffer, "untouched");
    ASSERT_EQ(client.Dns_GetPrimary(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(daemon.Requests(), 2);
}

TEST_F(NetCfgClient, LongAnswerIsCutWithItsZero)
{
    NetCfg::NetCfgApi client("x");
    daemon.SetPrimaryDns(std::string(40, '7'));
    char buffer[33];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(client.Dns_GetPrimary(buffer, 32), 0);
    EXPECT_EQ(std::string(buffer), std::string(31, '7'));
    EXPECT_EQ(buffer[32], '#');  // nothing written past the length
}

TEST_F(NetCfgClient, Faults)
{
    struct Case
    {
        Fault fault;
        int expected;
    };
    for (const Case& c : {Case{Fault::Error2, 1}, Case{Fault::Error4, 4}, Case{Fault::OtherError, 3},
                          Case{Fault::NoReply, 6}, Case{Fault::NotJson, 6}, Case{Fault::WrongTicket, 3},
                          Case{Fault::Silence, 3}}) {
        NetCfg::NetCfgApi client("x");
        daemon.Inject(c.fault);
        char buffer[32] = "untouched";
        EXPECT_EQ(client.Dns_GetPrimary(buffer, sizeof buffer), c.expected) << static_cast<int>(c.fault);
        EXPECT_STREQ(buffer, "untouched");
    }
}

TEST_F(NetCfgClient, ShutDownAfterTimeOut)
{
    NetCfg::NetCfgApi client("x");
    daemon.Inject(Fault::Silence);
    char buffer[32] = {};
    auto const start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Dns_GetPrimary(buffer, sizeof buffer), 3);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    // A client that timed out once stays unusable.
    EXPECT_EQ(client.Dns_GetPrimary(buffer, sizeof buffer), 3);
    // A fresh client asks again; an interface the daemon does not know is
    // one of its other errors.
    NetCfg::NetCfgApi fresh("x");
    EXPECT_EQ(fresh.GetSetPropertyValue(4, "eth0", nullptr, buffer, sizeof buffer, 200), 3);
    EXPECT_EQ(daemon.LastRequest(), "{\"name\":\"x\",\"command\":4,\"interface\":\"eth0\"}");
    // Below one poll period no attempt is made at all.
    NetCfg::NetCfgApi impatient("x");
    EXPECT_EQ(impatient.GetSetPropertyValue(21, nullptr, nullptr, buffer, sizeof buffer, 9), 3);
}

TEST(NetCfgApiAlone, NoDaemon)
{
    const QrvTest::TempFolder root("qrv-netcfg-");
    ASSERT_FALSE(root.Path().empty());
    setenv("QRV_ROOT", root.Path().c_str(), 1);
    NetCfg::NetCfgApi client(nullptr);
    client.SetDefaultTimeout(50);
    char buffer[32] = "untouched";
    EXPECT_EQ(client.Dns_GetPrimary(buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "untouched");
    unsetenv("QRV_ROOT");
}

TEST(NetCfgReply, Handling)
{
    struct Case
    {
        std::string reply;
        int expected;
        const char* answer;  // null: buffer untouched
    };
    // Nested deeper than the reader goes: a bad reply, never an exception.
    const std::string nested(1000, '[');
    for (const Case& c : std::vector<Case>{
             {"{\"reply\":\"10.0.0.1\"}", 0, "10.0.0.1"},
             {"{\"error\":0,\"reply\":\"a\"}", 0, "a"},
             {"{\"reply\":true}", 0, "yes"},
             {"{\"reply\":false}", 0, "no"},
             {"{\"error\":2}", 1, nullptr},
             {"{\"error\":4,\"reply\":\"a\"}", 4, nullptr},
             {"{\"error\":7}", 3, nullptr},
             {"{\"error\":-1}", 3, nullptr},
             {"{\"error\":\"2\",\"reply\":\"b\"}", 0, "b"},  // only an integer error counts
             {"{}", 6, nullptr},
             {"[\"reply\"]", 6, nullptr},
             {"\"reply\"", 6, nullptr},
             {"{\"reply\":12}", 6, nullptr},
             {"{\"reply\":", 6, nullptr},
             {"", 6, nullptr},
             {nested, 6, nullptr},
             {"{\"reply\":" + nested, 6, nullptr},
             {"{\"error\":0,\"reply\":" + nested + std::string(1000, ']') + "}", 6, nullptr},
         }) {
        char buffer[32] = "untouched";
        EXPECT_EQ(NetCfg::HandleReply(reinterpret_cast<const std::uint8_t*>(c.reply.data()), c.reply.size(), buffer,
                                      sizeof buffer),
                  c.expected)
            << c.reply.substr(0, 40);
        EXPECT_STREQ(buffer, c.answer != nullptr ? c.answer : "untouched") << c.reply.substr(0, 40);
    }
    EXPECT_EQ(NetCfg::MakeRequest("", 107, "1.2.3.4", nullptr),
              "{\"name\":\"\",\"command\":107,\"interface\":\"1.2.3.4\"}");
}

} // namespace

}  // namespace NetCfgApiTestsCases
}  // namespace
