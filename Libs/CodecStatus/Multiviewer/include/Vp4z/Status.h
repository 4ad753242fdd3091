/*
 * Holds the module's state as raw words and bytes, with small helpers that pick out single bits or
 * names. The records are independent and have fixed sizes on the wire where a WireSize is given.
 * The reset timings differ from the rest in that they combine one value per video standard with a
 * mask word, whose low bits stand for standards and whose top bit is a separate force flag.
 */
#pragma once
// State words read from the multiviewer: seamless protection of its two IP
// inputs, its FPGA configuration words, the reset timings of its IP receivers
// and the state of its two network ports.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace ZuqUtils {
class CSerializer;
}

namespace Vp4z {

class CSeamlessStatus {
public:
    static constexpr unsigned Inputs = 2;
    // Three arrays of two 32-bit words: 3 * 2 * 4 = 24 bytes.
    static constexpr unsigned WireSize = 24;

    // "none", "primary", "secondary"; empty for any other value.
    static std::string CurrentStreamName(std::uint32_t stream);

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    bool operator==(const CSeamlessStatus& other) const;
    bool operator!=(const CSeamlessStatus& other) const { return !(*this == other); }

    std::uint32_t info[Inputs] = {};
    std::uint32_t videoPresence[Inputs] = {};
    std::uint32_t currentStream[Inputs] = {};
};

class CFpgaConfigWords {
public:
    enum FpgaFeature_t : std::uint32_t { Feature0 = 0, Feature1 = 1, Feature2 = 2, Feature3 = 3 };

    bool FpgaFeature(FpgaFeature_t feature) const;

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    bool operator==(const CFpgaConfigWords& other) const { return word0 == other.word0 && word1 == other.word1; }
    bool operator!=(const CFpgaConfigWords& other) const { return !(*this == other); }

    std::uint32_t word0 = 0;
    std::uint32_t word1 = 0;
};

class CIpInResetTiming {
public:
    using IpRxResetStd = std::uint32_t; // video standard 0..7
    static constexpr unsigned Standards = 8;
    // Bit 31 lies clear of bits 0 to 7, which belong to the standards, so both uses fit in one
    // mask word.
    static constexpr std::uint32_t ForceApplyBit = 0x80000000u;

    virtual ~CIpInResetTiming() = default;

    void Set(IpRxResetStd standard, std::uint32_t value);
    // The all-ones result marks a standard above 7, but a stored timing of 0xFFFFFFFF reads the
    // same; check the range first if that matters.
    std::uint32_t Get(IpRxResetStd standard) const { return standard < Standards ? timing[standard] : 0xFFFFFFFFu; }
    std::uint32_t GetMask() const { return mask; }
    // Yields 0 or 1, while the overload without argument returns the whole word with the force
    // bit. For mask 0x80000005, standards 0 and 2 give 1 and standard 1 gives 0. The range check
    // also keeps the shift below 32.
    std::uint32_t GetMask(IpRxResetStd standard) const { return standard < Standards ? (mask >> standard) & 1u : 0; }
    // Adds the flag and leaves the standards' bits alone: 0x00000004 becomes 0x80000004.
    void SetForceApply() { mask |= ForceApplyBit; }
    bool IsForceApply() const { return (mask & ForceApplyBit) != 0; }
    void Reset();

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    bool operator==(const CIpInResetTiming& other) const;
    bool operator!=(const CIpInResetTiming& other) const { return !(*this == other); }

    std::uint32_t mask = 0;
    std::uint32_t timing[Standards] = {};
};

class CIpStatus {
public:
    static constexpr unsigned Ports = 2;
    static constexpr unsigned DataSize = 40;
    // Two 4-byte status words and two 40-byte data blocks: 8 + 80 = 88. Changing Ports or DataSize
    // means working this out again.
    static constexpr unsigned WireSize = 88;

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    bool operator==(const CIpStatus& other) const;
    bool operator!=(const CIpStatus& other) const { return !(*this == other); }

    std::uint32_t portStatus[Ports] = {};
    // Ten words per port, kept in the order the module sent its bytes.
    std::array<std::uint8_t, DataSize> portData[Ports] = {};
};

std::ostream& operator<<(std::ostream& out, const CSeamlessStatus& value);
std::istream& operator>>(std::istream& in, CSeamlessStatus& value);
std::ostream& operator<<(std::ostream& out, const CFpgaConfigWords& value);
std::istream& operator>>(std::istream& in, CFpgaConfigWords& value);
std::ostream& operator<<(std::ostream& out, const CIpInResetTiming& value);
std::istream& operator>>(std::istream& in, CIpInResetTiming& value);
std::ostream& operator<<(std::ostream& out, const CIpStatus& value);
std::istream& operator>>(std::istream& in, CIpStatus& value);

} // namespace Vp4z
