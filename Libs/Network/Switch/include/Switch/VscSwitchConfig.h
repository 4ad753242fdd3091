#pragma once
// Text helpers of the managed switch firmware's console: the enumeration
// words, the per-port line parsers, the aggregation block and port lists.
#include "Switch/VscSwitchTypes.h"

#include <cstdint>
#include <vector>

namespace Qrv::HwOsManager {

class VscSwitchConfig {
public:
    // True when the text begins with the whole token, regardless of case.
    static bool IsString(const char* text, const char* token);
    static const char* SpeedToText(unsigned speed);
    static VSC_SWITCH_PORT_SPEED TextToSpeed(const char* text);
    static const char* FrameTypeToText(unsigned frameType);
    static std::uint8_t TextToFrameType(const char* text);
    static const char* PortTypeToText(unsigned portType);
    static std::uint8_t TextToPortType(const char* text);
    static const char* AggrModeToText(unsigned mode); // null above 8
    static std::uint8_t TextToAggrMode(const char* text);
    static const char* OnOffToText(bool on) { return on ? "enable" : "disable"; }
    static bool TextToOnOff(const char* text) { return IsString(text, "enabled"); }

    // "state mode flowcontrol link maxframe" after leading blanks.
    static bool GetPortConfiguration(const char* text, std::uint8_t& state, std::uint8_t& mode,
                                     std::uint8_t& flowControl, std::uint8_t& link, std::uint32_t& maxFrame);
    // "pvid ingress frametype porttype"; a PVID word such as none reads 0.
    static bool GetVlanPortConfiguration(const char* text, std::uint32_t& pvid, std::uint8_t& ingressFiltering,
                                         std::uint8_t& frameType, std::uint8_t& portType);
    static bool GetAggrConfig(const char* text, VSC_SWITCH_AGGR_CONFIG* config);
    // Reads a port list ("5,6,7") into a mask, bit n - 1 for port n; numbers
    // outside 1..ports are ignored. `*end` after the list.
    static std::uint32_t ParsePortList(const char* text, unsigned ports, const char** end);
    // Appends " a,b,c" (console port numbers, bit + 1) at `length`.
    static bool AppendListString(char* buffer, unsigned size, int length, unsigned mask, unsigned count);
    static void AddRemovePortToVlan(VSC_SWITCH_VLAN_TABLE& entry, unsigned port, bool add);
    static void SetVlanEntry(VSC_SWITCH_VLAN_TABLE& entry, unsigned vlanId, const std::vector<unsigned>& ports);
};

} // namespace Qrv::HwOsManager
