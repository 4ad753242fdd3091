// The switch console's answers are outside input: every parser of the
// managed firmware's tables, the text helpers and the detection banner on
// arbitrary text.
#include <Switch/VscSwitch.h>
#include <Switch/VscSwitchConfig.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace Qrv::HwOsManager;

class BannerReader : public CKJ4SwitchDrv {
public:
    void Read(const char* text)
    {
        ParseBanner(text);
        ParseCompileDate(text);
        VSC_SWITCH_VERSION version;
        GetVersion(&version);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* t = text.c_str();
    using Drv = CKJ4SwitchDrv;

    VSC_SWITCH_PORTS_CONFIG<9> ports{};
    Drv::ParsePortConfig(t, ports);
    VSC_SWITCH_VLAN_CONFIG<9> vlan{};
    Drv::ParseVlanConfig(t, vlan);
    VSC_SWITCH_AGGR_CONFIG aggr{};
    Drv::ParseAggrConfig(t, aggr);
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
    VscSwitchConfig::TextToSpeed(t);
    VscSwitchConfig::TextToAggrMode(t);
    Drv::ConvertMonthToInt(t);

    // The list writer on the masks the parsers produced.
    char command[80] = "Aggr Add";
    VscSwitchConfig::AppendListString(command, sizeof command, 8, aggr.groupPortMask[0] | vlan.vlans[0].portMask, 40);

    static BannerReader banner;
    banner.Read(t);
    return 0;
}
