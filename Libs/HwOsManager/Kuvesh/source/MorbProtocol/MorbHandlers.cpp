// The handlers of the TCP commands: each builds its answer in the command
// record and writes it back to the client.
#include "MorbServer.h"

#include "MorbServerLog.h"

#include <CommandRunner.h>
#include <DeviceClock.h>
#include <ParameterStore/Config.h>
#include <Permissions.h>
#include <Screen.h>
#include <SerialPortFlag.h>
#include <Wyx/WyxSocket.h>

#include <cstring>

namespace {

constexpr std::uint32_t kServerParamTag = 0x03020001;
// Byte offsets into the SERVERPARAM answer block; the offsets and the entry size are part of what
// the client reads, so they cannot move alone.
constexpr unsigned int kServerInfoCopy = 4;
constexpr unsigned int kPortTable = 162;
constexpr unsigned int kServerInfoWord94 = 674;
constexpr unsigned int kSecondChipCodec = 678;
constexpr std::uint32_t kProtocolOlvq = 4;
constexpr std::uint32_t kProtocolMorb = 17;
// Also the highest protocol number that OPENDSPPORT lets through; a link configured with it is
// handled as protocol 17.
constexpr std::uint32_t kProtocolThird = 20;

// Shortens a pointer to the 32 bits that the 0x%X log formats take; the result serves for logging
// and cannot be turned back into a pointer on a 64-bit system.
unsigned int Low32(const void* p) { return static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(p)); }

// Whether the parameter store names the second chip's codec choice as the
// codec of channel 1.
bool DiffusionCodecIsSecondChip()
{
    // Without a parameter store the answer is false, which the block reports as 0.
    const CConfig* config = GL_pConfig_O;
    if (config == nullptr)
        return false;
    // The id is passed as a variable because the call can replace it; the outcome is read from the
    // id, and the value is ignored.
    CONFIGPARAM id = CFG_PARAM_VIDEO_CODEC_CHOICE_1;
    unsigned int value = 0;
    config->GetDiffusionCodec(id, value);
    return id == CFG_PARAM_SECOND_CHIP_CODEC_CHOICE_1;
}

} // namespace

// The answer reuses the request's record, so the arguments are gone after this call and a handler
// must read them first. Only the header is cleared, which leaves a payload written beforehand in
// place to be sent. The result is that of WriteTcpAnswer.
std::uint32_t MorbServer::Answer(unsigned int slot, std::uint32_t id, std::uint32_t status, std::uint32_t code,
                                 unsigned int payloadSize)
{
    MORB_CMD& a = *mpCmd_X;
    std::memset(&a, 0, MORB_CMD_HEADER_SIZE);
    a.CmdId_U32 = id;
    a.pArg_U32[0] = status;
    a.pArg_U32[1] = code;
    a.PayloadSize_U32 = payloadSize;
    return WriteTcpAnswer(slot, &a);
}

void MorbServer::ApplyHeartbeatArgument(unsigned int slot)
{
    // 0xFFFFFFFF leaves the client's timeout as it is; every other number, 0 included, is stored.
    // It must run before Answer clears the argument.
    const std::uint32_t timeout = mpCmd_X->pArg_U32[0];
    if (timeout != 0xFFFFFFFF)
        mpTcpClient_X[slot].HbTimeout_U32 = timeout;
}

// Picks the handler by command id and passes on its write status. A result of 0 can also mean that
// no answer was written, as for a reboot or an unknown id.
std::uint32_t MorbServer::HandleCommand(unsigned int slot)
{
    switch (mpCmd_X->CmdId_U32) {
    case MORB_CMDID_SERVERPARAM:
        return HandleServerParam(slot);
    case MORB_CMDID_CONSOLE:
        return HandleConsole(slot);
    case MORB_CMDID_OPENDSPPORT:
        return HandleOpenDspPort(slot);
    case MORB_CMDID_CLOSEDSPPORT:
        return HandleCloseDspPort(slot);
    case MORB_CMDID_REBOOT:
        HandleReboot(slot);
        return 0;
    case MORB_CMDID_KEEPALIVE:
        return HandleKeepAlive(slot);
    case MORB_CMDID_DATABASE_7:
    case MORB_CMDID_DATABASE_8:
        return HandleDatabase(slot, mpCmd_X->CmdId_U32);
    default:
        return 0; // id 4 and unknown ids: no action, no answer
    }
}

