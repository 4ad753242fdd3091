/*
 * Carries audio table edits to the microcode in small requests and brings its peak codes back as
 * levels, all through one shared block. The Def calls change only the process-wide copy
 * S_mControl_X, and the Set calls raise a flag per table group. On each real-time pass
 * SendRequests picks flagged groups that fit the block together, copies them in under a lock byte
 * and posts their request bits. In the other direction the background task decodes peaks into the
 * same copy, where the accessors find them. The code byte of the copy sets the routing entry
 * width, so it must be right before routing tables are defined.
 */
#include "BrzAudio.h"

#include <ClockValue.h>
#include <NqzTimer.h>
#include <SysLogServer.h>
#include <TimeMeasure.h>

#include <algorithm>
#include <cstring>

std::uint8_t CBrzAudioControl::S_mControl_X[CBrzAudioControl::ControlSize] = {};
bool CBrzAudioControl::S_mAlreadyInitialized_B = false;
bool CBrzAudioControl::S_mSetSimRequired_B = false;
bool CBrzAudioControl::S_mSetSomRequired_B = false;
bool CBrzAudioControl::S_mSetInputGainsRequired_B = false;
bool CBrzAudioControl::S_mSetOutputGainsRequired_B = false;
bool CBrzAudioControl::S_mSetAesConfigRequired_B = false;
std::uint32_t CBrzAudioControl::S_mHandshakeGiveUps_U32 = 0;

namespace {

// Offsets in the block.
constexpr std::size_t CodeByte = 0, RequestByte = 1, LockByte = 2, StateByte = 3, PayloadAt = 4,
                      SignalTypesBlockAt = 388, AesBlockAt = 438, CodecTypesBlockAt = 700, OutputGainsBlockAt = 348;

// Writes byte by byte in rising order because the target is volatile, which memcpy does not
// accept.
void CopyOut(volatile std::uint8_t* to, const std::uint8_t* from, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        to[i] = from[i];
}

// One scheduler for the whole process, built at first use, so that several audio modules share the
// same notion of the last frame handled.
Qrv::Tavrolix::MiniScheduler& PeakScheduler()
{
    static Qrv::Tavrolix::MiniScheduler scheduler;
    return scheduler;
}

} // namespace

CBrzAudioControl::CBrzAudioControl()
{
    if (HasWindow())
        m_block = Mailbox() + BlockOffset;
    // Only the first module clears the copy; later ones must keep the tables already defined. The
    // code byte is seeded from the block so that Wide() fits the running microcode from the start.
    if (!S_mAlreadyInitialized_B) {
        std::memset(S_mControl_X, 0, sizeof S_mControl_X);
        S_mSetSimRequired_B = S_mSetSomRequired_B = S_mSetInputGainsRequired_B = S_mSetOutputGainsRequired_B =
            S_mSetAesConfigRequired_B = false;
        S_mAlreadyInitialized_B = true;
        if (m_block != nullptr)
            S_mControl_X[CodeAt] = m_block[CodeByte];
    }
    LogConstruction("cBrzAudioControl");
}

void CBrzAudioControl::PutEntry(std::size_t tableAt, unsigned index, unsigned v)
{
    // Wide entries are stored low byte first: v = 0x0123 at index 5 puts 0x23 at tableAt + 10 and
    // 0x01 at tableAt + 11. Narrow entries keep just the low byte of v. There is no range check
    // here; callers limit the index.
    if (Wide()) {
        S_mControl_X[tableAt + 2 * index] = static_cast<std::uint8_t>(v);
        S_mControl_X[tableAt + 2 * index + 1] = static_cast<std::uint8_t>(v >> 8);
    } else {
        S_mControl_X[tableAt + index] = static_cast<std::uint8_t>(v);
    }
}

template <typename T>
void CBrzAudioControl::CopyEntries(std::size_t tableAt, unsigned byteEntries, const T* t, unsigned n)
{
    if (t == nullptr)
        return;
    // byteEntries is the table size in bytes, so 16-bit entries halve the limit: 384 bytes hold
    // 192 inputs, 696 bytes hold 348 outputs. Surplus input is dropped, and entries past n keep
    // their old values.
    const unsigned limit = Wide() ? byteEntries / 2 : byteEntries;
    for (unsigned i = 0; i < std::min(n, limit); ++i)
        PutEntry(tableAt, i, t[i]);
}

