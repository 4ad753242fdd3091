/*
 * Models a colour tagged with its encoding and a table of per-slot conversions to REC709 SDR.
 * Colour accessors check the tag first and yield 0 for the other encoding, so callers should look
 * at type before trusting a 0. Both types go to and from bytes through serialize and deserialize,
 * and have stream operators for text.
 */
#pragma once
// Colours of the multiviewer (YUV or ARGB, never converted between the two)
// and the colour conversion of its four conversion slots.
#include <cstdint>
#include <iosfwd>
#include <string>

namespace ZuqUtils {
class CSerializer;
}

namespace Vp4z {

// The numbers are part of the byte form, where the type word precedes the value.
enum ColorType : std::uint32_t { YUV = 0, ARGB = 1 };

class CColor {
public:
    CColor() = default;
    CColor(std::uint32_t value_, ColorType type_) : type(type_), value(value_) {}
    CColor(std::uint8_t y, std::uint8_t u, std::uint8_t v);
    CColor(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b);

    // No conversion between the encodings exists: these give 0.
    static std::uint32_t YUV2ARGB() { return 0; }
    static std::uint32_t YUV2ARGB(std::uint32_t) { return 0; }
    static std::uint32_t ARGB2YUV() { return 0; }
    static std::uint32_t ARGB2YUV(std::uint32_t) { return 0; }

    // Inside the class, plain YUV names this method, so the enumerator needs its Vp4z prefix.
    std::uint32_t YUV() const { return type == Vp4z::YUV ? value : ARGB2YUV(value); }
    std::uint32_t ARGB() const { return type == Vp4z::ARGB ? value : YUV2ARGB(value); }
    // Stores a value given in one encoding into the colour's own encoding.
    void YUV(std::uint32_t yuv) { value = type == Vp4z::YUV ? yuv : YUV2ARGB(yuv); }
    // A mismatch overwrites the old value with 0 instead of keeping it.
    void ARGB(std::uint32_t argb) { value = type == Vp4z::ARGB ? argb : ARGB2YUV(argb); }

    // The cast keeps the low 8 bits: 0x818010 gives Y 0x10, U 0x80, V 0x81.
    std::uint8_t Y() const { return static_cast<std::uint8_t>(YUV()); }
    std::uint8_t U() const { return static_cast<std::uint8_t>(YUV() >> 8); }
    std::uint8_t V() const { return static_cast<std::uint8_t>(YUV() >> 16); }
    std::uint8_t A() const { return static_cast<std::uint8_t>(ARGB() >> 24); }
    std::uint8_t R() const { return static_cast<std::uint8_t>(ARGB() >> 16); }
    std::uint8_t G() const { return static_cast<std::uint8_t>(ARGB() >> 8); }
    std::uint8_t B() const { return static_cast<std::uint8_t>(ARGB()); }

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    // The same number under different encodings is not equal.
    bool operator==(const CColor& other) const { return type == other.type && value == other.value; }
    bool operator!=(const CColor& other) const { return !(*this == other); }

    ColorType type = Vp4z::YUV;
    std::uint32_t value = 0;
};

// A slot is described by its bit in enableMask, its gamut and its range; the ConversionMode
// setters keep the three in step, whereas direct writes to the public fields do not.
class ColorConversion {
public:
    enum ColorGamut : std::uint32_t { Rec709 = 0, Rec2020 = 1 };
    // Mode numbers are computed from these values, so renumbering them changes the modes:
    // PQ_100_NITS is 4 + 1 = 5 from Rec2020 and 4 + 10 = 14 from Rec709.
    enum DynamicRange : std::uint32_t {
        SDR = 0,
        HLG = 1,
        SLOG3 = 2,
        VLOG = 3,
        PQ_100_NITS = 4,
        PQ_200_NITS = 5,
        PQ_1000_NITS = 6,
        PQ_2000_NITS = 7,
        PQ_4000_NITS = 8,
    };
    // 1-9: from Rec2020 with dynamic range mode - 1; 11-18: from Rec709 with
    // dynamic range mode - 10; 0 (and 10): none.
    enum Mode : std::uint32_t { NoConversionMode = 0 };
    static constexpr unsigned Slots = 4;

    static std::string Mode_toString(Mode mode);
    static std::string Gamut_toString(ColorGamut gamut);
    static std::string Dynamic_toString(DynamicRange dynamic);
    // Steps through 0..9 only; anything above 9 gives 0.
    static Mode NextMode(Mode mode);
    static Mode PrevMode(Mode mode);

    Mode ConversionMode(unsigned index) const;
    void ConversionMode(unsigned index, ColorGamut gamut, DynamicRange dynamic);
    void ConversionMode(unsigned index, Mode mode);
    void NoConversion(unsigned index);
    std::uint32_t EnableMask(unsigned index);
    std::uint32_t EnableMask() const { return enableMask; }
    // An index past the last slot gives the defaults instead of reading beyond the array.
    ColorGamut Gamut(unsigned index) const { return index < Slots ? gamut[index] : Rec709; }
    DynamicRange Dynamic(unsigned index) const { return index < Slots ? dynamic[index] : SDR; }

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    bool operator==(const ColorConversion& other) const;
    bool operator!=(const ColorConversion& other) const { return !(*this == other); }

    // Bit i belongs to slot i: conversions in slots 1 and 3 give 0xA.
    std::uint32_t enableMask = 0;
    ColorGamut gamut[Slots] = {Rec709, Rec709, Rec709, Rec709};
    DynamicRange dynamic[Slots] = {SDR, SDR, SDR, SDR};
};

std::ostream& operator<<(std::ostream& out, const CColor& value);
std::istream& operator>>(std::istream& in, CColor& value);
std::ostream& operator<<(std::ostream& out, const ColorConversion& value);
std::istream& operator>>(std::istream& in, ColorConversion& value);

} // namespace Vp4z
