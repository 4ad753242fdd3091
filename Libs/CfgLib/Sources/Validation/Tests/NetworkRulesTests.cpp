// Network and address rules on real stores; the DNS rule against the
// stand-in daemon.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <cstring>

#include "Qrv/Sim/NetworkConfigurationDaemonRoot.hpp"
#include "Validation/NetworkConfigurationValidator.h"
#include "Validation/Tests/ValidationTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NetworkRulesTestsCases {

using namespace Qrv::Tavrolix::Configuration::Validators;
using namespace ValidationTestSupport;
using V = NetworkConfigurationValidator;
using Fault = Qrv::Sim::NetworkConfigurationDaemon::Fault;

namespace {

// Packs the first octet into the lowest byte, so Ip(10, 0, 0, 1) is 0x0100000A and the last octet
// sits in the top byte. The arguments are unsigned, so shifting 255 by 24 does not overflow a
// signed int.
std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) { return a | b << 8 | c << 16 | d << 24; }

TEST(NetworkRules, Sdti)
{
    // Rows give a name, the settings, the value to judge and the expected code. The KJX revision
    // decides types 2 and 3 on chassis 8: type 2 is refused at revision 0 and passes at 1, type 3
    // is refused at 1 and passes at 3. Type 5 depends on the chassis, passing on 18 and not on 16.
    RunTable(&V::ValidateSDTISpeed,
             {{"none", {{CFG_PARAM_CHASSIS_TYPE, 18}}, 0, 0},
              {"type 1", {{CFG_PARAM_CHASSIS_TYPE, 8}}, 1, 15283},
              {"type 5 on Wz-GO Kj4", {{CFG_PARAM_CHASSIS_TYPE, 18}, {CFG_PARAM_KJX_REVISION, 3}}, 5, 0},
              {"type 5 on Wz-Zub Kj4", {{CFG_PARAM_CHASSIS_TYPE, 16}, {CFG_PARAM_KJX_REVISION, 3}}, 5, 15283},
              {"type 2 on Brzx", {{CFG_PARAM_CHASSIS_TYPE, 8}, {CFG_PARAM_KJX_REVISION, 0}}, 2, 15163},
              {"type 2 on Kj3", {{CFG_PARAM_CHASSIS_TYPE, 8}, {CFG_PARAM_KJX_REVISION, 1}}, 2, 0},
              {"type 3 on Kj3", {{CFG_PARAM_CHASSIS_TYPE, 8}, {CFG_PARAM_KJX_REVISION, 1}}, 3, 15163},
              {"type 3 on Kj4", {{CFG_PARAM_CHASSIS_TYPE, 8}, {CFG_PARAM_KJX_REVISION, 3}}, 3, 0},
              {"type 4 on Wz-GO", {{CFG_PARAM_CHASSIS_TYPE, 18}}, 4, 15163},
              {"type 6 elsewhere", {{CFG_PARAM_CHASSIS_TYPE, 8}}, 6, 0}});
    Settings const zub{{CFG_PARAM_CHASSIS_TYPE, 16}, {CFG_PARAM_NET_TYPE, 4}, {CFG_PARAM_TEST_DEPARTMENT_MODE, 0}};
    // Differs from the settings above only in test department mode, which raises the highest
    // accepted net number from 34 to 59.
    Settings const zubTest{{CFG_PARAM_CHASSIS_TYPE, 16}, {CFG_PARAM_NET_TYPE, 4}, {CFG_PARAM_TEST_DEPARTMENT_MODE, 1}};
    // Pairs of neighbouring values pin the limits: 34/35, 59/60 in test mode, and 2/3 on chassis
    // 18. Changing only the net type from 4 to 2 makes 30 too high on chassis 16.
    RunTable(&V::ValidateNetNumber, {{"Zub 34", zub, 34, 0},
                                     {"Zub 35", zub, 35, 15316},
                                     {"Zub test 59", zubTest, 59, 0},
                                     {"Zub test 60", zubTest, 60, 15316},
                                     {"Zub other type 30", With(zub, {{CFG_PARAM_NET_TYPE, 2}}), 30, 15316},
                                     {"Wz-GO 2", {{CFG_PARAM_CHASSIS_TYPE, 18}}, 2, 0},
                                     {"Wz-GO 3", {{CFG_PARAM_CHASSIS_TYPE, 18}}, 3, 15316},
                                     {"6U 29", {{CFG_PARAM_CHASSIS_TYPE, 8}}, 29, 0}});
}

