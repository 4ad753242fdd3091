// Framing of the Morb protocol over the Wyx sockets.
#include "MorbProtocol.h"

#include <Wyx/WyxSocket.h>
#include <Wyx/WyxTime.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

// Builds the records of the protocol in local buffers, writes them to a socket in one call, and
// reads and checks those that come back. The TCP pair handles a 64-byte header followed by a
// payload of the length that the header gives, while the UDP functions handle fixed-size records
// or data closed by a trailer byte. Functions that take a socket first test that it is of the
// matching kind, then return 0 or a status code. No state is kept between calls. The event lookups
// and the connect-datagram helpers do no input or output and work on their arguments alone.
const char MORB_LINK_CONNECT_TEXT[MORB_CONNECT_TEXT_LENGTH + 1] = "QRV_MORB_DSP_LINK_0100";
static_assert(sizeof(MORB_LINK_CONNECT_TEXT) == MORB_CONNECT_TEXT_LENGTH + 1);

namespace {

// The index is the event id, so entries must keep their places. The null entry is id 63, which has
// no name; MorbGetEventName tests for it.
const char* const kEventNames[MORB_NB_EVENTID] = {
    "NONE", "CLIPADDED", "CLIPREMOVED", "CLIPRENAMED", "CLIPPROTECTED", "CLIPUNPROTECTED", "CLIPUPDATED",
    "ALLCLIPSDELETED", "CLIPMOVED", "ALLCLIPSUPDATED", "TCTABLECHANGED", "ENDOFGCLIPCREATION", "NEWMACHINE",
    "DISCONNECTEDMACHINE", "SDTIDISCONNECTION", "DATALOST", "BADSERIALNUMBER", "BADNETNUMBER", "BADNETVERSION",
    "DATABASEBADSIZE", "INFOMACHINECHANGED", "ADDCLIPFAILED", "DELETECLIPFAILED", "RENAMECLIPFAILED",
    "PROTECTCLIPFAILED", "UNPROTECTCLIPFAILED", "UPDATECLIPFAILED", "DELETEALLCLIPFAILED", "MOVECLIPFAILED",
    "UPDATEALLCLIPFAILED", "TIMECODEFAILED", "CHANSTATUSCHANGED", "CHANSTATECHANGED", "CHANNELERROR",
    "CHANNELEVENT", "NOTIFYHEARTBEAT", "FULL", "PLSTCLEARPLST", "PLSTINSERTELEM", "PLSTMODIFYELEM",
    "PLSTMODIFYALLELEM", "PLSTMODIFYHEADER", "PLSTMASSMOVEELEM", "PLSTMASSREMOVEELEM", "USERCONFIGCHANGED",
    "PUSHCLIPSTARTED", "PUSHCLIPENDED", "CLEARTIMELINE", "SDTICONNECTION", "PYVT", "INFOPLAY", "INFOREC",
    "PLSTMAKELOCENDED", "CONFIG_CHANGE", "MOVECLIP_STARTED", "ADDCLIP_STARTED", "KWDCHANGED", "CLEARPLSTFAILED",
    "LTC_CHANGE", "CUEPOINT_ADDED", "CUEPOINT_REMOVED", "CUEPOINT_UPDATED", "CUEPOINT_USERCLEAR", nullptr,
    "SYSTEM_INTEGRITY",
};

// Indexed by the sub-id of event 49. Sub-ids 11 and 12 hold the bare "PYVT", the same text that a
// sub-id above 15 gets.
const char* const kPyvtNames[16] = {
    "PYVT_RESASSOCADDED", "PYVT_RESASSOCREMVED", "PYVT_PCLIPUNDCREAT", "PYVT_PCLIPUPDATED", "PYVT_PCLIPCANCELED",
    "PYVT_PCLIPSAVED", "PYVT_CONFIGCHANGED", "PYVT_CLIPLOADED", "PYVT_PLAYLISTLOADED", "PYVT_SELBANKCHANGED",
    "PYVT_REMCTRLCFGCH", "PYVT", "PYVT", "PYVT_CLIPPLAYED", "PYVT_CLIPRECUED", "PYVT_PLSTMERGEFAILED",
};

std::uint32_t Swap32(std::uint32_t v) { return __builtin_bswap32(v); }

bool IsUdpSocket(const WyxSocket* socket) { return socket->GetProtocol() == WYX_SOCKET_UDP; }

} // namespace

