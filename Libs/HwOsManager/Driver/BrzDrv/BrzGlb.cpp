/*
 * Posts the hub's global, input/output and save commands to the microcode through the shared
 * mailbox. Commands with arguments claim the mailbox first, write the arguments from offset 4 on
 * and then send the command number; those without arguments send straight away. Bitrates gather in
 * a table on the hub's side and reach the microcode only when the whole table is sent. In the
 * other direction, the record pool words are copied out of the shared RAM into a member record.
 */
#include "BrzGlb.h"

#include <SysLogServer.h>
#include <TimeMeasure.h>

#include <cstring>

namespace {

void Log(unsigned channel, const char* text)
{
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(channel, 1, 0, 0, 0, "%s", text);
}

// Stores the most significant byte first whatever the host's byte order: 0x01020304 lands as 01 02
// 03 04.
void PutBigEndian32(volatile std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}


} // namespace

cBrzGlb::cBrzGlb()
{
    LogConstruction("cBrzGlb");
}

bool cBrzGlb::SystemStop()
{
    Log(LogChannel, "UCODE COMMAND : SystemStop");
    return SendCmd(23, false);
}

bool cBrzGlb::ShutDown()
{
    Log(LogChannel, "UCODE COMMAND : Shutdown");
    return SendCmd(82, false);
}

bool cBrzGlb::TheoreticalBitratesUpdate()
{
    if (!ClaimMailbox())
        return false;
    // Slot n goes to offset 4 + 4n, so the 13 slots fill offsets 4 to 55.
    for (unsigned slot = 0; slot < BitrateSlots; ++slot)
        PutBigEndian32(Mailbox() + 4 + 4 * slot, m_bitrates[slot]);
    return SendCmd(11, false);
}

bool cBrzGlb::DefHeadRoom(unsigned char headroom)
{
    if (!ClaimMailbox())
        return false;
    Mailbox()[4] = headroom;
    return SendCmd(13, false);
}

bool cBrzGlb::SetHDSDPhase(unsigned int phase)
{
    if (!ClaimMailbox())
        return false;
    Put32(4, phase);
    return SendCmd(181, false);
}

unsigned int cBrzGlb::TheoreticalBitrateSet(unsigned int index, unsigned int rate)
{
    // Slot 0 belongs to the total, so index 0 lands in slot 1 and index 11 in slot 12. A higher
    // index stores nothing but is still returned.
    if (index < BitrateSlots - 1)
        m_bitrates[index + 1] = rate;
    return index;
}

void cBrzGlb::TheoreticalBitratesReset()
{
    std::memset(m_bitrates, 0, sizeof m_bitrates);
}

void cBrzGlb::RecordPoolsInfosGrab()
{
    if (!HasWindow())
        return;
    if (gpMeasure != nullptr)
        gpMeasure->startInInt("cBrzGlb::RecordPoolsGrab");
    // Not guarded against the microcode writing meanwhile: a torn value lasts one field.
    const volatile std::uint8_t* from = Mailbox() + RecordPoolsOffset;
    // Big-endian bytes are first assembled into host-order words here, then copied over the record
    // together.
    std::uint32_t words[RecordPoolsWords];
    for (std::size_t w = 0; w < RecordPoolsWords; ++w) {
        const volatile std::uint8_t* b = from + 4 * w;
        words[w] = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    }
    std::memcpy(&m_pools, words, sizeof words);
    if (gpMeasure != nullptr)
        gpMeasure->endInInt();
}

cBrzIo::cBrzIo()
{
    LogConstruction("cBrzIo");
}

bool cBrzIo::SetLipSync(short delay)
{
    if (!ClaimMailbox())
        return false;
    // The cast keeps the bit pattern: a delay of -1 travels as 0xFFFF.
    Put16(4, static_cast<std::uint16_t>(delay));
    return SendCmd(29, false);
}

bool cBrzIo::SynchronizedInput(short input)
{
    if (!ClaimMailbox())
        return false;
    Mailbox()[4] = static_cast<std::uint8_t>(input & 0xFF);
    return SendCmd(30, false);
}

cBrzSave::cBrzSave()
{
    LogConstruction("cBrzSave");
}

int cBrzSave::SaveTbl()
{
    if (!SendCmd(66, false))
        CSysLogServer::GetInstance().mTavrolixSource.LogMessage(ErrorChannel, 1, 0, 0, 0,
                                                                 "[BrzDrv] SaveTbl: command 66 failed\r\n");
    return 0;
}
