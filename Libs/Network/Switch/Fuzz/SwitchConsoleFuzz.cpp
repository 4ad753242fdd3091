// The switch console's answers are outside input: every parser of the
// managed firmware's tables, the text helpers and the detection banner on
// arbitrary text.
#include <Switch/VscSwitch.h>
#include <Switch/VscSwitchConfig.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "QrvFuzz.h"

namespace {

using namespace Qrv::HwOsManager;

// Derives from the driver so that Read can run the banner parsers on an object, whereas the table
// parsers below are called without one.
class BannerReader : public CKJ4SwitchDrv {
public:
    void Read(const char* text)
    {
        ParseBanner(text);
        ParseCompileDate(text);
        // Asked last, so that it works on whatever state the two parsers left behind.
        VSC_SWITCH_VERSION version;
        GetVersion(&version);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input has no terminating zero, so it is copied into a string that adds one. A zero
    // inside the input ends the text early for the parsers.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* t = text.c_str();
    using Drv = CKJ4SwitchDrv;

    // Zeroed first, like the other tables, so that entries a parser does not fill have a known
    // value.
    VSC_SWITCH_PORTS_CONFIG<9> ports{};
    Drv::ParsePortConfig(t, ports);
    VSC_SWITCH_VLAN_CONFIG<9> vlan{};
    Drv::ParseVlanConfig(t, vlan);
    VSC_SWITCH_AGGR_CONFIG aggr{};
    Drv::ParseAggrConfig(t, aggr);
    // Works on the same `aggr` as the call before, so the mask used further down is what both
    // calls left.
    VscSwitchConfig::GetAggrConfig(t, &aggr);
    VSC_SWITCH_IGMP_CONFIG<> igmp{};
    Drv::ParseIgmpConfig(t, igmp);
    std::uint8_t loop[9];
    Drv::ParseLoopStatus(t, loop);

    std::uint8_t s, m, f, l, ingress, frame, type;
    std::uint32_t maxFrame, pvid;
    VscSwitchConfig::GetPortConfiguration(t, s, m, f, l, maxFrame);
    VscSwitchConfig::GetVlanPortConfiguration(t, pvid, ingress, frame, type);
    const char* end = nullptr;
    VscSwitchConfig::ParsePortList(t, 9, &end);
    // The results are dropped: these calls are there to show a crash, not a wrong value.
    VscSwitchConfig::TextToSpeed(t);
    VscSwitchConfig::TextToAggrMode(t);
    Drv::ConvertMonthToInt(t);

    // The list writer on the masks the parsers produced.
    char command[80] = "Aggr Add";
    // Joining the two masks lets one call see ports from both the aggregation and the VLAN tables.
    VscSwitchConfig::AppendListString(command, sizeof command, 8, aggr.groupPortMask[0] | vlan.vlans[0].portMask, 40);

    // One object serves all inputs, so what a banner leaves in it is still there for the next
    // input.
    static BannerReader banner;
    banner.Read(t);
    return 0;
}

// Each input runs through every parser, so a seed made for one table also tests how the others
// take foreign text.
QRV_FUZZ_SEEDS(seeds)
{
    // The managed firmware's answers, as the switch prints them.
    seeds.Add("ports", "Port Configuration:\r\nPort  State     Mode      Flow Control  Link      MaxFrame\r\n"
                       "1:    enabled   auto      disabled      1000fdx   9600\r\n"
                       "2:    enabled   1000fdx   enabled       Down      1518\r\n"
                       "9:    disabled  100hdx    disabled      Down      1518\r\n");
    seeds.Add("vlans", "VLAN Configuration:\r\nPort  PVID  Ingress Filtering  Frame Type  Port Type\r\n"
                       "1:    1     enabled            all         c-port\r\n"
                       "2:    none  disabled           tagged      unaware\r\n"
                       "\r\nVLAN ID  Ports:\r\n1        1-4,6\r\n20       7,8\r\n");
    seeds.Add("aggregation", "Aggr Configuration:\r\nGroups:\r\n1,2\r\n5-8\r\nMode: smac dmac\r\n");
    seeds.Add("igmp", "IGMP Configuration:\r\nMode: enabled\r\nVLAN  Snooping  Querier\r\n1     enabled   disabled\r\n");
    seeds.Add("loop", "Loop Status:\r\nPort   State\r\n1:     Forwarding\r\n2:     Blocking\r\n9:     Forwarding\r\n");
    seeds.Add("banner", "System Configuration:\r\nSystem Name: kj4\r\nQrv Switch 4.2.7\r\nCompile Date: Nov 15 2019\r\n");
    // Has another product line than the seed above and a leap day as its date.
    seeds.Add("unmanaged", "\nQrv Unmanaged 1.0.3\r\nCompile Date: Feb 29 2024\r\n>");
}
