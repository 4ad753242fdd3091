#pragma once
// Microcode API records: hardware access (I2C, temperatures, MAC addresses), the six-port switch of
// the codec board, and the system commands of the main board microcode.
//
// Every record is one-byte packed: each field lies at the offset of its byte
// image and the structure size is the image size. Fields are in host order in
// memory; MMapSerializer converts them to and from the big-endian image.
#include <cstdint>

#pragma pack(push, 1)

struct HARDWARE_I2C_IOCTL_COMMAND_PARAMS
{
    uint8_t f0;
    uint8_t f1;
    uint16_t f2;
    uint16_t f4;
    uint32_t f6;
    uint8_t f10[4];
    uint8_t f14[128];
};
static_assert(sizeof(HARDWARE_I2C_IOCTL_COMMAND_PARAMS) == 142);

struct HARDWARE_TEMPERATURES_MONITORING_COMMAND_PARAMS
{
    uint32_t kjxBoardTemp;  // temperature of the `Kjx` codec board
    uint32_t kjxCpuTemp;  // temperature of that board's processor
    uint32_t kjxMemoryTemp;  // temperature of that board's memory
    uint32_t qb10xModuleTemp[8];  // temperatures of the eight `QB10X` modules, index 0 to 7
    uint32_t storageTemp;  // temperature of the storage unit
};
static_assert(sizeof(HARDWARE_TEMPERATURES_MONITORING_COMMAND_PARAMS) == 48);

struct HARDWARE_MAC_ADDRESS_COMMAND_PARAMS
{
    uint8_t f0[6];
    uint8_t f6[6];
    uint8_t f12[6];
    uint8_t f18[6];
    uint8_t f24[6];
};
static_assert(sizeof(HARDWARE_MAC_ADDRESS_COMMAND_PARAMS) == 30);

struct KJ3P_SWITCH_PORT_CONFIG
{
    uint8_t state;  // 0 disabled, other values enabled
    uint8_t mode;  // configured speed code (table above)
    uint8_t flowControl;  // 0 disabled, other values enabled
    uint8_t link;  // speed code of the link as the switch reports it
    uint32_t maxFrame;  // largest frame in bytes
};
static_assert(sizeof(KJ3P_SWITCH_PORT_CONFIG) == 8);

struct KJ3P_SWITCH_PORTS_CONFIG
{
    uint32_t portCount;
    KJ3P_SWITCH_PORT_CONFIG f4[6];
};
static_assert(sizeof(KJ3P_SWITCH_PORTS_CONFIG) == 52);

struct KJ3P_SWITCH_VLAN_PORT_CONFIG
{
    uint32_t pvid;  // port VLAN identifier
    uint8_t ingressFiltering;  // 0 disabled, other values enabled
    uint8_t frameType;  // accepted frames: 0 all, 1 tagged, 2 untagged
    uint8_t portType;  // 0 unaware, 1 c-port, 2 s-port, 3 s-custom-port
};
static_assert(sizeof(KJ3P_SWITCH_VLAN_PORT_CONFIG) == 7);

struct KJ3P_SWITCH_VLAN_TABLE
{
    uint32_t vlanId;
    uint32_t portMask;
};
static_assert(sizeof(KJ3P_SWITCH_VLAN_TABLE) == 8);

struct KJ3P_SWITCH_VLAN_CONFIG
{
    KJ3P_SWITCH_VLAN_PORT_CONFIG f0[6];
    uint32_t vlanCount;
    KJ3P_SWITCH_VLAN_TABLE f46[5];
};
static_assert(sizeof(KJ3P_SWITCH_VLAN_CONFIG) == 86);

struct KJ3P_SWITCH_AGGR_CONFIG
{
    uint8_t aggrMode;
    uint32_t aggrGroupCount;
    uint32_t aggrGroupPortMask[3];
};
static_assert(sizeof(KJ3P_SWITCH_AGGR_CONFIG) == 17);

struct KJ3P_SWITCH_IGMP_VLAN_CONFIG
{
    uint32_t f0;
    uint8_t igmpSnooping;
    uint8_t igmpQuerier;
};
static_assert(sizeof(KJ3P_SWITCH_IGMP_VLAN_CONFIG) == 6);

