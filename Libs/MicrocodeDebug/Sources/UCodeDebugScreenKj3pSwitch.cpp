/*
 * Shows the Ethernet switch configuration and lets keys change its mode. A redraw reads the
 * configuration, notes whether a switch exists and prints labels; other refreshes print only
 * values from the cached configuration. One template draws both the 6-port and the 9-port layout,
 * chosen from the settings or, failing that, from the type of the switch object. Most keys act on
 * the switch and then request a redraw, so the screen shows the result on the next refresh.
 */
#include "UCodeDebugScreenKj3pSwitch.h"

#include "UCodeDebugStatRows.h"

#include <Conio.h>
#include <Qrv/Tavrolix/SystemTools/Net/ConfigMode.h>
#include <Qrv/Tavrolix/SystemTools/Net/Network.h>
#include <Switch/ISwitchImpl.h>

#include <cstdio>
#include <cstring>
#include <cstdarg>
#include <string>

using Qrv::HwOsManager::ISwitch;
using Qrv::HwOsManager::ISwitchImpl;
using Qrv::HwOsManager::VSC_SWITCH_CONFIG;

namespace {
const char* Speed(unsigned s)
{
    static const char* const Names[7] = {"  10hdx", "  10fdx", " 100hdx", " 100fdx", "1000fdx", "  auto ", "  Down "};
    // The unsigned argument needs only the upper test; values above 6 give "Unknown".
    return s <= 6 ? Names[s] : "Unknown";
}
const char* Named(unsigned v, const char* const* names, unsigned count) { return v < count ? names[v] : "unknown"; }
const char* const FrameTypes[3] = {"all", "tagged", "untagged"};
const char* const PortTypes[4] = {"unaware", "c-port", "s-port", "s-custom-port"};
const char* const AggrModes[8] = {"all", "smac", "dmac", "random", "ip-port", "ip-addr", "ipv6-port", "ipv6-flow"};

// Pads and cuts the text to 80 characters, so an empty string clears the row.
void Line(int row, const char* text)
{
    gotoxy(1, row);
    cprintf("%-80.80s", text);
}

// " 1,3,6" from the set bits of the lowest `bits` bits, at most 19 characters.
void PortList(std::uint32_t mask, unsigned bits, char* out, unsigned size)
{
    std::string text;
    for (unsigned p = 0; p < bits; ++p) {
        if ((mask >> p) & 1u) {
            char one[8];
            std::snprintf(one, sizeof one, text.empty() ? " %u" : ",%u", p + 1);
            text += one;
        }
    }
    std::snprintf(out, size, "%.19s", text.c_str());
}

} // namespace

CUCodeDebugScreenKj3pSwitch::Network* CUCodeDebugScreenKj3pSwitch::S_pDefaultNetwork_O = nullptr;

CUCodeDebugScreenKj3pSwitch::CUCodeDebugScreenKj3pSwitch(Network* network) : CUCodeDebugScreen(15), m_pNetwork(network)
{
}

// The network given to the constructor wins, then the static default, then the process-wide
// instance.
CUCodeDebugScreenKj3pSwitch::Network& CUCodeDebugScreenKj3pSwitch::Settings() const
{
    if (m_pNetwork != nullptr)
        return *m_pNetwork;
    return S_pDefaultNetwork_O != nullptr ? *S_pDefaultNetwork_O : Network::GetInstance();
}