void CBrzAudioControl::DefSim(unsigned int index, unsigned int v)
{
    if (index < (Wide() ? SimBytes / 2 : SimBytes))
        PutEntry(SimAt, index, v);
}

void CBrzAudioControl::DefAllSim(unsigned char* t, unsigned int n)
{
    // The byte form serves narrow tables only. In wide mode a plain byte copy would pack two
    // inputs into one 16-bit entry, so the table is left unchanged.
    if (t == nullptr || n == 0 || Wide())
        return;
    std::memcpy(S_mControl_X + SimAt, t, std::min(n, SimBytes));
}

void CBrzAudioControl::DefAllSim(unsigned short* t, unsigned int n) { CopyEntries(SimAt, SimBytes, t, n); }
void CBrzAudioControl::DefAllSim(unsigned int* t, unsigned int n) { CopyEntries(SimAt, SimBytes, t, n); }

void CBrzAudioControl::DefAllInputSignalsType(unsigned char* t, unsigned int n)
{
    if (t == nullptr)
        return;
    // Packs one flag per signal, lowest bit first: signal 10 lands in byte 1 under mask 0x04.
    // Signals from n upwards keep their bits.
    for (unsigned i = 0; i < std::min(n, SignalTypeBits); ++i) {
        std::uint8_t& byte = S_mControl_X[SignalTypesAt + i / 8];
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (i % 8));
        byte = t[i] != 0 ? (byte | bit) : (byte & ~bit);
    }
}

void CBrzAudioControl::DefInputGain(unsigned int pos, unsigned char g)
{
    if (pos < InputGains)
        S_mControl_X[InputGainsAt + pos] = g;
}

void CBrzAudioControl::DefAllInputGain(unsigned char* t, unsigned int n)
{
    if (t != nullptr)
        std::memcpy(S_mControl_X + InputGainsAt, t, std::min(n, InputGains));
}

void CBrzAudioControl::DefAESChipsSRC(int on)
{
    // Each chip has a whole byte holding 0 or 1, so one memset switches all eight.
    std::memset(S_mControl_X + AesAt, on != 0 ? 1 : 0, AesChips);
}

void CBrzAudioControl::DefAESChipSRC(unsigned int chip, int on)
{
    if (chip < AesChips)
        S_mControl_X[AesAt + chip] = on != 0 ? 1 : 0;
}

void CBrzAudioControl::DefSom(unsigned int index, unsigned int v)
{
    if (index < (Wide() ? SomBytes / 2 : SomBytes))
        PutEntry(SomAt, index, v);
}

void CBrzAudioControl::DefAllSom(unsigned char* t, unsigned int n)
{
    if (t == nullptr || n == 0 || Wide())
        return;
    std::memcpy(S_mControl_X + SomAt, t, std::min(n, SomBytes));
}

void CBrzAudioControl::DefAllSom(unsigned short* t, unsigned int n) { CopyEntries(SomAt, SomBytes, t, n); }
void CBrzAudioControl::DefAllSom(unsigned int* t, unsigned int n) { CopyEntries(SomAt, SomBytes, t, n); }

void CBrzAudioControl::DefAllAESOutputCodecType(unsigned char* t, unsigned int n)
{
    if (t != nullptr)
        std::memcpy(S_mControl_X + CodecTypesAt, t, std::min(n, CodecTypes));
}

void CBrzAudioControl::DefOutputGain(unsigned int pos, unsigned char g)
{
    if (pos < OutputGains)
        S_mControl_X[OutputGainsAt + pos] = g;
}

void CBrzAudioControl::DefAllOutputGain(unsigned char* t, unsigned int n)
{
    if (t != nullptr)
        std::memcpy(S_mControl_X + OutputGainsAt, t, std::min(n, OutputGains));
}

// ------------------------------------------------------------------- peaks

