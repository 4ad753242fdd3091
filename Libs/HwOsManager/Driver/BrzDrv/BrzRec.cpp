/*
 * Drives one recorder by two routes. Commands claim the mailbox, fill its bytes and end in
 * SendCmd, whose result they return; requests write straight into the unit's own part while its
 * busy byte is set, and report nothing. In the other direction GrabInfos copies the unit's reports
 * into members that most getters read, so those getters are only as fresh as the last grab. The
 * analog timecode and time point areas are plain mailbox writes shared by all units.
 */
#include "BrzRec.h"
#include "LeBytes.h"

#include <NqzTimer.h>
#include <SysLogServer.h>

#include <cstring>

using BrzBytes::Load16;
using BrzBytes::Load32;
using BrzBytes::Store16;
using BrzBytes::Store32;

cBrzRec::cBrzRec(unsigned char n) : m_num(n)
{
    // An excess number, such as 12, is logged but the object is still built. Later operations test
    // the range themselves and do nothing.
    if (n > MaxUnit)
        LogFault("cBrzRec", __LINE__);
    // Puts request 1 in the unit's part, replacing whatever request stood there before.
    if (Usable())
        GoIdle();
    LogConstruction("cBrzRec", n);
}

bool cBrzRec::Begin() const
{
    // Commands that start here place their own bytes from offset 5. RecFrom and SendEdit fill the
    // mailbox from offset 4 and carry the unit number inside their data, so they use
    // ClaimMailbox() instead.
    return BeginUnit(m_num, MaxUnit);
}

template <typename Write>
void cBrzRec::UnderBusy(Write write)
{
    // Must come before RequestPart(), which multiplies the unit number without checking it.
    if (!Usable())
        return;
    volatile std::uint8_t* part = RequestPart();
    // Byte 24 marks the part as being changed, so it is set first and cleared last. The writes go
    // through a volatile pointer, which keeps the compiler from moving them outside the pair.
    part[24] = 1;
    write(part);
    part[24] = 0;
}

void cBrzRec::Request(std::uint8_t request)
{
    UnderBusy([&](volatile std::uint8_t* part) { part[15] = request; });
}

void cBrzRec::StartRec(RECORD_START_REC_PARAMS* p)
{
    if (p == nullptr)
        return;
    // Fifteen bytes fill offsets 0 to 14 and stop just short of the request byte at 15. Copying
    // them first means the caller's memory is not read while the busy byte is set.
    std::uint8_t bytes[15];
    std::memcpy(bytes, p, sizeof bytes);
    UnderBusy([&](volatile std::uint8_t* part) {
        part[15] = 3;
        for (unsigned i = 0; i < sizeof bytes; ++i)
            part[i] = bytes[i];
    });
}

void cBrzRec::SetSequence(unsigned short s)
{
    UnderBusy([&](volatile std::uint8_t* part) {
        part[15] = 4;
        // Uses offsets 0 and 1, so it overwrites the first two bytes of an earlier StartRec block.
        Store16(part, s);
    });
}

void cBrzRec::SetLegacyTc(unsigned int tc)
{
    // Leaves the request byte alone, as do the two date setters: the fields at 16, 20 and 22
    // change beside whatever request stands there.
    UnderBusy([&](volatile std::uint8_t* part) { Store32(part + 16, tc); });
}

void cBrzRec::SetDateTcRef(unsigned short ref)
{
    UnderBusy([&](volatile std::uint8_t* part) { Store16(part + 20, ref); });
}

void cBrzRec::SetDateTcTod(unsigned short tod)
{
    UnderBusy([&](volatile std::uint8_t* part) { Store16(part + 22, tod); });
}

void cBrzRec::SetAnalLtc(unsigned int a, unsigned int b)
{
    if (!Usable())
        return;
    // No unit stride is added, so each recorder object writes the same eight bytes and the last
    // writer wins.
    Store32(Mailbox() + AnalogTcOffset, a);
    Store32(Mailbox() + AnalogTcOffset + 4, b);
}

void cBrzRec::SetTimePoint(unsigned long long t)
{
    if (!Usable())
        return;
    // Low half first: 0x0000000100000002 stores 2 here and 1 four bytes further on.
    Store32(Mailbox() + TimePointOffset, static_cast<std::uint32_t>(t));
    Store32(Mailbox() + TimePointOffset + 4, static_cast<std::uint32_t>(t >> 32));
}

