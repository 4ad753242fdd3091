// The switch model shared by both board generations.
#include "Switch/ISwitchImpl.h"

#include <cstring>

namespace Qrv::HwOsManager {

namespace {

// Keeps the cached configuration, version and link state of a board's switch, and turns the
// single, dual and redundant PC LAN modes into port, VLAN and aggregation settings. It works in
// logical ports; the board classes supply GetPhysicalPort and the Hardware_ calls. A mode change
// copies the cache, lays the base settings over it, adjusts PC LAN 2, writes the result and reads
// it back, which refreshes cache and flags. m_switchLock serialises hardware work; m_cacheLock
// guards the cached copies, is taken second where both are needed, and is not held during a
// hardware call.
constexpr std::uint32_t MaxFrame = 1518;

// The counted VLAN entries, never more than the table holds.
inline unsigned Counted(std::uint32_t count)
{
    // The count can come from a record the board filled in, so it is clamped before it bounds a
    // loop over vlans.
    return count < VscSwitchVlanEntries ? count : VscSwitchVlanEntries;
}

// Clears one port's bit in the chosen entries: mask 0x13 with bit 0x10 becomes 0x03. An entry
// whose mask becomes empty keeps its place and id. A zero bit, as Bit gives for a port the board
// lacks, changes nothing.
template <typename Config>
void RemoveFromEntries(Config& config, std::uint32_t bit, std::uint32_t keepId, bool onlyId, std::uint32_t id)
{
    // onlyId: remove from the entries with `id`; else from all but `keepId`.
    const unsigned count = Counted(config.vlan.vlanCount);
    for (unsigned i = 0; i < count; ++i) {
        VSC_SWITCH_VLAN_TABLE& entry = config.vlan.vlans[i];
        const std::uint32_t entryId = entry.vlanId;
        if (onlyId ? entryId == id : entryId != keepId)
            entry.portMask = entry.portMask & ~bit;
    }
}

// Touches only entries within vlanCount; an id that is not among them is ignored and no entry is
// created for it.
template <typename Config>
void AddToEntries(Config& config, std::uint32_t bit, std::uint32_t id)
{
    const unsigned count = Counted(config.vlan.vlanCount);
    for (unsigned i = 0; i < count; ++i)
        if (config.vlan.vlans[i].vlanId == id)
            config.vlan.vlans[i].portMask = config.vlan.vlans[i].portMask | bit;
}

} // namespace

template <unsigned N>
ISwitchImpl<N>::ISwitchImpl() = default;

template <unsigned N>
ISwitchImpl<N>::~ISwitchImpl() = default;

// Gives the mask bit of the physical port: on the nine-port board logical port 2 is physical port
// 4, so the result is 0x10. A port the board lacks gives 0, which lets callers OR masks together
// without checking each port.
template <unsigned N>
std::uint32_t ISwitchImpl<N>::Bit(unsigned logical) const
{
    const int port = GetPhysicalPort(logical);
    return port >= 0 && static_cast<unsigned>(port) < N ? (1u << port) : 0u;
}

// Answers from the cache without waiting for the hardware; the result is true even if no version
// has been read yet.
template <unsigned N>
bool ISwitchImpl<N>::GetVersion(Version& version) const
{
    std::lock_guard<std::mutex> guard(m_cacheLock);
    version = m_version;
    return true;
}

// Works on a copy, so m_cacheLock is free while the hardware answers and GetVersion does not
// block. The copy starts as the cached version, so a board call that fails without touching it
// leaves the old version standing.
template <unsigned N>
bool ISwitchImpl<N>::ReadVersion(bool bootloaderVersion)
{
    std::lock_guard<std::recursive_mutex> guard(m_switchLock);
    Version version;
    {
        std::lock_guard<std::mutex> cache(m_cacheLock);
        version = m_version;
    }
    const bool ok = Hardware_ReadVersion(version, bootloaderVersion);
    std::lock_guard<std::mutex> cache(m_cacheLock);
    m_version = version;
    return ok;
}

template <unsigned N>
typename ISwitchImpl<N>::Config ISwitchImpl<N>::GetCachedConfiguration() const
{
    std::lock_guard<std::mutex> guard(m_cacheLock);
    return m_config;
}

// Derives the three flags from a configuration just read. After a failed read the switch counts as
// absent and both mode flags are cleared, whatever the configuration still holds.
template <unsigned N>
void ISwitchImpl<N>::UpdateFlags(const Config& config, bool readOk)
{
    if (!readOk) {
        m_exists = false;
        m_redundancy = false;
        m_dualPcLan = false;
        return;
    }
    m_exists = true;
    m_redundancy = config.aggr.groupCount != 0;

    // Dual mode needs more than three VLANs, with VLAN 1 holding exactly the ZOLT port and PC LAN
    // 1, and VLAN 2 exactly the ZOLT port and PC LAN 2. VLANs 10 and 100 are accepted with any
    // members; another id or one extra port in VLAN 1 or 2 clears the flag.
    bool dual = config.vlan.vlanCount > 3;
    const std::uint32_t zolt = Bit(LOGICAL_PORT_ZOLT);
    const std::uint32_t lan1 = zolt | Bit(LOGICAL_PORT_PCLAN1);
    const std::uint32_t lan2 = zolt | Bit(LOGICAL_PORT_PCLAN2);
    const unsigned counted = Counted(config.vlan.vlanCount);
    for (unsigned i = 0; dual && i < counted; ++i) {
        const std::uint32_t id = config.vlan.vlans[i].vlanId;
        const std::uint32_t mask = config.vlan.vlans[i].portMask;
        if (id == 1)
            dual = mask == lan1;
        else if (id == 2)
            dual = mask == lan2;
        else if (id != 10 && id != 100)
            dual = false;
    }
    m_dualPcLan = dual;
}

// The caller must hold m_switchLock. The configuration is stored even when the read fails; the
// failure shows in the flags that UpdateFlags sets, not in a return value.
template <unsigned N>
void ISwitchImpl<N>::ReadConfigurationLocked(bool refresh)
{
    Config config = GetCachedConfiguration();
    const bool ok = Hardware_ReadConfiguration(config, refresh);
    {
        std::lock_guard<std::mutex> cache(m_cacheLock);
        m_config = config;
    }
    UpdateFlags(config, ok);
}

template <unsigned N>
bool ISwitchImpl<N>::ReadConfiguration(bool refresh)
{
    std::lock_guard<std::recursive_mutex> guard(m_switchLock);
    ReadConfigurationLocked(refresh);
    return true;
}

// From the configuration, the raw states are worked out anew and the debounced ones are left
// alone. Otherwise the board's quick link state is read and also feeds the debounce. If that quick
// read fails, the states keep their previous values.
template <unsigned N>
bool ISwitchImpl<N>::ReadUpState(bool fromConfiguration)
{
    std::lock_guard<std::recursive_mutex> guard(m_switchLock);
    if (fromConfiguration) {
        ReadConfigurationLocked(false);
        const Config config = GetCachedConfiguration();
        // A port is up only when it is enabled, has a link and its loop status is not 0, so a port
        // that has link but is not forwarding counts as down.
        for (unsigned p = 0; p < N; ++p)
            m_rawUp[p] = config.ports.ports[p].state != 0 && config.ports.ports[p].link != VSC_SWITCH_PORT_SPEED_DOWN &&
                         config.loopStatus[p] != 0;
        return true;
    }
    bool up[N] = {};
    if (!Hardware_ReadUpState(up))
        return false;
    for (unsigned p = 0; p < N; ++p) {
        m_rawUp[p] = up[p];
        const bool stable = m_stableUp[p];
        if (up[p] && !stable) {
            // Going up is quick and going down is slow: the counter must pass 2, so the third
            // counted up reading sets the stable state, while the tenth counted down reading
            // clears it.
            if (++m_debounce[p] > 2) {
                m_stableUp[p] = true;
                m_debounce[p] = 0;
            }
        } else if (!up[p] && stable) {
            if (++m_debounce[p] > 9) {
                m_stableUp[p] = false;
                m_debounce[p] = 0;
            }
        }
    }
    return true;
}

template <unsigned N>
bool ISwitchImpl<N>::StartStopMonitoring(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(m_switchLock);
    return Hardware_StartStopMonitoring(on);
}

// Only stores the VLAN id; it reaches the switch when SetSwitchBaseConfig next uses it as the
// QRVLNK port's PVID during a mode change.
template <unsigned N>
bool ISwitchImpl<N>::SetQrvLnkVlan(std::uint16_t vlan)
{
    m_qrvLnkVlan = vlan;
    return true;
}

template <unsigned N>
bool ISwitchImpl<N>::Reset()
{
    std::lock_guard<std::recursive_mutex> guard(m_switchLock);
    return Hardware_Reset();
}

// Uses the raw state, so a link change shows at the next read without debounce. An absent switch
// or a port the board lacks reads as down.
template <unsigned N>
bool ISwitchImpl<N>::IsLogicalUp(unsigned logical) const
{
    if (!m_exists)
        return false;
    const int port = GetPhysicalPort(logical);
    if (port < 0 || static_cast<unsigned>(port) >= N)
        return false;
    return m_rawUp[port];
}

template <unsigned N>
bool ISwitchImpl<N>::IsZoltPortCabled() const
{
    if (!m_exists)
        return false;
    const int port = GetPhysicalPort(LOGICAL_PORT_ZOLT);
    if (port < 0 || static_cast<unsigned>(port) >= N)
        return false;
    // Either state is enough: a new link shows at once through the raw state, while a short drop
    // is bridged by the stable state until enough down readings are counted.
    return m_rawUp[port] || m_stableUp[port];
}

// Writes the settings common to the three modes into config without sending them. What depends on
// the mode, PC LAN 2's state and PVID and the aggregation, is left as it was for ApplyMode to set.
template <unsigned N>
void ISwitchImpl<N>::SetSwitchBaseConfig(Config& config)
{
    config.ports.portCount = N;
    const int lan2Port = GetPhysicalPort(LOGICAL_PORT_PCLAN2);
    for (unsigned logical = LOGICAL_PORT_ZOLT; logical <= LOGICAL_PORT_CODEC2; ++logical) {
        const int port = GetPhysicalPort(logical);
        if (port < 0 || static_cast<unsigned>(port) >= N)
            continue;
        VSC_SWITCH_PORT_CONFIG& entry = config.ports.ports[port];
        if (port != lan2Port)
            entry.state = 1;
        entry.mode = VSC_SWITCH_PORT_SPEED_AUTO;
        entry.flowControl = 0;
        entry.maxFrame = MaxFrame;
    }

    struct Row {
        unsigned logical;
        bool setPvid;
        std::uint32_t pvid;
        std::uint8_t ingress, frame, type;
    };
    // Read once here, because SetQrvLnkVlan changes it without taking m_switchLock.
    const std::uint32_t qrvLnk = m_qrvLnkVlan.load();
    const Row rows[] = {
        {LOGICAL_PORT_ZOLT, true, 1, 1, VSC_FRAME_ALL, VSC_PORT_C_PORT},
        {LOGICAL_PORT_VP4, true, 0, 1, VSC_FRAME_TAGGED, VSC_PORT_C_PORT},
        {LOGICAL_PORT_QRVLNK, true, qrvLnk, 0, VSC_FRAME_ALL, VSC_PORT_UNAWARE},
        {LOGICAL_PORT_PCLAN1, true, 1, 0, VSC_FRAME_ALL, VSC_PORT_UNAWARE},
        {LOGICAL_PORT_PCLAN2, false, 0, 0, VSC_FRAME_ALL, VSC_PORT_UNAWARE},
        {LOGICAL_PORT_UCODE, true, 0, 1, VSC_FRAME_TAGGED, VSC_PORT_C_PORT},
        {LOGICAL_PORT_STRV, true, 0, 1, VSC_FRAME_TAGGED, VSC_PORT_C_PORT},
        {LOGICAL_PORT_CODEC1, true, 10, 0, VSC_FRAME_ALL, VSC_PORT_UNAWARE},
        {LOGICAL_PORT_CODEC2, true, 10, 0, VSC_FRAME_ALL, VSC_PORT_UNAWARE},
    };
    for (const Row& row : rows) {
        const int port = GetPhysicalPort(row.logical);
        if (port < 0 || static_cast<unsigned>(port) >= N)
            continue;
        VSC_SWITCH_VLAN_PORT_CONFIG& entry = config.vlan.ports[port];
        if (row.setPvid)
            entry.pvid = row.pvid;
        entry.ingressFiltering = row.ingress;
        entry.frameType = row.frame;
        entry.portType = row.type;
    }

    // The VLAN PC LAN 2 is in now.
    const std::uint32_t lan2 = Bit(LOGICAL_PORT_PCLAN2);
    // Must be found before the entries below are overwritten. It stays 0 when PC LAN 2 is in no
    // VLAN or the board has no such port.
    std::uint32_t lan2Vlan = 0;
    const unsigned count = Counted(config.vlan.vlanCount);
    for (unsigned i = 0; i < count && lan2 != 0; ++i)
        if ((config.vlan.vlans[i].portMask & lan2) != 0 && config.vlan.vlans[i].vlanId != 0) {
            lan2Vlan = config.vlan.vlans[i].vlanId;
            break;
        }

    const std::uint32_t zolt = Bit(LOGICAL_PORT_ZOLT);
    const std::uint32_t shared = zolt | Bit(LOGICAL_PORT_VP4) | Bit(LOGICAL_PORT_UCODE) | Bit(LOGICAL_PORT_STRV) |
                                 Bit(LOGICAL_PORT_CODEC1) | Bit(LOGICAL_PORT_CODEC2) | Bit(LOGICAL_PORT_QRVLNK);
    // The places are fixed: entries 0 to 2 hold VLANs 1, 10 and 100, and entry 3 is kept for VLAN
    // 2, which ApplyMode relies on. PC LAN 2 is put back only if it was in VLAN 1 or 2; membership
    // in 10 or 100 is dropped.
    config.vlan.vlans[0] = {1, zolt | Bit(LOGICAL_PORT_PCLAN1) | (lan2Vlan == 1 ? lan2 : 0)};
    config.vlan.vlans[1] = {10, shared};
    config.vlan.vlans[2] = {100, shared};
    config.vlan.vlans[3] = {2, zolt | (lan2Vlan == 2 ? lan2 : 0)};
    // Entry 3 is filled in either way but counts only if PC LAN 2 was already in VLAN 2.
    config.vlan.vlanCount = lan2Vlan == 2 ? 4 : 3;
}

// Call with m_switchLock held. If the write fails, the cache and flags stay as they were; after a
// successful write the cache holds what the switch reports, not what was asked for.
template <unsigned N>
bool ISwitchImpl<N>::ApplyAndReRead(Config& config)
{
    if (!Hardware_SetConfiguration(config))
        return false;
    ReadConfigurationLocked(false);
    return true;
}

// The lock is held from the cache copy to the read back, so no other change can slip in between
// and be overwritten. On a board without PC LAN 2 only the base settings are written.
template <unsigned N>
bool ISwitchImpl<N>::ApplyMode(Mode mode)
{
    std::lock_guard<std::recursive_mutex> guard(m_switchLock);
    Config config = GetCachedConfiguration();
    SetSwitchBaseConfig(config);
    const int lan2Port = GetPhysicalPort(LOGICAL_PORT_PCLAN2);
    if (lan2Port >= 0 && static_cast<unsigned>(lan2Port) < N) {
        const std::uint32_t lan2 = 1u << lan2Port;
        VSC_SWITCH_PORT_CONFIG& port = config.ports.ports[lan2Port];
        VSC_SWITCH_VLAN_PORT_CONFIG& vlanPort = config.vlan.ports[lan2Port];
        VSC_SWITCH_AGGR_CONFIG& aggr = config.aggr;
        switch (mode) {
        case Mode::Single:
            port.state = 0;
            // Takes PC LAN 2 out of VLAN 1 before entry 3 is emptied; with the count at 3, only
            // VLANs 1, 10 and 100 remain.
            RemoveFromEntries(config, lan2, 0, true, 1);
            config.vlan.vlans[3] = {0, 0};
            config.vlan.vlanCount = 3;
            aggr.groupCount = 0;
            break;
        case Mode::Dual:
            port.state = 1;
            vlanPort.pvid = 2;
            AddToEntries(config, lan2, 2);
            RemoveFromEntries(config, lan2, 2, false, 0);
            // Needed because AddToEntries sees only counted entries: coming from single mode the
            // count is 3, so VLAN 2 in entry 3 was passed over above. The count of 4 then brings
            // it in.
            config.vlan.vlans[3].portMask = config.vlan.vlans[3].portMask | lan2;
            config.vlan.vlanCount = 4;
            aggr.groupCount = 0;
            break;
        case Mode::Redundancy:
            port.state = 1;
            vlanPort.pvid = 1;
            // Both PC LAN ports share VLAN 1 here, since they form one aggregation group.
            AddToEntries(config, lan2, 1);
            RemoveFromEntries(config, lan2, 1, false, 0);
            config.vlan.vlans[3] = {0, 0};
            config.vlan.vlanCount = 3;
            aggr.mode = VSC_AGGR_IP_ADDR;
            aggr.groupCount = 1;
            break;
        }
        // Old groups are cleared in each mode, so leaving redundancy also dissolves its group;
        // only redundancy then fills group 0 with the two PC LAN ports.
        for (unsigned g = 0; g < VscSwitchAggrGroups; ++g)
            aggr.groupPortMask[g] = 0;
        if (mode == Mode::Redundancy)
            aggr.groupPortMask[0] = Bit(LOGICAL_PORT_PCLAN1) | lan2;
    }
    return ApplyAndReRead(config);
}

template <unsigned N>
bool ISwitchImpl<N>::SetSinglePCLanMode()
{
    return ApplyMode(Mode::Single);
}

template <unsigned N>
bool ISwitchImpl<N>::SetDualPCLanMode()
{
    return ApplyMode(Mode::Dual);
}

template <unsigned N>
bool ISwitchImpl<N>::SetRedundancyMode()
{
    return ApplyMode(Mode::Redundancy);
}

template <unsigned N>
bool ISwitchImpl<N>::EnableUcodePort(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(m_switchLock);
    const int port = GetPhysicalPort(LOGICAL_PORT_UCODE);
    if (!m_exists || port < 0 || static_cast<unsigned>(port) >= N)
        return false;
    Config config = GetCachedConfiguration();
    config.ports.ports[port].state = on ? 1 : 0;
    return ApplyAndReRead(config);
}

template <unsigned N>
bool ISwitchImpl<N>::RestoreDefaultConfiguration()
{
    std::lock_guard<std::recursive_mutex> guard(m_switchLock);
    const bool ok = Hardware_RestoreDefaultSettings();
    // The cached configuration no longer matches the switch after a restore, so a refreshing read
    // is asked for.
    if (ok)
        ReadConfigurationLocked(true);
    return ok;
}

// Holds m_switchLock for the whole transfer, so other hardware calls wait until the download ends.
template <unsigned N>
bool ISwitchImpl<N>::DownloadUCode(const std::string& path, ProgressCallback progress)
{
    std::lock_guard<std::recursive_mutex> guard(m_switchLock);
    return Hardware_DownloadFile(path, 1, progress);
}

template <unsigned N>
bool ISwitchImpl<N>::DownloadBootloader(const std::string& path, ProgressCallback progress)
{
    std::lock_guard<std::recursive_mutex> guard(m_switchLock);
    // The type number is what tells the board layer a bootloader image from microcode, which is
    // sent as type 1.
    return Hardware_DownloadFile(path, 911, progress);
}

// The member bodies live in this source file, so each port count in use must be instantiated here;
// a board with another count needs its own line or it will not link.
template class ISwitchImpl<6>;
template class ISwitchImpl<9>;

} // namespace Qrv::HwOsManager
