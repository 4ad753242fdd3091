/*
 * Converts time codes between a running count of fields, separate hours to fields, and a packed
 * word with decimal digits in bit groups. sHMSF is the middle form: codec2irq unpacks a word and
 * sums it through ToFields, while irq2codec splits a count with irq2hmsf and packs the digits. The
 * word has no room for days, so they are lost on that path. The 50 or 60 Hz setting picks the day
 * length and the bit positions.
 */
#include <Qrv/TimePoints/TcConverter.h>

namespace {
// Fields in a day: 86,400 s times 50 or 60, while the drop-frame day is 24 hours of 215,784.
constexpr std::uint32_t k50Day = 4320000, k60Day = 5184000, kDropDay = 5178816;

struct FlagBits {
    std::uint32_t flag, bit60, bit50;
};
constexpr FlagBits kFlagBits[] = {
    {TC_FLAG_DROP_FRAME, 6, 6}, {TC_FLAG_COLOR_FRAME, 7, 7}, {TC_FLAG_BGF0, 23, 15},
    {TC_FLAG_BGF2, 31, 23},     {TC_FLAG_BGF1, 30, 30},
};

std::uint32_t Bits(std::uint32_t w, int lo, int count) { return (w >> lo) & ((1u << count) - 1); }
} // namespace

std::uint32_t TcConverter::ToFields(sHMSF t, bool is60Hz, bool dropFrame) noexcept
{
    if (!is60Hz)
        return t.day * k50Day + t.hour * 180000u + t.minute * 3000u + t.second * 50u + t.frame * 2u + t.field;
    if (!dropFrame)
        return t.day * k60Day + t.hour * 216000u + t.minute * 3600u + t.second * 60u + t.frame * 2u + t.field;
    // A minute counts 3,596 fields instead of 3,600, and every tenth gets the 4 back. Minute 1,
    // second 0, frame 2 gives 3,596 + 4 = 3,600, directly after 3,599 for minute 0, second 59,
    // frame 29, field 1.
    return t.day * kDropDay + t.hour * 215784u + t.minute * 3596u + (t.minute / 10u) * 4u + t.second * 60u +
           t.frame * 2u + t.field;
}

std::uint32_t TcConverter::hmsf2irq(sHMSF t) const noexcept { return ToFields(t, m_is60Hz, m_isDropFrame); }

sHMSF TcConverter::irq2hmsf(std::uint32_t n) const noexcept
{
    sHMSF t;
    std::uint32_t r;
    if (!m_is60Hz) {
        t.day = static_cast<std::uint16_t>(n / k50Day);
        r = n % k50Day;
        t.hour = static_cast<std::uint8_t>(r / 180000u);
        r %= 180000u;
        t.minute = static_cast<std::uint8_t>(r / 3000u);
        r %= 3000u;
        t.second = static_cast<std::uint8_t>(r / 50u);
        r %= 50u;
        t.frame = static_cast<std::uint8_t>(r / 2u);
        t.field = static_cast<std::uint8_t>(r % 2u);
        return t;
    }
    if (m_isDropFrame) {
        t.day = static_cast<std::uint16_t>(n / kDropDay);
        r = n % kDropDay;
        // Add 4 fields for every dropped minute start before r, to a fixed point.
        std::uint32_t s = 0, d = 0;
        // One pass may not be enough, as the added fields can cross another minute: 7,196 becomes
        // 7,200, then 7,204, which splits into minute 2, second 0, frame 2.
        do {
            s += d;
            const std::uint32_t e = r / 3600u - r / 36000u;
            d = e - s;
            r += 4u * d;
        } while (d != 0);
    } else {
        t.day = static_cast<std::uint16_t>(n / k60Day);
        r = n % k60Day;
    }
    t.hour = static_cast<std::uint8_t>(r / 216000u);
    r %= 216000u;
    t.minute = static_cast<std::uint8_t>(r / 3600u);
    r %= 3600u;
    t.second = static_cast<std::uint8_t>(r / 60u);
    r %= 60u;
    t.frame = static_cast<std::uint8_t>(r / 2u);
    t.field = static_cast<std::uint8_t>(r % 2u);
    return t;
}

std::uint32_t TcConverter::codec2irq(std::uint32_t w, bool hasFieldMark) const noexcept
{
    if ((w >> 24) == 0xFF)
        return 0xFFFFFFFFu;
    sHMSF t;
    t.hour = static_cast<std::uint8_t>(10 * Bits(w, 28, 2) + Bits(w, 24, 4));
    t.minute = static_cast<std::uint8_t>(10 * Bits(w, 20, 3) + Bits(w, 16, 4));
    t.second = static_cast<std::uint8_t>(10 * Bits(w, 12, 3) + Bits(w, 8, 4));
    t.frame = static_cast<std::uint8_t>(10 * Bits(w, 4, 2) + Bits(w, 0, 4));
    if (hasFieldMark)
        t.field = static_cast<std::uint8_t>(m_is60Hz ? Bits(w, 15, 1) : Bits(w, 31, 1));
    // The word's own drop bit decides here, not m_isDropFrame.
    const bool drop = Bits(w, 6, 1) != 0;
    std::uint32_t n = ToFields(t, m_is60Hz, drop);
    if (m_is60Hz && !drop)
        n |= 0x80000000u;
    return n;
}

TC_FLAGS TcConverter::codec2flags(std::uint32_t w) const noexcept
{
    std::uint32_t flags = 0;
    for (const FlagBits& f : kFlagBits)
        if (w & (1u << (m_is60Hz ? f.bit60 : f.bit50)))
            flags |= f.flag;
    return static_cast<TC_FLAGS>(flags);
}

std::uint32_t TcConverter::irq2codec(std::uint32_t fields) const noexcept
{
    const sHMSF t = irq2hmsf(fields & 0x7FFFFFFFu);
    std::uint32_t w = 0;
    w |= (t.hour / 10u) << 28 | (t.hour % 10u) << 24;
    w |= (t.minute / 10u) << 20 | (t.minute % 10u) << 16;
    w |= (t.second / 10u) << 12 | (t.second % 10u) << 8;
    w |= (t.frame / 10u) << 4 | (t.frame % 10u);
    // The mark goes in the bit that kFlagBits leaves free at this rate, 15 for 60 Hz and 31 for 50
    // Hz.
    if (t.field)
        w |= m_is60Hz ? (1u << 15) : (1u << 31);
    if (m_is60Hz && m_isDropFrame)
        w |= 1u << 6;
    return w;
}

std::uint32_t TcConverter::irq2codec(std::uint32_t fields, TC_FLAGS flags) const noexcept
{
    // Flags only add bits, so a drop bit set from m_isDropFrame stays even if flags lack it.
    std::uint32_t w = irq2codec(fields);
    for (const FlagBits& f : kFlagBits)
        if (flags & f.flag)
            w |= 1u << (m_is60Hz ? f.bit60 : f.bit50);
    return w;
}