TEST(NetworkRules, GigabitSettings)
{
    Settings const board{{CFG_PARAM_GBE1_REVISION, 1}, {CFG_PARAM_GBE2_REVISION, 1}};
    // A revision with all bits set stands for an absent board. The second revision stays at 1, so
    // one missing board is enough to refuse mode 2.
    Settings const noBoard{{CFG_PARAM_GBE1_REVISION, 0xFFFFFFFFu}, {CFG_PARAM_GBE2_REVISION, 1}};
    // Mode 2 needs the board, mode 1 is refused here when the third codec chip is off, and mode 0
    // passes even without a board.
    RunTable(&V::ValidateGigabitPrioritizationMode,
             {{"2 with board", board, 2, 0},
              {"2 without board", noBoard, 2, 15211},
              {"1 without proxy", With(board, {{CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1, 0}}), 1, 15211},
              {"0 without board", noBoard, 0, 0}});
    Settings const zgn{{CFG_PARAM_IS_ZGN_BOARD_DETECTED, 1}, {CFG_PARAM_ZGN_CAPABILITIES, 1}, {CFG_PARAM_CHASSIS_TYPE, 8}};
    // Interfaces 0 and 1 are refused even with the board detected. Interface 2 follows the
    // capabilities value, passing with 1 and not with 0, while 3 is refused with that same 1.
    RunTable(&V::ValidateGigabitPhysicalInterface,
             {{"0", zgn, 0, 15230},
              {"1", zgn, 1, 15230},
              {"2 with 1 GbE", zgn, 2, 0},
              {"2 without", With(zgn, {{CFG_PARAM_ZGN_CAPABILITIES, 0}}), 2, 15230},
              {"3 without 10 GbE", zgn, 3, 15230},
              {"4", zgn, 4, 0}});
    // The same physical interface 4 passes with aggregation off and is refused with it on;
    // interface 2 allows aggregation.
    RunTable(&V::ValidateGigabitLinkAggregation, {{"on with 2", {{CFG_PARAM_GIGABIT_PHICAL_INTERFACE, 2}}, 1, 0},
                                                  {"on with 4", {{CFG_PARAM_GIGABIT_PHICAL_INTERFACE, 4}}, 1, 15249},
                                                  {"off with 4", {{CFG_PARAM_GIGABIT_PHICAL_INTERFACE, 4}}, 0, 0}});
}

// The rule exists in two forms, one returning a bool and one a Result with the blamed parameters.
// The test holds them to the same verdict, first where the check is skipped and then where it
// runs.
TEST(NetworkRules, GigabitPrioritizationSkips)
{
    CConfigControl s;
    Apply(s, {{CFG_PARAM_GIGABIT_PRIORITIZATION_MODE, 0}});
    EXPECT_TRUE(V::ValidateGigabitPrioritizationParameters(s));
    EXPECT_EQ(V::ValidateGigabitPrioritization(s).GetCode(), 0);
    // Mode 2 alone does not start the check: with physical interface 4 it is still skipped.
    Apply(s, {{CFG_PARAM_GIGABIT_PRIORITIZATION_MODE, 2}, {CFG_PARAM_GIGABIT_PHICAL_INTERFACE, 4}});
    EXPECT_TRUE(V::ValidateGigabitPrioritizationParameters(s));
    Apply(s, {{CFG_PARAM_GIGABIT_PHICAL_INTERFACE, 2}});
    auto const result = V::ValidateGigabitPrioritization(s);
    // The connection counts are whatever the store starts with, so no fixed verdict is expected
    // here, only that both forms agree.
    EXPECT_EQ(result.GetCode() == 0, V::ValidateGigabitPrioritizationParameters(s));
    if (result.GetCode() != 0) {
        EXPECT_EQ(result.GetCode(), 15184);
        // A refusal may name only the three connection counts; which of them appear is left open.
        for (CONFIGPARAM id : result.GetParameters())
            EXPECT_TRUE(id == CFG_PARAM_NB_CONNECTIONS_HIRES || id == CFG_PARAM_NB_CONNECTIONS_LOWRES ||
                        id == CFG_PARAM_NB_CONNECTIONS_UNRESERVED);
    }
}

