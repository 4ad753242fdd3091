/*
 * Implements numeric helpers on top of the C math library, adding checks where C++ arithmetic
 * would overflow or where a special value needs its own answer. Integer members throw on results
 * that do not fit, while many floating-point members are noexcept and answer with NaN or an
 * infinity. SafeMath does the same checking for unsigned 64-bit sums, products and powers, and no
 * member keeps state between calls.
 */
#include "Core/System/Math.hpp"

#include <climits>
#include <cmath>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArithmeticException.hpp"
#include "Core/System/DivideByZeroException.hpp"
#include "Core/System/NullRef.hpp"
#include "NullTarget.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

double Math::Abs(double value) noexcept
{
    return value < 0 ? -value : value;
}

float Math::Abs(float value) noexcept
{
    return value < 0 ? -value : value;
}

short Math::Abs(short value)
{
    // -32768 has no positive counterpart in a short. The negation below runs in int and gives
    // 32768, which the cast back could not hold.
    if (value == SHRT_MIN) {
        JVX_THROW(OverflowException);
    }
    return static_cast<short>(value < 0 ? -value : value);
}

int Math::Abs(int value)
{
    // Negating INT_MIN is undefined behaviour, so it must be caught before the minus is applied.
    if (value == INT_MIN) {
        JVX_THROW(OverflowException);
    }
    return value < 0 ? -value : value;
}

long long Math::Abs(long long value)
{
    if (value == LLONG_MIN) {
        JVX_THROW(OverflowException);
    }
    return value < 0 ? -value : value;
}

signed char Math::Abs(signed char value)
{
    if (value == SCHAR_MIN) {
        JVX_THROW(OverflowException);
    }
    return static_cast<signed char>(value < 0 ? -value : value);
}

