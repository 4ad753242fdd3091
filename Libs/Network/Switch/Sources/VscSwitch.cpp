// The managed firmware's tables over the console, and the Kj4 board's driver.
#include "Switch/VscSwitch.h"

#include "Switch/SwitchLog.h"
#include "Switch/VscSwitchConfig.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Qrv::HwOsManager {

namespace {

using Text = VscSwitchConfig;

// Line ends are deliberately not blanks: the parsers skip blanks within a line and must not slide
// into the next one.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The text after port n's marker "n:" (searched from `from`), or null.
const char* PortLine(const char* from, unsigned n)
{
    // One digit and a colon, so n must be 1 to 9. The search takes the first match after from;
    // callers pass the previous port's position and so move forward through the answer in port
    // order.
    const char marker[3] = {static_cast<char>('0' + n), ':', 0};
    const char* at = std::strstr(from, marker);
    return at != nullptr ? at + 2 : nullptr;
}

// One bit per port, 0x1FF for nine ports. The case of 32 or more is separate because shifting a
// 32-bit value by its full width is undefined.
template <unsigned N>
constexpr std::uint32_t PortsMask()
{
    return N >= 32 ? 0xFFFFFFFFu : ((1u << N) - 1u);
}

} // namespace

template <unsigned N, unsigned V, class ChannelType>
VscSwitch<N, V, ChannelType>::VscSwitch() : VscSwitchBase(std::make_unique<ChannelType>())
{
    static_assert(N <= 9, "port lines are found by a single digit");
}

template <unsigned N, unsigned V, class ChannelType>
VscSwitch<N, V, ChannelType>::~VscSwitch() = default;

// The result tells only whether a switch was found. Tables are read just for managed firmware that
// is not in its bootloader, and a failed table read does not change the result.
template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::Detect()
{
    VscSwitchBase::Detect();
    if (IsDetected() && IsManaged() && !IsBootloader())
        ReadAllTables();
    return IsDetected();
}

// Each result is stored before they are combined, so one failed table does not stop the others
// from being refreshed.
template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::ReadAllTables()
{
    const bool ports = ReadPortConfig(false);
    const bool vlan = ReadVlanConfig(false);
    const bool aggr = ReadAggrConfig(false);
    const bool igmp = ReadIgmpConfig(false);
    const bool loop = ReadLoopStatus(false);
    return ports && vlan && aggr && igmp && loop;
}

// Sends the command and lets parse fill its table, trying up to ReadAttempts times until both
// succeed. The answer buffer starts zeroed, so the failure line can print it even if nothing
// arrived.
template <unsigned N, unsigned V, class ChannelType>
template <typename Parse>
bool VscSwitch<N, V, ChannelType>::ReadTable(const char* command, const char* name, Parse parse, bool log)
{
    std::vector<char> answer(AnswerSize);
    for (unsigned attempt = 0; attempt < ReadAttempts; ++attempt) {
        const bool sent = SendCommand(command, answer.data(), AnswerSize, ReadTimeoutMs, log);
        // Parse must come before the test of sent: when sending failed it is called with null,
        // which clears the table so that old values do not pass for fresh ones.
        if (parse(sent ? answer.data() : nullptr) && sent)
            return true;
    }
    LOGC("[CKjxSwitch::%s] >> Failed : %s\r\n", name, answer.data());
    return false;
}

// ---- Parsers ----------------------------------------------------------------
//
// Each clears its table first; a table read that fails leaves it cleared or
// partly filled.

template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::ParsePortConfig(const char* answer, VSC_SWITCH_PORTS_CONFIG<N>& ports)
{
    ports = VSC_SWITCH_PORTS_CONFIG<N>{};
    // The match is case-sensitive, so the lower-case command text is not mistaken for the table's
    // heading.
    const char* p = answer != nullptr ? std::strstr(answer, "Port Configuration:") : nullptr;
    if (p == nullptr)
        return false;
    for (unsigned n = 1; n <= N; ++n) {
        p = PortLine(p, n);
        if (p == nullptr)
            return false;
        std::uint8_t state, mode, flow, link;
        std::uint32_t maxFrame;
        if (!Text::GetPortConfiguration(p, state, mode, flow, link, maxFrame))
            return false;
        VSC_SWITCH_PORT_CONFIG& entry = ports.ports[n - 1];
        entry.state = state;
        entry.mode = mode;
        entry.flowControl = flow;
        entry.link = link;
        entry.maxFrame = maxFrame;
        // Counted port by port: if the line for port 4 cannot be read, the table is left with a
        // count of 3.
        ports.portCount = ports.portCount + 1;
    }
    return true;
}