// The returned text is a constant of this file and is never null, so callers may print it without
// a test and must not free it.
const char* MorbGetEventName(std::uint32_t eventId, std::uint32_t pyvtSubId)
{
    // The range test has to come first, because the second test already indexes the table.
    if (eventId >= MORB_NB_EVENTID || kEventNames[eventId] == nullptr)
        return "Unknown Event";
    if (eventId == MORB_EVENTID_PYVT)
        return pyvtSubId < 16 ? kPyvtNames[pyvtSubId] : "PYVT";
    return kEventNames[eventId];
}

// The result indexes the per-link sequence counters, so it has to stay within 0 to 10. The tests
// cover separate ids, and one that matches none of them, such as 0, 15, 36 or 64, lands in family
// 7, so there is no failure value.
std::uint32_t MorbGetEventFamFromEvent(std::uint32_t id)
{
    // Id 10 is left out of this run on purpose of the numbering: it forms family 4 by itself
    // further down.
    if ((id >= 1 && id <= 9) || id == 11)
        return 0;
    if (id == 37 || id == 41 || id == 47)
        return 1;
    if (id == 38 || id == 39 || id == 40 || id == 42 || id == 43)
        return 2;
    if (id == 12 || id == 13 || id == 14 || (id >= 16 && id <= 20) || id == 48)
        return 3;
    if (id == 10)
        return 4;
    if ((id >= 21 && id <= 30) || id == 57)
        return 5;
    if ((id >= 31 && id <= 34) || id == 50 || id == 51)
        return 6;
    if (id == 49)
        return 8;
    if (id >= 59 && id <= 62)
        return 9;
    if (id == 35)
        return 10;
    return 7;
}

// Reading byte by byte works at any alignment and on any host byte order: 63 64 57 34 in memory
// gives 0x34576463. Each byte is widened to unsigned before the shift, since a promoted int could
// not hold a top byte of 0x80 or more shifted by 24.
std::uint32_t MorbGetU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t MorbGetU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Lowest byte first, the inverse of MorbGetU32. The place needs four writable bytes but no
// alignment.
void MorbPutU32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

void MorbPutU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

bool MorbIsConnectText(const std::uint8_t* datagram, unsigned int length)
{
    // The length test guards the comparison against reading past a short datagram. Bytes after the
    // 22nd are ignored here, which leaves room for the ':' and number that
    // MorbLinkIdleLimitFromConnect looks for.
    return datagram != nullptr && length >= MORB_CONNECT_TEXT_LENGTH &&
           std::memcmp(datagram, MORB_LINK_CONNECT_TEXT, MORB_CONNECT_TEXT_LENGTH) == 0;
}

// A text ending in ":500" gives 500, ":90000" gives 60000, ":-1" gives 60000 and a bare ":" gives
// 0. The connect text itself is not checked here.
std::uint32_t MorbLinkIdleLimitFromConnect(const std::uint8_t* datagram, unsigned int length)
{
    if (datagram == nullptr)
        return MORB_LINK_DEFAULT_IDLE_MS;
    if (length > MORB_CONNECT_MAX_READ)
        length = MORB_CONNECT_MAX_READ;
    // Work on a terminated copy: the datagram carries no terminator of its own.
    const std::string text(reinterpret_cast<const char*>(datagram), length);
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return MORB_LINK_DEFAULT_IDLE_MS;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise turn a good number into the cap.
    errno = 0;
    const long long value = std::strtoll(text.c_str() + colon + 1, nullptr, 10);
    // Read as an unsigned number: a negative value is a huge limit, so the cap.
    const unsigned long long asUnsigned = static_cast<unsigned long long>(value);
    if (errno == ERANGE || asUnsigned > MORB_LINK_MAX_IDLE_MS)
        return MORB_LINK_MAX_IDLE_MS;
    return static_cast<std::uint32_t>(asUnsigned);
}

