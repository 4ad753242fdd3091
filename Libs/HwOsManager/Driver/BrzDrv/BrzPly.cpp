/*
 * Turns calls on players and physical outputs into microcode commands. A typical method asks Begin
 * for the mailbox, writes its arguments at fixed byte offsets and then sends a command number, so
 * the mailbox must not be used for anything else between those steps. Players and video outputs
 * see their unit's state through a pointer into the shared RAM. Players also remember the last
 * priorities and audio gains, which lets them skip commands that would change nothing. Muting an
 * audio output is only recorded as pending here.
 */
#include "BrzPly.h"

#include <SysLogServer.h>

#include <cstdarg>
#include <cstring>

// One static block per class, shared by the units that have no block of their own in the shared
// RAM.
LOGICAL_PLAY_CHANNEL_INFOS cBrzPlyVrt::LgPlyPrmRam{};
PHYSICAL_VIDEO_CHANNEL_INFOS cBrzPhVrt::PhPrmRam{};
PHYSICAL_AUDIO_CHANNEL_INFOS cBrzPhAVrt::PhAPrmRam{};

namespace {

// The attribute has the compiler check the arguments against the format string, as it does for
// printf.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CSysLogServer::GetInstance().mTavrolixSource.VLogMessage(cBrzPly::TraceChannel, 2, 0, 0, 0, format, args);
    va_end(args);
}

// Reduces a flag to exactly 0 or 1, so that 2 is sent as 1 and can be shifted into a bit field.
constexpr std::uint8_t Bool(unsigned v) { return v != 0 ? 1 : 0; }

} // namespace

// Runs for each player constructed, so the shared default block is set back to these values every
// time.
cBrzPlyVrt::cBrzPlyVrt() : m_infos(&LgPlyPrmRam)
{
    LgPlyPrmRam.f32 = 1;
    LgPlyPrmRam.f50 = 0xFF;
    LgPlyPrmRam.f4 = LgPlyPrmRam.f12 = LgPlyPrmRam.f16 = LgPlyPrmRam.f20 = LgPlyPrmRam.f28 = 0;
    LgPlyPrmRam.f34 = 0;
    LgPlyPrmRam.f36 = 0;
    LgPlyPrmRam.f52 = LgPlyPrmRam.f53 = 0;
}

cBrzPhVrt::cBrzPhVrt() : m_infos(&PhPrmRam)
{
    PhPrmRam.f0 = 0;
    PhPrmRam.f1 = 0xFF;
    PhPrmRam.f2 = 0;
}

cBrzPhAVrt::cBrzPhAVrt() : m_infos(&PhAPrmRam)
{
    PhAPrmRam.f0 = 0;
    PhAPrmRam.f1 = 0xFF;
    PhAPrmRam.f2 = PhAPrmRam.f3 = 0;
    PhAPrmRam.f4 = 0;
}

// ---- Logical player ----------------------------------------------------

cBrzPly::cBrzPly(unsigned char n) : m_num(n)
{
    // The fault is only logged and construction goes on; later calls depend on the range checks to
    // keep such a unit out of the mailbox.
    if (n > MaxUnit)
        LogFault("cBrzPly", __LINE__);
    // A unit beyond the table keeps the class-wide default block.
    if (InRange() && HasWindow())
        m_infos = reinterpret_cast<volatile LOGICAL_PLAY_CHANNEL_INFOS*>(Mailbox() + InfosOffset + 60u * n);
    // Starting gains go through ScaleAudioChannels, so that m_gains records what was written to
    // the mailbox. If the mailbox cannot be claimed, m_gains is left alone and a later call still
    // finds the difference.
    unsigned int unity[32];
    for (unsigned int& gain : unity)
        gain = 0x01000000u;
    ScaleAudioChannels(unity);
    LogConstruction("cBrzPly", n);
}

// Gate for this player's commands: on false the callers return without writing an argument or
// sending.
bool cBrzPly::Begin() const
{
    return BeginUnit(m_num, MaxUnit);
}