bool cBrzRec::RecFrom(unsigned int* words, unsigned int, unsigned char* bytes, unsigned int, unsigned char v)
{
    // The order matters: the mailbox is claimed only after the other tests pass. The two unnamed
    // counts are not used, so words must hold 16 entries and bytes 8.
    if (words == nullptr || bytes == nullptr || !Usable() || !ClaimMailbox())
        return false;
    // Words take offsets 4 to 67 and the bytes 68 to 75, which is why the unit number follows at
    // 76.
    for (unsigned i = 0; i < 16; ++i)
        Put32(4 + 4 * i, words[i]);
    for (unsigned i = 0; i < 8; ++i)
        Put8(68 + i, bytes[i]);
    Put8(76, m_num);
    Put8(77, v);
    return SendCmd(32, false);
}

bool cBrzRec::SendEdit(const std::uint8_t* record)
{
    if (!ClaimMailbox())
        return false;
    // Record byte 0, the unit number, lands at offset 4 and the last byte at 34. The callers have
    // already checked Usable().
    for (unsigned i = 0; i < EditSize; ++i)
        Put8(4 + i, record[i]);
    return SendCmd(34, false);
}

bool cBrzRec::EditOn(const WzMachineId& mach, unsigned short a, unsigned int b, unsigned int c, int d, int e,
                     unsigned char f)
{
    if (!Usable())
        return false;
    // The record is a member and is kept after sending, because EditOff sends it again with only
    // some bytes changed.
    m_edit[0] = m_num;
    m_edit[1] = 1;
    m_edit[2] = f;
    Store32(m_edit + 3, mach.Get());
    // Low byte first: 0x1234 gives 0x34 here and 0x12 in the next byte.
    m_edit[7] = static_cast<std::uint8_t>(a);
    m_edit[8] = static_cast<std::uint8_t>(a >> 8);
    Store32(m_edit + 11, b);
    Store32(m_edit + 19, c);
    Store32(m_edit + 23, static_cast<std::uint32_t>(d));
    Store32(m_edit + 27, static_cast<std::uint32_t>(e));
    // Logged before sending, so the line appears even when the mailbox cannot be claimed.
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(LogChannel, 1, 0, 0, 0, "UCODE COMMAND : EditOn (%d,%d)",
                                                             m_num, mach.Get());
    return SendEdit(m_edit);
}

bool cBrzRec::EditOff(unsigned int c)
{
    if (!Usable())
        return false;
    m_edit[0] = m_num;
    m_edit[1] = 1;
    // All ones take the place of the machine id. Byte 2 and the fields at 7, 11, 23 and 27 keep
    // their values from the last EditOn, or zero if there was none.
    Store32(m_edit + 3, 0xFFFFFFFFu);
    Store32(m_edit + 19, c);
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(LogChannel, 1, 0, 0, 0, "UCODE COMMAND : EditOff (%d)",
                                                             m_num);
    return SendEdit(m_edit);
}

bool cBrzRec::EditIn(unsigned int a, unsigned int b, int c, int d, unsigned char e)
{
    if (!Usable())
        return false;
    // A separate record, so the fields EditOff relies on are not disturbed. Bytes 3 to 14 are
    // never filled and stay zero.
    m_editIn[0] = m_num;
    m_editIn[1] = 2;
    m_editIn[2] = e;
    Store32(m_editIn + 15, a);
    Store32(m_editIn + 19, b);
    Store32(m_editIn + 23, static_cast<std::uint32_t>(c));
    Store32(m_editIn + 27, static_cast<std::uint32_t>(d));
    return SendEdit(m_editIn);
}

bool cBrzRec::Phase(unsigned char a, short b, short c)
{
    if (!Begin())
        return false;
    Put8(5, a);
    // The cast keeps the bit pattern: -1 is sent as 0xFFFF.
    Put16(6, static_cast<std::uint16_t>(b));
    Put16(8, static_cast<std::uint16_t>(c));
    return SendCmd(35, false);
}

bool cBrzRec::LastC(unsigned int a, unsigned int b)
{
    if (!Begin())
        return false;
    Put8(5, 0);
    // Offsets 6 and 7 are skipped, which puts both words on multiples of four.
    Put32(8, a);
    Put32(12, b);
    return SendCmd(36, false);
}

