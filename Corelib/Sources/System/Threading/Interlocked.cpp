/*
 * Offers atomic add, exchange and compare-exchange on integers, pointers and floating-point
 * values, built on the compiler's __atomic functions. The public overloads pick one of a few
 * templates by type; floating-point values travel through the integer templates as bit patterns.
 * Add, Increment and Decrement return the new value, whereas Exchange and CompareExchange return
 * the one found before. Each operation is sequentially consistent.
 */
#include "Core/System/Threading/Interlocked.hpp"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Jvx::Osa::Threading {

namespace {

template <class T>
T AddFetch(T* location, T value) noexcept
{
    // Two's complement wrap-around: do the arithmetic unsigned.
    using U = std::make_unsigned_t<T>;
    // Access through the unsigned counterpart of a signed type is allowed by the aliasing rules.
    // INT_MAX plus 1 thus wraps to INT_MIN.
    U* p = reinterpret_cast<U*>(location);
    return static_cast<T>(__atomic_add_fetch(p, static_cast<U>(value), __ATOMIC_SEQ_CST));
}

template <class T>
T Swap(T* location, T value) noexcept
{
    return __atomic_exchange_n(location, value, __ATOMIC_SEQ_CST);
}

template <class T>
T Cas(T* location, T value, T comparand) noexcept
{
    // The false asks for the strong form, which does not fail spuriously, so no retry loop is
    // needed. With 5 stored, comparand 5 and value 9, it stores 9 and returns 5; with 7 stored, it
    // changes nothing and returns 7.
    __atomic_compare_exchange_n(location, &comparand, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand; // holds the value found, whether or not it was replaced
}

// The builtin exchange takes integers and pointers, not floating-point types, so Bits must be an
// integer of the same size as F.
template <class F, class Bits>
F SwapBits(F* location, F value) noexcept
{
    Bits v;
    std::memcpy(&v, &value, sizeof v);
    Bits old = Swap(reinterpret_cast<Bits*>(location), v);
    F result;
    std::memcpy(&result, &old, sizeof result);
    return result;
}

// The comparison is of bits, not of numbers: 0.0 does not match a stored -0.0, while a NaN matches
// a NaN with the same bits.
template <class F, class Bits>
F CasBits(F* location, F value, F comparand) noexcept
{
    Bits v;
    Bits c;
    std::memcpy(&v, &value, sizeof v);
    std::memcpy(&c, &comparand, sizeof c);
    Bits old = Cas(reinterpret_cast<Bits*>(location), v, c);
    F result;
    std::memcpy(&result, &old, sizeof result);
    return result;
}

} // namespace

int Interlocked::Increment(int* location) noexcept { return AddFetch(location, 1); }
long long Interlocked::Increment(long long* location) noexcept { return AddFetch(location, 1LL); }
// As unsigned, -1 is all ones, and adding it modulo 2^32 takes one away: 5 becomes 4.
int Interlocked::Decrement(int* location) noexcept { return AddFetch(location, -1); }
long long Interlocked::Decrement(long long* location) noexcept { return AddFetch(location, -1LL); }
int Interlocked::Add(int* location, int value) noexcept { return AddFetch(location, value); }
long long Interlocked::Add(long long* location, long long value) noexcept { return AddFetch(location, value); }

int Interlocked::Exchange(int* location, int value) noexcept { return Swap(location, value); }
long long Interlocked::Exchange(long long* location, long long value) noexcept { return Swap(location, value); }
void* Interlocked::Exchange(void** location, void* value) noexcept { return Swap(location, value); }
double Interlocked::Exchange(double* location, double value) noexcept
{
    return SwapBits<double, std::uint64_t>(location, value);
}
float Interlocked::Exchange(float* location, float value) noexcept
{
    return SwapBits<float, std::uint32_t>(location, value);
}

int Interlocked::CompareExchange(int* location, int value, int comparand) noexcept
{
    return Cas(location, value, comparand);
}
long long Interlocked::CompareExchange(long long* location, long long value, long long comparand) noexcept
{
    return Cas(location, value, comparand);
}
void* Interlocked::CompareExchange(void** location, void* value, void* comparand) noexcept
{
    return Cas(location, value, comparand);
}
double Interlocked::CompareExchange(double* location, double value, double comparand) noexcept
{
    return CasBits<double, std::uint64_t>(location, value, comparand);
}
float Interlocked::CompareExchange(float* location, float value, float comparand) noexcept
{
    return CasBits<float, std::uint32_t>(location, value, comparand);
}

} // namespace Jvx::Osa::Threading