struct GigabitCase
{
    const char* name;
    // Address, mask and gateway of the first port, then the same three for the second, built with
    // Ip(). A gateway of 0 is unset and accepted, as the passing row shows.
    std::uint32_t a1, m1, g1, a2, m2, g2;
    int expected;
    // Parameters expected in the result, in order; empty for an accepted configuration.
    std::vector<CONFIGPARAM> named;
};

TEST(NetworkRules, GigabitAddresses)
{
    std::uint32_t const all = 0xFFFFFFFFu;
    std::uint32_t const m24 = Ip(255, 255, 255, 0), m16 = Ip(255, 255, 0, 0);
    std::vector<GigabitCase> const cases{
        {"one subnet", Ip(10, 0, 0, 1), m24, 0, Ip(10, 0, 0, 2), m16, 0, 15131,
         {CFG_PARAM_EDIT_GBE1_IP_ADDRESS, CFG_PARAM_EDIT_GBE2_IP_ADDRESS}},
        {"two subnets", Ip(10, 0, 1, 1), m24, 0, Ip(10, 0, 2, 1), m24, 0, 0, {}},
        {"wider mask decides", Ip(10, 0, 1, 1), m24, 0, Ip(10, 0, 2, 1), m16, 0, 15131,
         {CFG_PARAM_EDIT_GBE1_IP_ADDRESS, CFG_PARAM_EDIT_GBE2_IP_ADDRESS}},
        {"address 1 unset", 0, m24, 0, Ip(10, 0, 2, 1), m24, 0, 15113, {CFG_PARAM_EDIT_GBE1_IP_ADDRESS}},
        {"mask 1 unset", Ip(10, 0, 1, 1), 0, 0, Ip(10, 0, 2, 1), m24, 0, 15114, {CFG_PARAM_EDIT_GBE1_MASK_ADDRESS}},
        {"address 2 unset", Ip(10, 0, 1, 1), m24, 0, 0, m24, 0, 15116, {CFG_PARAM_EDIT_GBE2_IP_ADDRESS}},
        {"mask 2 unset", Ip(10, 0, 1, 1), m24, 0, Ip(10, 0, 2, 1), 0, 0, 15117, {CFG_PARAM_EDIT_GBE2_MASK_ADDRESS}},
        {"address 1 all bits", all, m24, 0, Ip(10, 0, 2, 1), m24, 0, 15121, {CFG_PARAM_EDIT_GBE1_IP_ADDRESS}},
        {"both masks all bits", Ip(10, 0, 1, 1), all, 0, Ip(10, 0, 1, 1), all, 0, 15122,
         {CFG_PARAM_EDIT_GBE1_MASK_ADDRESS}},
        {"gateway 1 all bits", Ip(10, 0, 1, 1), m24, all, Ip(10, 0, 2, 1), m24, 0, 15123,
         {CFG_PARAM_EDIT_GBE1_GATEWAY_ADDRESS}},
        {"address 2 all bits", Ip(10, 0, 1, 1), m24, 0, all, m24, 0, 15124, {CFG_PARAM_EDIT_GBE2_IP_ADDRESS}},
        {"mask 2 all bits", Ip(10, 0, 1, 1), m24, 0, Ip(10, 0, 2, 1), all, 0, 15125, {CFG_PARAM_EDIT_GBE2_MASK_ADDRESS}},
        {"gateway 2 all bits", Ip(10, 0, 1, 1), m24, 0, Ip(10, 0, 2, 1), m24, all, 15126,
         {CFG_PARAM_EDIT_GBE2_GATEWAY_ADDRESS}},
        {"same address", Ip(10, 0, 1, 1), m24, 0, Ip(10, 0, 1, 1), m24, 0, 15130,
         {CFG_PARAM_EDIT_GBE1_IP_ADDRESS, CFG_PARAM_EDIT_GBE2_IP_ADDRESS}},
        {"address 1 is its gateway", Ip(10, 0, 1, 1), m24, Ip(10, 0, 1, 1), Ip(10, 0, 2, 1), m24, 0, 15187,
         {CFG_PARAM_EDIT_GBE1_IP_ADDRESS, CFG_PARAM_EDIT_GBE1_GATEWAY_ADDRESS}},
        {"address 2 is its gateway", Ip(10, 0, 1, 1), m24, 0, Ip(10, 0, 2, 1), m24, Ip(10, 0, 2, 1), 15188,
         {CFG_PARAM_EDIT_GBE2_IP_ADDRESS, CFG_PARAM_EDIT_GBE2_GATEWAY_ADDRESS}},
    };
    for (const auto& c : cases) {
        // A new store per row, because the end of the loop body marks the first board as absent.
        CConfigControl s;
        Apply(s, {{CFG_PARAM_GBE1_REVISION, 1},
                  {CFG_PARAM_GBE2_REVISION, 1},
                  {CFG_PARAM_EDIT_GBE1_IP_ADDRESS, c.a1},
                  {CFG_PARAM_EDIT_GBE1_MASK_ADDRESS, c.m1},
                  {CFG_PARAM_EDIT_GBE1_GATEWAY_ADDRESS, c.g1},
                  {CFG_PARAM_EDIT_GBE2_IP_ADDRESS, c.a2},
                  {CFG_PARAM_EDIT_GBE2_MASK_ADDRESS, c.m2},
                  {CFG_PARAM_EDIT_GBE2_GATEWAY_ADDRESS, c.g2}});
        auto const result = V::ValidateGigabitIPConfiguration(s);
        EXPECT_EQ(result.GetCode(), c.expected) << c.name;
        // Compares the whole list, so an extra parameter or a different order fails as well.
        EXPECT_EQ(result.GetParameters().identifiers, c.named) << c.name;
        // Addresses stay as they were, so a row refused a moment ago has to pass once the first
        // board is gone.
        Apply(s, {{CFG_PARAM_GBE1_REVISION, 0xFFFFFFFFu}});
        EXPECT_EQ(V::ValidateGigabitIPConfiguration(s).GetCode(), 0) << c.name;  // no board, nothing checked
    }
}

