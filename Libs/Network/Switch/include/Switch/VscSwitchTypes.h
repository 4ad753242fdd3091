#pragma once
// The on-board Ethernet switch's configuration record, common to both board
// generations: ports, VLANs, link aggregation, IGMP and loop status, packed
// with the fields back to back. With six ports it is the image the microcode
// exchanges (KJ3P_SWITCH_CONFIG, 196 bytes); with nine ports the Kj4 switch
// keeps its console tables in the same layout. Fields are in host order.
#include <cstdint>

namespace Qrv::HwOsManager {

enum VSC_SWITCH_PORT_SPEED : std::uint8_t {
    VSC_SWITCH_PORT_SPEED_10HDX = 0,
    VSC_SWITCH_PORT_SPEED_10FDX = 1,
    VSC_SWITCH_PORT_SPEED_100HDX = 2,
    VSC_SWITCH_PORT_SPEED_100FDX = 3,
    VSC_SWITCH_PORT_SPEED_1000FDX = 4,
    VSC_SWITCH_PORT_SPEED_AUTO = 5,
    VSC_SWITCH_PORT_SPEED_DOWN = 6,
    VSC_SWITCH_PORT_SPEED_UNKNOWN = 7, // a text that was not recognised
};

// Frame types and port types of a VLAN port entry.
enum : std::uint8_t { VSC_FRAME_ALL = 0, VSC_FRAME_TAGGED = 1, VSC_FRAME_UNTAGGED = 2 };
enum : std::uint8_t { VSC_PORT_UNAWARE = 0, VSC_PORT_C_PORT = 1, VSC_PORT_S_PORT = 2, VSC_PORT_S_CUSTOM_PORT = 3 };
// Aggregation hash modes.
enum : std::uint8_t {
    VSC_AGGR_ALL = 0,
    VSC_AGGR_SMAC = 1,
    VSC_AGGR_DMAC = 2,
    VSC_AGGR_RANDOM = 3,
    VSC_AGGR_IP_PORT = 4,
    VSC_AGGR_IP_ADDR = 5,
    VSC_AGGR_IPV6_PORT = 6,
    VSC_AGGR_IPV6_FLOW = 7,
};

constexpr unsigned VscSwitchVlanEntries = 5;
constexpr unsigned VscSwitchAggrGroups = 3;

#pragma pack(push, 1)

struct VSC_SWITCH_PORT_CONFIG {
    std::uint8_t state;       // 1 enabled
    std::uint8_t mode;        // configured speed (VSC_SWITCH_PORT_SPEED)
    std::uint8_t flowControl; // 1 enabled
    std::uint8_t link;        // running speed, 6 when the link is down
    std::uint32_t maxFrame;
};

template <unsigned N>
struct VSC_SWITCH_PORTS_CONFIG {
    std::uint32_t portCount;
    VSC_SWITCH_PORT_CONFIG ports[N];
};

struct VSC_SWITCH_VLAN_PORT_CONFIG {
    std::uint32_t pvid; // 0: none
    std::uint8_t ingressFiltering;
    std::uint8_t frameType;
    std::uint8_t portType;
};

struct VSC_SWITCH_VLAN_TABLE {
    std::uint32_t vlanId;
    std::uint32_t portMask; // bit p: physical port p
};

template <unsigned N, unsigned V = VscSwitchVlanEntries>
struct VSC_SWITCH_VLAN_CONFIG {
    VSC_SWITCH_VLAN_PORT_CONFIG ports[N];
    std::uint32_t vlanCount; // at most V
    VSC_SWITCH_VLAN_TABLE vlans[V];
};

struct VSC_SWITCH_AGGR_CONFIG {
    std::uint8_t mode;
    std::uint32_t groupCount; // at most 3
    std::uint32_t groupPortMask[VscSwitchAggrGroups];
};

struct VSC_SWITCH_IGMP_VLAN_CONFIG {
    std::uint32_t vlanId;
    std::uint8_t snooping;
    std::uint8_t querier;
};

template <unsigned V = VscSwitchVlanEntries>
struct VSC_SWITCH_IGMP_CONFIG {
    std::uint8_t enabled;
    std::uint32_t vlanCount; // at most V
    VSC_SWITCH_IGMP_VLAN_CONFIG vlans[V];
};

template <unsigned N, unsigned V = VscSwitchVlanEntries>
struct VSC_SWITCH_CONFIG {
    VSC_SWITCH_PORTS_CONFIG<N> ports;
    VSC_SWITCH_VLAN_CONFIG<N, V> vlan;
    VSC_SWITCH_AGGR_CONFIG aggr;
    VSC_SWITCH_IGMP_CONFIG<V> igmp;
    std::uint8_t loopStatus[N]; // 1 forwarding, 0 blocking
};

#pragma pack(pop)

static_assert(sizeof(VSC_SWITCH_PORT_CONFIG) == 8);
static_assert(sizeof(VSC_SWITCH_PORTS_CONFIG<6>) == 52);
static_assert(sizeof(VSC_SWITCH_VLAN_CONFIG<6>) == 86);
static_assert(sizeof(VSC_SWITCH_AGGR_CONFIG) == 17);
static_assert(sizeof(VSC_SWITCH_IGMP_CONFIG<>) == 35);
static_assert(sizeof(VSC_SWITCH_CONFIG<6>) == 196);
static_assert(sizeof(VSC_SWITCH_CONFIG<9>) == 244);

} // namespace Qrv::HwOsManager