template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::ParseVlanConfig(const char* answer, VSC_SWITCH_VLAN_CONFIG<N, V>& vlan)
{
    vlan = VSC_SWITCH_VLAN_CONFIG<N, V>{};
    const char* p = answer != nullptr ? std::strstr(answer, "VLAN Configuration:") : nullptr;
    if (p == nullptr)
        return false;
    for (unsigned n = 1; n <= N; ++n) {
        p = PortLine(p, n);
        if (p == nullptr)
            return false;
        std::uint32_t pvid;
        std::uint8_t ingress, frame, type;
        if (!Text::GetVlanPortConfiguration(p, pvid, ingress, frame, type))
            return false;
        VSC_SWITCH_VLAN_PORT_CONFIG& entry = vlan.ports[n - 1];
        // Console ports are numbered from 1 and table entries from 0, so the line "5:" fills entry
        // 4.
        entry.pvid = pvid;
        entry.ingressFiltering = ingress;
        entry.frameType = frame;
        entry.portType = type;
    }
    // The VLAN list: "id  ports" lines after the next colon.
    p = std::strchr(p, ':');
    // Port settings without a VLAN list are a valid answer and leave vlanCount at 0.
    if (p == nullptr)
        return true;
    ++p;
    unsigned count = 0;
    while (*p != 0) {
        while (*p != 0 && !std::isalnum(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == 0)
            break;
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            while (std::isalnum(static_cast<unsigned char>(*p)))
                ++p; // a word where an id belongs
            // Words such as column headings are stepped over whole, so a digit inside one is not
            // taken for an id.
            continue;
        }
        char* after = nullptr;
        const unsigned long id = std::strtoul(p, &after, 10);
        p = after;
        while (IsBlank(*p))
            ++p;
        // Moves p past the list, so its port numbers are not read as VLAN ids on the next round.
        const std::uint32_t mask = Text::ParsePortList(p, N, &p);
        // Entries beyond V are still parsed, to keep p moving, but dropped; vlanCount therefore
        // never exceeds the table.
        if (count < V) {
            vlan.vlans[count].vlanId = static_cast<std::uint32_t>(id);
            vlan.vlans[count].portMask = mask;
            ++count;
        }
    }
    vlan.vlanCount = count;
    return true;
}

template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::ParseAggrConfig(const char* answer, VSC_SWITCH_AGGR_CONFIG& aggr)
{
    aggr = VSC_SWITCH_AGGR_CONFIG{};
    const char* p = answer != nullptr ? std::strstr(answer, "Aggr Configuration:") : nullptr;
    if (p == nullptr || !Text::GetAggrConfig(p, &aggr))
        return false;
    // Bits for ports this switch does not have are removed, so later comparisons and port lists
    // deal only with real ports.
    for (unsigned g = 0; g < VscSwitchAggrGroups; ++g)
        aggr.groupPortMask[g] = aggr.groupPortMask[g] & PortsMask<N>();
    return true;
}

template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::ParseIgmpConfig(const char* answer, VSC_SWITCH_IGMP_CONFIG<V>& igmp)
{
    igmp = VSC_SWITCH_IGMP_CONFIG<V>{};
    const char* p = answer != nullptr ? std::strstr(answer, "IGMP Configuration:") : nullptr;
    if (p == nullptr)
        return false;
    p = std::strstr(p, "Mode:");
    if (p == nullptr)
        return false;
    p += std::strlen("Mode:");
    while (IsBlank(*p))
        ++p;
    igmp.enabled = Text::TextToOnOff(p) ? 1 : 0;
    unsigned count = 0;
    // Stops when the table is full or no digit is left; text between the rows, such as headings,
    // is skipped on the way to the next id.
    while (count < V) {
        while (*p != 0 && !std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == 0)
            break;
        char* after = nullptr;
        const unsigned long id = std::strtoul(p, &after, 10);
        p = after;
        bool on[2] = {};
        // The two words after the id are read in column order, snooping first and querier second.
        // The scan stops at the line end, so a short row does not take words from the row below.
        for (bool& value : on) {
            while (IsBlank(*p))
                ++p;
            value = Text::TextToOnOff(p);
            while (*p != 0 && !IsBlank(*p) && *p != '\r' && *p != '\n')
                ++p;
        }
        igmp.vlans[count].vlanId = static_cast<std::uint32_t>(id);
        igmp.vlans[count].snooping = on[0] ? 1 : 0;
        igmp.vlans[count].querier = on[1] ? 1 : 0;
        ++count;
    }
    igmp.vlanCount = count;
    return true;
}