TEST(NetworkRules, VideoInterfaceAddresses)
{
    auto const rule = &VideoNetworkInterfaceIPAddressesValidator::ValidateInterfaceIPAdresses;
    CConfigControl s;
    s.SetHardware(Hardware(std::make_shared<Qrv::Tavrolix::Hardware::GV3>()));  // single IP address
    // The last octet 11 is odd, which is refused further down on the other server; with a single
    // IP address it is not judged.
    Apply(s, {{CFG_PARAM_VIDEO_NETWORK_PORT_MODULE1_PORT1_IPADDRESS, Ip(10, 0, 0, 11)}});
    EXPECT_EQ(rule(s).GetCode(), 0);

    using SH = Qrv::Tavrolix::Hardware::ServerHardware;
    Qrv::Tavrolix::Hardware::MultiviewerBoard mv{0, Qrv::Tavrolix::Hardware::MultiviewerBoard::NONE};
    // Replaces the hardware of the same store with a server on which the interface addresses are
    // judged.
    s.SetHardware(SH(SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, SH::KJ3P, SH::WZ3_6U, SH::REDUNDANT, mv, false, false,
                     false, SH::GBE_ZGN, std::make_shared<Qrv::Tavrolix::Hardware::GV3>(), SH::QP873, SH::USB, 171,
                     true, SH::ZGN_10GB, SH::STRV, SH::RAM_1GB, 0, false));
    // With this flag at 0 the rule reads the video network addresses; the end of the test sets it
    // to 1 to switch to the QSFP ones.
    Apply(s, {{CFG_PARAM_NETWORK_PORT_NATING_ENABLED, 0}});
    if (s.IsParamAvailable(CFG_PARAM_NETWORK_PORT_DHCP_MODE))
        Apply(s, {{CFG_PARAM_NETWORK_PORT_DHCP_MODE, 0}});
    // Port addresses lie three identifiers apart, so k = 7 reaches offset 21, the last one filled
    // in each block. Last octets are 2 * k, that is 0 to 14 and even, which the rule accepts.
    for (unsigned k = 0; k < 8; ++k)
        Apply(s, {{At(CFG_PARAM_VIDEO_NETWORK_PORT_MODULE1_PORT1_IPADDRESS, 3 * k), Ip(10, 0, 0, 2 * k)},
                  {At(CFG_PARAM_VIDEO_NETWORK_PORT_MODULE5_PORT1_IPADDRESS, 3 * k), Ip(10, 0, 1, 2 * k)}});
    EXPECT_EQ(rule(s).GetCode(), 0);
    // Two odd last octets are planted, 11 at the first port of module 1 and 13 at the last port of
    // the second block. Only the first is reported.
    Apply(s, {{CFG_PARAM_VIDEO_NETWORK_PORT_MODULE1_PORT1_IPADDRESS, Ip(10, 0, 0, 11)},
              {At(CFG_PARAM_VIDEO_NETWORK_PORT_MODULE5_PORT1_IPADDRESS, 21), Ip(10, 0, 1, 13)}});
    auto result = rule(s);
    EXPECT_EQ(result.GetCode(), 15293);
    EXPECT_EQ(result.GetParameters().identifiers,
              std::vector<CONFIGPARAM>{CFG_PARAM_VIDEO_NETWORK_PORT_MODULE1_PORT1_IPADDRESS});
    Apply(s, {{CFG_PARAM_VIDEO_NETWORK_PORT_MODULE1_PORT1_IPADDRESS, Ip(11, 0, 0, 10)}});
    result = rule(s);
    EXPECT_EQ(result.GetParameters()[0], At(CFG_PARAM_VIDEO_NETWORK_PORT_MODULE5_PORT1_IPADDRESS, 21));
    // QSFP mode reads module 1 only.
    Apply(s, {{CFG_PARAM_NETWORK_PORT_NATING_ENABLED, 1},
              {CFG_PARAM_NETWORK_QSFP_MODULE1_PORT1_IPADDRESS, Ip(10, 0, 2, 2)},
              {At(CFG_PARAM_NETWORK_QSFP_MODULE1_PORT1_IPADDRESS, 3), Ip(10, 0, 2, 4)}});
    EXPECT_EQ(rule(s).GetCode(), 0);
    Apply(s, {{At(CFG_PARAM_NETWORK_QSFP_MODULE1_PORT1_IPADDRESS, 3), Ip(10, 0, 2, 5)}});
    // Offset 3 from port 1 is port 2, which the named identifier confirms.
    EXPECT_EQ(rule(s).GetParameters()[0], CFG_PARAM_NETWORK_QSFP_MODULE1_PORT2_IPADDRESS);
}