// Sends the header and the used part of the payload only: a 100-byte payload makes a 164-byte
// record. Arguments beyond argCount go out as zero.
std::uint32_t WriteTcpCmd(WyxSocket* socket, MORB_CMDID id, unsigned int argCount, const std::uint32_t* args,
                          unsigned int payloadSize, const std::uint8_t* payload)
{
    // The null test stands before the protocol test, which dereferences the socket. The size
    // limits keep the copies below inside the record buffer.
    if (socket == nullptr || IsUdpSocket(socket) || id > MORB_CMDID_MAX || argCount > MORB_CMD_NB_ARG ||
        payloadSize > MORB_CMD_MAX_PAYLOAD || (argCount != 0 && args == nullptr) ||
        (payloadSize != 0 && payload == nullptr))
        return MORB_ERR_BAD_ARGUMENT;
    std::uint8_t record[MORB_CMD_MAX_RECORD];
    // Only the header is cleared. The payload area is either overwritten or not sent, so clearing
    // all 29,199 bytes would be wasted work.
    std::memset(record, 0, MORB_CMD_HEADER_SIZE);
    MorbPutU32(record + offsetof(MORB_CMD, Magic_U32), MORB_CMD_MAGIC);
    MorbPutU32(record + offsetof(MORB_CMD, CmdId_U32), id);
    for (unsigned int i = 0; i < argCount; ++i)
        MorbPutU32(record + offsetof(MORB_CMD, pArg_U32) + 4 * i, args[i]);
    MorbPutU32(record + offsetof(MORB_CMD, PayloadSize_U32), payloadSize);
    if (payloadSize != 0)
        std::memcpy(record + MORB_CMD_HEADER_SIZE, payload, payloadSize);
    unsigned int size = MORB_CMD_HEADER_SIZE + payloadSize;
    return socket->V_WriteData(0, &size, record);
}

// Reads straight into the caller's record, which must be a full MORB_CMD and may be partly changed
// when an error is returned. Header and payload are read separately, and each read is given the
// whole timeoutMs.
std::uint32_t ReadTcpAnswer(WyxSocket* socket, unsigned int timeoutMs, MORB_CMD* record)
{
    if (socket == nullptr || IsUdpSocket(socket) || record == nullptr)
        return MORB_ERR_BAD_ARGUMENT;
    auto* bytes = reinterpret_cast<std::uint8_t*>(record);
    unsigned int size = MORB_CMD_HEADER_SIZE;
    std::uint32_t status = socket->V_ReadData(timeoutMs, &size, bytes);
    if (status != 0)
        return status;
    if (size < MORB_CMD_HEADER_SIZE || record->Magic_U32 != MORB_CMD_MAGIC)
        return MORB_ERR_BAD_RECORD;
    const std::uint32_t payloadSize = record->PayloadSize_U32;
    if (payloadSize == 0)
        return 0;
    // The length comes from the peer, so it is checked before the second read, which would
    // otherwise write past the end of the record.
    if (payloadSize > MORB_CMD_MAX_PAYLOAD)
        return MORB_ERR_BAD_RECORD;
    size = payloadSize;
    status = socket->V_ReadData(timeoutMs, &size, bytes + MORB_CMD_HEADER_SIZE);
    // A payload that arrived only in part is no command: never report it whole.
    if (status == 0 && size != payloadSize)
        return MORB_ERR_BAD_RECORD;
    return status;
}

