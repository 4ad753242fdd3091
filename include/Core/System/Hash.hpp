#pragma once

namespace Jvx::System {

class IHashable;
class NullType;

// Hash codes of built-in values, equal to those of the value types that wrap them.
class Hash {
public:
    Hash() = delete;

    static int GetHashCode(IHashable const& x);
    // 64-bit addresses are folded: high 32 bits XOR low 32 bits.
    static int GetHashCode(void const* x) noexcept;
    static int GetHashCode(NullType const& x) noexcept;
    static int GetHashCode(bool const& x) noexcept;
    static int GetHashCode(signed char const& x) noexcept;
    static int GetHashCode(short const& x) noexcept;
    static int GetHashCode(unsigned char const& x) noexcept;
    static int GetHashCode(unsigned short const& x) noexcept;
    static int GetHashCode(int const& x) noexcept;
    static int GetHashCode(unsigned int const& x) noexcept;
    static int GetHashCode(long long const& x) noexcept;
    static int GetHashCode(unsigned long long const& x) noexcept;
    static int GetHashCode(float const& x) noexcept;
    static int GetHashCode(double const& x) noexcept;
};

} // namespace Jvx::System