std::uint32_t MorbServer::HandleServerParam(unsigned int slot)
{
    ApplyHeartbeatArgument(slot);
    std::uint8_t* block = mpCmd_X->pPayload_U8;
    // The payload area is both input and output. Clearing it keeps request bytes out of the answer
    // and leaves zeros where no later step writes.
    std::memset(block, 0, MORB_SERVERPARAM_SIZE);
    MorbPutU32(block, kServerParamTag);
    std::memcpy(block + kServerInfoCopy, &mServerInfo_X, sizeof(mServerInfo_X));
    // When the shared memory is not mapped the port table stays zero, so ordinary links report
    // protocol 0 and get no protocol bits.
    if (const std::uint8_t* snmp = GL_pSnmpVarLayout_X.load())
        std::memcpy(block + kPortTable, snmp + MORB_SNMP_PORT_TABLE_OFFSET, MORB_NB_LINK * MORB_SNMP_PORT_ENTRY_SIZE);
    for (unsigned int k = 0; k < MORB_NB_LINK; ++k) {
        std::uint8_t* entry = block + kPortTable + k * MORB_SNMP_PORT_ENTRY_SIZE;
        std::uint32_t protocol = MorbGetU32(entry);
        std::uint32_t flag = MorbGetU32(entry + 4);
        MorbLog(221, 3, "[MORB] Tcp %d SERVERPARAM[%d] Prot %d Flag 0x%X", slot, k, protocol, flag);
        // The flag word from the table is only logged; the one sent is built from the current
        // state of the link.
        flag = 0;
        WyxSocket* peer;
        {
            // The lock covers just the copy of the pointer, which is afterwards only tested and
            // logged, never used to reach the socket.
            std::lock_guard<std::mutex> lock(mLinkLock[k]);
            peer = mpUdpLink_X[k].pUdpClient_O;
        }
        if (peer != nullptr) {
            flag = 1;
            MorbLog(221, 3, "[MORB] Tcp %d SERVERPARAM[%d] pUdpClient_O 0x%X present", slot, k, Low32(peer));
        }
        // Flag 2: an open DSP serial control port of this number while the
        // link has no peer.
        flag = MorbSerialPortFlag(slot, k, flag);
        // Links below MORB_LINK_DB take their protocol from the table. A flag of 1 becomes 0x11
        // for protocol 4 and 0x21 for 17 or 20; other protocols add nothing.
        if (k < MORB_LINK_DB) {
            if (protocol == kProtocolOlvq) {
                flag += 0x10;
                MorbLog(221, 3, "[MORB] Tcp %d SERVERPARAM[%d] Olvq Protocol", slot, k);
            } else if (protocol == kProtocolMorb) {
                flag += 0x20;
                MorbLog(221, 3, "[MORB] Tcp %d SERVERPARAM[%d] Morb Protocol", slot, k);
            } else if (protocol == kProtocolThird) {
                flag += 0x20;
                MorbLog(221, 3, "[MORB] Tcp %d SERVERPARAM[%d] Protocol 20 (served as Morb)", slot, k);
            }
        } else {
            MorbLog(221, 3, "[MORB] Tcp %d SERVERPARAM[%d] Change Protocol of this special port from %d (snmp)->%d",
                    slot, k, protocol, kProtocolMorb);
            // From MORB_LINK_DB on, the protocol is fixed at 17. The change goes into the answer
            // block only, not into the shared memory.
            protocol = kProtocolMorb;
            MorbPutU32(entry, protocol);
            flag += 0x20;
            MorbLog(221, 3, "[MORB] Tcp %d SERVERPARAM[%d] Morb Protocol", slot, k);
        }
        MorbPutU32(entry + 4, flag);
        MorbLog(221, 3, "[MORB] Tcp %d SERVERPARAM[%d] PortFlag 0x%X", slot, k, flag);
    }
    // Bytes 94 to 97 of the server info are sent a second time at a place of their own. The copy
    // goes byte by byte because 94 is not a multiple of 4.
    std::memcpy(block + kServerInfoWord94, reinterpret_cast<const std::uint8_t*>(&mServerInfo_X) + 94, 4);
    MorbPutU32(block + kSecondChipCodec, DiffusionCodecIsSecondChip() ? 1 : 0);
    return Answer(slot, MORB_CMDID_SERVERPARAM, 0, 0, MORB_SERVERPARAM_SIZE);
}