// The record is 40 bytes whatever argCount is, and unused arguments are zero. Argument i sits at
// byte 8 + 4 * i, so argument 2 is at byte 16.
std::uint32_t WriteUdpCommand(WyxSocket* socket, UDP_CMDID id, unsigned int argCount, const std::uint32_t* args)
{
    if (socket == nullptr || !IsUdpSocket(socket) || id > UDP_CMDID_MAX || argCount > UDP_CMD_NB_ARG ||
        (argCount != 0 && args == nullptr))
        return MORB_ERR_BAD_ARGUMENT;
    std::uint8_t record[sizeof(UDP_CMD)] = {};
    MorbPutU32(record, UDP_CMD_MAGIC);
    MorbPutU32(record + 4, id);
    for (unsigned int i = 0; i < argCount; ++i)
        MorbPutU32(record + 8 + 4 * i, args[i]);
    unsigned int size = sizeof(record);
    return socket->V_WriteData(0, &size, record);
}

// The data buffer must hold UDP_ANSWER_SIZE bytes, 35,896 and not just the 35,856 of data, because
// the trailing record is received into it too before being copied to trailer.
std::uint32_t ReadUdpAnswer(WyxSocket* socket, unsigned int timeoutMs, UDP_CMD* trailer, std::uint8_t* data)
{
    if (socket == nullptr || !IsUdpSocket(socket) || trailer == nullptr || data == nullptr)
        return MORB_ERR_BAD_ARGUMENT;
    unsigned int size = UDP_ANSWER_SIZE;
    const std::uint32_t status = socket->V_ReadData(timeoutMs, &size, data);
    if (status != 0)
        return status;
    if (size != UDP_ANSWER_SIZE || MorbGetU32(data + UDP_ANSWER_DATA_SIZE) != UDP_CMD_MAGIC)
        return MORB_ERR_BAD_UDP_ANSWER;
    std::memcpy(trailer, data + UDP_ANSWER_DATA_SIZE, sizeof(UDP_CMD));
    return 0;
}

std::uint32_t ReadBroadcastUdpRequest(WyxSocket* socket, unsigned int timeoutMs, MORB_BROADCAST_CMD* record)
{
    if (socket == nullptr || !IsUdpSocket(socket) || record == nullptr)
        return MORB_ERR_BAD_ARGUMENT;
    // One byte more than a record, so a longer datagram shows as such.
    std::uint8_t datagram[MORB_BROADCAST_SIZE + 1];
    unsigned int size = sizeof(datagram);
    const std::uint32_t status = socket->V_ReadData(timeoutMs, &size, datagram);
    if (status != 0)
        return status;
    if (size != MORB_BROADCAST_SIZE)
        return MORB_ERR_BAD_RECORD;
    std::memcpy(record, datagram, MORB_BROADCAST_SIZE);
    // The swapped magic shows a sender of the other byte order. A length of 1088 then arrives as
    // 0x40040000 and is turned back into 0x00000440. The magic and the payload stay as received,
    // so the caller can still tell which order the payload has.
    if (record->Magic_U32 == MORB_BROADCAST_MAGIC_SWAPPED) {
        record->CmdId_U32 = Swap32(record->CmdId_U32);
        record->Length_U32 = Swap32(record->Length_U32);
    } else if (record->Magic_U32 != MORB_BROADCAST_MAGIC) {
        return MORB_ERR_BAD_RECORD;
    }
    // This has to follow the swap, as a length in the wrong order would be judged by the wrong
    // value.
    if (record->Length_U32 > MORB_BROADCAST_MAX_PAYLOAD)
        return MORB_ERR_BAD_RECORD;
    return 0;
}

