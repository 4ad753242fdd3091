/*
 * Holds colours and colour-conversion settings and moves them between memory, the binary
 * serializer and a space-separated text form. A colour is one packed 32-bit word plus a type tag.
 * A conversion keeps a gamut and a dynamic range per slot, and the mode number that callers see is
 * computed from that pair on demand rather than stored. A bit mask records which slots really
 * convert; the two setters that take a new setting refresh it through EnableMask. Readers of both
 * forms must consume fields in exactly the order the writers produce them.
 */
#include <Vp4z/Color.h>

#include <ZuqUtils/Serializer.h>

#include <istream>
#include <ostream>

namespace Vp4z {

// Y sits in bits 0-7, U in 8-15 and V in 16-23, with the top byte zero: y=16, u=128, v=128 gives
// 0x808010.
CColor::CColor(std::uint8_t y, std::uint8_t u, std::uint8_t v)
    : type(Vp4z::YUV), value(std::uint32_t(v) << 16 | std::uint32_t(u) << 8 | y)
{
}

// The casts to 32 bits come before the shifts because a byte promotes to signed int, where an
// alpha of 128 or more shifted by 24 would reach the sign bit.
CColor::CColor(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    : type(Vp4z::ARGB), value(std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b)
{
}

void CColor::serialize(ZuqUtils::CSerializer& out) const
{
    out.push(static_cast<std::uint32_t>(type));
    out.push(value);
}

void CColor::deserialize(ZuqUtils::CSerializer& in)
{
    // The tag was pushed as 32 bits, so it is popped into a local of that width and only then cast
    // to the enum.
    std::uint32_t t = 0;
    in.pop(t);
    in.pop(value);
    type = static_cast<ColorType>(t);
}

std::ostream& operator<<(std::ostream& out, const CColor& value)
{
    // Text puts the packed value before the type, the reverse of serialize, so the two forms
    // cannot share a field order.
    return out << value.value << ' ' << static_cast<std::uint32_t>(value.type) << ' ';
}

std::istream& operator>>(std::istream& in, CColor& value)
{
    std::uint32_t v = 0, t = 0;
    // Both numbers must parse before either is stored; a failed read leaves the colour as it was.
    if (in >> v >> t) {
        value.value = v;
        value.type = static_cast<ColorType>(t);
    }
    return in;
}

std::string ColorConversion::Mode_toString(Mode mode)
{
    // Indexed by mode: 1-9 are the Rec2020 sources and 11-18 the Rec709 ones. Entries 0 and 10
    // both mean no conversion, 10 being the place Rec709 SDR to itself would take.
    static const char* const names[] = {
        "No Conversion",
        "REC2020-SDR -> REC709-SDR",
        "REC2020-HLG -> REC709-SDR",
        "REC2020-SLOG3 -> REC709-SDR",
        "REC2020-VLOG -> REC709-SDR",
        "REC2020-PQ 100 NITS -> REC709-SDR",
        "REC2020-PQ 200 NITS -> REC709-SDR",
        "REC2020-PQ 1000 NITS -> REC709-SDR",
        "REC2020-PQ 2000 NITS -> REC709-SDR",
        "REC2020-PQ 4000 NITS -> REC709-SDR",
        "No Conversion",
        "REC709-HLG -> REC709-SDR",
        "REC709-SLOG3 -> REC709-SDR",
        "REC709-VLOG -> REC709-SDR",
        "REC709-PQ 100 NITS -> REC709-SDR",
        "REC709-PQ 200 NITS -> REC709-SDR",
        "REC709-PQ 1000 NITS -> REC709-SDR",
        "REC709-PQ 2000 NITS -> REC709-SDR",
        "REC709-PQ 4000 NITS -> REC709-SDR",
    };
    return mode < sizeof names / sizeof names[0] ? names[mode] : "No Conversion";
}

std::string ColorConversion::Gamut_toString(ColorGamut gamut) { return gamut == Rec2020 ? "Rec2020" : "Rec709"; }

std::string ColorConversion::Dynamic_toString(DynamicRange dynamic)
{
    // The order must follow the DynamicRange values, since the enum is the index; values past the
    // end read as SDR.
    static const char* const names[] = {"SDR",         "HLG",         "SLOG3",        "VLOG",        "PQ_100_NITS",
                                        "PQ_200_NITS", "PQ_1000_NITS", "PQ_2000_NITS", "PQ_4000_NITS"};
    return dynamic < sizeof names / sizeof names[0] ? names[dynamic] : "SDR";
}

ColorConversion::Mode ColorConversion::NextMode(Mode mode)
{
    // Steps through 0 to 9 and wraps, so 9 goes to 0. The Rec709 modes 11-18 are not part of the
    // cycle and also lead to 0.
    return mode >= 9 ? Mode(0) : Mode(mode + 1);
}

ColorConversion::Mode ColorConversion::PrevMode(Mode mode)
{
    if (mode > 9)
        return Mode(0);
    return mode == 0 ? Mode(9) : Mode(mode - 1);
}

// Computes the mode from the stored pair. Rec2020 gives range + 1, so range 1 (HLG) is mode 2;
// Rec709 gives range + 10, so HLG is mode 11. Rec709 SDR is already the target and gives 0, as do
// a bad index and a range above 8.
ColorConversion::Mode ColorConversion::ConversionMode(unsigned index) const
{
    if (index >= Slots)
        return Mode(0);
    const std::uint32_t d = dynamic[index];
    if (gamut[index] == Rec2020)
        return d <= 8 ? Mode(d + 1) : Mode(0);
    return d >= 1 && d <= 8 ? Mode(10 + d) : Mode(0);
}

void ColorConversion::ConversionMode(unsigned index, ColorGamut g, DynamicRange d)
{
    if (index >= Slots)
        return;
    gamut[index] = g;
    dynamic[index] = d;
    EnableMask(index);
}

// Inverse of the getter: mode 5 stores Rec2020 with range 4, mode 14 stores Rec709 with range 4.
// Modes 0, 10 and above 18 store Rec709 SDR, which reads back as mode 0.
void ColorConversion::ConversionMode(unsigned index, Mode mode)
{
    if (index >= Slots)
        return;
    if (mode >= 1 && mode <= 9) {
        gamut[index] = Rec2020;
        dynamic[index] = DynamicRange(mode - 1);
    } else if (mode >= 11 && mode <= 18) {
        gamut[index] = Rec709;
        dynamic[index] = DynamicRange(mode - 10);
    } else {
        gamut[index] = Rec709;
        dynamic[index] = SDR;
    }
    EnableMask(index);
}

void ColorConversion::NoConversion(unsigned index)
{
    if (index >= Slots)
        return;
    gamut[index] = Rec709;
    dynamic[index] = SDR;
}

// Recomputes one slot's bit from its current mode and returns the whole mask. An index outside the
// slots changes nothing, so it can serve as a plain read. The shift needs Slots to be at most 32.
std::uint32_t ColorConversion::EnableMask(unsigned index)
{
    if (index < Slots) {
        if (ConversionMode(index) != 0)
            enableMask |= 1u << index;
        else
            enableMask &= ~(1u << index);
    }
    return enableMask;
}

void ColorConversion::serialize(ZuqUtils::CSerializer& out) const
{
    out.push(enableMask);
    for (unsigned i = 0; i < Slots; ++i) {
        out.push(static_cast<std::uint32_t>(gamut[i]));
        out.push(static_cast<std::uint32_t>(dynamic[i]));
    }
}

void ColorConversion::deserialize(ZuqUtils::CSerializer& in)
{
    // The mask is taken from the data as it stands and is not recomputed from the slots that
    // follow.
    in.pop(enableMask);
    for (unsigned i = 0; i < Slots; ++i) {
        std::uint32_t g = 0, d = 0;
        in.pop(g);
        in.pop(d);
        gamut[i] = ColorGamut(g);
        dynamic[i] = DynamicRange(d);
    }
}

bool ColorConversion::operator==(const ColorConversion& other) const
{
    if (enableMask != other.enableMask)
        return false;
    for (unsigned i = 0; i < Slots; ++i)
        if (gamut[i] != other.gamut[i] || dynamic[i] != other.dynamic[i])
            return false;
    return true;
}

std::ostream& operator<<(std::ostream& out, const ColorConversion& value)
{
    out << value.enableMask << ' ';
    for (unsigned i = 0; i < ColorConversion::Slots; ++i)
        out << static_cast<std::uint32_t>(value.gamut[i]) << ' ' << static_cast<std::uint32_t>(value.dynamic[i]) << ' ';
    return out;
}

std::istream& operator>>(std::istream& in, ColorConversion& value)
{
    // Parsing goes into a temporary, so a short or malformed text cannot leave the target with a
    // mix of old and new slots.
    ColorConversion read;
    in >> read.enableMask;
    for (unsigned i = 0; i < ColorConversion::Slots; ++i) {
        std::uint32_t g = 0, d = 0;
        in >> g >> d;
        read.gamut[i] = ColorConversion::ColorGamut(g);
        read.dynamic[i] = ColorConversion::DynamicRange(d);
    }
    if (in)
        value = read;
    return in;
}

} // namespace Vp4z
