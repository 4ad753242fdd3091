// Console text helpers of the managed switch firmware.
#include "Switch/VscSwitchConfig.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Qrv::HwOsManager {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The terminator counts as an end too, which keeps the field scan inside the string.
bool IsEndOfField(char c)
{
    return c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The next blank-separated field on this line; false at the line's end.
bool NextField(const char*& p, const char** field)
{
    // Only blanks are skipped, never a line break. At the end of the line p stays put, so further
    // calls keep failing instead of running into the next line.
    while (IsBlank(*p))
        ++p;
    if (*p == 0 || *p == '\r' || *p == '\n')
        return false;
    *field = p;
    while (!IsEndOfField(*p))
        ++p;
    return true;
}

// Indexed by VSC_SWITCH_PORT_SPEED, so the order has to follow that enumeration. In the three
// tables below, the index is likewise the value the converters take and return.
const char* const Speeds[] = {"10hdx", "10fdx", "100hdx", "100fdx", "1000fdx", "auto", "Down"};
const char* const FrameTypes[] = {"all", "tagged", "untagged"};
const char* const PortTypes[] = {"unaware", "c-port", "s-port", "s-custom-port"};
const char* const AggrModes[] = {"all", "smac", "dmac", "random", "ip-port", "ip-addr", "ipv6-port", "ipv6-flow", "unknown"};

} // namespace

// Tests whether text begins with token, ignoring case. Text may go on after it, so fields can be
// compared in place without being cut out: "100FDX 1518" matches "100fdx".
bool VscSwitchConfig::IsString(const char* text, const char* token)
{
    if (text == nullptr || token == nullptr)
        return false;
    // The casts matter, because tolower is undefined for negative char values.
    for (; *token != 0; ++text, ++token)
        if (*text == 0 || std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*token)))
            return false;
    return true;
}

const char* VscSwitchConfig::SpeedToText(unsigned speed)
{
    return speed <= VSC_SWITCH_PORT_SPEED_DOWN ? Speeds[speed] : "Unknown";
}

// The order of the tests does not affect the result, because no speed name begins another: "10hdx"
// and "100hdx" already differ at the third character.
VSC_SWITCH_PORT_SPEED VscSwitchConfig::TextToSpeed(const char* text)
{
    static const VSC_SWITCH_PORT_SPEED order[] = {VSC_SWITCH_PORT_SPEED_AUTO,   VSC_SWITCH_PORT_SPEED_DOWN,
                                                  VSC_SWITCH_PORT_SPEED_10HDX,  VSC_SWITCH_PORT_SPEED_10FDX,
                                                  VSC_SWITCH_PORT_SPEED_100HDX, VSC_SWITCH_PORT_SPEED_100FDX,
                                                  VSC_SWITCH_PORT_SPEED_1000FDX};
    for (VSC_SWITCH_PORT_SPEED speed : order)
        if (IsString(text, Speeds[speed]))
            return speed;
    return VSC_SWITCH_PORT_SPEED_UNKNOWN;
}

const char* VscSwitchConfig::FrameTypeToText(unsigned frameType)
{
    return frameType < 3 ? FrameTypes[frameType] : "unknown";
}

std::uint8_t VscSwitchConfig::TextToFrameType(const char* text)
{
    // "untagged" before "tagged" makes no difference: a token must begin the text.
    for (std::uint8_t i = 0; i < 3; ++i)
        if (IsString(text, FrameTypes[i]))
            return i;
    // One past the last valid index, which FrameTypeToText turns into "unknown".
    return 3;
}

const char* VscSwitchConfig::PortTypeToText(unsigned portType)
{
    return portType < 4 ? PortTypes[portType] : "unknown";
}

std::uint8_t VscSwitchConfig::TextToPortType(const char* text)
{
    // The longer "s-custom-port" first: "s-port" does not begin it, but keep
    // the longest match first all the same.
    if (IsString(text, PortTypes[3]))
        return 3;
    for (std::uint8_t i = 0; i < 3; ++i)
        if (IsString(text, PortTypes[i]))
            return i;
    // One past the last port type, shown as "unknown" by PortTypeToText.
    return 4;
}

