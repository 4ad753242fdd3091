#pragma once
// Records, identifiers and framing of the Morb remote-access protocol: TCP
// commands and answers, UDP command records, the 1,280-byte broadcast records
// of the event and management channels, event notifications and the serial
// datagrams of the remote DSP links. Every field is little-endian, as the
// control PC writes it; addresses inside records are a.b.c.d, first byte first.
#include <cstddef>
#include <cstdint>

class WyxSocket;

// ---- Status codes of the framing functions ----
constexpr std::uint32_t MORB_ERR_BAD_ARGUMENT = 0xC0090101;
constexpr std::uint32_t MORB_ERR_BAD_RECORD = 0xC0090114;
constexpr std::uint32_t MORB_ERR_BAD_UDP_ANSWER = 0xC0090217;
constexpr std::uint32_t MORB_ERR_NO_DATA = 0xC009010C;
constexpr std::uint32_t MORB_ERR_TIMEOUT = 0xC0090201;

// ---- Default ports and channel names ----
constexpr std::uint16_t MORB_TCP_PORT = 50000;
constexpr std::uint16_t MORB_MGT_PORT = 50001;
constexpr std::uint16_t MORB_EVENT_PORT = 50002;
constexpr std::uint16_t MORB_LINK_BASE_PORT = 50100;
constexpr unsigned int MORB_NB_LINK = 8;
constexpr unsigned int MORB_MAX_TCP_CLIENT = 30;

// ---- TCP command record ----
constexpr std::uint32_t MORB_CMD_MAGIC = 0x34576463;
constexpr unsigned int MORB_CMD_NB_ARG = 10;
constexpr unsigned int MORB_CMD_HEADER_SIZE = 64;
constexpr unsigned int MORB_CMD_MAX_PAYLOAD = 29135;
constexpr unsigned int MORB_CMD_MAX_RECORD = MORB_CMD_HEADER_SIZE + MORB_CMD_MAX_PAYLOAD; // 29,199
// The reader's buffer: header plus one byte more than the largest payload.
constexpr unsigned int MORB_CMD_BUFFER_SIZE = MORB_CMD_HEADER_SIZE + MORB_CMD_MAX_PAYLOAD + 1;

enum MORB_CMDID : std::uint32_t {
    MORB_CMDID_SERVERPARAM = 0,
    MORB_CMDID_CONSOLE = 1,
    MORB_CMDID_OPENDSPPORT = 2,
    MORB_CMDID_CLOSEDSPPORT = 3,
    MORB_CMDID_UNUSED_4 = 4,
    MORB_CMDID_REBOOT = 5,
    MORB_CMDID_KEEPALIVE = 6,
    MORB_CMDID_DATABASE_7 = 7,
    MORB_CMDID_DATABASE_8 = 8,
};
constexpr std::uint32_t MORB_CMDID_MAX = 8;

#pragma pack(push, 1)
struct MORB_CMD {
    std::uint32_t Magic_U32;
    std::uint32_t CmdId_U32;
    std::uint32_t Reserved1_U32;
    std::uint32_t pArg_U32[MORB_CMD_NB_ARG];
    std::uint32_t Reserved2_U32;
    std::uint32_t Reserved3_U32;
    std::uint32_t PayloadSize_U32;
    std::uint8_t pPayload_U8[MORB_CMD_MAX_PAYLOAD + 1];
};
#pragma pack(pop)
static_assert(offsetof(MORB_CMD, pArg_U32) == 12);
static_assert(offsetof(MORB_CMD, Reserved3_U32) == 56);
static_assert(offsetof(MORB_CMD, PayloadSize_U32) == 60);
static_assert(offsetof(MORB_CMD, pPayload_U8) == MORB_CMD_HEADER_SIZE);
static_assert(sizeof(MORB_CMD) == MORB_CMD_BUFFER_SIZE);

// ---- UDP command record and answer ----
constexpr std::uint32_t UDP_CMD_MAGIC = 0x354FAD65;
constexpr unsigned int UDP_CMD_NB_ARG = 7;
constexpr unsigned int UDP_ANSWER_DATA_SIZE = 35856;

enum UDP_CMDID : std::uint32_t { UDP_CMDID_0 = 0, UDP_CMDID_1, UDP_CMDID_2, UDP_CMDID_3, UDP_CMDID_4 };
constexpr std::uint32_t UDP_CMDID_MAX = 4;