// The pointer is cast without a check, so raw must point to a VSC_SWITCH_CONFIG with this same N.
template <unsigned N> void CUCodeDebugScreenKj3pSwitch::Draw(const void* raw, bool labels)
{
    const auto& config = *static_cast<const VSC_SWITCH_CONFIG<N>*>(raw);
    const bool kj4 = N == 9;
    // The port masks are listed over one bit more than the N port rows: 10 bits for 9 ports, 7 for
    // 6.
    const unsigned bits = kj4 ? 10 : 7;
    // Nine ports leave no room for the VLAN table, so odd views show it alone. With six ports
    // everything fits on one page and the view has no effect.
    const bool vlanView = kj4 && (m_View % 2) == 1;
    // With 9 ports the two tables take rows 3 to 11 and 14 to 22. With 6 ports they take rows 3 to
    // 8 and 11 to 16, which leaves row 18 for the VLAN header and 19 to 23 for its entries.
    const int portRow = 3, vlanPortRow = kj4 ? 14 : 11;
    const int vlanTableRow = kj4 ? 2 : 19;
    if (labels) {
        const char* portHeader = "Port   State     Mode   Flow control   Link   MaxFrame";
        const char* vlanHeader = "Port  PVID  Ingress Filtering  Frame Type  Port Type    Loop Status";
        const char* tableHeader = " VLAN ID     Port list     IGMP Snooping     IGMP Querier";
        textattr(3);
        for (int r = 1; r <= 23; ++r)
            Line(r, "");
        if (vlanView) {
            Line(1, tableHeader);
        } else {
            char number[8];
            Line(2, portHeader);
            for (unsigned p = 0; p < N; ++p) {
                // Ports are counted from 0 in the configuration and from 1 on the screen.
                std::snprintf(number, sizeof number, " %u:", p + 1);
                Line(portRow + static_cast<int>(p), number);
                Line(vlanPortRow + static_cast<int>(p), number);
            }
            Line(vlanPortRow - 1, vlanHeader);
            if (!kj4)
                Line(18, tableHeader);
        }
        Line(24, "Aggr:       Mode:           IGMP:            Monitoring:           Cabled:");
        textattr(2);
        Line(25, "R:Refresh data  A:1 PC LAN  B:Dual PC LAN  C:Redundancy  D:Default S:Monitoring");
    }
    textattr(15);
    if (!vlanView) {
        for (unsigned p = 0; p < N; ++p) {
            const auto& port = config.ports.ports[p];
            const int row = portRow + static_cast<int>(p);
            ConioAt(row, 6, "%s", port.state ? " Enabled" : "Disabled");
            ConioAt(row, 16, "%s", Speed(port.mode));
            ConioAt(row, 27, "%s", port.flowControl ? " Enabled" : "Disabled");
            ConioAt(row, 38, "%s", Speed(port.link));
            ConioAt(row, 49, "%4d", static_cast<int>(port.maxFrame));
            const auto& vlan = config.vlan.ports[p];
            const int vrow = vlanPortRow + static_cast<int>(p);
            ConioAt(vrow, 7, "%4d", static_cast<int>(vlan.pvid));
            ConioAt(vrow, 18, "%s", vlan.ingressFiltering ? " Enabled" : "Disabled");
            ConioAt(vrow, 33, "%s", Named(vlan.frameType, FrameTypes, 3));
            ConioAt(vrow, 45, "%s", Named(vlan.portType, PortTypes, 4));
            ConioAt(vrow, 57, "%s", config.loopStatus[p] ? "Forwarding" : " Blocking ");
        }
    }
    if (vlanView || !kj4) {
        // At most five VLANs are shown; in the 6-port layout a sixth would run into the status row
        // 24.
        const unsigned count = config.vlan.vlanCount < 5 ? config.vlan.vlanCount : 5;
        for (unsigned v = 0; v < count; ++v) {
            char list[20];
            PortList(config.vlan.vlans[v].portMask, bits, list, sizeof list);
            const int row = vlanTableRow + static_cast<int>(v);
            ConioAt(row, 4, "%3d", static_cast<int>(config.vlan.vlans[v].vlanId));
            ConioAt(row, 12, "%s", list);
            ConioAt(row, 30, "%s", config.igmp.vlans[v].snooping ? " Enabled" : "Disabled");
            ConioAt(row, 48, "%s", config.igmp.vlans[v].querier ? " Enabled" : "Disabled");
        }
    }
    // The groups are printed one after another from the cursor, so it has to be placed first.
    gotoxy(7, 24);
    const unsigned groups = config.aggr.groupCount < 3 ? config.aggr.groupCount : 3;
    if (groups == 0)
        cprintf("None");
    for (unsigned g = 0; g < groups; ++g) {
        char list[20];
        PortList(config.aggr.groupPortMask[g], bits, list, sizeof list);
        cprintf("%s ", list);
    }
    ConioAt(24, 19, "%s", Named(config.aggr.mode, AggrModes, 8));
    ConioAt(24, 35, "%s", config.igmp.enabled ? " Enabled" : "Disabled");
    ConioAt(24, 58, "%s", m_Monitoring ? " Enabled" : "Disabled");
}

