/*
 * Gives generic code one spelling for comparing primitives, pointers and library objects: Equals
 * answers yes or no, CompareTo gives an order. The operand types pick the overload at compile
 * time, and the deleted constructor leaves a purely static class.
 */
#pragma once

namespace Jvx::System {

class IComparable;
class NullType;
class Object;

// Comparison of two operands of one type, exactly as the value types compare.
class Compare {
public:
    Compare() = delete;

    // Compares addresses. Two char const* operands also land here, so equal text at different
    // addresses is not equal.
    static bool Equals(void const* a, void const* b) noexcept;
    // Not noexcept, unlike the other Equals overloads, so callers must allow for an exception.
    static bool Equals(Object const& a, Object const& b);
    static bool Equals(NullType const& a, NullType const& b) noexcept;
    static bool Equals(bool a, bool b) noexcept;
    static bool Equals(char a, char b) noexcept;
    static bool Equals(signed char a, signed char b) noexcept;
    static bool Equals(short a, short b) noexcept;
    static bool Equals(int a, int b) noexcept;
    // There is no overload for long; such operands are ambiguous until cast, for example to long
    // long. Mixed operands such as an int and a double are ambiguous too.
    static bool Equals(long long a, long long b) noexcept;
    static bool Equals(unsigned char a, unsigned char b) noexcept;
    static bool Equals(unsigned short a, unsigned short b) noexcept;
    static bool Equals(unsigned int a, unsigned int b) noexcept;
    static bool Equals(unsigned long long a, unsigned long long b) noexcept;
    static bool Equals(float a, float b) noexcept;
    static bool Equals(double a, double b) noexcept;

    // Only the sign of the result carries meaning.
    static int CompareTo(IComparable const& a, IComparable const& b);
    static int CompareTo(NullType const& a, NullType const& b) noexcept;
    static int CompareTo(bool a, bool b) noexcept;
    static int CompareTo(char a, char b) noexcept;
    static int CompareTo(signed char a, signed char b) noexcept;
    static int CompareTo(short a, short b) noexcept;
    static int CompareTo(unsigned char a, unsigned char b) noexcept;
    static int CompareTo(unsigned short a, unsigned short b) noexcept;
    static int CompareTo(int a, int b) noexcept;
    static int CompareTo(unsigned int a, unsigned int b) noexcept;
    static int CompareTo(long long a, long long b) noexcept;
    static int CompareTo(unsigned long long a, unsigned long long b) noexcept;
    // 1 also when the pair is unordered (either is a NaN).
    static int CompareTo(float a, float b) noexcept;
    // With a NaN, both argument orders give 1, so sorting code must deal with NaN beforehand.
    static int CompareTo(double a, double b) noexcept;
    static int CompareTo(void const* a, void const* b) noexcept;
};

} // namespace Jvx::System