std::uint32_t MorbServer::HandleConsole(unsigned int slot)
{
    mConsoleTick_U32 = Qrv::Device::Clock().NowMs();
    CScreen& screen = CScreen::getInstance();
    // Each key takes two bytes and an odd last byte is ignored: a payload of 5 bytes gives 2 keys.
    // An empty payload just fetches the screen.
    const std::uint32_t keys = mpCmd_X->PayloadSize_U32 / 2;
    for (std::uint32_t i = 0; i < keys; ++i)
        screen.pushKey(MorbGetU16(mpCmd_X->pPayload_U8 + 2 * i));
    // The screen cells overwrite the payload that held the keys, so all keys must have been pushed
    // before this copy.
    screen.copyShownCells(mpCmd_X->pPayload_U8);
    return Answer(slot, MORB_CMDID_CONSOLE, 0, 0, MORB_CONSOLE_SIZE);
}

// Checks the request in stages: link connected, protocol number in range, protocol equal to that
// of the link, port opened. The first stage that fails answers at once; only a full pass ties the
// link to this TCP slot.
std::uint32_t MorbServer::HandleOpenDspPort(unsigned int slot)
{
    const std::uint32_t* arg = mpCmd_X->pArg_U32;
    const std::uint32_t L = arg[0], P = arg[1], T = arg[2], K = arg[4];
    WyxSocket* peer = nullptr;
    std::int32_t linked = 0;
    // The index comes from the client, so it is checked before it selects a lock or a link.
    if (L < MORB_NB_LINK) {
        std::lock_guard<std::mutex> lock(mLinkLock[L]);
        peer = mpUdpLink_X[L].pUdpClient_O;
        linked = mpUdpLink_X[L].LinkedTcpId;
    }
    MorbLog(221, 3, "[MORB] Tcp %d OPENDSPPORT %d/%d (Client 0x%X Link Tcp %d) %d %d", slot, L, MORB_NB_LINK,
            Low32(peer), linked, P, T);
    if (L >= MORB_NB_LINK || peer == nullptr) {
        MorbLog(221, 1, "[MORB] Tcp %d OPENDSPPORT Port %d Invalid or not connected-> Link Tcp %d Client 0x%X !!!",
                slot, L, linked, Low32(peer));
        return Answer(slot, MORB_CMDID_OPENDSPPORT, MORB_ANSWER_BAD_LINK, 0, 0);
    }
    // The kind is what the client says it is; nothing checks it.
    MorbLog(221, 2, "[MORB] %s client connection (kind %u, not authenticated)",
            K == 2 ? "Kelv" : K == 4 ? "Vossel" : K == 1 ? "QRV" : "Unknown", K);
    // The code gathers bits as the stages pass, so the client can tell how far a request got.
    // Protocol 17 on an ordinary link configured for 17 goes 9, 0x109, 0x509, 0x1509 and ends as
    // 0xF509.
    std::uint32_t code = P == kProtocolMorb ? 9 : 8;
    auto logCode = [&](int match) {
        MorbLog(221, 3, "[MORB] Tcp %d OPENDSPPORT Code 0x%X Proto 0x%X: 0x%X/0x%X StsOpen 0x%X", slot, 1, match,
                arg[3], K, code);
    };
    // A number above 20 stops here with code 8, before the 0x100 bit is added.
    if (P > kProtocolThird) {
        MorbLog(221, 3, "[MORB] Tcp %d OPENDSPPORT Code 0x%X Proto 0x%X: 0x%X/0x%X StsOpen 0x%X", slot, 1, 0, arg[3],
                K, code);
        return Answer(slot, MORB_CMDID_OPENDSPPORT, MORB_ANSWER_REFUSED, code, 0);
    }
    code += 0x100;
    std::uint32_t linkProtocol;
    bool match;
    // These two links have no configured protocol to compare with: any number up to 20 is accepted
    // and the port table is not read.
    if (L == MORB_LINK_DB || L == MORB_LINK_MGT) {
        code += 0x200;
        linkProtocol = kProtocolMorb;
        match = true;
        MorbLog(221, 3, "[MORB] Protocol %d/%d->0x%X Sts 0x%X", linkProtocol, P, 1, code);
    } else {
        const std::uint8_t* snmp = GL_pSnmpVarLayout_X.load();
        // Without the port table an ordinary link cannot be matched, so the request is refused
        // with code 0x108, or 0x109 for protocol 17.
        if (snmp == nullptr) {
            MorbLog(221, 3, "[MORB] Protocol %d/%d->0x%X Sts 0x%X", 0, P, 0, code);
            logCode(0);
            return Answer(slot, MORB_CMDID_OPENDSPPORT, MORB_ANSWER_REFUSED, code, 0);
        }
        linkProtocol = MorbGetU32(snmp + MORB_SNMP_PORT_TABLE_OFFSET + MORB_SNMP_PORT_ENTRY_SIZE * L);
        // A link configured as 20 is compared as 17, so the client has to ask for 17; the code
        // then holds 0xC00 in place of 0x400.
        if (linkProtocol == kProtocolThird) {
            code += 0xC00;
            linkProtocol = kProtocolMorb;
        } else {
            code += 0x400;
        }
        match = linkProtocol == P;
        MorbLog(221, 3, "[MORB] Protocol %d/%d->0x%X Sts 0x%X", linkProtocol, P, match ? 1 : 0, code);
    }
    // For example a link configured for 4 and a request for 17 end here with 0x509.
    if (!match) {
        logCode(0);
        return Answer(slot, MORB_CMDID_OPENDSPPORT, MORB_ANSWER_REFUSED, code, 0);
    }
    code += 0x1000;
    logCode(1);
    MORB_UDPLINK& l = mpUdpLink_X[L];
    {
        std::lock_guard<std::mutex> lock(mLinkLock[L]);
        // Kept with the link so that a later CLOSEDSPPORT can log the words given at opening.
        l.Dbg1_U32 = arg[8];
        l.Dbg2_U32 = arg[9];
    }
    MorbLog(221, 3, "[MORB] Tcp %d Dbg 0x%X 0x%X OPENDSPPORT pMorbUdpClient_X 0x%X pUdpClient_O 0x%X", slot, arg[8],
            arg[9], Low32(&l), Low32(peer));
    // On failure 0x1509 becomes 0x7509 and the link is not assigned to this slot.
    if (!OpenRemoteIpDspPort(L, T)) {
        code += 0x6000;
        return Answer(slot, MORB_CMDID_OPENDSPPORT, MORB_ANSWER_REFUSED, code, 0);
    }
    code |= 0xE000;
    MorbLog(221, 3, "[MORB] Tcp %d Dbg 0x%X 0x%X Open UDP Dsp %d and link it to TCP %d", slot, arg[8], arg[9], L, slot);
    {
        std::lock_guard<std::mutex> lock(mLinkLock[L]);
        // Set only after the port has opened. HandleCloseDspPort compares this number with the
        // closing client's slot.
        l.LinkedTcpId = static_cast<std::int32_t>(slot);
    }
    return Answer(slot, MORB_CMDID_OPENDSPPORT, 0, code, 0);
}