void cBrzPly::Stop()
{
    if (Begin())
        Send(40);
}

void cBrzPly::Priority(unsigned char prior, unsigned char sdtiPrior)
{
    if (!InRange() || !HasWindow())
        return;
    // An unchanged pair returns before the mailbox is claimed.
    if (prior == m_prior && sdtiPrior == m_sdtiPrior)
        return;
    if (!Begin())
        return;
    // Remembered only once Begin has succeeded; otherwise a refused change would look already sent
    // and the next identical call would be skipped.
    m_prior = prior;
    m_sdtiPrior = sdtiPrior;
    Put8(5, prior);
    Put8(6, sdtiPrior);
    Trace("UCODE|P%d| Priority      | Cnl:%d,SdtiPrior:%d", prior, m_num, sdtiPrior);
    Send(41);
}

void cBrzPly::Mute(unsigned char m)
{
    if (!Begin())
        return;
    Put8(5, m);
    Send(44);
}

void cBrzPly::PlayToPh(unsigned char* outputs, unsigned char count)
{
    // The list is checked before Begin, so a bad call does not claim the mailbox for a command
    // that would never be sent.
    if (outputs == nullptr || count > MaxOutputs || !Begin())
        return;
    unsigned used = 0;
    for (unsigned i = 0; i < count; ++i) {
        Put8(5 + i, outputs[i]);
        if (outputs[i] != 0xFF)
            ++used;
    }
    // Carries the number of entries other than 0xFF, not the length of the list: for 1, 0xFF, 2
    // three bytes are written and this one is 2.
    Put8(50, static_cast<std::uint8_t>(used));
    Send(46);
}

void cBrzPly::PlayToDsp(unsigned char a, unsigned char b)
{
    if (!Begin())
        return;
    Put8(10, a);
    Put8(11, b);
    Send(47);
}

void cBrzPly::PlayTo(unsigned char* outputs, unsigned char count, unsigned char a, unsigned char b)
{
    if (outputs == nullptr || count > MaxOutputs || !Begin())
        return;
    for (unsigned i = 0; i < count; ++i)
        Put8(5 + i, outputs[i]);
    Put8(10, a);
    Put8(11, b);
    // Here the length goes out as given, with 0xFF entries counted, unlike in PlayToPh.
    Put8(50, count);
    Send(48);
}

// Shared body of the on-air and cache commands, which differ only in their number. Ids take
// offsets 10 to 17 and the four bytes of each entry follow from 18 to 49, so the limit of 8 keeps
// the ids from running into them. Entry 2 has its id at 12 and its four bytes at 26 to 29.
void cBrzPly::PlayToDspList(unsigned char cmd, unsigned char count, unsigned char* ids, unsigned char* quads)
{
    if (ids == nullptr || quads == nullptr || count > 8 || !Begin())
        return;
    Put8(9, count);
    for (unsigned i = 0; i < count; ++i) {
        Put8(10 + i, ids[i]);
        for (unsigned k = 0; k < 4; ++k)
            Put8(18 + 4 * i + k, quads[4 * i + k]);
    }
    Send(cmd);
}

void cBrzPly::PlayToDspOnAir(unsigned char count, unsigned char* ids, unsigned char* quads)
{
    PlayToDspList(42, count, ids, quads);
}

void cBrzPly::PlayToDspCache(unsigned char count, unsigned char* ids, unsigned char* quads)
{
    PlayToDspList(43, count, ids, quads);
}

void cBrzPly::PlayAudioOnly(int on)
{
    if (!Begin())
        return;
    Put8(5, Bool(on));
    Send(49);
}

void cBrzPly::SpcMd(unsigned char mode)
{
    if (!Begin())
        return;
    Put8(5, mode);
    Send(50);
}