struct KJ3P_SWITCH_IGMP_CONFIG
{
    uint8_t igmpEnabled;
    uint32_t f1;
    KJ3P_SWITCH_IGMP_VLAN_CONFIG f5[5];
};
static_assert(sizeof(KJ3P_SWITCH_IGMP_CONFIG) == 35);

struct KJ3P_SWITCH_LOOP_STATUS
{
    uint8_t f0[6];
};
static_assert(sizeof(KJ3P_SWITCH_LOOP_STATUS) == 6);

struct KJ3P_SWITCH_CONFIG
{
    KJ3P_SWITCH_PORTS_CONFIG f0;
    KJ3P_SWITCH_VLAN_CONFIG f52;
    KJ3P_SWITCH_AGGR_CONFIG f138;
    KJ3P_SWITCH_IGMP_CONFIG f155;
    KJ3P_SWITCH_LOOP_STATUS f190;
};
static_assert(sizeof(KJ3P_SWITCH_CONFIG) == 196);

struct KJ3P_SWITCH_PORT_MONITORING
{
    uint8_t f0[6];
};
static_assert(sizeof(KJ3P_SWITCH_PORT_MONITORING) == 6);

struct SYSTEM_SHUTDOWN_COMMAND_PARAMS
{
    uint32_t f0;
};
static_assert(sizeof(SYSTEM_SHUTDOWN_COMMAND_PARAMS) == 4);

struct SYSTEM_GET_VERSION_COMMAND_PARAMS
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint8_t f4;
    uint8_t f5;
};
static_assert(sizeof(SYSTEM_GET_VERSION_COMMAND_PARAMS) == 6);

struct SYSTEM_GET_UCODE_SYSTEM_VERSION_COMMAND_PARAMS
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
    uint32_t f12;
    uint32_t f16;
    uint32_t f20;
    uint32_t f24;
    uint32_t f28;
    uint32_t f32;
    uint32_t f36;
    uint8_t f40[128];
};
static_assert(sizeof(SYSTEM_GET_UCODE_SYSTEM_VERSION_COMMAND_PARAMS) == 168);

struct SYSTEM_GET_NB_MAX_CLIPS_COMMAND_PARAMS
{
    uint16_t f0;
};
static_assert(sizeof(SYSTEM_GET_NB_MAX_CLIPS_COMMAND_PARAMS) == 2);

struct SYSTEM_GET_NB_MAX_BLOCKS_COMMAND_PARAMS
{
    uint32_t f0;
};
static_assert(sizeof(SYSTEM_GET_NB_MAX_BLOCKS_COMMAND_PARAMS) == 4);

struct TRAIN_SYNCHRO_INFOS
{
    uint32_t f0;
    uint8_t f4;
    uint8_t f5;
};
static_assert(sizeof(TRAIN_SYNCHRO_INFOS) == 6);

struct SYSTEM_SET_VIDEO_STANDARD_COMMAND_PARAMS
{
    uint32_t f0;
};
static_assert(sizeof(SYSTEM_SET_VIDEO_STANDARD_COMMAND_PARAMS) == 4);

struct SYSTEM_SET_PCIE_CLOCK_COMMAND_PARAMS
{
    uint32_t f0;
};
static_assert(sizeof(SYSTEM_SET_PCIE_CLOCK_COMMAND_PARAMS) == 4);

struct SYSTEM_SET_SYSTEM_DESCR_COMMAND_PARAMS
{
    uint32_t f0;
    uint32_t f4;
    char f8[32];
    char f40[18];
    uint32_t f58;
};
static_assert(sizeof(SYSTEM_SET_SYSTEM_DESCR_COMMAND_PARAMS) == 62);

struct SYSTEM_SET_SYSTEM_CONFIG_COMMAND_PARAMS
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
    uint32_t f12;
    uint32_t f16;
    uint32_t f20;
    uint8_t f24;
};
static_assert(sizeof(SYSTEM_SET_SYSTEM_CONFIG_COMMAND_PARAMS) == 25);