template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::ParseLoopStatus(const char* answer, std::uint8_t (&loop)[N])
{
    std::memset(loop, 0, N);
    // The heading must match exactly, including its three spaces; the port lines are searched only
    // after it.
    const char* p = answer != nullptr ? std::strstr(answer, "Port   State") : nullptr;
    if (p == nullptr)
        return false;
    for (unsigned n = 1; n <= N; ++n) {
        p = PortLine(p, n);
        if (p == nullptr)
            return false;
        while (IsBlank(*p))
            ++p;
        // Only a forwarding port counts; another state gives 0, which Kj4Switch and the shared
        // model treat as down even when the port has link.
        loop[n - 1] = Text::IsString(p, "Forwarding") ? 1 : 0;
    }
    return true;
}

// ---- Reads ------------------------------------------------------------------

template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::ReadPortConfig(bool log)
{
    // The lambda ties the parser to its member of m_tables, so each attempt writes straight into
    // the live table rather than a copy. The setters below compare against these same tables.
    return ReadTable("port configuration", "ReadPortConfig",
                     [this](const char* a) { return ParsePortConfig(a, m_tables.ports); }, log);
}

template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::ReadVlanConfig(bool log)
{
    return ReadTable("VLAN configuration", "ReadVlanConfig",
                     [this](const char* a) { return ParseVlanConfig(a, m_tables.vlan); }, log);
}

template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::ReadAggrConfig(bool log)
{
    return ReadTable("aggr configuration", "ReadAggrConfig",
                     [this](const char* a) { return ParseAggrConfig(a, m_tables.aggr); }, log);
}

template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::ReadIgmpConfig(bool log)
{
    return ReadTable("IGMP configuration", "ReadIgmpConfig",
                     [this](const char* a) { return ParseIgmpConfig(a, m_tables.igmp); }, log);
}

template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::ReadLoopStatus(bool log)
{
    return ReadTable("Loop Status", "ReadLoopStatus",
                     [this](const char* a) { return ParseLoopStatus(a, m_tables.loopStatus); }, log);
}

// ---- Writes -----------------------------------------------------------------

template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::Send(const char* command)
{
    // The answer is received but not examined. The setters do not use the result either; the table
    // read that follows a configuration write shows what took effect.
    std::vector<char> answer(AnswerSize);
    return SendCommand(command, answer.data(), AnswerSize, WriteTimeoutMs, true);
}

// Sends a command only for a value that differs from the table last read, which keeps slow console
// traffic down. The setters do not update m_tables, so it must be read again before the next
// comparison. A null or empty table means nothing to do and counts as success.
template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::SetPortConfig(const VSC_SWITCH_PORTS_CONFIG<N>* ports)
{
    if (ports == nullptr || ports->portCount == 0)
        return true;
    const unsigned count = ports->portCount < N ? ports->portCount : N;
    char command[80];
    // Here n is the console's port number, one above the table index: physical port 4 is addressed
    // as port 5.
    for (unsigned n = 1; n <= count; ++n) {
        const VSC_SWITCH_PORT_CONFIG& want = ports->ports[n - 1];
        const VSC_SWITCH_PORT_CONFIG& have = m_tables.ports.ports[n - 1];
        if (want.state != have.state) {
            std::snprintf(command, sizeof command, "Port State %u %s", n, Text::OnOffToText(want.state != 0));
            Send(command);
        }
        if (want.flowControl != have.flowControl) {
            std::snprintf(command, sizeof command, "Port Flow Control %u %s", n, Text::OnOffToText(want.flowControl != 0));
            Send(command);
        }
        if (want.mode != have.mode) {
            std::snprintf(command, sizeof command, "Port Mode %u %s", n, Text::SpeedToText(want.mode));
            Send(command);
        }
        if (want.maxFrame != have.maxFrame) {
            std::snprintf(command, sizeof command, "Port MaxFrame %u %u", n, static_cast<unsigned>(want.maxFrame));
            Send(command);
        }
    }
    return true;
}

