/*
 * Computes int hash codes for the basic types through one set of overloads. Values that fit an int
 * hash to themselves, wider ones go through Fold, and hashable objects answer for themselves.
 */
#include "Core/System/Hash.hpp"

#include <cstdint>
#include <cstring>

#include "Core/System/IHashable.hpp"

namespace Jvx::System {

namespace {

// XORs the upper half into the lower, so both halves count: 0x0000000100000002 gives 1 ^ 2 = 3.
int Fold(std::uint64_t bits) noexcept
{
    return static_cast<int>(static_cast<std::uint32_t>(bits >> 32) ^ static_cast<std::uint32_t>(bits));
}

} // namespace

int Hash::GetHashCode(IHashable const& x) { return x.GetHashCode(); }
int Hash::GetHashCode(void const* x) noexcept { return Fold(reinterpret_cast<std::uintptr_t>(x)); }
int Hash::GetHashCode(NullType const&) noexcept { return 0; }
int Hash::GetHashCode(bool const& x) noexcept { return x ? 1 : 0; }
int Hash::GetHashCode(signed char const& x) noexcept { return x; }
int Hash::GetHashCode(short const& x) noexcept { return x; }
int Hash::GetHashCode(unsigned char const& x) noexcept { return x; }
int Hash::GetHashCode(unsigned short const& x) noexcept { return x; }
int Hash::GetHashCode(int const& x) noexcept { return x; }
int Hash::GetHashCode(unsigned int const& x) noexcept { return static_cast<int>(x); }
// Small non-negative values keep their int hash, but negative ones do not: -1 folds to 0 here,
// while the int overload gives -1.
int Hash::GetHashCode(long long const& x) noexcept { return Fold(static_cast<std::uint64_t>(x)); }
int Hash::GetHashCode(unsigned long long const& x) noexcept { return Fold(x); }
// +0 and -0 are equal, so they hash alike (as Single and Double do).
int Hash::GetHashCode(float const& x) noexcept
{
    float const v = x == 0 ? 0.0f : x;
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return static_cast<int>(bits);
}
int Hash::GetHashCode(double const& x) noexcept
{
    double const v = x == 0 ? 0.0 : x;
    std::uint64_t bits;
    // Copying the bytes reads the bit pattern without breaking the aliasing rules.
    std::memcpy(&bits, &v, sizeof bits);
    return Fold(bits);
}

} // namespace Jvx::System