void cBrzPly::Speed(short num, unsigned short den)
{
    if (!Begin())
        return;
    // A negative numerator keeps its two's complement bits: -1 is written as 0xFFFF.
    Put16(6, static_cast<std::uint16_t>(num));
    Put16(8, den);
    Trace("UCODE|--| Speed         | Cnl:%d,N/D:%d/%d", m_num, num, den);
    Send(51);
}

void cBrzPly::Live(const WzMachineId& mach, unsigned short seq, unsigned int ess, unsigned int nnFld)
{
    if (!Begin())
        return;
    // The fields are packed without padding: machine at 5 to 8, sequence at 9 and 10, then two
    // 32-bit values at 11 and 15.
    Put32(5, mach.Get());
    Put16(9, seq);
    Put32(11, ess);
    Put32(15, nnFld);
    Trace("UCODE|--| Live          | Cnl:%d,Mach:%d,Seq:0x%x,Ess:%d,NnFld:%d", m_num, mach.Get(), seq, ess, nnFld);
    Send(52);
}

// Arguments do not follow the parameter order in the mailbox: p10 sits before p9, and isTrain and
// p5 come well after the field number. Offsets 39, 40 and 52 are not written. Change an offset
// only together with the microcode's side.
void cBrzPly::JumpPriority(const WzMachineId& mach, unsigned short seq, unsigned int p2, unsigned char isTrain,
                           unsigned int field, unsigned short p5, unsigned int p6, unsigned int p7, unsigned char p8,
                           unsigned char p9, unsigned char p10, unsigned char p11, unsigned char p12, short p13,
                           unsigned short p14, unsigned int p15, unsigned char p16, unsigned int p17,
                           unsigned char p18, unsigned int p19, unsigned char p20)
{
    if (!Begin())
        return;
    Put32(5, mach.Get());
    Put16(9, seq);
    Put32(11, p2);
    Put32(15, field);
    Put32(19, p6);
    Put32(23, p7);
    Put8(27, p8);
    Put8(28, p10);
    Put8(29, p9);
    Put8(30, isTrain);
    Put8(31, p11);
    Put8(32, p12);
    Put16(33, static_cast<std::uint16_t>(p13));
    Put16(35, p14);
    Put16(37, p5);
    Put32(41, p15);
    Put32(45, p17);
    Put8(49, p16);
    Put8(50, p18);
    Put8(51, p20);
    Put32(53, p19);
    // The jump carries its own priorities, so they are remembered as if Priority had sent them. A
    // later Priority call with the same pair is then skipped, while one with the former pair goes
    // out.
    m_prior = p11;
    m_sdtiPrior = p12;
    Trace("UCODE|P%d| JumpPrior     | Cnl:%d,Mach:%d,Seq:0x%x,IsTrain:%d,field:%d", p11, m_num, mach.Get(), seq,
          isTrain, field);
    Send(53);
}

// Common body of the next and previous sequence commands, which differ only in command number and
// trace name. The trace shows p9 in the priority column, but m_prior is not updated, so Priority
// goes on comparing with the pair it or a jump last set.
void cBrzPly::DefSeq(unsigned char cmd, const char* name, const WzMachineId& mach, unsigned short seq,
                     unsigned int p2, unsigned char isTrain, unsigned int field, unsigned short p5, unsigned int p6,
                     unsigned int p7, unsigned char p8, unsigned char p9, unsigned char p10)
{
    if (!Begin())
        return;
    Put32(5, mach.Get());
    Put16(9, seq);
    Put32(11, p2);
    Put32(15, field);
    Put16(19, p5);
    Put8(21, isTrain);
    Put32(23, p6);
    Put32(27, p7);
    Put8(31, p8);
    Put8(32, p9);
    Put8(33, p10);
    Trace("UCODE|P%d| %s    | Cnl:%d,Mach:%d,Seq:0x%x,IsTrain:%d,field:%d", p9, name, m_num, mach.Get(), seq,
          isTrain, field);
    Send(cmd);
}