int Math::Sign(short value) noexcept
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int Math::Sign(int value) noexcept
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int Math::Sign(long long value) noexcept
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int Math::Sign(signed char value) noexcept
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int Math::Sign(double value)
{
    // NaN is neither below nor above zero and would otherwise come out as 0.
    if (std::isnan(value)) {
        JVX_THROW(ArithmeticException);
    }
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int Math::Sign(float value)
{
    return Sign(static_cast<double>(value));
}

long long Math::BigMul(int a, int b) noexcept
{
    // One operand is widened before multiplying, so the product is formed in 64 bits. Even INT_MIN
    // * INT_MIN, which is 2 to the power 62, fits.
    return static_cast<long long>(a) * b;
}

int Math::DivRem(int a, int b, int& result)
{
    if (Detail::IsNullTarget(result)) {
        JVX_THROW(ArgumentNullException);
    }
    if (b == 0) {
        JVX_THROW(DivideByZeroException);
    }
    // INT_MIN / -1 overflows, and so does the matching %, so a divisor of -1 never reaches them.
    // INT_MIN then yields INT_MIN with remainder 0.
    if (b == -1) {
        result = 0;
        return a == INT_MIN ? INT_MIN : -a;
    }
    // C++ division truncates towards zero and the remainder takes the sign of a: -7 by 2 gives -3
    // and remainder -1.
    result = a % b;
    return a / b;
}

long long Math::DivRem(long long a, long long b, long long& result)
{
    if (Detail::IsNullTarget(result)) {
        JVX_THROW(ArgumentNullException);
    }
    if (b == 0) {
        JVX_THROW(DivideByZeroException);
    }
    if (b == -1) {
        result = 0;
        return a == LLONG_MIN ? LLONG_MIN : -a;
    }
    result = a % b;
    return a / b;
}

double Math::Ceiling(double value) noexcept
{
    return std::ceil(value);
}

double Math::Floor(double value) noexcept
{
    return std::floor(value);
}

double Math::Truncate(double value) noexcept
{
    // Rounds towards zero: 2.7 becomes 2 and -2.7 becomes -2. NaN fails the comparison and passes
    // through Ceiling unchanged.
    return value > 0 ? Floor(value) : Ceiling(value);
}

double Math::Round(double value, int digits) noexcept
{
    double scale = 1.0;
    for (int i = 0; i < digits; ++i) {
        scale *= 10.0;
    }
    // volatile forces each step to be stored as a double, so extra register precision cannot reach
    // floor. Ties go upwards: 2.5 gives floor(3.0) = 3, and -2.5 gives floor(-2.0) = -2. A digits
    // value of zero or less leaves the scale at 1.
    volatile double scaled = value * scale;
    volatile double shifted = scaled + 0.5;
    return std::floor(shifted) / scale;
}

double Math::Round(double value) noexcept
{
    return Round(value, 0);
}

double Math::IEEERemainder(double x, double y) noexcept
{
    if (y == 0) {
        return std::nan("");
    }
    return x - y * Round(x / y);
}

double Math::Log(double a, double newBase) noexcept
{
    double const nan = std::nan("");
    double const inf = HUGE_VAL;
    if (a < 0 || newBase < 0) {
        return nan;
    }
    // 1 is let through because its logarithm is 0, and 0 divided by an infinite logarithm is still
    // 0.
    if (a != 1 && (newBase == 0 || newBase == inf)) {
        return nan;
    }
    // Base 1 has logarithm 0 and would make the final step divide by zero.
    if (newBase == 1 || std::isnan(a) || std::isnan(newBase)) {
        return nan;
    }
    // The logarithm of 0 is minus infinity, and that of a base below 1 is negative, so the
    // quotient turns positive. The next three cases follow the same sign rule.
    if (a == 0 && newBase > 0 && newBase < 1) {
        return inf;
    }
    if (a == inf && newBase > 1) {
        return inf;
    }
    if (a == 0 && newBase > 1) {
        return -inf;
    }
    if (a == inf && newBase > 0 && newBase < 1) {
        return -inf;
    }
    volatile double x = std::log(a);
    volatile double y = std::log(newBase);
    return x / y;
}

double Math::Atan2(double y, double x) noexcept
{
    // std::atan2 gives a finite angle for two infinities, such as pi/4; here the pair has no
    // defined angle.
    if (std::isinf(y) && std::isinf(x)) {
        return std::nan("");
    }
    return std::atan2(y, x);
}

double Math::Acos(double d) noexcept { return std::acos(d); }
double Math::Asin(double d) noexcept { return std::asin(d); }
double Math::Atan(double d) noexcept { return std::atan(d); }
double Math::Cos(double d) noexcept { return std::cos(d); }
double Math::Cosh(double d) noexcept { return std::cosh(d); }
double Math::Exp(double d) noexcept { return std::exp(d); }
double Math::Log(double d) noexcept { return std::log(d); }
double Math::Log10(double d) noexcept { return std::log10(d); }
double Math::Sin(double d) noexcept { return std::sin(d); }
double Math::Sinh(double d) noexcept { return std::sinh(d); }
double Math::Sqrt(double d) noexcept { return std::sqrt(d); }
double Math::Tan(double d) noexcept { return std::tan(d); }
double Math::Tanh(double d) noexcept { return std::tanh(d); }
double Math::Pow(double x, double y) noexcept { return std::pow(x, y); }

// ---- SafeMath

unsigned long long SafeMath::SafeAdd(unsigned long long a, unsigned long long b)
{
    if (a == 0) {
        return b;
    }
    if (b == 0) {
        return a;
    }
    // Unsigned addition wraps, and the wrapped sum is smaller than either operand, so one
    // comparison detects it.
    unsigned long long sum = a + b;
    if (sum < a) {
        JVX_THROW(OverflowException);
    }
    return sum;
}

unsigned long long SafeMath::SafeMul(unsigned long long a, unsigned long long b)
{
    if (a == 0 || b == 0) {
        return 0;
    }
    unsigned long long product;
    if (__builtin_mul_overflow(a, b, &product)) {
        JVX_THROW(OverflowException);
    }
    return product;
}

unsigned long long SafeMath::SafePositivePower(unsigned int base, unsigned int exponent)
{
    unsigned long long result = 1;
    for (unsigned int i = 0; i < exponent; ++i) {
        // Each factor is checked, so the first product beyond 64 bits throws: base 2 succeeds up
        // to exponent 63. Exponent 0 skips the loop and gives 1, for base 0 too.
        result = SafeMul(result, base);
    }
    return result;
}

unsigned long long SafeMath::SafeShiftToUInt64(long long value) noexcept
{
    // Maps the signed range onto the unsigned one and keeps the order: LLONG_MIN becomes 0, -1
    // becomes 2^63 - 1 and 0 becomes 2^63. The addition is unsigned, so wrapping is well defined.
    return static_cast<unsigned long long>(value) + (1ULL << 63);
}

} // namespace Jvx::System
