/*
 * Wrapping a plain value in a class template with a tag makes identifiers of the same underlying
 * type incompatible, so that a Pid cannot be passed where a Tid is expected. Going in takes an
 * explicit constructor and coming out takes Get(). The third parameter decides whether the
 * arithmetic operators take part in overload resolution; comparison and hashing work under either
 * policy.
 */
#pragma once
// A typed wrapper of one value: each Tag gives a distinct type. With the policy
// integer_arithmetic the integer operators work on the wrapped value.
#include <compare>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace QRV::Generic {

struct no_arithmetic {};
struct integer_arithmetic {};

template <typename T, typename Tag, typename Arithmetic = no_arithmetic>
class StrongType {
public:
    using value_type = T;
    using tag_type = Tag;

    constexpr StrongType() noexcept : m_value{} {}
    constexpr explicit StrongType(T value) noexcept : m_value(value) {}

    constexpr T Get() const noexcept { return m_value; }
    // Gives write access to the raw value, even under no_arithmetic.
    constexpr T& Get() noexcept { return m_value; }

    friend constexpr bool operator==(const StrongType&, const StrongType&) = default;
    friend constexpr auto operator<=>(const StrongType&, const StrongType&) = default;

    // Each arithmetic operator requires this, so using one on a Pid fails to compile.
    static constexpr bool arithmetic = std::is_same_v<Arithmetic, integer_arithmetic>;

// The cast back to T is needed because small integers are promoted to int: with std::uint8_t, 250
// + 10 is 260 and is stored as 4. Division and remainder do not check for a zero divisor.
#define QRV_STRONG_BINARY(op)                                                             \
    friend constexpr StrongType operator op(StrongType a, StrongType b) noexcept          \
        requires arithmetic                                                               \
    { return StrongType(static_cast<T>(a.m_value op b.m_value)); }                        \
    constexpr StrongType& operator op##=(StrongType b) noexcept                           \
        requires arithmetic                                                               \
    { m_value = static_cast<T>(m_value op b.m_value); return *this; }
    QRV_STRONG_BINARY(+)
    QRV_STRONG_BINARY(-)
    QRV_STRONG_BINARY(*)
    QRV_STRONG_BINARY(/)
    QRV_STRONG_BINARY(%)
    QRV_STRONG_BINARY(&)
    QRV_STRONG_BINARY(|)
    QRV_STRONG_BINARY(^)
#undef QRV_STRONG_BINARY

    constexpr StrongType& operator++() noexcept requires arithmetic { ++m_value; return *this; }
    constexpr StrongType operator++(int) noexcept requires arithmetic { StrongType t = *this; ++m_value; return t; }
    constexpr StrongType& operator--() noexcept requires arithmetic { --m_value; return *this; }
    constexpr StrongType operator--(int) noexcept requires arithmetic { StrongType t = *this; --m_value; return t; }

private:
    T m_value;
};

// Tags of this library.
struct _Pid {};
struct _Tid {};
struct _sCpuId {};

using Pid = StrongType<std::uint32_t, _Pid>;
using Tid = StrongType<std::uint32_t, _Tid>;
using CpuId = StrongType<std::uint32_t, _sCpuId>;

} // namespace QRV::Generic

// Lets wrapped values be keys of unordered containers; the hash equals that of the raw value.
template <typename T, typename Tag, typename A>
struct std::hash<QRV::Generic::StrongType<T, Tag, A>> {
    std::size_t operator()(const QRV::Generic::StrongType<T, Tag, A>& v) const noexcept
    {
        return std::hash<T>{}(v.Get());
    }
};
