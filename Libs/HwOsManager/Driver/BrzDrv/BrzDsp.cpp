/*
 * Puts video effects into records of the shared RAM by two routes. The cBrzDsp setters change one
 * process-wide copy and mark the fields that differ in a mask per unit; S_FlushComRam later
 * carries just those fields out and clears the masks. Closing a DSP goes through the mailbox
 * instead, as a request with room for 48 units. cBrzHdEffect has no copy to flush: its setters
 * write straight into the record and keep the last values for reading back.
 */
#include "BrzDsp.h"
#include "LeBytes.h"

#include <cstddef>
#include <cstring>

static_assert(offsetof(DSP_CHANNEL_EFFECT, slide) == 2 && offsetof(DSP_CHANNEL_EFFECT, effectState) == 5);
// The 145 bytes are one count and three arrays of 48, laid out from mailbox offset 4: units at 5,
// first values at 53, second values at 101, ending before 149.
static_assert(sizeof(CHNL_MGR_CLOSE_DSP_COMMAND_PARAMS) == 145);

std::uint8_t cBrzDsp::S_mpDspEffectBuffer_X[cBrzDsp::Units * cBrzDsp::RecordSize] = {};
std::uint8_t cBrzDsp::S_mpDspModified_U8[cBrzDsp::Units] = {};

namespace {

// Offsets in a DSP effect record.
constexpr std::size_t SlideDefAt = 0, SlideAt = 2, SlideDefByteAt = 4, StartAt = 5, EffectAt = 6;
// Offsets of the close request in the mailbox.
constexpr std::size_t CloseCountAt = 4, CloseUnitsAt = 5, CloseAAt = 53, CloseBAt = 101;

} // namespace

using BrzBytes::Load16;
using BrzBytes::Store16;
using BrzBytes::Store32;

// ------------------------------------------------------------------ cBrzDsp

cBrzDsp::cBrzDsp(unsigned char n) : m_unit(n)
{
    if (n >= Units) {
        LogFault("cBrzDsp", __LINE__);
    } else {
        // Unit 0 loads the copy for all 48 units and clears every mask, so it has to be
        // constructed before another unit's setters are used; building it later drops changes not
        // yet flushed.
        if (n == 0) {
            if (HasWindow()) {
                const volatile std::uint8_t* from = Mailbox() + EffectsOffset;
                for (std::size_t i = 0; i < sizeof S_mpDspEffectBuffer_X; ++i)
                    S_mpDspEffectBuffer_X[i] = from[i];
            }
            std::memset(S_mpDspModified_U8, 0, sizeof S_mpDspModified_U8);
        }
        m_record = S_mpDspEffectBuffer_X + RecordSize * n;
    }
    LogConstruction("cBrzDsp", n);
}

void cBrzDsp::StartEffect(unsigned char start, unsigned char b)
{
    if (IsInert())
        return;
    // A nonzero start is stored as 1 and zero as 2, which leaves 0 for the flush to mark the
    // request as sent. The same request made again after a flush therefore differs from the copy
    // and goes out once more.
    const std::uint8_t wanted = start != 0 ? 1 : 2;
    std::uint8_t& mask = S_mpDspModified_U8[m_unit];
    if (m_record[StartAt] != wanted) {
        mask |= DirtyStart;
        m_record[StartAt] = wanted;
    }
    if (m_record[EffectAt] != b) {
        mask |= DirtyEffect;
        m_record[EffectAt] = b;
    }
}

void cBrzDsp::DefSlide(unsigned short v, unsigned char b)
{
    if (IsInert())
        return;
    std::uint8_t& mask = S_mpDspModified_U8[m_unit];
    // Each value has its own dirty bit, so changing v alone leaves b in the shared record
    // untouched.
    if (Load16(m_record + SlideDefAt) != v) {
        mask |= DirtySlideDef;
        Store16(m_record + SlideDefAt, v);
    }
    if (m_record[SlideDefByteAt] != b) {
        mask |= DirtySlideDefByte;
        m_record[SlideDefByteAt] = b;
    }
}

void cBrzDsp::Slide(unsigned short pos)
{
    if (IsInert())
        return;
    if (Load16(m_record + SlideAt) != pos) {
        S_mpDspModified_U8[m_unit] |= DirtySlide;
        Store16(m_record + SlideAt, pos);
    }
}

bool cBrzDsp::CloseDsp(int a, int b)
{
    if (IsInert() || !ClaimMailbox())
        return false;
    // A request for one unit: the unit and both values go into slot 0 of their arrays.
    Put8(CloseCountAt, 1);
    Put8(CloseUnitsAt, m_unit);
    Put8(CloseAAt, static_cast<std::uint8_t>(a));
    Put8(CloseBAt, static_cast<std::uint8_t>(b));
    return SendCmd(CloseCommand, false);
}

void cBrzDsp::PrepareDspClosure(unsigned char slot, int a, int b)
{
    if (IsInert() || slot >= Units || !ClaimMailbox())
        return;
    Put8(CloseUnitsAt + slot, m_unit);
    Put8(CloseAAt + slot, static_cast<std::uint8_t>(a));
    Put8(CloseBAt + slot, static_cast<std::uint8_t>(b));
    // The count follows the slot filled last, so slots must be filled upwards from 0 without gaps:
    // slots 0, 1 and 2 leave a count of 3, while filling slot 0 last would leave 1.
    Put8(CloseCountAt, static_cast<std::uint8_t>(slot + 1));
}