// Values are drawn on every pass while a switch exists, but the configuration is read here only on
// a redraw.
void CUCodeDebugScreenKj3pSwitch::V_Refresh(int full)
{
    ISwitch* sw = Settings().GetSwitch();
    bool labels = false;
    if (full || m_Redraw) {
        m_Redraw = false;
        labels = true;
        if (sw != nullptr)
            sw->ReadConfiguration(false);
        // Remembered so that later refreshes can leave the "No Switch" message alone until the
        // next redraw.
        m_Exists = sw != nullptr && sw->Exists();
        textattr(15);
        clrscr();
        textattr(3);
        if (!m_Exists) {
            ConioAt(2, 1, "%s", " No Switch detected");
            return;
        }
    } else if (!m_Exists) {
        return;
    }
    // The layout the settings name; settings that name neither (no settings
    // file yet) take the kind of the switch object itself.
    const auto& mode = Settings().GetConfigMode();
    const bool named = mode.IsSwitchKj3p() || mode.IsSwitchKj4();
    if (mode.IsSwitchKj3p() || (!named && dynamic_cast<ISwitchImpl<6>*>(sw) != nullptr)) {
        // The settings may name a kind that the object is not, or there may be no object at all;
        // the cast then gives null and nothing is drawn.
        if (auto* kj3p = dynamic_cast<ISwitchImpl<6>*>(sw)) {
            // Held in a local copy, so the whole drawing uses one state of the configuration.
            const auto config = kj3p->GetCachedConfiguration();
            Draw<6>(&config, labels);
            // Printed here because Draw receives only the configuration, not the switch object.
            ConioAt(24, 76, "%s", kj3p->IsZoltPortCabled() ? " Yes" : "No");
        }
    } else if (mode.IsSwitchKj4() || !named) {
        if (auto* kj4 = dynamic_cast<ISwitchImpl<9>*>(sw)) {
            const auto config = kj4->GetCachedConfiguration();
            Draw<9>(&config, labels);
            ConioAt(24, 76, "%s", kj4->IsZoltPortCabled() ? " Yes" : "No");
        }
    }
}

// The switch may be null: the calls are then skipped, but the redraw is still requested.
void CUCodeDebugScreenKj3pSwitch::V_Key(unsigned key)
{
    ISwitch* sw = Settings().GetSwitch();
    switch (key) {
    case 'A':
    case 'a':
        if (sw != nullptr)
            sw->SetSinglePCLanMode();
        m_Redraw = true;
        return;
    case 'B':
    case 'b':
        if (sw != nullptr)
            sw->SetDualPCLanMode();
        m_Redraw = true;
        return;
    case 'C':
    case 'c':
        if (sw != nullptr)
            sw->SetRedundancyMode();
        m_Redraw = true;
        return;
    case 'D':
    case 'd':
        if (sw != nullptr)
            sw->RestoreDefaultConfiguration();
        m_Redraw = true;
        return;
    case 'R':
    case 'r':
        m_Redraw = true;
        // Reads at once with true, whereas the redraw that follows reads with false.
        if (sw != nullptr)
            sw->ReadConfiguration(true);
        return;
    case 'S':
    case 's':
        // Flips even without a switch. No redraw is needed, since Draw prints this state on every
        // pass.
        m_Monitoring = !m_Monitoring;
        if (sw != nullptr)
            sw->StartStopMonitoring(m_Monitoring);
        return;
    case KeyPgDn:
        // The view number is not limited here; Draw looks only at its remainder by 2, so paging on
        // alternates between the two pages.
        ++m_View;
        m_Redraw = true;
        return;
    case KeyPgUp:
        --m_View;
        m_Redraw = true;
        return;
    default: return;
    }
}