struct SYSTEM_SET_AUDIO_CONFIG_COMMAND_PARAMS
{
    uint32_t f0;
    uint32_t f4;
    uint8_t f8;
};
static_assert(sizeof(SYSTEM_SET_AUDIO_CONFIG_COMMAND_PARAMS) == 9);

struct SYSTEM_SET_ZGN_CONFIG_COMMAND_PARAMS
{
    uint8_t f0;
    uint8_t f1;
};
static_assert(sizeof(SYSTEM_SET_ZGN_CONFIG_COMMAND_PARAMS) == 2);

struct SYSTEM_SET_LORES_STREAMING_CONFIG_COMMAND_PARAMS
{
    uint8_t f0;
    uint16_t f1;
    uint16_t f3;
    uint8_t f5[4];
    uint8_t f9[4];
    uint8_t f13[4];
    uint8_t f17[4];
};
static_assert(sizeof(SYSTEM_SET_LORES_STREAMING_CONFIG_COMMAND_PARAMS) == 21);

struct SYSTEM_SET_LORES_PROXY_CONFIG_COMMAND_PARAMS
{
    uint8_t f0;
    uint16_t f1;
    uint8_t f3[4];
};
static_assert(sizeof(SYSTEM_SET_LORES_PROXY_CONFIG_COMMAND_PARAMS) == 7);

struct SYSTEM_SET_TEVO_CONFIG_COMMAND_PARAMS
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
    uint32_t f12;
    uint32_t f16;
    uint32_t f20;
    uint32_t f24;
    uint32_t f28;
    uint32_t f32;
    uint8_t f36;
    uint8_t f37;
};
static_assert(sizeof(SYSTEM_SET_TEVO_CONFIG_COMMAND_PARAMS) == 38);

struct SYSTEM_SET_TEVO_MACHINE_FILTER_LIST_PARAMS
{
    uint8_t f0;
    uint8_t f1;
    uint32_t f2[32];
};
static_assert(sizeof(SYSTEM_SET_TEVO_MACHINE_FILTER_LIST_PARAMS) == 130);

struct SYSTEM_SET_PRIORITY_ENGINE_CONFIG_COMMAND_PARAMS
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
    uint32_t f12;
    uint32_t f16;
};
static_assert(sizeof(SYSTEM_SET_PRIORITY_ENGINE_CONFIG_COMMAND_PARAMS) == 20);

struct SYSTEM_SET_STORAGE_CONFIG_COMMAND_PARAMS
{
    uint8_t f0;
};
static_assert(sizeof(SYSTEM_SET_STORAGE_CONFIG_COMMAND_PARAMS) == 1);

struct SYSTEM_UPDATE_THEORETICAL_BITRATES
{
    uint32_t f0[13];
};
static_assert(sizeof(SYSTEM_UPDATE_THEORETICAL_BITRATES) == 52);

struct SYSTEM_EXECUTE_COMMAND_PARAMS
{
    uint8_t f0[250];
};
static_assert(sizeof(SYSTEM_EXECUTE_COMMAND_PARAMS) == 250);

struct SERVER_FILE
{
    char f0[33];
};
static_assert(sizeof(SERVER_FILE) == 33);

struct SYSTEM_CHECK_FILE_PRESENCE_COMMAND_PARAMS
{
    SERVER_FILE f0;
    uint8_t f33;
};
static_assert(sizeof(SYSTEM_CHECK_FILE_PRESENCE_COMMAND_PARAMS) == 34);

struct SYSTEM_GROUP_FILES_COMMAND_PARAMS
{
    SERVER_FILE f0[3];
    uint32_t f99;
    char f103[33];
};
static_assert(sizeof(SYSTEM_GROUP_FILES_COMMAND_PARAMS) == 136);

struct SYSTEM_PC_HBUF_TRF
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
};
static_assert(sizeof(SYSTEM_PC_HBUF_TRF) == 12);

#pragma pack(pop)

// Text of a switch aggregation mode: "all", "smac", "dmac", "random", "ip-port",
// "ip-addr", "ipv6-port", "ipv6-flow"; "unknown" for any other value.
const char* Kj3pSwitchAggrModeText(unsigned aggrMode);
