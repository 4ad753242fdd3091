/*
 * Gives equality and three-way order for primitives, raw pointers, objects and null markers. For
 * CompareTo only the sign of the result matters: the narrow integer types return a plain
 * difference, the wider ones -1, 0 or 1. Objects are left to the left operand's own method.
 */
#include "Core/System/Compare.hpp"

#include <cstdint>

#include "Core/System/IComparable.hpp"
#include "Core/System/Object.hpp"

namespace Jvx::System {

namespace {

// Compares instead of subtracting, because a difference such as INT_MAX - (-1) would overflow int.
template <class T>
int Order(T a, T b) noexcept
{
    return a < b ? -1 : (a == b ? 0 : 1);
}

} // namespace

// Compares addresses, not what they point to.
bool Compare::Equals(void const* a, void const* b) noexcept { return a == b; }
bool Compare::Equals(Object const& a, Object const& b) { return a.Equals(b); }
bool Compare::Equals(NullType const&, NullType const&) noexcept { return true; }
bool Compare::Equals(bool a, bool b) noexcept { return a == b; }
bool Compare::Equals(char a, char b) noexcept { return a == b; }
bool Compare::Equals(signed char a, signed char b) noexcept { return a == b; }
bool Compare::Equals(short a, short b) noexcept { return a == b; }
bool Compare::Equals(int a, int b) noexcept { return a == b; }
bool Compare::Equals(long long a, long long b) noexcept { return a == b; }
bool Compare::Equals(unsigned char a, unsigned char b) noexcept { return a == b; }
bool Compare::Equals(unsigned short a, unsigned short b) noexcept { return a == b; }
bool Compare::Equals(unsigned int a, unsigned int b) noexcept { return a == b; }
bool Compare::Equals(unsigned long long a, unsigned long long b) noexcept { return a == b; }
// IEEE rules apply: NaN is unequal even to itself, and 0.0 equals -0.0.
bool Compare::Equals(float a, float b) noexcept { return a == b; }
bool Compare::Equals(double a, double b) noexcept { return a == b; }

int Compare::CompareTo(IComparable const& a, IComparable const& b) { return a.CompareTo(b); }
int Compare::CompareTo(NullType const&, NullType const&) noexcept { return 0; }
// False sorts before true: 0 - 1 = -1.
int Compare::CompareTo(bool a, bool b) noexcept { return static_cast<int>(a) - static_cast<int>(b); }
int Compare::CompareTo(char a, char b) noexcept
{
    // The casts give one order on every platform, whether or not plain char is signed: byte 0xE9
    // counts as -23 and sorts before 'A'.
    return static_cast<int>(static_cast<signed char>(a)) - static_cast<int>(static_cast<signed char>(b));
}
// Both operands are promoted to int, so the extreme case -128 - 127 = -255 still fits.
int Compare::CompareTo(signed char a, signed char b) noexcept { return a - b; }
int Compare::CompareTo(short a, short b) noexcept { return a - b; }
int Compare::CompareTo(unsigned char a, unsigned char b) noexcept { return static_cast<int>(a) - static_cast<int>(b); }
int Compare::CompareTo(unsigned short a, unsigned short b) noexcept
{
    return static_cast<int>(a) - static_cast<int>(b);
}
int Compare::CompareTo(int a, int b) noexcept { return Order(a, b); }
int Compare::CompareTo(unsigned int a, unsigned int b) noexcept { return Order(a, b); }
int Compare::CompareTo(long long a, long long b) noexcept { return Order(a, b); }
int Compare::CompareTo(unsigned long long a, unsigned long long b) noexcept { return Order(a, b); }
// With a NaN on either side both tests fail and the result is 1.
int Compare::CompareTo(float a, float b) noexcept { return a < b ? -1 : (a == b ? 0 : 1); }
int Compare::CompareTo(double a, double b) noexcept { return a < b ? -1 : (a == b ? 0 : 1); }
int Compare::CompareTo(void const* a, void const* b) noexcept
{
    // C++ leaves < on unrelated pointers unspecified; comparing them as integers gives a
    // consistent order.
    return Order(reinterpret_cast<std::uintptr_t>(a), reinterpret_cast<std::uintptr_t>(b));
}

} // namespace Jvx::System