// Returns null above 8, where the other converters return a text, so the result has to be checked
// before it is printed.
const char* VscSwitchConfig::AggrModeToText(unsigned mode)
{
    return mode <= 8 ? AggrModes[mode] : nullptr;
}

std::uint8_t VscSwitchConfig::TextToAggrMode(const char* text)
{
    // Stops before index 8, so "unknown" is not matched as a name. Text without a match gives 0,
    // the same value as "all".
    for (std::uint8_t i = 0; i < 8; ++i)
        if (IsString(text, AggrModes[i]))
            return i;
    return 0;
}

// Reads five fields from one line: state, mode, flow control, link and maximum frame size. The
// outputs are written only once all five are found, so they keep their old values on a false
// return.
bool VscSwitchConfig::GetPortConfiguration(const char* text, std::uint8_t& state, std::uint8_t& mode,
                                           std::uint8_t& flowControl, std::uint8_t& link, std::uint32_t& maxFrame)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    // The fields point into text and are not terminated. That works because IsString compares only
    // the token's length and strtoul stops at the first character that is not a digit.
    const char* fields[5];
    for (const char*& field : fields)
        if (!NextField(p, &field))
            return false;
    state = TextToOnOff(fields[0]) ? 1 : 0;
    mode = TextToSpeed(fields[1]);
    flowControl = TextToOnOff(fields[2]) ? 1 : 0;
    link = TextToSpeed(fields[3]);
    maxFrame = static_cast<std::uint32_t>(std::strtoul(fields[4], nullptr, 10));
    return true;
}

// Works like GetPortConfiguration with four fields: too short a line returns false and leaves the
// outputs untouched.
bool VscSwitchConfig::GetVlanPortConfiguration(const char* text, std::uint32_t& pvid, std::uint8_t& ingressFiltering,
                                               std::uint8_t& frameType, std::uint8_t& portType)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    const char* fields[4];
    for (const char*& field : fields)
        if (!NextField(p, &field))
            return false;
    // The digit check comes first because strtoul would also accept a sign. A field that starts
    // with anything else gives 0.
    pvid = std::isdigit(static_cast<unsigned char>(*fields[0])) ? static_cast<std::uint32_t>(std::strtoul(fields[0], nullptr, 10)) : 0;
    ingressFiltering = TextToOnOff(fields[1]) ? 1 : 0;
    frameType = TextToFrameType(fields[2]);
    portType = TextToPortType(fields[3]);
    return true;
}

// Turns console port numbers, which start at 1, into a mask whose bit 0 is port 1: "1,3,5" gives
// 0x15. The list ends at a blank, a line break or the terminator, and *end is set there so that
// the caller can go on parsing.
std::uint32_t VscSwitchConfig::ParsePortList(const char* text, unsigned ports, const char** end)
{
    std::uint32_t mask = 0;
    const char* p = text;
    while (p != nullptr && *p != 0 && *p != '\r' && *p != '\n' && !IsBlank(*p)) {
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            char* after = nullptr;
            const unsigned long n = std::strtoul(p, &after, 10);
            // Keeps the shift within 0 to 31: port 0 and ports above the given count or above 32
            // are skipped without failing the list.
            if (n >= 1 && n <= ports && n <= 32)
                mask |= 1u << (n - 1);
            p = after;
        } else {
            ++p; // the commas
        }
    }
    if (end != nullptr)
        *end = p;
    return mask;
}

