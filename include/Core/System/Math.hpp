/*
 * Offers stateless numeric functions in two classes that cannot be instantiated. Math picks the
 * overload by argument type and marks as noexcept what cannot raise an exception; SafeMath covers
 * unsigned 64-bit sums, products and powers whose overflow must be reported.
 */
#pragma once

namespace Jvx::System {

// Numeric helpers: absolute values with overflow detection, signs, minimum and
// maximum, the library's rounding (halves go up) and the C mathematics library.
class Math {
public:
    Math() = delete;

    static double Abs(double value) noexcept;
    static float Abs(float value) noexcept;
    // The integer overloads can raise an exception because the smallest value has no positive
    // counterpart: -32768 would need 32768, but a short ends at 32767. Floating-point values have
    // no such gap.
    static short Abs(short value);
    static int Abs(int value);
    static long long Abs(long long value);
    static signed char Abs(signed char value);

    static int Sign(short value) noexcept;
    static int Sign(int value) noexcept;
    static int Sign(long long value) noexcept;
    static int Sign(signed char value) noexcept;
    // A NaN is neither below, equal to nor above zero, so the three usual answers do not cover it;
    // unlike the integer overloads, this one is not noexcept.
    static int Sign(double value);
    static int Sign(float value);

    // Both arguments should have the same type: an int with a long long matches two overloads
    // equally well and does not compile.
    static unsigned char Max(unsigned char a, unsigned char b) noexcept { return a > b ? a : b; }
    static signed char Max(signed char a, signed char b) noexcept { return a > b ? a : b; }
    static short Max(short a, short b) noexcept { return a > b ? a : b; }
    static unsigned short Max(unsigned short a, unsigned short b) noexcept { return a > b ? a : b; }
    static int Max(int a, int b) noexcept { return a > b ? a : b; }
    static unsigned int Max(unsigned int a, unsigned int b) noexcept { return a > b ? a : b; }
    static long long Max(long long a, long long b) noexcept { return a > b ? a : b; }
    static unsigned long long Max(unsigned long long a, unsigned long long b) noexcept { return a > b ? a : b; }
    // Comparisons with NaN are false, so b is returned: Max(NaN, 1) is 1, but Max(1, NaN) is NaN.
    static double Max(double a, double b) noexcept { return a > b ? a : b; }
    static float Max(float a, float b) noexcept { return a > b ? a : b; }

    static unsigned char Min(unsigned char a, unsigned char b) noexcept { return a < b ? a : b; }
    static signed char Min(signed char a, signed char b) noexcept { return a < b ? a : b; }
    static short Min(short a, short b) noexcept { return a < b ? a : b; }
    static unsigned short Min(unsigned short a, unsigned short b) noexcept { return a < b ? a : b; }
    static int Min(int a, int b) noexcept { return a < b ? a : b; }
    static unsigned int Min(unsigned int a, unsigned int b) noexcept { return a < b ? a : b; }
    static long long Min(long long a, long long b) noexcept { return a < b ? a : b; }
    static unsigned long long Min(unsigned long long a, unsigned long long b) noexcept { return a < b ? a : b; }
    // As in Max, a NaN on either side yields b, so the order of the arguments matters.
    static double Min(double a, double b) noexcept { return b > a ? a : b; }
    static float Min(float a, float b) noexcept { return b > a ? a : b; }

    // Cannot overflow: the largest product, -2^31 times itself, is 2^62.
    static long long BigMul(int a, int b) noexcept;
    // Quotient truncated toward zero; the remainder takes the dividend's sign.
    // A divisor of 0: DivideByZeroException. MIN / -1 gives MIN, remainder 0.
    static int DivRem(int a, int b, int& result);
    // The quotient is returned and the remainder goes to result: -7 by 2 gives -3 and -1.
    static long long DivRem(long long a, long long b, long long& result);

    // The three differ below zero: -1.5 gives -1 here, -2 with Floor and -1 with Truncate.
    static double Ceiling(double value) noexcept;
    static double Floor(double value) noexcept;
    static double Truncate(double value) noexcept;
    // floor(value * 10^digits + 0.5) / 10^digits: halves go toward +infinity.
    static double Round(double value, int digits) noexcept;
    // Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
    static double Round(double value) noexcept;
    static double IEEERemainder(double x, double y) noexcept;
    static double Log(double a, double newBase) noexcept;
    static double Atan2(double y, double x) noexcept;

    // Angles are in radians throughout.
    static double Acos(double d) noexcept;
    static double Asin(double d) noexcept;
    static double Atan(double d) noexcept;
    static double Cos(double d) noexcept;
    static double Cosh(double d) noexcept;
    static double Exp(double d) noexcept;
    static double Log(double d) noexcept;
    static double Log10(double d) noexcept;
    static double Sin(double d) noexcept;
    static double Sinh(double d) noexcept;
    static double Sqrt(double d) noexcept;
    static double Tan(double d) noexcept;
    static double Tanh(double d) noexcept;
    static double Pow(double x, double y) noexcept;
};

// Unsigned 64-bit arithmetic that raises OverflowException instead of wrapping.
class SafeMath {
public:
    SafeMath() = delete;

    static unsigned long long SafeAdd(unsigned long long a, unsigned long long b);
    static unsigned long long SafeMul(unsigned long long a, unsigned long long b);
    // The result must stay below 2^64: 10 to the power 19 fits, 10 to the power 20 raises
    // OverflowException.
    static unsigned long long SafePositivePower(unsigned int base, unsigned int exponent);
    // A value v of zero or more gives v + 2^63 (negative values: v + 2^63 modulo 2^64).
    static unsigned long long SafeShiftToUInt64(long long value) noexcept;
};

} // namespace Jvx::System