TEST(NetworkRules, DnsAnswerParser)
{
    struct Case
    {
        const char* answer;
        std::array<std::uint8_t, 4> octets;
    };
    // Octets that are missing stay 0, and parsing ends at a group that is no number or too large
    // for one. An empty group is skipped, so 1..2 gives 1 and 2. Values are cut to a byte, 300 -
    // 256 = 44, and a fifth group is ignored.
    for (const Case& c : std::vector<Case>{{"10.0.0.1", {10, 0, 0, 1}},
                                           {"192.168.0.1", {192, 168, 0, 1}},
                                           {"1.2.3", {1, 2, 3, 0}},
                                           {"0.0.0.0", {0, 0, 0, 0}},
                                           {"", {0, 0, 0, 0}},
                                           {"dns", {0, 0, 0, 0}},
                                           {"1..2", {1, 2, 0, 0}},
                                           {"300.1", {44, 1, 0, 0}},
                                           {"1.x.3", {1, 0, 0, 0}},
                                           {"1.99999999999999999999.3", {1, 0, 0, 0}},
                                           {"1.2.3.4.5", {1, 2, 3, 4}}}) {
        // The longest answer has 24 characters, so strncpy fills the rest of the 32 bytes with
        // zeros and the text stays terminated.
        char buffer[32] = {};
        std::strncpy(buffer, c.answer, sizeof buffer);
        EXPECT_EQ(V::ParseDnsAnswer(buffer, sizeof buffer), c.octets) << c.answer;
    }
    // 32 bytes without a terminator: the parser stops at the buffer's end.
    std::vector<char> full(32, '1');
    // The buffer now reads 111, a dot and 28 more ones, which uses up the 32 bytes.
    full[3] = '.';
    auto const octets = V::ParseDnsAnswer(full.data(), full.size());
    EXPECT_EQ(octets[0], 111);
    EXPECT_EQ(octets[1], 0);  // 28 digits do not fit a number: parsing ends
}