// Reads the lines between "Groups:" and "Mode:" as one port mask each, and then the mode. The
// config is cleared first, so it is empty rather than stale when "Groups:" is missing.
bool VscSwitchConfig::GetAggrConfig(const char* text, VSC_SWITCH_AGGR_CONFIG* config)
{
    if (text == nullptr || config == nullptr)
        return false;
    *config = VSC_SWITCH_AGGR_CONFIG{};
    const char* groups = std::strstr(text, "Groups:");
    if (groups == nullptr)
        return false;
    const char* p = groups + std::strlen("Groups:");
    const char* modeAt = std::strstr(p, "Mode:");
    // Without "Mode:" the groups run to the end of the text; with it, the mode's own text is never
    // taken for a group.
    const char* stop = modeAt != nullptr ? modeAt : p + std::strlen(p);
    for (;;) {
        while (p < stop && !std::isalnum(static_cast<unsigned char>(*p)))
            ++p;
        if (p >= stop)
            break;
        // "None" stands for an empty group list; its four letters are skipped so that they do not
        // open a group.
        if (IsString(p, "None")) {
            p += 4;
            continue;
        }
        // One group: the port numbers up to the end of the line.
        std::uint32_t mask = 0;
        while (p < stop && *p != '\r' && *p != '\n') {
            if (std::isdigit(static_cast<unsigned char>(*p))) {
                char* after = nullptr;
                const unsigned long n = std::strtoul(p, &after, 10);
                if (n >= 1 && n <= 32)
                    mask |= 1u << (n - 1);
                p = after;
            } else {
                ++p;
            }
        }
        // Groups beyond the table are still parsed, so that p moves on, but they are not stored.
        if (config->groupCount < VscSwitchAggrGroups)
            config->groupPortMask[config->groupCount] = mask;
        if (config->groupCount < VscSwitchAggrGroups)
            config->groupCount = config->groupCount + 1;
    }
    if (modeAt != nullptr) {
        const char* m = modeAt + std::strlen("Mode:");
        while (IsBlank(*m))
            ++m;
        config->mode = TextToAggrMode(m);
    }
    return true;
}

// Writes the mask's ports as text from position length on, counting from 1: mask 0x15 appends "
// 1,3,5". False means an unusable buffer or position; a list that does not fit is cut and still
// returns true.
bool VscSwitchConfig::AppendListString(char* buffer, unsigned size, int length, unsigned mask, unsigned count)
{
    if (buffer == nullptr || length < 0 || static_cast<unsigned>(length) >= size)
        return false;
    unsigned used = static_cast<unsigned>(length);
    bool first = true;
    const unsigned last = count < 31 ? count : 31; // never past bit 31
    for (unsigned bit = 0; bit <= last; ++bit) {
        if ((mask & (1u << bit)) == 0)
            continue;
        const int n = std::snprintf(buffer + used, size - used, first ? " %u" : ",%u", bit + 1);
        // snprintf returns the length it needed, not what it wrote. With 3 bytes left, ",12" needs
        // 3 plus the terminator, so equality already means that it was cut.
        if (n < 0 || used + static_cast<unsigned>(n) >= size) {
            buffer[size - 1] = 0;
            return true;
        }
        used += static_cast<unsigned>(n);
        first = false;
    }
    return true;
}

// The port counts from 0 here, unlike in the console text: port 0 is bit 0, which AppendListString
// prints as 1. Ports above 31 are ignored, since shifting a 32-bit value that far is undefined.
void VscSwitchConfig::AddRemovePortToVlan(VSC_SWITCH_VLAN_TABLE& entry, unsigned port, bool add)
{
    if (port > 31)
        return;
    if (add)
        entry.portMask = entry.portMask | (1u << port);
    else
        entry.portMask = entry.portMask & ~(1u << port);
}

// Replaces the entry's ports instead of adding to them, so an empty list clears the mask. Ports
// count from 0; duplicates do no harm, and those above 31 are skipped.
void VscSwitchConfig::SetVlanEntry(VSC_SWITCH_VLAN_TABLE& entry, unsigned vlanId, const std::vector<unsigned>& ports)
{
    entry.vlanId = vlanId;
    std::uint32_t mask = 0;
    for (unsigned port : ports)
        if (port <= 31)
            mask |= 1u << port;
    entry.portMask = mask;
}

} // namespace Qrv::HwOsManager