// Decides from the link's peer and owner whether to close. Apart from a bad index the status is 0
// even when nothing is closed, so the client has to read the code to learn the outcome.
std::uint32_t MorbServer::HandleCloseDspPort(unsigned int slot)
{
    const std::uint32_t L = mpCmd_X->pArg_U32[0];
    if (L >= MORB_NB_LINK)
        return Answer(slot, MORB_CMDID_CLOSEDSPPORT, MORB_ANSWER_BAD_CLOSE, 0, 0);
    MORB_UDPLINK& l = mpUdpLink_X[L];
    WyxSocket* peer;
    std::int32_t linked;
    {
        // Peer and owner are copied under one lock so that they belong together; the lock is
        // released before the decision and the closing call.
        std::lock_guard<std::mutex> lock(mLinkLock[L]);
        peer = l.pUdpClient_O;
        linked = l.LinkedTcpId;
    }
    const std::uint32_t d1 = l.Dbg1_U32, d2 = l.Dbg2_U32;
    const bool special = L == MORB_LINK_DB || L == MORB_LINK_MGT;
    MorbLog(221, 3, "[MORB] Tcp %d Dbg 0x%X 0x%X/0x%X CLOSEDSPPORT %d Client 0x%X", slot, d1, d2,
            mpCmd_X->pArg_U32[9], L, Low32(peer));
    std::uint32_t code;
    bool close;
    // Comes first because without a peer the owner does not matter: there is nothing to close.
    if (peer == nullptr) {
        code = special ? 3 : 5;
        close = false;
        if (special)
            MorbLog(221, 1, "[MORB] Tcp %d Dbg 0x%X 0x%X CLOSEDSPPORT DB or MGT seems to be already closed (Warning) !!!",
                    slot, d1, d2);
        else
            MorbLog(221, 1, "[MORB] Tcp %d Dbg 0x%X 0x%X CLOSEDSPPORT but seems to be already closed !!!", slot, d1,
                    d2);
    } else if (linked == -1) {
        // This case must precede the comparison with the slot. Otherwise -1 would count as another
        // connection, and an ordinary link would be closed while its connection is pending.
        code = 0x11;
        close = false;
        MorbLog(221, 1, "[MORB] Tcp %d Dbg 0x%X 0x%X CLOSEDSPPORT BUT Connection pending->DO NOT CLOSE %d/%d !!!", slot,
                d1, d2, -1, slot);
    } else if (linked != static_cast<std::int32_t>(slot)) {
        // A client may close an ordinary link that belongs to another connection (0x41), but not
        // the DB or MGT link (0x21).
        if (special) {
            code = 0x21;
            close = false;
            MorbLog(221, 1,
                    "[MORB] Tcp %d Dbg 0x%X 0x%X CLOSEDSPPORT DB or MGT linked to another connection %d/%d->DO NOT "
                    "CLOSE (Warning) !!!",
                    slot, d1, d2, linked, slot);
        } else {
            code = 0x41;
            close = true;
            MorbLog(221, 1, "[MORB] Tcp %d Dbg 0x%X 0x%X CLOSEDSPPORT linked to another connection %d/%d !!!", slot,
                    d1, d2, linked, slot);
        }
    } else {
        code = 1;
        close = true;
    }
    MorbLog(221, 3, "[MORB] i: Tcp %d Dbg 0x%X 0x%X link: Tcp %d CLOSEDSPPORT Udp %d DoClose 0x%X StsClose 0x%X", slot,
            d1, d2, linked, L, close ? 1 : 0, code);
    // The link is closed before the answer goes out, so the client hears of it afterwards.
    if (close)
        CloseRemoteIpDspPort(L);
    return Answer(slot, MORB_CMDID_CLOSEDSPPORT, 0, code, 0);
}

