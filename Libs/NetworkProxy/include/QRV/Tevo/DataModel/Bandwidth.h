/*
 * Keeps a rate as a single 64-bit count of bytes per second and converts only at the edges. The
 * three tagged integer types select the constructor that scales into that count, and the accessors
 * scale back, rounding down. Arithmetic, comparison and the literals act on the same count, so
 * values built from different units can be mixed freely. The free binary operators are generated
 * from the compound ones in the class.
 */
#pragma once
// A data rate in bytes per second, with its MB/s (2^20 bytes) and Mbit/s
// (10^6 bits) counts, integer arithmetic modulo 2^64 and its KLV form.
#include <QRV/Generic/Serialization/KLV.h>
#include <QRV/Generic/StrongType.h>

#include <compare>
#include <cstdint>

namespace QRV::Tevo::DataModel {

// Empty tags that make the three StrongType instances distinct types, so the overloaded Bandwidth
// constructors can tell a count of MB/s from a count of Mbit/s and apply the right factor.
struct _BytePerSecond {};
struct _Mbs {};
struct _Mbps {};

using BytePerSecond = QRV::Generic::StrongType<std::uint64_t, _BytePerSecond, QRV::Generic::integer_arithmetic>;
using Mbs = QRV::Generic::StrongType<std::uint32_t, _Mbs, QRV::Generic::integer_arithmetic>;
using Mbps = QRV::Generic::StrongType<std::uint32_t, _Mbps, QRV::Generic::integer_arithmetic>;

class Bandwidth : public QRV::Generic::Serialization::IKLVSerializable {
public:
    static constexpr std::uint32_t KeyValue = QRV::Generic::Hash::Crc32("Value");
    static constexpr std::uint64_t BytesPerMBs = 1048576u;
    // 10^6 bits divided by 8 bits per byte.
    static constexpr std::uint64_t BytesPerMbps = 125000u;

    Bandwidth() noexcept = default;
    Bandwidth(BytePerSecond rate) noexcept : m_rate(rate.Get()) {}
    // Counts are multiplied in 64 bits, so a large count does not wrap at 32 bits.
    Bandwidth(Mbs count) noexcept : m_rate(std::uint64_t(count.Get()) * BytesPerMBs) {}
    // Mbps(100) is stored as 12500000, and AsMbps gives 100 back: 12500000 * 8 / 1000000.
    Bandwidth(Mbps count) noexcept : m_rate(std::uint64_t(count.Get()) * BytesPerMbps) {}
    Bandwidth(const Bandwidth&) = default;
    Bandwidth& operator=(const Bandwidth&) = default;
    ~Bandwidth() override;

    BytePerSecond AsBytePerSecond() const noexcept { return BytePerSecond(m_rate); }
    // The shift by 20 divides by BytesPerMBs, so the two must change together. 3000000 bytes per
    // second gives 2. The cast loses nothing below 2^52 bytes per second.
    Mbs AsMBs() const noexcept { return Mbs(static_cast<std::uint32_t>(m_rate >> 20)); }
    Mbps AsMbps() const noexcept { return Mbps(static_cast<std::uint32_t>((m_rate * 8u) / 1000000u)); }

    Bandwidth& operator+=(const Bandwidth& b) noexcept { m_rate += b.m_rate; return *this; }
    Bandwidth& operator-=(const Bandwidth& b) noexcept { m_rate -= b.m_rate; return *this; }
    // Multiplies the raw byte counts: 2_MBs * 2_MBs is 2^42 bytes per second, not 4 MB/s. To scale
    // a rate, use the integer overload.
    Bandwidth& operator*=(const Bandwidth& b) noexcept { m_rate *= b.m_rate; return *this; }
    // The divisor must not be zero here or in the other division and remainder operators, since
    // integer division by zero is undefined.
    Bandwidth& operator/=(const Bandwidth& b) noexcept { m_rate /= b.m_rate; return *this; }
    Bandwidth& operator%=(const Bandwidth& b) noexcept { m_rate %= b.m_rate; return *this; }
    Bandwidth& operator+=(unsigned long long b) noexcept { m_rate += b; return *this; }
    Bandwidth& operator-=(unsigned long long b) noexcept { m_rate -= b; return *this; }
    Bandwidth& operator*=(unsigned long long b) noexcept { m_rate *= b; return *this; }
    Bandwidth& operator/=(unsigned long long b) noexcept { m_rate /= b; return *this; }
    Bandwidth& operator%=(unsigned long long b) noexcept { m_rate %= b; return *this; }

    // The prefix forms return a copy, so a change made to the result does not reach this object.
    Bandwidth operator++() noexcept { ++m_rate; return *this; }
    Bandwidth operator--() noexcept { --m_rate; return *this; }
    Bandwidth operator++(int) noexcept { Bandwidth old = *this; ++m_rate; return old; }
    Bandwidth operator--(int) noexcept { Bandwidth old = *this; --m_rate; return old; }

    friend bool operator==(const Bandwidth& a, const Bandwidth& b) noexcept { return a.m_rate == b.m_rate; }
    friend std::strong_ordering operator<=>(const Bandwidth& a, const Bandwidth& b) noexcept
    {
        return a.m_rate <=> b.m_rate;
    }

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    std::uint64_t m_rate = 0;
};

// The paste joins the operator with the equals sign, so + calls +=. The left operand is taken by
// value and serves as the result. The third form turns a left-hand integer into bytes per second
// first, which keeps the operand order right for -, / and %.
#define QRV_TEVO_BANDWIDTH_BINARY(op)                                                                  \
    inline Bandwidth operator op(Bandwidth a, const Bandwidth& b) noexcept { return a op## = b; }      \
    inline Bandwidth operator op(Bandwidth a, unsigned long long b) noexcept { return a op## = b; }    \
    inline Bandwidth operator op(unsigned long long a, const Bandwidth& b) noexcept                    \
    {                                                                                                  \
        Bandwidth r{BytePerSecond(a)};                                                                 \
        return r op## = b;                                                                             \
    }
QRV_TEVO_BANDWIDTH_BINARY(+)
QRV_TEVO_BANDWIDTH_BINARY(-)
QRV_TEVO_BANDWIDTH_BINARY(*)
QRV_TEVO_BANDWIDTH_BINARY(/)
QRV_TEVO_BANDWIDTH_BINARY(%)
#undef QRV_TEVO_BANDWIDTH_BINARY

// Literals: _Bs takes all 64 bits; _MBs and _Mbps take the literal's low 32 bits.
inline Bandwidth operator""_Bs(unsigned long long v) noexcept { return Bandwidth(BytePerSecond(v)); }
inline Bandwidth operator""_MBs(unsigned long long v) noexcept { return Bandwidth(Mbs(static_cast<std::uint32_t>(v))); }
inline Bandwidth operator""_Mbps(unsigned long long v) noexcept { return Bandwidth(Mbps(static_cast<std::uint32_t>(v))); }

} // namespace QRV::Tevo::DataModel