// Works in three steps: remove VLANs no longer wanted, create or rebuild the wanted ones, then set
// the per-port values, so that a PVID is set after its VLAN has been added.
template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::SetVlanConfig(const VSC_SWITCH_VLAN_CONFIG<N, V>* vlan)
{
    if (vlan == nullptr)
        return false;
    char command[80];
    // Both counts are clamped to V, since they bound loops over arrays of that size.
    const unsigned haveCount = m_tables.vlan.vlanCount < V ? m_tables.vlan.vlanCount : V;
    const unsigned wantCount = vlan->vlanCount < V ? vlan->vlanCount : V;
    auto wanted = [&](std::uint32_t id) {
        for (unsigned i = 0; i < wantCount; ++i)
            if (vlan->vlans[i].vlanId == id)
                return true;
        return false;
    };
    for (unsigned i = 0; i < haveCount; ++i) {
        const std::uint32_t id = m_tables.vlan.vlans[i].vlanId;
        // Going from dual to single mode, the switch has VLANs 1, 10, 100 and 2 while the first
        // three are wanted, so only VLAN 2 is deleted here.
        if (!wanted(id)) {
            std::snprintf(command, sizeof command, "VLAN delete %u", static_cast<unsigned>(id));
            Send(command);
        }
    }
    for (unsigned i = 0; i < wantCount; ++i) {
        const std::uint32_t id = vlan->vlans[i].vlanId;
        const std::uint32_t mask = vlan->vlans[i].portMask;
        bool known = false;
        bool changed = false;
        for (unsigned j = 0; j < haveCount; ++j)
            if (m_tables.vlan.vlans[j].vlanId == id) {
                known = true;
                changed = m_tables.vlan.vlans[j].portMask != mask;
                break;
            }
        // A VLAN whose members changed is deleted and added again with the full new port list. One
        // with the same mask is left alone, so its traffic is not disturbed.
        if (known && changed) {
            std::snprintf(command, sizeof command, "VLAN delete %u", static_cast<unsigned>(id));
            Send(command);
        }
        // An empty mask is never added, so a known VLAN that loses its last port ends up deleted.
        if ((!known || changed) && mask != 0) {
            // The returned length is where AppendListString continues, putting the port list
            // behind the id.
            const int length = std::snprintf(command, sizeof command, "VLAN add %u", static_cast<unsigned>(id));
            Text::AppendListString(command, sizeof command, length, mask, N);
            Send(command);
        }
    }
    for (unsigned n = 1; n <= N; ++n) {
        const VSC_SWITCH_VLAN_PORT_CONFIG& want = vlan->ports[n - 1];
        const VSC_SWITCH_VLAN_PORT_CONFIG& have = m_tables.vlan.ports[n - 1];
        if (want.pvid != have.pvid) {
            // PVID 0 stands for no port VLAN and has its own word on the console; the base
            // configuration uses it for the ports that accept only tagged frames.
            if (want.pvid == 0)
                std::snprintf(command, sizeof command, "VLAN PVID %u none", n);
            else
                std::snprintf(command, sizeof command, "VLAN PVID %u %u", n, static_cast<unsigned>(want.pvid));
            Send(command);
        }
        if (want.ingressFiltering != have.ingressFiltering) {
            std::snprintf(command, sizeof command, "VLAN Ingress Filtering %u %s", n,
                          Text::OnOffToText(want.ingressFiltering != 0));
            Send(command);
        }
        if (want.frameType != have.frameType) {
            std::snprintf(command, sizeof command, "VLAN Frame Type %u %s", n, Text::FrameTypeToText(want.frameType));
            Send(command);
        }
        if (want.portType != have.portType) {
            std::snprintf(command, sizeof command, "VLAN port type %u %s", n, Text::PortTypeToText(want.portType));
            Send(command);
        }
    }
    return true;
}

template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::SetAggrConfig(const VSC_SWITCH_AGGR_CONFIG* aggr)
{
    if (aggr == nullptr)
        return false;
    char command[80];
    for (unsigned g = 0; g < VscSwitchAggrGroups; ++g) {
        const std::uint32_t have = m_tables.aggr.groupPortMask[g];
        const std::uint32_t want = aggr->groupPortMask[g];
        // The old group is deleted by its own member list before the new one is added. When
        // redundancy ends, the wanted mask is 0 and only the delete goes out.
        if (have != want) {
            const int length = std::snprintf(command, sizeof command, "Aggr Delete");
            Text::AppendListString(command, sizeof command, length, have, N);
            Send(command);
        }
        if (want != 0) {
            const int length = std::snprintf(command, sizeof command, "Aggr Add");
            Text::AppendListString(command, sizeof command, length, want, N);
            Send(command);
        }
    }
    if (aggr->mode != m_tables.aggr.mode) {
        const char* mode = Text::AggrModeToText(aggr->mode);
        // A mode without a console name is skipped, and the switch keeps its current one.
        if (mode != nullptr) {
            std::snprintf(command, sizeof command, "Aggr Mode %s", mode);
            Send(command);
        }
    }
    return true;
}