void cBrzDsp::S_FlushComRam(_MMAP_COMRAM* window)
{
    if (window == nullptr)
        return;
    volatile std::uint8_t* shared = reinterpret_cast<volatile std::uint8_t*>(window) + EffectsOffset;
    for (unsigned k = 0; k < Units; ++k) {
        const std::uint8_t mask = S_mpDspModified_U8[k];
        if (mask == 0)
            continue;
        std::uint8_t* copy = S_mpDspEffectBuffer_X + RecordSize * k;
        volatile std::uint8_t* to = shared + RecordSize * k;
        if (mask & DirtyStart) {
            to[StartAt] = copy[StartAt];
            copy[StartAt] = 0; // a request goes out once
        }
        if (mask & DirtyEffect)
            to[EffectAt] = copy[EffectAt];
        if (mask & DirtySlideDef)
            Store16(to + SlideDefAt, Load16(copy + SlideDefAt));
        if (mask & DirtySlideDefByte)
            to[SlideDefByteAt] = copy[SlideDefByteAt];
        if (mask & DirtySlide)
            Store16(to + SlideAt, Load16(copy + SlideAt));
        S_mpDspModified_U8[k] = 0;
    }
}

// ------------------------------------------------------------- cBrzHdEffect

namespace {
constexpr std::size_t EnableAt = 0, StatusAt = 1, ModeAt = 2, SwapAt = 3, HdSlideAt = 4, Width1At = 6, Width2At = 7,
                      BorderAt = 8, WallAt = 12, Mix2At = 16;
} // namespace

cBrzHdEffect::cBrzHdEffect(unsigned char n)
{
    if (n >= Units) {
        LogFault("cBrzHdEffect", __LINE__);
    } else if (HasWindow()) {
        // Set first, because Mode writes nothing while the unit is inert. The border widths are
        // read back from the record rather than preset, so LastBorderWidth starts from what is
        // already there.
        m_record = Mailbox() + EffectsOffset + RecordSize * n;
        Mode(tBrzHdEffectMode(3));
        Store16(m_record + HdSlideAt, 0);
        m_record[SwapAt] = 0;
        m_width[0] = m_record[Width1At];
        m_width[1] = m_record[Width2At];
        PutColour(BorderAt, m_border, 224, 128, 128);
    }
    LogConstruction("cBrzHdEffect", n);
}

void cBrzHdEffect::Enable(int a, int b)
{
    if (IsInert())
        return;
    // Preset before the enable bits change, so EnableSt gives 0xFF until the byte is written again
    // and an older status cannot pass for the new one.
    m_record[StatusAt] = 0xFF;
    m_record[EnableAt] = static_cast<std::uint8_t>((a != 0 ? 1 : 0) | (b != 0 ? 2 : 0));
}

unsigned char cBrzHdEffect::EnableSt() const
{
    return IsInert() ? 0 : m_record[StatusAt];
}

void cBrzHdEffect::Mode(tBrzHdEffectMode m)
{
    static constexpr std::uint8_t Codes[] = {1, 5, 3, 7, 6, 4, 2};
    if (IsInert())
        return;
    m_mode = m;
    // Mode 3 is stored as 7, for instance. A mode of 7 or more has no code: the record keeps its
    // earlier one, though LastMode returns the new value.
    if (static_cast<std::uint32_t>(m) < sizeof Codes)
        m_record[ModeAt] = Codes[static_cast<std::uint32_t>(m)];
}

void cBrzHdEffect::Slide(unsigned short pos, VIDEO_FX_MIX mix)
{
    if (IsInert())
        return;
    if (pos > MaxSlide)
        pos = MaxSlide;
    m_slide = pos;
    // The position takes bits 0 to 10 and the mix starts at bit 12: position 1024 with mix 2 gives
    // 0x2400.
    Store16(m_record + HdSlideAt, static_cast<std::uint16_t>(pos | (static_cast<std::uint32_t>(mix) << 12)));
}

void cBrzHdEffect::Swap(short s)
{
    if (IsInert())
        return;
    // The record takes the low byte only, while LastSwap returns the full short.
    m_record[SwapAt] = static_cast<std::uint8_t>(s);
    m_swap = s;
}

void cBrzHdEffect::BorderWidth(unsigned char w1, unsigned char w2)
{
    if (IsInert())
        return;
    auto clamp = [](unsigned char w) { return w < MinBorder ? MinBorder : (w > MaxBorder ? MaxBorder : w); };
    m_width[0] = clamp(w1);
    m_width[1] = clamp(w2);
    m_record[Width1At] = m_width[0];
    m_record[Width2At] = m_width[1];
}

void cBrzHdEffect::PutColour(std::size_t offset, Colour& keep, unsigned char c1, unsigned char c2, unsigned char c3)
{
    keep = Colour{c1, c2, c3};
    // The first component lands in bits 16 to 23: 224, 128, 128 is stored as 0x00E08080.
    Store32(m_record + offset, (std::uint32_t(c1) << 16) | (std::uint32_t(c2) << 8) | c3);
}

void cBrzHdEffect::BorderColor(unsigned char c1, unsigned char c2, unsigned char c3)
{
    if (!IsInert())
        PutColour(BorderAt, m_border, c1, c2, c3);
}

void cBrzHdEffect::WallColor(unsigned char c1, unsigned char c2, unsigned char c3)
{
    if (!IsInert())
        PutColour(WallAt, m_wall, c1, c2, c3);
}

void cBrzHdEffect::Mix2Color(unsigned char c1, unsigned char c2, unsigned char c3)
{
    if (!IsInert())
        PutColour(Mix2At, m_mix2, c1, c2, c3);
}