struct UDP_CMD {
    std::uint32_t Magic_U32;
    std::uint32_t CmdId_U32;
    std::uint32_t pArg_U32[UDP_CMD_NB_ARG];
    std::uint32_t Reserved_U32;
};
static_assert(sizeof(UDP_CMD) == 40);
constexpr unsigned int UDP_ANSWER_SIZE = UDP_ANSWER_DATA_SIZE + sizeof(UDP_CMD); // 35,896

// ---- Broadcast record (event and management channels) ----
constexpr std::uint32_t MORB_BROADCAST_MAGIC = 0xDC21DE50;
constexpr std::uint32_t MORB_BROADCAST_MAGIC_SWAPPED = 0x50DE21DC;
constexpr unsigned int MORB_BROADCAST_SIZE = 1280;
constexpr unsigned int MORB_BROADCAST_MAX_PAYLOAD = 1267;

enum UDP_BROADCAST_CMDID : std::uint32_t {
    UDP_BROADCAST_CMDID_NONE = 0,
    UDP_BROADCAST_CMDID_GETSERVERCONFIG = 1,
    UDP_BROADCAST_CMDID_GETSERVERCONFIG_RESULT = 2,
    UDP_BROADCAST_CMDID_EVENTNOTIFY = 3,
};
constexpr std::uint32_t UDP_BROADCAST_CMDID_MAX = 3;

struct MORB_BROADCAST_CMD {
    std::uint32_t Magic_U32;
    std::uint32_t CmdId_U32;
    std::uint32_t Length_U32;
    std::uint8_t pPayload_U8[MORB_BROADCAST_SIZE - 12];
};
static_assert(sizeof(MORB_BROADCAST_CMD) == MORB_BROADCAST_SIZE);

// ---- Server description, client address ----
struct MORB_SERVERINFO {
    std::uint8_t pHead_U8[36];
    std::uint8_t pIpAddress_U8[4];
    std::uint8_t pTail_U8[118];
};
static_assert(sizeof(MORB_SERVERINFO) == 158);
static_assert(offsetof(MORB_SERVERINFO, pIpAddress_U8) == 36);

#pragma pack(push, 1)
struct MORB_IPADDRESS {
    std::uint8_t pIp_U8[4];
    std::uint16_t Port_U16; // network order, as the socket reports it
};
#pragma pack(pop)
static_assert(sizeof(MORB_IPADDRESS) == 6);

// ---- Events ----
constexpr unsigned int MORB_EVENT_SIZE = 1014;
// Places of a MORB_EVENT the server reads or writes.
constexpr unsigned int MORB_EVENT_OFS_ID = 0;
constexpr unsigned int MORB_EVENT_OFS_OBJECT_BYTE = 4;
constexpr unsigned int MORB_EVENT_OFS_HEARTBEAT_REASON = 7;
constexpr unsigned int MORB_EVENT_OFS_HISTORY_WORD0 = 70;
constexpr unsigned int MORB_EVENT_OFS_HISTORY_WORD1 = 74;
constexpr unsigned int MORB_EVENT_OFS_DATA_LENGTH = 374;
constexpr unsigned int MORB_EVENT_OFS_DATA = 376;
constexpr unsigned int MORB_EVENT_MAX_DATA = 1023;
constexpr unsigned int MORB_EVENT_OFS_HISTORY = 374;
constexpr unsigned int MORB_EVENT_HISTORY_ENTRY_SIZE = 24;
constexpr unsigned int MORB_EVENT_MAX_HISTORY = 16;
constexpr unsigned int MORB_EVENT_OFS_OBJECT_WORD = 886;
constexpr unsigned int MORB_EVENT_OFS_HISTORY_COUNT = 886;

struct MORB_EVENT {
    std::uint8_t pData_U8[MORB_EVENT_SIZE];
};
static_assert(sizeof(MORB_EVENT) == 1014);

constexpr unsigned int MORB_NB_EVENT_FAMILY = 11;

