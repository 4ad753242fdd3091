// Every operation of the daemon client, through NetCfg::Production, against
// the stand-in daemon; the wrappers' rules; the factory.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "NetCfg/NetCfgApi.h"
#include "NetCfg/Production.h"
#include "Qrv/Sim/NetworkConfigurationDaemonRoot.hpp"
#include "Qrv/Tavrolix/SystemTools/Factory.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NetCfgOperationsTestsCases {

using Fault = Qrv::Sim::NetworkConfigurationDaemon::Fault;

namespace {

// The root is declared ahead of the daemon reference because members are initialised in
// declaration order and the reference is taken from the root. gtest builds a new fixture for each
// test, so changes to the model and injected faults start over with a new root.
struct NetCfgOperations : ::testing::Test
{
    Qrv::Sim::NetworkConfigurationDaemonRoot root;
    Qrv::Sim::NetworkConfigurationDaemon& daemon = root.Daemon();
};

// Builds the exact text the client should send, with the fixed name "t" that the clients below are
// given. A null argument leaves its field out, while an empty string still writes it: Request(102,
// "pc_lan_1", "") ends in "property":"". Nothing is escaped here, so a value with quotes or
// backslashes must be passed in already escaped.
std::string Request(int command, const char* interface = nullptr, const char* property = nullptr)
{
    std::string text = "{\"name\":\"t\",\"command\":" + std::to_string(command);
    if (interface != nullptr)
        text += std::string(",\"interface\":\"") + interface + "\"";
    if (property != nullptr)
        text += std::string(",\"property\":\"") + property + "\"";
    return text + "}";
}

// Each operation: what it sends, what it returns (as an int) and answers.
TEST_F(NetCfgOperations, EveryOperationThroughProduction)
{
    daemon.Change([](auto& model) {
        model.secondaryDns = "10.0.0.2";
        model.domain = "studio.example";
        model.interfaces["pc_lan_1"].dhcp = true;
    });
    struct Case
    {
        const char* what;
        // Takes the abstract interface, so calls reach Production through virtual dispatch.
        // Queries that return bool are cast to int in the lambdas to share one result column with
        // the codes.
        std::function<int(NetCfg::Interface&, char*, unsigned long)> call;
        std::string request;
        int result;
        const char* answer;  // null: not looked at
    };
    const char* L1 = "pc_lan_1";
    // The order matters, since the cases share one daemon model: the getters come first and see
    // the starting values, then the setters change them. An accepted value is followed by a
    // refused one for address, MTU and host name, so the checks after the loop also show that a
    // refusal keeps the earlier value. Host name, DNS and domain setters have no interface to
    // name, and their value travels in the interface field instead.
    std::vector<Case> const cases{
        {"exists", [&](auto& c, char*, unsigned long) { return int(c.DoesInterfaceExist(L1)); }, Request(0, L1), 1,
         nullptr},
        {"exists, unknown", [&](auto& c, char*, unsigned long) { return int(c.DoesInterfaceExist("eth9")); },
         Request(0, "eth9"), 0, nullptr},
        {"has v4", [&](auto& c, char*, unsigned long) { return int(c.HasIpv4(L1)); }, Request(1, L1), 1, nullptr},
        {"has v6", [&](auto& c, char*, unsigned long) { return int(c.HasIpv6(L1)); }, Request(2, L1), 0, nullptr},
        {"up", [&](auto& c, char*, unsigned long) { return int(c.IsUp(L1)); }, Request(3, L1), 1, nullptr},
        {"address", [&](auto& c, char* b, unsigned long n) { return c.GetIPv4Address(L1, b, n); }, Request(4, L1), 0,
         "192.168.1.5"},
        {"netmask", [&](auto& c, char* b, unsigned long n) { return c.GetIPv4Netmask(L1, b, n); }, Request(5, L1), 0,
         "255.255.255.0"},
        {"gateway", [&](auto& c, char* b, unsigned long n) { return c.GetIPV4Gateway(L1, b, n); }, Request(6, L1), 0,
         "192.168.1.254"},
        {"gateway unset", [&](auto& c, char* b, unsigned long n) { return c.GetIPV4Gateway("pc_lan_2", b, n); },
         Request(6, "pc_lan_2"), 1, "untouched"},
        {"v6 address", [&](auto& c, char* b, unsigned long n) { return c.GetIPv6Address(L1, b, n); }, Request(7, L1),
         1, "untouched"},
        {"v6 netmask", [&](auto& c, char* b, unsigned long n) { return c.GetIPv6Netmask(L1, b, n); }, Request(8, L1),
         1, nullptr},
        {"v6 gateway", [&](auto& c, char* b, unsigned long n) { return c.GetIPV6Gateway(L1, b, n); }, Request(9, L1),
         1, nullptr},
        {"mac", [&](auto& c, char* b, unsigned long n) { return c.GetMacAddress(L1, b, n); }, Request(10, L1), 0,
         "00:1b:21:00:00:01"},
        {"mtu", [&](auto& c, char* b, unsigned long n) { return c.GetMtu(L1, b, n); }, Request(11, L1), 0, "1500"},
        {"cfg exists", [&](auto& c, char*, unsigned long) { return int(c.Config_DoesInterfaceExist(L1)); },
         Request(12, L1), 1, nullptr},
        {"cfg dhcp", [&](auto& c, char*, unsigned long) { return int(c.Config_IsDhcp(L1)); }, Request(13, L1), 1,
         nullptr},
        {"cfg has v4", [&](auto& c, char*, unsigned long) { return int(c.Config_HasIpv4(L1)); }, Request(14, L1), 1,
         nullptr},
        {"cfg has v6", [&](auto& c, char*, unsigned long) { return int(c.Config_HasIpv6(L1)); }, Request(15, L1), 0,
         nullptr},
        {"cfg address", [&](auto& c, char* b, unsigned long n) { return c.Config_GetAddress(L1, b, n); },
         Request(16, L1), 0, "192.168.1.5"},
        {"cfg netmask", [&](auto& c, char* b, unsigned long n) { return c.Config_GetNetmask(L1, b, n); },
         Request(17, L1), 0, "255.255.255.0"},
        {"cfg gateway", [&](auto& c, char* b, unsigned long n) { return c.Config_GetGateway(L1, b, n); },
         Request(18, L1), 0, "192.168.1.254"},
        {"cfg mtu", [&](auto& c, char* b, unsigned long n) { return c.Config_GetMtu(L1, b, n); }, Request(19, L1), 0,
         "1500"},
        {"host name", [&](auto& c, char* b, unsigned long n) { return c.Config_GetHostName(b, n); }, Request(20), 0,
         "qrv-server"},
        {"dns 1", [&](auto& c, char* b, unsigned long n) { return c.Dns_GetPrimary(b, n); }, Request(21), 0,
         "10.0.0.1"},
        {"dns 2", [&](auto& c, char* b, unsigned long n) { return c.Dns_GetSecondary(b, n); }, Request(22), 0,
         "10.0.0.2"},
        {"domain", [&](auto& c, char* b, unsigned long n) { return c.Dns_GetDomain(b, n); }, Request(23), 0,
         "studio.example"},
        {"set address", [&](auto& c, char*, unsigned long) { return c.Config_SetAddress(L1, "10.1.1.1"); },
         Request(100, L1, "10.1.1.1"), 0, nullptr},
        {"set address, escaped", [&](auto& c, char*, unsigned long) { return c.Config_SetAddress(L1, "1\"2\\3"); },
         Request(100, L1, "1\\\"2\\\\3"), 4, nullptr},
        {"set netmask", [&](auto& c, char*, unsigned long) { return c.Config_SetNetmask(L1, "255.0.0.0"); },
         Request(101, L1, "255.0.0.0"), 0, nullptr},
        {"set gateway", [&](auto& c, char*, unsigned long) { return c.Config_SetGateway(L1, ""); },
         Request(102, L1, ""), 0, nullptr},
        {"set mtu", [&](auto& c, char*, unsigned long) { return c.Config_SetMtu(L1, "9000"); },
         Request(103, L1, "9000"), 0, nullptr},
        {"set mtu, bad", [&](auto& c, char*, unsigned long) { return c.Config_SetMtu(L1, "9x"); },
         Request(103, L1, "9x"), 4, nullptr},
        {"set dhcp", [&](auto& c, char*, unsigned long) { return c.Config_SetDhcp(L1); }, Request(104, L1), 0,
         nullptr},
        {"restart", [&](auto& c, char*, unsigned long) { return int(c.Config_NetworkRestart()); }, Request(105), 1,
         nullptr},
        {"set host name", [&](auto& c, char*, unsigned long) { return c.Config_SetHostName("studio-7"); },
         Request(106, "studio-7"), 0, nullptr},
        {"set host name, bad", [&](auto& c, char*, unsigned long) { return c.Config_SetHostName("a b"); },
         Request(106, "a b"), 4, nullptr},
        {"set dns 1", [&](auto& c, char*, unsigned long) { return c.Dns_SetPrimary("10.0.0.9"); },
         Request(107, "10.0.0.9"), 0, nullptr},
        {"set dns 2, bad", [&](auto& c, char*, unsigned long) { return c.Dns_SetSecondary("10.0.0"); },
         Request(108, "10.0.0"), 4, nullptr},
        {"set domain", [&](auto& c, char*, unsigned long) { return c.Dns_SetDomain("example"); },
         Request(109, "example"), 0, nullptr},
    };
    NetCfg::Production production;
    // Must match the name written by Request, or the text comparisons below fail.
    production.SetName("t");
    EXPECT_EQ(production.GetDefaultTimeout(), 200u);
    for (const Case& c : cases) {
        // Refilled for each case, so an answer left by the previous one cannot pass, and
        // "untouched" proves that code 1 writes nothing.
        char buffer[64] = "untouched";
        EXPECT_EQ(c.call(production, buffer, sizeof buffer), c.result) << c.what;
        // Compares the whole text, field order included, and does so for refused calls too: they
        // must have reached the daemon rather than been turned down in the client.
        EXPECT_EQ(daemon.LastRequest(), c.request) << c.what;
        if (c.answer != nullptr) {
            EXPECT_STREQ(buffer, c.answer) << c.what;
        }
    }
    // The setters reached the daemon's model.
    auto const model = daemon.GetModel();
    // The model was copied after the loop, so these are the final values. For instance the host
    // name went to studio-7, and the later "a b" got code 4 and did not replace it; the address
    // and MTU went the same way with 1"2\3 and 9x.
    EXPECT_EQ(model.hostName, "studio-7");
    EXPECT_EQ(model.primaryDns, "10.0.0.9");
    EXPECT_EQ(model.domain, "example");
    EXPECT_EQ(model.interfaces.at("pc_lan_1").configured.address, "10.1.1.1");
    EXPECT_EQ(model.interfaces.at("pc_lan_1").configuredMtu, "9000");
    EXPECT_EQ(daemon.Restarts(), 1);
    // Changed only now, so that the cases above ran with the default of 200 ms.
    EXPECT_TRUE(production.SetDefaultTimeout(300));
    EXPECT_EQ(production.GetDefaultTimeout(), 300u);
}

// Only the exact texts count: "yes" for the queries, "ok" for the setters.
TEST_F(NetCfgOperations, ExactAnswersOnly)
{
    // One reply is judged by three kinds of call: a query, a setter and the restart. The setter's
    // code tells the failures apart, with 5 for a readable answer other than "ok", while both bool
    // calls fold them all into false.
    struct Case
    {
        const char* reply;
        bool up;
        int set;
        bool restart;
    };
    // A JSON true is turned into the text "yes" before the comparison, so it satisfies the query
    // but gives the setter 5. Case, a trailing blank or a full stop is enough to fail the match.
    for (const Case& c : {
             Case{"{\"reply\":true}", true, 5, false},
             Case{"{\"reply\":\"yes\"}", true, 5, false},
             Case{"{\"reply\":\"Yes\"}", false, 5, false},
             Case{"{\"reply\":\"yes \"}", false, 5, false},
             Case{"{\"reply\":\"ok\"}", false, 0, true},
             Case{"{\"reply\":\"OK\"}", false, 5, false},
             Case{"{\"reply\":\"ok.\"}", false, 5, false},
             Case{"{\"reply\":false}", false, 5, false},
             Case{"{\"error\":4}", false, 4, false},
             Case{"{\"error\":2}", false, 1, false},
             Case{"[\"ok\"]", false, 6, false},
         }) {
        NetCfg::NetCfgApi client("t");
        // Injected again ahead of each call, so that none depends on whether the call before it
        // used the reply up.
        daemon.InjectReply(c.reply);
        EXPECT_EQ(client.IsUp("pc_lan_1"), c.up) << c.reply;
        daemon.InjectReply(c.reply);
        EXPECT_EQ(client.Config_SetAddress("pc_lan_1", "10.1.1.1"), c.set) << c.reply;
        daemon.InjectReply(c.reply);
        EXPECT_EQ(client.Config_NetworkRestart(), c.restart) << c.reply;
    }
}

TEST_F(NetCfgOperations, MoreFaultsOfTheDaemon)
{
    struct Case
    {
        Fault fault;
        int value;
        int expected;
    };
    // Daemon error 2 becomes 1, 4 stays 4 and 1 falls under the general 3. Error 0 is not an
    // error, so the client goes on to look for a reply and ends with 6, a bad reply. A delay of 50
    // fits in the default wait of 200 ms and still succeeds; 1000 does not and gives 3.
    for (const Case& c : {Case{Fault::ErrorCode, 2, 1}, Case{Fault::ErrorCode, 4, 4}, Case{Fault::ErrorCode, 1, 3},
                          Case{Fault::ErrorCode, 0, 6}, Case{Fault::JsonArray, 0, 6}, Case{Fault::NumberReply, 0, 6},
                          Case{Fault::Delay, 50, 0}, Case{Fault::Delay, 1000, 3}}) {
        // A client that has timed out refuses later calls with 3, so a shared one could spoil the
        // cases that follow a delay.
        NetCfg::NetCfgApi client("t");
        daemon.Inject(c.fault, 1, c.value);
        char buffer[32] = {};
        EXPECT_EQ(client.GetIPv4Address("pc_lan_1", buffer, sizeof buffer), c.expected)
            << static_cast<int>(c.fault) << " " << c.value;
    }
}

TEST_F(NetCfgOperations, TimeOutBelowOnePollFailsAtOnceAndShutsTheClientDown)
{
    NetCfg::NetCfgApi client("t");
    // Five milliseconds is less than one poll period, so the first call gives up without an
    // attempt.
    EXPECT_TRUE(client.SetDefaultTimeout(5));
    char buffer[32] = {};
    auto const start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.GetIPv4Address("pc_lan_1", buffer, sizeof buffer), 3);
    // A bool query has no code to return, so the failure looks the same as an interface that is
    // down.
    EXPECT_FALSE(client.IsUp("pc_lan_1"));
    // The bound is deliberately wide: it rules out a long wait without failing on a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // With ample time allowed, the failures below can only come from the shut-down state, which a
    // new timeout does not lift.
    client.SetDefaultTimeout(1000);
    EXPECT_EQ(client.Dns_GetPrimary(buffer, sizeof buffer), 3) << "shut down";
    EXPECT_EQ(client.Config_SetHostName("a"), 3);
    EXPECT_FALSE(client.Config_NetworkRestart());
}