// Compares by VLAN id, not by position, so the order of the entries may differ between the two
// tables. VLANs the switch has but the wanted table lacks are left as they are.
template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::SetIgmpConfig(const VSC_SWITCH_IGMP_CONFIG<V>* igmp)
{
    if (igmp == nullptr)
        return false;
    char command[80];
    const unsigned haveCount = m_tables.igmp.vlanCount < V ? m_tables.igmp.vlanCount : V;
    const unsigned wantCount = igmp->vlanCount < V ? igmp->vlanCount : V;
    for (unsigned i = 0; i < wantCount; ++i) {
        const VSC_SWITCH_IGMP_VLAN_CONFIG& want = igmp->vlans[i];
        const VSC_SWITCH_IGMP_VLAN_CONFIG* have = nullptr;
        for (unsigned j = 0; j < haveCount && have == nullptr; ++j)
            if (m_tables.igmp.vlans[j].vlanId == want.vlanId)
                have = &m_tables.igmp.vlans[j];
        // For a VLAN not yet in the table there is nothing to compare with, so both its querier
        // and its snooping setting are sent.
        if (have == nullptr || have->querier != want.querier) {
            std::snprintf(command, sizeof command, "IGMP Querier %u %s", static_cast<unsigned>(want.vlanId),
                          Text::OnOffToText(want.querier != 0));
            Send(command);
        }
        if (have == nullptr || have->snooping != want.snooping) {
            std::snprintf(command, sizeof command, "IGMP State %u %s", static_cast<unsigned>(want.vlanId),
                          Text::OnOffToText(want.snooping != 0));
            Send(command);
        }
    }
    // The switch-wide mode goes last, after the settings of the single VLANs are in place.
    if (igmp->enabled != m_tables.igmp.enabled) {
        std::snprintf(command, sizeof command, "IGMP Mode %s", Text::OnOffToText(igmp->enabled != 0));
        Send(command);
    }
    return true;
}

// There is no table to compare with, so both commands go out at each configuration write.
template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::SetIpConfig()
{
    Send("IP mode disable");
    Send("IP Dhcp disable");
    return true;
}

template <unsigned N, unsigned V, class ChannelType>
bool VscSwitch<N, V, ChannelType>::SetLldpConfig()
{
    Send("LLDP state 1-6 disabled");
    return true;
}

// Nine ports and five VLAN entries; dual mode needs four of them. The template bodies are in this
// source file, so another switch size or channel must be instantiated here too.
template class VscSwitch<9u, 5u, QRV::WZ::Hardware::KJ4Helpers::KJ4Management::KJ4SwitchComChannel>;

// ---- The Kj4 board's driver -------------------------------------------------

void CKJ4SwitchLogger::Log(bool boot, Level level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Logv(boot, level, format, arguments);
    va_end(arguments);
}

// Drops debug messages and sends the others to the switch log file; the boot argument has no
// influence.
void CKJ4SwitchLogger::Logv(bool, Level level, const char* format, va_list arguments)
{
    if (level == Debug)
        return;
    SwitchLogv(format, arguments);
}

CKJ4SwitchDrv::CKJ4SwitchDrv()
{
    // Installed at construction, before Kj4Switch starts detection, so messages from detection
    // already reach the log.
    SetLogger(std::make_unique<CKJ4SwitchLogger>());
}

void CKJ4SwitchDrv::HardwareReset()
{
    using Registers = QRV::WZ::Hardware::KJ4Helpers::KJ4Management::KJ4Registers<
        QRV::WZ::Hardware::KJ4Helpers::KJ4Management::IOBus::SwitchManagement>;
    LOGC("[CKJ4SwitchDrv::HardwareReset] >> Triggering reset of KJ4 switch\r\n");
    // The two writes form a pulse: 1 starts the reset and 0 ends it. The method returns at once
    // and does not wait for the switch to come back up.
    Registers::write(ResetRegister, 1);
    Registers::write(ResetRegister, 0);
}

} // namespace Qrv::HwOsManager