// Google Test builds a new fixture for each TEST_F, so a fault injected in one test does not reach
// another. The daemon is declared before the store and therefore outlives it.
struct DnsRule : ::testing::Test
{
    Qrv::Sim::NetworkConfigurationDaemonRoot root;
    CConfigControl s;
};

TEST_F(DnsRule, AnswersOfTheDaemon)
{
    struct Case
    {
        std::string answer;
        int expected;
    };
    for (const Case& c : std::vector<Case>{{"10.0.0.1", 0},
                                           {"0.0.0.0", 12575},
                                           {"", 12575},
                                           {"1.2.3", 0},
                                           {"0.0.0.1", 0},
                                           {"no digits", 12575},
                                           {std::string(32, '0') + "1", 12575},  // cut to 31 zeros
                                           {"1" + std::string(40, '.'), 0}}) {
        root.Daemon().SetPrimaryDns(c.answer);
        EXPECT_EQ(V::ValidateDnsModeConfiguration(s, 1), c.expected) << c.answer;
    }
    // Pins the exact request text, so a change in key order or spacing fails here too.
    EXPECT_EQ(root.Daemon().LastRequest(), "{\"name\":\"[ConfigurationForm]\",\"command\":21}");
    // Taken before the call with DNS off, so that an unchanged count proves no request went out.
    int const asked = root.Daemon().Requests();
    EXPECT_EQ(V::ValidateDnsModeConfiguration(s, 0), 0);  // DNS off: nobody is asked
    EXPECT_EQ(root.Daemon().Requests(), asked);
}

TEST_F(DnsRule, DaemonFailures)
{
    // The address is a good one, so 12575 in the loop can only come from the injected fault.
    root.Daemon().SetPrimaryDns("10.0.0.1");
    for (Fault fault : {Fault::Error2, Fault::Silence, Fault::WrongTicket, Fault::NotJson, Fault::NoReply}) {
        root.Daemon().Inject(fault);
        // Read before the rule runs; the wait below needs the old count to see that the daemon has
        // taken this request.
        int const asked = root.Daemon().Requests();
        auto const start = std::chrono::steady_clock::now();
        EXPECT_EQ(V::ValidateDnsModeConfiguration(s, 1), 12575) << static_cast<int>(fault);
        // The rule has to give up by itself within five seconds, even when the daemon stays
        // silent.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // A client that gave up may leave its request on the way: the daemon
        // takes it (and the fault with it) before the next case.
        auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls until the count moves, with a ten second limit so that a lost request ends in a
        // failed expectation, not a hang. Without the wait, a late request could use up the fault
        // meant for the next round.
        while (root.Daemon().Requests() == asked && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GT(root.Daemon().Requests(), asked) << static_cast<int>(fault);
    }
    // Each call uses a client of its own: the next one works again.
    EXPECT_EQ(V::ValidateDnsModeConfiguration(s, 1), 0);
}

} // namespace

}  // namespace NetworkRulesTestsCases
}  // namespace