std::uint8_t CBrzAudioControl::DecodePeak(std::uint8_t code)
{
    // The high four bits are an exponent and the low four a mantissa. Exponent 0 is linear; from 1
    // on an implied 16 joins the mantissa and each step doubles the value. The ranges meet without
    // a jump: 0x0F gives 960 and 0x10 gives 1024.
    const unsigned e = code >> 4;
    const unsigned m = code & 15;
    const std::uint64_t v = e == 0 ? (std::uint64_t(m) << 6) : (std::uint64_t(m | 16) << (e + 5));
    // The divisor is one above the value of code 0xDF, 31 << 18 = 8,126,464, so that code yields
    // 255 and 0xC0 yields 66. Higher codes exceed 255 and are clamped below. The product for 0xFF
    // passes 32 bits, hence the 64-bit type.
    const std::uint64_t level = v * 256 / 8126465;
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(level, 255));
}

void CBrzAudioControl::MdlBgTask()
{
    if (gpMeasure != nullptr)
        gpMeasure->startBkg("cBrzAudio::bgTask", false);
    GrabAudioPeaks();
    if (gpMeasure != nullptr)
        gpMeasure->endBkg();
}

bool CBrzAudioControl::GrabAudioPeaks()
{
    // Once per frame however many audio modules run.
    if (!PeakScheduler().IsNewEvenField(CSysLogServer::GetInstance().GetFieldStamp()))
        return false;
    return DecodePeaks();
}

bool CBrzAudioControl::DecodePeaks()
{
    if (m_block == nullptr)
        return false;
    // Read once into a local, so the test, the stored copy and the switch all see the same value
    // even if the microcode changes the byte meanwhile.
    const std::uint8_t code = m_block[CodeByte];
    if (code == 0 || m_block[RequestByte] != 0)
        return false;
    // Stored before the switch, so a code without a peak count still sets the entry width that
    // Wide() reports, although the call returns false.
    S_mControl_X[CodeAt] = code;
    unsigned count;
    switch (code) {
    case 64: count = 152; break;
    case 96: count = 216; break;
    case 192: count = 536; break;
    default: return false;
    }
    const volatile std::uint8_t* peaks = m_block + PeaksOffset;
    // The largest count, 536, ends exactly at the end of the copy: 1848 + 536 = 2384. A larger
    // count would need a larger ControlSize.
    for (unsigned i = 0; i < count; ++i)
        S_mControl_X[PeaksAt + i] = DecodePeak(peaks[i]);
    return true;
}

// ---------------------------------------------------------------- cBrzIn/Out

cBrzIn::cBrzIn()
{
    LogConstruction("cBrzIn");
}

cBrzOut::cBrzOut()
{
    LogConstruction("cBrzOut");
}

void cBrzOut::ItSendMdlCmd()
{
    if (gpMeasure != nullptr)
        gpMeasure->startInInt("cBrzAudioCtrl::ItSendCmd");
    SendRequests();
    if (gpMeasure != nullptr)
        gpMeasure->endInInt();
}