void MorbServer::HandleReboot(unsigned int slot)
{
    const std::uint8_t* a = mpTcpClient_X[slot].Address_X.pIp_U8;
    MorbLog(221, 1, "[MORB] Tcp %d reboot requested by %d.%d.%d.%d", slot, a[0], a[1], a[2], a[3]);
    // Root is needed for the reboot command. If it cannot be had, the server goes on running and
    // the client gets no answer, only the log shows it.
    if (!Qrv::ZoltLinuxTools::Permissions::GetInstance().ChangeRealUser(0)) {
        MorbLog(221, 1, "[MORB] Tcp %d reboot not done: root cannot be taken", slot);
        return;
    }
    QrvPlatform::CommandRunner().Run({"reboot"});
    // Called whatever the reboot command returned, since its result is not looked at.
    MorbExitProcess(2);
}

std::uint32_t MorbServer::HandleKeepAlive(unsigned int slot)
{
    const std::uint8_t* a = mpTcpClient_X[slot].Address_X.pIp_U8;
    MorbLog(263, 3, "-- KeepAlive received from %.3d.%.3d.%.3d.%.3d, index %d", a[0], a[1], a[2], a[3], slot);
    // The heartbeat is reset before the answer is written, so it counts even if that write fails.
    // Unlike SERVERPARAM, this command does not read a new timeout from its arguments.
    ResetTcpHeartBeat(slot, true);
    const std::uint32_t status = Answer(slot, MORB_CMDID_KEEPALIVE, 0, 0, 0);
    MorbLog(263, 3, "             answered on index %d - %d", slot, status);
    return status;
}