// ---- The factory.

struct Counting : NetCfg::Production
{
};

using TestFactory = Qrv::Tavrolix::SystemTools::Factory<NetCfg::Interface, NetCfg::Production>;

// Follows an instance through Acquire and Release in three situations: made by the factory,
// replaced by a test instance, and made again once the replacement has ended. The count belongs to
// the factory type, not to an object, so whatever is acquired here has to be released.
TEST_F(NetCfgOperations, FactoryHandsOutProductionOrTheTestInstance)
{
    NetCfg::Interface* made = TestFactory::Acquire();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<NetCfg::Production*>(made), nullptr);
    EXPECT_EQ(TestFactory::Outstanding(), 1u);
    TestFactory::Release(made);  // deleted (ASan would tell otherwise)
    EXPECT_EQ(TestFactory::Outstanding(), 0u);

    // Lives on the stack and is declared before the scoped installation, so it outlives it. The
    // factory must not delete it.
    Counting fake;
    {
        TestFactory::ScopedTestInstance installed(fake);
        NetCfg::Interface* first = TestFactory::Acquire();
        EXPECT_EQ(first, &fake);
        TestFactory::Release(first);  // not the factory's: left alone
        EXPECT_EQ(TestFactory::Outstanding(), 0u);
        // Uses the object after its release, which would touch a destroyed object if Release had
        // deleted it.
        fake.SetName("still here");
    }
    // Leaving the block ended the installation, so the factory no longer hands out the fake.
    NetCfg::Interface* again = TestFactory::Acquire();
    EXPECT_NE(again, &fake);
    TestFactory::Release(again);
    // The fake is no longer installed either, so Release has to recognise by itself that it did
    // not make this pointer; deleting a stack object would be undefined behaviour.
    TestFactory::Release(&fake);  // unknown: left alone
}

} // namespace

}  // namespace NetCfgOperationsTestsCases
}  // namespace