void cBrzPly::DefNextSeq(const WzMachineId& mach, unsigned short seq, unsigned int p2, unsigned char isTrain,
                         unsigned int field, unsigned short p5, unsigned int p6, unsigned int p7, unsigned char p8,
                         unsigned char p9, unsigned char p10)
{
    DefSeq(60, "DefNextSeq", mach, seq, p2, isTrain, field, p5, p6, p7, p8, p9, p10);
}

void cBrzPly::DefPrevSeq(const WzMachineId& mach, unsigned short seq, unsigned int p2, unsigned char isTrain,
                         unsigned int field, unsigned short p5, unsigned int p6, unsigned int p7, unsigned char p8,
                         unsigned char p9, unsigned char p10)
{
    DefSeq(63, "DefPrevSeq", mach, seq, p2, isTrain, field, p5, p6, p7, p8, p9, p10);
}

// Has a layout of its own, not that of JumpPriority: p0 comes first, isTrain stands before the
// sequence, and offsets 13, 14 and 51 are not written. The field number is signed here and is sent
// with its bits unchanged.
void cBrzPly::JumpSyncPriority(unsigned char p0, const WzMachineId& mach, unsigned short seq, unsigned int p2,
                               unsigned char isTrain, int field, unsigned int p5, unsigned int p6, unsigned int p7,
                               unsigned char p8, unsigned char p9, unsigned char p10, unsigned char p11,
                               unsigned char p12, unsigned int p13, unsigned char p14, unsigned int p15,
                               unsigned char p16, unsigned int p17, unsigned char p18)
{
    if (!Begin())
        return;
    Put8(5, p0);
    Put32(6, mach.Get());
    Put8(10, isTrain);
    Put16(11, seq);
    Put32(15, p2);
    Put32(19, static_cast<std::uint32_t>(field));
    Put32(23, p5);
    Put32(27, p6);
    Put32(31, p7);
    Put8(35, p8);
    Put8(36, p10);
    Put8(37, p9);
    Put8(38, p11);
    Put8(39, p12);
    Put32(40, p13);
    Put32(44, p15);
    Put8(48, p14);
    Put8(49, p16);
    Put8(50, p18);
    Put32(52, p17);
    // Kept in step with the jump, as in JumpPriority, so that Priority compares against the values
    // now in force.
    m_prior = p11;
    m_sdtiPrior = p12;
    Trace("UCODE|P%d| JumpSyncPrior | Cnl:%d,Mach:%d,Seq:%x,IsTrain:%d,field:%d", p11, m_num, mach.Get(), seq,
          isTrain, field);
    Send(45);
}

void cBrzPly::Limit(unsigned int in, unsigned int out, unsigned char type, unsigned char bfap)
{
    if (!Begin())
        return;
    Put8(5, bfap);
    Put32(8, in);
    Put32(12, out);
    Put8(16, type);
    Trace("UCODE|--| Limit         | Cnl:%d,In:%d,Out=%d,Type=%d,Bfap=%d", m_num, in, out, type, bfap);
    Send(54);
}

void cBrzPly::Step(unsigned int step, unsigned short dec, unsigned char dir, bool intg)
{
    if (!Begin())
        return;
    // Direction is a signed byte: any nonzero dir gives 1, and 0 gives 0xFF, which is -1.
    Put8(5, dir != 0 ? 1 : 0xFF);
    Put16(6, dec);
    Put32(8, step);
    Put8(12, intg ? 1 : 0);
    // Read back as signed so that the trace shows -1 rather than 255.
    const auto direction = static_cast<std::int8_t>(Mailbox()[5]);
    Trace("UCODE|--| Step          | Cnl:%d,Step:%d,Dec=%d,Dir=%d,Intg=%d", m_num, step, dec, direction, intg ? 1 : 0);
    Send(55);
}

void cBrzPly::ShutDown()
{
    if (Begin())
        Send(56);
}