std::uint32_t MorbServer::HandleDatabase(unsigned int slot, std::uint32_t id)
{
    ApplyHeartbeatArgument(slot);
    // Read now because Answer clears the header. Argument 0 has already served as the heartbeat
    // timeout.
    const std::uint32_t arg1 = mpCmd_X->pArg_U32[1];
    const std::uint32_t arg2 = mpCmd_X->pArg_U32[2];
    DatabaseReaderInputs inputs{};
    inputs.IsCmd7_U8 = id == MORB_CMDID_DATABASE_7 ? 1 : 0;
    // The callback gets the same words in several widths. An arg1 of 0x00120345 gives 0x45 and
    // 0x0345 for the low part and 0x12 for the high part.
    inputs.Arg1Low_U8 = static_cast<std::uint8_t>(arg1);
    inputs.Arg1Low_U16 = static_cast<std::uint16_t>(arg1);
    inputs.Arg1High_U32 = arg1 >> 16;
    inputs.Arg1High_U16 = static_cast<std::uint16_t>(arg1 >> 16);
    inputs.Arg2Low_U16 = static_cast<std::uint16_t>(arg2);
    // Stays 0 when no callback is installed, and the client then gets an answer without payload.
    unsigned short size = 0;
    {
        // Held during the whole call, so code that takes the same lock cannot swap the callback
        // while it runs.
        std::lock_guard<std::mutex> lock(mCallbackLock);
        if (mGetDatabaseCallback)
            mGetDatabaseCallback(&inputs, mpCmd_X->pPayload_U8, MORB_DATABASE_CAPACITY, &size);
    }
    if (size > MORB_DATABASE_CAPACITY) {
        MorbLog(221, 1, "[DB] Tcp %d Cmd %u: callback reported %u bytes, answer cut to %u", slot, id, size,
                MORB_DATABASE_CAPACITY);
        // Keeps the announced payload within the capacity that was given to the callback.
        size = MORB_DATABASE_CAPACITY;
    }
    const std::uint32_t status = Answer(slot, id, 0, 0, size);
    MorbLog(221, 1, "[DB] WriteTcpAnswer Done Tcp %d Cmd %d PayloadSize_U32 %d", slot, id, size);
    return status;
}
