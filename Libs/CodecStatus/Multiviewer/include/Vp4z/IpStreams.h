/*
 * Three independent records move between memory and the module's byte stream through paired
 * serialize and deserialize calls, and to and from text through the stream operators. Each has a
 * virtual destructor, so an object also holds hidden type data and must not be copied bytewise
 * into a datagram. Fields are public, which means that a direct assignment bypasses the range
 * checks of the setters.
 */
#pragma once
// Parameters of the multiviewer's IP input and output streams and the MAC
// addresses of its interfaces. The numbered fields are the module's own
// settings, carried without interpretation.
#include <cstdint>
#include <iosfwd>

namespace ZuqUtils {
class CSerializer;
}

namespace Vp4z {

class CIpInStreamParams {
public:
    enum InId : std::uint32_t { Input0 = 0, Input1 = 1 };
    // Counts from 1, unlike the index of CMacAddrs::Sfp, which counts from 0; a zeroed field would
    // match neither enumerator.
    enum Sfp : std::uint32_t { Sfp1 = 1, Sfp2 = 2 };
    // Sum of the field widths, not sizeof: eight 32-bit fields make 32 bytes and four 16-bit
    // fields make 8. A new field has to be added here too.
    static constexpr unsigned WireSize = 40;

    virtual ~CIpInStreamParams() = default;

    // 0 when stored, 1 (nothing changed) for a value out of range.
    int InChannel(InId id);
    int SFP(Sfp sfp);

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    bool operator==(const CIpInStreamParams& other) const;
    bool operator!=(const CIpInStreamParams& other) const { return !(*this == other); }

    InId inChannel = Input0;
    Sfp sfp = Sfp1;
    std::uint32_t in3 = 0;
    std::uint32_t in4 = 0;
    std::uint32_t in5 = 0;
    std::uint16_t in6 = 0;
    std::uint16_t in7 = 0;
    std::uint32_t in8 = 0;
    std::uint32_t in9 = 0;
    std::uint32_t in10 = 0;
    std::uint16_t in11 = 0;
    std::uint16_t in12 = 0;
};

class CIpOutStreamParams {
public:
    // Six 32-bit fields (24 bytes), four 16-bit ones (8) and the four single bytes would be 36;
    // index, out5, out8, out11 and out12 are the 32-bit ones, so the sum is 20 + 8 + 4 = 32.
    static constexpr unsigned WireSize = 32;

    virtual ~CIpOutStreamParams() = default;

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    bool operator==(const CIpOutStreamParams& other) const;
    bool operator!=(const CIpOutStreamParams& other) const { return !(*this == other); }

    std::uint32_t index = 0;
    std::uint8_t out1 = 0;
    std::uint8_t out2 = 0;
    std::uint8_t out3 = 0;
    std::uint8_t out4 = 0;
    std::uint32_t out5 = 0;
    std::uint16_t out6 = 0;
    std::uint16_t out7 = 0;
    std::uint32_t out8 = 0;
    std::uint16_t out9 = 0;
    std::uint16_t out10 = 0;
    std::uint32_t out11 = 0;
    std::uint32_t out12 = 0;
};

class CMacAddrs {
public:
    static constexpr unsigned WireSize = 32;

    virtual ~CMacAddrs() = default;

    // The argument count picks the overload: address and index write, an index alone reads. An
    // index above 1 is dropped without any sign to the caller.
    void Hps(std::uint64_t mac, unsigned i)
    {
        if (i < 2)
            hps[i] = mac;
    }
    void Sfp(std::uint64_t mac, unsigned i)
    {
        if (i < 2)
            sfp[i] = mac;
    }
    // Returns 0 for a bad index, which looks the same as an address that was never set.
    std::uint64_t Hps(unsigned i) const { return i < 2 ? hps[i] : 0; }
    std::uint64_t Sfp(unsigned i) const { return i < 2 ? sfp[i] : 0; }

    void serialize(ZuqUtils::CSerializer& out) const;
    void deserialize(ZuqUtils::CSerializer& in);

    bool operator==(const CMacAddrs& other) const;
    bool operator!=(const CMacAddrs& other) const { return !(*this == other); }

    std::uint64_t hps[2] = {};
    std::uint64_t sfp[2] = {};
};

std::ostream& operator<<(std::ostream& out, const CIpInStreamParams& value);
std::istream& operator>>(std::istream& in, CIpInStreamParams& value);
std::ostream& operator<<(std::ostream& out, const CIpOutStreamParams& value);
std::istream& operator>>(std::istream& in, CIpOutStreamParams& value);
std::ostream& operator<<(std::ostream& out, const CMacAddrs& value);
std::istream& operator>>(std::istream& in, CMacAddrs& value);

} // namespace Vp4z