void cBrzPly::SetCueStop(unsigned int a, unsigned short b, unsigned short c)
{
    if (!Begin())
        return;
    Put32(8, a);
    Put16(12, b);
    Put16(14, c);
    Send(57);
}

// Sends only the gains that differ from the last ones written, with a mask telling which they are.
// The caller must supply 32 values. If only channels 0 and 5 change, the mask is 0x21 and the
// gains go to offsets 12 and 32; the other gain slots are left unwritten.
void cBrzPly::ScaleAudioChannels(unsigned int* gains)
{
    if (gains == nullptr || !InRange() || !HasWindow())
        return;
    std::uint32_t mask = 0;
    for (unsigned i = 0; i < 32; ++i)
        if (gains[i] != m_gains[i])
            mask |= 1u << i;
    // Claimed only when something changed. A failed claim leaves m_gains untouched, so the same
    // difference is found at the next call.
    if (mask == 0 || !ClaimMailbox())
        return;
    for (unsigned i = 0; i < 32; ++i) {
        if ((mask & (1u << i)) == 0)
            continue;
        Put32(12 + 4 * i, gains[i]);
        m_gains[i] = gains[i];
    }
    // This method claims the mailbox directly instead of through Begin, so it has to write the
    // unit number itself.
    Put8(4, m_num);
    Put32(8, mask);
    Send(58);
}

void cBrzPly::RegentTc(unsigned int a, unsigned char b, unsigned int c, unsigned char d, unsigned int e)
{
    if (!Begin())
        return;
    // The two 32-bit values a and c go first and the byte b follows them, so the offsets do not
    // match the parameter order.
    Put32(5, a);
    Put32(9, c);
    Put8(13, b);
    Put8(14, d);
    Put32(18, e);
    Send(59);
}

void cBrzPly::Phase(unsigned char a, short b, short c)
{
    if (!Begin())
        return;
    Put8(5, a);
    Put16(6, static_cast<std::uint16_t>(b));
    Put16(8, static_cast<std::uint16_t>(c));
    Send(61);
}

void cBrzPly::Interp(unsigned char a, unsigned char b)
{
    if (!Begin())
        return;
    // Bit 0 is a and bit 1 is b, each reduced to 0 or 1 first: a = 0 with b = 5 gives 2.
    Put8(5, static_cast<std::uint8_t>(Bool(a) | (Bool(b) << 1)));
    Send(62);
}

void cBrzPly::E2E(unsigned char v)
{
    if (!Begin())
        return;
    Put8(5, v);
    Send(64);
}

void cBrzPly::SetupDownconvertOsdAndGraphicOverlay(int on)
{
    if (!Begin())
        return;
    Put8(5, Bool(on));
    Send(65);
}

void cBrzPly::TcConfig(eTcEmbed e1, eTcEmbed e2, unsigned char a, bool b, unsigned char c, unsigned char d)
{
    if (!Begin())
        return;
    Put8(5, c);
    // d fills the upper four bits and b is bit 2, so d = 3 with b set gives 0x34. Bits of d above
    // the lowest four are lost in the cast.
    Put8(6, static_cast<std::uint8_t>((d << 4) | (b ? 4 : 0)));
    Put8(7, a);
    // Both embed selections take 32 bits here, while the physical output's version sends each as a
    // single byte.
    Put32(8, e1);
    Put32(12, e2);
    Send(70);
}

void cBrzPly::SMPTE334MConfig(PLAYER_SMPTE334M_CONF_COMMAND_PARAMS* p)
{
    if (p == nullptr || !Begin())
        return;
    Put8(5, p->f1);
    Put8(6, p->f2);
    Send(72);
}

void cBrzPly::SwitchToInternalRecPlay(unsigned char v)
{
    if (!Begin())
        return;
    Put8(5, v);
    Send(74);
}

// ---- Physical video output -----------------------------------------------