#pragma pack(push, 1)
struct MORB_EVENTNOTIFY {
    std::uint32_t Sequence_U32;
    std::uint32_t pFamilySequence_U32[MORB_NB_EVENT_FAMILY];
    std::uint8_t pReserved1_U8[20];
    std::uint32_t Link_U32;
    MORB_EVENT Event_X;
    std::uint8_t pReserved2_U8[2];
};
#pragma pack(pop)
static_assert(offsetof(MORB_EVENTNOTIFY, pFamilySequence_U32) == 4);
static_assert(offsetof(MORB_EVENTNOTIFY, Link_U32) == 68);
static_assert(offsetof(MORB_EVENTNOTIFY, Event_X) == 72);
static_assert(sizeof(MORB_EVENTNOTIFY) == 1088);
static_assert(sizeof(MORB_EVENTNOTIFY) <= MORB_BROADCAST_MAX_PAYLOAD);

enum MORB_EVENTID : std::uint32_t {
    MORB_EVENTID_NONE = 0,
    MORB_EVENTID_CLIPADDED = 1,
    MORB_EVENTID_CLIPREMOVED = 2,
    MORB_EVENTID_NOTIFYHEARTBEAT = 35,
    MORB_EVENTID_PYVT = 49,
    MORB_EVENTID_SYSTEM_INTEGRITY = 64,
};
constexpr std::uint32_t MORB_NB_EVENTID = 65;

// Name of an event id ("Unknown Event" for ids without one); event 49 is
// named by its sub-id.
const char* MorbGetEventName(std::uint32_t eventId, std::uint32_t pyvtSubId = 0);
// Family 0..10 of an event id; each family is numbered apart per link.
std::uint32_t MorbGetEventFamFromEvent(std::uint32_t eventId);

// Little-endian field access of byte records.
std::uint32_t MorbGetU32(const std::uint8_t* place);
std::uint16_t MorbGetU16(const std::uint8_t* place);
void MorbPutU32(std::uint8_t* place, std::uint32_t value);
void MorbPutU16(std::uint8_t* place, std::uint16_t value);

// ---- Remote DSP serial links ----
constexpr unsigned int MORB_CONNECT_TEXT_LENGTH = 22;
// The connect text shared by the server and its peers.
extern const char MORB_LINK_CONNECT_TEXT[MORB_CONNECT_TEXT_LENGTH + 1];
constexpr unsigned int MORB_CONNECT_MAX_READ = 1024;
constexpr std::uint32_t MORB_LINK_DEFAULT_IDLE_MS = 200;
constexpr std::uint32_t MORB_LINK_MAX_IDLE_MS = 60000;
constexpr unsigned int MORB_LINK_MAX_DATA = 8192;
constexpr std::uint8_t MORB_LINK_TRAILER = 0x69;

// True when the first 22 bytes of a connect datagram are the connect text.
bool MorbIsConnectText(const std::uint8_t* datagram, unsigned int length);
// Idle limit in ms from a connect datagram: 200 without ':', else the number
// after the first ':' (above 60,000 gives 60,000; 0 or no number: no check).
std::uint32_t MorbLinkIdleLimitFromConnect(const std::uint8_t* datagram, unsigned int length);

// ---- Framing; each returns 0 or a status code ----
std::uint32_t WriteTcpCmd(WyxSocket* socket, MORB_CMDID id, unsigned int argCount, const std::uint32_t* args,
                          unsigned int payloadSize, const std::uint8_t* payload);
std::uint32_t ReadTcpAnswer(WyxSocket* socket, unsigned int timeoutMs, MORB_CMD* record);
std::uint32_t WriteUdpCommand(WyxSocket* socket, UDP_CMDID id, unsigned int argCount, const std::uint32_t* args);
std::uint32_t ReadUdpAnswer(WyxSocket* socket, unsigned int timeoutMs, UDP_CMD* trailer, std::uint8_t* data);
std::uint32_t ReadBroadcastUdpRequest(WyxSocket* socket, unsigned int timeoutMs, MORB_BROADCAST_CMD* record);
std::uint32_t WriteBroadcastUdpRequest(WyxSocket* socket, UDP_BROADCAST_CMDID id, unsigned int length,
                                       const std::uint8_t* payload);
std::uint32_t WriteUdpData(WyxSocket* socket, unsigned int length, const std::uint8_t* data);
std::uint32_t ReadUdpData(WyxSocket* socket, unsigned int timeoutMs, std::uint32_t* ioLength, std::uint8_t* buffer);