bool cBrzRec::Filter(unsigned short a, int b)
{
    if (!Begin())
        return false;
    // Only the low byte of b is sent, and it goes ahead of a, the reverse of the parameter order.
    Put8(5, static_cast<std::uint8_t>(b));
    Put16(6, a);
    return SendCmd(39, false);
}

bool cBrzRec::TcConfig(unsigned char a, TC_TYPE t)
{
    if (!Begin())
        return false;
    Put8(5, a);
    Put8(6, static_cast<std::uint8_t>(t));
    return SendCmd(69, false);
}

bool cBrzRec::SMPTE334MConfig(RECORDER_SMPTE334M_CONF_COMMAND_PARAMS* p)
{
    if (p == nullptr || !Begin())
        return false;
    Put8(5, p->f1);
    Put8(6, p->f2);
    Put8(7, m_smpteConfig);
    return SendCmd(71, false);
}

bool cBrzRec::EnableLowLatencyMode(int on)
{
    if (!Begin())
        return false;
    Put8(5, static_cast<std::uint8_t>(on));
    return SendCmd(73, false);
}

bool cBrzRec::SelectInput(unsigned char i)
{
    if (!Begin())
        return false;
    Put8(5, i);
    return SendCmd(182, false);
}

bool cBrzRec::SetVideoAspectRatio(unsigned char r)
{
    static constexpr std::uint8_t Table[4][2] = {{0, 8}, {0, 10}, {1, 8}, {1, 9}};
    if (!Begin())
        return false;
    if (r < 4) {
        // For example, r = 3 sends 1 and then 9. The test above keeps the index inside the four
        // rows.
        Put8(5, Table[r][0]);
        Put8(6, Table[r][1]);
    }
    return SendCmd(183, false);
}

bool cBrzRec::SetSdConversion(unsigned char a, unsigned char b, unsigned char c)
{
    if (!Begin())
        return false;
    Put8(5, a);
    Put8(6, b);
    Put8(7, c);
    return SendCmd(186, false);
}

void cBrzRec::GrabInfos()
{
    if (!Usable())
        return;
    const unsigned long long start = GL_NqzTimer_O.GetCurrentTick();
    // 100 units of a millionth of a second, converted to timer ticks.
    const unsigned long long budget = GL_NqzTimer_O.TimeToTick(GrabBudgetUs, 1000000);
    bool infoTaken = false;
    bool answerTaken = false;
    for (;;) {
        if (!infoTaken) {
            const volatile std::uint8_t* block = InfoBlock();
            Infos read;
            read.word1 = Load32(block);
            read.word2 = Load32(block + 4);
            read.state = block[8];
            read.info[0] = block[9];
            read.info[1] = block[10];
            read.info[2] = block[11];
            read.picture = block[12];
            // Byte 13 is read after the fields, and the copy is kept only if it is 0. Otherwise
            // the copy is dropped, m_infos keeps its old values and the next pass reads again.
            if (block[13] == 0) {
                m_infos = read;
                infoTaken = true;
            }
        }
        if (!answerTaken) {
            const volatile std::uint8_t* part = AnswerPart();
            Answer read;
            read.status = part[0];
            read.value = Load16(part + 1);
            read.firstField = Load32(part + 3);
            read.vitc = Load32(part + 7);
            read.ltc = Load32(part + 11);
            read.vitc1 = part[15];
            read.ltc1 = part[16];
            read.vitc2 = part[17];
            read.ltc2 = part[18];
            if (part[19] == 0) {
                m_answer = read;
                answerTaken = true;
            }
        }
        // Each half is taken at most once, so a slow one does not cause the other to be reread.
        if (infoTaken && answerTaken)
            return;
        // Tested at the end of a pass, so both halves get at least one try. On timeout the half
        // not taken silently keeps its earlier contents.
        if (GL_NqzTimer_O.IsTimeElapsed(start, budget))
            return;
    }
}

std::uint8_t cBrzRec::GetRecStatus(std::uint16_t* value) const
{
    // A null pointer just means the caller wants the status alone.
    if (value != nullptr)
        *value = m_answer.value;
    return m_answer.status;
}

RecTimecode cBrzRec::GetAnalLtc() const
{
    if (!Usable())
        return {0, 0, 0};
    // Read live from the mailbox, not from the grabbed copies. It starts after the eight bytes
    // SetAnalLtc writes.
    const volatile std::uint8_t* tc = Mailbox() + AnalogTcOffset;
    return {Load32(tc + 8), tc[12], tc[13]};
}