cBrzPh::cBrzPh(unsigned char n) : m_num(n)
{
    if (n > MaxUnit)
        LogFault("cBrzPh", __LINE__);
    // Unit blocks lie 22 bytes apart, so unit 2 starts 44 bytes after InfosOffset.
    if (InRange() && HasWindow())
        m_infos = reinterpret_cast<volatile PHYSICAL_VIDEO_CHANNEL_INFOS*>(Mailbox() + InfosOffset + 22u * n);
    LogConstruction("cBrzPh", n);
}

bool cBrzPh::Begin() const
{
    return BeginUnit(m_num, MaxUnit);
}

// Unlike the player's commands, this one reports its outcome: false when Begin refuses or when the
// send does.
bool cBrzPh::CfgAudioEmbedded(unsigned char a, unsigned char b, unsigned char c, unsigned char d, unsigned char e)
{
    if (!Begin())
        return false;
    Put8(5, a);
    Put8(6, b);
    Put8(7, c);
    Put8(8, d);
    Put8(9, e);
    return SendCmd(19, false);
}

bool cBrzPh::CfgAudioEmbedded(unsigned char count, unsigned char* x, unsigned char* y, unsigned char z)
{
    // Null lists are accepted only with a count of 0, where neither is read.
    if ((count != 0 && (x == nullptr || y == nullptr)) || !Begin())
        return false;
    Put8(5, count);
    // At most four pairs are copied, x to offsets 6 to 9 and y to 10 to 13, which keeps them clear
    // of z at 14.
    for (unsigned i = 0; i < count && i < 4; ++i) {
        Put8(6 + i, x[i]);
        Put8(10 + i, y[i]);
    }
    Put8(14, z);
    return SendCmd(20, false);
}

// The unnamed bool is accepted but not sent; in the player's version the same argument becomes bit
// 2 of byte 6.
bool cBrzPh::TcConfig(eTcEmbed e1, eTcEmbed e2, unsigned char a, bool, unsigned char c, unsigned char d)
{
    if (!Begin())
        return false;
    Put8(5, c);
    Put8(6, static_cast<std::uint8_t>(d << 4));
    Put8(7, a);
    Put8(8, static_cast<std::uint8_t>(e1));
    Put8(9, static_cast<std::uint8_t>(e2));
    return SendCmd(25, false);
}

bool cBrzPh::TcRegent(eTcRegent r1, eTcRegent r2, unsigned int v)
{
    if (!Begin())
        return false;
    Put8(6, static_cast<std::uint8_t>(r1));
    Put8(7, static_cast<std::uint8_t>(r2));
    Put32(8, v);
    return SendCmd(26, false);
}

bool cBrzPh::EnableEnhancedFrameSlomoMode(bool on)
{
    if (!Begin())
        return false;
    Put8(5, on ? 1 : 0);
    return SendCmd(27, false);
}

void cBrzPh::EnableOsd(int a, int b, int c)
{
    if (!Begin())
        return;
    // The bits are inverted, each being set when its argument is 0: 1, 0, 1 gives 2, and three
    // nonzero arguments give 0.
    Put8(5, static_cast<std::uint8_t>((a == 0 ? 1 : 0) | (b == 0 ? 2 : 0) | (c == 0 ? 4 : 0)));
    SendCmd(179, false);
}

// ---- Physical audio output -----------------------------------------------

cBrzPhA::cBrzPhA(unsigned char n) : m_num(n)
{
    // As with the other units, a number beyond the limit is logged and the object still exists;
    // Mute then ignores it.
    if (n > MaxUnit)
        LogFault("cBrzPhA", __LINE__);
    LogConstruction("cBrzPhA", n);
}

// Sends nothing itself: it stores the value and raises bit 0 of m_pending. A second call before
// that bit is acted on simply replaces the value, so the last one counts.
void cBrzPhA::Mute(unsigned char v)
{
    if (m_num > MaxUnit)
        return;
    m_pending |= 1u;
    m_mute = v;
}
