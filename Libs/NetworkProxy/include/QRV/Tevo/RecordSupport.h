#pragma once
// Helpers shared by the records exchanged with the network proxy: keys,
// the derived comparison operators and byte-wise text and payload orders.
#include <QRV/Generic/Hash.h>
#include <QRV/Generic/Serialization/KLV.h>
#include <QRV/Generic/StackString.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace QRV::Tevo::Detail {

using QRV::Generic::Serialization::KLVReader;
using QRV::Generic::Serialization::KLVWriter;
using QRV::Generic::Serialization::NumericKey;

// Bytes compared as unsigned values; a run that is a prefix of the other orders first.
inline int CompareUnsigned(const void* a, std::size_t na, const void* b, std::size_t nb) noexcept
{
    const std::size_t n = na < nb ? na : nb;
    const int c = n ? std::memcmp(a, b, n) : 0;
    if (c != 0)
        return c;
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

template <std::uint32_t N>
inline int CompareUnsigned(const QRV::Generic::stack_string<N>& a, const QRV::Generic::stack_string<N>& b) noexcept
{
    return CompareUnsigned(a.data(), a.size(), b.data(), b.size());
}

inline int CompareUnsigned(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) noexcept
{
    return CompareUnsigned(a.data(), a.size(), b.data(), b.size());
}

// Element by element with the element's own `<`; a prefix orders first.
template <typename T>
inline bool ListLess(const std::vector<T>& a, const std::vector<T>& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace QRV::Tevo::Detail

// `>`, `<=` and `>=` of a record from its `<` (`!=` follows from `==`).
#define QRV_TEVO_ORDER_FROM_LESS(T)                                                   \
    inline bool operator>(const T& a, const T& b) { return b < a; }                   \
    inline bool operator<=(const T& a, const T& b) { return !(b < a); }               \
    inline bool operator>=(const T& a, const T& b) { return !(a < b); }