std::uint32_t WriteBroadcastUdpRequest(WyxSocket* socket, UDP_BROADCAST_CMDID id, unsigned int length,
                                       const std::uint8_t* payload)
{
    if (socket == nullptr || !IsUdpSocket(socket) || id > UDP_BROADCAST_CMDID_MAX ||
        length > MORB_BROADCAST_MAX_PAYLOAD || (length != 0 && payload == nullptr))
        return MORB_ERR_BAD_ARGUMENT;
    // The datagram has its full 1,280 bytes even for a short payload, because
    // ReadBroadcastUdpRequest refuses other sizes. The rest is zero.
    std::uint8_t record[MORB_BROADCAST_SIZE] = {};
    MorbPutU32(record, MORB_BROADCAST_MAGIC);
    MorbPutU32(record + 4, id);
    MorbPutU32(record + 8, length);
    if (length != 0)
        std::memcpy(record + 12, payload, length);
    unsigned int size = MORB_BROADCAST_SIZE;
    return socket->V_WriteData(0, &size, record);
}

std::uint32_t WriteUdpData(WyxSocket* socket, unsigned int length, const std::uint8_t* data)
{
    if (socket == nullptr || data == nullptr || length > MORB_LINK_MAX_DATA || !IsUdpSocket(socket))
        return MORB_ERR_BAD_ARGUMENT;
    // Nothing to send counts as success, and no datagram with a lone trailer goes out.
    if (length == 0)
        return 0;
    std::uint8_t datagram[MORB_LINK_MAX_DATA + 1];
    std::memcpy(datagram, data, length);
    datagram[length] = MORB_LINK_TRAILER;
    unsigned int size = length + 1;
    return socket->V_WriteData(0, &size, datagram);
}

// On entry ioLength is the room in buffer, on return the number of bytes placed there. Some errors
// also deliver bytes, so the length has a meaning beside a non-zero status.
std::uint32_t ReadUdpData(WyxSocket* socket, unsigned int timeoutMs, std::uint32_t* ioLength, std::uint8_t* buffer)
{
    if (ioLength == nullptr)
        return MORB_ERR_BAD_ARGUMENT;
    const std::uint32_t capacity = *ioLength;
    if (capacity > MORB_LINK_MAX_DATA || buffer == nullptr || socket == nullptr || !IsUdpSocket(socket)) {
        *ioLength = 0;
        return MORB_ERR_BAD_ARGUMENT;
    }
    if (capacity == 0)
        return 0;
    const std::uint32_t start = Wyx_GetTickCount();
    for (;;) {
        WYXCOMCHANNELSTATUS st{};
        const std::uint32_t query = socket->V_GetStatus(&st);
        // A failed status query is treated like an empty socket: with a timeout the loop tries
        // again, and without one the query's own error is returned.
        if (query == 0 && st.NbIn_U32 > 0)
            break;
        if (timeoutMs == 0) {
            *ioLength = 0;
            return query != 0 ? query : MORB_ERR_NO_DATA;
        }
        // The unsigned difference stays right when the tick counter wraps past zero during the
        // wait.
        if (Wyx_GetTickCount() - start > timeoutMs) {
            *ioLength = 0;
            return MORB_ERR_TIMEOUT;
        }
        Wyx_Sleep(1);
    }
    // The datagram is read whole, so the largest one keeps its trailer.
    std::uint8_t datagram[MORB_LINK_MAX_DATA + 1];
    unsigned int size = sizeof(datagram);
    const std::uint32_t status = socket->V_ReadData(0, &size, datagram);
    if (status != 0) {
        const std::uint32_t kept = size < capacity ? size : capacity;
        std::memcpy(buffer, datagram, kept);
        *ioLength = kept;
        return status;
    }
    // The trailer is removed and not counted: six received bytes deliver five. Data larger than
    // the caller's room is not accepted here but falls to the error below.
    if (size > 0 && datagram[size - 1] == MORB_LINK_TRAILER && size - 1 <= capacity) {
        std::memcpy(buffer, datagram, size - 1);
        *ioLength = size - 1;
        return 0;
    }
    // No trailer, or too little room: the caller gets what fits together with an error. With room
    // for 100, a 151-byte datagram delivers its first 100 bytes.
    const std::uint32_t kept = size < capacity ? size : capacity;
    std::memcpy(buffer, datagram, kept);
    *ioLength = kept;
    return MORB_ERR_BAD_RECORD;
}