// Posts at most one request per call. The early returns leave the flags of unsent tables raised,
// so those tables go out on a later pass.
void cBrzOut::SendRequests()
{
    volatile std::uint8_t* block = Block();
    if (block == nullptr)
        return;
    bool sendSim;
    // State 0xFF causes the routing and gain tables to be sent again. It is set back to 0 at once,
    // while the raised flags carry the work over the following passes: routing inputs first
    // (0x01), then outputs (0x02), then both gain tables together (0x0C).
    if (block[StateByte] == 0xFF) {
        S_mSetSimRequired_B = S_mSetSomRequired_B = S_mSetInputGainsRequired_B = S_mSetOutputGainsRequired_B = true;
        block[StateByte] = 0;
        sendSim = true;
    } else {
        sendSim = S_mSetSimRequired_B;
        if (!sendSim && !S_mSetAesConfigRequired_B && !S_mSetSomRequired_B && !S_mSetInputGainsRequired_B &&
            !S_mSetOutputGainsRequired_B)
            return;
    }
    if (block[RequestByte] != 0)
        return; // the last request is not taken yet

    // The lock is raised before the state is read, and each way out from here has to lower it
    // again.
    block[LockByte] = 1;
    // The microcode may be busy with the block: wait for it, within budget.
    const unsigned long long start = GL_NqzTimer_O.GetCurrentTick();
    const unsigned long long budget = GL_NqzTimer_O.TimeToTick(HandshakeBudgetUs, 1000000);
    std::uint8_t state;
    // The value that ends the loop is kept, so the check after it judges the same reading and not
    // a newer one.
    while ((state = block[StateByte]) == 1) {
        if (GL_NqzTimer_O.IsTimeElapsed(start, budget)) {
            block[LockByte] = 0;
            ++S_mHandshakeGiveUps_U32;
            // The counter grows on each give-up, but the message appears only for the first in a
            // row; a wait that ends in time rearms it.
            if (!m_givingUp)
                CSysLogServer::GetInstance().mTavrolixSource.LogMessage(
                    ErrorChannel, 1, 0, 1, 1, "[BrzDrv] cBrzOut: audio microcode busy, tables held for a later field");
            m_givingUp = true;
            return;
        }
    }
    m_givingUp = false;
    // Neither idle nor busy: nothing is copied, and the flags stay up for the next pass.
    if (state != 0) {
        block[LockByte] = 0;
        return;
    }

    std::uint8_t bits = 0;
    if (sendSim) {
        // Each flag is cleared before its table is copied, so a Set call arriving during the copy
        // raises it again and the newer table is sent later.
        S_mSetSimRequired_B = false;
        CopyOut(block + PayloadAt, S_mControl_X + SimAt, SimBytes);
        CopyOut(block + SignalTypesBlockAt, S_mControl_X + SignalTypesAt, SignalTypeBytes);
        bits = RequestSim;
    }
    // AES bytes fit beside the input routing: 4 to 387 routing, 388 to 437 signal types, 438 to
    // 445 AES. Both together post 0x11.
    if (S_mSetAesConfigRequired_B) {
        S_mSetAesConfigRequired_B = false;
        CopyOut(block + AesBlockAt, S_mControl_X + AesAt, AesChips);
        bits |= RequestAes;
    } else if (!sendSim) {
        // Output routing fills bytes 4 to 699 and the codec types 700 to 715, overlapping the
        // other tables, so it travels alone.
        if (S_mSetSomRequired_B) {
            S_mSetSomRequired_B = false;
            CopyOut(block + PayloadAt, S_mControl_X + SomAt, SomBytes);
            CopyOut(block + CodecTypesBlockAt, S_mControl_X + CodecTypesAt, CodecTypes);
            bits |= RequestSom;
        } else if (S_mSetInputGainsRequired_B) {
            S_mSetInputGainsRequired_B = false;
            CopyOut(block + PayloadAt, S_mControl_X + InputGainsAt, InputGains);
            bits |= RequestInputGains;
            // The gain tables are neighbours, inputs at 4 to 347 and outputs at 348 to 695, so one
            // request can carry both.
            if (S_mSetOutputGainsRequired_B) {
                S_mSetOutputGainsRequired_B = false;
                CopyOut(block + OutputGainsBlockAt, S_mControl_X + OutputGainsAt, OutputGains);
                bits |= RequestOutputGains;
            }
        } else if (S_mSetOutputGainsRequired_B) {
            S_mSetOutputGainsRequired_B = false;
            CopyOut(block + OutputGainsBlockAt, S_mControl_X + OutputGainsAt, OutputGains);
            bits |= RequestOutputGains;
        }
    }
    S_mControl_X[BitsAt] = bits;
    // Written after the tables and before the lock is released, so the bits never precede the data
    // they announce.
    block[RequestByte] = bits;
    block[LockByte] = 0;
}

bool cBrzOut::CloseDsps()
{
    auto& source = CSysLogServer::GetInstance().mTavrolixSource;
    if (!HasWindow())
        return false;
    // The count must already be in the mailbox when this is called; with zero, no command is sent.
    const std::uint8_t count = Mailbox()[4];
    if (count == 0) {
        source.LogMessage(LogChannel, 3, 0, 0, 0, "UCODE COMMAND WARNING : no DSP to close");
        return false;
    }
    source.LogMessage(LogChannel, 3, 0, 0, 0, "UCODE COMMAND : CloseDsps (%d)", count);
    return SendCmd(68, false);
}
